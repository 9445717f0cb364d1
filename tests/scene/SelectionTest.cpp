/*
 * Checks that a selection's member list and the textures on its spheres change together, or stay
 * as they were, as each call promises. One test reads pixels of the shared textures; the others
 * start from four units whose spheres carry ownTexture, so a sphere still showing that texture has
 * not been repainted. AddToSelection and ClearSelection work on both the list and the paint, while
 * the selection's own append and clear work on the list alone. Textures are compared by pointer,
 * not by colour.
 */
#include "model/Selection.h"

#include "scene/Layout.h"
#include "scene/SpherePainting.h"
#include "support/IrrlichtFixture.h"

#include <functional>
#include <memory>
#include <vector>

using irr::video::ITexture;

namespace {

// The texture on layer 0 when every material of the sphere carries the same one; null otherwise.
ITexture* paintedTexture(const Node& unit) {
    // The sphere node is used unconditionally, so pass only units that have one; for withoutSphere
    // the tests check the null sceneNode itself.
    ITexture* texture = unit.sceneNode->getMaterial(0).getTexture(0);
    for (irr::u32 i = 1; i < unit.sceneNode->getMaterialCount(); ++i) {
        if (unit.sceneNode->getMaterial(i).getTexture(0) != texture) {
            // A sphere painted on only some of its materials ends here, and null then fails the
            // comparison with any real texture.
            return nullptr;
        }
    }
    return texture;
}

irr::video::SColor centrePixel(ITexture* texture) {
    const auto* pixels = static_cast<const irr::u8*>(texture->lock(irr::video::ETLM_READ_ONLY));
    // The pitch is the length of a row in bytes. With 32 bits a pixel and a pitch of 512, pixel
    // (64, 64) lies at 64 * 512 + 64 * 32 / 8 = 33024.
    const irr::u32 offset = 64 * texture->getPitch() +
                            64 * irr::video::IImage::getBitsPerPixelFromFormat(texture->getColorFormat()) / 8;
    irr::video::SColor colour;
    // The colour is copied out and converted from the texture's format while the lock still holds,
    // because the pixel pointer is not valid after unlock.
    colour.setData(pixels + offset, texture->getColorFormat());
    texture->unlock();
    return colour;
}

} // namespace

class ColourTexturesTest : public IrrlichtFixture {};

TEST_F(ColourTexturesTest, SharedTexturesAreFilledWithTheirColours) {
    ColourTextures textures = createColourTextures(driver);
    // Colours are written as alpha, red, green, blue: 0xFFFFA616 is opaque with red 255, green 166
    // and blue 22.
    const struct {
        ITexture* texture;
        irr::u32 colour;
    } cases[] = {{textures.SelectedTexture, 0xFFFFA616},
                 {textures.PlainTexture, 0xFF1692FF},
                 {textures.FocusFilterTexture, 0xFF169216},
                 {textures.HoverTexture, 0xFF8BC9FF},
                 {textures.HoverSelectedTexture, 0xFFFFC98B}};
    for (const auto& c : cases) {
        // A null texture has to end the test here, since the next lines dereference it.
        ASSERT_NE(c.texture, nullptr);
        EXPECT_EQ(c.texture->getSize(), irr::core::dimension2du(128, 128));
        // Irrlicht gives this name to a render target texture that is created without one.
        EXPECT_EQ(c.texture->getName().getPath(), "rt");
        const irr::video::SColor expected(c.colour);
        const irr::video::SColor actual = centrePixel(c.texture);
        // The software renderer may keep fewer bits per channel.
        EXPECT_NEAR(actual.getRed(), expected.getRed(), 8) << std::hex << c.colour;
        // A channel cut to five bits loses at most 7: green 166 becomes 160, which is 6 away and
        // within the tolerance.
        EXPECT_NEAR(actual.getGreen(), expected.getGreen(), 8) << std::hex << c.colour;
        EXPECT_NEAR(actual.getBlue(), expected.getBlue(), 8) << std::hex << c.colour;
    }
}

