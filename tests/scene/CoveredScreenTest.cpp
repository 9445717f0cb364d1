/*
 * Checks a screen that takes in polygons through cover() and then tells by hides() whether another
 * lies wholly behind them, or by cutsBehind() which straight cuts take off parts they hide.
 * Hand-made cases pin down single rules; random scenes compare the answers with plain geometry,
 * since distanceInside() and planeDepthAt() work from the corners alone and ask the screen
 * nothing. In each scene reset() with a size comes first, then the covers, then the questions. The
 * last tests deal with the steps around the screen: ProjectOutline() turns corners in space into
 * pixels and depths, and CutOutline() applies one cut to such an outline.
 */
#include "scene/CoveredScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace irr;

namespace {

constexpr double PI = 3.14159265358979323846;

// A regular polygon around (x, y) whose depth tilts by `perX` and `perY` a pixel.
std::vector<ScreenCorner> polygon(float x, float y, float radius, int corners, float depth, float perX = 0.0f,
                                  float perY = 0.0f, float turn = 0.0f) {
    std::vector<ScreenCorner> outline;
    for (int i = 0; i < corners; ++i) {
        // Worked out in double, so that only the finished corner is rounded to float.
        const double angle = turn + 2.0 * PI * i / corners;
        const auto cx = static_cast<float>(x + radius * std::cos(angle));
        const auto cy = static_cast<float>(y + radius * std::sin(angle));
        // The depth comes from the rounded corner rather than from the angle, which keeps the
        // corners on one plane as planeDepthAt() needs. With centre 100, radius 60, depth 0.7 and
        // 0.002 a pixel, the corner at x = 160 gets 0.82 and the one at x = 40 gets 0.58.
        outline.push_back({cx, cy, depth + perX * (cx - x) + perY * (cy - y)});
    }
    return outline;
}

// A flat rectangle, its corners in the same turning direction as those of polygon().
std::vector<ScreenCorner> rectangle(float left, float top, float right, float bottom, float depth) {
    return {{left, top, depth}, {right, top, depth}, {right, bottom, depth}, {left, bottom, depth}};
}

// One scene for hides(): the covers are taken in by their order here, then `weighed` is asked
// about once.
struct HidingCase {
    std::string name;
    std::vector<std::vector<ScreenCorner>> covers;
    std::vector<ScreenCorner> weighed;
    // The answer expected of hides(). False is also right for a polygon that is only partly behind
    // the covers.
    bool hidden;
};

TEST(CoveredScreen, HidesOnlyWhatLiesWhollyBehindWhatIsCoveredWhole) {
    // A smaller depth is nearer the eye.
    const float near = 0.6f;
    const float far = 0.8f;
    // Some numbers behind the answers: the cover around (100, 80) ends at x = 160, so a polygon
    // around 150 with radius 12 sticks out by 2 pixels. The cover tilted by 0.002 has depths of
    // 0.62 to 0.66 over x = 60 to 80, before 0.69, but 0.74 to 0.78 over x = 120 to 140, behind
    // it. The sliver is still over 2 pixels high in the gap from x = 50 to 58, so it shows there.
    // What lies off the screen counts as hidden even without a cover.
    const std::vector<HidingCase> cases = {
        {"inside, behind", {polygon(100, 80, 60, 50, near)}, polygon(100, 80, 20, 12, far), true},
        {"inside, in front", {polygon(100, 80, 60, 50, far)}, polygon(100, 80, 20, 12, near), false},
        {"inside, depth within the margin",
         {polygon(100, 80, 60, 50, near)},
         polygon(100, 80, 20, 12, near + CoveredScreen::DEPTH_MARGIN / 2),
         false},
        {"reaching past the cover's edge",
         {polygon(100, 80, 60, 50, near)},
         polygon(150, 80, 12, 12, far),
         false},
        {"nothing covered", {}, polygon(100, 80, 20, 12, far), false},
        // The cover holds the pixels 0 to 10.5 across: the cell from 8 to 12 is only partly covered.
        {"in a cell the cover reaches into",
         {rectangle(0, 0, 10.5f, 10.5f, near)},
         rectangle(9, 1, 10, 2, far),
         false},
        {"in cells the cover fills",
         {rectangle(-2, -2, 10.5f, 10.5f, near)},
         rectangle(1, 1, 6, 6, far),
         true},
        // Only the cover's near side lies in front of the weighed polygon's depth.
        {"behind the near side of a tilted cover",
         {polygon(100, 80, 60, 50, 0.7f, 0.002f)},
         polygon(70, 80, 10, 8, 0.69f),
         true},
        {"in front of the far side of a tilted cover",
         {polygon(100, 80, 60, 50, 0.7f, 0.002f)},
         polygon(130, 80, 10, 8, 0.69f),
         false},
        {"behind two covers that each hold half",
         {rectangle(40, 40, 100.5f, 120, near), rectangle(99.5f, 40, 160, 120, near)},
         rectangle(60, 60, 140, 100, far),
         true},
        {"behind one of two halves only",
         {rectangle(40, 40, 100.5f, 120, near)},
         rectangle(60, 60, 140, 100, far),
         false},
        {"wholly off the screen", {}, rectangle(-50, -50, -10, -10, far), true},
        {"partly off the screen, on it behind a cover",
         {rectangle(-5, -5, 60, 60, near)},
         rectangle(-30, 10, 30, 30, far),
         true},
        {"a sliver of a triangle between two covers",
         {rectangle(0, 0, 50, 100, near), rectangle(58, 0, 120, 100, near)},
         {{10, 10, far}, {110, 12, far}, {10, 14, far}},
         false},
    };
    for (const HidingCase& c : cases) {
        // A new screen for each case, so that no cover of an earlier case can hide anything in a
        // later one.
        CoveredScreen screen;
        screen.reset(200, 160);
        for (const std::vector<ScreenCorner>& cover : c.covers) {
            screen.cover(cover.data(), cover.size());
        }
        EXPECT_EQ(screen.hides(c.weighed.data(), c.weighed.size()), c.hidden) << c.name;
    }
}

TEST(CoveredScreen, StartsAfreshOnReset) {
    CoveredScreen screen;
    screen.reset(200, 160);
    const std::vector<ScreenCorner> cover = polygon(100, 80, 60, 50, 0.6f);
    const std::vector<ScreenCorner> behind = polygon(100, 80, 20, 12, 0.8f);
    screen.cover(cover.data(), cover.size());
    // Must hold first: had the cover hidden nothing to begin with, the check after the second
    // reset would prove nothing.
    ASSERT_TRUE(screen.hides(behind.data(), behind.size()));
    screen.reset(200, 160);
    EXPECT_FALSE(screen.hides(behind.data(), behind.size()));
}

TEST(CoveredScreen, CornersThatAreNotNumbersNeitherCoverNorHideAndCornersFarOffTheScreenDo) {
    const float nan = std::nanf("");
    // But for the one corner that is not a number, this would be a near rectangle around all of
    // `behind`, and would hide it.
    const std::vector<ScreenCorner> broken = {
        {nan, 10, 0.6f}, {190, 10, 0.6f}, {190, 150, 0.6f}, {10, 150, 0.6f}};
    const std::vector<ScreenCorner> behind = polygon(100, 80, 20, 12, 0.8f);
    CoveredScreen screen;
    screen.reset(200, 160);
    screen.cover(broken.data(), broken.size());
    EXPECT_FALSE(screen.hides(behind.data(), behind.size()));
    // The broken polygon is not reported hidden either: a wrong "hidden" would drop something that
    // may show, while a wrong "not hidden" only costs drawing it.
    EXPECT_FALSE(screen.hides(broken.data(), broken.size()));
    // A corner near the camera plane lands far beyond the screen's edges.
    const std::vector<ScreenCorner> huge = {
        {-1e12f, -1e12f, 0.6f}, {1e12f, -1e12f, 0.6f}, {0.0f, 1e12f, 0.6f}};
    // Taken in without a reset, so this also shows that the broken polygon left the screen usable.
    // The triangle holds the whole screen, though its corners at 1e12 are far beyond what a 32-bit
    // integer can store.
    screen.cover(huge.data(), huge.size());
    EXPECT_TRUE(screen.hides(behind.data(), behind.size()));
}

// Where a polygon's corners lie on screen.
struct Box {
    // The order left, top, right, bottom matters: callers unpack the box by position with
    // structured bindings.
    float left;
    float top;
    float right;
    float bottom;
};

Box boxOf(const std::vector<ScreenCorner>& outline) {
    // Starts from the first corner, so the outline must not be empty.
    Box box{outline[0].x, outline[0].y, outline[0].x, outline[0].y};
    for (const ScreenCorner& corner : outline) {
        box.left = std::min(box.left, corner.x);
        box.right = std::max(box.right, corner.x);
        box.top = std::min(box.top, corner.y);
        box.bottom = std::max(box.bottom, corner.y);
    }
    return box;
}

// Random regular polygons on and around a screen of 120 by 90, their depth tilting by up to `tilt` a pixel.
class RandomPolygons {
  public:
    // Inside the parentheses `tilt` is the parameter, not the member, so the slope is drawn evenly
    // between -tilt and tilt.
    RandomPolygons(unsigned seed, float tilt) : random(seed), tilt(-tilt, tilt) {}

