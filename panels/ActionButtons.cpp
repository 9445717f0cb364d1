/*
 * Draws a column of one-button windows at the right edge of the screen and a status line below it.
 * screenMetrics derives the sizes from the screen, and the position functions and the drawing code
 * work from its result. DrawActionButtons only reports which button was clicked. It must run
 * inside an ImGui frame.
 */
#include "panels/ActionButtons.h"

#include "panels/UnitNames.h"
#include "scene/UnitLabels.h"

#include <imgui.h>

namespace {

struct ActionWindow {
    const char* windowName;
    const char* label;
    ActionButton button;
};

constexpr ActionWindow ACTION_WINDOWS[] = {
    {"WINDOWB1", "Search", ActionButton::Search},
    {"WINDOWB2", "Filter", ActionButton::Filter},
    {"WINDOWB3", "Export Reports", ActionButton::ExportReports},
    {"WINDOWB4", "Return camera", ActionButton::ReturnCamera},
};

// The column's bottom edge stands this far above the bottom of the screen; the status line sits there.
constexpr float BOTTOM_MARGIN = 20.0f;

// shownUntil is compared with ImGui::GetTime(), so it has to be set from that same clock, in
// seconds.
void drawStatusLine(const ScreenMetrics& metrics, const ActionStatus& status) {
    if (status.text.empty() || ImGui::GetTime() > status.shownUntil) {
        return;
    }
    const ImVec2 size = ImGui::CalcTextSize(status.text.c_str());
    const float x = metrics.screenWidth - metrics.buttonGap - size.x;
    // Centres the text in the bottom margin: on a screen 720 high, text 13 high starts at 700 +
    // 3.5 = 703.5.
    const float y = metrics.screenHeight - BOTTOM_MARGIN + (BOTTOM_MARGIN - size.y) / 2.0f;
    const ImU32 colour = status.failed ? IM_COL32(255, 120, 90, 255) : IM_COL32(150, 230, 150, 255);
    // The foreground list is drawn after all windows, so no window can cover the line.
    ImDrawList* list = ImGui::GetForegroundDrawList();
    list->AddRectFilled(ImVec2(x - LABEL_PADDING, y - LABEL_PADDING),
                        ImVec2(x + size.x + LABEL_PADDING, y + size.y + LABEL_PADDING),
                        guiColour(STATUS_BACKDROP_COLOUR));
    list->AddText(ImVec2(x, y), colour, status.text.c_str());
}

} // namespace

ScreenMetrics screenMetrics(unsigned width, unsigned height) {
    ScreenMetrics metrics;
    metrics.screenWidth = static_cast<float>(width);
    metrics.screenHeight = static_cast<float>(height);
    metrics.buttonWidth = metrics.screenWidth / 7.2f;
    metrics.buttonHeight = metrics.screenHeight / 12.6f;
    // Six buttons and seven gaps fill the width: at 1440 a button is 200 wide and a gap is 240 /
    // 7, about 34.3.
    metrics.buttonGap = (metrics.screenWidth - 6.0f * metrics.buttonWidth) / 7.0f;
    return metrics;
}

float actionButtonX(const ScreenMetrics& metrics) {
    return metrics.screenWidth - metrics.buttonWidth - metrics.buttonGap;
}

// The windows stack upwards without gaps: at height 1260 a button is 100 high, so window 1 starts
// at 1140 and window 4 at 840.
float actionButtonY(const ScreenMetrics& metrics, int n) {
    return metrics.screenHeight - static_cast<float>(n) * metrics.buttonHeight - BOTTOM_MARGIN;
}

ActionButton DrawActionButtons(const ScreenMetrics& metrics, const ActionStatus& status) {
    // The three colours and the one style variable pushed here must be popped in equal number
    // below, or they leak into whatever is drawn next.
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.38f, 0.38f, 0.38f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.54f, 0.54f, 0.54f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(0.73f, 0.73f, 0.73f, 1.0f));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings;
    // The button fills its window but for five pixels on each side, which leaves no room to scroll.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(5.0f, 5.0f));
    ActionButton clicked = ActionButton::None;
    int n = 1;
    for (const ActionWindow& window : ACTION_WINDOWS) {
        ImGui::SetNextWindowPos(ImVec2(actionButtonX(metrics), actionButtonY(metrics, n)));
        ImGui::SetNextWindowSize(ImVec2(metrics.buttonWidth, metrics.buttonHeight));
        ImGui::SetNextWindowBgAlpha(0.0f);
        ImGui::Begin(window.windowName, nullptr, flags);
        if (ImGui::Button(window.label,
                          ImVec2(ImGui::GetWindowWidth() - 10.0f, ImGui::GetWindowHeight() - 10.0f))) {
            // The loop goes on after a click, so the remaining windows do not vanish for a frame.
            clicked = window.button;
        }
        // ImGui needs End after every Begin, whatever Begin returned.
        ImGui::End();
        ++n;
    }
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(3);
    drawStatusLine(metrics, status);
    return clicked;
}
