/*
 * Drives the scene mouse handling against a small Irrlicht scene and checks what it does to
 * textures, selection, camera and drag state. The tests build a PointerInput with the helpers at
 * the top and either call one step directly, such as UpdateHover or ctrlClick, or run a whole
 * frame through the fixture. The fixture owns the units, selection, camera and pointer state, and
 * hands them to the code under test as pointers in one SceneMouse, so a change made by one frame
 * is the starting point of the next. Screen positions come from projecting the spheres and hold
 * only for the view last refreshed.
 */
#include "scene/Picking.h"
#include "model/Selection.h"
#include "model/UnitTree.h"
#include "scene/ColourTextures.h"
#include "scene/OrbitCamera.h"
#include "scene/SpherePainting.h"
#include "support/IrrlichtFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace irr;

namespace {

// The camera looks along +Z at the origin from 1000 units away, so the units lie flat on the screen.
constexpr float FACING_POLAR = 1.5707964f;
constexpr float FACING_AZIMUTH = -1.5707964f;
constexpr float FACING_RADIUS = 1000.0f;

// Must hit no sphere in the views where it is used; the first test checks this for the starting
// view.
const core::position2di EMPTY_SPACE(40, 40);

// The position goes into mouseX, mouseY and cursor alike, so the three agree in each input built
// here. The button and key fields keep their defaults, so this is a plain hover until a caller
// sets more.
PointerInput pointerAt(const core::position2di& position) {
    PointerInput input;
    input.mouseX = position.X;
    input.mouseY = position.Y;
    input.cursor = position;
    return input;
}

// The frame in which the left button goes down is also its click frame.
PointerInput clickAt(const core::position2di& position, bool ctrl = false) {
    PointerInput input = pointerAt(position);
    input.leftDown = true;
    input.leftClicked = true;
    input.ctrl = ctrl;
    return input;
}

// leftClicked stays unset: the button is held, but this is not the frame in which it went down.
PointerInput dragTo(const core::position2di& position) {
    PointerInput input = pointerAt(position);
    input.leftDown = true;
    input.leftDragging = true;
    return input;
}

// leftDown stays unset, since the button is already up in the frame that reports the release.
PointerInput releaseAt(const core::position2di& position) {
    PointerInput input = pointerAt(position);
    input.leftReleased = true;
    return input;
}

} // namespace

// A root with two children, the first with a child of its own, and a unit the layout never reached.
// Spheres are made in pre-order (root, left, lowerLeft, right); the unit table lists the units in
// another order so that creation order and table order differ.
class PickingTest : public IrrlichtFixture {
  protected:
    // The order matters: units need their ids before addSphere copies them into the scene nodes,
    // and the camera must be placed before refreshView computes the view from it.
    void SetUp() override {
        IrrlichtFixture::SetUp();
        textures = createColourTextures(driver);
        selection = std::make_unique<Selection>();
        rig = createCameraRig(smgr);
        addCameraLight(rig, smgr);

        int id = 0;
        // Gives root 1, left 2, lowerLeft 3, right 4 and unreached 5. The last one is neither
        // linked into the tree nor given a sphere here.
        for (Node* unit : {&root, &left, &lowerLeft, &right, &unreached}) {
            unit->id = ++id;
        }
        root.addChild(&left);
        root.addChild(&right);
        left.addChild(&lowerLeft);
        addSphere(root, core::vector3df(0.0f, 0.0f, 0.0f));
        addSphere(left, core::vector3df(-200.0f, 100.0f, 0.0f));
        addSphere(lowerLeft, core::vector3df(-200.0f, -100.0f, 0.0f));
        addSphere(right, core::vector3df(200.0f, 0.0f, 0.0f));
        // tree.nodes points into this vector's storage, so the table must not grow or be
        // reassigned once data() has been taken.
        table = {&right, &root, &lowerLeft, &unreached, &left};
        tree.root = &root;
        tree.nodes = table.data();
        tree.count = static_cast<uint32_t>(table.size());

        camera.polar = FACING_POLAR;
        camera.azimuth = FACING_AZIMUTH;
        camera.radius = FACING_RADIUS;
        placeCamera(camera, rig.camera, 0, 0);
        refreshView();

        // SceneMouse receives addresses of fixture members, so a test can change the camera,
        // pointer or selection directly and the next call sees it.
        scene.smgr = smgr;
        scene.driver = driver;
        scene.cameraNode = rig.camera;
        scene.tree = &tree;
        scene.selection = selection.get();
        scene.camera = &camera;
        scene.pointer = &pointer;
        scene.textures = &textures;
    }