    // The order in which the arguments draw from `random` is left to the compiler, so one seed may
    // give other scenes elsewhere. The tests therefore check rules that hold in any scene and ask
    // only for loose minimum counts.
    std::vector<ScreenCorner> next(float scale) {
        return polygon(across(random), across(random), size(random) * scale, corners(random), depth(random),
                       tilt(random), tilt(random), across(random));
    }

    // A fresh screen with `count` polygons covered, which are returned.
    std::vector<std::vector<ScreenCorner>> cover(CoveredScreen& screen, int count, float scale) {
        // Must match the 120 by 90 that the sampling loops use as the screen's limits.
        screen.reset(120, 90);
        std::vector<std::vector<ScreenCorner>> covers;
        for (int i = 0; i < count; ++i) {
            covers.push_back(next(scale));
            screen.cover(covers.back().data(), covers.back().size());
        }
        return covers;
    }

  private:
    std::mt19937 random;
    // Serves for both coordinates of the centre and, as radians, for the turn. It reaches past the
    // screen on each side, so polygons that are partly or wholly off it come up too.
    std::uniform_real_distribution<float> across{-20.0f, 140.0f};
    std::uniform_real_distribution<float> size{4.0f, 50.0f};
    // Depth at the polygon's centre, inside the 0.5 to 1 that ProjectOutline() gives between the
    // near and the far plane.
    std::uniform_real_distribution<float> depth{0.55f, 0.95f};
    std::uniform_real_distribution<float> tilt;
    std::uniform_int_distribution<int> corners{3, 24};
};

// Depth of the plane of a polygon's corners at (x, y), from three of them well apart.
float planeDepthAt(const std::vector<ScreenCorner>& outline, float x, float y) {
    const ScreenCorner& o = outline[0];
    // A third and two thirds of the way round: corners 0, 8 and 16 of 24, or 0, 1 and 2 of a
    // triangle. Neighbouring corners would be nearly in line on a polygon with many corners, and
    // the small determinant would magnify rounding. The outline needs at least three corners.
    const ScreenCorner& p = outline[outline.size() / 3];
    const ScreenCorner& q = outline[2 * outline.size() / 3];
    // Cramer's rule for the two slopes of the plane. With corners (0, 0, 0.6), (10, 0, 0.7) and
    // (0, 10, 0.6) the determinant is 100, perX is 0.1 * 10 / 100 = 0.01 and perY is 0.
    const float determinant = (p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x);
    const float perX = ((p.depth - o.depth) * (q.y - o.y) - (q.depth - o.depth) * (p.y - o.y)) / determinant;
    const float perY = ((p.x - o.x) * (q.depth - o.depth) - (q.x - o.x) * (p.depth - o.depth)) / determinant;
    return o.depth + perX * (x - o.x) + perY * (y - o.y);
}

// How far (x, y) lies inside the convex polygon, in pixels; below 0 outside.
float distanceInside(const std::vector<ScreenCorner>& outline, float x, float y) {
    // Only the sign is used: it tells which way round the corners run, and so on which side of
    // each edge the inside lies.
    float twiceArea = 0.0f;
    for (size_t i = 0; i < outline.size(); ++i) {
        const ScreenCorner& a = outline[i];
        const ScreenCorner& b = outline[(i + 1) % outline.size()];
        twiceArea += a.x * b.y - b.x * a.y;
    }
    float least = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < outline.size(); ++i) {
        const ScreenCorner& a = outline[i];
        const ScreenCorner& b = outline[(i + 1) % outline.size()];
        const float side =
            ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x)) / std::hypot(b.x - a.x, b.y - a.y);
        // The nearest edge line decides. For a square from 0 to 10 and the point (3, 5) the sides
        // give 5, 7, 5 and 3, so the result is 3. Outside, the value is the distance to an edge's
        // line, which near a corner can be less than the distance to the polygon itself.
        least = std::min(least, twiceArea > 0.0f ? side : -side);
    }
    return least;
}

