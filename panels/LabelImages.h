#pragma once

// Labels drawn as one picture each. A software renderer fills a label's backdrop and then each of its
// letters, every one a pair of small triangles it walks at a loss; a picture of the label, backdrop and
// letters blended once on this side, costs it one pair for the whole label. The pictures are kept in one
// texture of the GUI renderer and made again only for names not seen lately.

#include <imgui.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

// A letter of a text as Dear ImGui lays it out: its place in the picture and in the font's texture, texel
// for pixel.
struct GlyphPlacement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int atlasX = 0;
    int atlasY = 0;
};

// The font's texture as Dear ImGui builds it: four bytes a texel, the coverage in the fourth.
struct FontAtlasPixels {
    const unsigned char* rgba = nullptr;
    int width = 0;
    int height = 0;
};

// The label's picture, four bytes a pixel (red, green, blue, alpha), row by row: the backdrop colour over
// the whole of it and the text colour over it where the letters cover. Drawn with the usual blending over
// whatever lies behind, it gives what the backdrop and then the letters drawn over it give, to within
// rounding. Colours are 0xAARRGGBB.
std::vector<unsigned char> ComposeLabelImage(int width, int height, unsigned backdropArgb, unsigned textArgb,
                                             const std::vector<GlyphPlacement>& glyphs,
                                             const FontAtlasPixels& atlas);

// Where the GUI renderer keeps the pictures: a texture, and a way to fill part of it before the frame is
// drawn.
class LabelTexture {
  public:
    virtual ~LabelTexture() = default;
    virtual ImTextureID texture() const = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Copies `rgba`, width × height pixels, to the texture at (x, y), before the GUI is next drawn.
    virtual void put(int x, int y, int width, int height, std::vector<unsigned char> rgba) = 0;
};

// A label's picture in the texture.
struct LabelSlot {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Which names have a picture in the texture, and where. The pictures lie in rows as high as a label, left
// to right. When no row has room, every picture is forgotten, unless one is already drawn this frame: then
// the label gets none, and the next frame starts afresh.
class LabelImageCache {
  public:
    LabelImageCache(int textureWidth, int textureHeight);

    // Call before the frame's first label. `fontTexture` is the font's texture; when it changes, the letters
    // may have, and every picture is forgotten.
    void startFrame(ImTextureID fontTexture);
    // The picture kept for `key`, marked as drawn this frame.
    std::optional<LabelSlot> find(const std::string& key);
    // Room for a new picture of that size, for `key`, marked as drawn this frame; none when it cannot fit.
    std::optional<LabelSlot> place(const std::string& key, int width, int height);

  private:
    struct Row {
        int y = 0;
        int height = 0;
        int used = 0;
    };
    std::optional<LabelSlot> fit(int width, int height);
    void forgetAll();

    int textureWidth;
    int textureHeight;
    std::map<std::string, LabelSlot> kept;
    std::vector<Row> rows;
    bool drawnThisFrame = false;
    bool forgetNextFrame = false;
    ImTextureID fontTexture = nullptr;
};

// The texture and which pictures it holds.
struct LabelPictures {
    explicit LabelPictures(LabelTexture& texture)
        : texture(texture), cache(texture.width(), texture.height()) {}
    LabelTexture& texture;
    LabelImageCache cache;
};
