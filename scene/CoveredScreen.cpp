#include "scene/CoveredScreen.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// How far inside a polygon a covered cell must lie, in pixels: the renderer moves corners to a fixed grid
// of a fraction of a pixel.
constexpr float EDGE_MARGIN = 0.25f;
constexpr float NOT_COVERED = 2.0f;

// The cell a pixel coordinate falls in, or would, counted from the screen's edge; far beyond it, as for a
// corner near the camera plane, the count stops short of overflowing.
int cellBefore(float pixel) {
    return static_cast<int>(std::floor(std::clamp(pixel, -1.0e6f, 1.0e6f) / CoveredScreen::CELL));
}
int cellAfter(float pixel) {
    return static_cast<int>(std::ceil(std::clamp(pixel, -1.0e6f, 1.0e6f) / CoveredScreen::CELL));
}

struct Span {
    float left = std::numeric_limits<float>::infinity();
    float right = -std::numeric_limits<float>::infinity();
};

// Where the row at `y` enters and leaves the convex polygon.
Span spanAt(const ScreenCorner* corners, size_t count, float y) {
    Span span;
    for (size_t i = 0; i < count; ++i) {
        const ScreenCorner& from = corners[i];
        const ScreenCorner& to = corners[(i + 1) % count];
        if ((y < from.y && y < to.y) || (y > from.y && y > to.y)) {
            continue;
        }
        if (from.y == to.y) {
            span.left = std::min({span.left, from.x, to.x});
            span.right = std::max({span.right, from.x, to.x});
            continue;
        }
        const float x = from.x + (y - from.y) * ((to.x - from.x) / (to.y - from.y));
        span.left = std::min(span.left, x);
        span.right = std::max(span.right, x);
    }
    return span;
}

} // namespace

void CoveredScreen::reset(int width, int height) {
    columns = std::max(0, (width + CELL - 1) / CELL);
    rows = std::max(0, (height + CELL - 1) / CELL);
    coveredDepth.assign(static_cast<size_t>(columns) * static_cast<size_t>(rows), NOT_COVERED);
    bandLeft.resize(static_cast<size_t>(rows));
    bandRight.resize(static_cast<size_t>(rows));
}

void CoveredScreen::cover(const ScreenCorner* corners, size_t count) {
    if (count < 3) {
        return;
    }
    // The plane's depth, linear across the screen, from three corners well apart.
    const ScreenCorner& origin = corners[0];
    const ScreenCorner& second = corners[count / 3];
    const ScreenCorner& third = corners[2 * count / 3];
    const float x1 = second.x - origin.x;
    const float y1 = second.y - origin.y;
    const float d1 = second.depth - origin.depth;
    const float x2 = third.x - origin.x;
    const float y2 = third.y - origin.y;
    const float d2 = third.depth - origin.depth;
    const float determinant = x1 * y2 - y1 * x2;
    if (!(std::fabs(determinant) > 1.0f)) {
        return;
    }
    const float perX = (d1 * y2 - d2 * y1) / determinant;
    const float perY = (x1 * d2 - x2 * d1) / determinant;
    const float atZero = origin.depth - perX * origin.x - perY * origin.y;
    float top = std::numeric_limits<float>::infinity();
    float bottom = -std::numeric_limits<float>::infinity();
    bool finite = std::isfinite(atZero) && std::isfinite(perX) && std::isfinite(perY);
    for (size_t i = 0; i < count; ++i) {
        finite = finite && std::isfinite(corners[i].x) && std::isfinite(corners[i].y);
        top = std::min(top, corners[i].y);
        bottom = std::max(bottom, corners[i].y);
    }
    if (!finite) {
        return;
    }
    const int firstRow = std::max(0, cellAfter(top + EDGE_MARGIN));
    const int lastRow = std::min(rows - 1, cellBefore(bottom - EDGE_MARGIN) - 1);
    for (int row = firstRow; row <= lastRow; ++row) {
        const auto cellTop = static_cast<float>(row * CELL);
        const auto cellBottom = static_cast<float>((row + 1) * CELL);
        // In a convex polygon, what lies inside on the band's two edges lies inside all across it.
        const Span upper = spanAt(corners, count, cellTop - EDGE_MARGIN);
        const Span lower = spanAt(corners, count, cellBottom + EDGE_MARGIN);
        const float left = std::max(upper.left, lower.left);
        const float right = std::min(upper.right, lower.right);
        const int firstColumn = std::max(0, cellAfter(left + EDGE_MARGIN));
        const int lastColumn = std::min(columns - 1, cellBefore(right - EDGE_MARGIN) - 1);
        const float farthestY = atZero + perY * (perY > 0.0f ? cellBottom : cellTop);
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const auto cellLeft = static_cast<float>(column * CELL);
            const float farthest = farthestY + perX * (perX > 0.0f ? cellLeft + CELL : cellLeft);
            float& covered = coveredDepth[static_cast<size_t>(row) * columns + column];
            covered = std::min(covered, farthest);
        }
    }
}

