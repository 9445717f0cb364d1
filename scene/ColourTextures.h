#pragma once

#include <SColor.h>

#include <vector>

namespace irr {
namespace video {
class ITexture;
class IVideoDriver;
} // namespace video
namespace scene {
class ISceneNode;
}
} // namespace irr

// A 128 x 128 render-target texture filled with one colour.
irr::video::ITexture* SolidTexture(irr::video::IVideoDriver* driver, irr::video::SColor colour);

// The five shared textures that show a unit's state on its sphere.
struct ColourTextures {
    irr::video::ITexture* SelectedTexture = nullptr;
    irr::video::ITexture* PlainTexture = nullptr;
    irr::video::ITexture* FocusFilterTexture = nullptr;
    irr::video::ITexture* HoverTexture = nullptr;
    irr::video::ITexture* HoverSelectedTexture = nullptr;
    // Spheres whose texture changed through these textures, so the frame loop can tell whether the scene
    // still looks as it did; and the spheres themselves, since the frame loop last took them.
    unsigned long repaints = 0;
    std::vector<irr::scene::ISceneNode*> repainted;
};

constexpr unsigned SELECTED_COLOUR = 0xFFFFA616;
constexpr unsigned PLAIN_COLOUR = 0xFF1692FF;
constexpr unsigned FOCUS_FILTER_COLOUR = 0xFF169216;
constexpr unsigned HOVER_COLOUR = 0xFF8BC9FF;
constexpr unsigned HOVER_SELECTED_COLOUR = 0xFFFFC98B;

// Made in the order of the fields above.
ColourTextures createColourTextures(irr::video::IVideoDriver* driver);

// Sets texture layer 0 of every material of the sphere; a null sphere is left alone. Returns whether a
// material had another texture before.
bool paintSphere(irr::scene::ISceneNode* sphere, irr::video::ITexture* texture);
