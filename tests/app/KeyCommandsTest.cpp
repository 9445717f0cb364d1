/*
 * Tests the path from a key press to its effect in the viewer. walkTree finds a neighbouring unit,
 * decideKeyCommands turns a KeyInput and a KeyContext into a KeyCommands value, and
 * applyKeyCommands carries that value out through the pointers in KeyTargets. The rule tests feed
 * made-up input to the deciding step, the effect tests hand ready-made commands to the applying
 * step, and the Esc and search tests run both inside Dear ImGui frames. In those frames the
 * windows are drawn first and their stacking order is read afterwards.
 */
#include "app/KeyCommands.h"

#include "model/Selection.h"
#include "model/UnitTree.h"
#include "panels/FilterWindow.h"
#include "panels/KeysWindow.h"
#include "panels/MultiUnitWindow.h"
#include "panels/SearchWindow.h"
#include "panels/UnitDataWindow.h"
#include "panels/WelcomeWindow.h"
#include "scene/ColourTextures.h"
#include "scene/OrbitCamera.h"
#include "support/ImGuiHarness.h"
#include "support/IrrlichtFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

using namespace irr;

namespace {

// Root 1 with children 2, 3 and 4 in that order; 2 has the only child 5, and 5 nothing below it.
struct SmallTree {
    // The table, the root and the child links all point into this object's own array, so they are
    // good only as long as the SmallTree itself lives.
    SmallTree() {
        for (int i = 0; i < 5; ++i) {
            // Identifiers start at 1 and array places at 0, so unit(3) is units[2].
            units[i].id = i + 1;
            table[i] = &units[i];
        }
        // The order of these calls sets the order of the siblings, and the left and right steps
        // tested below depend on it.
        unit(1).addChild(&unit(2));
        unit(1).addChild(&unit(3));
        unit(1).addChild(&unit(4));
        unit(2).addChild(&unit(5));
        tree.root = &unit(1);
        tree.nodes = table;
        tree.count = 5;
    }
    Node& unit(int id) { return units[id - 1]; }
    // Lets a test table write "no unit" as 0. Other identifiers are not checked and have to lie
    // between 1 and 5.
    Node* at(int id) { return id == 0 ? nullptr : &unit(id); }

    Node units[5];
    Node* table[5] = {};
    UnitTree tree;
};

// Builds the input of a fresh press, which counts both as pressed and as repeated. CTRL is a flag
// of its own here, and KEY_CONTROL is not marked as pressed. Keys that are merely held have to be
// set up by hand, with repeated alone.
KeyInput keysPressed(std::initializer_list<EKEY_CODE> keys, bool ctrl = false) {
    KeyInput input;
    for (EKEY_CODE key : keys) {
        input.pressed[key] = true;
        input.repeated[key] = true;
    }
    input.ctrl = ctrl;
    return input;
}

} // namespace

