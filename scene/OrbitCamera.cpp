/*
 * Keeps a camera on a sphere around a centre, described by a radius, a polar angle and an azimuth.
 * Wheel and mouse input change only the radius and the angles, while a flight moves the centre and
 * eases the radius; placeCamera then turns that state into the node's position and target.
 * applyWheel goes by the distance that measureDistance stored last, and applyTurn by the mouse
 * position that placeCamera stored last, so a turn has to be applied before placeCamera overwrites
 * that position. The rig functions create the camera, its light and the origin node.
 */
#include "scene/OrbitCamera.h"

#include "model/UnitTree.h"
#include "scene/SingleTrigonometry.h"
#include "scene/SpherePainting.h"

#include <irrlicht.h>

#include <cmath>
#include <ostream>

using namespace irr;

namespace {

constexpr float CAMERA_ASPECT_RATIO = 16.0f / 9.0f;
constexpr float CAMERA_FAR_VALUE = 40000.0f;
const core::vector3df FIRST_CAMERA_POSITION(-900.0f, 100.0f, INITIAL_RADIUS);
const core::vector3df LIGHT_OFFSET(40.0f, 40.0f, 20.0f);
constexpr float LIGHT_RADIUS = 100.0f;
constexpr u32 AMBIENT_COLOUR = 0xFFB4B4B4;

// Moves the radius one step towards FLIGHT_RADIUS from either side. The snap also catches a step
// that overshoots, as the difference is then negative, so the radius settles instead of swinging
// around the goal.
float easedRadius(float radius) {
    if (radius < FLIGHT_RADIUS) {
        radius += FLIGHT_RADIUS_STEP;
        if (FLIGHT_RADIUS - radius < FLIGHT_RADIUS_SNAP) {
            radius = FLIGHT_RADIUS;
        }
    } else if (radius > FLIGHT_RADIUS) {
        radius -= FLIGHT_RADIUS_STEP;
        if (radius - FLIGHT_RADIUS < FLIGHT_RADIUS_SNAP) {
            radius = FLIGHT_RADIUS;
        }
    }
    return radius;
}

} // namespace

CameraRig createCameraRig(scene::ISceneManager* smgr) {
    CameraRig rig;
    rig.camera = smgr->addCameraSceneNode(nullptr, core::vector3df(0.0f, 0.0f, 0.0f),
                                          core::vector3df(0.0f, 0.0f, 100.0f), -1, true);
    // Debug objects are invisible to picking.
    rig.camera->setIsDebugObject(true);
    rig.camera->setPosition(FIRST_CAMERA_POSITION);
    rig.camera->setAspectRatio(CAMERA_ASPECT_RATIO);
    rig.camera->setFarValue(CAMERA_FAR_VALUE);
    rig.origin = smgr->addEmptySceneNode(nullptr, -1);
    rig.camera->setTarget(rig.origin->getAbsolutePosition());
    return rig;
}

void addCameraLight(CameraRig& rig, scene::ISceneManager* smgr) {
    rig.light = smgr->addLightSceneNode(nullptr, core::vector3df(0.0f, 0.0f, 0.0f),
                                        video::SColorf(1.0f, 1.0f, 1.0f, 1.0f), LIGHT_RADIUS, -1);
    rig.light->setLightType(video::ELT_POINT);
    rig.light->setIsDebugObject(true);
    rig.light->setPosition(LIGHT_OFFSET);
    // Reparenting keeps the relative position, so LIGHT_OFFSET now counts in the camera's space
    // and the light travels with it.
    rig.light->setParent(rig.camera);
    smgr->setAmbientLight(video::SColorf(video::SColor(AMBIENT_COLOUR)));
}

void prepareScenePart(const CameraRig& rig, scene::ISceneManager* smgr) {
    video::IVideoDriver* driver = smgr->getVideoDriver();
    driver->setTransform(video::ETS_WORLD, core::IdentityMatrix);
    rig.camera->render();
    // Rendering the light node adds a light to the driver, so without this lights would pile up
    // with each call.
    driver->deleteAllDynamicLights();
    driver->setAmbientLight(smgr->getAmbientLight());
    if (rig.light != nullptr && rig.light->isVisible()) {
        rig.light->render();
    }
}

void centreOnOrigin(OrbitCamera& camera, const CameraRig& rig) {
    camera.centre = rig.origin->getAbsolutePosition();
}

float measureDistance(OrbitCamera& camera, const core::vector3df& cameraPosition) {
    camera.measuredDistance = cameraPosition.getDistanceFrom(camera.centre);
    return camera.measuredDistance;
}

