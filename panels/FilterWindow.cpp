/*
 * Draws the filter window and selects the units whose chosen field is greater than, less than or
 * equal to a typed whole number. Each frame DrawFilterWindow takes the tab, condition and value
 * from the FilterPanel, calls runFilter when the button is pressed, and lists the selection. The
 * panel keeps its state between frames, while the Selection belongs to the caller. Repainting and
 * camera flights are not done here but gathered in the returned PanelRequests, which the caller
 * has to carry out.
 */
#include "panels/FilterWindow.h"

#include "model/Selection.h"
#include "model/UnitTree.h"
#include "panels/GuiCompat.h"
#include "panels/TabStrip.h"
#include "panels/UnitFieldRows.h"

#include <imgui.h>

#include <cctype>
#include <limits>

// A tab's number picks both its label here and its field in FILTER_FIELDS, so the two arrays must
// keep the same order.
const std::array<const char*, FILTER_FIELD_COUNT> FILTER_FIELD_LABELS = {"Budget", "Expenses", "Income",
                                                                         "Loss", "Staff"};

namespace {

constexpr float FIRST_LEFT = 10.0f;
constexpr float FIRST_TOP = 150.0f;
constexpr float FIRST_WIDTH = 420.0f;
// The Results list is the window's height less this: the strip, the conditions, the value and "Drop".
constexpr float RESULTS_MARGIN = 185.0f;
constexpr float VISIBLE_RESULTS = 8.5f;
// These flags still let through signs, points, * and /, so the text needs isValidInteger as well.
constexpr int VALUE_TEXT_FLAGS = ImGuiInputTextFlags_CharsDecimal | ImGuiInputTextFlags_CharsNoBlank;

template <typename Number> bool compare(Number field, Number value, int condition) {
    switch (condition) {
    case CONDITION_GREATER:
        return field > value;
    case CONDITION_LESS:
        return field < value;
    case CONDITION_EQUAL:
        return field == value;
    default:
        return false;
    }
}

// The default case serves Loss. unitMatches takes Staff out beforehand, because it is compared as
// an integer.
float moneyField(const UnitDetails& details, UnitField field) {
    switch (field) {
    case UnitField::Budget:
        return details.budget;
    case UnitField::Expenses:
        return details.expenses;
    case UnitField::Income:
        return details.income;
    default:
        return details.loss;
    }
}

// The entry's tree node has the same ID for each unit, so the caller must push a different ID
// around each call. A closed entry returns early because TreePop may only follow a TreeNode that
// returned true.
void drawResultEntry(FilterPanel& panel, Node& unit, PanelRequests& requests) {
    const std::string name = unit.details ? unit.details->name : std::string();
    if (!ImGui::TreeNode("unit", "%s", name.c_str())) {
        return;
    }
    ImGui::Columns(2, "filterdata", true);
    const UnitFieldTexts values = unitFieldTexts(unit, DollarSign::Omit);
    DrawUnitFieldRows(values, panel.selectedRow);
    ImGui::Spacing();
    ImGui::Columns(1, nullptr, true);
    // The button is tested first, so it is drawn even for a unit without a scene node, where a
    // click does nothing.
    if (ImGui::Button("GoTo", ImVec2(50.0f, 20.0f)) && unit.sceneNode != nullptr) {
        requests.flyTo = unit.sceneNode;
    }
    ImGui::TreePop();
}

void drawResults(FilterPanel& panel, const Selection& selection, PanelRequests& requests) {
    ImGui::Separator();
    if (!ImGui::CollapsingHeader("Results")) {
        return;
    }
    ImGui::BeginChild("filt1", ImVec2(windowContentRegionWidth(), ImGui::GetWindowHeight() - RESULTS_MARGIN),
                      true);
    int index = 0;
    for (Node* unit : selection) {
        ImGui::PushID(index++);
        drawResultEntry(panel, *unit, requests);
        ImGui::PopID();
    }
    ImGui::EndChild();
}

// Puts every closed tab back in a free place, in label order; a strip with no tab chosen chooses the first.
void restoreClosedTabs(FilterPanel& panel) {
    // Closed places hold -1. With the order 2, -1, 0, -1, 4, labels 0, 2 and 4 are shown, so the
    // gaps become 1 and 3. The search for a free label cannot run past the end, since there are at
    // least as many unused labels as gaps.
    std::array<bool, FILTER_FIELD_COUNT> shown{};
    for (int tab : panel.fieldOrder) {
        if (tab >= 0 && tab < FILTER_FIELD_COUNT) {
            shown[tab] = true;
        }
    }
    int label = 0;
    for (int& tab : panel.fieldOrder) {
        if (tab != -1) {
            continue;
        }
        while (shown[label]) {
            ++label;
        }
        tab = label;
        shown[label] = true;
    }
    if (panel.fieldIndex == -1) {
        panel.fieldIndex = panel.fieldOrder[0];
    }
}

// Empties the selection; its former members are painted plain again.
void clearSelection(Selection& selection, PanelRequests& requests) {
    // The repaint requests must come before the clear, which forgets who the members were.
    for (Node* unit : selection) {
        requests.repaint.push_back({unit, false});
    }
    selection.clear();
}

} // namespace

