#include "panels/SearchWindow.h"

#include "model/UnitTree.h"
#include "panels/GuiCompat.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <string>
#include <string_view>

namespace {

const char* const SEARCH_BY_ITEMS[] = {"Name"};
// The GUI bridge delivers the Return key as key code 13.
constexpr int RETURN_KEY = 13;
constexpr float WINDOW_WIDTH = 300.0f;
constexpr float MIN_WINDOW_HEIGHT = 120.0f;
constexpr size_t MAX_SUGGESTION_ROWS = 15;
constexpr size_t MIN_SUGGESTION_WIDTH_CHARS = 22;
constexpr float SUGGESTION_CHAR_WIDTH = 9.0f;
constexpr float SUGGESTION_ROW_HEIGHT = 22.0f;

// The start of a name that a suggestion row shows: more than the widest box can show.
constexpr size_t SUGGESTION_SHOWN_BYTES = 256;

// Copies as much of the name as fits the field without splitting a UTF-8 sequence.
void copyIntoNameText(SearchPanel& panel, const std::string& name) {
    size_t length = std::min(name.size(), sizeof panel.nameText - 1);
    while (length > 0 && length < name.size() && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) {
        --length;
    }
    std::memcpy(panel.nameText, name.data(), length);
    panel.nameText[length] = '\0';
}

// A full-width selectable row that shows the start of the name verbatim; as a label, "##" in a name would
// hide the rest.
bool suggestionRow(std::string_view shown, bool selected) {
    const ImVec2 rowStart = ImGui::GetCursorPos();
    const bool clicked = ImGui::Selectable("##suggestion", selected);
    ImGui::SetCursorPos(rowStart);
    ImGui::TextUnformatted(shown.data(), shown.data() + shown.size());
    return clicked;
}

// Moves the scan on by this frame's share, starting it over when the typed text or the names changed.
// True once every name has been matched.
bool advanceScan(SearchPanel& panel) {
    if (panel.scan.typed != panel.nameText) {
        panel.scan.start(panel.nameText);
    } else if (!panel.scanCurrent) {
        panel.scan.restart();
    }
    panel.scanCurrent = true;
    return panel.scan.advance(panel.unitNames, panel.scanBudget);
}

// The names in which the typed text begins a word, in a box under the field, with a line on the scan's
// progress until it ends. The box takes its size from the previous frame, and draws only the rows that it
// shows.
void drawSuggestions(SearchPanel& panel, bool finished, const ImVec2& fieldMin, const ImVec2& fieldMax) {
    const std::vector<size_t>& matches = panel.scan.matches;

    ImGui::SetNextWindowPos(ImVec2(fieldMin.x, fieldMax.y), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(panel.suggestionWidthChars * SUGGESTION_CHAR_WIDTH,
                                    panel.suggestionRows * SUGGESTION_ROW_HEIGHT),
                             ImGuiCond_Always);
    ImGui::BeginTooltip();
    // This Dear ImGui generation makes tooltips ignore the mouse; the suggestions must take clicks, and the
    // box must keep them from the windows and the scene below it.
    ImGui::GetCurrentWindow()->Flags &= ~ImGuiWindowFlags_NoMouseInputs;
    // The Search window comes to the front when clicked; the box, drawn over it, must stay in front of it for
    // the mouse as well, or a click on a suggestion would reach the window behind.
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    ImGui::PushAllowKeyboardFocus(false);
    size_t widestRow = 0;
    if (!finished) {
        const std::string progress = "Searching... " + std::to_string(panel.scan.nextName) + " of " +
                                     std::to_string(panel.unitNames.size());
        ImGui::TextUnformatted(progress.c_str());
        widestRow = progress.size();
    }
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(matches.size()), ImGui::GetTextLineHeightWithSpacing());
    while (clipper.Step()) {
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
            const size_t index = matches[static_cast<size_t>(row)];
            const UnitName& entry = panel.unitNames[index];
            ImGui::PushID(static_cast<int>(entry.unit));
            if (suggestionRow(utf8Prefix(entry.name, SUGGESTION_SHOWN_BYTES),
                              static_cast<int>(index) == panel.suggestionIndex)) {
                panel.suggestionIndex = static_cast<int>(index);
                copyIntoNameText(panel, entry.name);
            }
            ImGui::PopID();
        }
    }
    for (size_t index : matches) {
        widestRow =
            std::max(widestRow, utf8Prefix(panel.unitNames[index].name, SUGGESTION_SHOWN_BYTES).size());
    }
    const size_t rows = matches.size() + (finished ? 0 : 1);
    panel.suggestionRows = static_cast<int>(std::min(rows, MAX_SUGGESTION_ROWS));
    panel.noSuggestions = finished && matches.empty();
    panel.suggestionWidthChars = static_cast<int>(std::max(widestRow, MIN_SUGGESTION_WIDTH_CHARS));
    ImGui::PopAllowKeyboardFocus();
    ImGui::EndTooltip();
}

