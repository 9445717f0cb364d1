#include "app/Application.h"
#include "app/CommandLine.h"

#include <cstdio>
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
    options.maxUnits = line.maxUnits;
    Application application(options);
    return application.run();
}
