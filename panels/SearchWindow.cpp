#include "panels/SearchWindow.h"

#include "model/UnitTree.h"
#include "panels/GuiCompat.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace {

const char* const SEARCH_BY_ITEMS[] = {"Name"};
// The GUI bridge delivers the Return key as key code 13.
constexpr int RETURN_KEY = 13;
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
void drawSuggestions(SearchPanel& panel, const ImVec2& fieldMin, const ImVec2& fieldMax) {
    const bool finished = advanceScan(panel);
    const std::vector<size_t>& matches = panel.scan.matches;

    ImGui::SetNextWindowPos(ImVec2(fieldMin.x, fieldMax.y), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(panel.suggestionWidthChars * SUGGESTION_CHAR_WIDTH,
                                    panel.suggestionRows * SUGGESTION_ROW_HEIGHT),
                             ImGuiCond_Always);
    ImGui::BeginTooltip();
    // This Dear ImGui generation makes tooltips ignore the mouse; the suggestions must take clicks, and the
    // box must keep them from the windows and the scene below it.
    ImGui::GetCurrentWindow()->Flags &= ~ImGuiWindowFlags_NoMouseInputs;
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

// Sends the camera to every unit named exactly as typed, in unit-table order, so the last one wins.
void flyToNamedUnits(SearchPanel& panel, const UnitTree& tree, PanelRequests& requests) {
    bool found = false;
    for (uint32_t index = 0; index < tree.count; ++index) {
        const Node* unit = tree.nodes[index];
        if (unit == nullptr || unit->details == nullptr || unit->sceneNode == nullptr) {
            continue;
        }
        if (unit->details->name == panel.nameText) {
            requests.flyTo = unit->sceneNode;
            found = true;
        }
    }
    panel.searchResult = found ? 1 : -1;
}

void drawNameSearch(SearchPanel& panel, const UnitTree& tree, PanelRequests& requests) {
    if (ImGui::InputText("Enter name", panel.nameText, sizeof panel.nameText)) {
        panel.suggestionIndex = -1;
        panel.noSuggestions = false;
    }
    const ImVec2 fieldMin = ImGui::GetItemRectMin();
    const ImVec2 fieldMax = ImGui::GetItemRectMax();
    if (!panel.unitNames.empty() && panel.nameText[0] != '\0' && panel.suggestionIndex == -1 &&
        !panel.noSuggestions) {
        drawSuggestions(panel, fieldMin, fieldMax);
    }
    if (ImGui::IsKeyPressed(RETURN_KEY, true)) {
        panel.suggestionIndex = 0;
    }
    if (panel.searchResult == -1) {
        ImGui::TextUnformatted("No records found");
    }
    if (ImGui::Button("Search", ImVec2(50.0f, 20.0f))) {
        flyToNamedUnits(panel, tree, requests);
    }
}

} // namespace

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
        return requests;
    }
    ImGui::SetNextWindowPos(ImVec2(0.0f, 22.0f), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(300.0f, 120.0f), ImGuiCond_Always);
    ShowBorders borders;
    ImGui::Begin("Search", &panel.open,
                 ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImGui::Combo("Search by", &panel.searchBy, SEARCH_BY_ITEMS, IM_ARRAYSIZE(SEARCH_BY_ITEMS));
    if (panel.searchBy == 0) {
        drawNameSearch(panel, tree, requests);
    }
    ImGui::End();
    return requests;
}
