#pragma once

#include "model/Node.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

// The units the user is working with, in insertion order. Owns nothing and paints nothing: the scene shows
// membership on the spheres.
struct Selection {
    // Plain append: no membership test.
    void append(Node* unit);
    void clear();
    // Makes room for this many members, so that adding a great many at once grows the storage once.
    void reserve(size_t members);

    bool empty() const { return units.empty(); }
    size_t count() const { return units.size(); }
    std::vector<Node*>::const_iterator begin() const { return units.begin(); }
    std::vector<Node*>::const_iterator end() const { return units.end(); }

    // Grows by one on every change, so readers can cache what they derive from the list.
    uint64_t version = 0;
    // Read freely; changed only through append and clear, which keep `spheres` with it.
    std::vector<Node*> units;
    // The sphere of every member, so that membership is one look-up even with a hundred thousand members.
    std::unordered_set<const irr::scene::ISceneNode*> spheres;
};

bool SelectionContains(const Selection& selection, const irr::scene::ISceneNode* sphere);
