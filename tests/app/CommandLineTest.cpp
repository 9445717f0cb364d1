/*
 * Tests how the program reads its arguments and what it tells the user about the folder or file it
 * opened. Most tests are tables of input and expected result, run in one loop that names the
 * failing case. Only the argument table needs real files, which its fixture creates in a temporary
 * folder for each test; the path, hint and caption tests work on names alone. The last test
 * changes the locale of the whole process and has to put it back.
 */
#include "app/CommandLine.h"
#include "app/Application.h"
#include "model/Node.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A folder with an organisation folder, two CSV files and a text file in it.
class CommandLineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "varnok-cli-XXXXXX").string();
        // ASSERT needs a function that returns void, which is why this is done in SetUp and not in
        // a constructor.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory = pattern;
        fs::create_directory(directory / "org");
        // All three files have the same content, so only the name can tell notes.txt from the CSV
        // files. Units.CSV checks that the case of the extension does not matter.
        for (const char* file : {"units.csv", "Units.CSV", "notes.txt"}) {
            std::ofstream(directory / file) << "id,parent\n";
        }
    }
    void TearDown() override { fs::remove_all(directory); }

    // The name need not exist; the cases for missing files rely on that.
    std::string in(const std::string& name) const { return (directory / name).string(); }

    fs::path directory;
};

} // namespace

TEST_F(CommandLineTest, EachFormOfTheArgumentsRunsPrintsOrRefuses) {
    const std::string org = in("org");
    // What follows --max-units is taken as its value even if it looks like an option or a path, so
    // "-5" and the folder are refused as numbers. The value must be plain digits from 1 to
    // 1000000: a leading space or 1e4 is refused, and so is a number too long for 64 bits, instead
    // of wrapping round.
    const struct {
        std::vector<std::string> arguments;
        bool run;
        std::string folder;
        std::string csvFile;
        // 0 for running, help and version, 2 for each refusal.
        int exitCode;
        // Part of what is printed.
        std::string says;
        // Rows that leave this out expect the default table size.
        int maxUnits = MAX_UNITS;
    } cases[] = {
        {{}, true, "", "", 0, ""},
        {{org}, true, org, "", 0, ""},
        {{org + "/"}, true, org + "/", "", 0, ""},
        {{"--help"}, false, "", "", 0, "  --version      print the version and exit\n"},
        {{"-h"}, false, "", "", 0, "FOLDER holds its nodes.txt and nodesD.txt"},
        {{"--version"}, false, "", "", 0, "varnok "},
        {{"--verbose"}, false, "", "", 2, "varnok: unknown option \"--verbose\"; "},
        {{"-"}, false, "", "", 2, "unknown option \"-\""},
        {{"--help", org}, false, "", "", 0, "--max-units N"},
        {{org, org, org}, false, "", "", 2, "one folder or CSV file at most, 3 given"},
        {{"--max-units", "100000", org}, true, org, "", 0, "", 100000},
        {{org, "--max-units=1"}, true, org, "", 0, "", 1},
        {{"--max-units", "1000000"}, true, "", "", 0, "", 1000000},
        {{"--max-units"}, false, "", "", 2, "--max-units needs a number"},
        {{"--max-units", "0"}, false, "", "", 2, "from 1 to 1000000, not \"0\""},
        {{"--max-units=1000001"}, false, "", "", 2, "not \"1000001\""},
        {{"--max-units", "-5", org}, false, "", "", 2, "not \"-5\""},
        {{"--max-units", "1e4"}, false, "", "", 2, "not \"1e4\""},
        {{"--max-units", " 10"}, false, "", "", 2, "not \" 10\""},
        {{"--max-units", "99999999999999999999"}, false, "", "", 2, "not \"99999999999999999999\""},
        {{"--max-units", org}, false, "", "", 2, "not \"" + org + "\""},
        {{""}, false, "", "", 2, "the folder name is empty"},
        {{in("gone")}, false, "", "", 2, "no such file or folder: " + in("gone")},
        {{in("gone.csv")}, false, "", "", 2, "no such file or folder: " + in("gone.csv")},
        {{in("notes.txt")}, false, "", "", 2, in("notes.txt") + " is neither a folder nor a .csv file"},
        {{in("units.csv")}, true, "", in("units.csv"), 0, ""},
        {{in("Units.CSV")}, true, "", in("Units.CSV"), 0, ""},
        {{"--max-units", "3", in("units.csv")}, true, "", in("units.csv"), 0, "", 3},
        {{in("org/gone.csv")}, false, "", "", 2, "no such file or folder: " + in("org/gone.csv")},
    };
    for (const auto& c : cases) {
        // front() must not be called on an empty list, hence the separate name for the case
        // without arguments.
        const std::string shown = c.arguments.empty() ? "(none)" : c.arguments.front();
        const CommandLine line = parseCommandLine(c.arguments);
        EXPECT_EQ(line.run, c.run) << shown;
        EXPECT_EQ(line.folder, fs::path(c.folder)) << shown;
        EXPECT_EQ(line.csvFile, fs::path(c.csvFile)) << shown;
        // The limit has a meaning only if the program goes on to run, so it is not compared for
        // help, version or refusals.
        if (c.run) {
            EXPECT_EQ(line.maxUnits, c.maxUnits) << shown;
        }
        EXPECT_EQ(line.exitCode, c.exitCode) << shown;
        // An empty says matches whatever was printed, so the rows that run do not check the
        // message.
        EXPECT_NE(line.message.find(c.says), std::string::npos) << shown << " printed: " << line.message;
        EXPECT_EQ(line.messageToStandardError, c.exitCode != 0) << shown;
        if (c.exitCode == 2) {
            // One line, ending with how the program is called.
            EXPECT_EQ(line.message.find('\n'), line.message.size() - 1) << line.message;
            // The 1 stands for the line break: with a message of 100 characters and a usage line
            // of 30, the comparison starts at 69.
            EXPECT_EQ(line.message.substr(line.message.size() - usageLine().size() - 1), usageLine() + "\n");
        }
    }
}