TEST(TreeWalk, StepsToParentFirstChildAndWrappingSiblings) {
    SmallTree small;
    // from, step, lands on (0: nowhere, or no current unit).
    const struct {
        // With no current unit, the steps to the parent and to the first child both land on the
        // root, while sibling steps lead nowhere. Sibling steps wrap: the next after 4 is 2 and
        // the one before 2 is 4. The only child 5 is therefore its own neighbour on both sides,
        // but the root, which has no parent, has no neighbour at all.
        int from;
        TreeStep step;
        int to;
    } cases[] = {
        {0, TreeStep::Parent, 1},          {0, TreeStep::FirstChild, 1},  {0, TreeStep::PreviousSibling, 0},
        {0, TreeStep::NextSibling, 0},     {1, TreeStep::Parent, 0},      {1, TreeStep::FirstChild, 2},
        {1, TreeStep::PreviousSibling, 0}, {1, TreeStep::NextSibling, 0}, {2, TreeStep::NextSibling, 3},
        {3, TreeStep::NextSibling, 4},     {4, TreeStep::NextSibling, 2}, {2, TreeStep::PreviousSibling, 4},
        {3, TreeStep::PreviousSibling, 2}, {2, TreeStep::FirstChild, 5},  {5, TreeStep::FirstChild, 0},
        {5, TreeStep::Parent, 2},          {5, TreeStep::NextSibling, 5}, {5, TreeStep::PreviousSibling, 5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(walkTree(small.tree, small.at(c.from), c.step), small.at(c.to))
            << "from " << c.from << " step " << static_cast<int>(c.step);
    }
}

// Both steps would start at the root when there is no current unit, so a tree without a root has
// to answer null for them.
TEST(TreeWalk, WithNoRootThereIsNowhereToStart) {
    UnitTree empty;
    EXPECT_EQ(walkTree(empty, nullptr, TreeStep::FirstChild), nullptr);
    EXPECT_EQ(walkTree(empty, nullptr, TreeStep::Parent), nullptr);
}

TEST(KeyRules, EachKeyAsksForItsCommand) {
    SmallTree small;
    KeyContext context;
    context.tree = &small.tree;
    // Unit 3 has a parent and a sibling on each side but no child, so each arrow has a different
    // outcome: 1 for up, nothing for down, 2 for left and 4 for right.
    context.currentUnit = &small.unit(3);
    context.openWindows = {KeyWindow::Welcome, KeyWindow::UnitData};

    KeyCommands commands = decideKeyCommands(keysPressed({KEY_HOME}), context);
    EXPECT_TRUE(commands.returnCamera);
    EXPECT_EQ(decideKeyCommands(keysPressed({KEY_UP}), context).walkTo, &small.unit(1));
    EXPECT_EQ(decideKeyCommands(keysPressed({KEY_DOWN}), context).walkTo, nullptr) << "3 is a leaf";
    EXPECT_EQ(decideKeyCommands(keysPressed({KEY_LEFT}), context).walkTo, &small.unit(2));
    EXPECT_EQ(decideKeyCommands(keysPressed({KEY_RIGHT}), context).walkTo, &small.unit(4));
    // The main keys and the number pad send different key codes, and both have to zoom.
    for (EKEY_CODE key : {KEY_PLUS, KEY_ADD}) {
        EXPECT_EQ(decideKeyCommands(keysPressed({key}), context).wheel, 1) << key;
    }
    for (EKEY_CODE key : {KEY_MINUS, KEY_SUBTRACT}) {
        EXPECT_EQ(decideKeyCommands(keysPressed({key}), context).wheel, -1) << key;
    }
    EXPECT_TRUE(decideKeyCommands(keysPressed({KEY_F1}), context).toggleKeysWindow);
    EXPECT_TRUE(decideKeyCommands(keysPressed({KEY_F12}), context).savePicture);
    EXPECT_TRUE(decideKeyCommands(keysPressed({KEY_F12}, true), context).savePicture)
        << "CTRL held does not matter";

    // With CTRL the arrows turn instead of walking, as a drag that way would.
    const struct {
        EKEY_CODE key;
        int left;
        int up;
    } turns[] = {{KEY_LEFT, TURN_KEY_PIXELS, 0},
                 {KEY_RIGHT, -TURN_KEY_PIXELS, 0},
                 {KEY_UP, 0, TURN_KEY_PIXELS},
                 {KEY_DOWN, 0, -TURN_KEY_PIXELS}};
    // From unit 3 the arrows left, right and up would each find a unit to walk to, so a null
    // walkTo shows that CTRL has taken them over. Left and up count as positive pixels, right and
    // down as negative ones.
    for (const auto& turn : turns) {
        commands = decideKeyCommands(keysPressed({turn.key}, true), context);
        EXPECT_EQ(commands.walkTo, nullptr) << turn.key;
        EXPECT_EQ(commands.turnLeft, turn.left) << turn.key;
        EXPECT_EQ(commands.turnUp, turn.up) << turn.key;
    }
    EXPECT_TRUE(decideKeyCommands(keysPressed({KEY_KEY_A}, true), context).selectAll);
    EXPECT_TRUE(decideKeyCommands(keysPressed({KEY_KEY_F}, true), context).openSearch);
    EXPECT_TRUE(decideKeyCommands(keysPressed({KEY_KEY_E}, true), context).exportReports);
    // The letters alone are no commands: they may be meant for a field that has not got the keyboard.
    commands = decideKeyCommands(keysPressed({KEY_KEY_A, KEY_KEY_F, KEY_KEY_E}), context);
    EXPECT_FALSE(commands.selectAll || commands.openSearch || commands.exportReports);
}

TEST(KeyRules, HeldArrowsAndZoomRepeatButOtherKeysActOncePerPress) {
    SmallTree small;
    KeyContext context;
    context.tree = &small.tree;
    context.currentUnit = &small.unit(2);
    // Only repeated is filled in and pressed stays false, which is what a frame sees when a key
    // has been down for a while.
    KeyInput held;
    for (EKEY_CODE key : {KEY_RIGHT, KEY_PLUS, KEY_HOME, KEY_ESCAPE, KEY_F1, KEY_F12}) {
        held.repeated[key] = true;
    }
    const KeyCommands commands = decideKeyCommands(held, context);
    // The repeat walks on from the current unit, here from 2 to its next sibling 3.
    EXPECT_EQ(commands.walkTo, &small.unit(3));
    EXPECT_EQ(commands.wheel, 1);
    EXPECT_FALSE(commands.returnCamera);
    // No window is listed as open, so a fresh Esc would clear the selection here; a held one must
    // not, or keeping the key down after closing the last window would also lose the selection.
    EXPECT_FALSE(commands.clearSelection);
    EXPECT_FALSE(commands.toggleKeysWindow);
    EXPECT_FALSE(commands.savePicture) << "a held F12 would fill the folder with pictures";
}

TEST(KeyRules, NoKeyActsWhileAFieldHasTheKeyboard) {
    SmallTree small;
    KeyContext context;
    context.tree = &small.tree;
    context.currentUnit = &small.unit(2);
    // The open window gives Esc something to close and the current unit gives the arrows somewhere
    // to go, so a key that slipped past the keyboard check would show in the commands.
    context.openWindows = {KeyWindow::Search};
    for (bool ctrl : {false, true}) {
        // Goes through the whole range of key codes, so a key that gets a command later is covered
        // without a change here.
        for (int key = 0; key < KEY_KEY_CODES_COUNT; ++key) {
            KeyInput input = keysPressed({static_cast<EKEY_CODE>(key)}, ctrl);
            input.wantCaptureKeyboard = true;
            const KeyCommands commands = decideKeyCommands(input, context);
            // The fields are listed one by one. A command added to KeyCommands has to be added to
            // this condition too, or it goes unchecked.
            EXPECT_FALSE(commands.returnCamera || commands.walkTo != nullptr || commands.close ||
                         commands.clearSelection || commands.wheel != 0 || commands.turnLeft != 0 ||
                         commands.turnUp != 0 || commands.selectAll || commands.openSearch ||
                         commands.exportReports || commands.toggleKeysWindow || commands.savePicture)
                << "key " << key << (ctrl ? " with CTRL" : "");
        }
    }
}

TEST(KeyRules, EscClosesTheFrontWindowAndOnlyThenClearsTheSelection) {
    KeyContext context;
    // The list runs from back to front, so the window to close is the last entry, whatever its
    // place in the enumeration.
    context.openWindows = {KeyWindow::Search, KeyWindow::Keys, KeyWindow::UnitData};
    KeyCommands commands = decideKeyCommands(keysPressed({KEY_ESCAPE}), context);
    EXPECT_EQ(commands.close, KeyWindow::UnitData);
    EXPECT_FALSE(commands.clearSelection);

    // Clearing the selection is the fallback for an empty list. One press never does both, so the
    // user needs one more Esc after the last window has closed.
    context.openWindows.clear();
    commands = decideKeyCommands(keysPressed({KEY_ESCAPE}), context);
    EXPECT_FALSE(commands.close);
    EXPECT_TRUE(commands.clearSelection);
}

// The windows Esc closes as Dear ImGui stacks them on screen.
class EscOrder : public ::testing::Test {
  protected:
    // Draws just the three windows these tests open. The Unit data window gets a null unit, as its
    // contents do not matter for the order.
    void draw() {
        DrawWelcomeWindow(welcome);
        DrawUnitDataWindow(unitData, nullptr);
        DrawKeysWindow(keys);
    }
    // Presses Esc in a frame of its own and carries out what it asks.
    void pressEsc() {
        // The key is down for exactly one frame. The second frame below lets ImGui see it
        // released; without that, the next call would look like the same key still held and would
        // close nothing.
        gui.keys[KEY_ESCAPE] = true;
        gui.frame([&] {
            draw();
            KeyContext context;
            // The order is read after draw(), so it includes what this frame has put on screen.
            context.openWindows = openWindowsBackToFront(targets.windows);
            applyKeyCommands(decideKeyCommands(readKeyInput(), context), targets);
        });
        gui.keys[KEY_ESCAPE] = false;
        gui.frame([&] { draw(); });
    }
    // Runs a frame of its own to ask for the order, so windows whose flag was set since the last
    // frame are drawn before the answer is taken.
    std::vector<KeyWindow> order() {
        std::vector<KeyWindow> windows;
        gui.frame([&] {
            draw();
            windows = openWindowsBackToFront(targets.windows);
        });
        return windows;
    }

    ImGuiHarness gui;
    WelcomePanel welcome;
    UnitDataPanel unitData;
    KeysPanel keys;
    // Shared by the three windows that are not drawn here. It has to stay false, or they would be
    // listed as open.
    bool closedWindow = false;
    KeyTargets targets = [this] {
        KeyTargets t;
        // The flags stand in the order of KeyWindow: Welcome first, Unit data second and Keys
        // last. The remaining targets keep their defaults, which is enough because the test
        // presses Esc only while a window is open, so the selection is never asked for.
        t.windows = {&welcome.open, &unitData.open, &closedWindow, &closedWindow, &closedWindow, &keys.open};
        return t;
    }();
};

TEST_F(EscOrder, TheWindowInFrontClosesFirst) {
    unitData.open = true;
    // Puts the Welcome and Unit data windows on screen, so that ImGui has a stacking order for
    // them before the Keys window joins.
    gui.frame([&] { draw(); });
    // Opened after the windows were drawn, as a click or a key opens one: it will come up in front.
    std::vector<KeyWindow> windows;
    gui.frame([&] {
        draw();
        // Set after draw(), so the flag is true although ImGui has not drawn the window in this
        // frame. It must still be listed, and last, or an Esc at this moment would close the
        // window behind it.
        keys.open = true;
        windows = openWindowsBackToFront(targets.windows);
    });
    EXPECT_EQ(windows, (std::vector<KeyWindow>{KeyWindow::Welcome, KeyWindow::UnitData, KeyWindow::Keys}));
    // One frame later the Keys window really is drawn, and the order read from the screen has to
    // agree with the one foretold.
    EXPECT_EQ(order(), windows);

    // A click on the part of the Welcome window that shows brings it to the front.
    const ImGuiWindow* window = ImGuiHarness::findWindow("Welcome to Varnok!");
    // A negative x means that no free spot has been found yet, and it also keeps both loops
    // running.
    ImVec2 shown(-1.0f, -1.0f);
    // Probes the window on a grid of 10 pixels, starting 5 pixels in from its corner, because the
    // other windows may cover any part of it.
    for (float y = 5.0f; y < window->Size.y && shown.x < 0.0f; y += 10.0f) {
        for (float x = 5.0f; x < window->Size.x && shown.x < 0.0f; x += 10.0f) {
            gui.mouse = ImVec2(window->Pos.x + x, window->Pos.y + y);
            // ImGui works out the hovered window while it runs a frame, so each new mouse position
            // needs a frame before HoveredWindow can be compared.
            gui.frame([&] { draw(); });
            if (GImGui->HoveredWindow == window) {
                shown = gui.mouse;
            }
        }
    }
    ASSERT_GE(shown.x, 0.0f) << "the Welcome window is covered";
    gui.click(shown, [&] { draw(); });
    // An assertion, because the closing order checked below rests on it: with Welcome raised, the
    // stack is Unit data, Keys, Welcome, and Esc takes it apart from the end.
    ASSERT_EQ(order().back(), KeyWindow::Welcome);

    pressEsc();
    EXPECT_FALSE(welcome.open);
    EXPECT_TRUE(keys.open);
    EXPECT_TRUE(unitData.open);
    pressEsc();
    EXPECT_FALSE(keys.open);
    EXPECT_TRUE(unitData.open);
    pressEsc();
    EXPECT_FALSE(unitData.open);
    EXPECT_TRUE(order().empty());
}

// Guards the link between keyWindowTitle and the titles the windows are drawn with. If a title
// changes on one side only, the lookup finds no window.
TEST(EscWindows, EveryWindowIsFoundOnScreenByItsTitle) {
    ImGuiHarness gui;
    SmallTree small;
    // The selection stays empty and no unit is given, so the windows also have to appear when they
    // have nothing to show.
    Selection selection;
    WelcomePanel welcome;
    UnitDataPanel unitData;
    MultiUnitPanel multiUnit;
    SearchPanel search;
    FilterPanel filter;
    KeysPanel keys;
    const KeyWindowFlags windows = {&welcome.open, &unitData.open, &multiUnit.open,
                                    &search.open,  &filter.open,   &keys.open};
    for (bool* open : windows) {
        *open = true;
    }
    gui.frame([&] {
        DrawWelcomeWindow(welcome);
        DrawUnitDataWindow(unitData, nullptr);
        DrawMultiUnitWindow(multiUnit, selection);
        DrawSearchWindow(search, small.tree);
        DrawFilterWindow(filter, selection, small.tree);
        DrawKeysWindow(keys);
    });
    // Casts every number below KEY_WINDOW_COUNT to a KeyWindow, so a new window fails here until
    // it is opened and drawn above.
    for (int i = 0; i < KEY_WINDOW_COUNT; ++i) {
        const ImGuiWindow* window = ImGuiHarness::findWindow(keyWindowTitle(static_cast<KeyWindow>(i)));
        ASSERT_NE(window, nullptr) << keyWindowTitle(static_cast<KeyWindow>(i));
        // ImGui remembers a window after it was last drawn, so finding it is not enough; Active
        // tells that it was drawn in this frame.
        EXPECT_TRUE(window->Active) << keyWindowTitle(static_cast<KeyWindow>(i));
    }
}

TEST(KeysWindow, ListsEveryKey) {
    ImGuiHarness gui;
    KeysPanel panel;
    panel.open = true;
    // ImGui measures a new window's contents in its first frame, so the text and the sizes are
    // taken from the second.
    gui.frame([&] { DrawKeysWindow(panel); });
    const std::string shown = gui.frame([&] { DrawKeysWindow(panel); });
    // The rows come from the same keyHelp() list, so a key added there is checked here without
    // further work.
    for (const KeyHelp& row : keyHelp()) {
        EXPECT_NE(shown.find(row.keys), std::string::npos) << row.keys;
        EXPECT_NE(shown.find(row.does), std::string::npos) << row.does;
    }
    const ImGuiWindow* window = ImGuiHarness::findWindow("Keys");
    ASSERT_NE(window, nullptr);
    EXPECT_GE(window->Size.x, window->ContentSize.x) << "no line is cut";
    // The window has to end inside an area of 1080 by 603 pixels, or its last rows or the ends of
    // its lines would lie off the screen.
    EXPECT_LE(window->Pos.x + window->Size.x, 1080.0f);
    EXPECT_LE(window->Pos.y + window->Size.y, 603.0f);
}

TEST(KeysWithSearch, CtrlFGivesTheNameFieldTheKeyboardAndArrowsThenStayInIt) {
    ImGuiHarness gui;
    SmallTree small;
    SearchPanel search;
    OrbitCamera camera;
    Node* current = nullptr;
    bool closedWindow = false;
    bool unitDataOpen = false;
    KeyTargets targets;
    targets.tree = &small.tree;
    targets.camera = &camera;
    targets.currentUnit = &current;
    targets.search = &search;
    // Search stands fourth, at its place in KeyWindow. The Unit data flag is a variable of its
    // own, because a walk would open that window and the test has to notice it.
    targets.windows = {&closedWindow, &unitDataOpen, &closedWindow,
                       &search.open,  &closedWindow, &closedWindow};
    KeyCommands commands;
    // The window is drawn before the keys are read and applied, so what a command changes in the
    // search panel first shows in the next call.
    const auto frame = [&] {
        gui.frame([&] {
            DrawSearchWindow(search, small.tree);
            KeyContext context;
            context.tree = &small.tree;
            context.currentUnit = current;
            context.openWindows = openWindowsBackToFront(targets.windows);
            commands = decideKeyCommands(readKeyInput(), context);
            applyKeyCommands(commands, targets);
        });
    };

    gui.keys[KEY_CONTROL] = true;
    gui.keys[KEY_KEY_F] = true;
    // ImGui keeps the CTRL state apart from the single keys, so both are set for the one frame of
    // the press and both are cleared after it.
    ImGui::GetIO().KeyCtrl = true;
    frame();
    ImGui::GetIO().KeyCtrl = false;
    gui.keys[KEY_CONTROL] = false;
    gui.keys[KEY_KEY_F] = false;
    EXPECT_TRUE(commands.openSearch);
    EXPECT_TRUE(search.open);
    // The first of these frames draws the window that the command has just opened, and the second
    // gives the name field time to take the keyboard. Text typed earlier would be lost.
    frame();
    frame();
    gui.typed = "Sa";
    frame();
    EXPECT_STREQ(search.nameText, "Sa");

    // With no current unit, a down arrow would walk to the root and open the Unit data window.
    // That neither happens shows the name field has kept the key.
    gui.keys[KEY_DOWN] = true;
    frame();
    gui.keys[KEY_DOWN] = false;
    EXPECT_EQ(commands.walkTo, nullptr);
    EXPECT_EQ(current, nullptr);
    EXPECT_FALSE(unitDataOpen);
}

class KeyEffects : public IrrlichtFixture {
  protected:
    void SetUp() override {
        // The base class has to go first, since the driver and the scene manager used below come
        // from it.
        IrrlichtFixture::SetUp();
        textures = createColourTextures(driver);
        // Every unit but 4 has a sphere, at x = 100 times its identifier.
        for (int id : {1, 2, 3, 5}) {
            small.unit(id).sceneNode = smgr->addEmptySceneNode();
            small.unit(id).sceneNode->setPosition(core::vector3df(100.0f * id, 0.0f, 0.0f));
            // Irrlicht otherwise updates absolute positions as it draws the scene. No scene is
            // drawn here, so without this call the spheres would still count as standing at the
            // origin.
            small.unit(id).sceneNode->updateAbsolutePosition();
        }
        targets.tree = &small.tree;
        targets.camera = &camera;
        targets.selection = &selection;
        targets.textures = &textures;
        targets.currentUnit = &current;
        targets.search = &search;
        // The flags are in KeyWindow order, which is what lets windowOpen() use the enumeration
        // value as an index.
        targets.windows = {&open[0], &open[1], &open[2], &open[3], &open[4], &open[5]};
    }
    bool& windowOpen(KeyWindow window) { return open[static_cast<int>(window)]; }

    SmallTree small;
    ColourTextures textures;
    OrbitCamera camera;
    Selection selection;
    Node* current = nullptr;
    SearchPanel search;
    // The empty braces set every flag to false, so each test starts with all windows closed.
    std::array<bool, KEY_WINDOW_COUNT> open{};
    KeyTargets targets;
};

TEST_F(KeyEffects, AStepDoesWhatAPlainClickOnTheUnitDoesButKeepsTheSelection) {
    selection.append(&small.unit(5));
    KeyCommands commands;
    commands.walkTo = &small.unit(3);
    applyKeyCommands(commands, targets);
    EXPECT_EQ(current, &small.unit(3));
    EXPECT_TRUE(windowOpen(KeyWindow::UnitData));
    EXPECT_EQ(camera.FocusSphere, small.unit(3).sceneNode);
    EXPECT_TRUE(camera.flying);
    // The sphere of unit 3 stands at x = 100 * 3 = 300, which is the whole way the flight has to
    // cover from the camera's starting state.
    EXPECT_EQ(camera.displacement, core::vector3df(300.0f, 0.0f, 0.0f));
    EXPECT_EQ(selection.count(), 1u);

    // A unit without a sphere is shown, and the camera stays on its way.
    commands.walkTo = &small.unit(4);
    applyKeyCommands(commands, targets);
    EXPECT_EQ(current, &small.unit(4));
    // Unit 4 has no sphere to fly to, so the current unit changes but the focus stays on the
    // sphere of unit 3.
    EXPECT_EQ(camera.FocusSphere, small.unit(3).sceneNode);
}

TEST_F(KeyEffects, CtrlASelectsEveryUnitWithASphereInTableOrder) {
    // Selected beforehand to show that a unit already in the selection keeps its place and is not
    // added twice. The others follow as 1, 2, 5, and 4 is left out for want of a sphere.
    selection.append(&small.unit(3));
    KeyCommands commands;
    commands.selectAll = true;
    applyKeyCommands(commands, targets);
    const std::vector<Node*> expected = {&small.unit(3), &small.unit(1), &small.unit(2), &small.unit(5)};
    EXPECT_EQ(selection.units, expected);
}

TEST_F(KeyEffects, ZoomAndTurnKeepTheMouseLimits) {
    // The limits are compared with the measured distance and not with the radius, so the test sets
    // this field to choose which limit applies.
    camera.measuredDistance = 500.0f;
    KeyCommands commands;
    commands.wheel = 1;
    applyKeyCommands(commands, targets);
    EXPECT_FLOAT_EQ(camera.radius, INITIAL_RADIUS - WHEEL_STEP);
    // Exactly on the floor counts as too near already, so the radius keeps the value it got from
    // the first step.
    camera.measuredDistance = ZOOM_IN_FLOOR;
    applyKeyCommands(commands, targets);
    EXPECT_FLOAT_EQ(camera.radius, INITIAL_RADIUS - WHEEL_STEP) << "no step in past the floor";
    commands.wheel = -1;
    camera.measuredDistance = ZOOM_OUT_CEILING;
    applyKeyCommands(commands, targets);
    EXPECT_FLOAT_EQ(camera.radius, INITIAL_RADIUS - WHEEL_STEP) << "no step out past the ceiling";

    // Starts from fresh commands, so that the wheel step is not applied again together with the
    // turn.
    commands = KeyCommands();
    commands.turnLeft = TURN_KEY_PIXELS;
    applyKeyCommands(commands, targets);
    EXPECT_FLOAT_EQ(camera.azimuth, INITIAL_AZIMUTH + TURN_KEY_PIXELS / PIXELS_PER_RADIAN);
    // Upwards, the camera sinks until the next step would pass 150 degrees, and stays there.
    commands = KeyCommands();
    commands.turnUp = TURN_KEY_PIXELS;
    // Twenty presses are enough to run into the limit, so the last ones have to change nothing.
    for (int i = 0; i < 20; ++i) {
        applyKeyCommands(commands, targets);
    }
    EXPECT_LE(camera.polar, POLAR_MAX);
    // A step that would pass the limit is refused as a whole and not shortened, so the camera
    // stops less than one step before POLAR_MAX.
    EXPECT_GT(camera.polar, POLAR_MAX - TURN_KEY_PIXELS / PIXELS_PER_RADIAN);
}

TEST_F(KeyEffects, EscWithNoWindowOpenEmptiesTheSelectionAndF1TogglesTheKeys) {
    selection.append(&small.unit(1));
    selection.append(&small.unit(2));
    KeyCommands commands;
    commands.clearSelection = true;
    applyKeyCommands(commands, targets);
    EXPECT_TRUE(selection.empty());

    commands = KeyCommands();
    commands.toggleKeysWindow = true;
    applyKeyCommands(commands, targets);
    EXPECT_TRUE(windowOpen(KeyWindow::Keys));
    // The same commands applied again close the window, since the flag is flipped and not set.
    applyKeyCommands(commands, targets);
    EXPECT_FALSE(windowOpen(KeyWindow::Keys));

    commands = KeyCommands();
    commands.close = KeyWindow::Filter;
    windowOpen(KeyWindow::Filter) = true;
    applyKeyCommands(commands, targets);
    EXPECT_FALSE(windowOpen(KeyWindow::Filter));
}

TEST_F(KeyEffects, CtrlFOpensSearchOnFreshNamesAndHomeReturnsTheCamera) {
    // Only unit 1 gets details, so it is the only one with a name to search for.
    small.unit(1).details = std::make_unique<UnitDetails>();
    small.unit(1).details->name = "Head_Office";
    KeyCommands commands;
    commands.openSearch = true;
    applyKeyCommands(commands, targets);
    // Applied twice on purpose: a toggle would close the window again, and names added to the old
    // list would make two entries where one is expected.
    applyKeyCommands(commands, targets);
    EXPECT_TRUE(search.open) << "CTRL + F opens, never closes";
    EXPECT_TRUE(search.focusField);
    ASSERT_EQ(search.unitNames.size(), 1u);
    EXPECT_EQ(search.unitNames[0].name, "Head_Office");

    // Moves the camera away from its start in both distance and place, so that the return has
    // something to undo.
    camera.radius = 700.0f;
    camera.centre = core::vector3df(500.0f, 0.0f, 0.0f);
    commands = KeyCommands();
    commands.returnCamera = true;
    applyKeyCommands(commands, targets);
    EXPECT_FLOAT_EQ(camera.radius, INITIAL_RADIUS);
    EXPECT_EQ(camera.FocusSphere, small.unit(1).sceneNode);
    // Home goes to the root, whose sphere stands at x = 100 * 1. The centre is there at once,
    // without further frames.
    EXPECT_EQ(camera.centre, core::vector3df(100.0f, 0.0f, 0.0f));
}
