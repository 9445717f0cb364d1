#pragma once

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
struct Node;
struct OrbitCamera;
struct Selection;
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
    // A hover colour is applied to hoverSphere.
    bool hovering = false;
    irr::core::recti DragRectangle{0, 0, 0, 0};
    irr::core::position2di dragStart{0, 0};
    irr::core::position2di dragPoint{0, 0};
    // A left press has started a possible drag.
    bool dragging = false;
    // The unit "Unit Data" shows.
    Node* CurrentUnit = nullptr;
};

// Flags of windows the mouse reads or sets. A null pointer stands for a window that is not built: writes
// are dropped and reads see its initial value, false.
struct PanelFlags {
    bool* unitDataOpen = nullptr;       // UnitDataPanel.open
    bool* filterResultsShown = nullptr; // FilterPanel.resultsShown
    const bool* filterOpen = nullptr;   // FilterPanel.open
};

// Everything the scene mouse handling reads and changes. The colours come from the selection's textures.
struct SceneMouse {
    irr::scene::ISceneManager* smgr = nullptr;
    irr::video::IVideoDriver* driver = nullptr;
    irr::scene::ICameraSceneNode* cameraNode = nullptr;
    const UnitTree* tree = nullptr;
    Selection* selection = nullptr;
    OrbitCamera* camera = nullptr;
    PointerState* pointer = nullptr;
    PanelFlags flags;
};

// The unit sphere under the cursor, or null. Debug objects (camera, light, grid) are never hit.
irr::scene::ISceneNode* pickSphere(const SceneMouse& scene, const irr::core::position2di& cursor);

// The rectangle spanned by two corners, upper-left corner first.
irr::core::recti spannedRectangle(const irr::core::position2di& a, const irr::core::position2di& b);
// Bounds count as inside on all four sides.
bool insideRectangle(const irr::core::recti& rectangle, const irr::core::position2di& point);

void pressLeft(SceneMouse& scene, const PointerInput& input);
void dragRectangle(SceneMouse& scene, const PointerInput& input);
void UpdateHover(SceneMouse& scene, const PointerInput& input);
void ctrlClick(SceneMouse& scene, const PointerInput& input);
void plainClick(SceneMouse& scene, const PointerInput& input);
// Adds every unit whose sphere centre projects into the rectangle, in sphere creation order, then
// forgets the drag.
void releaseLeft(SceneMouse& scene, const PointerInput& input);

// Left press, drag rectangle, hover, wheel, turning, CTRL + click and plain click. Does nothing while the
// GUI wants the mouse, so the frame loop calls it every frame after the panels.
void handleSceneMouse(SceneMouse& scene, const PointerInput& input);

// Flight and focus colour, the end of a rectangle selection, and the camera placement: every frame, after
// handleSceneMouse, whether or not the GUI wants the mouse. Returns the new camera position.
irr::core::vector3df updateSceneEveryFrame(SceneMouse& scene, const PointerInput& input);
