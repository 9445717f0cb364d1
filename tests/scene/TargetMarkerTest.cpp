/*
 * Checks when updateTargetMarker reports the ring as shown, by feeding it camera states and
 * made-up times in seconds. Each case keeps one marker through its calls, because the answer
 * depends on what earlier calls saw, so the times have to rise.
 */
#include "scene/TargetMarker.h"

#include "scene/OrbitCamera.h"

#include <gtest/gtest.h>

namespace {

// Equal numbers give equal pointers, which is how a case flies to the same unit again.
irr::scene::ISceneNode* sphere(int n) {
    // Only compared, never dereferenced.
    return reinterpret_cast<irr::scene::ISceneNode*>(static_cast<uintptr_t>(0x1000 * n));
}

} // namespace

TEST(TargetMarker, ShowsDuringTheFlightAndForTwoSecondsAfterArrival) {
    OrbitCamera camera;
    TargetMarker marker;
    EXPECT_FALSE(updateTargetMarker(marker, camera, 0.0)) << "no target, no ring";

    camera.FocusSphere = sphere(1);
    camera.flying = true;
    EXPECT_TRUE(updateTargetMarker(marker, camera, 1.0));
    EXPECT_TRUE(updateTargetMarker(marker, camera, 30.0)) << "however long the flight takes";

    camera.flying = false;
    EXPECT_TRUE(updateTargetMarker(marker, camera, 31.0));
    // The time runs from 31.0, the first call that sees the flight over, and its last moment still
    // counts.
    EXPECT_TRUE(updateTargetMarker(marker, camera, 31.0 + TARGET_MARKER_SECONDS));
    EXPECT_FALSE(updateTargetMarker(marker, camera, 31.1 + TARGET_MARKER_SECONDS));
    EXPECT_FALSE(updateTargetMarker(marker, camera, 100.0));
}

TEST(TargetMarker, ANewFlightShowsItAgain) {
    const struct {
        const char* name;
        int nextSphere;
        bool flying;
    } cases[] = {
        {"to another unit, already arrived", 2, false},
        {"to the same unit again", 1, true},
        {"to another unit, still flying", 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OrbitCamera camera;
        TargetMarker marker;
        camera.FocusSphere = sphere(1);
        updateTargetMarker(marker, camera, 0.0);
        // The first ring must have run out by now, so that the next true can only come from the
        // new flight.
        ASSERT_FALSE(updateTargetMarker(marker, camera, 10.0));

        camera.FocusSphere = sphere(c.nextSphere);
        camera.flying = c.flying;
        EXPECT_TRUE(updateTargetMarker(marker, camera, 11.0));
        camera.flying = false;
        EXPECT_TRUE(updateTargetMarker(marker, camera, 12.0));
        // Late enough for both kinds of case, whether arrival was seen at 11.0 or at 12.0.
        EXPECT_FALSE(updateTargetMarker(marker, camera, 12.1 + TARGET_MARKER_SECONDS));
    }
}

TEST(TargetMarker, LosingTheFocusHidesIt) {
    OrbitCamera camera;
    TargetMarker marker;
    camera.FocusSphere = sphere(1);
    camera.flying = true;
    ASSERT_TRUE(updateTargetMarker(marker, camera, 0.0));
    // The ring goes at once, without the time it gets after an arrival.
    camera.FocusSphere = nullptr;
    camera.flying = false;
    EXPECT_FALSE(updateTargetMarker(marker, camera, 0.1));
}
