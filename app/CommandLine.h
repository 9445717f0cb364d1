#pragma once

// What the program's arguments ask for, decided before any window opens.

#include "model/Node.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct CommandLine {
    // Open the viewer; otherwise print `message` and end with `exitCode`.
    bool run = false;
    // Where nodes.txt and nodesD.txt are read from; empty for the working directory.
    std::filesystem::path folder;
    // The CSV file read instead of them; empty when none was named.
    std::filesystem::path csvFile;
    // Records the unit table holds.
    int maxUnits = MAX_UNITS;
    std::string message;
    bool messageToStandardError = false;
    int exitCode = 0;
};

// The arguments after the program name. Looks at the file system to tell a folder from a file or nothing.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// "usage: varnok [--max-units N] [FOLDER | FILE.csv] | --help | --version"
const std::string& usageLine();
std::string helpText();
// "varnok 0.9.0"
std::string versionLine();
// How to open an organisation, for a viewer that shows no units: one started from the desktop's menu has
// the home folder to read from.
std::string openingHint();
// How to open every unit of a file that lists more than the table's `capacity`, for a viewer opened on
// `opened` (empty for the working directory): the --max-units to start it with, as a command to run.
std::string capacityHint(int capacity, int64_t listed, const std::filesystem::path& opened);

// The data files inside the folder, or the bare names when it is the working directory.
std::filesystem::path dataFile(const std::filesystem::path& folder, const char* name);

// What the window caption and the Welcome window call the opened folder or CSV file: its absolute path
// without "." or "..", and its last name.
std::filesystem::path openedPath(const std::filesystem::path& opened);
std::string openedName(const std::filesystem::path& opened);
