/*
 * Checks the orbit camera's arithmetic on a bare OrbitCamera first, then lets the same state drive
 * real Irrlicht nodes. The camera is a centre, two angles and a radius: mouse and wheel change the
 * angles and the radius, while FlyToUnit picks a focus that later updateFocus calls move the
 * centre to and paint. All these calls share that one struct, so a test sets its fields, makes one
 * or more steps and reads them back.
 */
#include "model/Selection.h"
#include "model/UnitTree.h"
#include "scene/ColourTextures.h"
#include "scene/OrbitCamera.h"
#include "support/IrrlichtFixture.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace irr;

namespace {

void expectNear(const core::vector3df& actual, const core::vector3df& expected, float tolerance) {
    EXPECT_NEAR(actual.X, expected.X, tolerance);
    EXPECT_NEAR(actual.Y, expected.Y, tolerance);
    EXPECT_NEAR(actual.Z, expected.Z, tolerance);
}

} // namespace

TEST(OrbitPlacement, InitialOrbitStandsBelowAndBehindTheCentre) {
    // The offset's length is the starting radius of 2000. Its Y is 2000 times the cosine of a 1.8
    // radian polar angle, and that is negative, so the camera stands below the centre.
    const OrbitCamera camera;
    expectNear(orbitOffset(camera.polar, camera.azimuth, camera.radius),
               core::vector3df(795.6f, -454.4f, -1777.8f), 0.05f);
}

TEST(OrbitPlacement, OffsetFollowsTheAxesOfTheAngles) {
    // The polar angle is measured from +Y, and the azimuth turns from +X towards +Z. The right
    // angles are rounded, hence the tolerance.
    expectNear(orbitOffset(0.0f, 0.0f, 10.0f), core::vector3df(0.0f, 10.0f, 0.0f), 1e-5f);
    expectNear(orbitOffset(1.5707964f, 0.0f, 10.0f), core::vector3df(10.0f, 0.0f, 0.0f), 1e-5f);
    expectNear(orbitOffset(1.5707964f, 1.5707964f, 10.0f), core::vector3df(0.0f, 0.0f, 10.0f), 1e-5f);
}

TEST(OrbitPlacement, CameraLineUsesDefaultStreamFormatting) {
    std::ostringstream out;
    // Default formatting keeps six significant digits and drops trailing zeros, so a million is
    // written as 1e+06 and -900.0 as -900.
    writeCameraPosition(out, core::vector3df(0.5f, -1.25f, 1e6f));
    writeCameraPosition(out, core::vector3df(-900.0f, 100.0f, 2000.0f));
    EXPECT_EQ(out.str(), "0.5 -1.25 1e+06\n-900 100 2000\n");
}

struct TurnCase {
    const char* name;
    float polar;
    int toX, toY; // the mouse moves there from (500, 300)
    bool rightDown, ctrl, moved;
    float azimuthChange;
    float polarAfter;
};

TEST(OrbitTurning, MouseMovesTurnTheCameraAtTwoHundredPixelsPerRadian) {
    // One pixel is 1/200 radian: 200 px left add 1 to the azimuth, 20 px up add 0.1 to the polar
    // angle. The limits are about 2.618 and 0.314 radians, so from 2.6 a move of 10 px up would
    // give 2.65 and is dropped, while 3 px give 2.615 and count.
    const TurnCase cases[] = {
        {"200 px left", 1.8f, 300, 300, true, true, true, 1.0f, 1.8f},
        {"200 px right", 1.8f, 700, 300, true, true, true, -1.0f, 1.8f},
        {"upwards raises the polar angle", 1.8f, 500, 280, true, true, true, 0.0f, 1.9f},
        {"downwards lowers it", 1.8f, 500, 320, true, true, true, 0.0f, 1.7f},
        {"without the right button", 1.8f, 300, 200, false, true, true, 0.0f, 1.8f},
        {"without CTRL", 1.8f, 300, 200, true, false, true, 0.0f, 1.8f},
        {"without mouse motion", 1.8f, 500, 300, true, true, false, 0.0f, 1.8f},
        // A step past a limit is dropped whole; it is not clamped to the limit.
        {"past 150 degrees", 2.6f, 500, 290, true, true, true, 0.0f, 2.6f},
        {"up to 150 degrees", 2.6f, 500, 297, true, true, true, 0.0f, 2.615f},
        {"past 18 degrees", 0.33f, 500, 310, true, true, true, 0.0f, 0.33f},
        {"down to 18 degrees", 0.33f, 500, 302, true, true, true, 0.0f, 0.32f},
        {"azimuth still turns when the polar step is dropped", 2.6f, 300, 290, true, true, true, 1.0f, 2.6f},
    };
    for (const TurnCase& c : cases) {
        SCOPED_TRACE(c.name);
        OrbitCamera camera;
        camera.polar = c.polar;
        camera.lastMouseX = 500;
        camera.lastMouseY = 300;
        applyTurn(camera, c.toX, c.toY, c.rightDown, c.ctrl, c.moved);
        EXPECT_NEAR(camera.azimuth - INITIAL_AZIMUTH, c.azimuthChange, 1e-6f);
        EXPECT_NEAR(camera.polar, c.polarAfter, 1e-6f);
    }
}

