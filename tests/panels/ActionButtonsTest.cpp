/*
 * Draws the action status line and measures it from the vertices in the foreground draw list,
 * telling text from backdrop by colour. The backdrop has to enclose the text and stay on the
 * screen, and both must vanish once the status has run out.
 */
#include "panels/ActionButtons.h"
#include "panels/UnitNames.h"
#include "support/ImGuiHarness.h"

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

namespace {

struct Extent {
    // Starts inside out, so the first matching vertex sets all four sides. With no match, right
    // stays below left, which is what empty() tests.
    float left = 1e9f;
    float top = 1e9f;
    float right = -1e9f;
    float bottom = -1e9f;
    bool empty() const { return right < left; }
};

// Where the foreground draw list put vertices of this colour.
Extent foregroundExtent(ImU32 colour) {
    Extent extent;
    for (const ImDrawVert& vertex : ImGui::GetForegroundDrawList()->VtxBuffer) {
        if (vertex.col == colour) {
            extent.left = std::min(extent.left, vertex.pos.x);
            extent.top = std::min(extent.top, vertex.pos.y);
            extent.right = std::max(extent.right, vertex.pos.x);
            extent.bottom = std::max(extent.bottom, vertex.pos.y);
        }
    }
    return extent;
}

} // namespace

TEST(ActionStatusLine, StandsOnABackdropThatHoldsItsText) {
    ImGuiHarness harness;
    const ScreenMetrics metrics = screenMetrics(1080, 603);
    for (const bool failed : {false, true}) {
        // The last value is the time at which the line ends: 1e9 lies far ahead, while the -1.0
        // used further down has already passed.
        const ActionStatus status{"Report failed: 89697 units are selected", failed, 1e9};
        const ImU32 textColour = failed ? IM_COL32(255, 120, 90, 255) : IM_COL32(150, 230, 150, 255);
        harness.beginFrame();
        DrawActionButtons(metrics, status);
        const Extent text = foregroundExtent(textColour);
        const Extent backdrop = foregroundExtent(guiColour(STATUS_BACKDROP_COLOUR));
        harness.endFrame();

        // Without this check missing text would go unnoticed: its left of 1e9 and right of -1e9
        // satisfy all four comparisons with the backdrop.
        ASSERT_FALSE(text.empty()) << failed;
        ASSERT_FALSE(backdrop.empty()) << "the line over the scene has no backdrop";
        EXPECT_LE(backdrop.left, text.left);
        EXPECT_LE(backdrop.top, text.top);
        EXPECT_GE(backdrop.right, text.right);
        EXPECT_GE(backdrop.bottom, text.bottom);
        EXPECT_LE(backdrop.bottom, 603.0f);
        EXPECT_LE(backdrop.right, 1080.0f);
    }
    // Past its time the line and its backdrop are gone.
    harness.beginFrame();
    DrawActionButtons(metrics, ActionStatus{"Report written", false, -1.0});
    EXPECT_TRUE(foregroundExtent(guiColour(STATUS_BACKDROP_COLOUR)).empty());
    harness.endFrame();
}
