/*
 * Checks the decisions on how much of the 3D scene a frame has to draw. A SceneKey stands for a
 * view and its repaint count; sceneStepFor compares keys to choose between drawing, keeping,
 * showing and touching up a picture, and sharedStepFor adapts that choice to a scene drawn over
 * several frames. SceneDraft decides from the time of full scenes when a moving camera gets a
 * draft, and SceneRepaints spreads repainted spheres over frames. The tests pass in keys, times
 * and addresses directly, so no scene is rendered.
 */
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

// A resting view after `repaints` repaints, the same view after one more, and the view moved.
struct ViewKeys {
    SceneKey still;
    SceneKey repainted;
    SceneKey moved;
};

ViewKeys viewKeys(unsigned long repaints) {
    ViewKeys keys;
    keys.still.screen = SCREEN;
    keys.still.repaints = repaints;
    keys.repainted = keys.still;
    keys.repainted.repaints = repaints + 1;
    keys.moved = keys.still;
    // Only the camera position differs; the repaint count stays that of the resting view, so a
    // changed step is due to the movement alone.
    keys.moved.cameraPosition = vector3df(0, 0, 1);
    return keys;
}

class SceneKeyTest : public IrrlichtFixture {
  protected:
    // A key is made of camera values and the screen size, so the null driver is enough.
    irr::video::E_DRIVER_TYPE driverType() const override { return irr::video::EDT_NULL; }
};

} // namespace

TEST_F(SceneKeyTest, EveryChangeOfCameraOrScreenIsAnotherViewAndARepaintIsNot) {
    irr::scene::ICameraSceneNode* camera = smgr->addCameraSceneNode(nullptr, vector3df(10, 20, 30));
    camera->setTarget(vector3df(0, 0, 0));
    // Remembered so that the field of view can be put back exactly; the key comparison after undo
    // needs the same projection.
    const float fov = camera->getFOV();
    const SceneKey before = sceneKeyOf(*camera, SCREEN, 7);
    EXPECT_EQ(before.cameraPosition, vector3df(10, 20, 30));
    EXPECT_EQ(before.cameraTarget, vector3df(0, 0, 0));
    EXPECT_EQ(before.projection, camera->getProjectionMatrix());

    const struct {
        // Each case changes one thing and takes it back. The last case leaves the camera alone and
        // differs only in the screen height passed to sceneKeyOf.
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
        // The key has to be equal again before the next case starts, or a leftover change could
        // make that case pass for the wrong reason.
        EXPECT_TRUE(sceneKeyOf(*camera, SCREEN, 7) == before) << c.change;
    }

    // The count goes from 7 to 8 with the same camera and screen, so sameView() holds while the
    // full comparison fails.
    const SceneKey repainted = sceneKeyOf(*camera, SCREEN, 8);
    EXPECT_TRUE(repainted.sameView(before));
    EXPECT_FALSE(repainted == before);
}

