/*
 * Checks the lines that join each unit's sphere to its parent's, from the walk over the tree to
 * the primitives drawn. Collecting fills a LinkLineBuffer with two vertices per line, one index
 * per vertex, and a run for each stretch of lines of equal material. Weighing adds running costs
 * to that buffer, by which lines are then thinned or drawn in shares of a budget. The spheres'
 * absolute positions must be up to date before lines are collected, so the tests animate the scene
 * or draw a frame first. Tests of the later steps fill the buffer by hand.
 */
#include "scene/LinkLines.h"

#include "scene/CUnitSphereSceneNode.h"
#include "scene/Layout.h"
#include "scene/RendererHandOver.h"
#include "support/IrrlichtFixture.h"

#include <iterator>
#include <memory>
#include <vector>

using irr::core::vector3df;

namespace {

// The ends a Node has before a line is worked out for it. A unit that still shows them after a
// draw was given no line.
const vector3df DEFAULT_LINE_START(0.0f, 0.0f, 0.0f);
const vector3df DEFAULT_LINE_END(1.0f, 1.0f, 1.0f);

} // namespace

class LinkLinesTest : public IrrlichtFixture {
  protected:
    Node* unit(int id, const vector3df* position) {
        records.push_back(std::make_unique<Node>());
        Node* node = records.back().get();
        node->id = id;
        // Without a position the unit gets no scene node, which is how a unit lacking a sphere is
        // set up.
        if (position != nullptr) {
            // A radius of 10 is what the expected corners further down are worked out from.
            node->sceneNode = smgr->addSphereSceneNode(10.0f, 8, nullptr, id);
            node->sceneNode->setPosition(*position);
        }
        return node;
    }
    // The address of the parameter is good only during the call, which suffices because
    // setPosition copies the vector.
    Node* unitAt(int id, vector3df position) { return unit(id, &position); }
    Node* unitWithoutSphere(int id) { return unit(id, nullptr); }

    // What drawAll does to the spheres before the lines are drawn.
    void draw(Node* root) {
        // setPosition changes only the relative transformation; animating from the root carries it
        // into the absolute ones of the spheres. Without this step a moved sphere would still
        // count at its old place.
        smgr->getRootSceneNode()->OnAnimate(0);
        DrawUnitLinks(root, driver, lines);
    }

    // A root with two children and a grandchild under the first; the line to the second child is thicker,
    // so the lines come in three runs.
    struct Family {
        Node* root;
        Node* a;
        Node* a1;
        Node* b;
        Node* c;
    };
    // The walk meets a, a1, b and c in this order. Only b has a different material, and because it
    // lies between a1 and c, the line of c opens a third run although its material equals that of
    // the first.
    Family familyInThreeRuns() {
        const Family family{unitAt(1, {0.0f, 0.0f, 0.0f}), unitAt(2, {-30.0f, -40.0f, 0.0f}),
                            unitAt(3, {-50.0f, -90.0f, 0.0f}), unitAt(4, {30.0f, -40.0f, 0.0f}),
                            unitAt(5, {60.0f, -40.0f, 0.0f})};
        family.root->addChild(family.a);
        family.a->addChild(family.a1);
        family.root->addChild(family.b);
        family.root->addChild(family.c);
        family.b->lineMaterial.Thickness = 3.0f;
        return family;
    }

    // Projection times view of a camera at the origin looking along +Z, as a frame would work them out; no
    // frame is shown, so the terminal stays clean.
    irr::core::matrix4 cameraAlongZ(irr::scene::ICameraSceneNode** made = nullptr) {
        irr::scene::ICameraSceneNode* camera =
            smgr->addCameraSceneNode(nullptr, vector3df(0.0f), vector3df(0.0f, 0.0f, 1.0f));
        // The order matters: animating updates the camera's absolute position, and render then
        // works out the view matrix from it.
        camera->OnAnimate(0);
        camera->render();
        if (made != nullptr) {
            *made = camera;
        }
        // The view is applied to a point first and the projection after it, so the product takes
        // world positions straight to clip space.
        return camera->getProjectionMatrix() * camera->getViewMatrix();
    }

    static void expectNoLine(const Node& unit) {
        EXPECT_EQ(unit.lineStart, DEFAULT_LINE_START) << "unit " << unit.id;
        EXPECT_EQ(unit.lineEnd, DEFAULT_LINE_END) << "unit " << unit.id;
    }

    // Owns the units. Each lies in its own allocation, so the pointers handed out stay valid while
    // the vector grows.
    std::vector<std::unique_ptr<Node>> records;
    // Used again by every draw of a test, as the program would from frame to frame, so leftovers
    // of an earlier frame would show.
    LinkLineBuffer lines;
};

