#include "app/SceneImage.h"
#include "support/IrrlichtFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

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

TEST(SceneStepTest, ATouchUpIsWorthItUpToHalfTheScreen) {
    const irr::core::dimension2du screen(1000, 600);
    const struct {
        const char* area;
        irr::core::recti rectangle;
        bool worth;
    } cases[] = {
        {"a few tiles", irr::core::recti(128, 64, 320, 256), true},
        {"half the screen", irr::core::recti(0, 0, 500, 600), true},
        {"more than half", irr::core::recti(0, 0, 501, 600), false},
        {"the whole screen", irr::core::recti(0, 0, 1000, 600), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(worthTouchingUp(c.rectangle, screen), c.worth) << c.area;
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
