/*
 * Runs the tab strip in a bare host window and checks selecting, dragging, closing, wrapping and
 * colours. The order array maps a display position to a label index, with -1 for a closed tab, and
 * the strip changes it and the selected label in place, so tests set both, run frames and read
 * them back. Drags are played as one change of input per frame, so that hovering, pressing, moving
 * and releasing are each seen separately. Points to aim at are computed from label widths when the
 * strip is on one line, and searched for by pointing when it may have wrapped.
 */
#include "panels/TabStrip.h"
#include "PanelTestSupport.h"
#include "support/ImGuiHarness.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

const char* const LABELS[] = {"Budget", "Expenses", "Income", "Loss", "Staff"};
// Must equal the number of LABELS; it also sizes Order, whose values are indices into LABELS.
constexpr int TAB_COUNT = 5;
using Order = std::array<int, TAB_COUNT>;

} // namespace

class TabStripTest : public ::testing::Test {
  protected:
    // The fields already have their initial values when this body runs. Drawing here gives
    // stripStart a real position before a test computes its first point.
    TabStripTest() {
        draw();
        draw();
    }

    // Position and size are set again every frame, so a new windowWidth takes effect with the next
    // one.
    void drawStrip() {
        ImGui::SetNextWindowPos(ImVec2(100.0f, 100.0f));
        ImGui::SetNextWindowSize(ImVec2(windowWidth, 200.0f));
        ImGui::Begin("Host", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoSavedSettings);
        // Read before the strip is drawn, while the cursor still stands where the first tab will
        // go.
        stripStart = ImGui::GetCursorScreenPos();
        TabStrip(TAB_COUNT, LABELS, order.data(), selected, tabDrag);
        ImGui::End();
    }
    std::string draw() {
        return harness.frame([&] { drawStrip(); });
    }
    // Left edge of the tab at display position `position`, for a strip on one line.
    float tabLeft(int position) const {
        float left = stripStart.x;
        for (int j = 0; j < position; ++j) {
            // A closed tab takes up no room: with order {-1, -1, 2, -1, -1}, position 2 starts at
            // the strip's own left edge.
            if (order[j] != -1) {
                // A tab is as wide as its label plus the padding on both sides, and one pixel
                // separates it from the next.
                left +=
                    ImGui::CalcTextSize(LABELS[order[j]]).x + 2.0f * ImGui::GetStyle().FramePadding.x + 1.0f;
            }
        }
        return left;
    }
    // Halfway down the tab but only 5 pixels in from its left edge, which needs no width and
    // leaves room for the small move that starts a drag.
    ImVec2 tabCentre(int position) const {
        return ImVec2(tabLeft(position) + 5.0f, stripStart.y + ImGui::GetFrameHeight() / 2.0f);
    }
    void click(ImVec2 at, int button = 0) {
        harness.click(
            at, [&] { drawStrip(); }, button);
    }
    // Centre of the tab with this label index, wherever the strip has wrapped it; found by pointing.
    ImVec2 tabAt(int label) {
        const ImGuiWindow* host = ImGuiHarness::findWindow("Host");
        // The id is built from the label index and the label text, not from the display position,
        // so it finds a tab wherever reordering or wrapping has put it.
        const ImGuiID id = idUnder(idUnder(host->ID, label), LABELS[label]);
        std::vector<ImVec2> points;
        const float lineHeight = ImGui::GetFrameHeight() + 1.0f;
        // Five tabs fill at most five lines, one on each.
        for (int line = 0; line < 5; ++line) {
            for (float x = stripStart.x + 2.0f; x < stripStart.x + windowWidth; x += 4.0f) {
                points.emplace_back(x, stripStart.y + line * lineHeight + lineHeight / 2.0f);
            }
        }
        const ImVec2 found = sweepFor(
            harness, id, [&] { drawStrip(); }, points);
        // Takes the pointer off the strip, and the frame lets ImGui notice, so the search leaves
        // no tab hovered.
        harness.mouse = ImVec2(-1.0f, -1.0f);
        draw();
        return found;
    }
    // Presses on `from`, moves a few pixels so the drag starts there, then moves to `to` and releases.
    void drag(ImVec2 from, ImVec2 to) {
        // The pointer rests on the tab for one frame before the button goes down, so the press
        // finds it already hovered.
        harness.mouse = from;
        draw();
        harness.buttons[0] = true;
        draw();
        harness.mouse = ImVec2(from.x + 4.0f, from.y);
        draw();
        harness.mouse = to;
        draw();
        // Read before the release, while the drag is still on; ImGui sets the cursor back to the
        // arrow at the start of each frame.
        draggingCursor = ImGui::GetMouseCursor();
        harness.buttons[0] = false;
        draw();
    }

