/*
 * Paints unit names over the scene and hands window boxes and font metrics out in the scene code's
 * own types. Labels arrive with their boxes already placed, and DrawUnitLabels does not look at
 * labelsShown, so leaving them out is up to its caller. The hover card takes its texts from
 * unitFieldTexts and shows them in a tooltip.
 */
#include "panels/UnitNames.h"

#include "model/UnitFields.h"

#include <imgui.h>
#include <imgui_internal.h>

namespace {

std::string cardLine(UnitField field, const UnitFieldTexts& values) {
    // The field's value serves as index here, so UNIT_FIELDS must keep the order of the enum.
    return std::string(UNIT_FIELDS[static_cast<size_t>(field)].label) + " " +
           cutText(values[field], HOVER_CARD_CHARACTERS);
}

} // namespace

void toggleLabelsOnKey(UnitNamesView& view) {
    // The false turns key repeat off; otherwise holding the key down would make the labels
    // flicker.
    if (!ImGui::GetIO().WantCaptureKeyboard && ImGui::IsKeyPressed(LABELS_KEY, false)) {
        view.labelsShown = !view.labelsShown;
    }
}

std::vector<ScreenBox> guiWindowBoxes() {
    std::vector<ScreenBox> boxes;
    for (const ImGuiWindow* window : GImGui->Windows) {
        // Child windows are left out because their parent's box stands for them.
        if (!window->Active || window->Hidden || window->IsFallbackWindow ||
            (window->Flags & ImGuiWindowFlags_ChildWindow) != 0) {
            continue;
        }
        boxes.push_back(ScreenBox{window->Pos.x, window->Pos.y, window->Pos.x + window->Size.x,
                                  window->Pos.y + window->Size.y});
    }
    return boxes;
}

ImU32 guiColour(unsigned argb) {
    // For example 0xFFFFA616 gives red 255, green 166, blue 22 and alpha 255.
    return IM_COL32((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, argb >> 24);
}

LabelScreen labelScreen(float screenWidth, float screenHeight) {
    LabelScreen screen;
    screen.width = screenWidth;
    screen.height = screenHeight;
    screen.lineHeight = ImGui::GetFontSize();
    screen.textWidth = [](std::string_view text) {
        // Both ends are passed because a string_view need not end in a null character.
        return ImGui::CalcTextSize(text.data(), text.data() + text.size()).x;
    };
    return screen;
}

void DrawUnitLabels(const std::vector<UnitLabel>& labels) {
    ImDrawList* drawList = ImGui::GetBackgroundDrawList();
    const ImU32 backdrop = guiColour(LABEL_BACKDROP_COLOUR);
    const ImU32 plain = guiColour(LABEL_TEXT_COLOUR);
    const ImU32 selected = guiColour(LABEL_SELECTED_COLOUR);
    for (const UnitLabel& label : labels) {
        drawList->AddRectFilled(ImVec2(label.box.left, label.box.top),
                                ImVec2(label.box.right, label.box.bottom), backdrop);
        const ImVec2 textPosition(label.box.left + LABEL_PADDING, label.box.top + LABEL_PADDING);
        drawList->AddText(textPosition, label.selected ? selected : plain, label.text.data(),
                          label.text.data() + label.text.size());
    }
}

std::vector<std::string> hoverCardLines(const Node& unit) {
    const UnitFieldTexts values = unitFieldTexts(unit, DollarSign::Omit);
    return {cardLine(UnitField::Name, values), cardLine(UnitField::Head, values),
            cardLine(UnitField::Staff, values)};
}

void DrawHoverCard(const Node* unit) {
    if (unit == nullptr) {
        return;
    }
    ImGui::BeginTooltip();
    for (const std::string& line : hoverCardLines(*unit)) {
        ImGui::TextUnformatted(line.data(), line.data() + line.size());
    }
    ImGui::EndTooltip();
}
