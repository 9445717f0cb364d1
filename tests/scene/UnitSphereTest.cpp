/*
 * Checks unit spheres from the arithmetic of their meshes up to finished pictures. The plain tests
 * feed numbers or hand-made materials to free functions that choose a tessellation, lay out rings,
 * find the highlight and judge textures. UnitSphereCountTest puts spheres in front of a camera at
 * the origin and compares the primitives a frame draws with the index counts of meshes built on
 * their own, so a wrong level, a missed cull or a sphere drawn twice shows up as a number.
 * UnitSpherePictureTest renders two matching sets of spheres, full and adaptive, and compares
 * their pixels. State read from the batch or from a sphere's look describes the frame drawn last,
 * so these tests draw a frame before they read it.
 */
#include "scene/CUnitSphereSceneNode.h"

#include "model/Node.h"
#include "scene/ColourTextures.h"
#include "scene/Layout.h"
#include "scene/OrbitCamera.h"
#include "scene/SpherePainting.h"
#include "support/IrrlichtFixture.h"
#include "support/MeshWinding.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <vector>

using namespace irr;

namespace {

constexpr float PI_F = 3.14159265f;

// Triangles of the mesh drawn for a sphere without shine, facing the eye.
u32 trianglesFacing(u32 segments) {
    // Built with no cap rings and a half rim, the shape SphereMeshFor gives without shine. That
    // matches what the null driver draws, as it has no lights to ask for a cap. The mesh belongs
    // to the caller, hence the drop once the indices are counted.
    scene::IMesh* mesh =
        CreateFacingSphereMesh(10.0f, segments, SphereLatitudes(segments, 0, ESphereRim::Half));
    const u32 triangles = mesh->getMeshBuffer(0)->getIndexCount() / 3;
    mesh->drop();
    return triangles;
}

} // namespace

// Neighbouring cases pin the thresholds. At shine 2 the cap appears between 7 and 8 pixels; at 12
// pixels it appears between shine 0.04 and 0.05. Wherever there are cap rings the rim is tilted,
// and without them it stays at half, whatever the size.
TEST(SphereMesh, SegmentsFollowTheOutlineAndShineAsksForACapOnlyOnSpheresLargeEnoughToShowIt) {
    const struct {
        float pixels;
        float shine;
        u32 segments;
        u32 capRings;
        ESphereRim rim;
    } cases[] = {{1.0f, 2.0f, 4, 0, ESphereRim::Half},      {3.0f, 0.0f, 6, 0, ESphereRim::Half},
                 {7.0f, 2.0f, 8, 0, ESphereRim::Half},      {8.0f, 2.0f, 8, 1, ESphereRim::Tilted},
                 {12.0f, 0.0f, 10, 0, ESphereRim::Half},    {12.0f, 0.04f, 10, 0, ESphereRim::Half},
                 {12.0f, 0.05f, 10, 2, ESphereRim::Tilted}, {25.0f, 2.0f, 16, 4, ESphereRim::Tilted},
                 {150.0f, 0.0f, 32, 0, ESphereRim::Half},   {150.0f, 2.0f, 32, 8, ESphereRim::Tilted},
                 {300.0f, 2.0f, 50, 8, ESphereRim::Tilted}};
    for (const auto& c : cases) {
        // The mesh holds a level, an index into SPHERE_LEVELS, and not the segment count itself,
        // so the table is asked for the segments.
        const SSphereMesh mesh = SphereMeshFor(c.pixels, c.shine);
        EXPECT_EQ(SPHERE_LEVELS[mesh.Level].Segments, c.segments) << c.pixels << " pixels, shine " << c.shine;
        EXPECT_EQ(mesh.CapRings, c.capRings) << c.pixels << " pixels, shine " << c.shine;
        EXPECT_EQ(mesh.Rim, c.rim) << c.pixels << " pixels, shine " << c.shine;
    }
}

// The number of latitudes is the pole, plus the cap rings, plus the steps from there to the rim.
// With 8 segments, one cap ring and a rim at 120 degrees, the 96 degrees below the cap need three
// steps to stay within 45 each, which makes 1 + 1 + 3 = 5.
TEST(SphereLatitudes, EvenCapThenStepsNoWiderThanASegmentToTheRim) {
    const struct {
        u32 segments;
        u32 capRings;
        ESphereRim rim;
        float end;
        size_t count;
    } cases[] = {
        {4, 0, ESphereRim::Half, PI_F / 2.0f, 2},            // the pole and the rim: a pyramid
        {6, 0, ESphereRim::Half, PI_F / 2.0f, 3},            // two steps of 45 for segments of 60
        {8, 1, ESphereRim::Tilted, PI_F * 2.0f / 3.0f, 5},   // 24, then 96 in three steps of 32
        {12, 4, ESphereRim::Tilted, PI_F * 2.0f / 3.0f, 9},  // four of 6, then four of 24
        {16, 2, ESphereRim::Whole, PI_F, 10},                // two of 12, then seven of 22.3
        {50, 8, ESphereRim::Tilted, PI_F * 2.0f / 3.0f, 23}, // eight of 3, then fourteen of 6.9
    };
    for (const auto& c : cases) {
        const std::vector<float> latitudes = SphereLatitudes(c.segments, c.capRings, c.rim);
        // A wrong count ends the test here, as the checks below index the vector by cap ring and
        // read both its ends.
        ASSERT_EQ(latitudes.size(), c.count) << c.segments << " segments, " << c.capRings << " cap rings";
        EXPECT_EQ(latitudes.front(), 0.0f);
        EXPECT_NEAR(latitudes.back(), c.end, 1e-5f);
        if (c.capRings > 0) {
            // Latitude 0 is the pole, so the ring with the index capRings is the one that closes
            // the cap.
            EXPECT_NEAR(latitudes[c.capRings], SHINE_CAP, 1e-5f);
        }
        // The angle between two neighbouring corners on the equator, 45 degrees for 8 segments. It
        // is the widest step allowed from ring to ring below the cap.
        const float segment = 2.0f * PI_F / static_cast<float>(c.segments);
        for (size_t i = 1; i < latitudes.size(); ++i) {
            const float step = latitudes[i] - latitudes[i - 1];
            // Used just for the rings of the cap. Without cap rings the branch that reads it is
            // not entered, since i starts at 1.
            const float expected = SHINE_CAP / static_cast<float>(c.capRings);
            if (i <= c.capRings) {
                EXPECT_NEAR(step, expected, 1e-5f) << c.segments << " segments, ring " << i;
            } else {
                EXPECT_GT(step, 0.0f) << c.segments << " segments, ring " << i;
                // The tolerance is needed where a step is as wide as a segment: 4 segments with a
                // half rim take one step of 90 degrees, and a segment is 90 degrees too.
                EXPECT_LE(step, segment + 1e-5f) << c.segments << " segments, ring " << i;
            }
        }
    }
}

