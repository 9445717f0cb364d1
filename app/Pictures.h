#pragma once

// Pictures of the window, GUI included, saved where the user started the viewer.

#include <ctime>
#include <filesystem>
#include <string>

namespace irr::video {
class IImage;
class IVideoDriver;
} // namespace irr::video

// "varnok-YYYYMMDD-HHMMSS" for the moment `time`.
std::string pictureBaseName(const std::tm& time);

// Where a picture goes, or why it cannot go anywhere.
struct PictureFile {
    std::filesystem::path path;
    std::string error;
};

// Creates an empty varnok-YYYYMMDD-HHMMSS.png in folder, or varnok-YYYYMMDD-HHMMSS-2.png, -3... when that
// name is taken. The file is created exclusively, so no existing file, or one another program creates
// meanwhile, is ever replaced.
PictureFile reservePictureFile(const std::filesystem::path& folder, const std::tm& time);

struct PictureResult {
    bool saved = false;
    // Absolute, so the user can find it whatever folder the data came from.
    std::filesystem::path path;
    std::string error;
};

// Writes the picture as a PNG into folder; a null picture is one that could not be read. Takes the picture
// over. A failure leaves no file.
PictureResult savePicture(irr::video::IVideoDriver& driver, irr::video::IImage* picture,
                          const std::filesystem::path& folder, const std::tm& time);

// "Picture saved: /home/ann/varnok-20250301-141502.png" or "Picture failed: <why>".
std::string pictureStatusText(const PictureResult& result);
