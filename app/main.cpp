#include "app/Application.h"
#include "app/CommandLine.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const CommandLine line = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!line.run) {
        std::fputs(line.message.c_str(), line.messageToStandardError ? stderr : stdout);
        return line.exitCode;
    }
    ApplicationOptions options;
    options.dataFolder = line.folder;
    options.csvFile = line.csvFile;
    options.maxUnits = line.maxUnits;
    // For benchmarks of the drawing: every frame draws the whole scene.
    options.keepStillScene = std::getenv("VARNOK_DRAW_EVERY_FRAME") == nullptr;
    // For tests of the drafts and of the scene drawn in shares on a small organisation.
    if (const char* draftAfter = std::getenv("VARNOK_DRAFT_AFTER_MS")) {
        options.draftAfterMs = static_cast<unsigned>(std::strtoul(draftAfter, nullptr, 10));
    }
    Application application(options);
    return application.run();
}
