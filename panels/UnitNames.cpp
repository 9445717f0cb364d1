/*
 * Draws the unit labels behind the GUI windows and the small card for a hovered unit, and supplies
 * the GUI measurements a label layout needs. A label takes one of two paths: a ready-made picture
 * from a shared texture, composed the first time it is needed, or a rectangle plus text when no
 * picture can stand in for it exactly. The picture cache outlives the frame, and is told of the
 * font texture before its first lookup in each frame. These functions use the current Dear ImGui
 * context and font, so they belong inside a GUI frame.
 */
#include "panels/UnitNames.h"

#include "model/UnitFields.h"
#include "panels/LabelImages.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Only the value is cut to HOVER_CARD_CHARACTERS; the field's label stays whole.
std::string cardLine(UnitField field, const UnitFieldTexts& values) {
    return std::string(UNIT_FIELDS[static_cast<size_t>(field)].label) + " " +
           cutText(values[field], HOVER_CARD_CHARACTERS);
}

// The tolerance absorbs float rounding, notably from scaling texture coordinates: 12.0004 counts
// as whole, 12.01 does not.
bool wholePixel(float value) {
    return std::fabs(value - std::round(value)) < 1e-3f;
}

// The letters of `text` laid out by Dear ImGui from `origin` with the current font; none unless every one
// lies on whole pixels and takes its texels one for one, as a picture of it can only then be the same.
std::optional<std::vector<GlyphPlacement>> glyphPlacements(const std::string& text, ImVec2 origin) {
    const ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    // This list is never shown; it only collects the corners AddText produces. AddText expects a
    // clip rectangle and the font's own texture on the list, hence the two pushes. White is
    // arbitrary, since only positions and texture coordinates are read.
    ImDrawList scratch(ImGui::GetDrawListSharedData());
    scratch._ResetForNewFrame();
    scratch.PushClipRectFullScreen();
    scratch.PushTextureID(atlas->TexID);
    scratch.AddText(origin, IM_COL32_WHITE, text.data(), text.data() + text.size());
    // Each letter is four corners: top left, top right, bottom right, bottom left.
    if (scratch.VtxBuffer.Size % 4 != 0) {
        return std::nullopt;
    }
    std::vector<GlyphPlacement> glyphs;
    for (int corner = 0; corner < scratch.VtxBuffer.Size; corner += 4) {
        const ImDrawVert& topLeft = scratch.VtxBuffer[corner];
        const ImDrawVert& bottomRight = scratch.VtxBuffer[corner + 2];
        // Texture coordinates run from 0 to 1, so u = 0.25 in an atlas 512 texels wide is texel
        // 128.
        const float atlasLeft = topLeft.uv.x * static_cast<float>(atlas->TexWidth);
        const float atlasTop = topLeft.uv.y * static_cast<float>(atlas->TexHeight);
        const float atlasRight = bottomRight.uv.x * static_cast<float>(atlas->TexWidth);
        const float atlasBottom = bottomRight.uv.y * static_cast<float>(atlas->TexHeight);
        const float width = bottomRight.pos.x - topLeft.pos.x;
        const float height = bottomRight.pos.y - topLeft.pos.y;
        // A letter 7 pixels wide that draws on 14 texels is refused here, as the GPU would filter
        // it while a copied picture would not. One such letter rejects the entire text.
        if (!wholePixel(topLeft.pos.x) || !wholePixel(topLeft.pos.y) || !wholePixel(width) ||
            !wholePixel(height) || !wholePixel(atlasLeft) || !wholePixel(atlasTop) ||
            std::fabs(atlasRight - atlasLeft - width) > 1e-3f ||
            std::fabs(atlasBottom - atlasTop - height) > 1e-3f) {
            return std::nullopt;
        }
        // Rounding matters because a plain cast would turn 11.9998 into 11.
        glyphs.push_back(GlyphPlacement{
            static_cast<int>(std::lround(topLeft.pos.x)), static_cast<int>(std::lround(topLeft.pos.y)),
            static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height)),
            static_cast<int>(std::lround(atlasLeft)), static_cast<int>(std::lround(atlasTop))});
    }
    return glyphs;
}

