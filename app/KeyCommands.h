#pragma once

// What the keyboard asks of the viewer in one frame. Keys act only while no GUI field has the keyboard,
// and none of them changes what a mouse gesture does. The frame loop reads them where it handles the scene
// mouse, after the panels.

#include <Keycodes.h>

#include <array>
#include <bitset>
#include <optional>
#include <vector>

struct ColourTextures;
struct Node;
struct OrbitCamera;
struct SearchPanel;
struct Selection;
struct UnitTree;

// Keys of one frame, indexed by Irrlicht key code, as Dear ImGui has them.
struct KeyInput {
    // Went down this frame.
    std::bitset<irr::KEY_KEY_CODES_COUNT> pressed;
    // Went down this frame, or repeats while held.
    std::bitset<irr::KEY_KEY_CODES_COUNT> repeated;
    bool ctrl = false;
    // A GUI field has the keyboard: every key is its own.
    bool wantCaptureKeyboard = false;
};

// The frame's keys from the current Dear ImGui frame.
KeyInput readKeyInput();

enum class TreeStep { Parent, FirstChild, PreviousSibling, NextSibling };

// The unit a step from `from` lands on, or null when there is none (above the root, below a leaf). Siblings
// follow the parent's children order and wrap around. With no unit to start from, Parent and FirstChild land
// on the root.
Node* walkTree(const UnitTree& tree, Node* from, TreeStep step);

// The windows Esc can close.
enum class KeyWindow { Welcome, UnitData, MultiUnit, Search, Filter, Keys };
constexpr int KEY_WINDOW_COUNT = 6;
const char* keyWindowTitle(KeyWindow window);

// How far one CTRL + arrow turns, in pixels of the CTRL + right drag it stands for.
constexpr int TURN_KEY_PIXELS = 20;

// What the keys of a frame ask for; several can come together.
struct KeyCommands {
    bool returnCamera = false;
    // The unit a tree step lands on: the camera flies to it and "Unit Data" shows it.
    Node* walkTo = nullptr;
    std::optional<KeyWindow> close;
    bool clearSelection = false;
    // Wheel notches, positive towards the centre.
    int wheel = 0;
    // A turn as a CTRL + right drag of this many pixels to the left and upwards.
    int turnLeft = 0;
    int turnUp = 0;
    bool selectAll = false;
    bool openSearch = false;
    bool exportReports = false;
    bool toggleKeysWindow = false;
    // A picture of the window, GUI included, taken once the frame is drawn.
    bool savePicture = false;
};

// What the keys act on.
struct KeyContext {
    const UnitTree* tree = nullptr;
    Node* currentUnit = nullptr;
    // The open windows, back to front.
    std::vector<KeyWindow> openWindows;
};

KeyCommands decideKeyCommands(const KeyInput& input, const KeyContext& context);

// The open flag of every window Esc can close, indexed by KeyWindow.
using KeyWindowFlags = std::array<bool*, KEY_WINDOW_COUNT>;

// The open windows back to front as Dear ImGui stacks them. A window opened but not drawn yet is the
// frontmost, since it comes up in front when it is first drawn.
std::vector<KeyWindow> openWindowsBackToFront(const KeyWindowFlags& windows);

// Everything the key commands change, apart from the report, which the action buttons' export writes, and
// the picture, which waits for the end of the frame.
struct KeyTargets {
    const UnitTree* tree = nullptr;
    OrbitCamera* camera = nullptr;
    Selection* selection = nullptr;
    ColourTextures* textures = nullptr;
    Node** currentUnit = nullptr;
    SearchPanel* search = nullptr;
    KeyWindowFlags windows{};
};

void applyKeyCommands(const KeyCommands& commands, KeyTargets& targets);