// Every face looks outwards with the winding of Irrlicht's own sphere, and every corner lies on the sphere
// with its normal pointing straight out; the faces meet edge to edge, leaving open only the rim, unless the
// mesh reaches the far pole.
TEST(FacingSphereMesh, WindsAndPointsAsIrrlichtsSphere) {
    // The null driver is enough here, since the mesh is built and examined in memory and nothing
    // is drawn. The mesh is dropped before the device that made it.
    IrrlichtDevice* device = createDevice(video::EDT_NULL);
    scene::IMesh* stock = device->getSceneManager()->getGeometryCreator()->createSphereMesh(10.0f, 16, 8);
    // Irrlicht's sphere closes its poles with flat triangles, which face nowhere.
    const auto [stockOut, stockIn] = windingOf(stock->getMeshBuffer(0));
    // One of the two counts has to be zero for the stock sphere to define a winding at all. Which
    // of them is zero is remembered and decides below what the facing meshes must not have.
    ASSERT_TRUE(stockOut == 0 || stockIn == 0) << stockOut << " outwards, " << stockIn << " inwards";
    stock->drop();
    device->drop();

    // From the smallest mesh without a cap to a closed one, so that the pole, the seam between cap
    // and wider steps, the open rim and the far pole are all met.
    const struct {
        u32 segments;
        u32 capRings;
        ESphereRim rim;
    } cases[] = {{4, 0, ESphereRim::Half},
                 {12, 2, ESphereRim::Tilted},
                 {16, 4, ESphereRim::Tilted},
                 {40, 8, ESphereRim::Whole}};
    for (const auto& c : cases) {
        const std::vector<float> latitudes = SphereLatitudes(c.segments, c.capRings, c.rim);
        scene::IMesh* mesh = CreateFacingSphereMesh(10.0f, c.segments, latitudes);
        const scene::IMeshBuffer* buffer = mesh->getMeshBuffer(0);
        const bool closed = c.rim == ESphereRim::Whole;
        // Each edge is met once each way round, but for those of an open mesh's last ring.
        const auto* indices = buffer->getIndices();
        const auto* corners = static_cast<const video::S3DVertex*>(buffer->getVertices());
        // Keyed by direction, from one corner to the next. The triangle 0, 1, 2 adds 0-1, 1-2 and
        // 2-0; a neighbour wound the same way runs along the shared edge in the opposite
        // direction, so it adds 1-0 and not a second 0-1. A count of two means a doubled or
        // reversed triangle.
        std::map<std::pair<u16, u16>, int> edges;
        for (u32 i = 0; i < buffer->getIndexCount(); i += 3) {
            for (u32 k = 0; k < 3; ++k) {
                // The remainder closes the triangle: for k = 2 the next corner is index 0 of the
                // same three.
                ++edges[{indices[i + k], indices[i + (k + 1) % 3]}];
            }
        }
        int rimEdges = 0;
        for (const auto& [edge, count] : edges) {
            EXPECT_EQ(count, 1) << c.segments << " segments: edge " << edge.first << "-" << edge.second;
            // An edge whose opposite is missing belongs to a single triangle, so the surface ends
            // there.
            if (edges.count({edge.second, edge.first}) == 0) {
                ++rimEdges;
                // The normal has length one and the pole is +Y, so the normal's Y is the cosine of
                // the corner's latitude. A hole anywhere above the rim would give an angle smaller
                // than the last latitude.
                EXPECT_NEAR(std::acos(corners[edge.first].Normal.Y), latitudes.back(), 1e-4f);
                EXPECT_NEAR(std::acos(corners[edge.second].Normal.Y), latitudes.back(), 1e-4f);
            }
        }
        // An open mesh ends in one full ring, which has as many edges as corners. A closed mesh
        // may leave no edge unmatched, the far pole included.
        EXPECT_EQ(rimEdges, closed ? 0 : static_cast<int>(RingCorners(c.segments, latitudes.back())));
        // Flat triangles fall into neither count, so the sum reaches the number of triangles just
        // when there are none of them.
        const auto [out, in] = windingOf(buffer);
        EXPECT_EQ(out + in, static_cast<int>(buffer->getIndexCount() / 3)) << "no flat triangles";
        // If the stock sphere has no triangles facing outwards by this measure, the mesh may not
        // have them either, and the same goes for inwards. Comparing with the stock sphere avoids
        // fixing which winding the driver takes for the front.
        EXPECT_EQ(stockOut == 0 ? out : in, 0) << c.segments << " segments";
        const auto* vertices = static_cast<const video::S3DVertex*>(buffer->getVertices());
        for (u32 i = 0; i < buffer->getVertexCount(); ++i) {
            EXPECT_NEAR(vertices[i].Pos.getLength(), 10.0f, 1e-4f);
            // For a sphere around the origin the position divided by the radius is the unit
            // normal.
            EXPECT_TRUE(vertices[i].Normal.equals(vertices[i].Pos / 10.0f, 1e-5f));
        }
        EXPECT_TRUE(vertices[0].Normal.equals(core::vector3df(0.0f, 1.0f, 0.0f))) << "the pole is +Y";
        mesh->drop();
    }
}

// Blown up to straddle the round outline, a mesh's outline has corners standing out as far as its flats
// sink in. No ring's flats may sink below its circle further than that, and a ring with a corner fewer would:
// the outline keeps every corner, rings nearer the pole make do with fewer.
TEST(RingCorners, AsFewAsKeepEachRingAsCloseToItsCircleAsTheOutline) {
    for (const u32 segments : {4u, 8u, 16u, 50u}) {
        // On a circle of radius 1, the flats of a polygon with n corners lie at cos(pi / n).
        // Scaling by this factor makes the corners stand out as far as the flats sink in. For 4
        // segments it is 2 / 1.7071 = 1.1716: the corners reach 0.1716 beyond the circle and the
        // flats, at 1.1716 * 0.7071 = 0.8284, fall 0.1716 short.
        const double blowUp = 2.0 / (1.0 + std::cos(PI_F / segments));
        // How far the flats of a ring lie inside its circle, in sphere radii. A ring's circle has
        // the radius sin(latitude), so the same number of corners sinks less near the pole, and
        // fewer corners will do there.
        const auto sink = [&](float latitude, u32 corners) {
            return std::sin(latitude) * (1.0 - blowUp * std::cos(PI_F / corners));
        };
        EXPECT_EQ(RingCorners(segments, PI_F / 2.0f), segments);
        // Steps of 3 degrees take in 90, the widest ring, and go on beyond it to the rings that
        // tilted and whole meshes have on the far side.
        for (float degrees = 3.0f; degrees < 180.0f; degrees += 3.0f) {
            const float latitude = degrees * PI_F / 180.0f;
            const u32 corners = RingCorners(segments, latitude);
            EXPECT_LE(corners, segments) << segments << " segments at " << degrees;
            // At 90 degrees with all corners kept, the sink equals the limit exactly, so rounding
            // needs the small allowance.
            EXPECT_LE(sink(latitude, corners), blowUp - 1.0 + 1e-6) << segments << " segments at " << degrees;
            // Three corners are the fewest a ring can have, so there the step to one fewer is not
            // tried.
            if (corners > 3) {
                EXPECT_GT(sink(latitude, corners - 1), blowUp - 1.0)
                    << segments << " segments at " << degrees;
            }
        }
    }
    // The first ring of the shine's cap, crowded close to the pole.
    EXPECT_LT(RingCorners(16, SHINE_CAP / 4.0f), 8u);
    // By the rule above, a ring at 3 degrees with 50 segments may sink 0.00099. Fifteen corners
    // sink 0.00109, sixteen 0.00096, so sixteen are enough, well under half of the outline's
    // fifty.
    EXPECT_LT(RingCorners(50, SHINE_CAP / 8.0f), 25u);
}

