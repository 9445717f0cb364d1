#pragma once

#include <cstdint>
#include <vector>

// Decoded 8-bit pixels, row by row from the top: three colour bytes per pixel, and one alpha byte per
// pixel unless every pixel is opaque.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
    std::vector<uint8_t> alpha;
};
