/*
 * Checks where LayoutUnit puts the spheres of a unit tree, and the ring arithmetic behind those
 * places. The RingCapacity tests call the capacity and radius functions directly with worked
 * values and need no scene. The LayoutTest cases build small trees from units the fixture owns,
 * pass them through layOut and compare the resulting scene nodes with places worked out separately
 * by offsetOnSphere. Units with children stand at a random distance, so those tests seed std::rand
 * and replay the draws, or accept the range of factors.
 */
#include "scene/Layout.h"

#include "scene/ColourTextures.h"
#include "support/IrrlichtFixture.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

using irr::core::vector3df;

namespace {

constexpr float PI_F = 3.1415927f;
constexpr float DEGREES = PI_F / 180.0f;

// Capacities of the rings from the first latitude down, accumulated as the layout does.
std::vector<int> ringCapacities(float ringRadius) {
    std::vector<int> capacities;
    const int steps = LatitudeSteps(ringRadius);
    float elevation = FIRST_LATITUDE;
    // Both ends count, so n steps give n + 1 latitudes: radius 30 has 2 steps and the three rings
    // 9, 5 and 1.
    for (int k = 0; k <= steps; ++k) {
        capacities.push_back(RingCapacity(elevation, ringRadius));
        // Summed step by step in float because rounding decides the last ring: at radius 30 it
        // still holds 1, at 45 it holds 0. Working the angle out from k could end on another
        // value.
        elevation += LATITUDE_SPAN / static_cast<float>(steps);
    }
    return capacities;
}

// Where a child lands for a polar angle, azimuth and distance from its parent.
vector3df offsetOnSphere(float elevation, float azimuth, float distance) {
    // The polar angle is measured from +Y, so angles beyond 90 degrees lie below the parent; 180
    // degrees leaves almost no horizontal part and a Y of -distance.
    const float horizontal = std::sin(elevation) * distance;
    return {std::cos(azimuth) * horizontal, std::cos(elevation) * distance, std::sin(azimuth) * horizontal};
}

void expectNear(const vector3df& actual, const vector3df& expected, const char* what) {
    EXPECT_NEAR(actual.X, expected.X, 1e-3f) << what;
    EXPECT_NEAR(actual.Y, expected.Y, 1e-3f) << what;
    EXPECT_NEAR(actual.Z, expected.Z, 1e-3f) << what;
}

// The unit must have been laid out first, as its sphere is followed without a check.
vector3df positionOf(const Node& unit) {
    return unit.sceneNode->getPosition();
}

} // namespace

// At radius 21 the single step leads from 103 to 180 degrees, so the room is 6 places on the first
// ring plus 1 straight below.
TEST(RingCapacity, FirstRingAndPointBelowAtInitialRadius) {
    EXPECT_EQ(PI_F - FIRST_LATITUDE, LATITUDE_SPAN);
    EXPECT_EQ(RingCapacity(FIRST_LATITUDE, 21.0f), 6);
    EXPECT_EQ(RingCapacity(PI_F, 21.0f), 1);
    EXPECT_EQ(LatitudeSteps(21.0f), 1);
    EXPECT_EQ(TotalCapacity(21.0f), 7);
}

TEST(RingCapacity, RingsOfGrownRadii) {
    EXPECT_EQ(ringCapacities(30.0f), (std::vector<int>{9, 5, 1}));
    // The last latitude lands a hair short of 180 degrees and holds nobody.
    EXPECT_EQ(ringCapacities(45.0f), (std::vector<int>{13, 11, 6, 0}));
    EXPECT_EQ(TotalCapacity(45.0f), 30);
}

