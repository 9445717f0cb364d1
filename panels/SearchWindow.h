#pragma once

#include "panels/PanelRequests.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace re2 {
class RE2;
}
struct UnitTree;

// A name the suggestions can offer, with the index in the unit table of the unit it belongs to.
struct UnitName {
    std::string name;
    uint32_t unit = 0;
};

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
    // The next draw gives the keyboard to the name field.
    bool focusField = false;

    // The suggestion pattern is compiled, and unitNames scanned with it, only when the typed text or the
    // names change; the scan of a very long name must not be repeated every frame.
    std::string patternText;
    std::unique_ptr<re2::RE2> pattern;
    std::vector<size_t> matchingNames;
    bool matchesCurrent = false;
};

// The "Search" window, drawn while panel.open is set; "Search" asks to send the camera to the unit named
// exactly as typed.
PanelRequests DrawSearchWindow(SearchPanel& panel, const UnitTree& tree);
