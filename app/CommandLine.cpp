/*
 * Turns the program's arguments into a CommandLine that either says to run, with a unit capacity
 * and at most one folder or CSV file, or carries a message and an exit code. The loop in
 * parseCommandLine settles options first and only gathers other words; the disk is asked about the
 * one remaining word afterwards. The hints, dataFile, openedPath and openedName serve start-up
 * once a place has been chosen, where an empty path stands for the working directory.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Leaves run as CommandLine sets it by default; parseCommandLine turns it on once the options are
// accepted. A non-zero exit code alone decides that the message goes to standard error.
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

// Ignores case, so "units.CSV" passes. A file called just ".csv" does not: std::filesystem takes a
// leading dot as part of the stem and finds no extension.
bool hasCsvExtension(const fs::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".csv";
}

const std::string MAX_UNITS_OPTION = "--max-units";

// Digits only, no sign or blanks, within the capacity a user may ask for.
std::optional<int> parseUnitCount(const std::string& text) {
    // Seven digits at most keep std::stoi from throwing, as 9999999 fits an int. Leading zeros
    // count towards the seven: "0000012" is 12, but "00000012" is refused. A capacity of eight
    // digits would need this limit raised.
    if (text.empty() || text.size() > 7 ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) {
        return std::nullopt;
    }
    const int count = std::stoi(text);
    if (count < 1 || count > LARGEST_UNIT_CAPACITY) {
        return std::nullopt;
    }
    return count;
}

// The path as one word of a shell command: as it is when it has no character a shell treats specially,
// otherwise in single quotes.
std::string shellWord(const std::string& word) {
    const bool plain = std::all_of(word.begin(), word.end(), [](unsigned char c) {
        return std::isalnum(c) != 0 ||
               std::string_view("/._+,:@%=-").find(static_cast<char>(c)) != std::string_view::npos;
    });
    if (plain) {
        return word;
    }
    std::string quoted = "'";
    for (const char c : word) {
        // Nothing can be escaped inside single quotes, so a quote closes the word, adds an escaped
        // quote and opens it again: it's becomes 'it'\''s'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

} // namespace

const std::string& usageLine() {
    static const std::string line = "usage: varnok [--max-units N] [FOLDER | FILE.csv] | --help | --version";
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
           "under the working directory, then in those installed with the program\n"
           "(../share/varnok/fonts beside its folder). The report (report.pdf) and the pictures F12\n"
           "takes (varnok-YYYYMMDD-HHMMSS.png) are written to the working directory.\n"
           "\n"
           "  --max-units N  hold up to N units (default " +
           std::to_string(MAX_UNITS) + ", at most " + std::to_string(LARGEST_UNIT_CAPACITY) +
           "); records beyond them are\n"
           "                 left out as when a file holds too many\n"
           "  --help         print this help and exit\n"
           "  --version      print the version and exit\n";
}

std::string versionLine() {
    return std::string("varnok ") + VARNOK_VERSION;
}

std::string openingHint() {
    // Lines no wider than the Welcome window's instructions.
    return "There are no units to show. To open an organisation, start Varnok\n"
           "in the folder that holds its nodes.txt and nodesD.txt, run\n"
           "varnok FOLDER or varnok FILE.csv, or open the folder or CSV file\n"
           "with Varnok from a file manager.";
}

std::string capacityHint(int capacity, int64_t listed, const fs::path& opened) {
    // Files are counted to one unit more than the largest table.
    const int64_t room = std::min<int64_t>(listed, LARGEST_UNIT_CAPACITY);
    // With room for 1000 and 2500 listed, this reads "Only 1000 of the 2500 units". "More than"
    // appears only when the count passed LARGEST_UNIT_CAPACITY, since the number shown is then
    // that limit and not the file's real count.
    const std::string shown = "Only " + std::to_string(capacity) + " of the " +
                              (listed > room ? "more than " : "") + std::to_string(room) +
                              " units in the file are shown";
    // The table is already as large as it can be, so no command is offered.
    if (capacity >= LARGEST_UNIT_CAPACITY) {
        return shown + ";\nVarnok holds no more.";
    }
    // The path is repeated as it was given, so a relative one works only from the same working
    // directory.
    const std::string command = "varnok " + MAX_UNITS_OPTION + " " + std::to_string(room) +
                                (opened.empty() ? std::string() : " " + shellWord(opened.string()));
    if (listed > room) {
        return shown + ".\nVarnok holds at most " + std::to_string(LARGEST_UNIT_CAPACITY) +
               "; to open that many, start it with:\n" + command;
    }
    return shown + ". To open\nthem all, start Varnok with a table that holds them:\n" + command;
}

// Reads from left to right, and the first help, version or faulty option ends it. A repeated
// --max-units overrides the earlier one. Places are judged after the loop, so "a b --help" still
// prints the help.
CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    std::vector<std::string> places;
    int maxUnits = MAX_UNITS;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            return printAndEnd(helpText(), 0);
        }
        if (argument == "--version") {
            return printAndEnd(versionLine() + "\n", 0);
        }
        // The rfind from position 0 is a prefix test. "--max-units5" matches neither form and ends
        // as an unknown option.
        if (argument == MAX_UNITS_OPTION || argument.rfind(MAX_UNITS_OPTION + "=", 0) == 0) {
            std::string count;
            if (argument == MAX_UNITS_OPTION) {
                if (i + 1 == arguments.size()) {
                    return refuse(MAX_UNITS_OPTION + " needs a number");
                }
                // Takes the next word whatever it is, so "--max-units --help" complains about the
                // number "--help" instead of printing the help.
                count = arguments[++i];
            } else {
                count = argument.substr(MAX_UNITS_OPTION.size() + 1);
            }
            const std::optional<int> parsed = parseUnitCount(count);
            if (!parsed) {
                return refuse(MAX_UNITS_OPTION + " takes a whole number from 1 to " +
                              std::to_string(LARGEST_UNIT_CAPACITY) + ", not \"" + count + "\"");
            }
            maxUnits = *parsed;
            continue;
        }
        // An empty argument must not reach front(); it is kept as a place and gets its own message
        // below.
        if (!argument.empty() && argument.front() == '-') {
            return refuse("unknown option \"" + argument + "\"");
        }
        places.push_back(argument);
    }
    if (places.size() > 1) {
        return refuse("one folder or CSV file at most, " + std::to_string(places.size()) + " given");
    }
    CommandLine line;
    line.run = true;
    line.maxUnits = maxUnits;
    if (places.empty()) {
        return line;
    }
    const std::string& place = places.front();
    if (place.empty()) {
        return refuse("the folder name is empty");
    }
    // With an error_code, a failed lookup shows in the status instead of throwing.
    std::error_code error;
    const fs::file_status status = fs::status(place, error);
    if (!fs::exists(status)) {
        return refuse("no such file or folder: " + place);
    }
    // Tested before the extension, so a folder named "data.csv" opens as a folder.
    if (fs::is_directory(status)) {
        line.folder = place;
        return line;
    }
    if (hasCsvExtension(place)) {
        line.csvFile = place;
        return line;
    }
    return refuse(place + " is neither a folder nor a .csv file");
}

fs::path dataFile(const fs::path& folder, const char* name) {
    return folder.empty() ? fs::path(name) : folder / name;
}

fs::path openedPath(const fs::path& opened) {
    std::error_code error;
    // From /data/org, "." becomes "/data/org/." and normalises to "/data/org/", whose final slash
    // is removed below. Normalising works on the text alone and resolves no symbolic links.
    fs::path path = fs::absolute(opened.empty() ? fs::path(".") : opened, error).lexically_normal();
    // "/a/b/" names the same folder as "/a/b".
    if (!path.has_filename() && path.has_relative_path()) {
        path = path.parent_path();
    }
    return path;
}

std::string openedName(const fs::path& opened) {
    const fs::path path = openedPath(opened);
    // The root folder has no last component, so it is shown as the whole path, "/".
    return path.has_filename() ? path.filename().string() : path.string();
}
