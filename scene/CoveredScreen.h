#pragma once

// What the spheres drawn so far surely cover on screen, and how far back, so that a sphere, or a triangle
// of one, lying behind them wherever it could show is left out. A software renderer spends nearly as much
// on a sample the depth test turns away as on one it draws, and in a close-up the nearest spheres hide a
// good share of those behind them.

#include <matrix4.h>
#include <vector3d.h>

#include <cstddef>
#include <vector>

// A corner on screen: window pixels, and the depth the depth buffer takes for it (0 nearest, 1 farthest).
struct ScreenCorner {
    float x = 0.0f;
    float y = 0.0f;
    float depth = 0.0f;
};

class CoveredScreen {
  public:
    // Side of the square cells the screen is kept in, in pixels.
    static constexpr int CELL = 4;
    // Depths closer than this are taken as equal: a few steps of a 16-bit depth buffer, and more than a
    // plane's depth strays between the corners it is worked out from and the triangles drawn from them.
    static constexpr float DEPTH_MARGIN = 4.0f / 65535.0f;

    // Nothing covered, on a screen of this many pixels.
    void reset(int width, int height);
    // Takes in a convex polygon, corners in order either way round, that lies in one plane and is drawn
    // with depth writing: each cell it covers whole, with every sample, is covered at least as near as the
    // farthest depth it has over that cell.
    void cover(const ScreenCorner* corners, size_t count);
    // Whether whatever lies within the convex polygon, a pixel around, and no nearer than its nearest
    // corner's depth, would fail a depth test of less or equal against what is covered wherever it is on
    // screen.
    bool hides(const ScreenCorner* corners, size_t count) const;

  private:
    int columns = 0;
    int rows = 0;
    // The nearest depth each cell is known to be covered at; above 1 where it is not.
    std::vector<float> coveredDepth;
    // Where each row's band meets the polygon being weighed.
    mutable std::vector<float> bandLeft;
    mutable std::vector<float> bandRight;
};

// The corners through the camera's projection times its view onto a screen of `width` by `height` pixels,
// into `onScreen`. False when any lies outside the camera's depth range, where the drawing is clipped and
// covers less than the corners' polygon.
bool ProjectOutline(const irr::core::matrix4& viewProjection, float width, float height,
                    const std::vector<irr::core::vector3df>& corners, std::vector<ScreenCorner>& onScreen);
