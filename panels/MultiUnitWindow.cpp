#include "panels/MultiUnitWindow.h"

#include "model/Selection.h"
#include "panels/GuiCompat.h"

#include <imgui.h>

namespace {

void rebuildRows(MultiUnitPanel& panel, const Selection& selection) {
    panel.rows.clear();
    panel.rows.reserve(selection.count());
    for (const Node* unit : selection) {
        panel.rows.push_back(unitFieldTexts(*unit, DollarSign::Append));
    }
    panel.refreshPending = false;
}

} // namespace

void DrawMultiUnitWindow(MultiUnitPanel& panel, const Selection& selection) {
    if (!panel.open) {
        return;
    }
    ShowBorders borders;
    ImGui::Begin("Multi Unit data", &panel.open);
    if (ImGui::Button("Update")) {
        panel.refreshPending = true;
    }
    ImGui::BeginChild("sub1", ImVec2(windowContentRegionWidth(), ImGui::GetWindowHeight() - 60.0f), false);
    ImGui::Columns(UNIT_FIELD_COUNT, "multiunitdata", true);
    ImGui::Separator();
    for (const UnitFieldName& field : UNIT_FIELDS) {
        ImGui::TextUnformatted(field.header);
        ImGui::NextColumn();
    }
    ImGui::Separator();
    if (panel.refreshPending) {
        rebuildRows(panel, selection);
    }
    if (!panel.rows.empty()) {
        for (int k = 0; k < static_cast<int>(panel.rows.size()); ++k) {
            const UnitFieldTexts& row = panel.rows[k];
            ImGui::PushID(k);
            if (ImGui::Selectable(row[UnitField::Id].c_str(), k == panel.selectedRow,
                                  ImGuiSelectableFlags_SpanAllColumns)) {
                panel.selectedRow = k;
            }
            ImGui::PopID();
            ImGui::NextColumn();
            for (const UnitFieldName& field : UNIT_FIELDS) {
                if (field.field != UnitField::Id) {
                    ImGui::TextUnformatted(row[field.field].c_str());
                    ImGui::NextColumn();
                }
            }
        }
        ImGui::Columns(1, nullptr, true);
        ImGui::Separator();
        ImGui::Spacing();
    }
    ImGui::EndChild();
    ImGui::End();
}
