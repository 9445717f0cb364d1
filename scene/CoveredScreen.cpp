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

// Where a polygon lies on screen, and whether its corners are numbers: across the screen, and in depth too.
struct Extent {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    float middleX = 0.0f;
    float middleY = 0.0f;
    float nearest = 0.0f;
    bool placed = true;
    bool finite = true;
};

Extent extentOf(const ScreenCorner* corners, size_t count) {
    Extent extent;
    extent.left = extent.right = corners[0].x;
    extent.top = extent.bottom = corners[0].y;
    extent.nearest = corners[0].depth;
    for (size_t i = 0; i < count; ++i) {
        const ScreenCorner& corner = corners[i];
        extent.placed = extent.placed && std::isfinite(corner.x) && std::isfinite(corner.y);
        extent.finite = extent.finite && std::isfinite(corner.depth);
        extent.left = std::min(extent.left, corner.x);
        extent.right = std::max(extent.right, corner.x);
        extent.top = std::min(extent.top, corner.y);
        extent.bottom = std::max(extent.bottom, corner.y);
        extent.middleX += corner.x / static_cast<float>(count);
        extent.middleY += corner.y / static_cast<float>(count);
        extent.nearest = std::min(extent.nearest, corner.depth);
    }
    extent.finite = extent.finite && extent.placed;
    return extent;
}

} // namespace

void CoveredScreen::reset(int width, int height) {
    columns = std::max(0, (width + CELL - 1) / CELL);
    rows = std::max(0, (height + CELL - 1) / CELL);
    coveredDepth.assign(static_cast<size_t>(columns) * static_cast<size_t>(rows), NOT_COVERED);
    bandLeft.resize(static_cast<size_t>(rows));
    bandRight.resize(static_cast<size_t>(rows));
    outlines.clear();
    edges.clear();
    searched.clear();
    bucketColumns = std::max(0, (width + BUCKET - 1) / BUCKET);
    bucketRows = std::max(0, (height + BUCKET - 1) / BUCKET);
    buckets.resize(static_cast<size_t>(bucketColumns) * static_cast<size_t>(bucketRows));
    for (std::vector<size_t>& bucket : buckets) {
        bucket.clear();
    }
}

bool CoveredScreen::planeOf(const ScreenCorner* corners, size_t count, Plane& plane) {
    // From three corners well apart.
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
        return false;
    }
    plane.perX = (d1 * y2 - d2 * y1) / determinant;
    plane.perY = (x1 * d2 - x2 * d1) / determinant;
    plane.atZero = origin.depth - plane.perX * origin.x - plane.perY * origin.y;
    return std::isfinite(plane.atZero) && std::isfinite(plane.perX) && std::isfinite(plane.perY);
}

