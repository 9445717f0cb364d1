#pragma once

#include <vector3d.h>

namespace irr::scene {
class ISceneNode;
}
struct UnitTree;

// The orbit rig: the camera stands on a sphere around `centre`, placed by polar angle, azimuth and radius.
struct OrbitCamera {
    float polar = 1.8f;
    float azimuth = -1.15f;
    float radius = 2000.0f;
    irr::core::vector3df centre{0.0f, 0.0f, 0.0f};
    bool flying = false;
    irr::core::vector3df displacement{0.0f, 0.0f, 0.0f};
    // The sphere the camera was last sent to, and the sphere that last received the focus colour.
    irr::scene::ISceneNode* FocusSphere = nullptr;
    irr::scene::ISceneNode* lastPainted = nullptr;
    int lastMouseX = 0;
    int lastMouseY = 0;
    float measuredDistance = 0.0f;
};

// Makes the sphere the focus and starts the glide of the centre towards it.
void FlyToUnit(OrbitCamera& camera, irr::scene::ISceneNode* sphere);
// Back to the initial angles and distance around the root unit, which becomes the focus.
void ReturnCamera(OrbitCamera& camera, const UnitTree& tree);
