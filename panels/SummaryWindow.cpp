#include "panels/SummaryWindow.h"

#include "model/Selection.h"
#include "model/UnitFields.h"
#include "panels/MultiUnitWindow.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>

const std::array<const char*, SUMMARY_ROW_COUNT> SUMMARY_LABELS = {
    "Units:", "Staff:", "Budget:", "Expenses:", "Income:", "Loss:"};

std::array<std::string, SUMMARY_ROW_COUNT> summaryTotals(const Selection& selection) {
    // 64-bit staff and whole-number money sums: a large selection cannot overflow them, and adding
    // truncated values in double precision stays exact far beyond any budget.
    int64_t staff = 0;
    double budget = 0.0;
    double expenses = 0.0;
    double income = 0.0;
    double loss = 0.0;
    for (const Node* unit : selection) {
        const UnitDetails* details = unit->details.get();
        if (details == nullptr) {
            continue;
        }
        staff += details->staff;
        budget += truncateMoney(details->budget);
        expenses += truncateMoney(details->expenses);
        income += truncateMoney(details->income);
        loss += truncateMoney(details->loss);
    }
    return {unsignedText(static_cast<uint32_t>(selection.count())),
            std::to_string(staff),
            moneyText(budget) + "$",
            moneyText(expenses) + "$",
            moneyText(income) + "$",
            moneyText(loss) + "$"};
}

namespace {

// The box at its narrowest, as it stands while the totals are short.
constexpr float BOX_MIN_WIDTH = 168.0f;
constexpr float BOX_HEIGHT = 155.0f;
// "Details" and "Clear" share the row the full-width "Details" had.
constexpr float DETAILS_WIDTH = 92.0f;
constexpr float CLEAR_WIDTH = 52.0f;

void updateTotals(SummaryFeed& feed, const Selection& selection) {
    if (feed.totalsVersion == selection.version) {
        return;
    }
    if (selection.empty()) {
        feed.values.fill("0");
    } else {
        feed.values = summaryTotals(selection);
    }
    feed.totalsVersion = selection.version;
}

} // namespace

PanelRequests DrawSummaryWindow(SummaryFeed& feed, Selection& selection, MultiUnitPanel& multiUnit,
                                float screenWidth) {
    PanelRequests requests;
    // The selection changes after the panels are drawn, so updating first shows a change on the next frame.
    if (feed.drawn) {
        updateTotals(feed, selection);
    }
    // Anchored by its top right corner and fitted to its content's width every frame, the box grows to the
    // left when a total is long, so no figure is ever cut at its edge.
    ImGui::SetNextWindowPos(ImVec2(screenWidth, 22.0f), ImGuiCond_Always, ImVec2(1.0f, 0.0f));
    ImGui::SetNextWindowSize(ImVec2(0.0f, BOX_HEIGHT), ImGuiCond_Always);
    ImGui::SetNextWindowSizeConstraints(ImVec2(BOX_MIN_WIDTH, BOX_HEIGHT), ImVec2(FLT_MAX, BOX_HEIGHT));
    ImGui::SetNextWindowBgAlpha(0.6f);
    ImGui::Begin("dataFeed", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImGui::TextUnformatted("Summary data");
    // Plain columns leave the window's content width alone, so the fitted width would not see the totals.
    ImGui::BeginColumns("datafeed", 2,
                        ImGuiOldColumnFlags_NoBorder | ImGuiOldColumnFlags_GrowParentContentsSize);
    // Columns share the width out in proportion; the labels keep the left half of the narrowest box instead,
    // so a long total widens only its own column.
    ImGui::SetColumnOffset(1, BOX_MIN_WIDTH * 0.5f);
    for (const char* label : SUMMARY_LABELS) {
        ImGui::TextUnformatted(label);
    }
    ImGui::NextColumn();
    for (const std::string& value : feed.values) {
        ImGui::TextUnformatted(value.c_str());
    }
    ImGui::EndColumns();
    ImGui::Spacing();
    if (!selection.empty()) {
        if (ImGui::Button("Details", ImVec2(DETAILS_WIDTH, 20.0f))) {
            multiUnit.open = true;
            multiUnit.refreshPending = true;
            multiUnit.bringToFront = true;
        }
        ImGui::SameLine();
        if (ImGui::Button("Clear", ImVec2(CLEAR_WIDTH, 20.0f))) {
            for (Node* unit : selection) {
                requests.repaint.push_back({unit, false});
            }
            selection.clear();
        }
    }
    ImGui::End();
    feed.drawn = true;
    return requests;
}
