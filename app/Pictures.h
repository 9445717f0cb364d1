#pragma once

// Pictures of the window, GUI included, saved where the user started the viewer.

#include <ctime>
#include <filesystem>
#include <string>

namespace irr::video {
class IVideoDriver;
}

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

// Reads the frame the driver has drawn so far and writes it as a PNG into folder. Call it after the GUI
// is drawn and before the scene ends, while the back buffer holds the whole frame. A failure leaves no file.
PictureResult savePicture(irr::video::IVideoDriver& driver, const std::filesystem::path& folder,
                          const std::tm& time);

// "Picture saved: /home/ann/varnok-20250301-141502.png" or "Picture failed: <why>".
std::string pictureStatusText(const PictureResult& result);