TEST(SphereShine, LightsAddUpWeakenedByDistanceAndPeakHalfwayToTheBrightest) {
    video::SMaterial material;
    material.Shininess = 50.0f;
    material.SpecularColor = video::SColor(0xFF969696);
    // The specular colour is a grey of 0x96, which is 150 of 255. A white light at full strength
    // therefore gives a brightness of about 0.588.
    const float reflected = 150.0f / 255.0f;
    const core::vector3df centre(0.0f, 0.0f, 100.0f);
    const core::vector3df eye(0.0f, 0.0f, 0.0f);

    // A point light with the program's camera light's reach, 100 units from the sphere's surface.
    video::SLight near;
    near.Type = video::ELT_POINT;
    near.Position = core::vector3df(110.0f, 0.0f, 100.0f);
    // Linear attenuation: the strength is 1 / (distance / 100), which is 1 at 100 units and a
    // tenth at 1000. With a radius of 10 around the centre, the surface nearest the light is at X
    // = 10, and the light at X = 110 is 100 away from it.
    near.Attenuation = core::vector3df(0.0f, 1.0f / 100.0f, 0.0f);
    video::SLight sun;
    sun.Type = video::ELT_DIRECTIONAL;
    sun.Direction = core::vector3df(0.0f, -1.0f, 0.0f);
    sun.SpecularColor = video::SColorf(0.5f, 0.5f, 0.5f);

    const SSphereShine one = SphereShine(material, {near}, centre, 10.0f, eye);
    EXPECT_NEAR(one.Brightness, reflected, 1e-4f);
    // Halfway between the way to the light (+X) and to the eye (-Z).
    EXPECT_NEAR(one.Peak.X, 0.7071f, 1e-3f);
    EXPECT_NEAR(one.Peak.Z, -0.7071f, 1e-3f);

    // The weaker sun is listed first, so a peak taken from the first light and not from the
    // brightest would fail. The brightnesses add up: 0.5 from the sun and 1 from the point light.
    const SSphereShine both = SphereShine(material, {sun, near}, centre, 10.0f, eye);
    EXPECT_NEAR(both.Brightness, 1.5f * reflected, 1e-4f);
    EXPECT_NEAR(both.Peak.X, 0.7071f, 1e-3f) << "the brighter light places the peak";

    // Moving the centre 900 units away along X puts it 1010 from the light and the surface 1000,
    // where a tenth of the strength is left.
    const SSphereShine far =
        SphereShine(material, {near}, centre + core::vector3df(-900.0f, 0.0f, 0.0f), 10.0f, eye);
    EXPECT_NEAR(far.Brightness, reflected / 10.0f, 1e-4f);

    material.Shininess = 0.0f;
    EXPECT_EQ(SphereShine(material, {near}, centre, 10.0f, eye).Brightness, 0.0f);
    // Restored before the lighting is switched off, so that each of the two causes is shown to end
    // the shine on its own.
    material.Shininess = 50.0f;
    material.Lighting = false;
    EXPECT_EQ(SphereShine(material, {near}, centre, 10.0f, eye).Brightness, 0.0f);
}

// The peak is a direction in the world, while the turn is applied to the mesh before the world
// transformation. The turn has to allow for a rotation already in the world matrix, which the
// third matrix checks; the second shows that scale and translation do not disturb it.
TEST(PoleTurn, TurnsThePoleOntoThePeakWithoutBendingOrStretchingTheMesh) {
    core::matrix4 scaled;
    scaled.setScale(core::vector3df(0.5f));
    scaled.setTranslation(core::vector3df(300.0f, -20.0f, 7.0f));
    core::matrix4 turned;
    turned.setRotationDegrees(core::vector3df(0.0f, 0.0f, 90.0f));
    for (const core::matrix4& world : {core::IdentityMatrix, scaled, turned}) {
        // The peaks include the pole itself, where nothing needs turning, and its opposite. In
        // both cases the cross product of pole and peak is zero and gives no axis to turn about.
        for (const core::vector3df& peak :
             {core::vector3df(1.0f, 0.0f, 0.0f), core::vector3df(0.0f, 1.0f, 0.0f),
              core::vector3df(0.0f, -1.0f, 0.0f), core::vector3df(-2.0f, 1.0f, 3.0f).normalize()}) {
            const core::matrix4 turn = PoleTurn(world, peak);
            core::vector3df pole(0.0f, 1.0f, 0.0f);
            (world * turn).rotateVect(pole);
            // The world matrix may scale, leaving the pole half as long, so it is brought back to
            // length one before the comparison.
            EXPECT_TRUE(pole.normalize().equals(peak, 1e-4f)) << pole.X << " " << pole.Y << " " << pole.Z;

            core::vector3df x(1.0f, 0.0f, 0.0f);
            core::vector3df y(0.0f, 1.0f, 0.0f);
            core::vector3df z(0.0f, 0.0f, 1.0f);
            turn.rotateVect(x);
            turn.rotateVect(y);
            turn.rotateVect(z);
            EXPECT_NEAR(x.getLength(), 1.0f, 1e-5f);
            EXPECT_NEAR(z.getLength(), 1.0f, 1e-5f);
            EXPECT_NEAR(x.dotProduct(y), 0.0f, 1e-5f);
            EXPECT_NEAR(x.dotProduct(z), 0.0f, 1e-5f);
            // With x of length one and at right angles to y, this also fixes the length of y,
            // which has no check of its own.
            EXPECT_TRUE(x.crossProduct(y).equals(z, 1e-5f)) << "a mirror would turn the mesh inside out";
            // A translation in the turn would shift the mesh away from the place the world matrix
            // gives it.
            EXPECT_EQ(turn.getTranslation(), core::vector3df(0.0f));
        }
    }
}

// The null driver counts what a frame draws and leaves the terminal alone; it has no lights.
class UnitSphereCountTest : public IrrlichtFixture {
  protected:
    video::E_DRIVER_TYPE driverType() const override { return video::EDT_NULL; }

    void SetUp() override {
        // The fixture's own set-up comes first, as the scene manager used below comes from it.
        IrrlichtFixture::SetUp();
        camera = smgr->addCameraSceneNode(nullptr, core::vector3df(0.0f), core::vector3df(0.0f, 0.0f, 1.0f));
        // Spheres that are small on screen stand far away, since aheadFor divides by the pixels
        // wanted. The far plane has to lie beyond them or they would be cut from the view.
        camera->setFarValue(40000.0f);
        // Picking that leaves out debug objects then passes over the camera, which stands where
        // the ray begins.
        camera->setIsDebugObject(true);
    }

    // Makes an adaptive or default sphere without a texture and returns its scene node. The Node
    // behind it stays in units, and as each is allocated on its own, its address holds while the
    // vector grows. Ids count from 1.
    scene::ISceneNode* sphereAt(const core::vector3df& position) {
        units.push_back(std::make_unique<Node>());
        units.back()->id = static_cast<int>(units.size());
        EXPECT_TRUE(CreateUnitSphere(units.back().get(), smgr, position, nullptr));
        return units.back()->sceneNode;
    }

    // Straight ahead, at the distance where an unscaled sphere spans `pixels` of radius on screen.
    core::vector3df aheadFor(float pixels) {
        const float halfHeight = static_cast<float>(driver->getScreenSize().Height) / 2.0f;
        // A sphere of radius 10 at distance d spans 10 * m[5] * halfHeight / d pixels, where m[5]
        // scales heights in the projection; this is that formula solved for d. With m[5] = 1.4 and
        // half a height of 100, a radius of 20 pixels is reached at 10 * 1.4 * 100 / 20 = 70. It
        // holds for a camera at the origin looking along +Z.
        const float distance = 10.0f * camera->getProjectionMatrix()[5] * halfHeight / pixels;
        return core::vector3df(0.0f, 0.0f, distance);
    }

    // Draws one whole frame and returns its primitives. A sphere drawn as a point counts as one,
    // so the result is not always triangles. The driver begins a new count with beginScene and
    // reports it once endScene has closed the frame, so it is read last.
    u32 trianglesDrawn() {
        driver->beginScene(true, true, video::SColor(0));
        smgr->drawAll();
        driver->endScene();
        return driver->getPrimitiveCountDrawn(0);
    }

    scene::ICameraSceneNode* camera = nullptr;
    std::vector<std::unique_ptr<Node>> units;
};

// The scale counts as much as the distance: 4 pixels at scale 0.5 are 2 on screen and get the 4
// segments of the first case.
TEST_F(UnitSphereCountTest, TessellationFollowsTheRadiusOnScreen) {
    const struct {
        float pixels; // radius on screen before the scale
        float scale;
        u32 segments;
    } cases[] = {{2.0f, 1.0f, 4},   {3.0f, 1.0f, 6},    {4.0f, 0.5f, 4},    {6.0f, 1.0f, 8},
                 {25.0f, 1.0f, 16}, {150.0f, 1.0f, 32}, {300.0f, 1.0f, 50}, {200.0f, 0.5f, 32}};
    for (const auto& c : cases) {
        scene::ISceneNode* sphere = sphereAt(aheadFor(c.pixels));
        sphere->setScale(core::vector3df(c.scale));
        EXPECT_EQ(trianglesDrawn(), trianglesFacing(c.segments))
            << c.pixels << " pixels at scale " << c.scale << ": " << c.segments << " segments expected";
        // Removed so that the next case counts its own sphere alone.
        sphere->remove();
    }
}

