/*
 * Works out the installed data folder from the program's own path, and picks for each font file
 * the working directory's copy, the installed one or the plain name.
 */
#include "app/InstalledFiles.h"

#include <system_error>

namespace fs = std::filesystem;

fs::path installedDataFolder(const fs::path& executable) {
    if (executable.empty()) {
        return {};
    }
    return executable.parent_path().parent_path() / "share" / "varnok";
}

fs::path runningExecutable() {
    std::error_code error;
    fs::path executable = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : executable;
}

std::string locateDataFile(const std::string& relative, const fs::path& workingFolder,
                           const fs::path& installedFolder) {
    // With an error code, a path that cannot be examined counts as absent instead of throwing.
    std::error_code error;
    if (fs::is_regular_file(workingFolder / relative, error)) {
        return relative;
    }
    // An empty folder is skipped, as joining it to the name would search the current directory.
    if (!installedFolder.empty() && fs::is_regular_file(installedFolder / relative, error)) {
        return (installedFolder / relative).string();
    }
    return relative;
}

FontFiles locateFontFiles(const fs::path& workingFolder, const fs::path& installedFolder) {
    FontFiles files;
    files.text = locateDataFile(files.text, workingFolder, installedFolder);
    files.icons = locateDataFile(files.icons, workingFolder, installedFolder);
    return files;
}
