/*
 * Drives the table of selected units frame by frame. Setting refreshPending asks for a new
 * reading; drawing the open window then copies the texts of the selected units into panel.rows, a
 * limited number per frame, and sizes the columns to fit. After that the rows stand on their own:
 * changes to the selection or to a unit show up only after another reading, which a click on the
 * window's first button starts. A request made while the window is closed waits for it to open.
 */
#include "panels/MultiUnitWindow.h"
#include "PanelTestSupport.h"
#include "model/Selection.h"
#include "support/ImGuiHarness.h"

#include <gtest/gtest.h>

class MultiUnitWindowTest : public ::testing::Test {
  protected:
    MultiUnitWindowTest() {
        Node& first = units.add(1, "First");
        // Fractions on both sides of zero, which the cells must show cut to 1234$, -20$ and, for
        // the next unit, 0$.
        first.details->budget = 1234.99f;
        first.details->loss = -20.7f;
        units.add(2, "%s%n").details->expenses = -0.5f;
        units.add(3, "Third");
    }

    std::string draw() {
        return harness.frame([&] { DrawMultiUnitWindow(panel, selection); });
    }
    void clickUpdate() {
        // The button is found by its place and not by its id, so it has to stay the first item of
        // the window, and the window must have been drawn before.
        harness.click(firstItemPosition("Multi Unit data"), [&] { DrawMultiUnitWindow(panel, selection); });
    }
    std::vector<std::string> rowIds() const {
        std::vector<std::string> ids;
        for (const UnitFieldTexts& row : panel.rows) {
            ids.push_back(row[UnitField::Id]);
        }
        return ids;
    }

    ImGuiHarness harness;
    Selection selection;
    MultiUnitPanel panel;
    Units units;
};

TEST_F(MultiUnitWindowTest, RowsFollowTheSelectionOrderWithDollarAfterMoney) {
    // Neither rising nor falling by id, so rows that were sorted in any way would be noticed.
    for (int index : {2, 0, 1}) {
        selection.append(units.nodes[index].get());
    }
    panel.open = true;
    panel.refreshPending = true;
    const std::string text = draw();

    EXPECT_FALSE(panel.refreshPending);
    EXPECT_EQ(rowIds(), (std::vector<std::string>{"3", "1", "2"}));
    // Empty cells leave no trace in the captured text.
    const size_t third = text.find("3 Third 0 0 0$ 0$ 0$ 0$\n");
    const size_t first = text.find("1 First 0 0 1234$ 0$ 0$ -20$\n");
    const size_t second = text.find("2 %s%n 0 0 0$ 0$ 0$ 0$\n");
    ASSERT_NE(third, std::string::npos) << text;
    ASSERT_NE(first, std::string::npos) << text;
    ASSERT_NE(second, std::string::npos) << text;
    EXPECT_LT(third, first);
    EXPECT_LT(first, second);
    EXPECT_TRUE(contains(text,
                         "Unit ID Name Head of Unit Head organization Number of staff Annual budget Expenses "
                         "Income Loss Description Key Achievements\n"))
        << text;
}

TEST_F(MultiUnitWindowTest, RowsAreASnapshotUntilUpdate) {
    selection.append(units.nodes[0].get());
    panel.open = true;
    panel.refreshPending = true;
    draw();
    draw();

    // One change to the selection and one to a unit already shown: neither may reach the rows
    // before the click.
    selection.append(units.nodes[1].get());
    units.nodes[0]->details->name = "Renamed";
    std::string text = draw();
    EXPECT_EQ(rowIds(), std::vector<std::string>{"1"});
    EXPECT_TRUE(contains(text, "1 First")) << text;

    clickUpdate();
    EXPECT_EQ(rowIds(), (std::vector<std::string>{"1", "2"}));
    EXPECT_TRUE(contains(draw(), "1 Renamed"));

    selection.clear();
    clickUpdate();
    EXPECT_TRUE(panel.rows.empty());
    text = draw();
    // The headers remain when the last row has gone.
    EXPECT_TRUE(contains(text, "Key Achievements\n")) << text;
    EXPECT_FALSE(contains(text, "Renamed")) << text;
}

TEST_F(MultiUnitWindowTest, ClosedWindowKeepsItsRequestForTheNextOpening) {
    selection.append(units.nodes[0].get());
    // The flag must survive draws of the closed window; if one of them cleared it, the window
    // would open without rows.
    panel.refreshPending = true;
    draw();
    EXPECT_TRUE(panel.rows.empty());
    EXPECT_TRUE(panel.refreshPending);

    panel.open = true;
    draw();
    EXPECT_EQ(rowIds(), std::vector<std::string>{"1"});
}