TEST_F(UnitSphereCountTest, OnlyVisibleSpheresInViewAreDrawnAndCopiesJoinThem) {
    const u32 one = trianglesFacing(6);
    scene::ISceneNode* first = sphereAt(aheadFor(3.0f));
    scene::ISceneNode* second = sphereAt(aheadFor(3.0f) + core::vector3df(30.0f, 0.0f, 0.0f));
    scene::ISceneNode* behind = sphereAt(core::vector3df(0.0f, 0.0f, -1000.0f));
    // Within the box around the view, which is all the scene manager culls by, but far beside the view.
    scene::ISceneNode* beside = sphereAt(core::vector3df(3000.0f, 0.0f, 100.0f));
    EXPECT_EQ(trianglesDrawn(), 2 * one);

    second->setVisible(false);
    EXPECT_EQ(trianglesDrawn(), one);

    // The copy stands in the same place as the first sphere. With the second hidden, two meshes
    // are drawn just if the copy takes part in the drawing by itself.
    first->clone();
    EXPECT_EQ(trianglesDrawn(), 2 * one);

    first->remove();
    behind->remove();
    beside->remove();
    second->setVisible(true);
    // The first sphere is gone and the second shown again, so the count is the second plus the
    // copy: the copy does not depend on the sphere it was made from.
    EXPECT_EQ(trianglesDrawn(), 2 * one);
}

TEST_F(UnitSphereCountTest, EachFrameFindsTheSphereWhereverItOrWhatCarriesItWasMovedAndCountsOnlyRealMoves) {
    scene::ISceneNode* root = smgr->getRootSceneNode();
    // The cases build on one another: each finds the sphere as the case before left it. The last
    // column tells whether the global count of placements has to change.
    const struct {
        const char* change;
        void (*apply)(scene::ISceneNode* sphere, scene::ISceneNode* root);
        bool moves;
    } cases[] = {
        {"nothing", [](scene::ISceneNode*, scene::ISceneNode*) {}, false},
        {"moved a hair",
         [](scene::ISceneNode* sphere, scene::ISceneNode*) {
             // X is 0 here, so this tiny step survives in a float; added to a coordinate of 100 it
             // would be rounded away. The case shows that a move is noticed without a threshold.
             sphere->setPosition(sphere->getPosition() + core::vector3df(1e-7f, 0.0f, 0.0f));
         },
         true},
        {"turned",
         [](scene::ISceneNode* sphere, scene::ISceneNode*) {
             sphere->setRotation({0, 30, 0});
         },
         true},
        {"scaled",
         [](scene::ISceneNode* sphere, scene::ISceneNode*) {
             sphere->setScale({2, 2, 2});
         },
         true},
        {"set where it stands",
         [](scene::ISceneNode* sphere, scene::ISceneNode*) { sphere->setScale(sphere->getScale()); }, false},
        {"root moved",
         [](scene::ISceneNode*, scene::ISceneNode* root) {
             root->setPosition({5, 0, 0});
         },
         true},
        {"root back",
         [](scene::ISceneNode*, scene::ISceneNode* root) {
             root->setPosition({0, 0, 0});
         },
         true},
        {"carried by a node",
         [](scene::ISceneNode* sphere, scene::ISceneNode* root) {
             scene::ISceneNode* carrier = root->getSceneManager()->addEmptySceneNode(root);
             carrier->setPosition({0, 7, 0});
             sphere->setParent(carrier);
         },
         true},
    };
    scene::ISceneNode* sphere = sphereAt(aheadFor(20.0f));
    u32 now = device->getTimer()->getTime();
    for (const auto& c : cases) {
        // A frame before the change settles whatever the previous case left, so that a difference
        // in the count comes from this case alone.
        trianglesDrawn();
        const u64 placements = UnitSpherePlacements();
        c.apply(sphere, root);
        // Animating from the root brings the absolute transformations up to date from parent to
        // child, without drawing. The time moves on by 250 ms with each call.
        smgr->getRootSceneNode()->OnAnimate(now += 250);
        const core::matrix4 expected =
            sphere->getParent()->getAbsoluteTransformation() * sphere->getRelativeTransformation();
        for (int i = 0; i < 16; ++i) {
            // Compared exactly: the sphere's matrix has to be the very product of its parent's
            // absolute and its own relative matrix, not a value close to it.
            EXPECT_EQ(sphere->getAbsoluteTransformation()[i], expected[i]) << c.change << ", element " << i;
        }
        EXPECT_EQ(UnitSpherePlacements() != placements, c.moves) << c.change;
    }

    // A sphere that comes or goes changes what stands as much as one that moves.
    u64 placements = UnitSpherePlacements();
    scene::ISceneNode* another = sphereAt({0, 0, 50});
    // Read with no frame in between, so making or removing a sphere has to change the count at
    // once.
    EXPECT_NE(UnitSpherePlacements(), placements);
    placements = UnitSpherePlacements();
    another->remove();
    EXPECT_NE(UnitSpherePlacements(), placements);

    // An animator runs every frame, whether or not it moves the sphere.
    struct CountingAnimator : scene::ISceneNodeAnimator {
        int frames = 0;
        void animateNode(scene::ISceneNode*, u32) override { ++frames; }
        scene::ISceneNodeAnimator* createClone(scene::ISceneNode*, scene::ISceneManager*) override {
            return nullptr;
        }
    };
    auto* counting = new CountingAnimator;
    sphere->setParent(root);
    sphere->addAnimator(counting);
    for (int frame = 0; frame < 3; ++frame) {
        smgr->getRootSceneNode()->OnAnimate(now += 250);
    }
    // Read before the drop below, which gives up this test's reference; the sphere holds its own
    // from addAnimator on.
    EXPECT_EQ(counting->frames, 3);
    counting->drop();
}

TEST_F(UnitSphereCountTest, SpheresAreDrawnNearestFirstFromWhereverTheCameraStands) {
    // Made in no order of distance; the camera looks along +Z through them.
    const float depths[] = {400.0f, 100.0f, 900.0f, 250.0f, 600.0f};
    std::vector<const scene::ISceneNode*> spheres;
    for (const float depth : depths) {
        // A sideways offset of a twentieth of the depth puts the spheres on one slanted line, so
        // their order by distance is that of their depths.
        spheres.push_back(sphereAt(core::vector3df(depth / 20.0f, 0.0f, depth)));
    }
    const auto* batch = static_cast<const CUnitSphereSceneNode*>(spheres.front())->Batch;
    // Reads the order of the last frame as a list of depths, so it has to be called after
    // trianglesDrawn and before the next change of view.
    const auto order = [&] {
        std::vector<float> drawn;
        for (const CUnitSphereSceneNode* sphere : batch->drawOrder()) {
            drawn.push_back(sphere->getPosition().Z);
        }
        return drawn;
    };
    trianglesDrawn();
    EXPECT_EQ(order(), (std::vector<float>{100.0f, 250.0f, 400.0f, 600.0f, 900.0f}));

    // Now beyond the farthest sphere and looking back: the sphere at 900 is about 100 away and the
    // one at 100 about 900, so the order is reversed.
    camera->setPosition(core::vector3df(0.0f, 0.0f, 1000.0f));
    camera->setTarget(core::vector3df(0.0f, 0.0f, 0.0f));
    trianglesDrawn();
    EXPECT_EQ(order(), (std::vector<float>{900.0f, 600.0f, 400.0f, 250.0f, 100.0f}));
}

