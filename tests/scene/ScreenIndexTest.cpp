/*
 * Compares ScreenIndex with Irrlicht's collision manager, which serves as the reference both for
 * the node under a pixel and for the projected positions of the root's children. A test builds
 * nodes, refreshes transforms and view, and then asks both sides the same questions over a grid of
 * pixels. One index is kept from pick to pick, while a second one has its view marked unknown
 * before each pick in the grid, so repeated and first picks are both compared. After moving the
 * camera or adding nodes, refreshView has to run before anything is compared.
 */
#include "scene/ScreenIndex.h"

#include "support/IrrlichtFixture.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace irr;

namespace {

class ScreenIndexTest : public IrrlichtFixture {
  protected:
    void SetUp() override {
        IrrlichtFixture::SetUp();
        addCamera();
    }

    void addCamera() {
        // The null parent makes the camera a child of the root, so it also appears in the list of
        // projected children.
        camera = smgr->addCameraSceneNode(nullptr, core::vector3df(0.0f, 0.0f, -1000.0f),
                                          core::vector3df(0.0f, 0.0f, 0.0f));
        // Keeps the camera itself out of the picks, which skip debug objects.
        camera->setIsDebugObject(true);
        // The pick ray ends at the far plane. Irrlicht's default of 3000 would cut off the spheres
        // in the view from 15000 units away.
        camera->setFarValue(20000.0f);
    }

    // Refreshes at once, so callers can pick straight afterwards.
    void lookFrom(const core::vector3df& position, const core::vector3df& target) {
        camera->setPosition(position);
        camera->setTarget(target);
        refreshView();
    }

    // What drawing a frame does for picking: world positions and the camera's view.
    void refreshView() {
        smgr->getRootSceneNode()->OnAnimate(0);
        camera->render();
    }

    // A null parent means the scene root. With a parent, the position is relative to it. Eight
    // segments are enough because the reference pick tests bounding boxes, not triangles.
    scene::ISceneNode* sphere(float radius, const core::vector3df& position,
                              scene::ISceneNode* parent = nullptr) {
        return smgr->addSphereSceneNode(radius, 8, parent, -1, position);
    }

    scene::ISceneNode* bruteForcePick(const core::position2di& cursor) {
        // A mask of 0 turns off filtering by id, and true leaves out debug objects.
        return smgr->getSceneCollisionManager()->getSceneNodeFromScreenCoordinatesBB(cursor, 0, true);
    }

    // Every pixel of a coarse grid over the window and a margin beyond it: the index picks what the
    // collision manager picks.
    void expectPicksAgree(const std::string& scene, int step = 9) {
        int hits = 0;
        for (int y = -30; y < 603 + 30; y += step) {
            for (int x = -30; x < 1080 + 30; x += step) {
                const core::position2di cursor(x, y);
                scene::ISceneNode* expected = bruteForcePick(cursor);
                ASSERT_EQ(pickNode(index, smgr, cursor), expected) << scene << " at " << x << ", " << y;
                // As for a camera that moves every frame: every pick is the first in its view.
                firstPicks.viewKnown = false;
                ASSERT_EQ(pickNode(firstPicks, smgr, cursor), expected)
                    << scene << " at " << x << ", " << y << ", the first pick in the view";
                hits += expected != nullptr;
            }
        }
        // Guards against a scene where both sides agree merely because each pick returned null.
        EXPECT_GT(hits, 0) << scene << ": the cursor never met a node";
    }

    // Walks the root's children in list order, hidden and debug nodes included. For them the
    // relative position is also the world position, so getPosition can be projected directly.
    void expectProjectionsAgree(const std::string& scene) {
        scene::ISceneCollisionManager* collisions = smgr->getSceneCollisionManager();
        std::vector<ProjectedCentre> expected;
        for (scene::ISceneNode* child : smgr->getRootSceneNode()->getChildren()) {
            expected.push_back({child, collisions->getScreenCoordinatesFrom3DPosition(child->getPosition())});
        }
        const std::vector<ProjectedCentre>& projected = projectedRootChildren(index, smgr);
        // Asserted before the loop, which uses the same index in both lists.
        ASSERT_EQ(projected.size(), expected.size()) << scene;
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(projected[i].node, expected[i].node) << scene << " child " << i;
            EXPECT_EQ(projected[i].pixel, expected[i].pixel) << scene << " child " << i;
        }
    }

    scene::ICameraSceneNode* camera = nullptr;
    ScreenIndex index;
    ScreenIndex firstPicks;
};

