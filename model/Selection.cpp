#include "model/Selection.h"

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