// Whatever the screen says is hidden is hidden at every sample a renderer could draw of it: a point of the
// weighed polygon, a pixel around, lies inside some cover whose plane is nearer there.
TEST(CoveredScreen, WhatItHidesLiesBehindACoverAtEverySampleOfRandomScenes) {
    RandomPolygons polygons(20270103, 0.0005f);
    int hiddenSeen = 0;
    for (int scene = 0; scene < 300; ++scene) {
        CoveredScreen screen;
        const std::vector<std::vector<ScreenCorner>> covers = polygons.cover(screen, 6, 1.5f);
        for (int i = 0; i < 20; ++i) {
            // Covers are scaled up by 1.5 and weighed polygons down to a third, because polygons
            // of like size would seldom be wholly hidden.
            const std::vector<ScreenCorner> weighed = polygons.next(1.0f / 3.0f);
            if (!screen.hides(weighed.data(), weighed.size())) {
                continue;
            }
            ++hiddenSeen;
            // The depth is linear over the polygon, so its nearest point is a corner. Comparing
            // covers with that one depth is stricter than comparing plane with plane at each
            // sample.
            float nearest = weighed[0].depth;
            for (const ScreenCorner& corner : weighed) {
                nearest = std::min(nearest, corner.depth);
            }
            const auto [left, top, right, bottom] = boxOf(weighed);
            // Samples every half pixel on the screen within a pixel of the polygon.
            for (float y = std::max(0.25f, std::floor(top) - 1.75f); y < std::min(90.0f, bottom + 1.0f);
                 y += 0.5f) {
                // Starting at a whole number less 1.75 and stepping by 0.5 puts the samples at .25
                // and .75 of each pixel, never on the line between two. With left = 10.6 the first
                // is at 8.25, more than a pixel before the polygon.
                for (float x = std::max(0.25f, std::floor(left) - 1.75f); x < std::min(120.0f, right + 1.0f);
                     x += 0.5f) {
                    bool near = false;
                    for (float dy : {-1.0f, 0.0f, 1.0f}) {
                        for (float dx : {-1.0f, 0.0f, 1.0f}) {
                            // Tries the sample and its eight neighbours a pixel away, which widens
                            // the polygon by about a pixel on each side.
                            near = near || distanceInside(weighed, x + dx, y + dy) >= 0.0f;
                        }
                    }
                    if (!near) {
                        continue;
                    }
                    std::optional<float> covered;
                    for (const std::vector<ScreenCorner>& cover : covers) {
                        if (distanceInside(cover, x, y) >= 0.0f) {
                            const float at = planeDepthAt(cover, x, y);
                            // Keeps the nearest cover at this sample. Different samples may be
                            // hidden by different covers, so no single cover has to hold the whole
                            // polygon.
                            covered = covered ? std::min(*covered, at) : at;
                        }
                    }
                    ASSERT_TRUE(covered && *covered < nearest)
                        << "scene " << scene << ", sample (" << x << ", " << y << ") shows";
                }
            }
        }
    }
    // Without this the test would also pass if hides() said false to all 6000 polygons.
    EXPECT_GT(hiddenSeen, 20) << "the scenes should hide something now and then";
}