TEST(CommandLine, VersionIsOneLineWithThreeNumbers) {
    const CommandLine line = parseCommandLine({"--version"});
    // regex_match has to cover the whole message, so extra text or a second line fails.
    // versionLine itself comes without the line break.
    EXPECT_TRUE(std::regex_match(line.message, std::regex("varnok [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << line.message;
    EXPECT_EQ(line.message, versionLine() + "\n");
}

TEST(CommandLine, DataFilesComeFromTheFolderOrTheWorkingDirectory) {
    // An empty folder leaves the name relative, so the file is looked up in the working directory.
    EXPECT_EQ(dataFile("", "nodes.txt"), fs::path("nodes.txt"));
    EXPECT_EQ(dataFile("sample", "nodesD.txt"), fs::path("sample/nodesD.txt"));
    EXPECT_EQ(dataFile("/srv/org/", "nodes.txt"), fs::path("/srv/org/nodes.txt"));
}

TEST(CommandLine, TheOpenedFolderOrFileIsNamedByItsAbsolutePath) {
    // The expected paths are built from wherever the test is started, so it does not depend on a
    // certain working directory.
    const fs::path here = fs::current_path();
    const struct {
        fs::path folder;
        fs::path path;
        std::string name;
    } cases[] = {
        {"", here, here.filename().string()},
        {"sample", here / "sample", "sample"},
        {"sample/", here / "sample", "sample"},
        {"a/./b/..", here / "a", "a"},
        {"/srv/org/", "/srv/org", "org"},
        {"/", "/", "/"},
        {"../org.csv", here.parent_path() / "org.csv", "org.csv"},
    };
    for (const auto& c : cases) {
        // Dots are resolved from the text of the path: a/./b/.. becomes a, though the test creates
        // neither folder. A trailing slash is dropped, except for the root, which has no last part
        // and is named by itself.
        EXPECT_EQ(openedPath(c.folder), c.path) << c.folder;
        EXPECT_EQ(openedName(c.folder), c.name) << c.folder;
    }
}

TEST(CommandLine, TheCapacityHintGivesTheCommandThatOpensEveryUnit) {
    // The command is meant to be pasted into a shell. A plain path stays bare; one with spaces or
    // shell characters is put in single quotes, and an apostrophe inside closes the quotes, is
    // escaped and opens them again. Above 1000000 units the command asks for that maximum, and a
    // table already that large gets no command at all.
    const struct {
        int capacity;
        int64_t listed;
        fs::path opened;
        std::string hint;
    } cases[] = {
        {1000, 10000, "",
         "Only 1000 of the 10000 units in the file are shown. To open\n"
         "them all, start Varnok with a table that holds them:\nvarnok --max-units 10000"},
        {5000, 5001, "/srv/org-2024/units.csv",
         "Only 5000 of the 5001 units in the file are shown. To open\n"
         "them all, start Varnok with a table that holds them:\n"
         "varnok --max-units 5001 /srv/org-2024/units.csv"},
        {1000, 1001, "../Big org's units",
         "Only 1000 of the 1001 units in the file are shown. To open\n"
         "them all, start Varnok with a table that holds them:\n"
         "varnok --max-units 1001 '../Big org'\\''s units'"},
        {1000, 1000001, "org;rm -rf ~",
         "Only 1000 of the more than 1000000 units in the file are shown.\n"
         "Varnok holds at most 1000000; to open that many, start it with:\n"
         "varnok --max-units 1000000 'org;rm -rf ~'"},
        {1000000, 1000001, "org",
         "Only 1000000 of the more than 1000000 units in the file are shown;\nVarnok holds no more."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(capacityHint(c.capacity, c.listed, c.opened), c.hint);
    }
}

TEST(Caption, NamesTheOpenedFolderAfterTheFrameRate) {
    EXPECT_EQ(frameRateCaption(L"OpenGL 4.5", 60, L"sample"), L"Varnok Engine [OpenGL 4.5] fps: 60 - sample");
    // Without a name the separator goes too, so the caption does not end in a dash.
    EXPECT_EQ(frameRateCaption(L"OpenGL 4.5", 60, L""), L"Varnok Engine [OpenGL 4.5] fps: 60");
}

TEST(Caption, FolderNamesKeepOnlyWhatTheLocaleCanEncode) {
    const std::string cyrillic = "\xD0\x9E\xD1\x82\xD0\xB4\xD0\xB5\xD0\xBB";
    // The viewer runs in the C locale; a caption X cannot convert would show nothing at all.
    ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
    EXPECT_EQ(captionName("org 2"), L"org 2");
    // The ten bytes are five letters of two bytes each, and each letter becomes one question mark,
    // not two.
    EXPECT_EQ(captionName(cyrillic + "-1"), std::wstring(5, L'?') + L"-1");
    EXPECT_EQ(captionName("a\xFFz"), L"a?z");
    // Not every system has this locale. setlocale then returns null and leaves the C locale in
    // place, and these checks are skipped.
    if (std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr) {
        EXPECT_EQ(captionName(cyrillic), L"\u041E\u0442\u0434\u0435\u043B");
        EXPECT_EQ(captionName("a\xFFz"), L"a\uFFFDz");
        // The locale is shared by the whole process, so tests that run later would otherwise see
        // this one.
        std::setlocale(LC_CTYPE, "C");
    }
}
