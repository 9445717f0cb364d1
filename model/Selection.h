#pragma once

#include "model/Node.h"
#include "scene/ColourTextures.h"

#include <cstdint>
#include <vector>

// The units the user is working with, in insertion order. Owns nothing.
struct Selection {
    explicit Selection(const ColourTextures& textures) : textures(&textures) {}

    // Plain append: no membership test, no painting.
    void append(Node* unit);
    // Plain clear: no painting.
    void clear();

    bool empty() const { return units.empty(); }
    size_t count() const { return units.size(); }
    std::vector<Node*>::const_iterator begin() const { return units.begin(); }
    std::vector<Node*>::const_iterator end() const { return units.end(); }

    // Grows by one on every change, so readers can cache what they derive from the list.
    uint64_t version = 0;
    std::vector<Node*> units;
    const ColourTextures* textures;
};

bool SelectionContains(const Selection& selection, const irr::scene::ISceneNode* sphere);
// Appends and paints SelectedTexture unless the unit's sphere is already in; units without a sphere are skipped.
void AddToSelection(Selection& selection, Node* unit);
// Paints every member plain, then empties the list.
void ClearSelection(Selection& selection);