// Accepts leading white space, one optional sign and digits up to the end of the text. value is
// written only on success, so a refused text leaves the previous number in place.
bool isValidInteger(const char* text, int32_t& value) {
    const char* next = text;
    while (std::isspace(static_cast<unsigned char>(*next))) {
        ++next;
    }
    const bool negative = *next == '-';
    if (*next == '+' || *next == '-') {
        ++next;
    }
    if (!std::isdigit(static_cast<unsigned char>(*next))) {
        return false;
    }
    // The magnitude of the most negative value is one more than the largest positive one.
    const int64_t limit = negative ? -static_cast<int64_t>(std::numeric_limits<int32_t>::min())
                                   : std::numeric_limits<int32_t>::max();
    int64_t magnitude = 0;
    for (; std::isdigit(static_cast<unsigned char>(*next)); ++next) {
        magnitude = magnitude * 10 + (*next - '0');
        // Checking after each digit stops long input before the 64-bit magnitude can overflow.
        // 2147483648 is refused, while -2147483648 passes.
        if (magnitude > limit) {
            return false;
        }
    }
    if (*next != '\0') {
        return false;
    }
    value = static_cast<int32_t>(negative ? -magnitude : magnitude);
    return true;
}

// A fieldIndex outside the table, such as -1 when no tab is chosen, matches nothing.
bool unitMatches(const UnitDetails& details, int fieldIndex, int condition, int32_t value) {
    if (fieldIndex < 0 || fieldIndex >= FILTER_FIELD_COUNT) {
        return false;
    }
    const UnitField field = FILTER_FIELDS[fieldIndex];
    if (field == UnitField::Staff) {
        return compare(static_cast<int32_t>(details.staff), value, condition);
    }
    // The typed value becomes a float here, which holds whole numbers exactly up to 16777216.
    return compare(moneyField(details, field), static_cast<float>(value), condition);
}

// Rebuilds the selection from scratch. Each unit with details and a scene node gets a repaint
// request whether it matches or not, so earlier highlights among them go without a call to
// clearSelection.
void runFilter(FilterPanel& panel, Selection& selection, const UnitTree& tree, PanelRequests& requests) {
    selection.clear();
    for (uint32_t entry = 0; entry < tree.count; ++entry) {
        Node* unit = tree.nodes[entry];
        if (unit == nullptr || unit->details == nullptr || unit->sceneNode == nullptr) {
            continue;
        }
        const bool matches = unitMatches(*unit->details, panel.fieldIndex, panel.condition, panel.value);
        if (matches) {
            selection.append(unit);
        }
        requests.repaint.push_back({unit, matches});
    }
    panel.resultsShown = !selection.empty();
    panel.noMatches = selection.empty();
    // Remembers what was searched for, so that "No units match" disappears as soon as the tab,
    // condition or value changes.
    panel.noMatchesField = panel.fieldIndex;
    panel.noMatchesCondition = panel.condition;
    panel.noMatchesValue = panel.value;
}

