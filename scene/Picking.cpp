#include "scene/Picking.h"

#include "model/UnitTree.h"
#include "scene/ColourTextures.h"
#include "scene/OrbitCamera.h"
#include "scene/Selection.h"

#include <irrlicht.h>

#include <algorithm>
#include <unordered_map>

using namespace irr;

namespace {

void setFlag(bool* flag, bool value) {
    if (flag != nullptr) {
        *flag = value;
    }
}

bool readFlag(const bool* flag) {
    return flag != nullptr && *flag;
}

// The colour a sphere shows when nothing points at it.
video::ITexture* restingTexture(const Selection& selection, const scene::ISceneNode* sphere) {
    return SelectionContains(selection, sphere) ? selection.textures->SelectedTexture
                                                : selection.textures->PlainTexture;
}

// The unit of every sphere; the first entry of the unit table wins, as with findBySceneNode.
std::unordered_map<const scene::ISceneNode*, Node*> unitsBySphere(const UnitTree& tree) {
    std::unordered_map<const scene::ISceneNode*, Node*> units;
    for (uint32_t i = 0; i < tree.count; ++i) {
        Node* unit = tree.nodes[i];
        if (unit != nullptr && unit->sceneNode != nullptr) {
            units.emplace(unit->sceneNode, unit);
        }
    }
    return units;
}

} // namespace

scene::ISceneNode* pickSphere(const SceneMouse& scene, const core::position2di& cursor) {
    return scene.smgr->getSceneCollisionManager()->getSceneNodeFromScreenCoordinatesBB(cursor, 0, true,
                                                                                       nullptr);
}

core::recti spannedRectangle(const core::position2di& a, const core::position2di& b) {
    return core::recti(std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y));
}

bool insideRectangle(const core::recti& rectangle, const core::position2di& point) {
    return point.X >= rectangle.UpperLeftCorner.X && point.X <= rectangle.LowerRightCorner.X &&
           point.Y >= rectangle.UpperLeftCorner.Y && point.Y <= rectangle.LowerRightCorner.Y;
}

void pressLeft(SceneMouse& scene, const PointerInput& input) {
    PointerState& pointer = *scene.pointer;
    if (!input.leftDown || pointer.dragging) {
        return;
    }
    setFlag(scene.flags.filterResultsShown, false);
    pointer.dragStart = core::position2di(input.mouseX, input.mouseY);
    pointer.dragging = true;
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
        if (pointer.hoverSphere != nullptr && pointer.hoverSphere != hovered) {
            paintSphere(pointer.hoverSphere, restingTexture(selection, pointer.hoverSphere));
        }
        paintSphere(hovered, SelectionContains(selection, hovered) ? selection.textures->HoverSelectedTexture
                                                                   : selection.textures->HoverTexture);
        pointer.hoverSphere = hovered;
        pointer.hovering = true;
    } else if (pointer.hovering && pointer.hoverSphere != nullptr) {
        paintSphere(pointer.hoverSphere, restingTexture(selection, pointer.hoverSphere));
        pointer.hovering = false;
    }
}

void ctrlClick(SceneMouse& scene, const PointerInput& input) {
    if (!input.leftClicked || !input.ctrl) {
        return;
    }
    Node* unit = scene.tree->findBySceneNode(pickSphere(scene, input.cursor));
    if (unit != nullptr) {
        AddToSelection(*scene.selection, unit);
    }
}

void plainClick(SceneMouse& scene, const PointerInput& input) {
    if (!input.leftClicked || input.ctrl) {
        return;
    }
    ClearSelection(*scene.selection);
    setFlag(scene.flags.filterResultsShown, false);
    scene::ISceneNode* picked = pickSphere(scene, input.cursor);
    scene.camera->FocusSphere = picked;
    if (picked == nullptr) {
        return;
    }
    FlyToUnit(*scene.camera, picked);
    scene.pointer->CurrentUnit = scene.tree->findBySceneNode(picked);
    if (scene.pointer->CurrentUnit != nullptr) {
        setFlag(scene.flags.unitDataOpen, true);
    }
}

void releaseLeft(SceneMouse& scene, const PointerInput& input) {
    if (!input.leftReleased) {
        return;
    }
    PointerState& pointer = *scene.pointer;
    // The layout adds every sphere directly under the scene root, so the root's children list them in
    // creation order; the other children (camera, origin marker, grid) are no unit's sphere.
    const auto units = unitsBySphere(*scene.tree);
    scene::ISceneCollisionManager* collisions = scene.smgr->getSceneCollisionManager();
    for (scene::ISceneNode* child : scene.smgr->getRootSceneNode()->getChildren()) {
        const auto found = units.find(child);
        if (found == units.end()) {
            continue;
        }
        const core::position2di projected =
            collisions->getScreenCoordinatesFrom3DPosition(child->getPosition(), nullptr, false);
        if (insideRectangle(pointer.DragRectangle, projected)) {
            AddToSelection(*scene.selection, found->second);
        }
    }
    pointer.dragging = false;
    pointer.dragStart = core::position2di(0, 0);
    pointer.dragPoint = core::position2di(0, 0);
    pointer.DragRectangle = core::recti(0, 0, 0, 0);
}

void handleSceneMouse(SceneMouse& scene, const PointerInput& input) {
    if (input.wantCaptureMouse) {
        return;
    }
    pressLeft(scene, input);
    dragRectangle(scene, input);
    UpdateHover(scene, input);
    applyWheel(*scene.camera, input.wheel);
    applyTurn(*scene.camera, input.mouseX, input.mouseY, input.rightDown, input.ctrl, input.mouseMoved);
    ctrlClick(scene, input);
    plainClick(scene, input);
}

core::vector3df updateSceneEveryFrame(SceneMouse& scene, const PointerInput& input) {
    updateFocus(*scene.camera, *scene.selection, *scene.selection->textures,
                readFlag(scene.flags.filterOpen));
    releaseLeft(scene, input);
    return placeCamera(*scene.camera, scene.cameraNode, input.mouseX, input.mouseY);
}
