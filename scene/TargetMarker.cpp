/*
 * Times and draws a pulsing ring around the sphere in focus. The update step keeps the target and
 * arrival time in the marker and tells whether the ring is due; the drawing step keeps no state
 * and works out centre, radius and pulse afresh from the active camera. Drawing needs a non-null
 * sphere, so it belongs after an update that returned true.
 */
#include "scene/TargetMarker.h"

#include "scene/OrbitCamera.h"

#include <irrlicht.h>

#include <algorithm>
#include <cmath>

using namespace irr;

namespace {

constexpr u32 RING_COLOUR = 0xFFFFFFFF;
constexpr u32 RING_SHADOW = 0xFF000000;
// Clear of the sphere's edge, and never smaller than a fingertip on screen.
constexpr float RING_GAP = 6.0f;
constexpr float MIN_RING_RADIUS = 14.0f;
constexpr float MAX_RING_RADIUS = 400.0f;
// A gentle pulse draws the eye without flashing.
constexpr double PULSE_PER_SECOND = 1.5;
constexpr float PULSE_PIXELS = 3.0f;

} // namespace

bool updateTargetMarker(TargetMarker& marker, const OrbitCamera& camera, double now) {
    if (camera.FocusSphere != marker.target) {
        marker.target = camera.FocusSphere;
        // Drops the previous target's arrival time, which would otherwise cut the new ring short.
        marker.arrivedAt = -1.0;
    }
    if (marker.target == nullptr) {
        return false;
    }
    if (camera.flying) {
        // A new flight to the same target also restarts the countdown.
        marker.arrivedAt = -1.0;
        return true;
    }
    // Counts from the first update that finds the camera at rest: if that is at 10.0, the ring
    // stays through 12.0.
    if (marker.arrivedAt < 0.0) {
        marker.arrivedAt = now;
    }
    return now - marker.arrivedAt <= TARGET_MARKER_SECONDS;
}

void drawTargetMarker(video::IVideoDriver* driver, scene::ISceneCollisionManager* collisions,
                      const scene::ISceneNode* sphere, double now) {
    scene::ICameraSceneNode* camera = sphere->getSceneManager()->getActiveCamera();
    if (camera == nullptr) {
        return;
    }
    const core::vector3df centre = sphere->getAbsolutePosition();
    const core::vector3df toSphere = centre - camera->getAbsolutePosition();
    const core::vector3df forward = (camera->getTarget() - camera->getAbsolutePosition()).normalize();
    // Zero or less means level with or behind the camera, so this must come before the projections
    // below.
    if (toSphere.dotProduct(forward) <= 0.0f) {
        return;
    }
    // The sphere's outline: its centre and a point one world radius away across the view.
    const core::aabbox3df box = sphere->getTransformedBoundingBox();
    const float worldRadius = box.getExtent().X / 2.0f;
    // Perpendicular to the line of sight, so the on-screen distance between the two projected
    // points approximates the sphere's radius.
    const core::vector3df across = forward.crossProduct(camera->getUpVector()).normalize() * worldRadius;
    const core::position2di centreOnScreen = collisions->getScreenCoordinatesFrom3DPosition(centre, camera);
    const core::position2di edgeOnScreen =
        collisions->getScreenCoordinatesFrom3DPosition(centre + across, camera);
    const float screenRadius =
        static_cast<float>(std::hypot(edgeOnScreen.X - centreOnScreen.X, edgeOnScreen.Y - centreOnScreen.Y));
    const float pulse = PULSE_PIXELS * static_cast<float>(std::sin(now * PULSE_PER_SECOND * 2.0 * M_PI));
    // A 20 pixel sphere gets a ring swinging between 23 and 29; a 5 pixel one would reach 8 to 14,
    // so the minimum holds it still at 14.
    const float radius = std::clamp(screenRadius + RING_GAP + pulse, MIN_RING_RADIUS, MAX_RING_RADIUS);
    const s32 segments = 48;
    // A white ring with a dark rim reads against both the dark sky and bright spheres.
    for (float offset : {-2.0f, 2.0f}) {
        // Rims go at two pixels inside and outside, leaving the three radii between them for the
        // white outlines.
        driver->draw2DPolygon(centreOnScreen, radius + offset, video::SColor(RING_SHADOW), segments);
    }
    for (float offset : {-1.0f, 0.0f, 1.0f}) {
        driver->draw2DPolygon(centreOnScreen, radius + offset, video::SColor(RING_COLOUR), segments);
    }
}
