/*
 * Checks how a grid node turns its layers' settings into line geometry, a bounding box, a plane
 * for picking and drawn primitives. The tests write settings straight into the entries of Grids
 * and then call OnRegisterSceneNode or draw a frame, because that is when dirty layers are built.
 * The helpers read a layer's vertex and index buffers back as lines, so expectations can be put as
 * X and Z positions. Layers also affect each other: a visible layer of wider spacing takes over
 * the lines it shares with a narrower one.
 */
#include "scene/CGridSceneNode.h"

#include "support/IrrlichtFixture.h"

#include <cmath>
#include <set>
#include <vector>

using irr::core::aabbox3df;
using irr::core::vector3df;

namespace {

struct Line {
    vector3df from;
    vector3df to;
};

std::vector<Line> linesOf(const SGrid& grid) {
    irr::scene::IVertexBuffer& vertices = grid.MeshBuffer->getVertexBuffer();
    irr::scene::IIndexBuffer& indices = grid.MeshBuffer->getIndexBuffer();
    std::vector<Line> lines;
    // Two indices make one line. Writing the bound as i + 1 < size keeps the unsigned arithmetic
    // sound for an empty buffer, which yields no lines.
    for (irr::u32 i = 0; i + 1 < indices.size(); i += 2) {
        lines.push_back({vertices[indices[i]].Pos, vertices[indices[i + 1]].Pos});
    }
    return lines;
}

// Positions of the lines that run along Z (fixed X) or along X (fixed Z).
std::vector<float> xPositions(const SGrid& grid) {
    std::vector<float> positions;
    for (const Line& line : linesOf(grid)) {
        // Exact comparison is enough, as both ends of a line along Z are expected to carry the
        // very same X value.
        if (line.from.X == line.to.X) {
            positions.push_back(line.from.X);
        }
    }
    return positions;
}
std::vector<float> zPositions(const SGrid& grid) {
    std::vector<float> positions;
    for (const Line& line : linesOf(grid)) {
        if (line.from.Z == line.to.Z) {
            positions.push_back(line.from.Z);
        }
    }
    return positions;
}

irr::u32 vertexCount(const SGrid& grid) {
    return grid.MeshBuffer->getVertexBuffer().size();
}

bool onLattice(float position, float spacing) {
    // Measures how far the position is from the nearest whole multiple of the spacing, in units of
    // the spacing. With a spacing of 64, 72 gives 1.125 and is 0.125 off, so it fails; -128 gives
    // -2 and passes.
    return std::fabs(position / spacing - std::round(position / spacing)) < 1e-4f;
}

} // namespace

class GridSceneNodeTest : public IrrlichtFixture {
  protected:
    // A node owned by the scene root alone, as the program keeps it.
    CGridSceneNode* grid(irr::u32 layers) {
        auto* node = new CGridSceneNode(smgr->getRootSceneNode(), smgr, 7, layers);
        // The parent took a reference of its own when the node was constructed, so this gives up
        // the one from new. The returned pointer stays valid as long as the node remains under the
        // root, and tests must not drop it again.
        node->drop();
        return node;
    }
};