// A radius is kept as long as the children fit. 21 holds 7, so the eighth child needs 23; 30 holds
// 9 + 5 + 1 = 15, so 10 to 15 children share it and 16 move on to 31.
TEST(RingCapacity, RingRadiusGrowsWithChildCount) {
    const struct {
        int children;
        float ringRadius;
    } cases[] = {{0, 21},  {1, 21},  {7, 21},  {8, 23},  {9, 27},  {10, 30}, {15, 30}, {16, 31},
                 {17, 33}, {18, 36}, {19, 36}, {20, 40}, {21, 41}, {22, 43}, {23, 45}, {30, 45}};
    for (const auto& c : cases) {
        EXPECT_EQ(RingRadiusFor(c.children), c.ringRadius) << c.children << " children";
    }
}

class LayoutTest : public IrrlichtFixture {
  protected:
    // The records live as long as the test.
    Node* unit(int id) {
        records.push_back(std::make_unique<Node>());
        records.back()->id = id;
        return records.back().get();
    }
    // Attaches `count` new leaves numbered from `firstId`.
    Node* withLeaves(Node* parent, int count, int firstId) {
        for (int i = 0; i < count; ++i) {
            parent->addChild(unit(firstId + i));
        }
        return parent;
    }
    void layOut(Node* root, SphereDetail detail = SphereDetail::Adaptive) {
        // Made on the first call and then reused, so that the trees of one test share a texture
        // and the material check can compare pointers.
        if (plain == nullptr) {
            plain = SolidTexture(driver, PLAIN_COLOUR);
        }
        LayoutUnit(root, smgr, SphereStyle{plain, detail}, vector3df(0.0f), vector3df(0.0f));
    }

    // Every material lit, with normalised normals and the plain texture; the highlight on material 0.
    void expectUnitSphereMaterials(irr::scene::ISceneNode* sphere) {
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_NE(sphere, nullptr);
        ASSERT_GE(sphere->getMaterialCount(), 1u);
        for (irr::u32 i = 0; i < sphere->getMaterialCount(); ++i) {
            const irr::video::SMaterial& material = sphere->getMaterial(i);
            EXPECT_EQ(material.getTexture(0), plain);
            EXPECT_TRUE(material.Lighting);
            EXPECT_TRUE(material.NormalizeNormals);
        }
        EXPECT_EQ(sphere->getMaterial(0).Shininess, 50.0f);
        EXPECT_EQ(sphere->getMaterial(0).SpecularColor, irr::video::SColor(0xFF969696));
        // Radius 10 before the leaf scale.
        EXPECT_NEAR(sphere->getBoundingBox().getExtent().X, 20.0f, 0.01f);
    }

    // Each unit is allocated on its own, so pointers from unit() stay valid while the vector
    // grows.
    std::vector<std::unique_ptr<Node>> records;
    irr::video::ITexture* plain = nullptr;
};

TEST_F(LayoutTest, SingleUnitIsOneFullSizePlainSphereAtTheOrigin) {
    Node* root = unit(1);
    layOut(root);

    ASSERT_NE(root->sceneNode, nullptr);
    EXPECT_EQ(root->sceneNode->getID(), 1);
    expectNear(positionOf(*root), vector3df(0.0f), "root");
    // The root keeps full size even without children, unlike a leaf below it, which is halved.
    EXPECT_EQ(root->sceneNode->getScale(), vector3df(1.0f));
    EXPECT_EQ(root->ringRadius, 21.0f);
    EXPECT_EQ(smgr->getRootSceneNode()->getChildren().size(), 1u);
}

// The second tree joins the first in the same scene, so the checks go through each unit's own
// sceneNode and not through the scene's child list.
TEST_F(LayoutTest, SphereMaterialsAndSharedPlainTextureAtBothDetails) {
    for (SphereDetail detail : {SphereDetail::Adaptive, SphereDetail::Full}) {
        Node* root = withLeaves(unit(1), 2, 2);
        layOut(root, detail);
        for (Node* u : {root, root->children[0], root->children[1]}) {
            expectUnitSphereMaterials(u->sceneNode);
        }
    }
}

