#pragma once

#include <vector3d.h>

#include <iosfwd>

namespace irr::scene {
class ICameraSceneNode;
class ILightSceneNode;
class ISceneManager;
class ISceneNode;
} // namespace irr::scene
struct ColourTextures;
struct Selection;
struct UnitTree;

constexpr float INITIAL_POLAR = 1.8f;
constexpr float INITIAL_AZIMUTH = -1.15f;
constexpr float INITIAL_RADIUS = 2000.0f;
constexpr float PIXELS_PER_RADIAN = 200.0f;
constexpr float POLAR_MIN = 0.31415927f; // 18 degrees
constexpr float POLAR_MAX = 2.6179940f;  // 150 degrees
constexpr float WHEEL_STEP = 30.0f;
constexpr float ZOOM_IN_FLOOR = 100.0f;
constexpr float ZOOM_OUT_CEILING = 14000.0f;
constexpr float FLIGHT_FRACTION = 1.0f / 20.0f;
constexpr float ARRIVAL_DISTANCE = 4.0f;
constexpr float FLIGHT_RADIUS = 500.0f;
constexpr float FLIGHT_RADIUS_STEP = 50.0f;
constexpr float FLIGHT_RADIUS_SNAP = 70.0f;

// The orbit rig: the camera stands on a sphere around `centre`, placed by polar angle, azimuth and radius.
struct OrbitCamera {
    float polar = INITIAL_POLAR;
    float azimuth = INITIAL_AZIMUTH;
    float radius = INITIAL_RADIUS;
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

// The scene nodes of the rig; all belong to the scene manager.
struct CameraRig {
    irr::scene::ICameraSceneNode* camera = nullptr;
    irr::scene::ISceneNode* origin = nullptr;
    irr::scene::ILightSceneNode* light = nullptr;
};

// The active camera, first placed at (-900, 100, 2000), aimed at a new empty node at the origin.
CameraRig createCameraRig(irr::scene::ISceneManager* smgr);
// A point light riding with the camera, and the scene's ambient light.
void addCameraLight(CameraRig& rig, irr::scene::ISceneManager* smgr);
// Sets the driver up as the scene manager does before it draws the scene's nodes: the camera's transforms,
// the ambient light and the camera's light. Parts of the scene drawn again on their own, without the scene
// manager's walk over every node, are drawn after it.
void prepareScenePart(const CameraRig& rig, irr::scene::ISceneManager* smgr);
// Once the spheres exist, the orbit turns around the origin node, where the root unit stands.
void centreOnOrigin(OrbitCamera& camera, const CameraRig& rig);

// Remembers and returns the distance from the camera to the orbit centre; zooming is limited by it.
float measureDistance(OrbitCamera& camera, const irr::core::vector3df& cameraPosition);

// A positive wheel delta moves in. Steps stop at the floor and ceiling of the measured distance, but a
// single large step may overshoot them.
void applyWheel(OrbitCamera& camera, float wheel);

// Turns the camera by the mouse movement since the last placement. A polar step that would leave the
// allowed band is dropped as a whole, so the camera never sticks to a limit.
void applyTurn(OrbitCamera& camera, int mouseX, int mouseY, bool rightDown, bool ctrl, bool mouseMoved);
// The turn of a drag by dx, dy pixels to the left and upwards, with the same polar band.
void turnBy(OrbitCamera& camera, int dx, int dy);

// Makes the sphere (never null) the focus and starts the glide of the centre towards it.
void FlyToUnit(OrbitCamera& camera, irr::scene::ISceneNode* sphere);
// Back to the initial angles and distance around the root unit, which becomes the focus.
void ReturnCamera(OrbitCamera& camera, const UnitTree& tree);

// One frame of a flight: the centre moves a twentieth of the way and the radius eases toward 500, until
// the centre is close enough to snap onto the focus. focusPosition is the focus node's position,
// focusAbsolutePosition its world position.
void stepFlight(OrbitCamera& camera, const irr::core::vector3df& focusPosition,
                const irr::core::vector3df& focusAbsolutePosition);

// Flight step and focus colour, run every frame while there is a focus.
void updateFocus(OrbitCamera& camera, const Selection& selection, ColourTextures& textures, bool filterOpen);

// Offset of the camera from the centre for the given angles and radius.
irr::core::vector3df orbitOffset(float polar, float azimuth, float radius);

// Puts the camera on its orbit, aimed at the centre, and remembers the mouse position for the next turn.
// Returns the camera position.
irr::core::vector3df placeCamera(OrbitCamera& camera, irr::scene::ICameraSceneNode* cameraNode, int mouseX,
                                 int mouseY);

// "x y z" and a newline, flushed, so a watching process sees every frame.
void writeCameraPosition(std::ostream& out, const irr::core::vector3df& position);