TEST_F(MultiUnitWindowTest, UnitWithoutDetailsGetsARowOfEmptyValues) {
    selection.append(&units.addWithoutDetails(77));
    panel.open = true;
    panel.refreshPending = true;
    draw();
    ASSERT_EQ(panel.rows.size(), 1u);
    // With no details to read, the identifier comes from the node itself.
    EXPECT_EQ(panel.rows[0][UnitField::Id], "77");
    EXPECT_EQ(panel.rows[0][UnitField::Budget], "");
}

TEST_F(MultiUnitWindowTest, OpensLargeInFrontOfOtherWindowsWithColumnsAsWideAsTheirTexts) {
    const std::string longName = "Department of Rather Long Names";
    units.nodes[0]->details->name = longName;
    selection.append(units.nodes[0].get());
    const auto drawBoth = [&] {
        ImGui::Begin("Unit Data");
        ImGui::TextUnformatted("another window, focused first");
        ImGui::End();
        DrawMultiUnitWindow(panel, selection);
    };
    harness.frame(drawBoth);
    // Focus can be given by name only to a window that exists, so one frame is drawn before this.
    // The table is still closed and has to come to the front by its own doing when it opens.
    ImGui::SetWindowFocus("Unit Data");
    harness.frame(drawBoth);

    panel.open = true;
    panel.refreshPending = true;
    harness.frame(drawBoth);
    harness.frame(drawBoth);

    const ImGuiWindow* window = ImGuiHarness::findWindow("Multi Unit data");
    ASSERT_NE(window, nullptr);
    EXPECT_GE(window->Size.x, 800.0f);
    EXPECT_GE(window->Size.y, 250.0f);
    EXPECT_LE(window->Pos.x + window->Size.x, 1080.0f - 150.0f) << "clear of the action buttons";
    // Dear ImGui keeps this list from back to front. The last entry may be a child window, such as
    // a scrolling table, so its root is compared.
    EXPECT_EQ(ImGui::GetCurrentContext()->Windows.back()->RootWindow, window) << "in front of Unit Data";
    const float nameColumn = panel.columnWidths[static_cast<size_t>(UnitField::Name)];
    EXPECT_GT(nameColumn, ImGui::CalcTextSize(longName.c_str()).x);
    EXPECT_GT(panel.columnWidths[static_cast<size_t>(UnitField::KeyAchievements)],
              ImGui::CalcTextSize("Key Achievements").x);
}

TEST_F(MultiUnitWindowTest, AHugeTextKeepsItsColumnAtACappedWidth) {
    // 1 << 20 is 1048576 characters. Fitted to its full length the column would push the others
    // out of reach, so the width must stay between that of the header and 400.
    units.nodes[0]->details->description = std::string(1 << 20, 'w');
    selection.append(units.nodes[0].get());
    panel.open = true;
    panel.refreshPending = true;
    draw();
    draw();
    const float description = panel.columnWidths[static_cast<size_t>(UnitField::Description)];
    EXPECT_GT(description, ImGui::CalcTextSize("Description").x);
    EXPECT_LT(description, 400.0f);
}

TEST_F(MultiUnitWindowTest, ALargeSelectionFillsTheTableOverFramesFromItsSnapshot) {
    Units many;
    // Three rows more than one frame reads, so the first draw stops at 10000 and the second has to
    // fetch the last 3.
    const size_t count = MULTI_UNIT_ROWS_PER_FRAME + 3;
    for (size_t k = 0; k < count; ++k) {
        selection.append(&many.add(static_cast<uint32_t>(k + 1), "Unit " + std::to_string(k + 1)));
    }
    panel.open = true;
    panel.refreshPending = true;

    const std::string first = draw();
    EXPECT_EQ(panel.rows.size(), MULTI_UNIT_ROWS_PER_FRAME);
    EXPECT_TRUE(contains(first, "Reading rows... 10000 of 10003")) << first.substr(0, 200);
    EXPECT_FALSE(panel.columnWidthsPending) << "the columns are fitted once every row is in";

    // What the window shows is the selection as it stood when the rows were asked for.
    selection.clear();
    const std::string second = draw();
    ASSERT_EQ(panel.rows.size(), count);
    EXPECT_FALSE(contains(second, "Reading rows")) << second.substr(0, 200);
    // The first row, the last one of the first frame and the last of all: a row lost or read twice
    // where the two frames meet would shift the final id.
    for (size_t k : {size_t{0}, MULTI_UNIT_ROWS_PER_FRAME - 1, count - 1}) {
        EXPECT_EQ(panel.rows[k][UnitField::Id], std::to_string(k + 1));
    }
    // Compared with a fit over the complete rows, so widths left over from the first frame's share
    // would have to agree with it to within a pixel.
    EXPECT_NEAR(panel.columnWidths[1], fittingColumnWidths(panel.rows)[1], 1.0f);
}