    // The null parent hangs the sphere under the scene root, which makes its relative position its
    // world position as well; screenOf relies on that.
    void addSphere(Node& unit, const core::vector3df& position) {
        unit.sceneNode = smgr->addSphereSceneNode(10.0f, 16, nullptr, unit.id, position);
    }

    // What drawing a frame would do for picking and projection: world positions and the camera's view.
    void refreshView() {
        smgr->getRootSceneNode()->OnAnimate(0);
        rig.camera->render();
    }

    // Gives the pixel of the sphere's centre in the current view. The unit needs a scene node, so
    // unreached can be passed only after a test has called addSphere for it.
    core::position2di screenOf(const Node& unit) {
        return smgr->getSceneCollisionManager()->getScreenCoordinatesFrom3DPosition(
            unit.sceneNode->getPosition());
    }

    // Null for a sphere that has not been painted yet, which the tests use to show that no hover
    // took place.
    video::ITexture* textureOf(const Node& unit) { return unit.sceneNode->getMaterial(0).getTexture(0); }

    // Returns a copy in selection order, so comparisons check the order as well as the members.
    std::vector<Node*> selected() const { return selection->units; }

    // One frame of the loop: the mouse handling, then what runs every frame.
    void frame(const PointerInput& input) {
        scene.filterOpen = filterOpen;
        const PickRequests requests = handleSceneMouse(scene, input);
        // Both flags latch: one request opens the unit data or hides the filter results until a
        // test sets the flag back by hand.
        unitDataOpen = unitDataOpen || requests.openUnitData;
        filterResultsShown = filterResultsShown && !requests.hideFilterResults;
        updateSceneEveryFrame(scene, input);
        refreshView();
    }

    ColourTextures textures;
    std::unique_ptr<Selection> selection;
    CameraRig rig;
    Node root, left, lowerLeft, right, unreached;
    std::vector<Node*> table;
    UnitTree tree;
    OrbitCamera camera;
    PointerState pointer;
    bool unitDataOpen = false;
    bool filterResultsShown = true;
    // Copied into scene at the start of each frame, so setting it takes effect with the next call
    // of frame.
    bool filterOpen = false;
    SceneMouse scene;
};

TEST_F(PickingTest, PickingFindsTheUnitSphereAndSkipsDebugObjects) {
    EXPECT_EQ(pickSphere(scene, screenOf(left)), left.sceneNode);
    EXPECT_EQ(pickSphere(scene, screenOf(root)), root.sceneNode);
    EXPECT_EQ(pickSphere(scene, EMPTY_SPACE), nullptr);

    // This sphere stands between the camera and the right unit: the line of sight to x 200 passes
    // x 180 at z -100, inside the marker's 170 to 230. A pick that counted it would return it as
    // the nearer one.
    scene::ISceneNode* marker =
        smgr->addSphereSceneNode(30.0f, 16, nullptr, -1, core::vector3df(200.0f, 0.0f, -100.0f));
    marker->setIsDebugObject(true);
    // The new node needs its world transform before a pick can be expected to meet it.
    refreshView();
    EXPECT_EQ(pickSphere(scene, screenOf(right)), right.sceneNode);
}

TEST_F(PickingTest, HoverLightsTheSphereUnderTheCursorAndRestoresItWhenLeft) {
    // One selected and one unselected sphere cover both hover colours and both colours to restore.
    AddToSelection(*selection, &right, textures);

    UpdateHover(scene, pointerAt(screenOf(left)));
    EXPECT_EQ(textureOf(left), textures.HoverTexture);
    EXPECT_EQ(pointer.hoverSphere, left.sceneNode);
    EXPECT_EQ(pointer.hoverUnit, &left);
    EXPECT_TRUE(pointer.hovering);

    // Going straight from one sphere to the next has to restore the first and light the second in
    // the same call.
    UpdateHover(scene, pointerAt(screenOf(right)));
    EXPECT_EQ(textureOf(left), textures.PlainTexture);
    EXPECT_EQ(textureOf(right), textures.HoverSelectedTexture);
    EXPECT_EQ(pointer.hoverUnit, &right);

    UpdateHover(scene, pointerAt(EMPTY_SPACE));
    EXPECT_EQ(textureOf(right), textures.SelectedTexture);
    EXPECT_FALSE(pointer.hovering);
    EXPECT_EQ(pointer.hoverSphere, right.sceneNode) << "the last hovered sphere stays remembered";

    // Uses a texture that leaving a sphere would not put back, so a second restore would show as a
    // changed texture.
    paintSphere(right.sceneNode, textures.FocusFilterTexture);
    UpdateHover(scene, pointerAt(EMPTY_SPACE));
    EXPECT_EQ(textureOf(right), textures.FocusFilterTexture) << "a sphere is restored once, when left";
}