TEST_F(LinkLinesTest, EveryDescendantIsJoinedToItsParentsSphereCentre) {
    Node* root = unitAt(1, {5.0f, 6.0f, 7.0f});
    Node* a = unitAt(2, {-30.0f, -40.0f, 0.0f});
    Node* b = unitAt(3, {30.0f, -40.0f, 10.0f});
    Node* a1 = unitAt(4, {-50.0f, -90.0f, 20.0f});
    root->addChild(a);
    root->addChild(b);
    a->addChild(a1);

    draw(root);

    // The root has no parent to lead to, so its ends are left alone.
    expectNoLine(*root);
    EXPECT_EQ(a->lineStart, vector3df(-30.0f, -40.0f, 0.0f));
    EXPECT_EQ(a->lineEnd, vector3df(5.0f, 6.0f, 7.0f));
    EXPECT_EQ(b->lineStart, vector3df(30.0f, -40.0f, 10.0f));
    EXPECT_EQ(b->lineEnd, vector3df(5.0f, 6.0f, 7.0f));
    EXPECT_EQ(a1->lineStart, vector3df(-50.0f, -90.0f, 20.0f));
    // A grandchild leads to its direct parent, not to the root.
    EXPECT_EQ(a1->lineEnd, vector3df(-30.0f, -40.0f, 0.0f));
}