// Sends the camera to every unit named exactly as typed, in unit-table order, so the last one wins; that unit
// opens in "Unit Data", as a click on it would.
void flyToNamedUnits(SearchPanel& panel, const UnitTree& tree, PanelRequests& requests) {
    bool found = false;
    for (uint32_t index = 0; index < tree.count; ++index) {
        Node* unit = tree.nodes[index];
        if (unit == nullptr || unit->details == nullptr || unit->sceneNode == nullptr) {
            continue;
        }
        if (unit->details->name == panel.nameText) {
            requests.flyTo = unit->sceneNode;
            requests.showInUnitData = unit;
            found = true;
        }
    }
    panel.searchResult = found ? 1 : -1;
}

void drawNameSearch(SearchPanel& panel, const UnitTree& tree, PanelRequests& requests) {
    if (panel.focusField) {
        ImGui::SetKeyboardFocusHere();
        panel.focusField = false;
    }
    const bool entered = ImGui::InputText("Enter name", panel.nameText, sizeof panel.nameText,
                                          ImGuiInputTextFlags_EnterReturnsTrue);
    if (ImGui::IsItemEdited()) {
        panel.suggestionIndex = -1;
        panel.noSuggestions = false;
        // An answer to an earlier text says nothing about this one.
        panel.searchResult = 0;
    }
    const ImVec2 fieldMin = ImGui::GetItemRectMin();
    const ImVec2 fieldMax = ImGui::GetItemRectMax();
    const bool typed = panel.nameText[0] != '\0';
    // The scan goes on while the box is hidden, so the count below stays true to the text.
    const bool scanned = typed && !panel.unitNames.empty() && advanceScan(panel);
    if (typed && !panel.unitNames.empty() && panel.suggestionIndex == -1 && !panel.noSuggestions) {
        drawSuggestions(panel, scanned, fieldMin, fieldMax);
    }
    if (ImGui::IsKeyPressed(RETURN_KEY, true)) {
        panel.suggestionIndex = 0;
    }
    const std::string count = matchCountText(panel, scanned);
    if (!count.empty()) {
        ImGui::TextUnformatted(count.c_str());
    }
    if (panel.searchResult == -1) {
        ImGui::TextUnformatted("No records found");
    }
    if (ImGui::Button("Search", ImVec2(50.0f, 20.0f)) || entered) {
        flyToNamedUnits(panel, tree, requests);
    }
}

} // namespace

std::string matchCountText(const SearchPanel& panel, bool scanned) {
    if (panel.nameText[0] == '\0' || (!scanned && !panel.unitNames.empty())) {
        return std::string();
    }
    const size_t count = panel.unitNames.empty() ? 0 : panel.scan.matches.size();
    if (count == 0) {
        return "No unit matches";
    }
    return count == 1 ? "1 unit matches" : std::to_string(count) + " units match";
}

SearchPanel::SearchPanel() = default;
SearchPanel::~SearchPanel() = default;

void SearchPanel::refreshUnitNames(const UnitTree& tree) {
    unitNames.clear();
    for (uint32_t index = 0; index < tree.count; ++index) {
        const Node* unit = tree.nodes[index];
        if (unit != nullptr && unit->details != nullptr && unit->sceneNode != nullptr) {
            unitNames.push_back({unit->details->name, index});
        }
    }
    scanCurrent = false;
}

PanelRequests DrawSearchWindow(SearchPanel& panel, const UnitTree& tree) {
    PanelRequests requests;
    if (!panel.open) {
        panel.drawnLastFrame = false;
        return requests;
    }
    // A window just opened comes to the front with its field ready for typing.
    if (!panel.drawnLastFrame) {
        ImGui::SetNextWindowFocus();
        panel.focusField = true;
    }
    panel.drawnLastFrame = true;
    ImGui::SetNextWindowPos(ImVec2(0.0f, 22.0f), ImGuiCond_FirstUseEver);
    // As tall as its lines: the count and "No records found" come and go.
    ImGui::SetNextWindowSize(ImVec2(WINDOW_WIDTH, 0.0f), ImGuiCond_Always);
    ImGui::SetNextWindowSizeConstraints(ImVec2(WINDOW_WIDTH, MIN_WINDOW_HEIGHT),
                                        ImVec2(WINDOW_WIDTH, FLT_MAX));
    ShowBorders borders;
    ImGui::Begin("Search", &panel.open, ImGuiWindowFlags_NoResize);
    ImGui::Combo("Search by", &panel.searchBy, SEARCH_BY_ITEMS, IM_ARRAYSIZE(SEARCH_BY_ITEMS));
    if (panel.searchBy == 0) {
        drawNameSearch(panel, tree, requests);
    }
    ImGui::End();
    return requests;
}
