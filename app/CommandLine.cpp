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
    static const std::string line = "usage: varnok [FOLDER] | --help | --version";
    return line;
}

std::string helpText() {
    return usageLine() +
           "\n"
           "\n"
           "Shows an organisation in 3D. FOLDER holds its nodes.txt and nodesD.txt; without it they\n"
           "are read from the working directory. Fonts are looked for in fonts/ under the working\n"
           "directory, then in those installed with the program (../share/varnok/fonts beside its\n"
           "folder). The report (report.pdf) and the pictures F12 takes (varnok-YYYYMMDD-HHMMSS.png)\n"
           "are written to the working directory.\n"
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
        return refuse(argument +
                      ": CSV files cannot be read yet, give a folder holding nodes.txt and nodesD.txt");
    }
    return refuse(argument + " is not a folder");
}

fs::path dataFile(const fs::path& folder, const char* name) {
    return folder.empty() ? fs::path(name) : folder / name;
}

fs::path openedFolderPath(const fs::path& folder) {
    std::error_code error;
    fs::path path = fs::absolute(folder.empty() ? fs::path(".") : folder, error).lexically_normal();
    // "/a/b/" names the same folder as "/a/b".
    if (!path.has_filename() && path.has_relative_path()) {
        path = path.parent_path();
    }
    return path;
}

std::string openedFolderName(const fs::path& folder) {
    const fs::path path = openedFolderPath(folder);
    return path.has_filename() ? path.filename().string() : path.string();
}
