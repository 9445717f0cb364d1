#include "panels/UnitFieldRows.h"

#include <imgui.h>

void DrawUnitFieldRows(const UnitFieldTexts& values, int& selectedRow) {
    for (int row = 0; row < UNIT_FIELD_COUNT; ++row) {
        if (ImGui::Selectable(UNIT_FIELD_LABELS[row], row == selectedRow,
                              ImGuiSelectableFlags_SpanAllColumns)) {
            selectedRow = row;
        }
        ImGui::NextColumn();
        ImGui::TextUnformatted(values[row].c_str());
        ImGui::NextColumn();
    }
}