class SelectionTest : public IrrlichtFixture {
  protected:
    void SetUp() override {
        IrrlichtFixture::SetUp();
        textures = createColourTextures(driver);
        // Separate from textures.PlainTexture, so the pointer tells a sphere never painted from
        // one painted plain.
        ownTexture = SolidTexture(driver, PLAIN_COLOUR);
        for (int i = 0; i < 4; ++i) {
            units.push_back(std::make_unique<Node>());
            units.back()->id = i + 1;
            // A fatal failure in SetUp keeps the test body from running, so the tests can rely on
            // all four spheres.
            ASSERT_TRUE(CreateUnitSphere(units.back().get(), smgr, irr::core::vector3df(0.0f), ownTexture));
        }
        withoutSphere.id = 99;
    }

    // Indices start at 0 and ids at 1, so unit(2) has id 3.
    Node* unit(int i) { return units[i].get(); }
    std::vector<Node*> members(const Selection& selection) const {
        return std::vector<Node*>(selection.begin(), selection.end());
    }

    ColourTextures textures;
    ITexture* ownTexture = nullptr;
    // Each node has its own allocation, so the pointers held by selections stay valid when this
    // vector grows.
    std::vector<std::unique_ptr<Node>> units;
    Node withoutSphere;
};

TEST_F(SelectionTest, AddPaintsSelectedAndKeepsInsertionOrder) {
    Selection selection;
    EXPECT_TRUE(selection.empty());
    EXPECT_FALSE(SelectionContains(selection, unit(0)->sceneNode));

    AddToSelection(selection, unit(2), textures);
    AddToSelection(selection, unit(0), textures);

    // The third unit was added first and stays first, so the order is that of adding, not of ids.
    EXPECT_EQ(members(selection), (std::vector<Node*>{unit(2), unit(0)}));
    EXPECT_EQ(selection.count(), 2u);
    EXPECT_TRUE(SelectionContains(selection, unit(0)->sceneNode));
    EXPECT_TRUE(SelectionContains(selection, unit(2)->sceneNode));
    EXPECT_FALSE(SelectionContains(selection, unit(1)->sceneNode));
    EXPECT_EQ(paintedTexture(*unit(2)), textures.SelectedTexture);
    EXPECT_EQ(paintedTexture(*unit(0)), textures.SelectedTexture);
    EXPECT_EQ(paintedTexture(*unit(1)), ownTexture);
}

TEST_F(SelectionTest, AddingAMemberAgainChangesNothing) {
    Selection selection;
    AddToSelection(selection, unit(0), textures);
    AddToSelection(selection, unit(1), textures);
    // A texture that adding would not choose: if the second add painted again, SelectedTexture
    // would replace it and show up below.
    paintSphere(unit(0)->sceneNode, textures.HoverSelectedTexture);
    const uint64_t version = selection.version;

    AddToSelection(selection, unit(0), textures);

    EXPECT_EQ(members(selection), (std::vector<Node*>{unit(0), unit(1)}));
    EXPECT_EQ(selection.version, version);
    EXPECT_EQ(paintedTexture(*unit(0)), textures.HoverSelectedTexture);
}

TEST_F(SelectionTest, ClearPaintsEveryMemberPlainThenEmpties) {
    Selection selection;
    AddToSelection(selection, unit(0), textures);
    AddToSelection(selection, unit(3), textures);

    ClearSelection(selection, textures);

    EXPECT_TRUE(selection.empty());
    EXPECT_FALSE(SelectionContains(selection, unit(0)->sceneNode));
    // Clearing paints the shared plain texture; it does not bring back the texture the sphere had
    // before it was selected.
    EXPECT_EQ(paintedTexture(*unit(0)), textures.PlainTexture);
    EXPECT_EQ(paintedTexture(*unit(3)), textures.PlainTexture);
    EXPECT_EQ(paintedTexture(*unit(1)), ownTexture);
}

