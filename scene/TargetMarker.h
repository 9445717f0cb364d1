#pragma once

// A ring on screen around the unit the camera flies to, so the user sees where the flight went even when the
// unit is one orange sphere among many or half hidden behind nearer ones.

namespace irr {
namespace scene {
class ISceneCollisionManager;
class ISceneNode;
} // namespace scene
namespace video {
class IVideoDriver;
}
} // namespace irr
struct OrbitCamera;

// How long the ring stays after the camera has arrived.
constexpr double TARGET_MARKER_SECONDS = 2.0;

struct TargetMarker {
    const irr::scene::ISceneNode* target = nullptr;
    // When the flight to the target ended; negative while it has not.
    double arrivedAt = -1.0;
};

// Follows the camera's focus; true while the ring is to be drawn: during the flight and for
// TARGET_MARKER_SECONDS after it ends. `now` is in seconds.
bool updateTargetMarker(TargetMarker& marker, const OrbitCamera& camera, double now);

// Draws the ring around the sphere's outline as the collision manager's camera sees it; nothing when the
// sphere is behind the camera.
void drawTargetMarker(irr::video::IVideoDriver* driver, irr::scene::ISceneCollisionManager* collisions,
                      const irr::scene::ISceneNode* sphere, double now);
