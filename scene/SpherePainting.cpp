#include "scene/SpherePainting.h"

irr::video::ITexture* sphereTexture(const ColourTextures& textures, const SphereState& state) {
    if (state.focused) {
        return state.filterOpen ? textures.FocusFilterTexture : textures.SelectedTexture;
    }
    if (state.hovered) {
        return state.selected ? textures.HoverSelectedTexture : textures.HoverTexture;
    }
    return state.selected ? textures.SelectedTexture : textures.PlainTexture;
}

void paintSphere(irr::scene::ISceneNode* sphere, ColourTextures& textures, const SphereState& state) {
    if (paintSphere(sphere, sphereTexture(textures, state))) {
        ++textures.repaints;
    }
}

void AddToSelection(Selection& selection, Node* unit, ColourTextures& textures) {
    if (unit->sceneNode == nullptr || SelectionContains(selection, unit->sceneNode)) {
        return;
    }
    selection.append(unit);
    paintSphere(unit->sceneNode, textures, SphereState{true});
}

void ClearSelection(Selection& selection, ColourTextures& textures) {
    for (Node* unit : selection.units) {
        paintSphere(unit->sceneNode, textures, SphereState{});
    }
    selection.clear();
}