TEST_F(LayoutTest, ThreeLeavesSpreadEvenlyOnTheFirstRing) {
    Node* root = withLeaves(unit(1), 3, 2);
    std::srand(11);
    // Keeps the first number of seed 11. After seeding again, a single draw inside the layout
    // would leave std::rand at the second number and fail the last check.
    const int untouched = std::rand();
    std::srand(11);
    layOut(root);

    EXPECT_EQ(root->ringRadius, 21.0f);
    for (int j = 0; j < 3; ++j) {
        const Node& child = *root->children[j];
        // Three units on a ring with room for six stand 360 / 3 = 120 degrees apart, not 60: the
        // ring is divided by the units it receives, not by its capacity.
        expectNear(positionOf(child), offsetOnSphere(103.0f * DEGREES, j * 120.0f * DEGREES, 21.0f), "leaf");
        EXPECT_EQ(child.sceneNode->getScale(), vector3df(0.5f));
        EXPECT_EQ(child.ringRadius, 21.0f);
    }
    EXPECT_EQ(root->sceneNode->getScale(), vector3df(1.0f));
    EXPECT_EQ(std::rand(), untouched) << "leaves draw no random number";
}

TEST_F(LayoutTest, TenLeavesFillTheFirstRingAndWrapToTheSecond) {
    Node* root = withLeaves(unit(1), 10, 2);
    layOut(root);

    EXPECT_EQ(root->ringRadius, 30.0f);
    for (int j = 0; j < 9; ++j) {
        expectNear(positionOf(*root->children[j]),
                   offsetOnSphere(103.0f * DEGREES, j * 40.0f * DEGREES, 30.0f), "first ring");
    }
    // Radius 30 has two steps, so this ring lies at 103 + 77 / 2 = 141.5 degrees. The tenth leaf
    // is alone there and starts at azimuth 0.
    const float secondRing = FIRST_LATITUDE + LATITUDE_SPAN / 2.0f;
    expectNear(positionOf(*root->children[9]), offsetOnSphere(secondRing, 0.0f, 30.0f), "second ring");
}

TEST_F(LayoutTest, SeventhLeafGoesStraightBelow) {
    Node* root = withLeaves(unit(1), 7, 2);
    layOut(root);

    expectNear(positionOf(*root->children[6]), vector3df(0.0f, -21.0f, 0.0f), "seventh");
}

TEST_F(LayoutTest, RandomFactorsAreDrawnInPreOrderWithTheirRange) {
    // root -> a (9 children, the first of which has one child), b (one child), c (leaf).
    Node* root = unit(1);
    Node* a = unit(2);
    Node* a1 = unit(3);
    Node* b = unit(4);
    Node* c = unit(5);
    root->addChild(a);
    root->addChild(b);
    root->addChild(c);
    a->addChild(a1);
    // Together with a1 this makes nine children, which gives a the wide factor range and a ring
    // radius of 27.
    withLeaves(a, 8, 10);
    withLeaves(a1, 1, 20);
    withLeaves(b, 1, 30);

    // A seed for which breadth-first order (a, b, a1) would give other factors than pre-order (a, a1, b).
    unsigned seed = 1;
    int draws[3];
    for (;; ++seed) {
        std::srand(seed);
        for (int& draw : draws) {
            draw = std::rand();
        }
        // The factors of a1 and b come from these two draws modulo 2. With different parities,
        // exchanging the draws changes both factors, so a wrong order cannot pass unnoticed.
        if (draws[1] % 2 != draws[2] % 2) {
            break;
        }
    }
    std::srand(seed);
    layOut(root);

    const auto factor = [](const Node& child, const Node& parent) {
        // Dividing by the parent's ring radius leaves just the factor, whatever the angles of the
        // child.
        return positionOf(child).getDistanceFrom(positionOf(parent)) / parent.ringRadius;
    };
    EXPECT_NEAR(factor(*a, *root), draws[0] % 11 + 5, 1e-4f);
    EXPECT_NEAR(factor(*a1, *a), draws[1] % 2 + 3, 1e-4f);
    EXPECT_NEAR(factor(*b, *root), draws[2] % 2 + 3, 1e-4f);
    EXPECT_NEAR(factor(*c, *root), 1.0f, 1e-5f);
    EXPECT_EQ(a->ringRadius, 27.0f);
    for (Node* child : {a, a1, b}) {
        EXPECT_LT(positionOf(*child).Y, positionOf(*child->parent).Y);
        EXPECT_EQ(child->sceneNode->getScale(), vector3df(1.0f));
    }
}

