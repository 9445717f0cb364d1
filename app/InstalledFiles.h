#pragma once

// Where the files installed with the program (its fonts) are found. A file in the working directory wins,
// so a user can still put their own fonts/ beside the data.

#include "app/Theme.h"

#include <filesystem>
#include <string>

// <prefix>/share/varnok for a program installed as <prefix>/bin/varnok; empty for an empty path.
std::filesystem::path installedDataFolder(const std::filesystem::path& executable);

// The running program's own file, as the kernel names it; empty when that cannot be read.
std::filesystem::path runningExecutable();

// `relative` as given when `workingFolder` holds it, else the file under `installedFolder` when that holds
// it, else `relative` as given: a file found nowhere is reported by the name the user would put beside the
// data.
std::string locateDataFile(const std::string& relative, const std::filesystem::path& workingFolder,
                           const std::filesystem::path& installedFolder);

// The default font files, each located as above; the fallback text font keeps its absolute path.
FontFiles locateFontFiles(const std::filesystem::path& workingFolder,
                          const std::filesystem::path& installedFolder);
