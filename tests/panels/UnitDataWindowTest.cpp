/*
 * Draws the unit data window for a given unit, or for none, and checks its text, its fixed size
 * and its highlighted row. The panel lives in the fixture and carries the open flag and the chosen
 * row from frame to frame, while the unit is passed anew with every frame.
 */
#include "panels/UnitDataWindow.h"
#include "PanelTestSupport.h"
#include "support/ImGuiHarness.h"

#include <gtest/gtest.h>

class UnitDataWindowTest : public ::testing::Test {
  protected:
    std::string draw(const Node* currentUnit) {
        return harness.frame([&] { DrawUnitDataWindow(panel, currentUnit); });
    }

    ImGuiHarness harness;
    UnitDataPanel panel;
    Units units;
};

TEST_F(UnitDataWindowTest, ClosedDrawsNothing) {
    Node& unit = units.add(1, "Unit");
    // The panel starts closed, so even with a unit to show no window is created.
    draw(&unit);
    EXPECT_EQ(ImGuiHarness::findWindow("Unit Data"), nullptr);
}

TEST_F(UnitDataWindowTest, WithoutCurrentUnitAsksToSelectOne) {
    panel.open = true;
    const std::string text = draw(nullptr);
    EXPECT_TRUE(contains(text, "Select a Unit")) << text;
    EXPECT_FALSE(contains(text, "Unit ID:")) << text;
}

TEST_F(UnitDataWindowTest, ShowsTheElevenFieldsVerbatimWithoutDollar) {
    Node& parent = units.add(3, "Head Office");
    // Would be read as format directives if the name were ever used as a format string; it has to
    // come out as typed.
    Node& unit = units.add(17, "%s%n");
    // The "Head organization" line is the name of the parent node, not a field of the unit.
    parent.addChild(&unit);
    unit.details->head = "100% Boss";
    unit.details->staff = 12;
    // Amounts lose their fraction towards zero: 1234.99 shows as 1234 and -20.7 as -20.
    unit.details->budget = 1234.99f;
    unit.details->loss = -20.7f;
    panel.open = true;

    const std::string text = draw(&unit);
    for (const char* line :
         {"Unit ID: 17\n", "Name: %s%n\n", "Head of Unit: 100% Boss\n", "Head organization: Head Office\n",
          "Number of staff: 12\n", "Annual budget: 1234\n", "Loss: -20\n"}) {
        EXPECT_TRUE(contains(text, line)) << line << " in\n" << text;
    }
    EXPECT_FALSE(contains(text, "$")) << text;

    // Texts are rebuilt every frame, so the window follows a change of the unit's data.
    unit.details->budget = 99.0f;
    EXPECT_TRUE(contains(draw(&unit), "Annual budget: 99\n"));
}

TEST_F(UnitDataWindowTest, KeepsItsSizeEveryFrame) {
    panel.open = true;
    draw(nullptr);
    // A size set from outside lasts only until the next frame, which sets 375 x 210 again.
    ImGui::SetWindowSize("Unit Data", ImVec2(600.0f, 400.0f));
    draw(nullptr);
    const ImGuiWindow* window = ImGuiHarness::findWindow("Unit Data");
    EXPECT_EQ(window->Size.x, 375.0f);
    EXPECT_EQ(window->Size.y, 210.0f);
}

TEST_F(UnitDataWindowTest, ClickedRowStaysHighlightedForAnotherUnit) {
    Node& first = units.add(1, "First");
    Node& second = units.add(2, "Second");
    panel.open = true;
    draw(&first);
    draw(&first);
    harness.click(rowPosition("Unit Data", 5), [&] { DrawUnitDataWindow(panel, &first); });
    EXPECT_EQ(panel.selectedRow, 5);

    // The chosen row belongs to the panel, so changing the unit does not reset it.
    draw(&second);
    EXPECT_EQ(panel.selectedRow, 5);
    harness.click(rowPosition("Unit Data", 2), [&] { DrawUnitDataWindow(panel, &second); });
    EXPECT_EQ(panel.selectedRow, 2);
}
