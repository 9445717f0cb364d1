#include "app/CommandLine.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace fs = std::filesystem;

namespace {

CommandLine printAndEnd(std::string message, int exitCode) {
    CommandLine line;
    line.message = std::move(message);
    line.messageToStandardError = exitCode != 0;
    line.exitCode = exitCode;
    return line;
}

// One line on standard error saying what was wrong and how the program is called; exit code 2.
CommandLine refuse(const std::string& problem) {
    return printAndEnd("varnok: " + problem + "; " + usageLine() + "\n", 2);
}

bool hasCsvExtension(const fs::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".csv";
}

} // namespace

const std::string& usageLine() {
    static const std::string line = "usage: varnok [FOLDER | FILE.csv] | --help | --version";
    return line;
}

std::string helpText() {
    return usageLine() +
           "\n"
           "\n"
           "Shows an organisation in 3D. FOLDER holds its nodes.txt and nodesD.txt; without it they\n"
           "are read from the working directory. FILE.csv holds the whole organisation instead: a\n"
           "header row naming the columns id, parent, name, head, staff, budget, expenses, income,\n"
           "loss, description and achievements (any order and case; id and parent are required),\n"
           "then one unit per row, separated by commas or semicolons. Fonts are looked for in fonts/\n"
           "under the working directory, and the report (report.pdf) and the pictures F12 takes\n"
           "(varnok-YYYYMMDD-HHMMSS.png) are written there.\n"
           "\n"
           "  --help     print this help and exit\n"
           "  --version  print the version and exit\n";
}

std::string versionLine() {
    return std::string("varnok ") + VARNOK_VERSION;
}

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    if (arguments.empty()) {
        CommandLine line;
        line.run = true;
        return line;
    }
    if (arguments.size() > 1) {
        return refuse("one argument at most, " + std::to_string(arguments.size()) + " given");
    }
    const std::string& argument = arguments.front();
    if (argument == "--help" || argument == "-h") {
        return printAndEnd(helpText(), 0);
    }
    if (argument == "--version") {
        return printAndEnd(versionLine() + "\n", 0);
    }
    if (argument.empty()) {
        return refuse("the folder name is empty");
    }
    if (argument.front() == '-') {
        return refuse("unknown option \"" + argument + "\"");
    }
    std::error_code error;
    const fs::file_status status = fs::status(argument, error);
    if (!fs::exists(status)) {
        return refuse("no such file or folder: " + argument);
    }
    if (fs::is_directory(status)) {
        CommandLine line;
        line.run = true;
        line.folder = argument;
        return line;
    }
    if (hasCsvExtension(argument)) {
        CommandLine line;
        line.run = true;
        line.csvFile = argument;
        return line;
    }
    return refuse(argument + " is neither a folder nor a .csv file");
}

fs::path dataFile(const fs::path& folder, const char* name) {
    return folder.empty() ? fs::path(name) : folder / name;
}

fs::path openedPath(const fs::path& opened) {
    std::error_code error;
    fs::path path = fs::absolute(opened.empty() ? fs::path(".") : opened, error).lexically_normal();
    // "/a/b/" names the same folder as "/a/b".
    if (!path.has_filename() && path.has_relative_path()) {
        path = path.parent_path();
    }
    return path;
}

std::string openedName(const fs::path& opened) {
    const fs::path path = openedPath(opened);
    return path.has_filename() ? path.filename().string() : path.string();
}
