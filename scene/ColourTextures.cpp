/*
 * Draws each unit state's colour into a small texture of its own, which the spheres then share: a
 * sphere changes state by having its materials pointed at another texture.
 */
#include "scene/ColourTextures.h"

#include <irrlicht.h>

using namespace irr;

video::ITexture* SolidTexture(video::IVideoDriver* driver, video::SColor colour) {
    video::ITexture* texture = driver->addRenderTargetTexture(core::dimension2du(128, 128), "rt");
    driver->setRenderTarget(texture, true, true, video::SColor(0));
    // The four-corner form fills render targets on every driver, the software one included.
    driver->draw2DRectangle(core::recti(0, 0, 128, 128), colour, colour, colour, colour);
    // Returns drawing to the screen and clears its colour and depth as well, so a call in
    // mid-frame would wipe what was drawn.
    driver->setRenderTarget(nullptr, true, true, video::SColor(0));
    return texture;
}

ColourTextures createColourTextures(video::IVideoDriver* driver) {
    ColourTextures textures;
    textures.SelectedTexture = SolidTexture(driver, SELECTED_COLOUR);
    textures.PlainTexture = SolidTexture(driver, PLAIN_COLOUR);
    textures.FocusFilterTexture = SolidTexture(driver, FOCUS_FILTER_COLOUR);
    textures.HoverTexture = SolidTexture(driver, HOVER_COLOUR);
    textures.HoverSelectedTexture = SolidTexture(driver, HOVER_SELECTED_COLOUR);
    return textures;
}

bool paintSphere(scene::ISceneNode* sphere, video::ITexture* texture) {
    if (sphere == nullptr) {
        return false;
    }
    bool changed = false;
    for (u32 i = 0; i < sphere->getMaterialCount(); ++i) {
        // On a unit sphere this call alone counts as a material change, even if the texture stays
        // the same.
        video::SMaterial& material = sphere->getMaterial(i);
        // Must come before the assignment, which makes the two equal.
        changed = changed || material.getTexture(0) != texture;
        material.setTexture(0, texture);
    }
    return changed;
}