// The points of `weighed`, every `step` pixels, that one of `cuts` takes off; each must lie inside one of
// `covers` by the margin, with that cover's plane nearer there by the depth margin. Returns how many.
int checkCutOff(const std::vector<std::vector<ScreenCorner>>& covers,
                const std::vector<ScreenCorner>& weighed, const std::vector<ScreenCut>& cuts,
                const std::string& name, float step = 0.25f) {
    const auto [left, top, right, bottom] = boxOf(weighed);
    int cutOff = 0;
    for (float y = top; y <= bottom; y += step) {
        for (float x = left; x <= right; x += step) {
            if (distanceInside(weighed, x, y) < 0.0f) {
                continue;
            }
            const bool taken = std::any_of(cuts.begin(), cuts.end(), [&](const ScreenCut& cut) {
                // A cut takes the points whose weighted sum exceeds `at`; a point exactly on the
                // line stays.
                return x * cut.acrossX + y * cut.acrossY > cut.at;
            });
            if (!taken) {
                continue;
            }
            ++cutOff;
            const float depth = planeDepthAt(weighed, x, y);
            const bool hidden = std::any_of(covers.begin(), covers.end(), [&](const auto& cover) {
                // Both margins must be met by the same cover. The small allowances, 1e-3 pixel and
                // 1e-6 of depth, make up for float rounding in this check's own geometry.
                return distanceInside(cover, x, y) >= CoveredScreen::CUT_MARGIN - 1e-3f &&
                       planeDepthAt(cover, x, y) + CoveredScreen::DEPTH_MARGIN <= depth + 1e-6f;
            });
            EXPECT_TRUE(hidden) << name << ": (" << x << ", " << y << ") is cut off but shows";
            // Stops at the first point that shows, so one bad cut does not report hundreds. ASSERT
            // macros cannot be used here, as they return without a value.
            if (!hidden) {
                return cutOff;
            }
        }
    }
    return cutOff;
}

