#include "panels/MultiUnitWindow.h"

#include "model/Selection.h"
#include "panels/GuiCompat.h"

#include <imgui.h>

#include <algorithm>
#include <string>

namespace {

constexpr float FIRST_LEFT = 20.0f;
constexpr float FIRST_TOP = 185.0f;
constexpr float FIRST_WIDTH = 900.0f;
constexpr float FIRST_MIN_WIDTH = 300.0f;
constexpr float FIRST_HEIGHT = 300.0f;
// Room on the right for the column of action buttons.
constexpr float FIRST_RIGHT_MARGIN = 200.0f;

// Texts longer than this (a long description) keep their column at this width; the cell shows the start.
constexpr float MAX_COLUMN_WIDTH = 360.0f;
// Enough bytes to know that a text is wider than the cap, so a huge text is never measured whole.
constexpr size_t MEASURED_BYTES = 256;

float textWidth(const std::string& text) {
    const char* begin = text.c_str();
    return ImGui::CalcTextSize(begin, begin + std::min(text.size(), MEASURED_BYTES)).x;
}

void startRebuild(MultiUnitPanel& panel, const Selection& selection) {
    panel.rows.clear();
    panel.rows.reserve(selection.count());
    panel.pendingUnits.assign(selection.begin(), selection.end());
    panel.refreshPending = false;
}

// Adds the next share of rows; the columns are fitted once the last row is in.
void continueRebuild(MultiUnitPanel& panel) {
    const size_t end = std::min(panel.pendingUnits.size(), panel.rows.size() + MULTI_UNIT_ROWS_PER_FRAME);
    for (size_t k = panel.rows.size(); k < end; ++k) {
        panel.rows.push_back(unitFieldTexts(*panel.pendingUnits[k], DollarSign::Append));
    }
    if (panel.rows.size() < panel.pendingUnits.size()) {
        return;
    }
    panel.pendingUnits.clear();
    panel.columnWidths = fittingColumnWidths(panel.rows);
    panel.columnWidthsPending = true;
}

void drawRows(MultiUnitPanel& panel, int first, int end) {
    for (int k = first; k < end; ++k) {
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
}

float totalWidth(const std::array<float, UNIT_FIELD_COUNT>& widths) {
    float total = 0.0f;
    for (float width : widths) {
        total += width;
    }
    return total;
}

} // namespace

std::array<float, UNIT_FIELD_COUNT> fittingColumnWidths(const std::vector<UnitFieldTexts>& rows) {
    const float padding = 2.0f * ImGui::GetStyle().ItemSpacing.x + ImGui::GetStyle().FramePadding.x;
    std::array<float, UNIT_FIELD_COUNT> widths{};
    for (size_t column = 0; column < UNIT_FIELDS.size(); ++column) {
        const UnitFieldName& field = UNIT_FIELDS[column];
        float widest = ImGui::CalcTextSize(field.header).x;
        for (const UnitFieldTexts& row : rows) {
            widest = std::max(widest, textWidth(row[field.field]));
        }
        widths[column] = std::min(widest + padding, MAX_COLUMN_WIDTH);
    }
    return widths;
}

void DrawMultiUnitWindow(MultiUnitPanel& panel, const Selection& selection) {
    if (!panel.open) {
        panel.drawnLastFrame = false;
        return;
    }
    if (!panel.drawnLastFrame || panel.bringToFront) {
        ImGui::SetNextWindowFocus();
    }
    panel.drawnLastFrame = true;
    panel.bringToFront = false;
    // First opened under the summary, wide enough for most of the table, clear of the action buttons.
    const ImVec2 screen = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(FIRST_LEFT, FIRST_TOP), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(
        ImVec2(std::max(FIRST_MIN_WIDTH, std::min(FIRST_WIDTH, screen.x - FIRST_RIGHT_MARGIN)), FIRST_HEIGHT),
        ImGuiCond_FirstUseEver);
    ShowBorders borders;
    ImGui::Begin("Multi Unit data", &panel.open);
    if (ImGui::Button("Update")) {
        panel.refreshPending = true;
    }
    if (panel.refreshPending) {
        startRebuild(panel, selection);
    }
    if (!panel.pendingUnits.empty()) {
        continueRebuild(panel);
    }
    if (!panel.pendingUnits.empty()) {
        const std::string progress = "Reading rows... " + std::to_string(panel.rows.size()) + " of " +
                                     std::to_string(panel.pendingUnits.size());
        ImGui::SameLine();
        ImGui::TextUnformatted(progress.c_str());
    }
    // Columns as wide as their texts; what does not fit the window scrolls sideways.
    ImGui::SetNextWindowContentSize(ImVec2(totalWidth(panel.columnWidths), 0.0f));
    ImGui::BeginChild("sub1", ImVec2(windowContentRegionWidth(), ImGui::GetWindowHeight() - 60.0f), false,
                      ImGuiWindowFlags_HorizontalScrollbar);
    ImGui::Columns(UNIT_FIELD_COUNT, "multiunitdata", true);
    if (panel.columnWidthsPending) {
        for (int column = 0; column < UNIT_FIELD_COUNT; ++column) {
            ImGui::SetColumnWidth(column, panel.columnWidths[column]);
        }
        panel.columnWidthsPending = false;
    }
    ImGui::Separator();
    for (const UnitFieldName& field : UNIT_FIELDS) {
        ImGui::TextUnformatted(field.header);
        ImGui::NextColumn();
    }
    ImGui::Separator();
    if (!panel.rows.empty()) {
        // Rows are one line each, so only those in view need drawing.
        ImGuiListClipper clipper;
        clipper.Begin(static_cast<int>(panel.rows.size()));
        while (clipper.Step()) {
            drawRows(panel, clipper.DisplayStart, clipper.DisplayEnd);
        }
    }
    // The user may have dragged a column border; the scrolled width follows it.
    for (int column = 0; column < UNIT_FIELD_COUNT; ++column) {
        panel.columnWidths[column] = ImGui::GetColumnWidth(column);
    }
    ImGui::Columns(1, nullptr, true);
    if (!panel.rows.empty()) {
        ImGui::Separator();
        ImGui::Spacing();
    }
    ImGui::EndChild();
    ImGui::End();
}
