/*
 * Keeps the unit list, the set of spheres and the change counter in step.
 */
#include "model/Selection.h"

void Selection::append(Node* unit) {
    units.push_back(unit);
    spheres.insert(unit->sceneNode);
    ++version;
}

void Selection::clear() {
    // Clearing an empty selection leaves the version alone, so cached results stay valid.
    if (units.empty()) {
        return;
    }
    units.clear();
    spheres.clear();
    ++version;
}

void Selection::reserve(size_t members) {
    units.reserve(members);
    spheres.reserve(members);
}

bool SelectionContains(const Selection& selection, const irr::scene::ISceneNode* sphere) {
    return selection.spheres.count(sphere) > 0;
}