TEST_F(UnitSphereCountTest, SpheresUnderAPixelAreDrawnAsPoints) {
    scene::ISceneNode* far = sphereAt(aheadFor(POINT_RADIUS * 0.9f));
    EXPECT_EQ(trianglesDrawn(), 1u) << "one point";
    sphereAt(aheadFor(POINT_RADIUS * 0.5f) + core::vector3df(100.0f, 0.0f, 0.0f));
    EXPECT_EQ(trianglesDrawn(), 2u);
    // Doubling the scale turns 0.9 of the point radius into 1.8, past the limit. The segments
    // expected are looked up for that size, while the other sphere remains a point and adds the 1.
    far->setScale(core::vector3df(2.0f));
    const u32 grown = SPHERE_LEVELS[SphereMeshFor(POINT_RADIUS * 1.8f).Level].Segments;
    EXPECT_EQ(trianglesDrawn(), 1u + trianglesFacing(grown)) << "grown past the point size";
}

TEST_F(UnitSphereCountTest, ADraftDrawsSpheresUnderTheDraftRadiusAsPointsUntilItEnds) {
    // Halfway between the two limits: too large for a point in a full frame, small enough for one
    // in a draft. The other sphere lies beyond both limits and keeps its mesh.
    const float middlingPixels = (POINT_RADIUS + DRAFT_POINT_RADIUS) / 2.0f;
    const float largePixels = DRAFT_POINT_RADIUS * 1.5f;
    scene::ISceneNode* middling = sphereAt(aheadFor(middlingPixels));
    scene::ISceneNode* large = sphereAt(aheadFor(largePixels) + core::vector3df(50.0f, 0.0f, 0.0f));
    const u32 middlingMesh = trianglesFacing(SPHERE_LEVELS[SphereMeshFor(middlingPixels).Level].Segments);
    const u32 largeMesh = trianglesFacing(SPHERE_LEVELS[SphereMeshFor(largePixels).Level].Segments);
    CUnitSphereBatch* batch = UnitSphereBatchOf(smgr);
    ASSERT_NE(batch, nullptr);

    EXPECT_EQ(trianglesDrawn(), middlingMesh + largeMesh);
    EXPECT_FALSE(DrawnAsPoint(middling));
    batch->setDraft(true);
    // Neither the camera nor a sphere has moved, so a look kept from the frame before must not be
    // reused when the draft is switched on, nor when it is switched off again below.
    EXPECT_EQ(trianglesDrawn(), 1u + largeMesh) << "the same camera, now a draft";
    EXPECT_TRUE(DrawnAsPoint(middling));
    EXPECT_FALSE(DrawnAsPoint(large));
    EXPECT_FALSE(DrawnAsPoint(camera)) << "not a unit sphere";
    batch->setDraft(false);
    EXPECT_EQ(trianglesDrawn(), middlingMesh + largeMesh) << "the same camera, the full scene again";
    EXPECT_FALSE(DrawnAsPoint(middling));
}

TEST_F(UnitSphereCountTest, ScreenAreaOfSpheresHoldsTheirOutlinesAndNothingOfTheScreenFarFromThem) {
    const float pixels = 20.0f;
    scene::ISceneNode* ahead = sphereAt(aheadFor(pixels));
    // With a radius of 10, this sphere reaches from Z = -15 to Z = 5 and so surrounds the camera
    // at the origin. It has no outline on the screen, and the area has to fall back to the whole
    // screen.
    scene::ISceneNode* behind = sphereAt(core::vector3df(0.0f, 0.0f, -5.0f));
    scene::ISceneNode* beside = sphereAt(core::vector3df(3000.0f, 0.0f, 100.0f));
    // A frame first, so that the camera's matrices and the spheres' absolute positions are current
    // when the area is worked out from them.
    trianglesDrawn();
    const core::dimension2du screen = driver->getScreenSize();
    const core::matrix4 viewProjection = camera->getProjectionMatrix() * camera->getViewMatrix();
    const core::position2di middle(static_cast<s32>(screen.Width / 2), static_cast<s32>(screen.Height / 2));

    const core::recti aheadArea = ScreenAreaOf({ahead}, viewProjection, screen);
    const auto reach = static_cast<s32>(std::ceil(pixels));
    EXPECT_TRUE(aheadArea.isRectCollided(
        core::recti(middle.X - reach, middle.Y - reach, middle.X + reach, middle.Y + reach)));
    EXPECT_LE(aheadArea.UpperLeftCorner.X, middle.X - reach);
    EXPECT_LE(aheadArea.UpperLeftCorner.Y, middle.Y - reach);
    EXPECT_GE(aheadArea.LowerRightCorner.X, middle.X + reach);
    EXPECT_GE(aheadArea.LowerRightCorner.Y, middle.Y + reach);
    // The limit is 80 pixels for a sphere 40 wide, so the area may have a margin but no more than
    // twice the sphere's width.
    EXPECT_LE(aheadArea.getWidth(), 2 * reach * 2) << "no more than about the sphere";

    EXPECT_EQ(ScreenAreaOf({}, viewProjection, screen).getArea(), 0);
    EXPECT_EQ(ScreenAreaOf({beside}, viewProjection, screen).getArea(), 0) << "off the screen";
    const core::recti whole(0, 0, static_cast<s32>(screen.Width), static_cast<s32>(screen.Height));
    EXPECT_EQ(ScreenAreaOf({ahead, behind}, viewProjection, screen), whole) << "around the camera";
    // A sphere off the screen adds nothing, even when it is listed first: the union is the area of
    // the visible one alone.
    EXPECT_EQ(ScreenAreaOf({beside, ahead}, viewProjection, screen), aheadArea);
}

TEST_F(UnitSphereCountTest, DrawingOnlyNamedSpheresDrawsThoseInViewAndVisibleAndNoOthers) {
    const u32 near = trianglesFacing(SPHERE_LEVELS[SphereMeshFor(20.0f).Level].Segments);
    const u32 far = trianglesFacing(SPHERE_LEVELS[SphereMeshFor(6.0f).Level].Segments);
    // The two spheres must differ in triangles, or the counts below could not tell which of them
    // was drawn.
    ASSERT_NE(near, far);
    scene::ISceneNode* nearSphere = sphereAt(aheadFor(20.0f));
    scene::ISceneNode* farSphere = sphereAt(aheadFor(6.0f) + core::vector3df(200.0f, 0.0f, 0.0f));
    scene::ISceneNode* behind = sphereAt(core::vector3df(0.0f, 0.0f, -1000.0f));
    scene::ISceneNode* hidden = sphereAt(aheadFor(6.0f) + core::vector3df(-200.0f, 0.0f, 0.0f));
    hidden->setVisible(false);
    CUnitSphereBatch* batch = UnitSphereBatchOf(smgr);
    ASSERT_NE(batch, nullptr);
    // Also shows that the sphere behind the camera and the hidden one add nothing to a whole
    // frame, the baseline for the cases below.
    ASSERT_EQ(trianglesDrawn(), near + far);

    const struct {
        const char* named;
        std::vector<scene::ISceneNode*> spheres;
        u32 triangles;
        size_t drawn;
    } cases[] = {
        {"the near sphere", {nearSphere}, near, 1},
        {"the far sphere", {farSphere}, far, 1},
        {"both", {farSphere, nearSphere}, near + far, 2},
        {"none", {}, 0, 0},
        {"a node that is no unit sphere", {camera}, 0, 0},
        {"a sphere behind the camera", {behind, nearSphere}, near, 1},
        {"a hidden sphere", {hidden, farSphere}, far, 1},
    };
    for (const auto& c : cases) {
        driver->beginScene(true, true, video::SColor(0));
        // No drawAll runs in this frame, so the count comes from the named spheres alone. The draw
        // order afterwards lists just those that were drawn, not all that were named.
        batch->drawOnly(c.spheres);
        driver->endScene();
        EXPECT_EQ(driver->getPrimitiveCountDrawn(0), c.triangles) << c.named;
        EXPECT_EQ(batch->drawOrder().size(), c.drawn) << c.named;
    }
    EXPECT_EQ(trianglesDrawn(), near + far) << "a whole frame draws every sphere again";
}

