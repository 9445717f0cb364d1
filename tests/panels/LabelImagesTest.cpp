#include "panels/LabelImages.h"
#include "panels/UnitNames.h"
#include "support/ImGuiHarness.h"

#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using Rgb = std::array<float, 3>;

Rgb rgbOf(unsigned argb) {
    return {static_cast<float>((argb >> 16) & 0xFF), static_cast<float>((argb >> 8) & 0xFF),
            static_cast<float>(argb & 0xFF)};
}

// What blending `argb`, as a fragment of that colour and alpha times `coverage`, over `below` gives.
Rgb blendOver(const Rgb& below, unsigned argb, float coverage = 1.0f) {
    const float alpha = static_cast<float>(argb >> 24) / 255.0f * coverage;
    const Rgb colour = rgbOf(argb);
    Rgb result{};
    for (size_t i = 0; i < 3; ++i) {
        result[i] = colour[i] * alpha + below[i] * (1.0f - alpha);
    }
    return result;
}

// What blending the picture's pixel at `index` over `below` gives.
Rgb pictureOver(const Rgb& below, const std::vector<unsigned char>& rgba, size_t index) {
    const float alpha = static_cast<float>(rgba[index * 4 + 3]) / 255.0f;
    Rgb result{};
    for (size_t i = 0; i < 3; ++i) {
        result[i] = static_cast<float>(rgba[index * 4 + i]) * alpha + below[i] * (1.0f - alpha);
    }
    return result;
}

// A font texture of one row, with these coverages.
struct OneRowAtlas {
    explicit OneRowAtlas(const std::vector<unsigned char>& coverages) : rgba(coverages.size() * 4, 255) {
        for (size_t i = 0; i < coverages.size(); ++i) {
            rgba[i * 4 + 3] = coverages[i];
        }
    }
    FontAtlasPixels pixels() const { return {rgba.data(), static_cast<int>(rgba.size() / 4), 1}; }
    std::vector<unsigned char> rgba;
};

class FakeLabelTexture : public LabelTexture {
  public:
    struct Put {
        int x, y, width, height;
        std::vector<unsigned char> rgba;
    };
    ImTextureID texture() const override { return reinterpret_cast<ImTextureID>(static_cast<intptr_t>(77)); }
    int width() const override { return 256; }
    int height() const override { return 64; }
    void put(int x, int y, int width, int height, std::vector<unsigned char> rgba) override {
        puts.push_back(Put{x, y, width, height, std::move(rgba)});
    }
    std::vector<Put> puts;
};

// The corners of the frame's background draw list that sample the fake texture, as (left, top, right,
// bottom) of each quad.
std::vector<std::array<float, 4>> picturesDrawn(const FakeLabelTexture& texture) {
    std::vector<std::array<float, 4>> quads;
    const ImDrawList* list = ImGui::GetBackgroundDrawList();
    for (const ImDrawCmd& command : list->CmdBuffer) {
        if (command.TextureId != texture.texture()) {
            continue;
        }
        for (unsigned corner = 0; corner < command.ElemCount; corner += 6) {
            const ImDrawVert& topLeft = list->VtxBuffer[list->IdxBuffer[command.IdxOffset + corner]];
            const ImDrawVert& bottomRight = list->VtxBuffer[list->IdxBuffer[command.IdxOffset + corner + 2]];
            quads.push_back({topLeft.pos.x, topLeft.pos.y, bottomRight.pos.x, bottomRight.pos.y});
        }
    }
    return quads;
}

} // namespace

TEST(LabelImage, BlendedOnceGivesTheBackdropThenTheLettersOverAnyScene) {
    // Coverage none, part, whole, and two letters overlapping on the last pixel.
    const OneRowAtlas atlas({0, 90, 255, 200});
    const std::vector<GlyphPlacement> glyphs{{0, 0, 3, 1, 0, 0}, {2, 0, 2, 1, 2, 0}};
    struct Case {
        unsigned backdrop;
        unsigned text;
    };
    for (const Case& colours :
         {Case{LABEL_BACKDROP_COLOUR, LABEL_TEXT_COLOUR}, Case{LABEL_BACKDROP_COLOUR, LABEL_SELECTED_COLOUR},
          Case{0x40FF8000, 0x80102030}, Case{0x00000000, 0xFF00FF00}}) {
        const std::vector<unsigned char> rgba =
            ComposeLabelImage(4, 1, colours.backdrop, colours.text, glyphs, atlas.pixels());
        ASSERT_EQ(rgba.size(), 4u * 4u);
        for (const Rgb& scene : {Rgb{0, 0, 0}, Rgb{255, 255, 255}, Rgb{40, 200, 90}}) {
            for (size_t x = 0; x < 4; ++x) {
                Rgb expected = blendOver(scene, colours.backdrop);
                const auto coverage = [&](size_t atlasX) { return atlas.rgba[atlasX * 4 + 3] / 255.0f; };
                if (x < 3) {
                    expected = blendOver(expected, colours.text, coverage(x));
                }
                if (x >= 2) {
                    expected = blendOver(expected, colours.text, coverage(x));
                }
                const Rgb drawn = pictureOver(scene, rgba, x);
                for (size_t i = 0; i < 3; ++i) {
                    EXPECT_NEAR(drawn[i], expected[i], 1.5f)
                        << std::hex << colours.backdrop << " " << colours.text << std::dec << " pixel " << x
                        << " channel " << i << " over " << scene[0];
                }
            }
        }
    }
}

