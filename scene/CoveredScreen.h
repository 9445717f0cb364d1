#pragma once

// What the spheres drawn so far surely cover on screen, and how far back, so that a sphere, or a triangle
// of one, lying behind them wherever it could show is left out, and so is the part of one that a nearer one
// hides beyond a straight cut. A software renderer spends nearly as much on a sample the depth test turns
// away as on one it draws, and in a close-up the nearest spheres hide a good share of those behind them.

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

// A straight line across the screen, for cutting a polygon: the part where
// x * acrossX + y * acrossY > at is cut off, and the rest kept.
struct ScreenCut {
    float acrossX = 0.0f;
    float acrossY = 0.0f;
    float at = 0.0f;
};

class CoveredScreen {
  public:
    // Side of the square cells the screen is kept in, in pixels.
    static constexpr int CELL = 4;
    // Depths closer than this are taken as equal: a few steps of a 16-bit depth buffer, and more than a
    // plane's depth strays between the corners it is worked out from and the triangles drawn from them.
    static constexpr float DEPTH_MARGIN = 4.0f / 65535.0f;
    // How far inside a covering polygon, in pixels, the part a cut takes off must lie: past the fixed grid of
    // a fraction of a pixel that the renderer moves corners to, so that the covering polygon is drawn at
    // every sample of that part.
    static constexpr float CUT_MARGIN = 0.25f;
    // A cut that takes off less than this depth of a polygon, in pixels, saves fewer samples than the
    // corners it adds cost.
    static constexpr float LEAST_CUT = 2.0f;
    // Side of the squares the covering polygons are found by, in pixels, and how many a square keeps: the
    // first taken in, which are the nearest when polygons come nearest first. A crowd of small spheres far
    // off would otherwise have each weighed against hundreds of others.
    static constexpr int BUCKET = 64;
    static constexpr size_t BUCKET_OUTLINES = 32;

    // Nothing covered, on a screen of this many pixels.
    void reset(int width, int height);
    // Takes in a convex polygon, corners in order either way round, that lies in one plane and is drawn
    // with depth writing: each cell it covers whole, with every sample, is covered at least as near as the
    // farthest depth it has over that cell. With `forCuts` the polygon is kept for cutsBehind as well.
    void cover(const ScreenCorner* corners, size_t count, bool forCuts = true);
    // Whether whatever lies within the convex polygon, a pixel around, and no nearer than its nearest
    // corner's depth, would fail a depth test of less or equal against what is covered wherever it is on
    // screen.
    bool hides(const ScreenCorner* corners, size_t count) const;
    // Into `cuts`, for each polygon taken in by cover that this convex polygon in one plane overlaps: a cut
    // across the way from this polygon's middle to that one's, as far in as all of this polygon beyond it
    // still lies inside that one by CUT_MARGIN and behind its plane by DEPTH_MARGIN, when it takes off at
    // least LEAST_CUT. When all of this polygon lies so, the cut takes it off whole. Each cut holds for the
    // whole polygon, so they may be made one after another.
    void cutsBehind(const ScreenCorner* corners, size_t count, std::vector<ScreenCut>& cuts) const;

  private:
    // The depth of a plane, linear across the screen.
    struct Plane {
        float atZero = 0.0f;
        float perX = 0.0f;
        float perY = 0.0f;
        float at(float x, float y) const { return atZero + perX * x + perY * y; }
    };
    static bool planeOf(const ScreenCorner* corners, size_t count, Plane& plane);
    // An edge of a covering polygon, as the distance inside it along the edge's inward normal:
    // x * inwardX + y * inwardY + offset.
    struct Edge {
        float inwardX = 0.0f;
        float inwardY = 0.0f;
        float offset = 0.0f;
    };
    struct Outline {
        float left = 0.0f;
        float top = 0.0f;
        float right = 0.0f;
        float bottom = 0.0f;
        float middleX = 0.0f;
        float middleY = 0.0f;
        Plane depth;
        size_t firstEdge = 0;
        size_t edgeCount = 0;
    };
    // Keeps the polygon for cuts, with `outline`'s bounds, middle and depth filled in.
    void keepOutline(const ScreenCorner* corners, size_t count, Outline outline);
    // The buckets a box on screen reaches into.
    struct BucketRange {
        int firstColumn = 0;
        int firstRow = 0;
        int lastColumn = -1;
        int lastRow = -1;
    };
    BucketRange bucketsOver(float left, float top, float right, float bottom) const;
    bool cutBehind(const ScreenCorner* corners, size_t count, float middleX, float middleY,
                   const Outline& outline, ScreenCut& cut) const;

    int columns = 0;
    int rows = 0;
    // The nearest depth each cell is known to be covered at; above 1 where it is not.
    std::vector<float> coveredDepth;
    // The covering polygons, and for each bucket of the screen those that reach into it.
    std::vector<Outline> outlines;
    std::vector<Edge> edges;
    int bucketColumns = 0;
    int bucketRows = 0;
    std::vector<std::vector<size_t>> buckets;
    // For each covering polygon, the last search of cutsBehind that met it, counted.
    mutable std::vector<unsigned> searched;
    mutable unsigned searches = 0;
    // Whether each corner of the polygon being cut lies inside the covering one and behind it.
    mutable std::vector<char> cornerBehind;
    // Where each row's band meets the polygon being weighed.
    mutable std::vector<float> bandLeft;
    mutable std::vector<float> bandRight;
};

// The corners through the camera's projection times its view onto a screen of `width` by `height` pixels,
// into `onScreen`. False when any lies outside the camera's depth range, where the drawing is clipped and
// covers less than the corners' polygon.
bool ProjectOutline(const irr::core::matrix4& viewProjection, float width, float height,
                    const std::vector<irr::core::vector3df>& corners, std::vector<ScreenCorner>& onScreen);

// Cuts the convex polygon of `corners`, which lies in one plane, as ProjectOutline puts `onScreen`, along
// the cut: where an edge crosses it, a corner is put on the edge itself, at the point the screen's line
// meets, so the part kept covers on screen what it covered of the whole. `onScreen` then holds the new
// corners through the same projection; fewer than three when the cut takes all.
void CutOutline(const irr::core::matrix4& viewProjection, float width, float height, const ScreenCut& cut,
                std::vector<irr::core::vector3df>& corners, std::vector<ScreenCorner>& onScreen);
