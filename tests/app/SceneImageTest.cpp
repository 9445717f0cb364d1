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
        {"a sphere repainted while resting", repainted, still, still, SceneStep::DrawAndKeep},
        {"camera moves again", moved, still, still, SceneStep::Draw},
        {"kept picture of a view left behind", still, moved, moved, SceneStep::Draw},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sceneStepFor(c.key, c.kept, c.lastDrawn), c.step) << c.frame;
    }
}
