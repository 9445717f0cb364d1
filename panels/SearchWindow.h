#pragma once

#include "panels/PanelRequests.h"
#include "panels/SuggestionScan.h"

#include <vector>

struct UnitTree;

constexpr int NAME_TEXT_SIZE = 64;

struct SearchPanel {
    SearchPanel();
    SearchPanel(const SearchPanel&) = delete;
    SearchPanel& operator=(const SearchPanel&) = delete;
    ~SearchPanel();

    // Takes a new snapshot of the unit names in unit-table order. Units without details or without a sphere
    // are left out: they can be neither suggested nor flown to.
    void refreshUnitNames(const UnitTree& tree);

    bool open = false;
    int searchBy = 0;
    char nameText[NAME_TEXT_SIZE] = {};
    std::vector<UnitName> unitNames;
    // Index in unitNames of the suggestion last picked; -1 while none is (the box is shown only then).
    int suggestionIndex = -1;
    bool noSuggestions = false;
    int suggestionRows = 15;
    int suggestionWidthChars = 20;
    // 0 no search yet, 1 the last search found a unit, -1 it found none.
    int searchResult = 0;
    // The window was drawn in the previous frame; one opened anew comes to the front.
    bool drawnLastFrame = false;
    // The name field takes the keyboard at the next draw.
    bool focusField = false;

    // The suggestions' pattern is compiled when the typed text changes, and unitNames are scanned with it
    // a part at a time, frame after frame, starting over when the text or the names change.
    SuggestionScan scan;
    bool scanCurrent = false;
    ScanBudget scanBudget;
};

// "12 units match", "1 unit matches" or "No unit matches" for the typed text once the scan of the names has
// ended (`scanned`); empty while the field is empty or the scan goes on.
std::string matchCountText(const SearchPanel& panel, bool scanned);

// The "Search" window, drawn while panel.open is set; "Search", or Enter in the field, asks to send the
// camera to the unit named exactly as typed and to show it in "Unit Data".
PanelRequests DrawSearchWindow(SearchPanel& panel, const UnitTree& tree);