TEST_F(LinkLinesTest, LinesFollowMovedSpheresOnTheNextFrame) {
    Node* root = unitAt(1, {0.0f, 0.0f, 0.0f});
    Node* a = unitAt(2, {0.0f, -20.0f, 0.0f});
    root->addChild(a);
    draw(root);

    root->sceneNode->setPosition(vector3df(1.0f, 2.0f, 3.0f));
    a->sceneNode->setPosition(vector3df(4.0f, 5.0f, 6.0f));
    // The tree is unchanged between the two draws, so the new ends can only come from reading the
    // spheres' positions again.
    draw(root);

    EXPECT_EQ(a->lineStart, vector3df(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(a->lineEnd, vector3df(1.0f, 2.0f, 3.0f));
}

TEST_F(LinkLinesTest, SingleUnitDrawsNoLine) {
    Node* root = unitAt(1, {3.0f, 3.0f, 3.0f});
    draw(root);
    expectNoLine(*root);
}

TEST_F(LinkLinesTest, UnitsLackingALinkEndAreSkippedButTheirChildrenDrawn) {
    // root -> noSphere -> underNoSphere -> deeper
    //      -> noParent -> underNoParent
    Node* root = unitAt(1, {0.0f, 0.0f, 0.0f});
    Node* noSphere = unitWithoutSphere(2);
    Node* underNoSphere = unitAt(3, {0.0f, -50.0f, 0.0f});
    Node* deeper = unitAt(4, {0.0f, -90.0f, 0.0f});
    Node* noParent = unitAt(5, {20.0f, -20.0f, 0.0f});
    Node* underNoParent = unitAt(6, {20.0f, -60.0f, 0.0f});
    root->addChild(noSphere);
    noSphere->addChild(underNoSphere);
    underNoSphere->addChild(deeper);
    root->addChild(noParent);
    noParent->addChild(underNoParent);
    // addChild has set the parent, so it is cleared afterwards. The unit stays in the root's list
    // of children and is still reached by the walk, but it has no end to lead to.
    noParent->parent = nullptr;

    draw(root);

    expectNoLine(*noSphere);
    // This unit has a sphere of its own; its line is left out because its parent has none.
    expectNoLine(*underNoSphere);
    expectNoLine(*noParent);
    // One link without an end does not cut off the branch: both ends exist again here, so the line
    // is drawn.
    EXPECT_EQ(deeper->lineStart, vector3df(0.0f, -90.0f, 0.0f));
    EXPECT_EQ(deeper->lineEnd, vector3df(0.0f, -50.0f, 0.0f));
    EXPECT_EQ(underNoParent->lineStart, vector3df(20.0f, -60.0f, 0.0f));
    EXPECT_EQ(underNoParent->lineEnd, vector3df(20.0f, -20.0f, 0.0f));
}

TEST_F(LinkLinesTest, UnitUnderTwoParentsLeadsToTheLastOneThatAttachedIt) {
    Node* root = unitAt(1, {0.0f, 0.0f, 0.0f});
    Node* first = unitAt(2, {-40.0f, -30.0f, 0.0f});
    Node* last = unitAt(3, {40.0f, -30.0f, 0.0f});
    Node* shared = unitAt(4, {0.0f, -80.0f, 0.0f});
    // The walk meets `shared` last below `first`, which attached it first.
    root->addChild(last);
    root->addChild(first);
    first->addChild(shared);
    // Attaching a unit again makes the new parent its parent, while it stays in both lists of
    // children. The line follows the parent pointer: had it followed the route walked last, it
    // would end at (-40, -30, 0).
    last->addChild(shared);

    draw(root);

    EXPECT_EQ(shared->lineStart, vector3df(0.0f, -80.0f, 0.0f));
    EXPECT_EQ(shared->lineEnd, vector3df(40.0f, -30.0f, 0.0f));
}

TEST_F(LinkLinesTest, BufferHoldsTwoCornersPerLineInWalkOrderWithOneRunPerMaterialChange) {
    const auto [root, a, a1, b, c] = familyInThreeRuns();
    a1->lineColor = irr::video::SColor(0xff00ff00);
    // Half the scale halves the radius from 10 to 5, so the corner must take the scaled size into
    // account.
    a1->sceneNode->setScale(vector3df(0.5f));

    draw(root);

    // Each corner lies on the surface of its unit's sphere (radius 10, and 5 for the scaled one), on the
    // way to the other end's centre.
    const struct {
        // The root gets no line, so its lineStart used below is still the default of (0, 0, 0),
        // which is also where its sphere lies. For the link from a to the root, 50 long, the
        // corners are (-24, -32, 0) and (-6, -8, 0).
        vector3df centre;
        float radius;
        vector3df toward;
        irr::u32 colour;
    } corners[] = {{a->lineStart, 10.0f, root->lineStart, 0xff915050},
                   {root->lineStart, 10.0f, a->lineStart, 0xff915050},
                   {a1->lineStart, 5.0f, a->lineStart, 0xff00ff00},
                   {a->lineStart, 10.0f, a1->lineStart, 0xff00ff00},
                   {b->lineStart, 10.0f, root->lineStart, 0xff915050},
                   {root->lineStart, 10.0f, b->lineStart, 0xff915050},
                   {c->lineStart, 10.0f, root->lineStart, 0xff915050},
                   {root->lineStart, 10.0f, c->lineStart, 0xff915050}};
    ASSERT_EQ(lines.Vertices.size(), std::size(corners));
    for (size_t i = 0; i < std::size(corners); ++i) {
        const vector3df expected =
            corners[i].centre + (corners[i].toward - corners[i].centre).normalize() * corners[i].radius;
        EXPECT_TRUE(lines.Vertices[i].Pos.equals(expected, 1e-4f))
            << "corner " << i << " at " << lines.Vertices[i].Pos.X << ", " << lines.Vertices[i].Pos.Y;
        // Both corners carry the colour of the child's line, so a line has a single colour from
        // end to end.
        EXPECT_EQ(lines.Vertices[i].Color.color, corners[i].colour) << "corner " << i;
    }
    EXPECT_EQ(lines.Indices, (std::vector<irr::u32>{0, 1, 2, 3, 4, 5, 6, 7}));
    ASSERT_EQ(lines.Runs.size(), 3u);
    EXPECT_EQ(lines.Runs[0].FirstLine, 0u);
    EXPECT_EQ(lines.Runs[0].LineCount, 2u);
    EXPECT_EQ(lines.Runs[1].FirstLine, 2u);
    EXPECT_EQ(lines.Runs[1].LineCount, 1u);
    EXPECT_EQ(lines.Runs[1].Material.Thickness, 3.0f);
    EXPECT_EQ(lines.Runs[2].FirstLine, 3u);
    EXPECT_EQ(lines.Runs[2].LineCount, 1u);
    EXPECT_FALSE(lines.Runs[0].Material.Lighting);

    // The next frame starts afresh: one line fewer leaves no stale corner behind.
    c->parent = nullptr;
    // The unit without a parent loses its line, and with it goes the third run, which held nothing
    // else.
    draw(root);
    EXPECT_EQ(lines.Vertices.size(), 6u);
    EXPECT_EQ(lines.Runs.size(), 2u);
}

// Apart, the centres are 50 from each other in the direction (0.6, 0.8, 0), so the line starts 10
// along it at (6, 8, 0) and ends 5 before the other centre at (27, 36, 0). When the distance is no
// more than the sum of the radii, as with 15 against 10 + 5, nothing is left between the surfaces
// and the centres are kept.
TEST(LinkBetweenSurfaces, KeepsThePartOutsideBothSpheresOrAllOfItWhereTheyMeet) {
    const struct {
        const char* spheres;
        vector3df from;
        float fromRadius;
        vector3df to;
        float toRadius;
        vector3df start;
        vector3df end;
    } cases[] = {
        {"apart",
         {0.0f, 0.0f, 0.0f},
         10.0f,
         {30.0f, 40.0f, 0.0f},
         5.0f,
         {6.0f, 8.0f, 0.0f},
         {27.0f, 36.0f, 0.0f}},
        {"touching",
         {0.0f, 0.0f, 0.0f},
         10.0f,
         {0.0f, 0.0f, 15.0f},
         5.0f,
         {0.0f, 0.0f, 0.0f},
         {0.0f, 0.0f, 15.0f}},
        {"overlapping",
         {0.0f, 0.0f, 0.0f},
         10.0f,
         {0.0f, 8.0f, 0.0f},
         10.0f,
         {0.0f, 0.0f, 0.0f},
         {0.0f, 8.0f, 0.0f}},
        {"at one place",
         {1.0f, 2.0f, 3.0f},
         10.0f,
         {1.0f, 2.0f, 3.0f},
         10.0f,
         {1.0f, 2.0f, 3.0f},
         {1.0f, 2.0f, 3.0f}},
        {"of no size",
         {0.0f, 0.0f, 0.0f},
         0.0f,
         {0.0f, 0.0f, 20.0f},
         0.0f,
         {0.0f, 0.0f, 0.0f},
         {0.0f, 0.0f, 20.0f}},
    };
    for (const auto& line : cases) {
        // Spheres at one place have no direction between them. Keeping the whole line there avoids
        // dividing by a length of zero, whose result would fail the comparison.
        const auto [start, end] = LinkBetweenSurfaces(line.from, line.fromRadius, line.to, line.toRadius);
        EXPECT_TRUE(start.equals(line.start, 1e-4f)) << line.spheres;
        EXPECT_TRUE(end.equals(line.end, 1e-4f)) << line.spheres;
    }
}

TEST_F(LinkLinesTest, ChainDeeperThanTheCallStackIsWalkedToItsEnd) {
    constexpr int DEPTH = 300000;
    Node* top = unitAt(1, {0.0f, 0.0f, 0.0f});
    Node* above = top;
    // These units have no sphere, which keeps the scene small while the chain grows to 300001
    // units. A walk that called itself for each child would need a stack frame for each of those
    // levels.
    for (int id = 2; id < DEPTH; ++id) {
        Node* next = unitWithoutSphere(id);
        above->addChild(next);
        above = next;
    }
    // Only the last link joins two spheres.
    Node* last = unitAt(DEPTH, {0.0f, -10.0f, 0.0f});
    Node* bottom = unitAt(DEPTH + 1, {0.0f, -20.0f, 0.0f});
    above->addChild(last);
    last->addChild(bottom);

    draw(top);

    // The unit above the last pair has no sphere, so the line to it is left out and a single one
    // remains. It shows that the walk got to the bottom.
    ASSERT_EQ(lines.Vertices.size(), 2u);
    EXPECT_EQ(bottom->lineEnd, vector3df(0.0f, -10.0f, 0.0f));
}

TEST_F(LinkLinesTest, ADraftLeavesOutTheLinesToUnitsItDrewAsPoints) {
    irr::scene::ICameraSceneNode* camera =
        smgr->addCameraSceneNode(nullptr, vector3df(0.0f), vector3df(0.0f, 0.0f, 1.0f));
    camera->setFarValue(40000.0f);
    const auto unitSphereAt = [&](int id, vector3df position) {
        records.push_back(std::make_unique<Node>());
        Node* node = records.back().get();
        node->id = id;
        // Made through the program's own function, because the choice between sphere and point
        // belongs to the batch that draws these spheres.
        EXPECT_TRUE(CreateUnitSphere(node, smgr, position, nullptr));
        return node;
    };
    // Radius on screen: ~40 pixels for the near units, ~2.5 for the far ones, which only a draft makes
    // points.
    Node* root = unitSphereAt(1, {0.0f, 0.0f, 100.0f});
    Node* near = unitSphereAt(2, {40.0f, 0.0f, 100.0f});
    Node* far = unitSphereAt(3, {0.0f, 0.0f, 1660.0f});
    Node* farBelow = unitSphereAt(4, {0.0f, -200.0f, 1660.0f});
    root->addChild(near);
    root->addChild(far);
    far->addChild(farBelow);
    const auto linesOfFrame = [&](bool draft) {
        // The mode must be set before the frame is drawn, as the batch decides while drawing which
        // units become points.
        UnitSphereBatchOf(smgr)->setDraft(draft);
        driver->beginScene(true, true, irr::video::SColor(0));
        smgr->drawAll();
        // Collected after drawAll, since leaving out a line depends on how this frame has drawn
        // its unit.
        CollectUnitLinks(root, lines, draft);
        driver->endScene();
        return lines.Vertices.size() / 2;
    };

    EXPECT_EQ(linesOfFrame(false), 3u);
    // Only the line of the near unit is left. The line from the far unit to the root goes as well,
    // although the root itself is drawn as a sphere.
    EXPECT_EQ(linesOfFrame(true), 1u);
    // The centres are 40 apart and the radii 10, so the line runs from X = 30 to X = 10, starting
    // at the child.
    EXPECT_EQ(lines.Vertices[0].Pos, vector3df(30.0f, 0.0f, 100.0f));
    EXPECT_EQ(lines.Vertices[1].Pos, vector3df(10.0f, 0.0f, 100.0f));
    EXPECT_EQ(linesOfFrame(false), 3u) << "the full scene again";
}

TEST_F(LinkLinesTest, WithinAnAreaOnlyTheLinesThatMayReachIntoItAreDrawnInTheirRuns) {
    const irr::core::matrix4 viewProjection = cameraAlongZ();
    const irr::core::dimension2du screen = driver->getScreenSize();
    const auto middle = static_cast<irr::s32>(screen.Height / 2);
    // The rows around the middle of the screen, on its right half.
    const irr::core::recti area(static_cast<irr::s32>(screen.Width / 2), middle - 4,
                                static_cast<irr::s32>(screen.Width), middle + 4);

    // It is not enough to look at the ends: the line from above to below crosses the area with
    // both ends outside it. The line from behind the camera stays at height 100 and never comes
    // down to the middle rows, yet it is kept, because an end behind the camera has no proper
    // place on the screen. A line too many is harmless, while a missing one would leave a gap.
    const struct {
        const char* line;
        vector3df start;
        vector3df end;
        bool drawn;
    } cases[] = {
        {"across the middle", {-50.0f, 0.0f, 500.0f}, {50.0f, 0.0f, 500.0f}, true},
        {"above", {-50.0f, 100.0f, 500.0f}, {50.0f, 100.0f, 500.0f}, false},
        {"from above to below, ends outside", {20.0f, 100.0f, 500.0f}, {20.0f, -100.0f, 500.0f}, true},
        {"on the left half", {-50.0f, 0.0f, 500.0f}, {-40.0f, 0.0f, 500.0f}, false},
        {"from behind the camera", {0.0f, 100.0f, -50.0f}, {0.0f, 100.0f, 500.0f}, true},
        {"below, in another run", {-50.0f, -100.0f, 500.0f}, {50.0f, -100.0f, 500.0f}, false},
        {"across the middle, in another run", {10.0f, 0.0f, 300.0f}, {60.0f, 1.0f, 300.0f}, true},
    };
    irr::video::SMaterial thick;
    thick.Thickness = 3.0f;
    for (const auto& c : cases) {
        const auto line = static_cast<irr::u32>(lines.Vertices.size() / 2);
        // The first five lines share the default material and the last two the thick one, so each
        // run holds lines to keep and lines to leave out.
        const irr::video::SMaterial& material = line < 5 ? irr::video::SMaterial() : thick;
        if (lines.Runs.empty() || lines.Runs.back().Material != material) {
            // The run opens with no lines; the step below counts this line in, as it does for a
            // run already open.
            lines.Runs.push_back({material, line, 0});
        }
        ++lines.Runs.back().LineCount;
        lines.Vertices.emplace_back(c.start, vector3df(0.0f), irr::video::SColor(0xffffffff),
                                    irr::core::vector2df(0.0f));
        lines.Vertices.emplace_back(c.end, vector3df(0.0f), irr::video::SColor(0xffffffff),
                                    irr::core::vector2df(0.0f));
    }

    // The chosen lines go into a buffer of their own, so the collected ones stay complete for the
    // next area.
    LinkLineBuffer crossing;
    DrawLinkLinesWithin(lines, driver, viewProjection, static_cast<float>(screen.Width),
                        static_cast<float>(screen.Height), area, crossing);

    std::vector<vector3df> expected;
    for (const auto& c : cases) {
        if (c.drawn) {
            expected.push_back(c.start);
            expected.push_back(c.end);
        }
    }
    std::vector<vector3df> drawn;
    for (const irr::video::S3DVertex& corner : crossing.Vertices) {
        drawn.push_back(corner.Pos);
    }
    // The lines are chosen whole and not cut at the area's edge, so their corners are exactly the
    // original ones, in the original order.
    EXPECT_EQ(drawn, expected);
    ASSERT_EQ(crossing.Runs.size(), 2u);
    EXPECT_EQ(crossing.Runs[0].LineCount, 3u);
    // Lines are numbered anew in the result: the kept line of the second run was number 6 among
    // the collected lines and is number 3 here.
    EXPECT_EQ(crossing.Runs[1].FirstLine, 3u);
    EXPECT_EQ(crossing.Runs[1].LineCount, 1u);
    EXPECT_EQ(crossing.Runs[1].Material.Thickness, 3.0f);
    EXPECT_EQ(crossing.Indices.size(), 8u);
}

// The null driver counts what a frame draws and leaves the terminal alone.
class LinkLineShareTest : public LinkLinesTest {
  protected:
    irr::video::E_DRIVER_TYPE driverType() const override { return irr::video::EDT_NULL; }
};

TEST_F(LinkLineShareTest, SharesDrawTheLinesInOrderWithinTheirBudgetAcrossRuns) {
    const Family family = familyInThreeRuns();
    smgr->getRootSceneNode()->OnAnimate(0);
    CollectUnitLinks(family.root, lines);
    ASSERT_EQ(lines.Runs.size(), 3u);
    const irr::u32 total = 4;

    // The budgets go from a single line per share to more than there are lines. A budget of 3
    // takes both lines of the first run and the one of the second, so a share has to go on across
    // a change of material.
    for (const irr::u32 budget : {1u, 2u, 3u, 4u, 10u}) {
        irr::u32 next = 0;
        irr::u32 shares = 0;
        // The bound on the shares ends the loop if a share makes no progress, so a failure shows
        // up as a failed check and not as a hang.
        while (next < total && shares <= total) {
            // Nothing is cleared, as a share adds to the picture of those before it. Each share is
            // a frame of its own here, so that the driver counts its primitives separately.
            driver->beginScene(false, false);
            irr::u32 left = budget;
            // The return value is the number of the next line to draw, and the budget passed in is
            // lowered by what was spent. Without weighing, each line costs one.
            const irr::u32 after = DrawLinkLineShare(lines, driver, next, left);
            driver->endScene();
            EXPECT_EQ(after - next, budget - left) << "budget " << budget << ", share " << shares;
            EXPECT_EQ(driver->getPrimitiveCountDrawn(0), budget - left) << "budget " << budget;
            EXPECT_TRUE(after == total || left == 0) << "a share stops short only at the end";
            next = after;
            ++shares;
        }
        EXPECT_EQ(next, total);
        // The division rounds up: 4 lines at a budget of 3 take (4 + 2) / 3 = 2 shares.
        EXPECT_EQ(shares, (total + budget - 1) / budget) << "budget " << budget;
        irr::u32 left = budget;
        // Asking again after the last line is allowed; it draws nothing and leaves the budget
        // untouched for other work.
        EXPECT_EQ(DrawLinkLineShare(lines, driver, total, left), total) << "nothing is left to draw";
        EXPECT_EQ(left, budget);
    }
}

namespace {

// Lines of the given costs, each in the run of the material of its thickness.
LinkLineBuffer weighedLines(const std::vector<irr::u32>& costs, const std::vector<float>& thickness) {
    LinkLineBuffer lines;
    irr::u32 cost = 0;
    for (size_t line = 0; line < costs.size(); ++line) {
        irr::video::SMaterial material;
        material.Thickness = thickness[line];
        // A new run starts only where the material differs from that of the line before, the same
        // grouping that collecting yields.
        if (lines.Runs.empty() || lines.Runs.back().Material != material) {
            lines.Runs.push_back({material, static_cast<irr::u32>(line), 0});
        }
        ++lines.Runs.back().LineCount;
        // Each line's corners tell it apart: it starts at x = its number.
        const auto x = static_cast<float>(line);
        lines.Vertices.emplace_back(vector3df(x, 0.0f, 0.0f), vector3df(0.0f), irr::video::SColor(0xffffffff),
                                    irr::core::vector2df(0.0f));
        lines.Vertices.emplace_back(vector3df(x, 1.0f, 0.0f), vector3df(0.0f), irr::video::SColor(0xffffffff),
                                    irr::core::vector2df(0.0f));
        // Holds the cost of all lines before this one, so the cost of any stretch is a single
        // subtraction. Costs of 1, 4 and 1 give 0, 1, 5 and, with the entry added after the loop,
        // 6.
        lines.CostBefore.push_back(cost);
        cost += costs[line];
    }
    // The extra entry at the end is the total, which makes the cost of the last line a difference
    // like that of the others.
    lines.CostBefore.push_back(cost);
    for (irr::u32 corner = 0; corner < lines.Vertices.size(); ++corner) {
        lines.Indices.push_back(corner);
    }
    return lines;
}

} // namespace

// Only what a screen shows of a line counts: the part within its edges and before the camera.
TEST_F(LinkLinesTest, LengthOnScreenIsThatOfThePartTheScreenShows) {
    irr::scene::ICameraSceneNode* camera = nullptr;
    const irr::core::matrix4 viewProjection = cameraAlongZ(&camera);
    const irr::core::dimension2du screen = driver->getScreenSize();
    const auto width = static_cast<float>(screen.Width);
    const auto height = static_cast<float>(screen.Height);
    // Pixels that a world unit across the view spans at depth 500, sideways and upwards.
    const float sideways = camera->getProjectionMatrix()[0] * width / 2.0f / 500.0f;
    const float upwards = camera->getProjectionMatrix()[5] * height / 2.0f / 500.0f;

    // The line from behind the camera keeps to height 10. Near the camera that lies far above the
    // screen, so its visible part enters at the top edge, half the height above the middle, and
    // ends 10 * upwards above the middle. The ends at 1e5 check that a line is cut at the edges of
    // the screen before it is measured.
    const struct {
        const char* line;
        vector3df from;
        vector3df to;
        float pixels;
    } cases[] = {
        {"within the screen", {-50.0f / sideways, 0.0f, 500.0f}, {50.0f / sideways, 0.0f, 500.0f}, 100.0f},
        {"across it and far beyond", {-1e5f, 0.0f, 500.0f}, {1e5f, 0.0f, 500.0f}, width},
        {"from its middle to far beyond its right edge",
         {0.0f, 0.0f, 500.0f},
         {1e5f, 0.0f, 500.0f},
         width / 2.0f},
        {"above it", {-50.0f, 1e4f, 500.0f}, {50.0f, 1e4f, 500.0f}, 0.0f},
        {"from behind the camera, down to the end",
         {0.0f, 10.0f, -50.0f},
         {0.0f, 10.0f, 500.0f},
         height / 2.0f - 10.0f * upwards},
        {"behind the camera", {0.0f, 0.0f, -50.0f}, {10.0f, 0.0f, -10.0f}, 0.0f},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(LengthOnScreen(viewProjection, width, height, c.from, c.to), c.pixels, 0.1f) << c.line;
        // Swapping the ends must not matter, as either of them can be the one that is cut off.
        EXPECT_NEAR(LengthOnScreen(viewProjection, width, height, c.to, c.from), c.pixels, 0.1f)
            << c.line << ", the other way";
    }
}

// A line costs one primitive and one more for every LINE_PIXELS_PER_PRIMITIVE pixels of its length on
// screen.
TEST_F(LinkLinesTest, WeighingCountsALinesLengthOnScreen) {
    irr::scene::ICameraSceneNode* camera = nullptr;
    const irr::core::matrix4 viewProjection = cameraAlongZ(&camera);
    const irr::core::dimension2du screen = driver->getScreenSize();
    const auto width = static_cast<float>(screen.Width);
    // World units across the view at depth 500 that span one pixel.
    const float unitsPerPixel = 500.0f / (camera->getProjectionMatrix()[0] * width / 2.0f);

    // The lengths keep a pixel away from a whole step, so rounding in the projection cannot tip a
    // line over to the next cost. Ten steps and a little cost 1 + 10 = 11.
    const struct {
        const char* line;
        float pixels;
        irr::u32 cost;
    } cases[] = {
        {"a point", 0.0f, 1},
        {"shorter than the step", LINE_PIXELS_PER_PRIMITIVE - 1.0f, 1},
        {"one step and a little", LINE_PIXELS_PER_PRIMITIVE + 1.0f, 2},
        {"ten steps and a little", 10.0f * LINE_PIXELS_PER_PRIMITIVE + 1.0f, 11},
    };
    for (const auto& c : cases) {
        // Half the length goes to each side of the middle, so the longest line has the best chance
        // to fit on the screen, beyond which its length would not count.
        const float half = c.pixels / 2.0f * unitsPerPixel;
        lines.Vertices.emplace_back(vector3df(-half, 10.0f, 500.0f), vector3df(0.0f),
                                    irr::video::SColor(0xffffffff), irr::core::vector2df(0.0f));
        lines.Vertices.emplace_back(vector3df(half, 10.0f, 500.0f), vector3df(0.0f),
                                    irr::video::SColor(0xffffffff), irr::core::vector2df(0.0f));
    }

    WeighLinkLines(lines, viewProjection, width, static_cast<float>(screen.Height));

    ASSERT_EQ(lines.CostBefore.size(), std::size(cases) + 1);
    EXPECT_EQ(lines.CostBefore[0], 0u);
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The costs are kept as running sums, so each line's own cost is the difference between
        // two neighbouring entries.
        EXPECT_EQ(lines.CostBefore[i + 1] - lines.CostBefore[i], cases[i].cost) << cases[i].line;
    }
}

// Weighed, a share spends its budget by the lines' costs: it ends before a line that costs more than is
// left, however many are left, and draws a line that costs more than a whole budget alone.
TEST_F(LinkLineShareTest, WeighedSharesSpendTheirBudgetByTheLinesCosts) {
    // Costs and runs: [1 4 | 1] [10] [1 2].
    const LinkLineBuffer weighed = weighedLines({1, 4, 1, 10, 1, 2}, {1.0f, 1.0f, 1.0f, 2.0f, 3.0f, 3.0f});
    const struct {
        irr::u32 budget;
        std::vector<irr::u32> shareEnds;
    } cases[] = {
        {5, {2, 3, 4, 6}},
        {6, {3, 4, 6}},
        {100, {6}},
        {1, {1, 2, 3, 4, 5, 6}},
    };
    for (const auto& c : cases) {
        irr::u32 next = 0;
        std::vector<irr::u32> ends;
        while (next < 6 && ends.size() <= 6) {
            driver->beginScene(false, false);
            irr::u32 left = c.budget;
            const irr::u32 after = DrawLinkLineShare(weighed, driver, next, left);
            driver->endScene();
            // The driver counts lines drawn and knows nothing of their cost, so a dear line adds
            // one here like the rest.
            EXPECT_EQ(driver->getPrimitiveCountDrawn(0), after - next) << "budget " << c.budget;
            // A share that stops before a dear line sets the rest of its budget to zero, although
            // it has not spent it on lines. The caller can thus take a budget above zero as a sign
            // that all lines are drawn.
            EXPECT_TRUE(after == 6 || left == 0)
                << "a share stops short only at the end; budget " << c.budget;
            next = after;
            ends.push_back(after);
        }
        EXPECT_EQ(ends, c.shareEnds) << "budget " << c.budget;
    }
}

TEST_F(LinkLineShareTest, AllLinesAreDrawnOnceHoweverManyPartsTheyAreHandedOverIn) {
    // The sizes are derived from the constant, so the cases stay on both sides of a part's limit
    // if it changes.
    const irr::u32 part = PRIMITIVES_PER_HANDOVER;
    const struct {
        const char* lines;
        irr::u32 count;
        irr::u32 cost;
    } cases[] = {
        {"one part less a line", part - 1, 1},
        {"two parts and a line", 2 * part + 1, 1},
        {"each dearer than a part", 5, part + 3},
    };
    for (const auto& c : cases) {
        // A local buffer that hides the fixture's member of the same name.
        const LinkLineBuffer lines =
            weighedLines(std::vector<irr::u32>(c.count, c.cost), std::vector<float>(c.count, 1.0f));
        // All parts fall into one frame, so the count covers them together; a line left out or
        // drawn twice at the seam between two parts would change it.
        driver->beginScene(false, false);
        DrawLinkLines(lines, driver);
        driver->endScene();
        EXPECT_EQ(driver->getPrimitiveCountDrawn(0), c.count) << c.lines;
    }
}

// Thinned, the lines are every k-th, k the smallest power of two whose lines cost no more than allowed, in
// their runs with their costs; a smaller allowance keeps some of the lines a larger one kept.
TEST(ThinLinkLines, KeepsEveryKthLineWithinTheCostInItsRuns) {
    const std::vector<irr::u32> costs = {3, 1, 1, 1, 2, 1, 1, 1, 5, 1, 1, 1, 1, 1, 1, 1, 1};
    const std::vector<float> thickness = {1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3};
    // An allowance of 1 cannot be met, as the first line alone costs 3. The stride grows past the
    // 17 lines to 32, which leaves just that line.
    const struct {
        irr::u32 maxCost;
        irr::u32 stride;
    } cases[] = {
        // All cost 24; every second line 16, every fourth 12, every eighth 9, every sixteenth 4.
        {24, 1}, {23, 2}, {12, 4}, {9, 8}, {8, 16}, {1, 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxCost);
        LinkLineBuffer lines = weighedLines(costs, thickness);
        ThinLinkLines(lines, c.maxCost);
        std::vector<float> kept;
        for (size_t i = 0; i < lines.Vertices.size(); i += 2) {
            // The X of a corner is the line's number before thinning, so it tells which lines were
            // kept.
            kept.push_back(lines.Vertices[i].Pos.X);
            EXPECT_EQ(lines.Vertices[i + 1].Pos, vector3df(lines.Vertices[i].Pos.X, 1.0f, 0.0f));
        }
        std::vector<float> expected;
        for (size_t line = 0; line < costs.size(); line += c.stride) {
            expected.push_back(static_cast<float>(line));
        }
        EXPECT_EQ(kept, expected);
        ASSERT_EQ(lines.CostBefore.size(), kept.size() + 1);
        irr::u32 cost = 0;
        for (size_t i = 0; i < kept.size(); ++i) {
            EXPECT_EQ(lines.CostBefore[i], cost);
            cost += costs[static_cast<size_t>(kept[i])];
        }
        EXPECT_EQ(lines.CostBefore.back(), cost);
        // The first line is kept even when it costs more than allowed, so thinning never empties
        // the buffer here.
        EXPECT_TRUE(cost <= c.maxCost || kept.size() == 1);
        irr::u32 line = 0;
        for (const LinkLineBuffer::SRun& run : lines.Runs) {
            EXPECT_EQ(run.FirstLine, line);
            ASSERT_GT(run.LineCount, 0u);
            for (irr::u32 i = run.FirstLine; i < run.FirstLine + run.LineCount; ++i) {
                EXPECT_EQ(run.Material.Thickness, thickness[static_cast<size_t>(kept[i])])
                    << "line " << kept[i];
            }
            line += run.LineCount;
        }
        // The runs follow each other without gaps, so together they must cover exactly the kept
        // lines.
        EXPECT_EQ(line, kept.size());
    }
}
