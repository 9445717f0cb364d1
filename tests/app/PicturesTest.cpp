/*
 * Checks how a picture of the screen gets its name, its file and its status text. pictureBaseName
 * builds the name from a time, reservePictureFile creates a file under the first free name, and
 * savePicture writes the screenshot as a PNG and reports the result. The file tests work in a
 * temporary folder that each fixture makes for itself and removes at the end.
 */
#include "app/Pictures.h"
#include "support/IrrlichtFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

// std::tm counts years from 1900 and months from 0, so March 2025 is stored as 125 and 2.
std::tm moment(int year, int month, int day, int hour, int minute, int second) {
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    return time;
}

fs::path makeFolder() {
    std::string pattern = (fs::temp_directory_path() / "varnok-pictures-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern holds the real folder name
    // afterwards. The check cannot be an ASSERT, which only works in functions returning void.
    EXPECT_NE(mkdtemp(pattern.data()), nullptr);
    return pattern;
}

// Gives an empty string when the file cannot be opened. Binary mode keeps every byte as it is,
// which the PNG check needs.
std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

const std::tm SHOT = moment(2025, 3, 1, 14, 15, 2);

} // namespace

TEST(PictureNames, DateAndTimeWithLeadingZeros) {
    EXPECT_EQ(pictureBaseName(SHOT), "varnok-20250301-141502");
    EXPECT_EQ(pictureBaseName(moment(2031, 12, 31, 23, 59, 59)), "varnok-20311231-235959");
    EXPECT_EQ(pictureBaseName(moment(2026, 1, 9, 0, 0, 0)), "varnok-20260109-000000");
}

class PictureFolder : public ::testing::Test {
  protected:
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder = makeFolder();
};

TEST_F(PictureFolder, PicturesOfTheSameSecondAreNumberedAndNothingIsReplaced) {
    // Takes number 3 in advance, so the third picture has to skip to 4 and leave this file's
    // contents alone.
    std::ofstream(folder / "varnok-20250301-141502-3.png") << "kept";
    const char* expected[] = {"varnok-20250301-141502.png", "varnok-20250301-141502-2.png",
                              "varnok-20250301-141502-4.png"};
    for (const char* name : expected) {
        const PictureFile file = reservePictureFile(folder, SHOT);
        EXPECT_EQ(file.error, "");
        EXPECT_EQ(file.path, folder / name);
        // The file exists as soon as its name is reserved, which is why the next call in the loop
        // moves on to another number.
        EXPECT_TRUE(fs::is_regular_file(file.path));
    }
    EXPECT_EQ(contents(folder / "varnok-20250301-141502-3.png"), "kept");
    // One second later the plain name is free again, so no number is added.
    EXPECT_EQ(reservePictureFile(folder, moment(2025, 3, 1, 14, 15, 3)).path,
              folder / "varnok-20250301-141503.png");
}

TEST_F(PictureFolder, ALinkPlantedUnderTheNameIsNeitherFollowedNorReplaced) {
    const fs::path target = folder / "elsewhere.png";
    // The link points to a file that does not exist. A check that follows links would call the
    // name free, and writing there would create the target.
    fs::create_symlink(target, folder / "varnok-20250301-141502.png");
    const PictureFile file = reservePictureFile(folder, SHOT);
    EXPECT_EQ(file.path, folder / "varnok-20250301-141502-2.png");
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(fs::is_symlink(folder / "varnok-20250301-141502.png"));
}

TEST_F(PictureFolder, AFolderThatCannotTakeTheFileSaysWhy) {
    // The folder is not created on the way; the system's own reason ends up in the message.
    const PictureFile file = reservePictureFile(folder / "gone", SHOT);
    EXPECT_TRUE(file.path.empty());
    EXPECT_EQ(file.error, "cannot create " + (folder / "gone" / "varnok-20250301-141502.png").string() +
                              ": No such file or directory");
}

class PictureOfTheFrame : public IrrlichtFixture {
  protected:
    void TearDown() override {
        IrrlichtFixture::TearDown();
        fs::remove_all(folder);
    }
    fs::path folder = makeFolder();
};

TEST_F(PictureOfTheFrame, IsAPngOfTheWholeScreenWithWhatWasDrawn) {
    driver->beginScene(true, true, irr::video::SColor(255, 0, 0, 15));
    driver->draw2DRectangle(irr::video::SColor(255, 200, 40, 40), irr::core::recti(10, 10, 50, 50));
    // As the viewer does: before the scene ends (which here would print the frame to the console).
    const PictureResult result = savePicture(*driver, driver->createScreenShot(), folder, SHOT);

    ASSERT_TRUE(result.saved) << result.error;
    EXPECT_EQ(result.path, folder / "varnok-20250301-141502.png");
    EXPECT_EQ(pictureStatusText(result), "Picture saved: " + result.path.string());
    // Every PNG file starts with these eight bytes.
    EXPECT_EQ(contents(result.path).substr(0, 8), "\x89PNG\r\n\x1a\n");
    irr::video::IImage* picture = driver->createImageFromFile(result.path.c_str());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->getDimension(), driver->getScreenSize());
    // The first point lies inside the rectangle, which has red 200, and the second outside it,
    // where the background has blue 15.
    EXPECT_EQ(picture->getPixel(20, 20).getRed(), 200u);
    EXPECT_EQ(picture->getPixel(100, 100).getBlue(), 15u);
    // Irrlicht hands over a reference with the created image, and it has to be given back.
    picture->drop();
}

class PictureWithoutScreen : public PictureOfTheFrame {
  protected:
    // Irrlicht's null driver draws nothing and gives a null screenshot.
    irr::video::E_DRIVER_TYPE driverType() const override { return irr::video::EDT_NULL; }
};

TEST_F(PictureWithoutScreen, FailsSayingWhyAndLeavesNoFile) {
    const PictureResult result = savePicture(*driver, driver->createScreenShot(), folder, SHOT);
    EXPECT_FALSE(result.saved);
    EXPECT_EQ(pictureStatusText(result), "Picture failed: the driver cannot read the window's picture");
    // The failure must not leave a reserved but empty file behind.
    EXPECT_TRUE(fs::is_empty(folder));
}
