#pragma once

#include "model/UnitFields.h"
#include "panels/PanelRequests.h"
#include "panels/TabStrip.h"

#include <array>
#include <cstdint>

struct Node;
struct Selection;
struct UnitDetails;
struct UnitTree;

constexpr int FILTER_FIELD_COUNT = 5;
// The unit field of each tab, by label index: the four money fields, then staff.
constexpr std::array<UnitField, FILTER_FIELD_COUNT> FILTER_FIELDS = {
    UnitField::Budget, UnitField::Expenses, UnitField::Income, UnitField::Loss, UnitField::Staff};
// Tab labels by label index.
extern const std::array<const char*, FILTER_FIELD_COUNT> FILTER_FIELD_LABELS;

enum FilterCondition { CONDITION_GREATER = 0, CONDITION_LESS = 1, CONDITION_EQUAL = 2 };

struct FilterPanel {
    bool open = false;
    // Label index of the chosen field tab, -1 once every tab is closed.
    int fieldIndex = 0;
    // Display order of the field tabs, -1 for a closed tab.
    std::array<int, FILTER_FIELD_COUNT> fieldOrder{0, 1, 2, 3, 4};
    TabDragState tabDrag;
    // The window was drawn in the previous frame; a window opened anew gets its closed tabs back.
    bool drawnLastFrame = false;
    int condition = CONDITION_GREATER;
    char valueText[64] = {};
    // The integer of the last valid valueText.
    int32_t value = 0;
    bool resultsShown = false;
    // The last run matched no unit; said until the field, the condition or the value changes.
    bool noMatches = false;
    int noMatchesField = -1;
    int noMatchesCondition = -1;
    int32_t noMatchesValue = 0;
    // Highlighted field row (0 to 10) shared by every open Results entry, -1 for none.
    int selectedRow = -1;
};

// True when the whole text is one base-10 integer in the signed 32-bit range, with optional leading white
// space and sign; then stores it in value.
bool isValidInteger(const char* text, int32_t& value);

// Money fields compare as floats against the value converted to float, staff as signed integers. fieldIndex
// is a label index of FILTER_FIELDS.
bool unitMatches(const UnitDetails& details, int fieldIndex, int condition, int32_t value);

// Replaces the selection by the units of the table that match, in table order, and asks for every sphere
// to be painted selected or plain. Units without details or without a sphere never match and are not
// painted.
void runFilter(FilterPanel& panel, Selection& selection, const UnitTree& tree, PanelRequests& requests);

// The "Filter" window, while panel.open.
PanelRequests DrawFilterWindow(FilterPanel& panel, Selection& selection, const UnitTree& tree);