// The label as one picture from the texture, made if it is not there yet; false when it cannot be.
bool drawLabelPicture(ImDrawList& drawList, const UnitLabel& label, LabelPictures& pictures) {
    const ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    if (atlas->TexPixelsRGBA32 == nullptr) {
        return false;
    }
    // The pixels the backdrop fills, those whose centres it covers, and where Dear ImGui puts the text: on
    // the whole pixel above and left of the padding's corner.
    const float left = std::ceil(label.box.left - 0.5f);
    const float top = std::ceil(label.box.top - 0.5f);
    // For a box from 10.3 to 60.6, left is ceil(9.8) = 10 and the right edge ceil(60.1) = 61, so
    // the width is 51.
    const auto width = static_cast<int>(std::ceil(label.box.right - 0.5f) - left);
    const auto height = static_cast<int>(std::ceil(label.box.bottom - 0.5f) - top);
    const ImVec2 text(std::floor(label.box.left + LABEL_PADDING) - left,
                      std::floor(label.box.top + LABEL_PADDING) - top);
    // The key names what shapes the pixels except the font, and leaves out the screen position, so
    // a moving label can reuse its picture. The text offset belongs in it: with a padding of 3, a
    // left edge at 10.3 gives 13 - 10 = 3, but one at 10.7 gives 13 - 11 = 2.
    const std::string key = std::to_string(width) + "x" + std::to_string(height) + "+" +
                            std::to_string(static_cast<int>(text.x)) + "+" +
                            std::to_string(static_cast<int>(text.y)) +
                            (label.selected ? " selected " : " plain ") + label.text;
    std::optional<LabelSlot> slot = pictures.cache.find(key);
    if (!slot) {
        const std::optional<std::vector<GlyphPlacement>> glyphs = glyphPlacements(label.text, text);
        // A letter reaching out of the backdrop would be cut off in the picture.
        const auto insidePicture = [&](const GlyphPlacement& glyph) {
            return glyph.x >= 0 && glyph.y >= 0 && glyph.x + glyph.width <= width &&
                   glyph.y + glyph.height <= height;
        };
        // Checked before a slot is requested, so a label that cannot be pictured takes no room in
        // the cache.
        if (!glyphs || !std::all_of(glyphs->begin(), glyphs->end(), insidePicture)) {
            return false;
        }
        slot = pictures.cache.place(key, width, height);
        if (!slot) {
            return false;
        }
        const FontAtlasPixels font{reinterpret_cast<const unsigned char*>(atlas->TexPixelsRGBA32),
                                   atlas->TexWidth, atlas->TexHeight};
        // Pixels are uploaded only on a miss; a later hit relies on them still being in the slot.
        pictures.texture.put(slot->x, slot->y, width, height,
                             ComposeLabelImage(width, height, LABEL_BACKDROP_COLOUR,
                                               label.selected ? LABEL_SELECTED_COLOUR : LABEL_TEXT_COLOUR,
                                               *glyphs, font));
    }
    const auto textureWidth = static_cast<float>(pictures.texture.width());
    const auto textureHeight = static_cast<float>(pictures.texture.height());
    // The rectangle has whole-pixel corners and exactly the slot's size, so each texel lands on
    // one pixel. A 51 wide slot at x = 30 in a 512 wide texture spans u from 30/512 to 81/512.
    drawList.AddImage(
        pictures.texture.texture(), ImVec2(left, top),
        ImVec2(left + static_cast<float>(width), top + static_cast<float>(height)),
        ImVec2(static_cast<float>(slot->x) / textureWidth, static_cast<float>(slot->y) / textureHeight),
        ImVec2(static_cast<float>(slot->x + width) / textureWidth,
               static_cast<float>(slot->y + height) / textureHeight));
    return true;
}

} // namespace