struct CutCase {
    std::string name;
    std::vector<std::vector<ScreenCorner>> covers;
    std::vector<ScreenCorner> weighed;
    // How many cuts cutsBehind() should give for `weighed`.
    size_t cuts;
    // Whether the first cut alone takes the whole polygon. Unused when no cut is expected.
    bool takesAll;
};

TEST(CoveredScreen, CutsOffOnlyWhatLiesInsideANearerCoverAndBehindIt) {
    const float near = 0.6f;
    const float far = 0.8f;
    // The overlap decides here: a cover around 100 with radius 40 ends at x = 140. The polygon
    // around 150 starts at 120, so 20 pixels overlap and a cut pays; the one around 168 starts at
    // 138, and 2 pixels are too few. Between two covers ending at 100 and starting at 140, a
    // polygon from 90 to 150 loses 10 pixels' worth at both ends, hence two cuts.
    const std::vector<CutCase> cases = {
        {"overlapping, behind", {polygon(100, 80, 40, 32, near)}, polygon(150, 80, 30, 24, far), 1, false},
        {"overlapping, in front", {polygon(100, 80, 40, 32, far)}, polygon(150, 80, 30, 24, near), 0, false},
        {"overlapping, depth within the margin",
         {polygon(100, 80, 40, 32, near)},
         polygon(150, 80, 30, 24, near + CoveredScreen::DEPTH_MARGIN / 2),
         0,
         false},
        {"overlapping by less than the least cut and the margin",
         {polygon(100, 80, 40, 32, near)},
         polygon(168, 80, 30, 24, far),
         0,
         false},
        {"apart", {polygon(50, 80, 40, 32, near)}, polygon(150, 80, 30, 24, far), 0, false},
        {"wholly inside, behind", {polygon(100, 80, 60, 50, near)}, polygon(110, 80, 20, 12, far), 1, true},
        // The cover's far side comes in front of the weighed polygon halfway across the overlap.
        {"behind only the near side of a tilted cover",
         {polygon(100, 80, 40, 32, 0.7f, -0.004f)},
         polygon(150, 80, 30, 24, 0.65f),
         1,
         false},
        {"between two covers, behind both",
         {polygon(60, 80, 40, 32, near), polygon(180, 80, 40, 32, near)},
         polygon(120, 80, 30, 24, far),
         2,
         false},
        {"over the edge of a large cover",
         {polygon(100, 80, 75, 50, near)},
         polygon(160, 120, 20, 16, far),
         1,
         false},
    };
    for (const CutCase& c : cases) {
        CoveredScreen screen;
        screen.reset(200, 160);
        for (const std::vector<ScreenCorner>& cover : c.covers) {
            screen.cover(cover.data(), cover.size());
        }
        std::vector<ScreenCut> cuts;
        screen.cutsBehind(c.weighed.data(), c.weighed.size(), cuts);
        // Stops the test on a wrong count, because cuts[0] is read below.
        ASSERT_EQ(cuts.size(), c.cuts) << c.name;
        if (cuts.empty()) {
            continue;
        }
        // The weighed polygon is convex, so when all its corners lie beyond the line, all of it
        // does.
        const bool takesAll =
            std::all_of(c.weighed.begin(), c.weighed.end(), [&](const ScreenCorner& corner) {
                return corner.x * cuts[0].acrossX + corner.y * cuts[0].acrossY > cuts[0].at;
            });
        EXPECT_EQ(takesAll, c.takesAll) << c.name;
        // More than 0 proves that the cuts take off something; a cut passing beside the polygon
        // would otherwise meet every check.
        EXPECT_GT(checkCutOff(c.covers, c.weighed, cuts, c.name), 0) << c.name;
    }
    CoveredScreen screen;
    screen.reset(200, 160);
    const std::vector<ScreenCorner> cover = polygon(100, 80, 40, 32, near);
    const std::vector<ScreenCorner> behind = polygon(150, 80, 30, 24, far);
    // The false keeps this polygon out of the cuts. The same pair gives one cut further down,
    // where the argument is left at its default.
    screen.cover(cover.data(), cover.size(), false);
    std::vector<ScreenCut> cuts;
    screen.cutsBehind(behind.data(), behind.size(), cuts);
    EXPECT_TRUE(cuts.empty()) << "a polygon covered but not kept for cuts cuts nothing";

    // A square of the screen keeps the first polygons taken in, which come nearest first.
    screen.reset(200, 160);
    screen.cover(cover.data(), cover.size());
    // More small polygons in one place than a square keeps. At depth 0.9 they lie behind the
    // weighed polygon at 0.8 and cannot cut it, so the single cut expected must come from the
    // cover at 0.6 taken in before them.
    for (size_t i = 0; i < 3 * CoveredScreen::BUCKET_OUTLINES; ++i) {
        const std::vector<ScreenCorner> crowd = polygon(150 + static_cast<float>(i % 5), 80, 6, 8, 0.9f);
        screen.cover(crowd.data(), crowd.size());
    }
    screen.cutsBehind(behind.data(), behind.size(), cuts);
    EXPECT_EQ(cuts.size(), 1u) << "the nearest polygon is still found in a crowded square";
}

