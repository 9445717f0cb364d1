#pragma once

// The report's logo, decoded by our own code so that a damaged or oversized file is refused with a
// reason instead of being handed to a decoder that may abort or take all memory.

#include "report/RgbImage.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// A logo is a small picture drawn one point per pixel on a page of about 600 x 850 points; these caps
// leave room for any sensible one while bounding the memory a hostile file can claim.
constexpr uintmax_t LOGO_MAX_FILE_BYTES = 4 * 1024 * 1024;
constexpr int LOGO_MAX_SIDE = 4096;

struct LogoReading {
    std::optional<RgbImage> image;
    // Why there is no image, naming the file: "logo.png is damaged: bad checksum in its IDAT chunk".
    std::string problem;
};

// Decodes PNG file contents; name is how the problem text calls the file.
LogoReading decodeLogoPng(std::string_view bytes, const std::string& name);

// Reads and decodes the file; never blocks on something that is not a regular file.
LogoReading readLogo(const std::filesystem::path& path);
