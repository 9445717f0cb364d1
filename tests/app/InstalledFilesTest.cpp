/*
 * Tests where data files are looked for: first in the working folder, then in the folder installed
 * beside the program, and otherwise under the name as given. The fixture builds both folders below
 * one temporary root, and each test puts files only where its case needs them. The results are
 * compared as paths, so the files need no real font data.
 */
#include "app/InstalledFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// A working folder and an installed data folder side by side, both empty at the start.
class InstalledFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "varnok-installed-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        working = root / "work";
        installed = root / "usr" / "share" / "varnok";
        fs::create_directories(working);
        fs::create_directories(installed);
    }
    void TearDown() override { fs::remove_all(root); }

    static void put(const fs::path& file) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "font";
    }

    fs::path root;
    fs::path working;
    fs::path installed;
};

} // namespace

TEST(InstalledDataFolder, IsShareVarnokBesideTheProgramsFolder) {
    // The name of the program and its folder are taken off and share/varnok is added. An unknown
    // program path gives an empty folder, not a relative one.
    EXPECT_EQ(installedDataFolder("/usr/bin/varnok"), fs::path("/usr/share/varnok"));
    EXPECT_EQ(installedDataFolder("/tmp/unpacked/usr/bin/varnok"),
              fs::path("/tmp/unpacked/usr/share/varnok"));
    EXPECT_EQ(installedDataFolder(""), fs::path());
}

TEST(RunningExecutable, IsThisTestProgram) {
    const fs::path executable = runningExecutable();
    EXPECT_TRUE(executable.is_absolute()) << executable;
    // The name of the test binary; renaming the build target means changing it here.
    EXPECT_EQ(executable.filename(), "test_app");
}

TEST_F(InstalledFilesTest, WorkingFolderFirstThenInstalledThenTheNameAsGiven) {
    const std::string relative = "fonts/fa-solid-900.ttf";
    const std::string installedCopy = (installed / relative).string();
    // A file found in the working folder comes back under its relative name, not joined with the
    // folder; only the installed copy gets a full path.
    const struct {
        bool inWorking;
        bool inInstalled;
        bool installedFolderKnown;
        std::string expected;
    } cases[] = {
        {true, true, true, relative},
        {true, false, true, relative},
        {false, true, true, installedCopy},
        {false, false, true, relative},
        // No installed folder: an empty path must not turn into the working folder's root.
        {false, false, false, relative},
    };
    for (const auto& c : cases) {
        // All cases share the fixture's two folders, so what the case before put there has to go
        // first.
        fs::remove_all(working / "fonts");
        fs::remove_all(installed / "fonts");
        if (c.inWorking) {
            put(working / relative);
        }
        if (c.inInstalled) {
            put(installed / relative);
        }
        EXPECT_EQ(locateDataFile(relative, working, c.installedFolderKnown ? installed : fs::path()),
                  c.expected)
            << "working " << c.inWorking << ", installed " << c.inInstalled;
    }
}

TEST_F(InstalledFilesTest, AFolderNamedLikeTheFileIsNotTheFile) {
    // The name exists in the working folder, but as a directory, so a check for mere existence
    // would stop there and return something that cannot be loaded.
    fs::create_directories(working / "fonts" / "fa-solid-900.ttf");
    put(installed / "fonts" / "fa-solid-900.ttf");
    EXPECT_EQ(locateDataFile("fonts/fa-solid-900.ttf", working, installed),
              (installed / "fonts" / "fa-solid-900.ttf").string());
}

TEST_F(InstalledFilesTest, EachFontIsLocatedOnItsOwnAndTheFallbackStaysAbsolute) {
    put(working / "fonts" / "Consolas.ttf");
    put(installed / "fonts" / "fa-solid-900.ttf");
    const FontFiles located = locateFontFiles(working, installed);
    // The built-in names: the located ones must equal them, except for the icon font, which exists
    // only in the installed folder.
    const FontFiles defaults;
    EXPECT_EQ(located.text, defaults.text);
    EXPECT_EQ(located.icons, (installed / defaults.icons).string());
    // It was put in neither folder, so its name has to come back unchanged.
    EXPECT_EQ(located.fallbackText, defaults.fallbackText);
}
