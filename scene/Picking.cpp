/*
 * Turns one frame of mouse input into sphere colours, selection changes, camera motion and
 * requests to the windows. handleSceneMouse runs first and stops early while the GUI wants the
 * mouse; updateSceneEveryFrame follows in every frame and finishes what must not be skipped,
 * namely flight, the end of a drag and the camera placement. The steps share the PointerState and
 * OrbitCamera reached through SceneMouse, so a press recorded in one frame is resolved by a
 * release several frames later. Picking goes through the ScreenIndex kept in PointerState.
 */
#include "scene/Picking.h"

#include "model/UnitTree.h"
#include "scene/OrbitCamera.h"
#include "scene/SpherePainting.h"
#include "scene/TargetMarker.h"

#include <irrlicht.h>

#include <algorithm>
#include <unordered_map>

using namespace irr;

namespace {

// How a sphere shows when nothing points at it, or when the pointer rests on it.
SphereState pointedState(const Selection& selection, const scene::ISceneNode* sphere, bool hovered) {
    SphereState state;
    state.selected = SelectionContains(selection, sphere);
    state.hovered = hovered;
    return state;
}

// The unit of each of these spheres, null for a node that is no unit's sphere; the first entry of the unit
// table wins, as with findBySceneNode. Only the spheres asked for are held, so a rectangle over a few of a
// hundred thousand units makes a small map.
std::unordered_map<const scene::ISceneNode*, Node*> unitsOf(const UnitTree& tree,
                                                            const std::vector<scene::ISceneNode*>& spheres) {
    // One pass over the unit table answers for all the spheres, where a findBySceneNode call for
    // each would read the table again per sphere.
    std::unordered_map<const scene::ISceneNode*, Node*> units;
    units.reserve(spheres.size());
    for (const scene::ISceneNode* sphere : spheres) {
        units.emplace(sphere, nullptr);
    }
    for (uint32_t i = 0; i < tree.count; ++i) {
        Node* unit = tree.nodes[i];
        if (unit == nullptr || unit->sceneNode == nullptr) {
            continue;
        }
        const auto found = units.find(unit->sceneNode);
        // A null value means no unit has been met for this sphere yet, so a later table entry with
        // the same node cannot replace the first.
        if (found != units.end() && found->second == nullptr) {
            found->second = unit;
        }
    }
    return units;
}

} // namespace

scene::ISceneNode* pickSphere(const SceneMouse& scene, const core::position2di& cursor) {
    return pickNode(scene.pointer->screenIndex, scene.smgr, cursor);
}

// Works for a drag in any direction: corners (300, 50) and (100, 200) give left 100, top 50, right
// 300, bottom 200.
core::recti spannedRectangle(const core::position2di& a, const core::position2di& b) {
    return core::recti(std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y));
}

bool insideRectangle(const core::recti& rectangle, const core::position2di& point) {
    return point.X >= rectangle.UpperLeftCorner.X && point.X <= rectangle.LowerRightCorner.X &&
           point.Y >= rectangle.UpperLeftCorner.Y && point.Y <= rectangle.LowerRightCorner.Y;
}

PickRequests pressLeft(SceneMouse& scene, const PointerInput& input) {
    PointerState& pointer = *scene.pointer;
    // The dragging flag stays set until releaseLeft, so the start corner is taken only in the
    // first frame of a held button.
    if (!input.leftDown || pointer.dragging) {
        return {};
    }
    pointer.dragStart = core::position2di(input.mouseX, input.mouseY);
    pointer.dragging = true;
    PickRequests requests;
    requests.hideFilterResults = true;
    return requests;
}

void dragRectangle(SceneMouse& scene, const PointerInput& input) {
    PointerState& pointer = *scene.pointer;
    if (!input.leftDragging || !input.leftDown) {
        return;
    }
    pointer.dragPoint = core::position2di(input.mouseX, input.mouseY);
    pointer.DragRectangle = spannedRectangle(pointer.dragStart, pointer.dragPoint);
    scene.driver->draw2DRectangle(video::SColor(DRAG_FILL_COLOUR), pointer.DragRectangle);
    scene.driver->draw2DRectangleOutline(pointer.DragRectangle, video::SColor(DRAG_OUTLINE_COLOUR));
}

void UpdateHover(SceneMouse& scene, const PointerInput& input) {
    PointerState& pointer = *scene.pointer;
    const Selection& selection = *scene.selection;
    scene::ISceneNode* hovered = pickSphere(scene, input.cursor);
    if (hovered != nullptr) {
        // The old sphere loses its hover colour before hoverSphere is overwritten, since nothing
        // else here remembers which sphere was coloured.
        if (pointer.hoverSphere != nullptr && pointer.hoverSphere != hovered) {
            paintSphere(pointer.hoverSphere, *scene.textures,
                        pointedState(selection, pointer.hoverSphere, false));
        }
        paintSphere(hovered, *scene.textures, pointedState(selection, hovered, true));
        // Must be compared before hoverSphere is updated below, or the unit would never be looked
        // up. Coming back to the same sphere after empty space reuses the unit found earlier.
        if (hovered != pointer.hoverSphere) {
            pointer.hoverUnit = scene.tree->findBySceneNode(hovered);
        }
        pointer.hoverSphere = hovered;
        pointer.hovering = true;
    } else if (pointer.hovering && pointer.hoverSphere != nullptr) {
        paintSphere(pointer.hoverSphere, *scene.textures,
                    pointedState(selection, pointer.hoverSphere, false));
        // Clearing the flag makes the repaint happen once, not in each frame the pointer spends
        // over empty space.
        pointer.hovering = false;
    }
}