TEST_F(PickingTest, PlainClickOnAUnitEmptiesTheSelectionFliesThereAndOpensItsData) {
    AddToSelection(*selection, &right, textures);
    // One frame covers the press, the hover and the first step of the flight, so the expectations
    // below describe the state after that step.
    frame(clickAt(screenOf(left)));

    EXPECT_TRUE(selected().empty());
    EXPECT_EQ(textureOf(right), textures.PlainTexture);
    EXPECT_FALSE(filterResultsShown);
    EXPECT_EQ(pointer.CurrentUnit, &left);
    EXPECT_TRUE(unitDataOpen);
    EXPECT_EQ(camera.FocusSphere, left.sceneNode);
    EXPECT_TRUE(camera.flying);
    // The flight starts with the centre at the origin, so the displacement equals the sphere's
    // position, (-200, 100, 0).
    EXPECT_EQ(camera.displacement, left.sceneNode->getPosition());
    EXPECT_EQ(camera.centre, left.sceneNode->getPosition() * FLIGHT_FRACTION)
        << "the first step runs at once";
    EXPECT_EQ(textureOf(left), textures.SelectedTexture) << "focus colour, not hover";
}

TEST_F(PickingTest, PlainClickOnEmptySpaceKeepsTheUnitAndClearsTheFocus) {
    frame(clickAt(screenOf(left)));
    frame(releaseAt(screenOf(left)));
    // Moves the pointer off the sphere first, so that the texture checked at the end is the focus
    // colour and not a hover.
    frame(pointerAt(EMPTY_SPACE));
    unitDataOpen = false;
    AddToSelection(*selection, &right, textures);
    // Taken just before the click, because the earlier frames with a focus have already moved the
    // centre.
    const core::vector3df centre = camera.centre;

    frame(clickAt(EMPTY_SPACE));
    EXPECT_TRUE(selected().empty());
    EXPECT_EQ(pointer.CurrentUnit, &left);
    EXPECT_FALSE(unitDataOpen);
    EXPECT_EQ(camera.FocusSphere, nullptr);
    EXPECT_EQ(camera.centre, centre) << "the flight halts without a focus";
    EXPECT_EQ(textureOf(left), textures.SelectedTexture) << "the former focus keeps its colour";
}

TEST_F(PickingTest, CtrlClickAddsUnitsInClickOrderAndNeverRemoves) {
    // The click order right, root, left differs from the creation order root, left, right, so
    // sorting by creation would fail here.
    for (Node* unit : {&right, &root, &left}) {
        ctrlClick(scene, clickAt(screenOf(*unit), true));
    }
    EXPECT_EQ(selected(), (std::vector<Node*>{&right, &root, &left}));

    // An unchanged version shows that neither the repeated click nor the miss touched the
    // selection, which comparing the list alone could not prove.
    const uint64_t version = selection->version;
    ctrlClick(scene, clickAt(screenOf(root), true));
    ctrlClick(scene, clickAt(EMPTY_SPACE, true));
    EXPECT_EQ(selection->version, version);
    EXPECT_EQ(selected(), (std::vector<Node*>{&right, &root, &left}));
    EXPECT_EQ(textureOf(root), textures.SelectedTexture);

    // Called directly with CTRL held: plainClick itself has to look at the key, whatever its
    // caller does.
    plainClick(scene, clickAt(screenOf(root), true));
    EXPECT_EQ(camera.FocusSphere, nullptr) << "a CTRL click is no plain click";
    EXPECT_EQ(pointer.CurrentUnit, nullptr);
}