TEST(LabelImage, LettersOutsideThePictureOrTheAtlasAreLeftOut) {
    const OneRowAtlas atlas({255, 255});
    const std::vector<unsigned char> rgba =
        ComposeLabelImage(2, 1, 0xFF000000, 0xFFFFFFFF,
                          {{-1, 0, 2, 1, 0, 0}, {1, 0, 3, 1, 1, 0}, {0, 5, 1, 1, 0, 0}}, atlas.pixels());
    // Pixel 0 takes atlas texel 1 and pixel 1 the second letter's; the third letter is below the picture.
    EXPECT_EQ(rgba[0], 255);
    EXPECT_EQ(rgba[4], 255);
    EXPECT_EQ(rgba[3], 255);
}

TEST(LabelImageCache, KeepsPicturesInRowsAndForgetsThemAllWhenFull) {
    LabelImageCache cache(100, 40);
    cache.startFrame(nullptr);
    const auto first = cache.place("a", 60, 20);
    const auto second = cache.place("b", 60, 20);
    const auto third = cache.place("c", 40, 20);
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->x, 0);
    EXPECT_EQ(first->y, 0);
    // Too wide for the rest of the first row: a row below it, which the third then shares.
    EXPECT_EQ(second->y, 20);
    EXPECT_EQ(third->x, 60);
    EXPECT_EQ(third->y, 0);
    ASSERT_TRUE(cache.find("b"));
    EXPECT_EQ(cache.find("b")->y, 20);
    EXPECT_FALSE(cache.find("d"));

    // Full while pictures are drawn this frame: none, and the next frame starts afresh.
    EXPECT_FALSE(cache.place("d", 60, 20));
    EXPECT_TRUE(cache.find("a"));
    cache.startFrame(nullptr);
    EXPECT_FALSE(cache.find("a"));
    const auto afresh = cache.place("d", 60, 20);
    ASSERT_TRUE(afresh);
    EXPECT_EQ(afresh->y, 0);

    // Full before anything is drawn this frame: the old pictures make way.
    cache.place("e", 60, 20);
    cache.startFrame(nullptr);
    const auto made = cache.place("f", 60, 20);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->y, 0);
    EXPECT_FALSE(cache.find("d"));

    EXPECT_FALSE(cache.place("too wide", 101, 20));
    EXPECT_FALSE(cache.place("too high", 10, 41));
}

TEST(LabelImageCache, ANewFontTextureForgetsEveryPicture) {
    LabelImageCache cache(100, 40);
    cache.startFrame(nullptr);
    cache.place("a", 10, 10);
    cache.startFrame(nullptr);
    EXPECT_TRUE(cache.find("a"));
    cache.startFrame(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(5)));
    EXPECT_FALSE(cache.find("a"));
}

TEST(UnitLabelsDrawing, EachLabelOnePictureAtThePixelsItsBackdropWouldFill) {
    ImGuiHarness harness;
    FakeLabelTexture texture;
    LabelPictures pictures(texture);
    // Corners off whole pixels: the backdrop fills the pixels whose centres it covers.
    const UnitLabel plain{ScreenBox{10.5f, 10.6f, 60.4f, 26.5f}, "%s%d", false};
    const UnitLabel selected{ScreenBox{10.0f, 40.0f, 60.0f, 56.0f}, "Team", true};
    harness.beginFrame();
    DrawUnitLabels({plain, selected}, &pictures);
    // No letter of its own: the labels are their pictures.
    EXPECT_EQ(std::count_if(ImGui::GetBackgroundDrawList()->VtxBuffer.begin(),
                            ImGui::GetBackgroundDrawList()->VtxBuffer.end(),
                            [](const ImDrawVert& v) { return v.col == guiColour(LABEL_TEXT_COLOUR); }),
              0);
    EXPECT_EQ(picturesDrawn(texture),
              (std::vector<std::array<float, 4>>{{10, 11, 60, 26}, {10, 40, 60, 56}}));
    ASSERT_EQ(texture.puts.size(), 2u);
    EXPECT_EQ(texture.puts[0].width, 50);
    EXPECT_EQ(texture.puts[0].height, 15);
    harness.endFrame();

    // The picture holds the backdrop, and the text colour where the letters are, in the text colour.
    const std::vector<unsigned char>& rgba = texture.puts[1].rgba;
    EXPECT_EQ(rgba[3], LABEL_BACKDROP_COLOUR >> 24);
    const bool anyLetter = [&] {
        for (size_t i = 0; i < rgba.size(); i += 4) {
            if (rgba[i + 3] == 255 && rgba[i] == ((LABEL_SELECTED_COLOUR >> 16) & 0xFF)) {
                return true;
            }
        }
        return false;
    }();
    EXPECT_TRUE(anyLetter);

    // The same labels again: drawn from the pictures already made.
    harness.beginFrame();
    DrawUnitLabels({plain, selected}, &pictures);
    EXPECT_EQ(picturesDrawn(texture).size(), 2u);
    EXPECT_EQ(texture.puts.size(), 2u);
    harness.endFrame();
}

TEST(UnitLabelsDrawing, ALetterOutsideItsBackdropKeepsTheLabelInLetters) {
    ImGuiHarness harness;
    FakeLabelTexture texture;
    LabelPictures pictures(texture);
    harness.beginFrame();
    DrawUnitLabels({UnitLabel{ScreenBox{10, 10, 20, 26}, "Much wider than ten pixels", false}}, &pictures);
    EXPECT_TRUE(picturesDrawn(texture).empty());
    EXPECT_TRUE(texture.puts.empty());
    EXPECT_GT(std::count_if(ImGui::GetBackgroundDrawList()->VtxBuffer.begin(),
                            ImGui::GetBackgroundDrawList()->VtxBuffer.end(),
                            [](const ImDrawVert& v) { return v.col == guiColour(LABEL_TEXT_COLOUR); }),
              0);
    harness.endFrame();
}
