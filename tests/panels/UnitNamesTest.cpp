/*
 * Checks how unit names reach the screen: the card shown on hovering, the key that switches labels
 * on and off, and the labels drawn behind the windows. Card lines are compared as plain strings,
 * without ImGui; the other tests run real frames and look at the captured text, at the state left
 * behind or at the vertices drawn. Window rectangles are gathered inside a frame, after the
 * windows have been submitted.
 */
#include "panels/UnitNames.h"
#include "PanelTestSupport.h"
#include "support/ImGuiHarness.h"

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

namespace {

const std::string ELLIPSIS = "\xE2\x80\xA6";

// Vertices of the frame's background draw list in this colour.
int backgroundVertices(ImU32 colour) {
    // This list holds one frame's drawing, so count after drawing and before the next frame
    // begins.
    const ImDrawList* list = ImGui::GetBackgroundDrawList();
    return static_cast<int>(std::count_if(list->VtxBuffer.begin(), list->VtxBuffer.end(),
                                          [&](const ImDrawVert& v) { return v.col == colour; }));
}

} // namespace

TEST(HoverCard, NameHeadAndStaffVerbatimWithLongTextsCut) {
    Units units;
    Node& unit = units.add(4, "%s%n 100% Ünïts");
    unit.details->head = "Ольга Федорова";
    unit.details->staff = 33;
    EXPECT_EQ(hoverCardLines(unit),
              (std::vector<std::string>{"Name: %s%n 100% Ünïts", "Head of Unit: Ольга Федорова",
                                        "Number of staff: 33"}));

    // 41 characters, one over the limit, though 42 bytes because "Ж" takes two. The cut keeps 39
    // characters and adds the ellipsis, 40 in all, and never splits a letter. The head, at exactly
    // 40, stays whole.
    unit.details->name = std::string(39, 'n') + "Жx";
    unit.details->head = std::string(40, 'h');
    EXPECT_EQ(hoverCardLines(unit)[0], "Name: " + std::string(39, 'n') + ELLIPSIS);
    EXPECT_EQ(hoverCardLines(unit)[1], "Head of Unit: " + std::string(40, 'h'));

    // Without details the labels remain and the values are blank; the staff line does not read 0.
    const Node& bare = units.addWithoutDetails(9);
    EXPECT_EQ(hoverCardLines(bare),
              (std::vector<std::string>{"Name: ", "Head of Unit: ", "Number of staff: "}));
}

TEST(HoverCard, DrawnAsATooltipWithTheCardLines) {
    ImGuiHarness harness;
    Units units;
    Node& unit = units.add(4, "Team %d");
    unit.details->staff = 7;
    harness.mouse = ImVec2(300, 300);
    const std::string text = harness.frame([&] { DrawHoverCard(&unit); });
    EXPECT_TRUE(contains(text, "Name: Team %d\n")) << text;
    EXPECT_TRUE(contains(text, "Number of staff: 7")) << text;
    // The card must not claim the mouse, or the scene under it would stop getting hovers and
    // clicks.
    EXPECT_FALSE(ImGui::GetIO().WantCaptureMouse);
    EXPECT_FALSE(contains(harness.frame([] { DrawHoverCard(nullptr); }), "Name:"));
}

TEST(LabelsKey, LTogglesOncePerPressUnlessATextFieldHasTheKeyboard) {
    ImGuiHarness harness;
    UnitNamesView view;
    char field[64] = "";
    const auto draw = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::Begin("Typing");
        ImGui::InputText("##field", field, sizeof field);
        ImGui::End();
        toggleLabelsOnKey(view);
    };
    EXPECT_TRUE(view.labelsShown);

    // The harness keeps a key down until it is set to false, so each toggle needs a release and a
    // frame that sees it.
    harness.keys[LABELS_KEY] = true;
    harness.frame(draw);
    EXPECT_FALSE(view.labelsShown);
    // Held down: no repeat.
    for (int i = 0; i < 60; ++i) {
        harness.frame(draw);
    }
    EXPECT_FALSE(view.labelsShown);
    harness.keys[LABELS_KEY] = false;
    harness.frame(draw);
    harness.keys[LABELS_KEY] = true;
    harness.frame(draw);
    EXPECT_TRUE(view.labelsShown);
    harness.keys[LABELS_KEY] = false;
    harness.frame(draw);

    // Into the text field: "L" is typing now.
    const ImGuiWindow* window = ImGuiHarness::findWindow("Typing");
    // The window's first item starts at CursorStartPos, so 5 pixels further in lies within the
    // text field.
    harness.click(ImVec2(window->DC.CursorStartPos.x + 5, window->DC.CursorStartPos.y + 5), draw);
    ASSERT_TRUE(ImGui::GetIO().WantCaptureKeyboard);
    harness.keys[LABELS_KEY] = true;
    // ImGui takes key states and typed characters separately, so a real key press needs both. Two
    // frames run, yet the field gets a single "l".
    harness.typed = "l";
    harness.frame(draw);
    harness.frame(draw);
    EXPECT_TRUE(view.labelsShown);
    EXPECT_STREQ(field, "l");
}

TEST(GuiWindowBoxes, TheWindowsShownThisFrameButNotTheirChildren) {
    ImGuiHarness harness;
    bool second = true;
    std::vector<ScreenBox> boxes;
    const auto draw = [&] {
        ImGui::SetNextWindowPos(ImVec2(10, 20));
        ImGui::SetNextWindowSize(ImVec2(200, 100));
        ImGui::Begin("First");
        ImGui::BeginChild("inside", ImVec2(50, 50));
        ImGui::EndChild();
        ImGui::End();
        if (second) {
            ImGui::SetNextWindowPos(ImVec2(500, 300));
            ImGui::SetNextWindowSize(ImVec2(80, 40));
            ImGui::Begin("Second");
            ImGui::End();
        }
        boxes = guiWindowBoxes();
    };
    harness.frame(draw);
    harness.frame(draw);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_FLOAT_EQ(boxes[0].left, 10);
    EXPECT_FLOAT_EQ(boxes[0].top, 20);
    // Right and bottom are position plus size: 10 + 200 = 210 and 20 + 100 = 120.
    EXPECT_FLOAT_EQ(boxes[0].right, 210);
    EXPECT_FLOAT_EQ(boxes[0].bottom, 120);
    EXPECT_FLOAT_EQ(boxes[1].left, 500);
    EXPECT_FLOAT_EQ(boxes[1].bottom, 340);

    // ImGui remembers a window that is no longer submitted, so listing the windows it knows is not
    // enough; only those of this frame count.
    second = false;
    harness.frame(draw);
    EXPECT_EQ(boxes.size(), 1u);
}

TEST(UnitLabelsDrawing, BackdropAndTextInThePlainOrTheSelectionColour) {
    ImGuiHarness harness;
    UnitLabel plain{ScreenBox{10, 10, 60, 26}, "%s%d", false};
    UnitLabel selected{ScreenBox{10, 40, 60, 56}, "Team", true};
    harness.beginFrame();
    DrawUnitLabels({plain, selected});
    // Four corners per glyph: the text is drawn as it is, "%s%d" as four glyphs.
    EXPECT_EQ(backgroundVertices(guiColour(LABEL_TEXT_COLOUR)), 4 * 4);
    EXPECT_EQ(backgroundVertices(guiColour(LABEL_SELECTED_COLOUR)), 4 * 4);
    // A rectangle with square corners has four vertices, and both labels share the backdrop
    // colour, selected or not.
    EXPECT_EQ(backgroundVertices(guiColour(LABEL_BACKDROP_COLOUR)), 2 * 4);
    harness.endFrame();
}