void CoveredScreen::cover(const ScreenCorner* corners, size_t count, bool forCuts) {
    if (count < 3) {
        return;
    }
    Plane plane;
    if (!planeOf(corners, count, plane)) {
        return;
    }
    const float atZero = plane.atZero;
    const float perX = plane.perX;
    const float perY = plane.perY;
    const Extent extent = extentOf(corners, count);
    if (!extent.placed) {
        return;
    }
    if (forCuts) {
        keepOutline(
            corners, count,
            {extent.left, extent.top, extent.right, extent.bottom, extent.middleX, extent.middleY, plane});
    }
    const int firstRow = std::max(0, cellAfter(extent.top + EDGE_MARGIN));
    const int lastRow = std::min(rows - 1, cellBefore(extent.bottom - EDGE_MARGIN) - 1);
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
    const Extent extent = extentOf(corners, count);
    if (!extent.finite) {
        return false;
    }
    const float top = extent.top;
    const float bottom = extent.bottom;
    const float nearest = extent.nearest;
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

CoveredScreen::BucketRange CoveredScreen::bucketsOver(float left, float top, float right,
                                                      float bottom) const {
    // Far beyond the screen, as for a corner near the camera plane, the count stops short of overflowing.
    return {std::max(0, static_cast<int>(std::floor(std::max(left, -1.0f) / BUCKET))),
            std::max(0, static_cast<int>(std::floor(std::max(top, -1.0f) / BUCKET))),
            std::min(bucketColumns - 1, static_cast<int>(std::floor(std::min(right, 1.0e6f) / BUCKET))),
            std::min(bucketRows - 1, static_cast<int>(std::floor(std::min(bottom, 1.0e6f) / BUCKET)))};
}

void CoveredScreen::keepOutline(const ScreenCorner* corners, size_t count, Outline outline) {
    outline.firstEdge = edges.size();
    float twiceArea = 0.0f;
    for (size_t i = 0; i < count; ++i) {
        const ScreenCorner& from = corners[i];
        const ScreenCorner& to = corners[(i + 1) % count];
        twiceArea += from.x * to.y - to.x * from.y;
    }
    // The inside lies left of each edge of a polygon of positive area, right of each of one of negative.
    const float inward = twiceArea > 0.0f ? 1.0f : -1.0f;
    for (size_t i = 0; i < count; ++i) {
        const ScreenCorner& from = corners[i];
        const ScreenCorner& to = corners[(i + 1) % count];
        const float length = std::hypot(to.x - from.x, to.y - from.y);
        if (!(length > 1.0e-4f)) {
            continue;
        }
        Edge edge;
        edge.inwardX = -(to.y - from.y) * inward / length;
        edge.inwardY = (to.x - from.x) * inward / length;
        edge.offset = -(edge.inwardX * from.x + edge.inwardY * from.y);
        edges.push_back(edge);
    }
    outline.edgeCount = edges.size() - outline.firstEdge;
    const BucketRange range = bucketsOver(outline.left, outline.top, outline.right, outline.bottom);
    if (outline.edgeCount < 3 || range.firstColumn > range.lastColumn || range.firstRow > range.lastRow) {
        edges.resize(outline.firstEdge);
        return;
    }
    for (int row = range.firstRow; row <= range.lastRow; ++row) {
        for (int column = range.firstColumn; column <= range.lastColumn; ++column) {
            std::vector<size_t>& bucket = buckets[static_cast<size_t>(row) * bucketColumns + column];
            if (bucket.size() < BUCKET_OUTLINES) {
                bucket.push_back(outlines.size());
            }
        }
    }
    outlines.push_back(outline);
    searched.push_back(0);
}

void CoveredScreen::cutsBehind(const ScreenCorner* corners, size_t count,
                               std::vector<ScreenCut>& cuts) const {
    cuts.clear();
    if (count < 3 || outlines.empty()) {
        return;
    }
    const Extent extent = extentOf(corners, count);
    if (!extent.finite) {
        return;
    }
    if (++searches == 0) {
        std::fill(searched.begin(), searched.end(), 0);
        searches = 1;
    }
    const BucketRange range = bucketsOver(extent.left, extent.top, extent.right, extent.bottom);
    for (int row = range.firstRow; row <= range.lastRow; ++row) {
        for (int column = range.firstColumn; column <= range.lastColumn; ++column) {
            for (const size_t index : buckets[static_cast<size_t>(row) * bucketColumns + column]) {
                if (searched[index] == searches) {
                    continue;
                }
                searched[index] = searches;
                const Outline& outline = outlines[index];
                if (outline.right < extent.left || outline.left > extent.right ||
                    outline.bottom < extent.top || outline.top > extent.bottom) {
                    continue;
                }
                ScreenCut cut;
                if (cutBehind(corners, count, extent.middleX, extent.middleY, outline, cut)) {
                    cuts.push_back(cut);
                }
            }
        }
    }
}

bool CoveredScreen::cutBehind(const ScreenCorner* corners, size_t count, float middleX, float middleY,
                              const Outline& outline, ScreenCut& cut) const {
    float acrossX = outline.middleX - middleX;
    float acrossY = outline.middleY - middleY;
    const float length = std::hypot(acrossX, acrossY);
    if (!(length > 1.0e-3f)) {
        return false;
    }
    acrossX /= length;
    acrossY /= length;
    const auto along = [&](const ScreenCorner& corner) { return corner.x * acrossX + corner.y * acrossY; };
    const auto inside = [&](const ScreenCorner& corner, size_t edge) {
        const Edge& e = edges[outline.firstEdge + edge];
        return corner.x * e.inwardX + corner.y * e.inwardY + e.offset - CUT_MARGIN;
    };
    const auto behind = [&](const ScreenCorner& corner) {
        return corner.depth - outline.depth.at(corner.x, corner.y) - DEPTH_MARGIN;
    };
    cornerBehind.resize(count);
    float farthest = -std::numeric_limits<float>::infinity();
    float nearest = std::numeric_limits<float>::infinity();
    // The cut must lie beyond every corner that does not lie inside and behind.
    float least = -std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < count; ++i) {
        bool hidden = behind(corners[i]) > 0.0f;
        for (size_t edge = 0; hidden && edge < outline.edgeCount; ++edge) {
            hidden = inside(corners[i], edge) >= 0.0f;
        }
        cornerBehind[i] = hidden;
        farthest = std::max(farthest, along(corners[i]));
        nearest = std::min(nearest, along(corners[i]));
        if (!hidden) {
            least = std::max(least, along(corners[i]));
        }
    }
    if (least == -std::numeric_limits<float>::infinity()) {
        cut = {acrossX, acrossY, nearest - 1.0f};
        return true;
    }
    // And beyond where each edge from such a corner to one that does leaves the covering polygon, or comes
    // out in front of it: along an edge both are linear.
    for (size_t i = 0; i < count; ++i) {
        const size_t next = (i + 1) % count;
        if (cornerBehind[i] == cornerBehind[next]) {
            continue;
        }
        const ScreenCorner& from = cornerBehind[i] ? corners[i] : corners[next];
        const ScreenCorner& to = cornerBehind[i] ? corners[next] : corners[i];
        float reach = 1.0f;
        for (size_t edge = 0; edge < outline.edgeCount; ++edge) {
            const float fromInside = inside(from, edge);
            const float toInside = inside(to, edge);
            if (toInside < 0.0f) {
                reach = std::min(reach, fromInside / (fromInside - toInside));
            }
        }
        const float fromBehind = behind(from);
        const float toBehind = behind(to);
        if (toBehind <= 0.0f) {
            reach = std::min(reach, fromBehind / (fromBehind - toBehind));
        }
        least = std::max(least, along(from) + reach * (along(to) - along(from)));
    }
    if (!(farthest - least >= LEAST_CUT)) {
        return false;
    }
    cut = {acrossX, acrossY, least};
    return true;
}