void ctrlClick(SceneMouse& scene, const PointerInput& input) {
    if (!input.leftClicked || !input.ctrl) {
        return;
    }
    Node* unit = scene.tree->findBySceneNode(pickSphere(scene, input.cursor));
    if (unit != nullptr) {
        AddToSelection(*scene.selection, unit, *scene.textures);
    }
}

PickRequests plainClick(SceneMouse& scene, const PointerInput& input) {
    if (!input.leftClicked || input.ctrl) {
        return {};
    }
    PickRequests requests;
    // Cleared before the pick, so a click into empty space also empties the selection and, below,
    // drops the focus.
    ClearSelection(*scene.selection, *scene.textures);
    requests.hideFilterResults = true;
    scene::ISceneNode* picked = pickSphere(scene, input.cursor);
    scene.camera->FocusSphere = picked;
    if (picked == nullptr) {
        return requests;
    }
    FlyToUnit(*scene.camera, picked);
    scene.pointer->CurrentUnit = scene.tree->findBySceneNode(picked);
    // A picked node without a unit still becomes the focus, but the window is not asked to open.
    requests.openUnitData = scene.pointer->CurrentUnit != nullptr;
    return requests;
}

void releaseLeft(SceneMouse& scene, const PointerInput& input) {
    if (!input.leftReleased) {
        return;
    }
    PointerState& pointer = *scene.pointer;
    // The layout adds every sphere directly under the scene root, so the root's children list them in
    // creation order; the other children (camera, origin marker, grid) are no unit's sphere.
    std::vector<scene::ISceneNode*> inside;
    for (const ProjectedCentre& centre : projectedRootChildren(pointer.screenIndex, scene.smgr)) {
        if (insideRectangle(pointer.DragRectangle, centre.pixel)) {
            inside.push_back(centre.node);
        }
    }
    // The unit table is read only if the rectangle caught something, which spares a plain click
    // the scan.
    if (!inside.empty()) {
        const auto units = unitsOf(*scene.tree, inside);
        scene.selection->reserve(scene.selection->count() + inside.size());
        for (const scene::ISceneNode* sphere : inside) {
            // Every sphere in the list was entered as a key by unitsOf, so at() finds it; null
            // marks a node that is no unit's sphere.
            if (Node* unit = units.at(sphere)) {
                AddToSelection(*scene.selection, unit, *scene.textures);
            }
        }
    }
    // Without this reset pressLeft would ignore the next press, and the old rectangle would select
    // again on a release that had no drag.
    pointer.dragging = false;
    pointer.dragStart = core::position2di(0, 0);
    pointer.dragPoint = core::position2di(0, 0);
    pointer.DragRectangle = core::recti(0, 0, 0, 0);
}

PickRequests handleSceneMouse(SceneMouse& scene, const PointerInput& input) {
    if (input.wantCaptureMouse) {
        return {};
    }
    PickRequests requests = pressLeft(scene, input);
    dragRectangle(scene, input);
    UpdateHover(scene, input);
    applyWheel(*scene.camera, input.wheel);
    applyTurn(*scene.camera, input.mouseX, input.mouseY, input.rightDown, input.ctrl, input.mouseMoved);
    ctrlClick(scene, input);
    // Merged rather than assigned: on a CTRL + click plainClick returns an empty request, and the
    // hiding asked for by pressLeft must survive.
    requests |= plainClick(scene, input);
    return requests;
}

core::vector3df updateSceneEveryFrame(SceneMouse& scene, const PointerInput& input) {
    updateFocus(*scene.camera, *scene.selection, *scene.textures, scene.filterOpen);
    releaseLeft(scene, input);
    // Drawn before the camera moves, so the ring sits where the sphere was drawn this frame.
    if (scene.targetMarker != nullptr && updateTargetMarker(*scene.targetMarker, *scene.camera, scene.now)) {
        drawTargetMarker(scene.driver, scene.smgr->getSceneCollisionManager(), scene.camera->FocusSphere,
                         scene.now);
    }
    // Comes last so that this frame's wheel, turn and flight step all show in the position.
    // Storing the mouse position even while the GUI has the mouse keeps the next turn from
    // including the path travelled over a panel.
    return placeCamera(*scene.camera, scene.cameraNode, input.mouseX, input.mouseY);
}