bool CoveredScreen::hides(const ScreenCorner* corners, size_t count) const {
    if (count == 0) {
        return false;
    }
    float top = corners[0].y;
    float bottom = corners[0].y;
    float nearest = corners[0].depth;
    bool finite = true;
    for (size_t i = 0; i < count; ++i) {
        finite = finite && std::isfinite(corners[i].x) && std::isfinite(corners[i].y) &&
                 std::isfinite(corners[i].depth);
        top = std::min(top, corners[i].y);
        bottom = std::max(bottom, corners[i].y);
        nearest = std::min(nearest, corners[i].depth);
    }
    if (!finite) {
        return false;
    }
    // Most of what shows is found at a corner, before the polygon is walked.
    for (size_t i = 0; i < count; ++i) {
        const int column = cellBefore(corners[i].x);
        const int row = cellBefore(corners[i].y);
        if (column >= 0 && column < columns && row >= 0 && row < rows &&
            !(coveredDepth[static_cast<size_t>(row) * columns + column] + DEPTH_MARGIN < nearest)) {
            return false;
        }
    }
    // Off the screen nothing shows; the cells past its right and bottom edges hold only what is on it.
    const int firstRow = std::max(0, cellBefore(top - 1.0f));
    const int lastRow = std::min(rows - 1, cellBefore(bottom + 1.0f));
    if (firstRow > lastRow) {
        return true;
    }
    // What of the polygon lies in each row's band, a pixel around, is what of its edges lies there.
    std::fill(bandLeft.begin() + firstRow, bandLeft.begin() + lastRow + 1,
              std::numeric_limits<float>::infinity());
    std::fill(bandRight.begin() + firstRow, bandRight.begin() + lastRow + 1,
              -std::numeric_limits<float>::infinity());
    for (size_t i = 0; i < count; ++i) {
        const ScreenCorner& from = corners[i];
        const ScreenCorner& to = corners[(i + 1) % count];
        const ScreenCorner& upper = from.y <= to.y ? from : to;
        const ScreenCorner& lower = from.y <= to.y ? to : from;
        const float slope = lower.y > upper.y ? (lower.x - upper.x) / (lower.y - upper.y) : 0.0f;
        const int edgeFirst = std::max(firstRow, cellBefore(upper.y - 1.0f));
        const int edgeLast = std::min(lastRow, cellBefore(lower.y + 1.0f));
        for (int row = edgeFirst; row <= edgeLast; ++row) {
            const float enter = std::max(upper.y, static_cast<float>(row * CELL) - 1.0f);
            const float leave = std::min(lower.y, static_cast<float>((row + 1) * CELL) + 1.0f);
            const float enterX = upper.x + (enter - upper.y) * slope;
            const float leaveX = upper.x + (leave - upper.y) * slope;
            bandLeft[row] = std::min({bandLeft[row], enterX, leaveX});
            bandRight[row] = std::max({bandRight[row], enterX, leaveX});
        }
    }
    for (int row = firstRow; row <= lastRow; ++row) {
        const int firstColumn = std::max(0, cellBefore(bandLeft[row] - 1.0f));
        const int lastColumn = std::min(columns - 1, cellBefore(bandRight[row] + 1.0f));
        const float* cell = coveredDepth.data() + static_cast<size_t>(row) * columns;
        for (int column = firstColumn; column <= lastColumn; ++column) {
            if (!(cell[column] + DEPTH_MARGIN < nearest)) {
                return false;
            }
        }
    }
    return true;
}

bool ProjectOutline(const irr::core::matrix4& viewProjection, float width, float height,
                    const std::vector<irr::core::vector3df>& corners, std::vector<ScreenCorner>& onScreen) {
    onScreen.resize(corners.size());
    for (size_t i = 0; i < corners.size(); ++i) {
        float clip[4] = {corners[i].X, corners[i].Y, corners[i].Z, 1.0f};
        viewProjection.multiplyWith1x4Matrix(clip);
        // The projection takes the near plane to 0 and the far one to 1; the depth buffer, to 0.5 and 1.
        const float depth = clip[2] / clip[3];
        if (!(clip[3] > 0.0f) || !(depth >= 0.0f && depth <= 1.0f)) {
            return false;
        }
        onScreen[i] = {(clip[0] / clip[3] + 1.0f) * 0.5f * width, (1.0f - clip[1] / clip[3]) * 0.5f * height,
                       (depth + 1.0f) * 0.5f};
    }
    return true;
}
