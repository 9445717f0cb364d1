#pragma once

#include "scene/ScreenIndex.h"

#include <position2d.h>
#include <rect.h>
#include <vector3d.h>

namespace irr {
namespace scene {
class ICameraSceneNode;
class ISceneManager;
class ISceneNode;
} // namespace scene
namespace video {
class IVideoDriver;
}
} // namespace irr
struct ColourTextures;
struct Node;
struct OrbitCamera;
struct Selection;
struct TargetMarker;
struct UnitTree;

constexpr unsigned DRAG_FILL_COLOUR = 0x141690FF;
constexpr unsigned DRAG_OUTLINE_COLOUR = 0xFF1690FF;

// What the mouse did this frame, as the GUI and the device report it.
struct PointerInput {
    // GUI mouse position, each coordinate truncated toward zero.
    int mouseX = 0;
    int mouseY = 0;
    bool leftDown = false;
    bool leftClicked = false;
    bool leftReleased = false;
    // The GUI reports a drag of the left button past its threshold.
    bool leftDragging = false;
    bool rightDown = false;
    float wheel = 0.0f;
    bool ctrl = false;
    // Device cursor position; picking uses it.
    irr::core::position2di cursor{0, 0};
    bool wantCaptureMouse = false;
    // The truncated mouse position differs from the one at the end of the previous frame.
    bool mouseMoved = false;
};

// Hover and drag state that lives across frames.
struct PointerState {
    // The sphere hovered most recently; kept after the cursor leaves it.
    irr::scene::ISceneNode* hoverSphere = nullptr;
    // The unit of hoverSphere, looked up once as the pointer comes onto the sphere rather than every frame
    // its card is drawn: the look-up reads the whole unit table.
    Node* hoverUnit = nullptr;
    // A hover colour is applied to hoverSphere.
    bool hovering = false;
    irr::core::recti DragRectangle{0, 0, 0, 0};
    irr::core::position2di dragStart{0, 0};
    irr::core::position2di dragPoint{0, 0};
    // A left press has started a possible drag.
    bool dragging = false;
    // The unit "Unit Data" shows.
    Node* CurrentUnit = nullptr;
    // Where the spheres are on the screen while the camera stands still.
    ScreenIndex screenIndex;
};

// What the mouse asks of the windows. The frame loop applies it right after the scene mouse handling.
struct PickRequests {
    // A plain click picked a unit: "Unit Data" opens on PointerState::CurrentUnit.
    bool openUnitData = false;
    // A press in the scene hides the Filter window's results.
    bool hideFilterResults = false;

    PickRequests& operator|=(const PickRequests& other) {
        openUnitData = openUnitData || other.openUnitData;
        hideFilterResults = hideFilterResults || other.hideFilterResults;
        return *this;
    }
};

// Everything the scene mouse handling reads and changes.
struct SceneMouse {
    irr::scene::ISceneManager* smgr = nullptr;
    irr::video::IVideoDriver* driver = nullptr;
    irr::scene::ICameraSceneNode* cameraNode = nullptr;
    const UnitTree* tree = nullptr;
    Selection* selection = nullptr;
    ColourTextures* textures = nullptr;
    OrbitCamera* camera = nullptr;
    PointerState* pointer = nullptr;
    // The focus shows in its own colour while the Filter window is open.
    bool filterOpen = false;
    // Null where no ring marks the camera's target.
    TargetMarker* targetMarker = nullptr;
    // Seconds since start-up, for the ring's timing.
    double now = 0.0;
};

// The unit sphere under the cursor, or null. Debug objects (camera, light, grid) are never hit.
irr::scene::ISceneNode* pickSphere(const SceneMouse& scene, const irr::core::position2di& cursor);

// The rectangle spanned by two corners, upper-left corner first.
irr::core::recti spannedRectangle(const irr::core::position2di& a, const irr::core::position2di& b);
// Bounds count as inside on all four sides.
bool insideRectangle(const irr::core::recti& rectangle, const irr::core::position2di& point);

PickRequests pressLeft(SceneMouse& scene, const PointerInput& input);
void dragRectangle(SceneMouse& scene, const PointerInput& input);
void UpdateHover(SceneMouse& scene, const PointerInput& input);
void ctrlClick(SceneMouse& scene, const PointerInput& input);
PickRequests plainClick(SceneMouse& scene, const PointerInput& input);
// Adds every unit whose sphere centre projects into the rectangle, in sphere creation order, then
// forgets the drag.
void releaseLeft(SceneMouse& scene, const PointerInput& input);

// Left press, drag rectangle, hover, wheel, turning, CTRL + click and plain click. Does nothing while the
// GUI wants the mouse, so the frame loop calls it every frame after the panels.
PickRequests handleSceneMouse(SceneMouse& scene, const PointerInput& input);

// Flight and focus colour, the end of a rectangle selection, the ring around the camera's target and the
// camera placement: every frame, after
// handleSceneMouse, whether or not the GUI wants the mouse. Returns the new camera position.
irr::core::vector3df updateSceneEveryFrame(SceneMouse& scene, const PointerInput& input);
