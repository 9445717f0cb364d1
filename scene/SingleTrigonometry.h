#pragma once

#include <cmath>

// Sines and cosines evaluated in double precision and rounded to single: ring capacities near 180 degrees
// and every placement depend on exactly this rounding, so layouts and orbits repeat on every compiler.
inline float singleSin(float angle) {
    return static_cast<float>(std::sin(static_cast<double>(angle)));
}

inline float singleCos(float angle) {
    return static_cast<float>(std::cos(static_cast<double>(angle)));
}
