/*
 * Blends a label's backdrop and letters into one RGBA picture, and separately keeps track of where
 * such pictures lie in a texture of fixed size. Composing is a pure calculation on its arguments;
 * the cache handles only keys and rectangles and never touches pixels. In a frame, startFrame
 * comes first, then find for a label, and place when find has nothing. The two share a flag that a
 * picture is in use this frame, which decides whether a full texture may be emptied at once or
 * only at the next startFrame.
 */
#include "panels/LabelImages.h"

#include <algorithm>
#include <cmath>

namespace {

struct Colour {
    float red;
    float green;
    float blue;
    float alpha;
};

Colour colourOf(unsigned argb) {
    return {static_cast<float>((argb >> 16) & 0xFF) / 255.0f, static_cast<float>((argb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(argb & 0xFF) / 255.0f, static_cast<float>(argb >> 24) / 255.0f};
}

// Rounds to nearest, so a channel split by colourOf comes back as the same byte; the clamp keeps
// small float overshoots from wrapping in the cast.
unsigned char byteOf(float value) {
    return static_cast<unsigned char>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

} // namespace

std::vector<unsigned char> ComposeLabelImage(int width, int height, unsigned backdropArgb, unsigned textArgb,
                                             const std::vector<GlyphPlacement>& glyphs,
                                             const FontAtlasPixels& atlas) {
    // A negative size counts as zero, which gives an empty picture.
    const auto pixels = static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0));
    // The text's share of each pixel, as the letters' blending over the backdrop gives it.
    std::vector<float> textShare(pixels, 0.0f);
    const Colour text = colourOf(textArgb);
    for (const GlyphPlacement& glyph : glyphs) {
        for (int row = 0; row < glyph.height; ++row) {
            const int y = glyph.y + row;
            const int atlasY = glyph.atlasY + row;
            // Letters reaching past the picture or the atlas are clipped texel by texel, so the
            // part inside still shows.
            if (y < 0 || y >= height || atlasY < 0 || atlasY >= atlas.height) {
                continue;
            }
            for (int column = 0; column < glyph.width; ++column) {
                const int x = glyph.x + column;
                const int atlasX = glyph.atlasX + column;
                if (x < 0 || x >= width || atlasX < 0 || atlasX >= atlas.width) {
                    continue;
                }
                const float coverage =
                    static_cast<float>(
                        atlas.rgba[(static_cast<size_t>(atlasY) * atlas.width + atlasX) * 4 + 3]) /
                    255.0f;
                // With opaque text, two letters of coverage 0.5 give 0.5, then 0.5 + 0.5 * 0.5 =
                // 0.75, so the share never passes 1.
                float& share = textShare[static_cast<size_t>(y) * width + x];
                // Letters that overlap blend one over the other.
                share = share + text.alpha * coverage * (1.0f - share);
            }
        }
    }
    const Colour backdrop = colourOf(backdropArgb);
    std::vector<unsigned char> rgba(pixels * 4);
    for (size_t i = 0; i < pixels; ++i) {
        const float share = textShare[i];
        // Behind both, the scene keeps (1 - alpha) of itself; what the two add is their colour times alpha.
        const float alpha = 1.0f - (1.0f - backdrop.alpha) * (1.0f - share);
        // Blending multiplies the colour by alpha again, so it is divided out here. White text at
        // share 0.5 over black at alpha 0.5 gives alpha 0.75 and channel 0.5 / 0.75, stored as
        // 170. A fully transparent pixel skips the division.
        const auto channel = [&](float textChannel, float backdropChannel) {
            const float added = textChannel * share + backdropChannel * backdrop.alpha * (1.0f - share);
            return alpha > 0.0f ? added / alpha : 0.0f;
        };
        rgba[i * 4] = byteOf(channel(text.red, backdrop.red));
        rgba[i * 4 + 1] = byteOf(channel(text.green, backdrop.green));
        rgba[i * 4 + 2] = byteOf(channel(text.blue, backdrop.blue));
        rgba[i * 4 + 3] = byteOf(alpha);
    }
    return rgba;
}

LabelImageCache::LabelImageCache(int textureWidth, int textureHeight)
    : textureWidth(textureWidth), textureHeight(textureHeight) {}

void LabelImageCache::startFrame(ImTextureID currentFontTexture) {
    drawnThisFrame = false;
    if (forgetNextFrame || currentFontTexture != fontTexture) {
        forgetAll();
    }
    fontTexture = currentFontTexture;
}

std::optional<LabelSlot> LabelImageCache::find(const std::string& key) {
    const auto found = kept.find(key);
    if (found == kept.end()) {
        return std::nullopt;
    }
    drawnThisFrame = true;
    return found->second;
}

std::optional<LabelSlot> LabelImageCache::place(const std::string& key, int width, int height) {
    // Past this check the size fits an empty texture, so the second fit below succeeds.
    if (width <= 0 || height <= 0 || width > textureWidth || height > textureHeight) {
        return std::nullopt;
    }
    std::optional<LabelSlot> slot = fit(width, height);
    if (!slot) {
        if (drawnThisFrame) {
            // Pictures already handed out this frame must keep their pixels, so the emptying waits
            // for startFrame.
            forgetNextFrame = true;
            return std::nullopt;
        }
        forgetAll();
        slot = fit(width, height);
    }
    kept[key] = *slot;
    drawnThisFrame = true;
    return slot;
}

std::optional<LabelSlot> LabelImageCache::fit(int width, int height) {
    // Only a row of exactly this height is reused: at texture width 100, a row used to 70 takes a
    // label 30 wide but not 31.
    for (Row& row : rows) {
        if (row.height == height && row.used + width <= textureWidth) {
            const LabelSlot slot{row.used, row.y, width, height};
            row.used += width;
            return slot;
        }
    }
    const int top = rows.empty() ? 0 : rows.back().y + rows.back().height;
    if (top + height > textureHeight) {
        return std::nullopt;
    }
    rows.push_back(Row{top, height, width});
    return LabelSlot{0, top, width, height};
}

void LabelImageCache::forgetAll() {
    kept.clear();
    rows.clear();
    forgetNextFrame = false;
}