    ImGuiHarness harness;
    Order order{0, 1, 2, 3, 4};
    int selected = 0;
    // Carries a drag from one frame to the next, so it has to outlive the single call.
    TabDragState tabDrag;
    float windowWidth = 600.0f;
    ImVec2 stripStart;
    ImGuiMouseCursor draggingCursor = ImGuiMouseCursor_None;
};

TEST_F(TabStripTest, ClickSelectsWithoutReordering) {
    click(tabCentre(2));
    EXPECT_EQ(selected, 2);
    click(tabCentre(4));
    EXPECT_EQ(selected, 4);
    EXPECT_EQ(order, (Order{0, 1, 2, 3, 4}));
}

TEST_F(TabStripTest, DraggingPositionZeroOntoThreeSwapsThemOnly) {
    drag(tabCentre(0), tabCentre(3));
    EXPECT_EQ(draggingCursor, ImGuiMouseCursor_ResizeAll);
    // Labels 0 and 3 change places and those between stay put; moving the tab along instead would
    // give {1, 2, 3, 0, 4}.
    EXPECT_EQ(order, (Order{3, 1, 2, 0, 4}));
    // The selection is a label index, so "Budget" stays selected although it now stands at
    // position 3.
    EXPECT_EQ(selected, 0);
    draw();
    EXPECT_EQ(ImGui::GetMouseCursor(), ImGuiMouseCursor_Arrow);
}

TEST_F(TabStripTest, TheTabPressedIsTheOneThatMovesAtEveryWrapWidth) {
    for (float width : {600.0f, 150.0f, 110.0f}) {
        SCOPED_TRACE(width);
        // Starts again from the plain order, so that label index and display position agree for
        // each width.
        order = {0, 1, 2, 3, 4};
        windowWidth = width;
        draw();
        draw();
        const ImVec2 staff = tabAt(4);
        const ImVec2 loss = tabAt(3);
        const ImVec2 budget = tabAt(0);
        ASSERT_GE(staff.x, 0.0f);
        ASSERT_GE(loss.x, 0.0f);
        ASSERT_GE(budget.x, 0.0f);

        // Pressed on "Staff"; by the first frame that sees the drag (a slow one) the pointer is over "Loss".
        harness.mouse = staff;
        draw();
        harness.buttons[0] = true;
        draw();
        harness.mouse = loss;
        draw();
        harness.mouse = budget;
        draw();
        harness.buttons[0] = false;
        draw();
        // "Staff" and "Budget" are swapped, and "Loss" keeps position 3 although the pointer was
        // over it when the drag was first seen.
        EXPECT_EQ(order, (Order{4, 1, 2, 3, 0}));
    }
}

TEST_F(TabStripTest, ReleaseAwayFromEveryTabChangesNothing) {
    // 100 pixels down is below the tabs but still inside the host window, which is 200 high.
    drag(tabCentre(0), ImVec2(tabCentre(3).x, tabCentre(3).y + 100.0f));
    EXPECT_EQ(draggingCursor, ImGuiMouseCursor_ResizeAll);
    EXPECT_EQ(order, (Order{0, 1, 2, 3, 4}));

    // The abandoned drag leaves nothing behind for a later click to drop.
    click(tabCentre(2));
    EXPECT_EQ(order, (Order{0, 1, 2, 3, 4}));
    EXPECT_EQ(selected, 2);
}

