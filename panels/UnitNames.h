#pragma once

// Unit names in the scene: the labels beside the spheres and the card beside the pointer. Both are drawn
// behind or beside the windows, not as windows the user works with.

#include "scene/UnitLabels.h"

#include <imgui.h>

#include <string>
#include <vector>

struct Node;

// Irrlicht's key code for "L", as the GUI bridge passes it to Dear ImGui.
constexpr int LABELS_KEY = 0x4C;
// Names and heads on the card are cut to this many characters.
constexpr size_t HOVER_CARD_CHARACTERS = 40;

constexpr unsigned LABEL_TEXT_COLOUR = 0xFFE8E8E8;
// The colour of a selected unit's sphere.
constexpr unsigned LABEL_SELECTED_COLOUR = 0xFFFFA616;
constexpr unsigned LABEL_BACKDROP_COLOUR = 0xB0020208;

// A colour of the form 0xAARRGGBB as Dear ImGui's draw lists take it.
ImU32 guiColour(unsigned argb);

struct UnitNamesView {
    bool labelsShown = true;
};

// "L" shows or hides the labels, unless a text field has the keyboard.
void toggleLabelsOnKey(UnitNamesView& view);

// The boxes of the GUI windows shown this frame, as far as they are built when this is called.
std::vector<ScreenBox> guiWindowBoxes();

// The label font's metrics for a window of this size.
LabelScreen labelScreen(float screenWidth, float screenHeight);

struct LabelPictures;

// Labels on Dear ImGui's background draw list, under every window; the text as it is, never a format.
// With `pictures`, each label whose letters fall on whole pixels is drawn as one picture, at whole pixels;
// without, or for the others, as a backdrop and letters.
void DrawUnitLabels(const std::vector<UnitLabel>& labels, LabelPictures* pictures = nullptr);

// The card's lines: name, head of unit, number of staff.
std::vector<std::string> hoverCardLines(const Node& unit);

// The card for the unit beside the pointer, a tooltip that takes no input. Nothing for a null unit.
void DrawHoverCard(const Node* unit);
