#include "app/SceneImage.h"
#include "support/IrrlichtFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

using irr::core::dimension2du;
using irr::core::vector3df;

namespace {

const dimension2du SCREEN(1080, 603);

class SceneKeyTest : public IrrlichtFixture {
  protected:
    irr::video::E_DRIVER_TYPE driverType() const override { return irr::video::EDT_NULL; }
};

} // namespace

TEST_F(SceneKeyTest, EveryChangeOfCameraOrScreenIsAnotherViewAndARepaintIsNot) {
    irr::scene::ICameraSceneNode* camera = smgr->addCameraSceneNode(nullptr, vector3df(10, 20, 30));
    camera->setTarget(vector3df(0, 0, 0));
    const float fov = camera->getFOV();
    const SceneKey before = sceneKeyOf(*camera, SCREEN, 7);
    EXPECT_EQ(before.cameraPosition, vector3df(10, 20, 30));
    EXPECT_EQ(before.cameraTarget, vector3df(0, 0, 0));
    EXPECT_EQ(before.projection, camera->getProjectionMatrix());

    const struct {
        const char* change;
        std::function<void()> make;
        std::function<void()> undo;
        dimension2du screen;
    } cases[] = {
        {"position", [&] { camera->setPosition(vector3df(10, 20, 31)); },
         [&] { camera->setPosition(vector3df(10, 20, 30)); }, SCREEN},
        {"target", [&] { camera->setTarget(vector3df(0, 1, 0)); },
         [&] { camera->setTarget(vector3df(0, 0, 0)); }, SCREEN},
        {"up", [&] { camera->setUpVector(vector3df(1, 0, 0)); },
         [&] { camera->setUpVector(vector3df(0, 1, 0)); }, SCREEN},
        {"field of view", [&] { camera->setFOV(1.0f); }, [&] { camera->setFOV(fov); }, SCREEN},
        {"screen", [] {}, [] {}, dimension2du(1080, 604)},
    };
    for (const auto& c : cases) {
        c.make();
        const SceneKey after = sceneKeyOf(*camera, c.screen, 7);
        EXPECT_FALSE(after.sameView(before)) << c.change;
        EXPECT_FALSE(after == before) << c.change;
        c.undo();
        EXPECT_TRUE(sceneKeyOf(*camera, SCREEN, 7) == before) << c.change;
    }

    const SceneKey repainted = sceneKeyOf(*camera, SCREEN, 8);
    EXPECT_TRUE(repainted.sameView(before));
    EXPECT_FALSE(repainted == before);
}

TEST(SceneStepTest, PictureIsKeptOnceTheViewRestsAndShownUntilAnythingChanges) {
    SceneKey still;
    still.screen = SCREEN;
    still.repaints = 3;
    SceneKey repainted = still;
    repainted.repaints = 4;
    SceneKey moved = still;
    moved.cameraPosition = vector3df(0, 0, 1);
    const std::nullopt_t none = std::nullopt;

    const struct {
        const char* frame;
        SceneKey key;
        std::optional<SceneKey> kept;
        std::optional<SceneKey> lastDrawn;
        SceneStep step;
    } cases[] = {
        {"first frame", still, none, none, SceneStep::Draw},
        {"camera moving", still, none, moved, SceneStep::Draw},
        {"camera came to rest", still, none, still, SceneStep::DrawAndKeep},
        {"resting", still, still, still, SceneStep::ShowKept},
        {"a sphere repainted while resting", repainted, still, still, SceneStep::TouchUp},
        {"a repaint of a kept view before the picture is shown", repainted, still, none, SceneStep::TouchUp},
        {"a repaint as the camera moves", moved, repainted, repainted, SceneStep::Draw},
        {"camera moves again", moved, still, still, SceneStep::Draw},
        {"kept picture of a view left behind", still, moved, moved, SceneStep::Draw},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sceneStepFor(c.key, c.kept, c.lastDrawn), c.step) << c.frame;
    }
}