// The key is ignored while the GUI wants the keyboard, as when text is being typed. Passing false
// turns off key repeat, so holding the key toggles once.
void toggleLabelsOnKey(UnitNamesView& view) {
    if (!ImGui::GetIO().WantCaptureKeyboard && ImGui::IsKeyPressed(LABELS_KEY, false)) {
        view.labelsShown = !view.labelsShown;
    }
}

// Dear ImGui clears Active at the start of a frame and Begin sets it again, so call this after the
// windows of the frame have been drawn. The fallback window is the implicit one that exists in
// every frame.
std::vector<ScreenBox> guiWindowBoxes() {
    std::vector<ScreenBox> boxes;
    for (const ImGuiWindow* window : GImGui->Windows) {
        if (!window->Active || window->Hidden || window->IsFallbackWindow ||
            (window->Flags & ImGuiWindowFlags_ChildWindow) != 0) {
            continue;
        }
        boxes.push_back(ScreenBox{window->Pos.x, window->Pos.y, window->Pos.x + window->Size.x,
                                  window->Pos.y + window->Size.y});
    }
    return boxes;
}

// Reorders the bytes from alpha-first to Dear ImGui's packing: 0x80FF0000 becomes red 255, green
// 0, blue 0, alpha 128.
ImU32 guiColour(unsigned argb) {
    return IM_COL32((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, argb >> 24);
}

// The line height is fixed now, but textWidth measures with whatever font is current when it is
// called, so use the result under the same font.
LabelScreen labelScreen(float screenWidth, float screenHeight) {
    LabelScreen screen;
    screen.width = screenWidth;
    screen.height = screenHeight;
    screen.lineHeight = ImGui::GetFontSize();
    screen.textWidth = [](std::string_view text) {
        return ImGui::CalcTextSize(text.data(), text.data() + text.size()).x;
    };
    return screen;
}

// Labels are painted in vector order, a later one over an earlier one where they overlap. With
// null pictures, all of them are drawn as rectangle and text.
void DrawUnitLabels(const std::vector<UnitLabel>& labels, LabelPictures* pictures) {
    ImDrawList* drawList = ImGui::GetBackgroundDrawList();
    const ImU32 backdrop = guiColour(LABEL_BACKDROP_COLOUR);
    const ImU32 plain = guiColour(LABEL_TEXT_COLOUR);
    const ImU32 selected = guiColour(LABEL_SELECTED_COLOUR);
    if (pictures != nullptr) {
        // Must come before the loop, because the cache keys do not identify the font.
        pictures->cache.startFrame(ImGui::GetIO().Fonts->TexID);
    }
    for (const UnitLabel& label : labels) {
        if (pictures != nullptr && drawLabelPicture(*drawList, label, *pictures)) {
            continue;
        }
        // Reached before anything of this label was added to the draw list, so it is never painted
        // twice.
        drawList->AddRectFilled(ImVec2(label.box.left, label.box.top),
                                ImVec2(label.box.right, label.box.bottom), backdrop);
        const ImVec2 textPosition(label.box.left + LABEL_PADDING, label.box.top + LABEL_PADDING);
        drawList->AddText(textPosition, label.selected ? selected : plain, label.text.data(),
                          label.text.data() + label.text.size());
    }
}

std::vector<std::string> hoverCardLines(const Node& unit) {
    const UnitFieldTexts values = unitFieldTexts(unit, DollarSign::Omit);
    return {cardLine(UnitField::Name, values), cardLine(UnitField::Head, values),
            cardLine(UnitField::Staff, values)};
}

// A tooltip lasts only for the frame that submits it, so call this every frame while the unit is
// hovered; null shows no card.
void DrawHoverCard(const Node* unit) {
    if (unit == nullptr) {
        return;
    }
    ImGui::BeginTooltip();
    for (const std::string& line : hoverCardLines(*unit)) {
        // Unformatted output keeps a "%" in a unit's name from being read as a format.
        ImGui::TextUnformatted(line.data(), line.data() + line.size());
    }
    ImGui::EndTooltip();
}