PanelRequests DrawFilterWindow(FilterPanel& panel, Selection& selection, const UnitTree& tree) {
    PanelRequests requests;
    if (!panel.open) {
        panel.drawnLastFrame = false;
        return requests;
    }
    // True on the first frame after opening. The focus request has to precede Begin, as it applies
    // to the next window begun.
    if (!panel.drawnLastFrame) {
        restoreClosedTabs(panel);
        ImGui::SetNextWindowFocus();
    }
    panel.drawnLastFrame = true;
    // First opened tall enough for about eight Results entries above "Drop".
    ImGui::SetNextWindowPos(ImVec2(FIRST_LEFT, FIRST_TOP), ImGuiCond_FirstUseEver);
    // With rows 23 high this gives 185 + 8.5 * 23 = 380.5. FirstUseEver leaves a size restored
    // from saved settings alone.
    ImGui::SetNextWindowSize(
        ImVec2(FIRST_WIDTH, RESULTS_MARGIN + VISIBLE_RESULTS * ImGui::GetFrameHeightWithSpacing()),
        ImGuiCond_FirstUseEver);
    ShowBorders borders;
    ImGui::Begin("Filter", &panel.open, ImGuiWindowFlags_NoScrollbar);
    TabStrip(FILTER_FIELD_COUNT, FILTER_FIELD_LABELS.data(), panel.fieldOrder.data(), panel.fieldIndex,
             panel.tabDrag);
    ImGui::Separator();
    ImGui::TextUnformatted("Choose condition");
    ImGui::RadioButton(">", &panel.condition, CONDITION_GREATER);
    ImGui::SameLine();
    ImGui::RadioButton("<", &panel.condition, CONDITION_LESS);
    ImGui::SameLine();
    ImGui::RadioButton("=", &panel.condition, CONDITION_EQUAL);
    ImGui::InputText("Input value", panel.valueText, sizeof panel.valueText, VALUE_TEXT_FLAGS);

    // An empty value is no filter yet: the selection the user already has stays as it is.
    const bool valueTyped = panel.valueText[0] != '\0';
    // isValidInteger also stores the number in panel.value, which runFilter reads. On invalid text
    // the selection is emptied and the window ends here, without the Filter and Drop buttons.
    if (valueTyped && !isValidInteger(panel.valueText, panel.value)) {
        ImGui::TextUnformatted("Please enter a valid value");
        clearSelection(selection, requests);
        ImGui::End();
        return requests;
    }
    // The Filter button is drawn only with a value typed and a tab chosen, as && stops before the
    // ImGui::Button call otherwise.
    if (!valueTyped) {
        ImGui::TextDisabled("Type a value to filter by");
    } else if (panel.fieldIndex >= 0 && panel.fieldIndex < FILTER_FIELD_COUNT &&
               ImGui::Button("Filter", ImVec2(100.0f, 20.0f))) {
        runFilter(panel, selection, tree, requests);
    }
    if (panel.noMatches && valueTyped && panel.noMatchesField == panel.fieldIndex &&
        panel.noMatchesCondition == panel.condition && panel.noMatchesValue == panel.value) {
        ImGui::TextUnformatted("No units match");
    }
    // resultsShown is set by a filter run that matched, so a selection made without one is not
    // listed.
    if (panel.resultsShown && !selection.empty()) {
        drawResults(panel, selection, requests);
    }
    // Drop empties the selection however it was made, even when no results are listed.
    if (ImGui::Button("Drop", ImVec2(100.0f, 20.0f))) {
        clearSelection(selection, requests);
        panel.resultsShown = false;
    }
    ImGui::End();
    return requests;
}