void CutOutline(const irr::core::matrix4& viewProjection, float width, float height, const ScreenCut& cut,
                std::vector<irr::core::vector3df>& corners, std::vector<ScreenCorner>& onScreen) {
    // How far beyond the cut a point lies on screen, times its clip w: linear in space, so along an edge.
    const auto beyond = [&](const irr::core::vector3df& corner) {
        float clip[4] = {corner.X, corner.Y, corner.Z, 1.0f};
        viewProjection.multiplyWith1x4Matrix(clip);
        return cut.acrossX * (clip[0] + clip[3]) * 0.5f * width +
               cut.acrossY * (clip[3] - clip[1]) * 0.5f * height - cut.at * clip[3];
    };
    std::vector<irr::core::vector3df> kept;
    kept.reserve(corners.size() + 2);
    const size_t count = corners.size();
    float side = count > 0 ? beyond(corners[0]) : 0.0f;
    for (size_t i = 0; i < count; ++i) {
        const size_t next = (i + 1) % count;
        const float nextSide = beyond(corners[next]);
        if (side <= 0.0f) {
            kept.push_back(corners[i]);
        }
        if ((side <= 0.0f) != (nextSide <= 0.0f)) {
            kept.push_back(corners[i] + (corners[next] - corners[i]) * (side / (side - nextSide)));
        }
        side = nextSide;
    }
    corners = std::move(kept);
    if (corners.size() < 3) {
        onScreen.clear();
        return;
    }
    ProjectOutline(viewProjection, width, height, corners, onScreen);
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