TEST_F(LayoutTest, FactorRangeFollowsTheChildsOwnChildCount) {
    const struct {
        int grandchildren;
        float lowest;
        float highest;
    } cases[] = {{1, 3, 4}, {8, 3, 4}, {9, 5, 15}, {12, 5, 15}};
    // Eight and nine grandchildren stand on either side of the switch from 3..4 to 5..15; the
    // seeds sample each range.
    for (const auto& c : cases) {
        for (unsigned seed = 1; seed <= 20; ++seed) {
            Node* root = unit(1);
            Node* child = withLeaves(unit(2), c.grandchildren, 10);
            root->addChild(child);
            std::srand(seed);
            layOut(root);
            const float factor = positionOf(*child).getDistanceFrom(positionOf(*root)) / root->ringRadius;
            EXPECT_GE(factor, c.lowest - 1e-4f) << c.grandchildren << " grandchildren, seed " << seed;
            EXPECT_LE(factor, c.highest + 1e-4f) << c.grandchildren << " grandchildren, seed " << seed;
            EXPECT_NEAR(factor, std::round(factor), 1e-4f);
        }
    }
}

TEST_F(LayoutTest, SpheresAreCreatedInPreOrder) {
    // root -> a -> (a1, a2), b -> b1
    Node* root = unit(1);
    Node* a = unit(2);
    Node* b = unit(3);
    root->addChild(a);
    root->addChild(b);
    withLeaves(a, 2, 10);
    withLeaves(b, 1, 20);
    layOut(root);

    std::vector<irr::s32> created;
    // Irrlicht appends a new node to its parent's child list, so the list shows the order of
    // creation. Level by level it would read 1, 2, 3, 10, 11, 20.
    for (irr::scene::ISceneNode* sphere : smgr->getRootSceneNode()->getChildren()) {
        created.push_back(sphere->getID());
    }
    EXPECT_EQ(created, (std::vector<irr::s32>{1, 2, 10, 11, 3, 20}));
}

TEST_F(LayoutTest, UnitUnderTwoParentsIsMovedAndItsSubtreePlacedAgain) {
    // root -> a -> shared -> leaf, root -> b -> shared
    Node* root = unit(1);
    Node* a = unit(2);
    Node* b = unit(3);
    Node* shared = unit(4);
    root->addChild(a);
    root->addChild(b);
    a->addChild(shared);
    b->addChild(shared);
    withLeaves(shared, 1, 10);
    Node* leaf = shared->children[0];
    layOut(root);

    // The walk makes seven placements, as shared and its leaf are reached twice, but the second
    // visit moves the existing spheres.
    EXPECT_EQ(smgr->getRootSceneNode()->getChildren().size(), 5u);
    // b comes after a, so the final place is measured from b. No seed is set here, and a unit with
    // one child may draw either 3 or 4.
    const float factor = positionOf(*shared).getDistanceFrom(positionOf(*b)) / b->ringRadius;
    EXPECT_TRUE(std::fabs(factor - 3.0f) < 1e-4f || std::fabs(factor - 4.0f) < 1e-4f) << factor;
    expectNear(positionOf(*leaf), positionOf(*shared) + offsetOnSphere(103.0f * DEGREES, 0.0f, 21.0f),
               "leaf follows the moved unit");
    EXPECT_EQ(leaf->sceneNode->getScale(), vector3df(0.5f));
}