TEST(SceneDraftTest, MovingCameraDrawsADraftOnlyAfterTwoFullScenesTookTooLong) {
    SceneKey still;
    still.screen = SCREEN;
    SceneKey turned = still;
    turned.cameraTarget = vector3df(0, 1, 0);
    SceneKey turnedFurther = still;
    turnedFurther.cameraTarget = vector3df(0, 2, 0);
    SceneKey repainted = turnedFurther;
    repainted.repaints = 1;
    SceneKey resized = repainted;
    resized.screen = dimension2du(800, 500);
    const unsigned slow = DRAFT_AFTER_MS + 1;
    const unsigned quick = 20;

    // Frame after frame: how long after the one before it starts, what it shows, and whether it is a draft;
    // a frame that is not draws the full scene.
    const struct {
        const char* frame;
        unsigned afterMs;
        SceneKey key;
        bool draft;
    } frames[] = {
        {"first frame", 0, still, false},
        {"camera turns after a slow first frame", slow, turned, false},
        {"camera rests", quick, turned, false},
        {"camera turns after a quick full scene and a slow one", slow, turnedFurther, false},
        {"camera turns after two slow full scenes", slow, turned, true},
        {"a quick draft leaves the full scenes' times as they were", quick, turnedFurther, true},
        {"camera rests", quick, turnedFurther, false},
        {"a repaint alone is no move", slow, repainted, false},
        {"window resized after two slow full scenes", slow, resized, true},
        {"camera rests on the new size", quick, resized, false},
        {"a quick full scene ends the drafts", quick, turned, false},
    };
    SceneDraft draft;
    unsigned nowMs = 0;
    for (const auto& f : frames) {
        nowMs += f.afterMs;
        EXPECT_EQ(draft.startFrame(nowMs, f.key), f.draft) << f.frame;
        if (!f.draft) {
            draft.fullSceneDrawn();
        }
    }
}

TEST(SceneRepaintsTest, ManyRepaintsAreSharedOverFramesAndFinishedInAFrameOfTheirOwn) {
    // Stand-ins for the spheres: only their addresses are used.
    std::vector<int> units(10);
    std::vector<irr::scene::ISceneNode*> spheres;
    for (int& unit : units) {
        spheres.push_back(reinterpret_cast<irr::scene::ISceneNode*>(&unit));
    }
    const std::vector<irr::scene::ISceneNode*> first(spheres.begin(), spheres.begin() + 7);
    const std::vector<irr::scene::ISceneNode*> later(spheres.begin() + 7, spheres.end());
    SceneRepaints repaints;

    // A hover: one sphere, drawn and finished in the same frame.
    repaints.add({spheres[0]});
    EXPECT_EQ(repaints.takeShare(3), std::vector<irr::scene::ISceneNode*>{spheres[0]});
    EXPECT_TRUE(repaints.finishesNow());
    repaints.finish();

    // Seven spheres three a frame, three more repainted on the way: every one is drawn once, and the frame
    // after the last share finishes.
    repaints.add(first);
    std::vector<irr::scene::ISceneNode*> drawn;
    size_t frames = 0;
    for (; frames < 10; ++frames) {
        if (frames == 1) {
            repaints.add(later);
        }
        const std::vector<irr::scene::ISceneNode*>& share = repaints.takeShare(3);
        EXPECT_LE(share.size(), 3u);
        drawn.insert(drawn.end(), share.begin(), share.end());
        if (repaints.finishesNow()) {
            EXPECT_TRUE(share.empty()) << "the frame that finishes draws no spheres";
            break;
        }
    }
    EXPECT_EQ(frames, 4u) << "shares of 3, 3, 3 and 1, then the finish";
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, spheres);
    repaints.finish();

    // The area covered grows over the shares; spheres off the screen add nothing.
    EXPECT_FALSE(repaints.covered());
    repaints.cover(irr::core::recti(10, 10, 20, 20));
    repaints.cover(irr::core::recti());
    repaints.cover(irr::core::recti(50, 5, 60, 15));
    EXPECT_EQ(repaints.covered(), irr::core::recti(10, 5, 60, 20));

    // Drawing the whole scene drops whatever waits.
    repaints.add(first);
    repaints.clear();
    EXPECT_TRUE(repaints.takeShare(3).empty());
    EXPECT_TRUE(repaints.finishesNow());
    EXPECT_FALSE(repaints.covered());
}