TEST_F(UnitSphereCountTest, AHeldFrameDrawsNothingAndItsSharesDrawWithinTheirBudgetWhatItWouldHave) {
    // Meshes of three sizes, points, and a group of another colour between them.
    for (int i = 0; i < 12; ++i) {
        // Every fourth sphere is a point. The others span 4, 9 or 14 pixels, by the remainder of i
        // divided by 3: sphere 1 has 9, sphere 2 has 14 and sphere 3 has 4.
        const float pixels = i % 4 == 0 ? POINT_RADIUS * 0.8f : static_cast<float>(4 + 5 * (i % 3));
        scene::ISceneNode* sphere =
            sphereAt(aheadFor(pixels) + core::vector3df(30.0f * static_cast<float>(i), 0, 0));
        if (i % 5 == 0) {
            sphere->getMaterial(0).DiffuseColor = video::SColor(0xFF808080);
        }
    }
    CUnitSphereBatch* batch = UnitSphereBatchOf(smgr);
    ASSERT_NE(batch, nullptr);
    const u32 whole = trianglesDrawn();
    ASSERT_GT(whole, 100u);
    u32 left = 1000;
    // The argument goes in as the budget and comes out as what is left of it. With nothing waiting
    // the call reports the end and takes nothing.
    EXPECT_TRUE(batch->drawShare(left)) << "nothing waits after a whole frame";
    EXPECT_EQ(left, 1000u);

    // The budgets run from one primitive a share, through sizes that end in the middle of a mesh,
    // to one short of the whole, exactly the whole, and more than is needed.
    for (const u32 budget : {1u, 7u, 40u, whole - 1, whole, whole + 5}) {
        batch->setHeld(true);
        EXPECT_EQ(trianglesDrawn(), 0u) << "held, budget " << budget;
        // Letting go of the hold does not lose the frame that was held; its spheres wait for the
        // shares below.
        batch->setHeld(false);
        u32 drawn = 0;
        u32 shares = 0;
        // The second condition keeps a share that never ends from looping for ever. Even a budget
        // of 1 needs no more than whole shares, so a correct run is not cut off.
        for (bool done = false; !done && shares <= whole; ++shares) {
            driver->beginScene(true, true, video::SColor(0));
            left = budget;
            done = batch->drawShare(left);
            driver->endScene();
            const u32 share = driver->getPrimitiveCountDrawn(0);
            EXPECT_EQ(share, budget - left) << "budget " << budget << ", share " << shares;
            EXPECT_TRUE(done || left == 0) << "a share stops short only at the end";
            drawn += share;
        }
        EXPECT_EQ(drawn, whole) << "budget " << budget;
        // Division rounded up: 100 primitives at 7 a share are 14 full shares and one of 2, so
        // (100 + 6) / 7 = 15. When the budget divides the whole evenly, the share that draws the
        // last primitive also reports the end, and no empty one follows.
        EXPECT_EQ(shares, (whole + budget - 1) / budget) << "budget " << budget;
        left = budget;
        EXPECT_TRUE(batch->drawShare(left));
        EXPECT_EQ(left, budget) << "the shares ended";
    }

    batch->setHeld(true);
    trianglesDrawn();
    batch->setHeld(false);
    left = 10;
    // The whole is more than 100 primitives, so 10 cannot finish it and most of the held frame is
    // still waiting when the next whole frame is drawn.
    EXPECT_FALSE(batch->drawShare(left));
    EXPECT_EQ(trianglesDrawn(), whole) << "a whole frame between the shares";
    left = 10;
    // That frame drew everything, so what was left of the shares is dropped and not drawn a second
    // time.
    EXPECT_TRUE(batch->drawShare(left)) << "ends the shares";
    EXPECT_EQ(left, 10u);
}

// The side of a square as large as the disc is radius * sqrt(pi), rounded to the nearest half and
// never under 1. A radius of 0.7 gives 1.24 and so 1, while 0.75 gives 1.33 and so 1.5; 0.1 would
// give 0.18 and is raised to 1. Halves are exact in a float, so the results can be compared for
// equality.
TEST(PointSize, SquareOfTheDiscsAreaInHalfPixelsAtLeastOne) {
    const struct {
        float radius;
        float side;
    } cases[] = {{0.1f, 1.0f}, {0.56f, 1.0f}, {0.7f, 1.0f}, {0.75f, 1.5f}, {1.0f, 2.0f}, {1.4f, 2.5f}};
    for (const auto& c : cases) {
        EXPECT_EQ(PointSizeFor(c.radius), c.side) << c.radius << " pixels";
    }
}

TEST(PointRunMaterial, ADraftsPointsDropMultisamplingAndKeepTheRestOfTheSpheresMaterial) {
    video::SMaterial sphere;
    sphere.EmissiveColor = video::SColor(255, 10, 20, 30);
    sphere.Shininess = 50.0f;
    // The anti-aliasing value is a set of flags. A draft clears those for multisampling and leaves
    // point smoothing, as the case that combines the two shows.
    const struct {
        u8 antiAliasing;
        bool draft;
        u8 drawnWith;
    } cases[] = {
        {video::EAAM_SIMPLE, false, video::EAAM_SIMPLE},
        {video::EAAM_QUALITY, false, video::EAAM_QUALITY},
        {video::EAAM_SIMPLE, true, video::EAAM_OFF},
        {video::EAAM_QUALITY, true, video::EAAM_OFF},
        {video::EAAM_SIMPLE | video::EAAM_POINT_SMOOTH, true, video::EAAM_POINT_SMOOTH},
        {video::EAAM_OFF, true, video::EAAM_OFF},
    };
    for (const auto& c : cases) {
        sphere.AntiAliasing = c.antiAliasing;
        const video::SMaterial points = PointRunMaterial(sphere, 2.5f, c.draft);
        // The cast prints a number; a u8 would be streamed as a character.
        EXPECT_EQ(points.AntiAliasing, c.drawnWith) << int(c.antiAliasing) << (c.draft ? " in a draft" : "");
        EXPECT_EQ(points.Thickness, 2.5f);
        video::SMaterial rest = points;
        // With the two fields that may differ set back, the materials have to be equal as a whole,
        // so a change to another compared field is found without naming it.
        rest.AntiAliasing = sphere.AntiAliasing;
        rest.Thickness = sphere.Thickness;
        EXPECT_EQ(rest, sphere) << "nothing else changes";
    }
}

TEST_F(UnitSphereCountTest, AStillViewReusesEachSpheresLookUntilTheSphereOrTheCameraMoves) {
    auto* near = static_cast<CUnitSphereSceneNode*>(sphereAt(aheadFor(30.0f)));
    auto* other =
        static_cast<CUnitSphereSceneNode*>(sphereAt(aheadFor(5.0f) + core::vector3df(50.0f, 0.0f, 0.0f)));
    trianglesDrawn();
    // Names the view a sphere's look was worked out for. It stays the same over the next frame
    // because the camera is still, and both spheres carry the same number.
    const u32 view = near->LookView;
    const core::matrix4 turned = near->Look.Transformation;
    const u32 triangles = trianglesDrawn();
    EXPECT_EQ(near->LookView, view);
    EXPECT_EQ(other->LookView, view);

    const u32 nearPlacements = near->Placements;
    const u32 otherPlacements = other->Placements;
    // Moved within an unchanged view: just this sphere may count a new placement and get a new
    // look, while the near one keeps its matrix to the last bit.
    other->setPosition(other->getPosition() + core::vector3df(0.0f, 20.0f, 0.0f));
    EXPECT_EQ(trianglesDrawn(), triangles);
    EXPECT_EQ(near->Placements, nearPlacements);
    EXPECT_EQ(near->Look.Transformation, turned);
    EXPECT_GT(other->Placements, otherPlacements);
    // The look remembers which placement it was made for; the two numbers being equal means that
    // it is up to date.
    EXPECT_EQ(other->LookPlacement, other->Placements) << "the moved sphere is looked at anew";
    EXPECT_EQ(other->Look.Transformation.getTranslation(), other->getAbsolutePosition());

    camera->setPosition(core::vector3df(40.0f, 0.0f, 0.0f));
    trianglesDrawn();
    EXPECT_NE(near->LookView, view);
    EXPECT_NE(near->Look.Transformation, turned) << "the mesh turns to the eye that moved";
}

