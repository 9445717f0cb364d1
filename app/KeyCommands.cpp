/*
 * Turns a frame's keys into changes in separate steps. readKeyInput copies the key state out of
 * ImGui, so it needs a frame already begun; decideKeyCommands works out what the keys ask for
 * without changing anything; applyKeyCommands then changes the windows, selection, current unit
 * and camera. openWindowsBackToFront gives the stacking order in which the last window is the one
 * Escape closes.
 */
#include "app/KeyCommands.h"

#include "model/UnitTree.h"
#include "panels/SearchWindow.h"
#include "scene/OrbitCamera.h"
#include "scene/SpherePainting.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdint>

using namespace irr;

namespace {

// Indexed by KeyWindow, so the order must follow that enum. openWindowsBackToFront also looks
// windows up by these titles; one that differs from the window's real title would make it count as
// not on screen.
constexpr const char* KEY_WINDOW_TITLES[KEY_WINDOW_COUNT] = {
    "Welcome to Varnok!", "Unit Data", "Multi Unit data", "Search", "Filter", "Keys",
};

// Where `unit` stands among its parent's children, or -1.
int childIndex(const Node& parent, const Node* unit) {
    for (int32_t i = 0; i < parent.childCount; ++i) {
        if (parent.children[i] == unit) {
            return i;
        }
    }
    return -1;
}

Node* sibling(Node* from, int offset) {
    const Node* parent = from->parent;
    if (parent == nullptr) {
        return nullptr;
    }
    const int index = childIndex(*parent, from);
    // Also keeps the modulo below from dividing by zero, since a found child means a count of at
    // least one.
    if (index < 0) {
        return nullptr;
    }
    const int count = parent->childCount;
    // Wraps round at both ends. With three children, a step of -1 from index 0 gives (0 - 1 + 3) %
    // 3 = 2, and a step of 1 from index 2 gives 0. An only child is its own sibling.
    return parent->children[(index + offset + count) % count];
}

// A tree step asked for by a plain arrow; Up wins over Down, Down over Left, Left over Right.
std::optional<TreeStep> arrowStep(const KeyInput& input) {
    if (input.repeated[KEY_UP]) {
        return TreeStep::Parent;
    }
    if (input.repeated[KEY_DOWN]) {
        return TreeStep::FirstChild;
    }
    if (input.repeated[KEY_LEFT]) {
        return TreeStep::PreviousSibling;
    }
    if (input.repeated[KEY_RIGHT]) {
        return TreeStep::NextSibling;
    }
    return std::nullopt;
}

} // namespace

KeyInput readKeyInput() {
    const ImGuiIO& io = ImGui::GetIO();
    KeyInput input;
    for (int key = 0; key < KEY_KEY_CODES_COUNT; ++key) {
        // The first is true only on the frame the key goes down, the second also at ImGui's repeat
        // rate while it is held.
        input.pressed[key] = ImGui::IsKeyPressed(key, false);
        input.repeated[key] = ImGui::IsKeyPressed(key, true);
    }
    input.ctrl = io.KeyCtrl;
    input.wantCaptureKeyboard = io.WantCaptureKeyboard;
    return input;
}

Node* walkTree(const UnitTree& tree, Node* from, TreeStep step) {
    // With no current unit, Up and Down start at the root, while Left and Right lead nowhere.
    if (from == nullptr) {
        const bool startsAtRoot = step == TreeStep::Parent || step == TreeStep::FirstChild;
        return startsAtRoot ? tree.root : nullptr;
    }
    switch (step) {
    case TreeStep::Parent:
        return from->parent;
    case TreeStep::FirstChild:
        return from->childCount > 0 ? from->children[0] : nullptr;
    case TreeStep::PreviousSibling:
        return sibling(from, -1);
    case TreeStep::NextSibling:
        return sibling(from, 1);
    }
    return nullptr;
}

const char* keyWindowTitle(KeyWindow window) {
    return KEY_WINDOW_TITLES[static_cast<int>(window)];
}

