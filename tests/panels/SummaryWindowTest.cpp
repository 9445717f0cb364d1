#include "panels/SummaryWindow.h"
#include "PanelTestSupport.h"
#include "model/Selection.h"
#include "panels/MultiUnitWindow.h"
#include "support/ImGuiHarness.h"

#include <gtest/gtest.h>

using SummaryValues = std::array<std::string, SUMMARY_ROW_COUNT>;

const SummaryValues ZEROS = {"0", "0", "0", "0", "0", "0"};

class SummaryWindowTest : public ::testing::Test {
  protected:
    Node& addUnit(uint32_t staff, float budget) {
        Node& unit = units.add(static_cast<uint32_t>(units.nodes.size() + 1), "Unit");
        unit.details->staff = staff;
        unit.details->budget = budget;
        return unit;
    }
    std::string draw() {
        return harness.frame([&] { DrawSummaryWindow(feed, selection, multiUnit, screenWidth); });
    }

    ImGuiHarness harness;
    Selection selection;
    MultiUnitPanel multiUnit;
    SummaryFeed feed;
    Units units;
    float screenWidth = 1080.0f;
};

TEST_F(SummaryWindowTest, FirstFrameHasEmptyValuesThenZeros) {
    std::string text = draw();
    EXPECT_EQ(text, "Summary data\nUnits:\nStaff:\nBudget:\nExpenses:\nIncome:\nLoss:\n");
    text = draw();
    EXPECT_EQ(feed.values, ZEROS);
    EXPECT_EQ(text, "Summary data\nUnits:\nStaff:\nBudget:\nExpenses:\nIncome:\nLoss: 0\n0\n0\n0\n0\n0\n");
    EXPECT_FALSE(contains(text, "Details"));
}

TEST_F(SummaryWindowTest, TotalsFollowEveryChangeOfTheSelectionFromTheNextFrame) {
    Node& first = addUnit(10, 1500.9f);
    Node& second = addUnit(5, -20.7f);
    Node& third = addUnit(1, 100.0f);
    draw();
    draw();

    selection.append(&first);
    selection.append(&second);
    std::string text = draw();
    EXPECT_EQ(feed.values, (SummaryValues{"2", "15", "1480$", "0$", "0$", "0$"}));
    EXPECT_TRUE(contains(text, "2\n15\n1480$\n")) << text;
    EXPECT_TRUE(contains(text, "[ Details ]")) << text;

    // Growing a non-empty selection, and emptying and refilling it within one frame, both show.
    selection.append(&third);
    draw();
    EXPECT_EQ(feed.values[0], "3");
    EXPECT_EQ(feed.values[2], "1580$");
    selection.clear();
    selection.append(&third);
    draw();
    EXPECT_EQ(feed.values, (SummaryValues{"1", "1", "100$", "0$", "0$", "0$"}));

    selection.clear();
    text = draw();
    EXPECT_EQ(feed.values, ZEROS);
    EXPECT_FALSE(contains(text, "Details")) << text;
}

TEST_F(SummaryWindowTest, TotalsAreNotRecomputedWhileTheSelectionStaysTheSame) {
    Node& unit = addUnit(3, 50.0f);
    selection.append(&unit);
    draw();
    draw();
    EXPECT_EQ(feed.values[2], "50$");
    unit.details->budget = 70.0f;
    draw();
    EXPECT_EQ(feed.values[2], "50$");
}

TEST_F(SummaryWindowTest, TotalsOfTruncatedValues) {
    struct Case {
        const char* name;
        std::vector<float> money;
        const char* total;
    };
    const Case cases[] = {
        {"fractions vanish before adding", {0.6f, 0.6f}, "0$"},
        {"positive and negative", {1500.9f, -20.7f}, "1480$"},
        {"negative alone", {-5.0f}, "-5$"},
        {"beyond 32 bits", {3e9f, 3e9f}, "6000000000$"},
        {"below 32 bits", {-3e9f, -3e9f}, "-6000000000$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Units caseUnits;
        Selection caseSelection;
        for (float money : c.money) {
            UnitDetails& details = *caseUnits.add(1, "Unit").details;
            details.budget = money;
            details.expenses = money;
            details.income = money;
            details.loss = money;
            caseSelection.append(caseUnits.nodes.back().get());
        }
        const SummaryValues totals = summaryTotals(caseSelection);
        EXPECT_EQ(totals[0], std::to_string(c.money.size()));
        for (int row = 2; row < SUMMARY_ROW_COUNT; ++row) {
            EXPECT_EQ(totals[row], c.total) << SUMMARY_LABELS[row];
        }
    }
}

TEST_F(SummaryWindowTest, StaffBeyond32BitsAndUnitsWithoutDetails) {
    selection.append(&addUnit(4000000000u, 1.0f));
    selection.append(&units.addWithoutDetails(9));
    selection.append(&addUnit(4000000000u, 2.0f));
    EXPECT_EQ(summaryTotals(selection), (SummaryValues{"3", "8000000000", "3$", "0$", "0$", "0$"}));
}

TEST_F(SummaryWindowTest, StaysInTheTopRightCorner) {
    draw();
    ImGuiWindow* window = ImGuiHarness::findWindow("dataFeed");
    EXPECT_EQ(window->Pos.x, 1080.0f - 168.0f);
    EXPECT_EQ(window->Pos.y, 22.0f);
    EXPECT_EQ(window->Size.x, 168.0f);
    EXPECT_EQ(window->Size.y, 155.0f);

    ImGui::SetWindowPos("dataFeed", ImVec2(10.0f, 300.0f));
    screenWidth = 1280.0f;
    draw();
    EXPECT_EQ(window->Pos.x, 1280.0f - 168.0f);
    EXPECT_EQ(window->Pos.y, 22.0f);
}

TEST_F(SummaryWindowTest, DetailsOpensTheTableWithFreshRows) {
    selection.append(&addUnit(1, 1.0f));
    selection.append(&addUnit(2, 2.0f));
    const auto drawBoth = [&] {
        DrawMultiUnitWindow(multiUnit, selection);
        DrawSummaryWindow(feed, selection, multiUnit, screenWidth);
    };
    harness.frame(drawBoth);
    harness.frame(drawBoth);
    ASSERT_FALSE(multiUnit.open);

    harness.click(lastItemPosition("dataFeed"), drawBoth);
    EXPECT_TRUE(multiUnit.open);
    harness.frame(drawBoth);
    EXPECT_EQ(multiUnit.rows.size(), 2u);
}