TEST_F(TabStripTest, MiddleClickClosesForGood) {
    struct Case {
        const char* name;
        Order orderBefore;
        int selectedBefore;
        int closedPosition;
        Order orderAfter;
        int selectedAfter;
    };
    // Closing writes -1 into the tab's slot and moves no other. In the second case position 3
    // holds label 0, the selected one; the first open slot from the left then holds label 3, so 3
    // is selected and not the lowest open label, 1.
    const Case cases[] = {
        {"selected tab: the first remaining one is selected", {0, 1, 2, 3, 4}, 0, 0, {-1, 1, 2, 3, 4}, 1},
        {"first remaining in display order", {3, 1, 2, 0, 4}, 0, 3, {3, 1, 2, -1, 4}, 3},
        {"another tab: the selection stays", {0, 1, 2, 3, 4}, 0, 2, {0, 1, -1, 3, 4}, 0},
        {"the last open tab", {-1, -1, 2, -1, -1}, 2, 2, {-1, -1, -1, -1, -1}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        order = c.orderBefore;
        selected = c.selectedBefore;
        draw();
        click(tabCentre(c.closedPosition), ImGuiMouseButton_Middle);
        EXPECT_EQ(order, c.orderAfter);
        EXPECT_EQ(selected, c.selectedAfter);
    }
}

TEST_F(TabStripTest, WithEveryTabClosedNothingIsDrawn) {
    order = {-1, -1, -1, -1, -1};
    selected = -1;
    EXPECT_EQ(draw(), "\n");
    EXPECT_EQ(selected, -1);
}

TEST_F(TabStripTest, OutOfRangeSelectionBecomesNone) {
    // The first value past the end, one further out, and one below the -1 that means none. All
    // become none instead of being moved to the nearest tab.
    for (int outOfRange : {TAB_COUNT, TAB_COUNT + 3, -2}) {
        selected = outOfRange;
        draw();
        EXPECT_EQ(selected, -1) << outOfRange;
    }
}

TEST_F(TabStripTest, TabsWrapWhenTheWindowNarrows) {
    EXPECT_EQ(draw(), "[ Budget ] [ Expenses ] [ Income ] [ Loss ] [ Staff ]\n");
    // 150 pixels leave room for "Budget" and "Expenses" on the first line, the other three on the second.
    windowWidth = 150.0f;
    draw();
    EXPECT_EQ(draw(), "[ Budget ] [ Expenses ]\n[ Income ] [ Loss ] [ Staff ]\n");
}

TEST_F(TabStripTest, OnlyTheSelectedTabIsDimmed) {
    selected = 2;
    draw();
    const ImGuiStyle& style = ImGui::GetStyle();
    // Dimming halves the opacity and leaves the colour alone. The conversion ignores the style's
    // global alpha, which GetColorU32 applies, so the comparison relies on that alpha being 1.
    const ImU32 dimButton = ImGui::ColorConvertFloat4ToU32(
        ImVec4(style.Colors[ImGuiCol_Button].x, style.Colors[ImGuiCol_Button].y,
               style.Colors[ImGuiCol_Button].z, style.Colors[ImGuiCol_Button].w * 0.5f));
    const ImU32 plainButton = ImGui::GetColorU32(ImGuiCol_Button);
    const float dimLeft = tabLeft(2);
    const float dimRight = tabLeft(3);
    const float stripBottom = stripStart.y + ImGui::GetFrameHeight();

    int dimVertices = 0;
    int plainVertices = 0;
    for (const ImDrawVert& vertex : ImGuiHarness::findWindow("Host")->DrawList->VtxBuffer) {
        // Keeps only what is drawn on the line of the tabs.
        if (vertex.pos.y > stripBottom) {
            continue;
        }
        const bool onSelectedTab = vertex.pos.x >= dimLeft && vertex.pos.x < dimRight;
        if (vertex.col == dimButton) {
            ++dimVertices;
            EXPECT_TRUE(onSelectedTab) << vertex.pos.x;
        } else if (vertex.col == plainButton) {
            ++plainVertices;
            EXPECT_FALSE(onSelectedTab) << vertex.pos.x;
        }
    }
    // Without these two checks the test would pass if neither colour had been drawn.
    EXPECT_GT(dimVertices, 0);
    EXPECT_GT(plainVertices, 0);
}

TEST_F(TabStripTest, RestoresTheCallersStyleExactly) {
    ImGuiStyle& style = ImGui::GetStyle();
    // Unusual values, so that putting back ImGui's defaults instead of the caller's settings would
    // show.
    style.ItemSpacing = ImVec2(7.5f, 3.25f);
    style.Colors[ImGuiCol_Button] = ImVec4(0.1f, 0.2f, 0.3f, 0.4f);
    style.Colors[ImGuiCol_ButtonHovered] = ImVec4(0.5f, 0.6f, 0.7f, 0.8f);
    style.Colors[ImGuiCol_ButtonActive] = ImVec4(0.9f, 0.8f, 0.7f, 0.6f);
    style.Colors[ImGuiCol_Text] = ImVec4(0.3f, 0.3f, 0.3f, 0.9f);
    const ImGuiStyle before = style;

    // Mid-drag over the selected tab exercises the dimmed colours and the floating copy.
    harness.mouse = tabCentre(0);
    draw();
    harness.buttons[0] = true;
    draw();
    harness.mouse.x += 4.0f;
    draw();

    // Compared for exact equality, since a style undone by arithmetic instead of from a saved copy
    // could differ in the last bits.
    EXPECT_EQ(style.ItemSpacing.x, before.ItemSpacing.x);
    EXPECT_EQ(style.ItemSpacing.y, before.ItemSpacing.y);
    for (ImGuiCol colour : {ImGuiCol_Button, ImGuiCol_ButtonHovered, ImGuiCol_ButtonActive, ImGuiCol_Text}) {
        SCOPED_TRACE(ImGui::GetStyleColorName(colour));
        EXPECT_EQ(style.Colors[colour].x, before.Colors[colour].x);
        EXPECT_EQ(style.Colors[colour].y, before.Colors[colour].y);
        EXPECT_EQ(style.Colors[colour].z, before.Colors[colour].z);
        EXPECT_EQ(style.Colors[colour].w, before.Colors[colour].w);
    }
    harness.buttons[0] = false;
    draw();
}