TEST_F(SelectionTest, OnlyAChangeOfTextureCountsAsARepaintAndListsTheSphere) {
    Selection selection;
    AddToSelection(selection, unit(2), textures);
    // The first add has already counted a repaint, so the record is reset to make the steps count
    // from zero.
    textures.repaints = 0;
    textures.repainted.clear();
    const auto spheres = [this](std::vector<int> indices) {
        std::vector<irr::scene::ISceneNode*> nodes;
        for (const int index : indices) {
            nodes.push_back(unit(index)->sceneNode);
        }
        return nodes;
    };
    // The expected counts and lists add up over the steps, so their order matters. Selecting unit
    // 0 gives 1, making unit 1 plain gives 2, and clearing repaints members 2 and 0 in insertion
    // order, which gives 4.
    const struct {
        const char* step;
        std::function<void()> paint;
        unsigned long repaints;
        std::vector<irr::scene::ISceneNode*> repainted;
    } steps[] = {
        {"selecting", [&] { AddToSelection(selection, unit(0), textures); }, 1, spheres({0})},
        {"selecting again", [&] { AddToSelection(selection, unit(0), textures); }, 1, spheres({0})},
        {"painting the same state", [&] { paintSphere(unit(0)->sceneNode, textures, SphereState{true}); }, 1,
         spheres({0})},
        {"painting no sphere", [&] { paintSphere(nullptr, textures, SphereState{true}); }, 1, spheres({0})},
        {"a sphere in a texture of its own made plain",
         [&] { paintSphere(unit(1)->sceneNode, textures, {}); }, 2, spheres({0, 1})},
        {"clearing", [&] { ClearSelection(selection, textures); }, 4, spheres({0, 1, 2, 0})},
        {"clearing nothing", [&] { ClearSelection(selection, textures); }, 4, spheres({0, 1, 2, 0})},
    };
    for (const auto& s : steps) {
        s.paint();
        EXPECT_EQ(textures.repaints, s.repaints) << s.step;
        EXPECT_EQ(textures.repainted, s.repainted) << s.step;
    }
}

TEST_F(SelectionTest, ClearOnAnEmptySelectionDoesNothing) {
    Selection selection;
    ClearSelection(selection, textures);
    EXPECT_TRUE(selection.empty());
    // Clearing an empty selection is no change, so the version must not move.
    EXPECT_EQ(selection.version, 0u);
    for (const auto& u : units) {
        EXPECT_EQ(paintedTexture(*u), ownTexture);
    }
}

TEST_F(SelectionTest, PlainAppendAndClearNeitherTestNorPaint) {
    Selection selection;
    selection.append(unit(1));
    selection.append(unit(1));
    // Append keeps duplicates, unlike AddToSelection.
    EXPECT_EQ(members(selection), (std::vector<Node*>{unit(1), unit(1)}));
    EXPECT_EQ(paintedTexture(*unit(1)), ownTexture);

    AddToSelection(selection, unit(2), textures);
    selection.clear();

    EXPECT_TRUE(selection.empty());
    // The sphere still looks selected after the plain clear; only ClearSelection repaints it.
    EXPECT_EQ(paintedTexture(*unit(2)), textures.SelectedTexture);
    EXPECT_EQ(paintedTexture(*unit(1)), ownTexture);
}

TEST_F(SelectionTest, UnitsWithoutSphereAreNeverPainted) {
    Selection selection;
    AddToSelection(selection, &withoutSphere, textures);
    EXPECT_TRUE(selection.empty());

    // The filter's append takes every match; clearing must step over the missing sphere.
    selection.append(&withoutSphere);
    // Appended after the unit without a sphere, so a clearing that stopped at the null node would
    // leave this one unpainted.
    selection.append(unit(0));
    ClearSelection(selection, textures);

    EXPECT_TRUE(selection.empty());
    EXPECT_EQ(withoutSphere.sceneNode, nullptr);
    EXPECT_EQ(paintedTexture(*unit(0)), textures.PlainTexture);
}
