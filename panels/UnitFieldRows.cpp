/*
 * Fills two columns set up by the caller, stepping twice per row so that each label starts in the
 * first column again.
 */
#include "panels/UnitFieldRows.h"

#include <imgui.h>

void DrawUnitFieldRows(const UnitFieldTexts& values, int& selectedRow) {
    int row = 0;
    for (const UnitFieldName& field : UNIT_FIELDS) {
        if (ImGui::Selectable(field.label, row == selectedRow, ImGuiSelectableFlags_SpanAllColumns)) {
            selectedRow = row;
        }
        ImGui::NextColumn();
        ImGui::TextUnformatted(values[field.field].c_str());
        ImGui::NextColumn();
        ++row;
    }
}
