#pragma once

// The one place that decides which of the shared textures a unit sphere shows.

#include "model/Selection.h"
#include "scene/ColourTextures.h"

#include <dimension2d.h>
#include <matrix4.h>
#include <rect.h>

#include <vector>

// What the sphere stands for at the moment of painting. Focus outranks hover, hover outranks membership.
struct SphereState {
    bool selected = false;
    bool hovered = false;
    bool focused = false;
    // The focus shows in its own colour while the Filter window is open.
    bool filterOpen = false;
};

irr::video::ITexture* sphereTexture(const ColourTextures& textures, const SphereState& state);
// A null sphere is left alone. A change of texture counts in `textures.repaints` and lists the sphere in
// `textures.repainted`.
void paintSphere(irr::scene::ISceneNode* sphere, ColourTextures& textures, const SphereState& state);

// Appends and paints the sphere selected unless the unit's sphere is already in; units without a sphere are
// skipped.
void AddToSelection(Selection& selection, Node* unit, ColourTextures& textures);
// Paints every member plain, then empties the list.
void ClearSelection(Selection& selection, ColourTextures& textures);

// The pixels of the screen the spheres may cover when drawn, seen through the camera's projection times its
// view: the whole screen when one of them reaches behind the camera, an empty area when none is on it.
irr::core::recti ScreenAreaOf(const std::vector<irr::scene::ISceneNode*>& spheres,
                              const irr::core::matrix4& viewProjection, irr::core::dimension2du screen);
