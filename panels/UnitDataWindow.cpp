/*
 * Shows one unit's fields in a fixed-size window, leaving the rows and the highlight to
 * DrawUnitFieldRows.
 */
#include "panels/UnitDataWindow.h"

#include "panels/GuiCompat.h"
#include "panels/UnitFieldRows.h"

#include <imgui.h>

void DrawUnitDataWindow(UnitDataPanel& panel, const Node* currentUnit) {
    if (!panel.open) {
        return;
    }
    ImGui::SetNextWindowSize(ImVec2(375.0f, 210.0f), ImGuiCond_Always);
    ShowBorders borders;
    ImGui::Begin("Unit Data", &panel.open, ImGuiWindowFlags_NoResize);
    if (currentUnit == nullptr) {
        ImGui::TextUnformatted("Select a Unit");
        ImGui::End();
        return;
    }
    // The columns must exist before the rows are drawn, since DrawUnitFieldRows only steps from
    // one to the next.
    ImGui::Columns(2, "singleUnitData", true);
    const UnitFieldTexts values = unitFieldTexts(*currentUnit, DollarSign::Omit);
    DrawUnitFieldRows(values, panel.selectedRow);
    ImGui::End();
}