TEST_F(ScreenIndexTest, RandomScenesPickAndProjectAsTheCollisionManagerDoes) {
    // The seed fixes the scene and is part of each failure message, so a failing scene can be
    // built again on its own.
    for (unsigned seed = 1; seed <= 6; ++seed) {
        // Removes the camera along with the other nodes, hence the new one on the next line.
        smgr->getRootSceneNode()->removeAll();
        addCamera();
        // Starts with empty indexes, so nothing kept from the previous scene, whose nodes are
        // gone, can reach a pick.
        index = ScreenIndex();
        firstPicks = ScreenIndex();
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> across(-1500.0f, 1500.0f);
        std::uniform_real_distribution<float> size(2.0f, 120.0f);
        // Twenty equally likely kinds: 0 to 2 want a parent, 3 and 4 are scaled and turned, 5 is
        // hidden, 6 is a debug object, 7 to 18 are plain spheres and 19 is an empty node.
        std::uniform_int_distribution<int> kind(0, 19);
        std::vector<scene::ISceneNode*> made;
        for (int i = 0; i < 250; ++i) {
            const core::vector3df position(across(random), across(random) * 0.6f, across(random));
            const int what = kind(random);
            // Some hang under an earlier node, some are scaled, hidden or debug objects, one in twenty is
            // an empty node with Irrlicht's default box.
            scene::ISceneNode* parent = what < 3 && !made.empty() ? made[random() % made.size()] : nullptr;
            // A child gets a tenth of the offset, at most 150 units instead of 1500 along x, which
            // keeps it near its parent.
            scene::ISceneNode* node = what == 19
                                          ? smgr->addEmptySceneNode(parent)
                                          : sphere(size(random), parent ? position * 0.1f : position, parent);
            if (what == 19) {
                node->setPosition(position);
            }
            // Kind 3 is turned by 90 degrees about x and kind 4 by 120, both by 45 about y, so
            // their boxes are no longer aligned with the world axes.
            if (what == 3 || what == 4) {
                node->setScale(core::vector3df(0.3f, 2.0f, 1.0f));
                node->setRotation(core::vector3df(30.0f * what, 45.0f, 0.0f));
            }
            node->setVisible(what != 5);
            node->setIsDebugObject(what == 6);
            made.push_back(node);
        }
        const std::string scene = "seed " + std::to_string(seed);
        // From outside, then from inside the crowd where boxes reach behind the camera.
        lookFrom(core::vector3df(across(random), across(random), -3000.0f),
                 core::vector3df(0.0f, 0.0f, 0.0f));
        expectPicksAgree(scene + ", from outside");
        expectProjectionsAgree(scene + ", from outside");
        // Uses the absolute position because a node under a parent does not stand where its own
        // relative position says.
        lookFrom(made[seed]->getAbsolutePosition(), core::vector3df(across(random), 0.0f, across(random)));
        expectPicksAgree(scene + ", from inside");
        expectProjectionsAgree(scene + ", from inside");
    }
}

TEST_F(ScreenIndexTest, EdgesOfTheScreenAndTheCamera) {
    struct Case {
        const char* name;
        core::vector3df eye;
    };
    // Two overlapping spheres side by side, one straddling the camera plane, one partly off the left edge
    // of the window, one behind the camera and one the camera stands in.
    sphere(60.0f, core::vector3df(0.0f, 0.0f, 0.0f));
    // Same place and size as the one before, so both boxes are hit at equal distance and the tie
    // has to be settled alike.
    sphere(60.0f, core::vector3df(0.0f, 0.0f, 0.0f));
    sphere(60.0f, core::vector3df(50.0f, 20.0f, 30.0f));
    // Reaches from z -1200 to -600, across the camera plane for the eyes at -1000 and -900.
    sphere(300.0f, core::vector3df(0.0f, 0.0f, -900.0f));
    sphere(80.0f, core::vector3df(-700.0f, 0.0f, 0.0f));
    // Reaches from z -1350 to -1250: behind the eye at -1000, around the eye at -1290.
    sphere(50.0f, core::vector3df(0.0f, 0.0f, -1300.0f));
    const Case cases[] = {
        {"facing the spheres", core::vector3df(0.0f, 0.0f, -1000.0f)},
        {"inside a sphere", core::vector3df(0.0f, 0.0f, -1290.0f)},
        {"level with the straddling sphere", core::vector3df(0.0f, 0.0f, -900.0f)},
        {"far away", core::vector3df(0.0f, 0.0f, -15000.0f)},
    };
    for (const Case& c : cases) {
        lookFrom(c.eye, core::vector3df(0.0f, 0.0f, 0.0f));
        // A step of 3 tests about nine times as many pixels as the usual 9, since the spheres
        // cover little of the screen from 15000 units away.
        expectPicksAgree(c.name, 3);
        expectProjectionsAgree(c.name);
    }
}

TEST_F(ScreenIndexTest, FollowsTheCameraAndNewNodes) {
    scene::ISceneNode* ahead = sphere(40.0f, core::vector3df(0.0f, 0.0f, 0.0f));
    refreshView();
    // The centre of the 1080 by 603 window, where the camera's target appears.
    const core::position2di middle(540, 301);
    EXPECT_EQ(pickNode(index, smgr, middle), ahead);

    lookFrom(core::vector3df(0.0f, 0.0f, -1000.0f), core::vector3df(400.0f, 0.0f, 0.0f));
    EXPECT_EQ(pickNode(index, smgr, middle), nullptr) << "the camera turned away";

    scene::ISceneNode* added = sphere(40.0f, core::vector3df(400.0f, 0.0f, 0.0f));
    // The camera has not moved since the last pick, so the index must notice the new node although
    // the view is the same.
    refreshView();
    EXPECT_EQ(pickNode(index, smgr, middle), added);

    // No refresh follows, so hiding a node must count at the very next pick.
    added->setVisible(false);
    EXPECT_EQ(pickNode(index, smgr, middle), nullptr) << "a hidden node is never picked";
}

TEST_F(ScreenIndexTest, OfBoxesHitAtTheSameDistanceTheFirstWins) {
    scene::ISceneNode* first = sphere(60.0f, core::vector3df(0.0f, 0.0f, 0.0f));
    sphere(60.0f, core::vector3df(0.0f, 0.0f, 0.0f));
    sphere(60.0f, core::vector3df(0.0f, 0.0f, 0.0f));
    lookFrom(core::vector3df(0.0f, 0.0f, -1000.0f), core::vector3df(0.0f, 0.0f, 0.0f));
    // One pixel at the centre and one off it, so that the tie is tested with a slanted ray as
    // well.
    for (const core::position2di& cursor : {core::position2di(540, 301), core::position2di(560, 290)}) {
        // Checks the reference too, which pins the rule itself: a later box replaces an earlier
        // one only if it is strictly nearer.
        EXPECT_EQ(bruteForcePick(cursor), first);
        EXPECT_EQ(pickNode(index, smgr, cursor), first);
    }
}

} // namespace