TEST_F(UnitSphereCountTest, BoxAndPickingAreThoseOfIrrlichtsSphere) {
    scene::ISceneNode* unit = sphereAt(core::vector3df(0.0f, 0.0f, 300.0f));
    scene::ISceneNode* stock = smgr->addSphereSceneNode(UNIT_SPHERE_RADIUS, UNIT_SPHERE_POLY_COUNT);
    EXPECT_EQ(unit->getBoundingBox(), stock->getBoundingBox());
    EXPECT_EQ(unit->getMaterialCount(), 1u);
    // Taken away before the picking, so that the unit sphere is the one node left to hit.
    stock->remove();

    // Picking works from the camera's matrices and the nodes' absolute transformations, which a
    // frame brings up to date.
    trianglesDrawn();
    scene::ISceneCollisionManager* collisions = smgr->getSceneCollisionManager();
    const core::position2di centre = collisions->getScreenCoordinatesFrom3DPosition(unit->getPosition());
    // An id mask of 0 accepts nodes of whatever id, and the last argument leaves out debug
    // objects, the camera among them.
    EXPECT_EQ(collisions->getSceneNodeFromScreenCoordinatesBB(centre, 0, true), unit);
    EXPECT_EQ(collisions->getSceneNodeFromScreenCoordinatesBB(centre + core::position2di(40, 0), 0, true),
              nullptr);
}

// The software renderer draws the spheres lit, into a render target so the terminal stays clean. Both
// kinds of sphere stand in the scene at the same places; only one kind is shown at a time.
class UnitSpherePictureTest : public IrrlichtFixture {
  protected:
    void SetUp() override {
        IrrlichtFixture::SetUp();
        textures = createColourTextures(driver);
        rig = createCameraRig(smgr);
        addCameraLight(rig, smgr);
        target = driver->addRenderTargetTexture(core::dimension2du(480, 270), "picture");
        OrbitCamera orbit;
        orbit.radius = 260.0f;
        placeCamera(orbit, rig.camera, 0, 0);
        // Both sets come from the same routine, full first. Later code relies on that order in
        // units and on equal indices meaning equal places.
        addSpheres(SphereDetail::Full, full);
        addSpheres(SphereDetail::Adaptive, adaptive);
    }

    // Plain and selected spheres, full size and leaves, from close to far, as the program paints them.
    void addSpheres(SphereDetail detail, std::vector<scene::ISceneNode*>& spheres) {
        // The same seed for each call repeats the same positions, so full[i] and adaptive[i] stand
        // in one place and their pictures can be compared.
        std::srand(5);
        for (int i = 0; i < 60; ++i) {
            units.push_back(std::make_unique<Node>());
            Node* unit = units.back().get();
            unit->id = i + 1;
            const core::vector3df position(static_cast<float>(std::rand() % 400 - 200),
                                           static_cast<float>(std::rand() % 240 - 120),
                                           static_cast<float>(std::rand() % 600 - 300));
            ASSERT_TRUE(CreateUnitSphere(unit, smgr, position, textures.PlainTexture, detail));
            // Every third sphere is a leaf and every seventh is selected, so spheres 0, 21 and 42
            // are both.
            if (i % 3 == 0) {
                unit->sceneNode->setScale(core::vector3df(LEAF_SCALE));
            }
            if (i % 7 == 0) {
                paintSphere(unit->sceneNode, textures.SelectedTexture);
            }
            spheres.push_back(unit->sceneNode);
        }
    }

    void show(const std::vector<scene::ISceneNode*>& shown) {
        for (const auto* kind : {&full, &adaptive}) {
            for (scene::ISceneNode* sphere : *kind) {
                // The sets are told apart by address, so the argument has to be one of the two
                // members itself. A copy with the same spheres would match neither and hide them
                // all.
                sphere->setVisible(kind == &shown);
            }
        }
    }

    std::vector<video::SColor> picture(const std::vector<scene::ISceneNode*>& shown) {
        show(shown);
        // Clears nothing here, as the render target is cleared on the next line. The frame is not
        // ended, since the console device would then print it.
        driver->beginScene(false, false);
        driver->setRenderTarget(target, true, true, video::SColor(BACKGROUND));
        smgr->drawAll();
        driver->setRenderTarget(nullptr, false, false);
        return pixels();
    }

    // The adaptive spheres drawn by a held frame and then in shares of `budget` primitives, frame after
    // frame, as a scene too slow to draw at once is; counts the shares. No frame is ended, as the console
    // device would print it.
    std::vector<video::SColor> pictureInShares(u32 budget, u32& shares) {
        show(adaptive);
        CUnitSphereBatch* batch = UnitSphereBatchOf(smgr);
        batch->setHeld(true);
        driver->beginScene(false, false);
        driver->setRenderTarget(target, true, true, video::SColor(BACKGROUND));
        // Clears the target and draws the held frame, in which the adaptive spheres are put off
        // for the shares.
        smgr->drawAll();
        driver->setRenderTarget(nullptr, false, false);
        batch->setHeld(false);
        // Adds to the caller's count without resetting it, so the caller starts from zero.
        for (bool done = false; !done; ++shares) {
            driver->beginScene(false, false);
            // Without clearing, so each share is drawn over what the earlier ones left in the
            // target, colour and depth alike.
            driver->setRenderTarget(target, false, false);
            // These frames have no drawAll to set up the scene, so this comes before each share.
            prepareScenePart(rig, smgr);
            u32 left = budget;
            done = batch->drawShare(left);
            driver->setRenderTarget(nullptr, false, false);
        }
        return pixels();
    }

    std::vector<video::SColor> pixels() {
        std::vector<video::SColor> pixels;
        const core::dimension2du size = target->getSize();
        const auto* bytes = static_cast<const u8*>(target->lock(video::ETLM_READ_ONLY));
        const u32 pixelBytes = video::IImage::getBitsPerPixelFromFormat(target->getColorFormat()) / 8;
        for (u32 y = 0; y < size.Height; ++y) {
            for (u32 x = 0; x < size.Width; ++x) {
                video::SColor colour;
                // Rows are found by the pitch, which may be larger than the width times the bytes
                // of a pixel. The colour is unpacked according to the target's own format, so the
                // comparison does not depend on it.
                colour.setData(bytes + y * target->getPitch() + x * pixelBytes, target->getColorFormat());
                pixels.push_back(colour);
            }
        }
        target->unlock();
        return pixels;
    }

    // Both kinds drawn, compared: a small share of noticeably different pixels, among enough spheres.
    // The adaptive spheres are drawn second, or first when the frame before drew them.
    void expectSamePicture(const char* when, bool adaptiveFirst = false) {
        const std::vector<video::SColor> drawnFirst = adaptiveFirst ? picture(adaptive) : picture(full);
        const std::vector<video::SColor> drawnSecond = adaptiveFirst ? picture(full) : picture(adaptive);
        // Whichever set was drawn first, the full spheres are the reference and the adaptive ones
        // are judged against them.
        const std::vector<video::SColor>& reference = adaptiveFirst ? drawnSecond : drawnFirst;
        const std::vector<video::SColor>& drawn = adaptiveFirst ? drawnFirst : drawnSecond;
        // Two colours are apart if one channel differs by more than the limit. The channels are
        // unsigned, so they are cast before subtracting to keep a negative difference from
        // wrapping round.
        const auto apart = [](video::SColor a, video::SColor b, int limit) {
            return std::abs(static_cast<int>(a.getRed()) - static_cast<int>(b.getRed())) > limit ||
                   std::abs(static_cast<int>(a.getGreen()) - static_cast<int>(b.getGreen())) > limit ||
                   std::abs(static_cast<int>(a.getBlue()) - static_cast<int>(b.getBlue())) > limit;
        };
        size_t covered = 0;
        size_t orange = 0;
        size_t different = 0;
        for (size_t i = 0; i < reference.size(); ++i) {
            covered += apart(reference[i], video::SColor(BACKGROUND), 8) ? 1 : 0;
            // Red clearly above blue marks the selected spheres. The 40 is added to blue and not
            // taken from red, which is unsigned and would wrap below zero.
            orange += reference[i].getRed() > reference[i].getBlue() + 40 ? 1 : 0;
            different += apart(reference[i], drawn[i], 25) ? 1 : 0;
        }
        // The target has 480 * 270 = 129600 pixels, so more than 6480 must be covered and fewer
        // than 1296 may differ. Without the first two checks, two empty pictures would pass as
        // equal.
        EXPECT_GT(covered, reference.size() / 20) << when << ": the spheres cover too little of the picture";
        EXPECT_GT(orange, 50u) << when << ": the selected spheres are missing";
        EXPECT_LT(different, reference.size() / 100) << when << ": " << covered << " pixels covered";
    }