TEST(SceneStepTest, PictureIsKeptOnceTheViewRestsAndShownUntilAnythingChanges) {
    // The names are bound in the order in which ViewKeys declares its members.
    const auto [still, repainted, moved] = viewKeys(3);
    const std::nullopt_t none = std::nullopt;

    const struct {
        const char* frame;
        // The key of the new frame, the key of the kept picture, if there is one, and the key of
        // the frame before. A kept picture of the same view is shown if the repaint count matches
        // too and touched up if it does not, even when nothing was drawn last. Without one, the
        // frame is kept only if the view equals the last one drawn, which tells that the camera
        // rests.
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

TEST(SceneStepTest, ASceneDrawnInSharesStartsFromItsDraftInThePictureAndGoesOnWhileTheViewStays) {
    const auto [still, repainted, moved] = viewKeys(0);
    const std::nullopt_t none = std::nullopt;

    const struct {
        const char* frame;
        // The step is the one sceneStepFor would give and shared is what becomes of it. Only
        // DrawAndKeep is changed: it turns into a share if the view being built or the picture
        // shown is of the same view, and into a draft otherwise. Repaint counts play no part in
        // that, so a repaint does not throw away the shares already drawn.
        SceneStep step;
        SceneKey key;
        std::optional<SceneKey> building;
        std::optional<SceneKey> shown;
        SceneStep shared;
    } cases[] = {
        {"camera came to rest and its draft was drawn into the picture", SceneStep::DrawAndKeep, still, none,
         still, SceneStep::DrawShare},
        {"shares under way", SceneStep::DrawAndKeep, still, still, still, SceneStep::DrawShare},
        {"a sphere repainted while shares are under way", SceneStep::DrawAndKeep, repainted, still, still,
         SceneStep::DrawShare},
        {"camera came to rest with the picture of another view", SceneStep::DrawAndKeep, still, none, moved,
         SceneStep::DrawDraft},
        {"camera came to rest on a draft drawn onto the screen", SceneStep::DrawAndKeep, still, none, none,
         SceneStep::DrawDraft},
        {"shares of another view were under way", SceneStep::DrawAndKeep, still, moved, moved,
         SceneStep::DrawDraft},
        {"camera moving", SceneStep::Draw, moved, still, still, SceneStep::Draw},
        {"resting", SceneStep::ShowKept, still, none, still, SceneStep::ShowKept},
        {"a repaint over the kept picture", SceneStep::TouchUp, repainted, none, still, SceneStep::TouchUp},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sharedStepFor(c.step, c.key, c.building, c.shown), c.shared) << c.frame;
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
    // Just over the limit, so that a frame this long is the shortest that counts as slow.
    const unsigned slow = DRAFT_AFTER_MS + 1;
    const unsigned quick = 20;

    // Frame after frame: how long after the one before it starts, what it shows, and whether it is a draft;
    // a frame that is not draws the full scene.
    const struct {
        const char* frame;
        // The time between two starts is how long the earlier frame took, so a slow value in one
        // row is charged to the row above it. The fifth row is the first draft because rows three
        // and four were both slow full scenes.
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
    // One object goes through all rows and remembers the times of earlier ones, so the rows cannot
    // be reordered or tested alone.
    SceneDraft draft;
    unsigned nowMs = 0;
    for (const auto& f : frames) {
        nowMs += f.afterMs;
        EXPECT_EQ(draft.startFrame(nowMs, f.key), f.draft) << f.frame;
        if (!f.draft) {
            // Drafts are not reported, which keeps their short times from counting as quick full
            // scenes.
            draft.fullSceneDrawn();
        }
    }
}

TEST(SceneDraftTest, TheSceneIsSlowOnceTwoFullScenesInARowTookLongerThanAllowed) {
    SceneKey still;
    still.screen = SCREEN;
    // Sets the limit to 30 ms, so 31 is slow and 30 is not.
    SceneDraft draft(30);
    unsigned nowMs = 0;
    // Draws a full scene and moves the clock on by its length. That length is only known when the
    // next frame starts, hence the extra startFrame() before each look at slow().
    const auto fullScene = [&](unsigned ms) {
        draft.startFrame(nowMs, still);
        draft.fullSceneDrawn();
        nowMs += ms;
    };
    fullScene(31);
    draft.startFrame(nowMs, still);
    EXPECT_FALSE(draft.slow()) << "one slow full scene";
    // The 30 ends the run begun by the first 31, so the 31 after it is again only one slow scene.
    // It takes the next 31 to make two in a row.
    fullScene(30);
    fullScene(31);
    draft.startFrame(nowMs, still);
    EXPECT_FALSE(draft.slow()) << "a full scene that took as long as allowed, then a slow one";
    fullScene(31);
    draft.startFrame(nowMs, still);
    EXPECT_TRUE(draft.slow());
    const SceneKey turned = [&] {
        SceneKey key = still;
        key.cameraTarget = vector3df(0, 1, 0);
        return key;
    }();
    EXPECT_TRUE(draft.startFrame(nowMs + 5, turned)) << "a moving camera draws a draft";
    EXPECT_TRUE(draft.slow()) << "a draft is not timed as a full scene";
}

TEST(SceneRepaintsTest, ManyRepaintsAreSharedOverFramesAndFinishedOffABandAFrame) {
    // Stand-ins for the spheres: only their addresses are used.
    std::vector<int> units(10);
    std::vector<irr::scene::ISceneNode*> spheres;
    for (int& unit : units) {
        // The addresses rise along the array, so spheres is already sorted. The comparison with
        // the sorted list of drawn spheres relies on that.
        spheres.push_back(reinterpret_cast<irr::scene::ISceneNode*>(&unit));
    }
    const std::vector<irr::scene::ISceneNode*> first(spheres.begin(), spheres.begin() + 7);
    const std::vector<irr::scene::ISceneNode*> later(spheres.begin() + 7, spheres.end());
    const irr::core::recti sphereArea(100, 10, 130, 40);
    SceneRepaints repaints;

    // A hover: one sphere, drawn and finished off in the same frame.
    repaints.add({spheres[0]});
    EXPECT_EQ(repaints.takeShare(3), std::vector<irr::scene::ISceneNode*>{spheres[0]});
    repaints.cover(sphereArea);
    // The area ends at y = 40, above the first tile edge at 128, so a single band takes all of it.
    EXPECT_EQ(repaints.takeBand(128), sphereArea);
    EXPECT_TRUE(repaints.finished());

    // Seven spheres three a frame, three more repainted on the way: every one is drawn once; the frame after
    // the last share finishes off the first band, ending on a tile's edge, and the frames after the rest.
    repaints.add(first);
    std::vector<irr::scene::ISceneNode*> drawn;
    std::vector<irr::core::recti> bands;
    size_t frame = 0;
    // The bound of 10 ends the loop if the repaints never finish, and the frame count checked
    // below then fails.
    for (; frame < 10 && (frame == 0 || !repaints.finished()); ++frame) {
        if (frame == 1) {
            // Four spheres are left after the first frame and these three make seven again, so the
            // shares come to 3, 3, 3 and 1.
            repaints.add(later);
        }
        const std::vector<irr::scene::ISceneNode*>& share = repaints.takeShare(3);
        EXPECT_LE(share.size(), 3u);
        drawn.insert(drawn.end(), share.begin(), share.end());
        // The areas drawn overlap and grow: frame 0 covers y from 0 to 100 and frame 3 covers 30
        // to 280. Together they reach from 0 to 280, which is cut at 128 and 256 into the three
        // bands expected below. Frames without spheres add an empty area.
        repaints.cover(share.empty() ? irr::core::recti()
                                     : irr::core::recti(0, 10 * frame, 50, 100 + 60 * frame));
        if (const std::optional<irr::core::recti> band = repaints.takeBand(128)) {
            EXPECT_TRUE(share.empty()) << "frame " << frame << " finishes off while it draws spheres";
            bands.push_back(*band);
        }
    }
    EXPECT_EQ(frame, 7u) << "shares of 3, 3, 3 and 1, then three bands";
    // Sorted because only completeness matters here: a sphere drawn twice or left out would make
    // the lists differ.
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, spheres);
    EXPECT_EQ(bands, (std::vector<irr::core::recti>{{0, 0, 50, 128}, {0, 128, 50, 256}, {0, 256, 50, 280}}));

    // Spheres off the screen leave nothing to finish off; drawing the whole scene drops whatever waits.
    repaints.add(first);
    // A share larger than what waits takes everything, so all seven spheres go in one frame.
    EXPECT_EQ(repaints.takeShare(10).size(), first.size());
    repaints.cover(irr::core::recti());
    EXPECT_FALSE(repaints.takeBand(128));
    EXPECT_TRUE(repaints.finished());
    repaints.add(first);
    // Leaves both spheres and an area waiting, so that clear() has to drop the two of them.
    repaints.cover(sphereArea);
    repaints.clear();
    EXPECT_TRUE(repaints.takeShare(3).empty());
    EXPECT_FALSE(repaints.takeBand(128));
    EXPECT_TRUE(repaints.finished());
}
