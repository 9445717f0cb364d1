#pragma once

// PNG files built at test time from their chunks, so that each damage a test needs is one visible change.

#include <zlib.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

inline std::string bigEndian32(uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

// Length, type, data and the checksum of type and data.
inline std::string pngChunk(std::string_view type, std::string_view data) {
    std::string typeAndData = std::string(type) + std::string(data);
    const uLong checksum =
        crc32(0L, reinterpret_cast<const Bytef*>(typeAndData.data()), static_cast<uInt>(typeAndData.size()));
    return bigEndian32(static_cast<uint32_t>(data.size())) + typeAndData +
           bigEndian32(static_cast<uint32_t>(checksum));
}

// Colour type 6 is RGBA, 2 RGB; 8 bits per sample.
inline std::string pngHeader(uint32_t width, uint32_t height, int colourType, bool interlaced) {
    return pngChunk("IHDR", bigEndian32(width) + bigEndian32(height) +
                                std::string{8, static_cast<char>(colourType)} +
                                std::string{0, 0, static_cast<char>(interlaced ? 1 : 0)});
}

inline std::string zlibCompressed(const std::string& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    if (compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                 static_cast<uLong>(raw.size())) != Z_OK) {
        throw std::runtime_error("zlib cannot compress");
    }
    packed.resize(size);
    return packed;
}

struct Rgba {
    uint8_t red, green, blue, alpha;
};

using PixelAt = std::function<Rgba(int column, int row)>;

// The filtered scanlines of an RGBA image (filter 0 on every line). Interlaced, they come in the seven
// Adam7 passes, each a small image of every eighth, fourth or second pixel.
inline std::string rgbaScanlines(int width, int height, const PixelAt& pixelAt, bool interlaced) {
    struct Pass {
        int column, row, columnStep, rowStep;
    };
    const std::vector<Pass> passes =
        interlaced ? std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                       {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                   : std::vector<Pass>{{0, 0, 1, 1}};
    std::string raw;
    for (const Pass& pass : passes) {
        if (pass.column >= width) {
            continue;
        }
        for (int row = pass.row; row < height; row += pass.rowStep) {
            raw.push_back(0);
            for (int column = pass.column; column < width; column += pass.columnStep) {
                const Rgba pixel = pixelAt(column, row);
                raw += std::string{static_cast<char>(pixel.red), static_cast<char>(pixel.green),
                                   static_cast<char>(pixel.blue), static_cast<char>(pixel.alpha)};
            }
        }
    }
    return raw;
}

inline std::string pngFile(const std::vector<std::string>& chunks) {
    std::string file = "\x89PNG\r\n\x1A\n";
    for (const std::string& chunk : chunks) {
        file += chunk;
    }
    return file;
}

inline std::string rgbaPng(int width, int height, const PixelAt& pixelAt, bool interlaced = false) {
    return pngFile({pngHeader(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 6, interlaced),
                    pngChunk("IDAT", zlibCompressed(rgbaScanlines(width, height, pixelAt, interlaced))),
                    pngChunk("IEND", "")});
}