    static constexpr u32 BACKGROUND = 0xff00000f;
    ColourTextures textures;
    CameraRig rig;
    video::ITexture* target = nullptr;
    std::vector<std::unique_ptr<Node>> units;
    std::vector<scene::ISceneNode*> full;
    std::vector<scene::ISceneNode*> adaptive;
};

TEST_F(UnitSpherePictureTest, SharesOfAHeldFrameDrawItsPictureToThePixel) {
    const std::vector<video::SColor> whole = picture(adaptive);
    u32 shares = 0;
    const std::vector<video::SColor> shared = pictureInShares(200, shares);
    // Makes sure the picture was really put together from several shares; one that drew everything
    // at once would prove nothing.
    EXPECT_GT(shares, 5u);
    size_t covered = 0;
    size_t different = 0;
    for (size_t i = 0; i < whole.size(); ++i) {
        covered += whole[i] == video::SColor(BACKGROUND) ? 0 : 1;
        different += whole[i] == shared[i] ? 0 : 1;
    }
    EXPECT_GT(covered, whole.size() / 20);
    // No tolerance here, unlike the comparison of full and adaptive spheres: the same meshes are
    // drawn, just spread over several frames.
    EXPECT_EQ(different, 0u) << "of " << whole.size() << " pixels";
}

TEST_F(UnitSpherePictureTest, AdaptiveSpheresLookLikeIrrlichtsFullSpheresAfterRepaintsAndMoves) {
    expectSamePicture("as created");

    // What hovering and selecting do between frames.
    for (const auto* kind : {&full, &adaptive}) {
        for (size_t i = 0; i < kind->size(); i += 2) {
            // Of the even indices, those divisible by 7, such as 0 and 14, were selected and go
            // back to plain; the others get the hover colour. Both sets are painted alike, so a
            // difference in the pictures comes from the drawing.
            paintSphere((*kind)[i], i % 7 == 0 ? textures.PlainTexture : textures.HoverSelectedTexture);
        }
    }
    expectSamePicture("after painting");

    for (const auto* kind : {&full, &adaptive}) {
        for (size_t i = 0; i < kind->size(); i += 5) {
            (*kind)[i]->setPosition((*kind)[i]->getPosition() + core::vector3df(25.0f, 40.0f, 0.0f));
        }
    }
    expectSamePicture("after moving");

    // The nearest sphere, in a colour of its own, replaced by one made most likely at its address, in another
    // place, and drawn in a frame right after one that drew the other.
    size_t nearest = 0;
    const core::vector3df eye = rig.camera->getAbsolutePosition();
    // Searched among the adaptive spheres alone; the index serves for both sets, as their spheres
    // stand in the same places.
    for (size_t i = 1; i < adaptive.size(); ++i) {
        if (adaptive[i]->getAbsolutePosition().getDistanceFrom(eye) <
            adaptive[nearest]->getAbsolutePosition().getDistanceFrom(eye)) {
            nearest = i;
        }
    }
    for (auto* kind : {&full, &adaptive}) {
        paintSphere((*kind)[nearest], textures.FocusFilterTexture);
    }
    // Makes the old adaptive sphere part of the last frame drawn. The comparison below then draws
    // the adaptive set first, so no frame of the full set comes between the old sphere and the new
    // one.
    picture(adaptive);
    for (auto* kind : {&full, &adaptive}) {
        // units holds the full set's nodes first and the adaptive set's after them, so index 3 of
        // the adaptive set is units[60 + 3].
        const size_t first = kind == &full ? 0 : full.size();
        Node* unit = units[first + nearest].get();
        // A reference into the vector, so that the assignment below replaces the pointer to the
        // removed sphere there.
        scene::ISceneNode*& sphere = (*kind)[nearest];
        // Worked out before the removal, after which the old node may no longer be read.
        const core::vector3df elsewhere = sphere->getPosition() + core::vector3df(-60.0f, 30.0f, 0.0f);
        sphere->remove();
        ASSERT_TRUE(CreateUnitSphere(unit, smgr, elsewhere, textures.FocusFilterTexture,
                                     kind == &full ? SphereDetail::Full : SphereDetail::Adaptive));
        sphere = unit->sceneNode;
    }
    expectSamePicture("after a sphere was made anew", true);
}

class TextureColourTest : public IrrlichtFixture {};

TEST_F(TextureColourTest, OnlyATextureOfOneColourThroughoutHasAColour) {
    ColourTextures textures = createColourTextures(driver);
    // Asserted, as the next line reads the value inside the optional.
    ASSERT_TRUE(UniformColourOf(textures.PlainTexture).has_value());
    EXPECT_EQ(UniformColourOf(textures.PlainTexture)->color, PLAIN_COLOUR);
    EXPECT_EQ(UniformColourOf(textures.SelectedTexture)->color, SELECTED_COLOUR);

    video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2du(8, 8));
    image->fill(video::SColor(0xFF1692FF));
    // The last texel differs from the rest by one step of blue, so a check of a few texels or one
    // with a tolerance would miss it. The image has eight bits a channel; with five bits of blue,
    // 0xFF and 0xFE would both become 31.
    image->setPixel(7, 7, video::SColor(0xFF1692FE));
    EXPECT_FALSE(UniformColourOf(driver->addTexture("one texel apart", image)).has_value());
    image->drop();
    EXPECT_FALSE(UniformColourOf(nullptr).has_value());
}

TEST(TextureTint, OnlyASolidMaterialWithOneTextureIsTintedByIt) {
    // A made-up address that stands for a texture. This works as long as the material just stores
    // the pointer and TextureOnlyTints compares it without following it; a version that asks the
    // texture for something would need a real one.
    video::ITexture* const texture = reinterpret_cast<video::ITexture*>(0x10);
    struct Case {
        const char* what;
        void (*change)(video::SMaterial&);
        bool tints;
    };
    const Case cases[] = {
        {"a unit sphere's material", [](video::SMaterial&) {}, true},
        {"unlit", [](video::SMaterial& m) { m.Lighting = false; }, true},
        {"no texture", [](video::SMaterial& m) { m.setTexture(0, nullptr); }, false},
        {"a second texture",
         [](video::SMaterial& m) { m.setTexture(1, reinterpret_cast<video::ITexture*>(0x20)); }, false},
        {"blended", [](video::SMaterial& m) { m.MaterialType = video::EMT_TRANSPARENT_ALPHA_CHANNEL; },
         false},
        {"a light map", [](video::SMaterial& m) { m.MaterialType = video::EMT_LIGHTMAP; }, false},
    };
    for (const Case& c : cases) {
        // A new material for each case, so that one change does not carry over into the next. Its
        // type is solid by default, which the first case relies on.
        video::SMaterial material;
        material.setTexture(0, texture);
        material.Lighting = true;
        material.Shininess = 50.0f;
        c.change(material);
        EXPECT_EQ(TextureOnlyTints(material), c.tints) << c.what;
    }
}