// A negative wheel moves outwards. The limits are tested against the measured distance and gate
// the step; they don't clamp the radius.
void applyWheel(OrbitCamera& camera, float wheel) {
    if (camera.measuredDistance < ZOOM_OUT_CEILING && wheel < 0.0f) {
        camera.radius -= wheel * WHEEL_STEP;
    }
    if (camera.measuredDistance > ZOOM_IN_FLOOR && wheel > 0.0f) {
        camera.radius -= wheel * WHEEL_STEP;
    }
}

void applyTurn(OrbitCamera& camera, int mouseX, int mouseY, bool rightDown, bool ctrl, bool mouseMoved) {
    if (!rightDown || !mouseMoved || !ctrl) {
        return;
    }
    turnBy(camera, camera.lastMouseX - mouseX, camera.lastMouseY - mouseY);
}

void turnBy(OrbitCamera& camera, int dx, int dy) {
    camera.azimuth += static_cast<float>(dx) / PIXELS_PER_RADIAN;
    const float polar = camera.polar + static_cast<float>(dy) / PIXELS_PER_RADIAN;
    // Only the limit being approached is tested, so an angle outside the range can still turn
    // back. A step past the limit is dropped whole, while the azimuth still turns.
    if ((dy < 0 && polar >= POLAR_MIN) || (dy > 0 && polar <= POLAR_MAX)) {
        camera.polar = polar;
    }
}

void FlyToUnit(OrbitCamera& camera, scene::ISceneNode* sphere) {
    camera.FocusSphere = sphere;
    // Spheres hang directly under the scene root, so their position is their world position.
    camera.displacement = sphere->getPosition() - camera.centre;
    camera.flying = true;
}

// Without a sphere on the root the centre stays where it was.
void ReturnCamera(OrbitCamera& camera, const UnitTree& tree) {
    camera.radius = INITIAL_RADIUS;
    camera.polar = INITIAL_POLAR;
    camera.azimuth = INITIAL_AZIMUTH;
    camera.FocusSphere = tree.root != nullptr ? tree.root->sceneNode : nullptr;
    if (camera.FocusSphere != nullptr) {
        camera.centre = camera.FocusSphere->getAbsolutePosition();
    }
}

void stepFlight(OrbitCamera& camera, const core::vector3df& focusPosition,
                const core::vector3df& focusAbsolutePosition) {
    if (!camera.flying) {
        return;
    }
    if (focusPosition.getDistanceFrom(camera.centre) < ARRIVAL_DISTANCE) {
        camera.flying = false;
        camera.centre = focusAbsolutePosition;
        return;
    }
    // The step is a share of the whole displacement fixed by FlyToUnit, not of what remains, so
    // the centre moves evenly along a straight line.
    camera.centre += camera.displacement * FLIGHT_FRACTION;
    camera.radius = easedRadius(camera.radius);
}

void updateFocus(OrbitCamera& camera, const Selection& selection, ColourTextures& textures, bool filterOpen) {
    scene::ISceneNode* focus = camera.FocusSphere;
    if (focus == nullptr) {
        return;
    }
    stepFlight(camera, focus->getPosition(), focus->getAbsolutePosition());
    // The sphere focused before gets its plain look back, unless it is selected.
    if (camera.lastPainted != nullptr && camera.lastPainted != focus &&
        !SelectionContains(selection, camera.lastPainted)) {
        paintSphere(camera.lastPainted, textures, SphereState{});
    }
    SphereState focused;
    focused.focused = true;
    focused.filterOpen = filterOpen;
    paintSphere(focus, textures, focused);
    camera.lastPainted = focus;
}

// The polar angle counts from +Y: at 90 degrees with azimuth 0 the offset is (radius, 0, 0).
core::vector3df orbitOffset(float polar, float azimuth, float radius) {
    const float sinPolar = singleSin(polar);
    return core::vector3df(sinPolar * singleCos(azimuth), singleCos(polar), sinPolar * singleSin(azimuth)) *
           radius;
}

core::vector3df placeCamera(OrbitCamera& camera, scene::ICameraSceneNode* cameraNode, int mouseX,
                            int mouseY) {
    const core::vector3df position = camera.centre + orbitOffset(camera.polar, camera.azimuth, camera.radius);
    // Stored on every call, turning or not, so that a turn begins without a jump.
    camera.lastMouseX = mouseX;
    camera.lastMouseY = mouseY;
    cameraNode->setTarget(camera.centre);
    cameraNode->setPosition(position);
    return position;
}

void writeCameraPosition(std::ostream& out, const core::vector3df& position) {
    out << position.X << ' ' << position.Y << ' ' << position.Z << std::endl;
}