// The limits are tested against measured, while the wheel changes radius; rows where the two
// differ tell them apart.
struct WheelCase {
    const char* name;
    float measured;
    float radius;
    float wheel;
    float radiusAfter;
};

TEST(OrbitWheel, WheelStepsStopAtTheFloorAndCeilingWithoutClamping) {
    // A notch is worth 30 units. Forward needs a measured distance above 100 and back one below
    // 14000, tested before the step only: five notches forward from 150 end at 0, five back from
    // 13990 at 14140.
    const WheelCase cases[] = {
        {"one notch forward", 2000.0f, 2000.0f, 1.0f, 1970.0f},
        {"one notch back", 2000.0f, 2000.0f, -1.0f, 2030.0f},
        {"no wheel", 2000.0f, 2000.0f, 0.0f, 2000.0f},
        {"forward at the floor", 100.0f, 500.0f, 1.0f, 500.0f},
        {"forward just above the floor", 100.5f, 500.0f, 1.0f, 470.0f},
        {"back at the floor", 100.0f, 500.0f, -1.0f, 530.0f},
        {"back at the ceiling", 14000.0f, 500.0f, -1.0f, 500.0f},
        {"back just below the ceiling", 13999.0f, 500.0f, -1.0f, 530.0f},
        {"forward at the ceiling", 14000.0f, 500.0f, 1.0f, 470.0f},
        {"a large step goes below the floor", 150.0f, 150.0f, 5.0f, 0.0f},
        {"a large step goes above the ceiling", 13990.0f, 13990.0f, -5.0f, 14140.0f},
    };
    for (const WheelCase& c : cases) {
        SCOPED_TRACE(c.name);
        OrbitCamera camera;
        camera.measuredDistance = c.measured;
        camera.radius = c.radius;
        applyWheel(camera, c.wheel);
        EXPECT_FLOAT_EQ(camera.radius, c.radiusAfter);
    }
}

