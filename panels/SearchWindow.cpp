#include "panels/SearchWindow.h"

#include "model/UnitTree.h"
#include "panels/GuiCompat.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <re2/re2.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

const char* const SEARCH_BY_ITEMS[] = {"Name"};
// The GUI bridge delivers the Return key as key code 13.
constexpr int RETURN_KEY = 13;
constexpr size_t MAX_SUGGESTION_ROWS = 15;
constexpr size_t MIN_SUGGESTION_WIDTH_CHARS = 22;
constexpr float SUGGESTION_CHAR_WIDTH = 9.0f;
constexpr float SUGGESTION_ROW_HEIGHT = 22.0f;

// A word starts at the start of the name or after a character that is not a letter, combining mark, digit
// or underscore. Unlike \b, which knows only ASCII letters, this finds Cyrillic words as well, and a typed
// text that begins with punctuation such as "(" is found where it begins a word rather than inside one.
const std::string WORD_START = "(?:^|[^\\pL\\pM\\pN_])";

RE2::Options suggestionOptions() {
    RE2::Options options;
    options.set_encoding(RE2::Options::EncodingUTF8);
    options.set_case_sensitive(false);
    options.set_log_errors(false);
    options.set_never_capture(true);
    // With less memory RE2 leaves its automaton for a far slower fallback on long names and
    // many-branched patterns; with this much, 63 typed bytes against a 200,000-character name take
    // milliseconds.
    options.set_max_mem(8 << 20);
    return options;
}

std::unique_ptr<RE2> compile(const std::string& expression) {
    auto compiled = std::make_unique<RE2>(expression, suggestionOptions());
    if (!compiled->ok()) {
        return nullptr;
    }
    return compiled;
}

// The typed text keeps its pattern meaning when it is a pattern on its own. Otherwise (an unbalanced
// parenthesis, a backreference, a lookaround) it is matched literally. Null only for text that is not
// UTF-8, which cannot be matched at all.
std::unique_ptr<RE2> compileSuggestionPattern(const std::string& typed) {
    if (RE2(typed, suggestionOptions()).ok()) {
        // Word start, the typed text, the rest of the word.
        if (auto pattern = compile(WORD_START + "(" + typed + ")([^ ]*)")) {
            return pattern;
        }
    }
    return compile(WORD_START + "(" + RE2::QuoteMeta(typed) + ")");
}

void scanUnitNames(SearchPanel& panel) {
    panel.matchingNames.clear();
    if (panel.pattern != nullptr) {
        for (size_t index = 0; index < panel.unitNames.size(); ++index) {
            if (RE2::PartialMatch(panel.unitNames[index].name, *panel.pattern)) {
                panel.matchingNames.push_back(index);
            }
        }
    }
    panel.matchesCurrent = true;
}

// Copies as much of the name as fits the field without splitting a UTF-8 sequence.
void copyIntoNameText(SearchPanel& panel, const std::string& name) {
    size_t length = std::min(name.size(), sizeof panel.nameText - 1);
    while (length > 0 && length < name.size() && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) {
        --length;
    }
    std::memcpy(panel.nameText, name.data(), length);
    panel.nameText[length] = '\0';
}

// A full-width selectable row that shows the name verbatim; as a label, "##" in a name would hide the rest.
bool suggestionRow(const std::string& name, bool selected) {
    const ImVec2 rowStart = ImGui::GetCursorPos();
    const bool clicked = ImGui::Selectable("##suggestion", selected);
    ImGui::SetCursorPos(rowStart);
    ImGui::TextUnformatted(name.data(), name.data() + name.size());
    return clicked;
}

// The names in which the typed text begins a word, in a box under the field. The box takes its size from
// the previous scan.
void drawSuggestions(SearchPanel& panel, const ImVec2& fieldMin, const ImVec2& fieldMax) {
    if (panel.patternText != panel.nameText) {
        panel.patternText = panel.nameText;
        panel.pattern = compileSuggestionPattern(panel.patternText);
        panel.matchesCurrent = false;
    }
    if (!panel.matchesCurrent) {
        scanUnitNames(panel);
    }

    ImGui::SetNextWindowPos(ImVec2(fieldMin.x, fieldMax.y), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(panel.suggestionWidthChars * SUGGESTION_CHAR_WIDTH,
                                    panel.suggestionRows * SUGGESTION_ROW_HEIGHT),
                             ImGuiCond_Always);
    ImGui::BeginTooltip();
    // This Dear ImGui generation makes tooltips ignore the mouse; the suggestions must take clicks, and the
    // box must keep them from the windows and the scene below it.
    ImGui::GetCurrentWindow()->Flags &= ~ImGuiWindowFlags_NoMouseInputs;
    ImGui::PushAllowKeyboardFocus(false);
    size_t longestName = 0;
    for (size_t index : panel.matchingNames) {
        const UnitName& entry = panel.unitNames[index];
        ImGui::PushID(static_cast<int>(entry.unit));
        if (suggestionRow(entry.name, static_cast<int>(index) == panel.suggestionIndex)) {
            panel.suggestionIndex = static_cast<int>(index);
            copyIntoNameText(panel, entry.name);
        }
        ImGui::PopID();
        longestName = std::max(longestName, entry.name.size());
    }
    panel.suggestionRows = static_cast<int>(std::min(panel.matchingNames.size(), MAX_SUGGESTION_ROWS));
    panel.noSuggestions = panel.matchingNames.empty();
    panel.suggestionWidthChars =
        static_cast<int>(std::min(std::max(longestName, MIN_SUGGESTION_WIDTH_CHARS), size_t{INT_MAX}));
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
    if (panel.focusField) {
        ImGui::SetKeyboardFocusHere();
        panel.focusField = false;
    }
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
    matchesCurrent = false;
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
