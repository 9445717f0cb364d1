#include "scene/Selection.h"

void Selection::append(Node* unit) {
    units.push_back(unit);
    ++version;
}

void Selection::clear() {
    if (units.empty()) {
        return;
    }
    units.clear();
    ++version;
}

bool SelectionContains(const Selection& selection, const irr::scene::ISceneNode* sphere) {
    for (const Node* unit : selection.units) {
        if (unit->sceneNode == sphere) {
            return true;
        }
    }
    return false;
}

void AddToSelection(Selection& selection, Node* unit) {
    if (unit->sceneNode == nullptr || SelectionContains(selection, unit->sceneNode)) {
        return;
    }
    selection.append(unit);
    paintSphere(unit->sceneNode, selection.textures->SelectedTexture);
}

void ClearSelection(Selection& selection) {
    for (Node* unit : selection.units) {
        paintSphere(unit->sceneNode, selection.textures->PlainTexture);
    }
    selection.clear();
}
