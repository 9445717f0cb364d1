/*
 * Turns a sphere's state into one of the shared textures, applies it, and records each real change
 * in the texture set. The selection functions paint through that same path, so their changes are
 * recorded too. Separately, the last function merges the spheres' projected bounds into one pixel
 * rectangle.
 */
#include "scene/SpherePainting.h"

#include "scene/CUnitSphereSceneNode.h"
#include "scene/ScreenIndex.h"

#include <ISceneNode.h>

#include <algorithm>
#include <cmath>

irr::video::ITexture* sphereTexture(const ColourTextures& textures, const SphereState& state) {
    // Returns before hover or membership is looked at, so filterOpen matters only for a focused
    // sphere.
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
        // A sphere whose texture changes twice is listed twice, since nothing here removes
        // duplicates.
        textures.repainted.push_back(sphere);
    }
}

void AddToSelection(Selection& selection, Node* unit, ColourTextures& textures) {
    if (unit->sceneNode == nullptr || SelectionContains(selection, unit->sceneNode)) {
        return;
    }
    selection.append(unit);
    // Sets only `selected`, so a hovered or focused sphere shows the plain selected texture until
    // it is painted with its full state.
    paintSphere(unit->sceneNode, textures, SphereState{true});
}

void ClearSelection(Selection& selection, ColourTextures& textures) {
    for (Node* unit : selection.units) {
        paintSphere(unit->sceneNode, textures, SphereState{});
    }
    selection.clear();
}

irr::core::recti ScreenAreaOf(const std::vector<irr::scene::ISceneNode*>& spheres,
                              const irr::core::matrix4& viewProjection, irr::core::dimension2du screen) {
    const auto width = static_cast<float>(screen.Width);
    const auto height = static_cast<float>(screen.Height);
    // Starts inside out, so the first visible sphere sets all four sides; if none does, left stays
    // at width and right at 0, which ends as the empty area below.
    ScreenBounds area{width, height, 0.0f, 0.0f};
    for (const irr::scene::ISceneNode* sphere : spheres) {
        ScreenBounds bounds;
        if (!DrawnScreenBounds(sphere, viewProjection, width, height, bounds)) {
            return irr::core::recti(0, 0, static_cast<irr::s32>(screen.Width),
                                    static_cast<irr::s32>(screen.Height));
        }
        // Without this skip, a sphere wholly off the left edge would stretch the area to column 0.
        if (bounds.right < 0.0f || bounds.left > width || bounds.bottom < 0.0f || bounds.top > height) {
            continue;
        }
        area = {std::min(area.left, bounds.left), std::min(area.top, bounds.top),
                std::max(area.right, bounds.right), std::max(area.bottom, bounds.bottom)};
    }
    const auto pixel = [](float coordinate, float end) {
        return static_cast<irr::s32>(std::clamp(coordinate, 0.0f, end));
    };
    // Rounds outwards to keep partly covered pixels: 10.4 to 20.2 becomes 10 to 21.
    const irr::s32 left = pixel(std::floor(area.left), width);
    const irr::s32 top = pixel(std::floor(area.top), height);
    const irr::s32 right = pixel(std::ceil(area.right), width);
    const irr::s32 bottom = pixel(std::ceil(area.bottom), height);
    if (left >= right || top >= bottom) {
        return irr::core::recti(0, 0, 0, 0);
    }
    return irr::core::recti(left, top, right, bottom);
}
