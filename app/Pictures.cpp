/*
 * Saves an image of the window as a PNG named after the time it is given. savePicture has
 * reservePictureFile create an empty file under a free name, then lets the driver write to that
 * path and removes the file when the write fails. pictureStatusText turns the outcome into one
 * line for the user.
 */
#include "app/Pictures.h"

#include <irrlicht.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// More pictures than this in one second means something else is filling the folder.
constexpr int MAX_PICTURES_PER_SECOND = 1000;

} // namespace

std::string pictureBaseName(const std::tm& time) {
    // A four-digit year makes 22 characters plus the terminator, so 32 leaves room; strftime
    // leaves the array unspecified when the text does not fit.
    char text[32];
    std::strftime(text, sizeof text, "varnok-%Y%m%d-%H%M%S", &time);
    return text;
}

PictureFile reservePictureFile(const fs::path& folder, const std::tm& time) {
    const std::string base = pictureBaseName(time);
    for (int n = 1; n <= MAX_PICTURES_PER_SECOND; ++n) {
        const std::string name = n == 1 ? base + ".png" : base + "-" + std::to_string(n) + ".png";
        const fs::path path = folder / name;
        // "x": fails with EEXIST instead of opening a file that is there, symbolic links included.
        if (std::FILE* file = std::fopen(path.c_str(), "wbx")) {
            std::fclose(file);
            return {path, ""};
        }
        // Only a taken name is worth trying the next number. A missing folder or a denied
        // permission would fail the same way each time.
        if (errno != EEXIST) {
            return {{}, "cannot create " + path.string() + ": " + std::strerror(errno)};
        }
    }
    return {{},
            "more than " + std::to_string(MAX_PICTURES_PER_SECOND) + " pictures named " + base + " in " +
                folder.string()};
}

PictureResult savePicture(irr::video::IVideoDriver& driver, irr::video::IImage* image, const fs::path& folder,
                          const std::tm& time) {
    PictureResult result;
    if (image == nullptr) {
        result.error = "the driver cannot read the window's picture";
        return result;
    }
    const PictureFile file = reservePictureFile(folder, time);
    if (!file.error.empty()) {
        image->drop();
        result.error = file.error;
        return result;
    }
    std::error_code error;
    result.path = fs::absolute(file.path, error).lexically_normal();
    if (error) {
        result.path = file.path;
    }
    result.saved = driver.writeImageToFile(image, file.path.c_str());
    image->drop();
    if (!result.saved) {
        // The reserved file would otherwise stay behind, empty or half written. Passing error only
        // keeps remove from throwing.
        fs::remove(file.path, error);
        result.error = "cannot write " + result.path.string();
    }
    return result;
}

std::string pictureStatusText(const PictureResult& result) {
    return result.saved ? "Picture saved: " + result.path.string() : "Picture failed: " + result.error;
}