TEST_F(GridSceneNodeTest, NewNodeHoldsDirtyDefaultLayers) {
    CGridSceneNode* node = grid(2);
    EXPECT_EQ(node->getParent(), smgr->getRootSceneNode());
    EXPECT_EQ(node->getID(), 7);
    EXPECT_EQ(node->getAutomaticCulling(), irr::scene::EAC_FRUSTUM_BOX);
    // Until a layer has been built the node reports this unit cube in place of a real extent.
    EXPECT_EQ(node->getBoundingBox(), aabbox3df(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(node->getMaterialCount(), 2u);
    ASSERT_EQ(node->Grids.size(), 2u);
    for (irr::u32 i = 0; i < 2; ++i) {
        const SGrid& layer = node->Grids[i];
        EXPECT_TRUE(layer.Visible);
        EXPECT_EQ(layer.Alignment, 0u);
        EXPECT_EQ(layer.Spacing, 8.0f);
        EXPECT_EQ(layer.Size, irr::core::dimension2df(2048.0f, 2048.0f));
        EXPECT_EQ(layer.Offset, vector3df(0.0f));
        EXPECT_EQ(layer.Color, irr::video::SColor(0x96323232));
        EXPECT_TRUE(layer.IsDirty);
        EXPECT_TRUE(layer.BoxDirty);
        // Constructing the node builds no geometry; the buffers fill on the first
        // OnRegisterSceneNode.
        EXPECT_EQ(vertexCount(layer), 0u);

        const irr::video::SMaterial& material = node->getMaterial(i);
        // Compares addresses, not values: the node hands out the material inside the layer's mesh
        // buffer, so a change made through getMaterial reaches the layer itself.
        EXPECT_EQ(&material, &layer.MeshBuffer->getMaterial());
        EXPECT_FALSE(material.Wireframe);
        EXPECT_FALSE(material.Lighting);
        EXPECT_EQ(material.Thickness, 0.1f);
        EXPECT_FALSE(material.FogEnable);
        EXPECT_TRUE(material.ZWriteEnable);
        EXPECT_EQ(material.ZBuffer, irr::video::ECFN_LESSEQUAL);
        EXPECT_TRUE(material.BackfaceCulling);
        EXPECT_EQ(material.AntiAliasing, irr::video::EAAM_OFF);
    }
    EXPECT_NE(node->Grids[0].MeshBuffer, node->Grids[1].MeshBuffer);
}

TEST_F(GridSceneNodeTest, DefaultLayerDrawsCentredLinesEvery8) {
    CGridSceneNode* node = grid(1);
    node->OnRegisterSceneNode();

    const SGrid& layer = node->Grids[0];
    EXPECT_FALSE(layer.IsDirty);
    EXPECT_FALSE(layer.BoxDirty);
    // A size of 2048 at a spacing of 8 has 256 gaps and so 257 lines each way. That is 514 lines
    // with two vertices each, 1028 in all.
    EXPECT_EQ(vertexCount(layer), 1028u);
    ASSERT_EQ(layer.MeshBuffer->getIndexBuffer().size(), 1028u);
    // Lines share no vertices, so the last index is simply the number of the last vertex.
    EXPECT_EQ(layer.MeshBuffer->getIndexBuffer()[1027], 1027u);

    const std::vector<float> xs = xPositions(layer);
    const std::vector<float> zs = zPositions(layer);
    ASSERT_EQ(xs.size(), 257u);
    ASSERT_EQ(zs.size(), 257u);
    for (size_t k = 0; k < xs.size(); ++k) {
        // The positions are whole multiples of 8 no larger than 1024, which a float holds exactly,
        // so no tolerance is needed.
        EXPECT_EQ(xs[k], -1024.0f + 8.0f * k);
        EXPECT_EQ(zs[k], -1024.0f + 8.0f * k);
    }
    const std::vector<Line> lines = linesOf(layer);
    // The lines along Z come first, from the lowest X upwards, and the lines along X follow. The
    // first line therefore lies at X = -1024 and the last at Z = 1024.
    EXPECT_EQ(lines.front().from, vector3df(-1024.0f, 0.0f, -1024.0f));
    EXPECT_EQ(lines.front().to, vector3df(-1024.0f, 0.0f, 1024.0f));
    EXPECT_EQ(lines.back().from, vector3df(-1024.0f, 0.0f, 1024.0f));
    EXPECT_EQ(lines.back().to, vector3df(1024.0f, 0.0f, 1024.0f));

    const irr::video::S3DVertex& vertex = layer.MeshBuffer->getVertexBuffer()[5];
    EXPECT_EQ(vertex.Normal, vector3df(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(vertex.Color, irr::video::SColor(0x96323232));
    EXPECT_EQ(vertex.TCoords, irr::core::vector2df(0.0f, 0.0f));

    // A layer is flat, so its box is given half a unit of height above and below the plane.
    const aabbox3df layerBox(-1024.0f, -0.5f, -1024.0f, 1024.0f, 0.5f, 1024.0f);
    EXPECT_EQ(layer.MeshBuffer->getBoundingBox(), layerBox);
    EXPECT_EQ(node->getBoundingBox(), layerBox);
}

TEST_F(GridSceneNodeTest, LayerSettingsShapeTheLines) {
    // With alignment 1 the lines start at the lower edge: -50, -20, 10 and 40, as the next one at
    // 70 would pass the upper edge at 50. With alignment 0 they are counted outwards from the
    // centre: a half size of 50 or 35 holds one whole spacing of 30, which gives -30, 0 and 30. An
    // offset shifts the result, so a depth of 40 around -50 runs from -70 to -30.
    const struct {
        const char* name;
        irr::u32 alignment;
        float spacing;
        irr::core::dimension2df size;
        vector3df offset;
        std::vector<float> xs;
        std::vector<float> zs;
    } cases[] = {
        {"from the lower edge",
         1,
         30.0f,
         {100.0f, 100.0f},
         {0.0f, 0.0f, 0.0f},
         {-50, -20, 10, 40},
         {-50, -20, 10, 40}},
        // Centred lines are trimmed to whole spacings; the lines themselves still span the full size.
        {"centred, trimmed", 0, 30.0f, {100.0f, 70.0f}, {0.0f, 0.0f, 0.0f}, {-30, 0, 30}, {-30, 0, 30}},
        {"offset",
         0,
         10.0f,
         {20.0f, 40.0f},
         {100.0f, 5.0f, -50.0f},
         {90, 100, 110},
         {-70, -60, -50, -40, -30}},
    };
    for (const auto& c : cases) {
        CGridSceneNode* node = grid(1);
        SGrid& layer = node->Grids[0];
        layer.Alignment = c.alignment;
        layer.Spacing = c.spacing;
        layer.Size = c.size;
        layer.Offset = c.offset;
        // The settings have to be in place before this call. A new layer is already dirty, so no
        // flag needs setting here.
        node->OnRegisterSceneNode();

        EXPECT_EQ(xPositions(layer), c.xs) << c.name;
        EXPECT_EQ(zPositions(layer), c.zs) << c.name;
        const float halfWidth = c.size.Width / 2.0f;
        const float halfDepth = c.size.Height / 2.0f;
        for (const Line& line : linesOf(layer)) {
            EXPECT_EQ(line.from.Y, c.offset.Y) << c.name;
            // The two families of lines share one buffer, so the direction decides which axis
            // holds the span to check. In the trimmed case the lines at X = -30, 0 and 30 still
            // run from Z = -35 to 35.
            const bool alongZ = line.from.X == line.to.X;
            EXPECT_EQ(alongZ ? line.from.Z : line.from.X,
                      alongZ ? c.offset.Z - halfDepth : c.offset.X - halfWidth)
                << c.name;
            EXPECT_EQ(alongZ ? line.to.Z : line.to.X,
                      alongZ ? c.offset.Z + halfDepth : c.offset.X + halfWidth)
                << c.name;
        }
        // The box follows the full size and not the outermost lines: in the trimmed case it
        // reaches X = 50 although the last line along Z is at 30.
        EXPECT_EQ(node->getBoundingBox(),
                  aabbox3df(c.offset.X - halfWidth, c.offset.Y - 0.5f, c.offset.Z - halfDepth,
                            c.offset.X + halfWidth, c.offset.Y + 0.5f, c.offset.Z + halfDepth))
            << c.name;
    }
}

TEST_F(GridSceneNodeTest, LayersBeyondTheVertexLimitOrWithoutSpacingStayEmpty) {
    // A spacing of 0.05 would need 40961 lines each way, about 164 thousand vertices. Zero and
    // negative spacings give no usable number of lines at all.
    for (float spacing : {0.05f, 0.0f, -8.0f}) {
        CGridSceneNode* node = grid(1);
        node->Grids[0].Spacing = spacing;
        node->OnRegisterSceneNode();

        EXPECT_EQ(vertexCount(node->Grids[0]), 0u) << spacing;
        // The flag is cleared although nothing was built, so a layer that cannot be built is not
        // tried again on each frame.
        EXPECT_FALSE(node->Grids[0].IsDirty) << spacing;
        // An empty layer adds nothing to the box, which stays at its initial cube instead of
        // growing to the layer's size.
        EXPECT_EQ(node->getBoundingBox(), aabbox3df(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f)) << spacing;
    }
}

TEST_F(GridSceneNodeTest, WiderLayerTakesOverTheLinesItShares) {
    // Runs with the wide layer in either slot, since the spacing decides which layer gives way and
    // not the order in Grids.
    for (bool widerFirst : {false, true}) {
        CGridSceneNode* node = grid(2);
        SGrid& narrow = node->Grids[widerFirst ? 1 : 0];
        SGrid& wide = node->Grids[widerFirst ? 0 : 1];
        wide.Spacing = 64.0f;
        node->OnRegisterSceneNode();

        EXPECT_EQ(vertexCount(wide), 4u * 33u);
        // The wide layer has 2048 / 64 + 1 = 33 lines each way, and every one of them falls on a
        // line of the narrow layer because 64 is a multiple of 8. The narrow layer keeps 257 - 33
        // = 224 each way, and a line in both directions takes four vertices.
        EXPECT_EQ(vertexCount(narrow), 4u * (257u - 33u));
        for (float x : xPositions(narrow)) {
            EXPECT_FALSE(onLattice(x, 64.0f)) << x;
        }
        for (float z : zPositions(narrow)) {
            EXPECT_FALSE(onLattice(z, 64.0f)) << z;
        }
    }
}

TEST_F(GridSceneNodeTest, LayersOfEqualSpacingOrAHiddenWiderLayerLeaveAllLines) {
    CGridSceneNode* equal = grid(2);
    equal->OnRegisterSceneNode();
    // Neither layer is wider than the other, so neither gives way and both hold the full set of
    // lines.
    EXPECT_EQ(vertexCount(equal->Grids[0]), 1028u);
    EXPECT_EQ(vertexCount(equal->Grids[1]), 1028u);

    CGridSceneNode* hidden = grid(2);
    hidden->Grids[1].Spacing = 64.0f;
    hidden->Grids[1].Visible = false;
    hidden->OnRegisterSceneNode();
    // A hidden layer must not take lines over, or gaps would show where nothing is drawn in their
    // place.
    EXPECT_EQ(vertexCount(hidden->Grids[0]), 1028u);
}

TEST_F(GridSceneNodeTest, OneDirtyLayerRebuildsThemAllAndTheBox) {
    CGridSceneNode* node = grid(2);
    node->Grids[1].Spacing = 64.0f;
    node->OnRegisterSceneNode();
    ASSERT_EQ(vertexCount(node->Grids[0]), 4u * 224u);

    // The wide layer moves away; the narrow one must take back its lines although it is not dirty.
    node->Grids[1].Offset = vector3df(32.0f, 10.0f, 0.0f);
    // Writing a field of a layer does not mark it, so whoever changes one has to set the flag as
    // well.
    node->Grids[1].IsDirty = true;
    node->OnRegisterSceneNode();

    // Moved by 32, the wide lines lie at X = -992, -928 and so on up to 1056. The last is beyond
    // the narrow layer's edge at 1024, so 32 lines coincide instead of 33. Z did not move and
    // still loses 33, and the height difference of 10 does not stop the takeover.
    EXPECT_EQ(xPositions(node->Grids[0]).size(), 257u - 32u);
    EXPECT_EQ(zPositions(node->Grids[0]).size(), 224u);
    EXPECT_EQ(node->getBoundingBox(), aabbox3df(-1024.0f, -0.5f, -1024.0f, 1056.0f, 10.5f, 1024.0f));
}

TEST_F(GridSceneNodeTest, PlaneOverTheBoxFeedsTheTriangleSelector) {
    CGridSceneNode* node = grid(2);
    node->Grids[1].Offset = vector3df(0.0f, 10.0f, 0.0f);
    node->Grids[1].Size = irr::core::dimension2df(4096.0f, 512.0f);
    node->OnRegisterSceneNode();

    // The union of both layers: the second gives the width of 4096 and the top at 10.5, the first
    // gives the depth of 2048 and the bottom at -0.5.
    const aabbox3df box(-2048.0f, -0.5f, -1024.0f, 2048.0f, 10.5f, 1024.0f);
    ASSERT_EQ(node->getBoundingBox(), box);
    irr::scene::IVertexBuffer& corners = node->PlaneBuffer->getVertexBuffer();
    ASSERT_EQ(corners.size(), 4u);
    // The plane lies halfway up the box, at (-0.5 + 10.5) / 2 = 5, and covers its whole width and
    // depth.
    EXPECT_EQ(corners[0].Pos, vector3df(-2048.0f, 5.0f, -1024.0f));
    EXPECT_EQ(corners[1].Pos, vector3df(-2048.0f, 5.0f, 1024.0f));
    EXPECT_EQ(corners[2].Pos, vector3df(2048.0f, 5.0f, -1024.0f));
    EXPECT_EQ(corners[3].Pos, vector3df(2048.0f, 5.0f, 1024.0f));
    EXPECT_EQ(corners[0].Color, irr::video::SColor(0x800000FF));
    irr::scene::IIndexBuffer& indices = node->PlaneBuffer->getIndexBuffer();
    ASSERT_EQ(indices.size(), 6u);
    // Two triangles that share the diagonal between corners 1 and 2.
    const irr::u32 expected[] = {0, 1, 2, 2, 1, 3};
    for (irr::u32 i = 0; i < 6; ++i) {
        EXPECT_EQ(indices[i], expected[i]);
    }
    EXPECT_FALSE(node->PlaneBuffer->getMaterial().BackfaceCulling);
    EXPECT_FALSE(node->PlaneBuffer->getMaterial().Lighting);

    irr::scene::ITriangleSelector* selector = node->getTriangleSelector();
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->getTriangleCount(), 2);
    // The node holds the only reference, so a caller that wants to keep the selector has to grab
    // it.
    EXPECT_EQ(selector->getReferenceCount(), 1);
    // The plane itself is no material of the node.
    EXPECT_EQ(node->getMaterialCount(), 2u);

    node->OnRegisterSceneNode();
    EXPECT_EQ(node->getTriangleSelector(), selector) << "nothing dirty, nothing rebuilt";
}

TEST_F(GridSceneNodeTest, CloneCopiesTheLayersUnderTheSameParent) {
    CGridSceneNode* original = grid(2);
    original->Grids[1].Spacing = 64.0f;
    original->Grids[1].Visible = false;
    original->Grids[1].Color = irr::video::SColor(0xFF00FF00);
    original->getMaterial(1).Thickness = 3.0f;
    // The original is built first, so that the dirty flag and the empty buffer found in the copy
    // below cannot simply be the original's state carried over.
    original->OnRegisterSceneNode();

    // With null for the parent and the manager, the copy falls back on those of the original.
    auto* copy = static_cast<CGridSceneNode*>(original->clone(nullptr, nullptr));

    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, original);
    EXPECT_EQ(copy->getParent(), smgr->getRootSceneNode());
    EXPECT_EQ(copy->getID(), 7);
    EXPECT_EQ(copy->getReferenceCount(), 1) << "the parent holds the only reference";
    ASSERT_EQ(copy->Grids.size(), 2u);
    const SGrid& layer = copy->Grids[1];
    EXPECT_EQ(layer.Spacing, 64.0f);
    EXPECT_FALSE(layer.Visible);
    EXPECT_EQ(layer.Color, irr::video::SColor(0xFF00FF00));
    EXPECT_EQ(copy->getMaterial(1).Thickness, 3.0f);
    EXPECT_NE(layer.MeshBuffer, original->Grids[1].MeshBuffer);
    EXPECT_TRUE(layer.IsDirty);
    EXPECT_EQ(vertexCount(layer), 0u);

    copy->OnRegisterSceneNode();
    // The copied wide layer is hidden like its original, so the first layer keeps all of its 514
    // lines.
    EXPECT_EQ(vertexCount(copy->Grids[0]), 1028u);
}

TEST_F(GridSceneNodeTest, CloneOfAnUnparentedNodeBelongsToTheCaller) {
    auto* original = new CGridSceneNode(nullptr, smgr, 3, 1);
    irr::scene::ISceneNode* copy = original->clone();

    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getParent(), nullptr);
    // No parent holds the copy, so its one reference passes to the caller, who has to drop it just
    // like the original.
    EXPECT_EQ(copy->getReferenceCount(), 1);
    copy->drop();
    original->drop();
}

TEST_F(GridSceneNodeTest, CopiedLayerGetsItsOwnBufferAndRebuilds) {
    SGrid original;
    original.Spacing = 16.0f;
    original.Offset = vector3df(1.0f, 2.0f, 3.0f);
    // Cleared on purpose, so that the set flag in the copy can only come from the copying itself.
    original.IsDirty = false;
    original.MeshBuffer->getMaterial().Thickness = 2.0f;

    const SGrid copy(original);

    EXPECT_NE(copy.MeshBuffer, original.MeshBuffer);
    EXPECT_EQ(copy.MeshBuffer->getReferenceCount(), 1);
    EXPECT_EQ(copy.Spacing, 16.0f);
    EXPECT_EQ(copy.Offset, vector3df(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(copy.MeshBuffer->getMaterial().Thickness, 2.0f);
    EXPECT_TRUE(copy.IsDirty);
}

// The null driver counts the primitives of a frame and, unlike the software one, leaves the terminal alone.
class GridRenderTest : public IrrlichtFixture {
  protected:
    irr::video::E_DRIVER_TYPE driverType() const override { return irr::video::EDT_NULL; }

    // Lines drawn in one frame seen by a camera above the program's grid, looking down on it.
    irr::u32 linesDrawn() {
        // The camera is added once and used again by later calls in the same test, so their counts
        // are taken from the same view.
        if (smgr->getActiveCamera() == nullptr) {
            smgr->addCameraSceneNode(nullptr, vector3df(0.0f), vector3df(0.0f, -3000.0f, 1.0f))
                ->setFarValue(10000.0f);
        }
        driver->beginScene(true, true, irr::video::SColor(0));
        smgr->drawAll();
        driver->endScene();
        // The count is that of the last finished frame, so it must be read after endScene.
        return driver->getPrimitiveCountDrawn(0);
    }
};

TEST_F(GridRenderTest, ProgramGridIsBuiltOnItsFirstFrameAndDrawn) {
    CGridSceneNode* node = addProgramGrid(smgr);

    EXPECT_EQ(node->getParent(), smgr->getRootSceneNode());
    EXPECT_EQ(node->getReferenceCount(), 1);
    EXPECT_EQ(node->getID(), -1);
    EXPECT_TRUE(node->isDebugObject());
    EXPECT_EQ(node->getPosition(), vector3df(0.0f, -3000.0f, 0.0f));
    EXPECT_EQ(node->getScale(), vector3df(20.0f));
    ASSERT_EQ(node->Grids.size(), 1u);
    // The node is still unbuilt when it is handed over, so settings changed before the first frame
    // take effect without marking anything.
    EXPECT_TRUE(node->Grids[0].IsDirty);

    EXPECT_EQ(linesDrawn(), 514u);
    EXPECT_EQ(vertexCount(node->Grids[0]), 1028u);
    // The scale of 20 stretches the half size of 1024 to 20480 and the half unit of height to 10,
    // around Y = -3000.
    EXPECT_EQ(node->getTransformedBoundingBox(),
              aabbox3df(-20480.0f, -3010.0f, -20480.0f, 20480.0f, -2990.0f, 20480.0f));
}

TEST_F(GridRenderTest, OnlyVisibleLayersAreDrawn) {
    CGridSceneNode* node = addProgramGrid(smgr);
    // The added layers start with the default settings and dirty, so the first frame builds them
    // together with the first layer.
    node->Grids.resize(3);
    node->Grids[1].Spacing = 64.0f;
    node->Grids[2].Spacing = 0.05f;
    EXPECT_EQ(linesDrawn(), 448u + 66u)
        << "the wide layer, the rest of the narrow one, nothing of the dense one";

    // No layer is marked dirty here: visibility is also looked at when drawing, and the wide layer
    // already holds its 2 * 33 lines.
    node->Grids[0].Visible = false;
    EXPECT_EQ(linesDrawn(), 66u);

    node->setVisible(false);
    EXPECT_EQ(linesDrawn(), 0u);
}
