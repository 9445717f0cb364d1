#pragma once

// The one place that decides which of the shared textures a unit sphere shows.

#include "model/Selection.h"
#include "scene/ColourTextures.h"

// What the sphere stands for at the moment of painting. Focus outranks hover, hover outranks membership.
struct SphereState {
    bool selected = false;
    bool hovered = false;
    bool focused = false;
    // The focus shows in its own colour while the Filter window is open.
    bool filterOpen = false;
};

irr::video::ITexture* sphereTexture(const ColourTextures& textures, const SphereState& state);
// A null sphere is left alone. A change of texture counts in `textures.repaints`.
void paintSphere(irr::scene::ISceneNode* sphere, ColourTextures& textures, const SphereState& state);

// Appends and paints the sphere selected unless the unit's sphere is already in; units without a sphere are
// skipped.
void AddToSelection(Selection& selection, Node* unit, ColourTextures& textures);
// Paints every member plain, then empties the list.
void ClearSelection(Selection& selection, ColourTextures& textures);