TEST(OrbitFlight, RadiusEasesTowardFiveHundredAndSnapsWithinSeventy) {
    // The rows fit a step of 50 towards 500, then a snap if the result is within 70: 600 goes to
    // 550 and so to 500, 430 to 480 and so to 500, but 700 only reaches 650.
    const struct {
        float before;
        float after;
    } cases[] = {{460.0f, 500.0f}, {430.0f, 500.0f}, {300.0f, 350.0f}, {540.0f, 500.0f},
                 {600.0f, 500.0f}, {700.0f, 650.0f}, {500.0f, 500.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        OrbitCamera camera;
        camera.radius = c.before;
        camera.flying = true;
        camera.displacement = core::vector3df(1000.0f, 0.0f, 0.0f);
        stepFlight(camera, core::vector3df(1000.0f, 0.0f, 0.0f), core::vector3df(1000.0f, 0.0f, 0.0f));
        EXPECT_FLOAT_EQ(camera.radius, c.after);
        EXPECT_TRUE(camera.flying);
    }
}

TEST(OrbitFlight, ArrivalWithinFourOnlySnapsTheCentre) {
    // The centre starts at the origin, so distance is its distance from the focus. Arrival needs
    // strictly less than 4; at exactly 4 an ordinary step moves the centre and shortens the
    // radius.
    const struct {
        float distance;
        bool snaps;
    } cases[] = {{0.0f, true}, {3.9f, true}, {4.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        OrbitCamera camera;
        const core::vector3df focus(0.0f, c.distance, 0.0f);
        camera.flying = true;
        camera.displacement = focus;
        // The snap lands on the world position, which may differ from the local one.
        stepFlight(camera, focus, core::vector3df(7.0f, 8.0f, 9.0f));
        EXPECT_EQ(camera.flying, !c.snaps);
        EXPECT_EQ(camera.centre, c.snaps ? core::vector3df(7.0f, 8.0f, 9.0f) : focus * FLIGHT_FRACTION);
        EXPECT_FLOAT_EQ(camera.radius, c.snaps ? INITIAL_RADIUS : INITIAL_RADIUS - FLIGHT_RADIUS_STEP);
    }
}

TEST(OrbitFlight, IdleCameraIgnoresTheFlightStep) {
    OrbitCamera camera;
    stepFlight(camera, core::vector3df(1000.0f, 0.0f, 0.0f), core::vector3df(1000.0f, 0.0f, 0.0f));
    EXPECT_EQ(camera.centre, core::vector3df(0.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(camera.radius, INITIAL_RADIUS);
}

class CameraSceneTest : public IrrlichtFixture {
  protected:
    void SetUp() override {
        // The base class has to run first, because the textures are made with its driver.
        IrrlichtFixture::SetUp();
        textures = createColourTextures(driver);
        selection = std::make_unique<Selection>();
    }

    // The scene manager owns the sphere, so callers keep a plain pointer. The update makes its
    // absolute position current with no frame drawn.
    scene::ISceneNode* addSphere(const core::vector3df& position) {
        scene::ISceneNode* sphere = smgr->addSphereSceneNode(10.0f, 16, nullptr, -1, position);
        sphere->updateAbsolutePosition();
        return sphere;
    }
    video::ITexture* textureOf(scene::ISceneNode* sphere) { return sphere->getMaterial(0).getTexture(0); }

    ColourTextures textures;
    std::unique_ptr<Selection> selection;
};

TEST_F(CameraSceneTest, RigStartsAimedAtTheOriginWithTheLightRidingAlong) {
    CameraRig rig = createCameraRig(smgr);
    ASSERT_NE(rig.camera, nullptr);
    EXPECT_EQ(smgr->getActiveCamera(), rig.camera);
    EXPECT_TRUE(rig.camera->isDebugObject());
    EXPECT_EQ(rig.camera->getPosition(), core::vector3df(-900.0f, 100.0f, 2000.0f));
    EXPECT_FLOAT_EQ(rig.camera->getAspectRatio(), 16.0f / 9.0f);
    EXPECT_FLOAT_EQ(rig.camera->getFarValue(), 40000.0f);
    EXPECT_EQ(rig.camera->getTarget(), core::vector3df(0.0f, 0.0f, 0.0f));
    ASSERT_NE(rig.origin, nullptr);
    EXPECT_EQ(rig.origin->getParent(), smgr->getRootSceneNode());
    EXPECT_EQ(rig.origin->getID(), -1);

    addCameraLight(rig, smgr);
    ASSERT_NE(rig.light, nullptr);
    // As a child of the camera the light moves with it, and its position below is in the camera's
    // space, not the world's.
    EXPECT_EQ(rig.light->getParent(), rig.camera);
    EXPECT_TRUE(rig.light->isDebugObject());
    EXPECT_EQ(rig.light->getPosition(), core::vector3df(40.0f, 40.0f, 20.0f));
    EXPECT_EQ(rig.light->getLightData().Type, video::ELT_POINT);
    EXPECT_FLOAT_EQ(rig.light->getRadius(), 100.0f);
    EXPECT_EQ(smgr->getAmbientLight().toSColor(), video::SColor(0xFFB4B4B4));

    rig.origin->setPosition(core::vector3df(5.0f, 6.0f, 7.0f));
    // setPosition changes only the local position; the absolute one stays as it was until this
    // update.
    rig.origin->updateAbsolutePosition();
    OrbitCamera camera;
    centreOnOrigin(camera, rig);
    EXPECT_EQ(camera.centre, core::vector3df(5.0f, 6.0f, 7.0f));
}

// The windows drawn after a frame may leave the driver with other transforms and lights; a part of the scene
// drawn again on its own must be seen and lit as the frame saw and lit it.
TEST_F(CameraSceneTest, APartOfTheSceneIsSeenAndLitAsTheFrameWas) {
    CameraRig rig = createCameraRig(smgr);
    addCameraLight(rig, smgr);
    driver->beginScene(true, true, video::SColor(0));
    smgr->drawAll();
    driver->endScene();
    ASSERT_EQ(driver->getDynamicLightCount(), 1u);
    // These are copies, because the driver returns references to its own state, which the lines
    // below overwrite.
    const video::SLight lit = driver->getDynamicLight(0);
    const core::matrix4 view = driver->getTransform(video::ETS_VIEW);
    const core::matrix4 projection = driver->getTransform(video::ETS_PROJECTION);

    // Plays the part of windows drawn after the frame, so prepareScenePart has to bring back the
    // light and both matrices.
    driver->deleteAllDynamicLights();
    driver->setTransform(video::ETS_VIEW, core::IdentityMatrix);
    driver->setTransform(video::ETS_PROJECTION, core::IdentityMatrix);
    prepareScenePart(rig, smgr);
    ASSERT_EQ(driver->getDynamicLightCount(), 1u);
    EXPECT_EQ(driver->getDynamicLight(0).Position, lit.Position);
    EXPECT_EQ(driver->getTransform(video::ETS_VIEW), view);
    EXPECT_EQ(driver->getTransform(video::ETS_PROJECTION), projection);

    // The light from the previous call is still in the driver, so a count of 0 also shows that old
    // lights are cleared.
    rig.light->setVisible(false);
    prepareScenePart(rig, smgr);
    EXPECT_EQ(driver->getDynamicLightCount(), 0u) << "a light switched off stays off";
}

TEST_F(CameraSceneTest, PlacementAimsAtTheCentreAndRemembersTheMouse) {
    CameraRig rig = createCameraRig(smgr);
    OrbitCamera camera;
    camera.centre = core::vector3df(100.0f, 200.0f, 300.0f);
    // The default offset is added to the centre, so X is 100 + 795.6 = 895.6. The stored mouse
    // position is where the next applyTurn measures from.
    const core::vector3df placed = placeCamera(camera, rig.camera, 12, 34);
    expectNear(placed, camera.centre + core::vector3df(795.6f, -454.4f, -1777.8f), 0.05f);
    EXPECT_EQ(rig.camera->getPosition(), placed);
    EXPECT_EQ(rig.camera->getTarget(), camera.centre);
    EXPECT_EQ(camera.lastMouseX, 12);
    EXPECT_EQ(camera.lastMouseY, 34);
    // measureDistance also stores its result in the camera, where applyWheel reads it for its
    // limits.
    EXPECT_NEAR(measureDistance(camera, placed), INITIAL_RADIUS, 0.01f);
    EXPECT_FLOAT_EQ(camera.measuredDistance, measureDistance(camera, placed));
}

TEST_F(CameraSceneTest, FlightOverAThousandUnitsTakesTwentyStepsAndSnapsOnTheTwentyFirst) {
    scene::ISceneNode* sphere = addSphere(core::vector3df(1000.0f, 0.0f, 0.0f));
    OrbitCamera camera;
    FlyToUnit(camera, sphere);
    EXPECT_EQ(camera.FocusSphere, sphere);
    // The displacement is fixed at the start as focus minus centre. Each step covers 1/20 of it,
    // here 50 units, so steps do not shrink near the goal.
    EXPECT_EQ(camera.displacement, core::vector3df(1000.0f, 0.0f, 0.0f));
    // Arrival is tested before a step is taken: frame 20 begins 50 units away, so it moves onto
    // the focus but is still flying, with the radius at 2000 - 20 * 50 = 1000.
    for (int frame = 1; frame <= 20; ++frame) {
        SCOPED_TRACE(frame);
        updateFocus(camera, *selection, textures, false);
        EXPECT_TRUE(camera.flying);
        EXPECT_NEAR(camera.centre.X, 50.0f * frame, 0.01f);
        EXPECT_FLOAT_EQ(camera.radius, INITIAL_RADIUS - 50.0f * frame);
    }
    // Now the centre is within 4 of the focus, so this call only snaps and lands, and the radius
    // never gets down to 500.
    updateFocus(camera, *selection, textures, false);
    EXPECT_FALSE(camera.flying);
    EXPECT_EQ(camera.centre, core::vector3df(1000.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(camera.radius, 1000.0f);

    updateFocus(camera, *selection, textures, false);
    EXPECT_EQ(camera.centre, core::vector3df(1000.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(camera.radius, 1000.0f);
}

TEST_F(CameraSceneTest, FocusColourFollowsTheFilterWindowAndLeavesThePreviousFocusPlainUnlessSelected) {
    scene::ISceneNode* first = addSphere(core::vector3df(100.0f, 0.0f, 0.0f));
    scene::ISceneNode* second = addSphere(core::vector3df(200.0f, 0.0f, 0.0f));
    scene::ISceneNode* third = addSphere(core::vector3df(300.0f, 0.0f, 0.0f));
    Node secondUnit;
    secondUnit.sceneNode = second;
    OrbitCamera camera;

    FlyToUnit(camera, first);
    updateFocus(camera, *selection, textures, false);
    EXPECT_EQ(textureOf(first), textures.SelectedTexture);
    updateFocus(camera, *selection, textures, true);
    EXPECT_EQ(textureOf(first), textures.FocusFilterTexture);

    FlyToUnit(camera, second);
    updateFocus(camera, *selection, textures, true);
    EXPECT_EQ(textureOf(first), textures.PlainTexture);
    EXPECT_EQ(textureOf(second), textures.FocusFilterTexture);
    // lastPainted holds the sphere that has the focus colour, so the next change of focus can turn
    // it plain.
    EXPECT_EQ(camera.lastPainted, second);

    // The selection holds units, so the sphere is recognised through secondUnit's sceneNode. It is
    // then left as it was, in the filter colour.
    selection->append(&secondUnit);
    FlyToUnit(camera, third);
    updateFocus(camera, *selection, textures, false);
    EXPECT_EQ(textureOf(second), textures.FocusFilterTexture) << "a selected former focus keeps its colour";
    EXPECT_EQ(textureOf(third), textures.SelectedTexture);
}

TEST_F(CameraSceneTest, WithoutFocusNothingFliesOrIsPainted) {
    scene::ISceneNode* sphere = addSphere(core::vector3df(100.0f, 0.0f, 0.0f));
    OrbitCamera camera;
    FlyToUnit(camera, sphere);
    updateFocus(camera, *selection, textures, false);
    camera.FocusSphere = nullptr;
    // updateFocus paints no sphere in the hover colour in these tests, so a repaint would show.
    // Without a focus the flight is paused, not ended.
    paintSphere(sphere, textures.HoverTexture);
    const core::vector3df centre = camera.centre;

    updateFocus(camera, *selection, textures, false);
    EXPECT_TRUE(camera.flying);
    EXPECT_EQ(camera.centre, centre);
    EXPECT_EQ(textureOf(sphere), textures.HoverTexture);
}

TEST_F(CameraSceneTest, ReturnCameraDuringAFlightEndsItAtTheRoot) {
    scene::ISceneNode* rootSphere = addSphere(core::vector3df(10.0f, -20.0f, 30.0f));
    scene::ISceneNode* farSphere = addSphere(core::vector3df(5000.0f, 0.0f, 0.0f));
    Node root;
    root.sceneNode = rootSphere;
    Node* table[] = {&root};
    UnitTree tree;
    tree.root = &root;
    tree.nodes = table;
    tree.count = 1;

    OrbitCamera camera;
    camera.polar = 1.0f;
    camera.azimuth = 2.0f;
    FlyToUnit(camera, farSphere);
    // Three of the twenty steps bring the centre to X 750 and the radius to 1850, so the return
    // starts in mid-flight.
    for (int frame = 0; frame < 3; ++frame) {
        updateFocus(camera, *selection, textures, false);
    }
    ReturnCamera(camera, tree);
    EXPECT_FLOAT_EQ(camera.radius, INITIAL_RADIUS);
    EXPECT_FLOAT_EQ(camera.polar, INITIAL_POLAR);
    EXPECT_FLOAT_EQ(camera.azimuth, INITIAL_AZIMUTH);
    EXPECT_EQ(camera.FocusSphere, rootSphere);
    EXPECT_EQ(camera.centre, rootSphere->getAbsolutePosition());
    EXPECT_TRUE(camera.flying) << "the flight ends in the next flight step";

    // The centre is already on the new focus, so this step snaps before it could apply the old
    // displacement or shorten the radius just reset. It also moves the focus colour to the root's
    // sphere.
    updateFocus(camera, *selection, textures, false);
    EXPECT_FALSE(camera.flying);
    EXPECT_EQ(camera.centre, rootSphere->getAbsolutePosition());
    EXPECT_FLOAT_EQ(camera.radius, INITIAL_RADIUS);
    EXPECT_EQ(textureOf(farSphere), textures.PlainTexture);
    EXPECT_EQ(textureOf(rootSphere), textures.SelectedTexture);
}

TEST_F(CameraSceneTest, ReturnCameraWithoutARootSphereKeepsTheCentre) {
    // There are two ways to lack a root sphere: a root unit without a scene node, and a tree
    // without a root.
    Node root;
    UnitTree withoutSphere;
    withoutSphere.root = &root;
    const UnitTree withoutRoot;
    const UnitTree* trees[] = {&withoutSphere, &withoutRoot};
    for (const UnitTree* tree : trees) {
        OrbitCamera camera;
        camera.centre = core::vector3df(1.0f, 2.0f, 3.0f);
        camera.radius = 700.0f;
        camera.FocusSphere = addSphere(core::vector3df(0.0f, 0.0f, 0.0f));
        ReturnCamera(camera, *tree);
        EXPECT_EQ(camera.FocusSphere, nullptr);
        EXPECT_EQ(camera.centre, core::vector3df(1.0f, 2.0f, 3.0f));
        EXPECT_FLOAT_EQ(camera.radius, INITIAL_RADIUS);
    }
}