TEST(CoveredScreen, WhatItCutsOffLiesInsideANearerCoverAtEverySampleOfRandomScenes) {
    RandomPolygons polygons(20270104, 0.002f);
    int cutOff = 0;
    for (int scene = 0; scene < 200; ++scene) {
        CoveredScreen screen;
        const std::vector<std::vector<ScreenCorner>> covers = polygons.cover(screen, 6, 1.0f);
        for (int i = 0; i < 10; ++i) {
            const std::vector<ScreenCorner> weighed = polygons.next(1.0f);
            std::vector<ScreenCut> cuts;
            screen.cutsBehind(weighed.data(), weighed.size(), cuts);
            const std::string name = "scene " + std::to_string(scene) + ", polygon " + std::to_string(i);
            cutOff += checkCutOff(covers, weighed, cuts, name, 0.5f);
            // checkCutOff() only records a failure and returns, so this is what ends the test at
            // the first bad polygon.
            ASSERT_FALSE(::testing::Test::HasFailure()) << name;
        }
    }
    // Counts sampled points, not polygons, to make sure that the cuts take off enough for the
    // check to mean something.
    EXPECT_GT(cutOff, 2000) << "the scenes should cut something off now and then";
}

TEST(CutOutline, KeepsThePartOnTheNearSideOfTheCutWithCornersOnTheEdgesItCrosses) {
    core::matrix4 projection;
    projection.buildProjectionMatrixPerspectiveFovLH(core::PI / 2.0f, 2.0f, 1.0f, 101.0f);
    core::matrix4 view;
    // An eye at the origin looking along Z, so that X, Y and Z in the world are also across, up
    // and ahead of the eye.
    view.buildCameraLookAtMatrixLH({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
    const core::matrix4 viewProjection = projection * view;
    // A square tilted away from the eye, so that the screen's line does not cross its edges halfway in space.
    const std::vector<core::vector3df> square = {
        {-5.0f, -5.0f, 10.0f}, {5.0f, -5.0f, 20.0f}, {5.0f, 5.0f, 20.0f}, {-5.0f, 5.0f, 10.0f}};
    std::vector<ScreenCorner> whole;
    ASSERT_TRUE(ProjectOutline(viewProjection, 200.0f, 100.0f, square, whole));
    // The square's edges reach from x = 75 to x = 112.5 on screen, so the cut runs at 93.75.
    // Halfway on screen is only a third of the way in space: there X is -1.67 and Z is 13.33, and
    // 100 + 50 * X / Z gives 93.75 again.
    const float middle = (whole[0].x + whole[1].x) / 2.0f;
    const ScreenCut cut{1.0f, 0.0f, middle};

    std::vector<core::vector3df> corners = square;
    std::vector<ScreenCorner> onScreen;
    CutOutline(viewProjection, 200.0f, 100.0f, cut, corners, onScreen);
    ASSERT_EQ(corners.size(), 4u);
    ASSERT_EQ(onScreen.size(), 4u);
    int onTheCut = 0;
    for (size_t i = 0; i < corners.size(); ++i) {
        EXPECT_LE(onScreen[i].x, middle + 1e-3f) << i;
        if (std::fabs(onScreen[i].x - middle) < 1e-3f) {
            ++onTheCut;
            // On the bottom or top edge of the square, in space.
            EXPECT_NEAR(std::fabs(corners[i].Y), 5.0f, 1e-4f) << i;
            // The square's plane rises by one in Z for each unit of X, so this fails if a new
            // corner is placed by its screen position without regard to depth.
            EXPECT_NEAR(corners[i].Z, 10.0f + (corners[i].X + 5.0f), 1e-3f) << i;
        }
    }
    // A line through a convex outline crosses two edges, and each crossing gives one new corner.
    EXPECT_EQ(onTheCut, 2);
    // Mixing the two ends evenly in space would put the new corner at X = 0.
    EXPECT_NE(corners[1].X, 0.0f) << "the cut lies nearer the eye's side than halfway in space";

    // CutOutline() changes `corners` in place, so the square has to be restored before another
    // cut.
    corners = square;
    CutOutline(viewProjection, 200.0f, 100.0f, {1.0f, 0.0f, 1000.0f}, corners, onScreen);
    EXPECT_EQ(corners, square) << "a cut beyond the square keeps it all";
    CutOutline(viewProjection, 200.0f, 100.0f, {1.0f, 0.0f, -1000.0f}, corners, onScreen);
    EXPECT_LT(corners.size(), 3u) << "a cut before the square takes it all";
    // Emptied too, so that no corners of an earlier outline are left to be taken for this one's.
    EXPECT_TRUE(onScreen.empty());
}

TEST(ProjectOutline, MapsOntoWindowPixelsAndTheDepthBufferAndRefusesWhatLiesOutsideTheDepthRange) {
    core::matrix4 projection;
    projection.buildProjectionMatrixPerspectiveFovLH(core::PI / 2.0f, 2.0f, 1.0f, 101.0f);
    core::matrix4 view;
    view.buildCameraLookAtMatrixLH({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
    const core::matrix4 viewProjection = projection * view;
    std::vector<ScreenCorner> onScreen;
    ASSERT_TRUE(ProjectOutline(viewProjection, 200.0f, 100.0f,
                               {{0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 101.0f}, {20.0f, 10.0f, 10.0f}}, onScreen));
    ASSERT_EQ(onScreen.size(), 3u);
    EXPECT_NEAR(onScreen[0].x, 100.0f, 1e-3f);
    EXPECT_NEAR(onScreen[0].y, 50.0f, 1e-3f);
    // Depths in view run from 0.5 to 1, not from 0: the projection gives 0 at the near plane and 1
    // at the far one, and the mapping from -1..1 onto the depth buffer's 0..1 turns these into 0.5
    // and 1.
    EXPECT_NEAR(onScreen[0].depth, 0.5f, 1e-5f) << "the near plane";
    EXPECT_NEAR(onScreen[1].depth, 1.0f, 1e-5f) << "the far plane";
    // Half the width is 10 units across at 10 units ahead, and half the height 10 units at a 2 : 1 aspect.
    EXPECT_NEAR(onScreen[2].x, 200.0f, 1e-3f);
    EXPECT_NEAR(onScreen[2].y, 0.0f, 1e-3f) << "up on screen is up in the world";
    // Before the near plane, behind the eye and past the far plane. The other corner of each pair
    // is in range, so a single corner outside is enough to refuse the whole outline.
    for (const core::vector3df& outside :
         {core::vector3df(0.0f, 0.0f, 0.5f), core::vector3df(0.0f, 0.0f, -5.0f),
          core::vector3df(0.0f, 0.0f, 150.0f)}) {
        EXPECT_FALSE(ProjectOutline(viewProjection, 200.0f, 100.0f, {{0.0f, 0.0f, 10.0f}, outside}, onScreen))
            << outside.Z;
    }
}

} // namespace