// The rectangle from the upper-left sphere to the bottom of the lower-left one and the right one's x:
// every sphere of the scene lies on its bounds or inside.
TEST_F(PickingTest, ReleaseAddsSpheresInsideTheRectangleInCreationOrderBoundsIncluded) {
    // left lies on the left and top sides, lowerLeft on the left and bottom sides, right on the
    // right side, and root inside.
    const core::position2di upperLeft(screenOf(left).X, screenOf(left).Y);
    const core::position2di lowerRight(screenOf(right).X, screenOf(lowerLeft).Y);
    // Each shrink value moves one side inwards by that many pixels. A single pixel is enough to
    // drop the spheres centred on that side: moving the left side by 1 loses left and lowerLeft
    // and keeps root and right.
    const struct {
        const char* name;
        int shrinkLeft, shrinkTop, shrinkRight, shrinkBottom;
        std::vector<Node*> expected;
    } cases[] = {
        {"all bounds", 0, 0, 0, 0, {&root, &left, &lowerLeft, &right}},
        {"left side moved in", 1, 0, 0, 0, {&root, &right}},
        {"top moved in", 0, 1, 0, 0, {&root, &lowerLeft, &right}},
        {"right side moved in", 0, 0, 1, 0, {&root, &left, &lowerLeft}},
        {"bottom moved in", 0, 0, 0, 1, {&root, &left, &right}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearSelection(*selection, textures);
        // Dragged from the lower right to the upper left, so the rectangle must be normalised.
        frame(clickAt(lowerRight - core::position2di(c.shrinkRight, c.shrinkBottom)));
        // The press hit no sphere, so no flight began and the corners projected before the loop
        // still hold.
        const core::position2di dragPoint = upperLeft + core::position2di(c.shrinkLeft, c.shrinkTop);
        frame(dragTo(dragPoint));
        // recti takes left, top, right, bottom, so the smaller corner must come first although the
        // drag began at the larger one.
        EXPECT_EQ(pointer.DragRectangle,
                  core::recti(upperLeft.X + c.shrinkLeft, upperLeft.Y + c.shrinkTop,
                              lowerRight.X - c.shrinkRight, lowerRight.Y - c.shrinkBottom));
        frame(releaseAt(dragPoint));

        EXPECT_EQ(selected(), c.expected);
        for (Node* unit : c.expected) {
            EXPECT_EQ(textureOf(*unit), textures.SelectedTexture);
        }
        // The release must also reset the drag state, or the next press would begin with the old
        // rectangle.
        EXPECT_FALSE(pointer.dragging);
        EXPECT_EQ(pointer.DragRectangle, core::recti(0, 0, 0, 0));
        EXPECT_EQ(pointer.dragStart, core::position2di(0, 0));
        EXPECT_EQ(pointer.dragPoint, core::position2di(0, 0));
    }
}

TEST_F(PickingTest, PressAndReleaseWithoutADragTestTheAllZeroRectangle) {
    // A sphere for the unit the layout never reached, placed where the top-left pixel looks.
    const core::line3df ray =
        smgr->getSceneCollisionManager()->getRayFromScreenCoordinates(core::position2di(0, 0));
    // Five hundred units along the ray through pixel (0, 0), so the centre projects back onto that
    // pixel.
    addSphere(unreached, ray.start + ray.getVector().normalize() * 500.0f);
    refreshView();
    // Asserted because the rest of the test means nothing if rounding puts the sphere on a
    // neighbouring pixel.
    ASSERT_EQ(screenOf(unreached), core::position2di(0, 0));

    frame(clickAt(EMPTY_SPACE));
    EXPECT_TRUE(pointer.dragging);
    EXPECT_EQ(pointer.dragStart, EMPTY_SPACE);
    EXPECT_EQ(pointer.DragRectangle, core::recti(0, 0, 0, 0));
    EXPECT_FALSE(filterResultsShown);
    // The button comes up at (40, 40), yet the sphere at (0, 0) is added: without a drag frame the
    // rectangle is still 0, 0, 0, 0, and its bounds count as inside.
    frame(releaseAt(EMPTY_SPACE));

    EXPECT_EQ(selected(), std::vector<Node*>{&unreached});
}

TEST_F(PickingTest, WhileTheGuiHasTheMouseOnlyTheEveryFrameStepsRun) {
    // Starts a flight, which gives the steps that run each frame something visible to do later.
    frame(clickAt(screenOf(right)));
    frame(releaseAt(screenOf(right)));
    const float radius = camera.radius;
    const core::vector3df centre = camera.centre;
    filterResultsShown = true;

    // Sets nearly every input that could act on the scene, so one that got past wantCaptureMouse
    // would show in an expectation below.
    PointerInput overWindow = clickAt(screenOf(left));
    overWindow.wantCaptureMouse = true;
    overWindow.leftDragging = true;
    overWindow.wheel = 3.0f;
    overWindow.rightDown = true;
    overWindow.ctrl = true;
    overWindow.mouseMoved = true;
    frame(overWindow);
    EXPECT_TRUE(filterResultsShown);
    EXPECT_FALSE(pointer.dragging);
    EXPECT_TRUE(selected().empty());
    EXPECT_EQ(textureOf(left), nullptr) << "no hover";
    EXPECT_EQ(camera.FocusSphere, right.sceneNode);
    EXPECT_EQ(camera.polar, FACING_POLAR);
    EXPECT_EQ(camera.azimuth, FACING_AZIMUTH);
    // One flight step is taken off the radius; a wheel value of 3 that got through would change it
    // further.
    EXPECT_FLOAT_EQ(camera.radius, radius - FLIGHT_RADIUS_STEP) << "only the flight changes the radius";
    EXPECT_EQ(camera.centre, centre + camera.displacement * FLIGHT_FRACTION);
    EXPECT_EQ(camera.lastMouseX, overWindow.mouseX);
    EXPECT_EQ(rig.camera->getTarget(), camera.centre);
}

TEST_F(PickingTest, ADragStartsWhereThePointerEntersTheSceneAndEndsOverAWindow) {
    AddToSelection(*selection, &right, textures);
    PointerInput pressOverWindow = clickAt(screenOf(left) - core::position2di(100, 100));
    pressOverWindow.wantCaptureMouse = true;
    frame(pressOverWindow);
    EXPECT_FALSE(pointer.dragging);
    EXPECT_TRUE(filterResultsShown);

    const core::position2di entry = screenOf(left) - core::position2di(20, 20);
    // The button is down but leftClicked is not set, so the drag begins without a plain click and
    // the selected right unit stays selected.
    PointerInput enterScene = pointerAt(entry);
    enterScene.leftDown = true;
    frame(enterScene);
    EXPECT_TRUE(pointer.dragging);
    EXPECT_EQ(pointer.dragStart, entry);

    frame(dragTo(screenOf(left) + core::position2di(20, 20)));
    // A release over a window still has to finish the drag, and left is appended after right, not
    // put in its place.
    PointerInput releaseOverWindow = releaseAt(screenOf(left) + core::position2di(100, 100));
    releaseOverWindow.wantCaptureMouse = true;
    frame(releaseOverWindow);
    EXPECT_EQ(selected(), (std::vector<Node*>{&right, &left}));
}

TEST_F(PickingTest, WithinAFrameHoverComesFirstAndTheRectangleLast) {
    PointerInput ctrlOnRight = clickAt(screenOf(right), true);
    frame(ctrlOnRight);
    EXPECT_EQ(textureOf(right), textures.SelectedTexture) << "the CTRL click paints after the hover";
    // The pointer has not moved, so this frame's hover now finds the sphere selected and lights it
    // in the combined colour.
    frame(releaseAt(screenOf(right)));
    EXPECT_EQ(textureOf(right), textures.HoverSelectedTexture);

    // With the filter open the focus is painted in FocusFilterTexture instead of SelectedTexture,
    // which tells focus paint from selection paint below.
    filterOpen = true;
    frame(clickAt(screenOf(left)));
    EXPECT_EQ(textureOf(right), textures.PlainTexture) << "the plain click cleared the selection";
    EXPECT_EQ(textureOf(left), textures.FocusFilterTexture) << "the focus paint comes after the hover";

    // A rectangle around the focus, begun with CTRL so the press keeps the focus: its addition is
    // painted after the focus colour.
    frame(releaseAt(screenOf(left)));
    // The flight begun by the click moves the view between frames, so left is projected again for
    // the press and for the drag.
    frame(clickAt(screenOf(left) - core::position2di(20, 20), true));
    const core::position2di dragPoint = screenOf(left) + core::position2di(20, 20);
    frame(dragTo(dragPoint));
    EXPECT_EQ(textureOf(left), textures.FocusFilterTexture);
    frame(releaseAt(dragPoint));
    EXPECT_EQ(selected(), std::vector<Node*>{&left});
    EXPECT_EQ(textureOf(left), textures.SelectedTexture);
}

TEST_F(PickingTest, CtrlAndTheRightButtonTurnTheCameraOnlyWhenTheMouseMoved) {
    // Both the key and the button are held but mouseMoved is not set, so the azimuth must stay
    // exactly as it was.
    PointerInput still = pointerAt(core::position2di(0, 0));
    still.rightDown = true;
    still.ctrl = true;
    frame(still);
    EXPECT_EQ(camera.azimuth, FACING_AZIMUTH);

    PointerInput moved = pointerAt(core::position2di(-200, 0));
    moved.rightDown = true;
    moved.ctrl = true;
    moved.mouseMoved = true;
    frame(moved);
    // The pointer went from x 0 to x -200, and 200 pixels to the left add 1.0 to the azimuth, or
    // 0.005 a pixel.
    EXPECT_FLOAT_EQ(camera.azimuth, FACING_AZIMUTH + 1.0f);
    EXPECT_EQ(camera.lastMouseX, -200);
}