KeyCommands decideKeyCommands(const KeyInput& input, const KeyContext& context) {
    KeyCommands commands;
    // While the GUI wants the keyboard, such as during typing in a field, no command is given,
    // Escape included.
    if (input.wantCaptureKeyboard) {
        return commands;
    }
    commands.returnCamera = input.pressed[KEY_HOME];
    commands.toggleKeysWindow = input.pressed[KEY_F1];
    commands.savePicture = input.pressed[KEY_F12];
    if (input.pressed[KEY_ESCAPE]) {
        // Each Escape does one thing: it closes the front window, or clears the selection once no
        // window is open.
        if (context.openWindows.empty()) {
            commands.clearSelection = true;
        } else {
            commands.close = context.openWindows.back();
        }
    }
    if (input.ctrl) {
        // Opposite keys held together cancel out to 0.
        commands.turnLeft = (input.repeated[KEY_LEFT] ? TURN_KEY_PIXELS : 0) -
                            (input.repeated[KEY_RIGHT] ? TURN_KEY_PIXELS : 0);
        commands.turnUp =
            (input.repeated[KEY_UP] ? TURN_KEY_PIXELS : 0) - (input.repeated[KEY_DOWN] ? TURN_KEY_PIXELS : 0);
        commands.selectAll = input.pressed[KEY_KEY_A];
        commands.openSearch = input.pressed[KEY_KEY_F];
        commands.exportReports = input.pressed[KEY_KEY_E];
        // Leaves before the plain keys, so arrows with Ctrl turn the camera and do not also walk
        // the tree.
        return commands;
    }
    if (const std::optional<TreeStep> step = arrowStep(input); step && context.tree != nullptr) {
        commands.walkTo = walkTree(*context.tree, context.currentUnit, *step);
    }
    const bool zoomIn = input.repeated[KEY_PLUS] || input.repeated[KEY_ADD];
    const bool zoomOut = input.repeated[KEY_MINUS] || input.repeated[KEY_SUBTRACT];
    commands.wheel = (zoomIn ? 1 : 0) - (zoomOut ? 1 : 0);
    return commands;
}

std::vector<KeyWindow> openWindowsBackToFront(const KeyWindowFlags& windows) {
    // Display index of each open window; those not on screen yet come after every drawn one.
    std::vector<std::pair<int, KeyWindow>> stacked;
    for (int i = 0; i < KEY_WINDOW_COUNT; ++i) {
        // A missing flag counts as a closed window.
        if (windows[i] == nullptr || !*windows[i]) {
            continue;
        }
        const KeyWindow window = static_cast<KeyWindow>(i);
        ImGuiWindow* drawn = ImGui::FindWindowByName(keyWindowTitle(window));
        const bool onScreen = drawn != nullptr && drawn->Active;
        // INT32_MAX puts a window not yet drawn in front of the drawn ones, so Escape closes it
        // first. The stable sort keeps several such windows in enum order.
        stacked.emplace_back(onScreen ? ImGui::FindWindowDisplayIndex(drawn) : INT32_MAX, window);
    }
    std::stable_sort(stacked.begin(), stacked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<KeyWindow> order;
    for (const auto& entry : stacked) {
        order.push_back(entry.second);
    }
    return order;
}

void applyKeyCommands(const KeyCommands& commands, KeyTargets& targets) {
    if (commands.close) {
        *targets.windows[static_cast<int>(*commands.close)] = false;
    }
    if (commands.clearSelection) {
        ClearSelection(*targets.selection, *targets.textures);
    }
    if (commands.selectAll) {
        for (uint32_t i = 0; i < targets.tree->count; ++i) {
            // Slots of the node table can be null.
            if (Node* unit = targets.tree->nodes[i]; unit != nullptr) {
                AddToSelection(*targets.selection, unit, *targets.textures);
            }
        }
    }
    if (commands.toggleKeysWindow) {
        bool& keysOpen = *targets.windows[static_cast<int>(KeyWindow::Keys)];
        keysOpen = !keysOpen;
    }
    if (commands.openSearch) {
        // The names are refreshed on each opening, before the window shows.
        targets.search->refreshUnitNames(*targets.tree);
        targets.search->open = true;
        targets.search->focusField = true;
    }
    if (commands.walkTo != nullptr) {
        // A plain click on the unit's sphere, without emptying the selection the user may be reading about.
        if (commands.walkTo->sceneNode != nullptr) {
            FlyToUnit(*targets.camera, commands.walkTo->sceneNode);
        }
        *targets.currentUnit = commands.walkTo;
        *targets.windows[static_cast<int>(KeyWindow::UnitData)] = true;
    }
    if (commands.returnCamera) {
        ReturnCamera(*targets.camera, *targets.tree);
    }
    if (commands.wheel != 0) {
        applyWheel(*targets.camera, static_cast<float>(commands.wheel));
    }
    if (commands.turnLeft != 0 || commands.turnUp != 0) {
        turnBy(*targets.camera, commands.turnLeft, commands.turnUp);
    }
}
