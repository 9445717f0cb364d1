/*
 * Shows the welcome text with the opened organisation above it and the warnings below. The
 * instructions are measured before anything is drawn, as their width decides where the other texts
 * wrap. The title bar's cross and the button both clear panel.open, after which further calls
 * return at once.
 */
#include "panels/WelcomeWindow.h"

#include <imgui.h>

#include <algorithm>

const std::string& welcomeInstructions() {
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    static const std::string text = "Instructions:\n"
                                    "Hold CTRL + RIGHT MOUSE to move the camera.\n"
                                    "CTRL + LEFT MOUSE (Click) to select multiple units.\n"
                                    "Use MOUSE SCROLL to zoom in and out.\n"
                                    "LEFT CLICK on units to get to know more about them \n"
                                    "and to navigate through the structure.\n"
                                    "HOLD LEFT MOUSE to select multiple units. Their summary data will be\n"
                                    "displayed in the top right corner.\n"
                                    "Use buttons in the bottom right corner to:\n"
                                    "\tSEARCH for a specific units\n"
                                    "\tFILTER units by a criteria\n"
                                    "\tCREATE A REPORT from selected units\n"
                                    "\tRETURN the camera to its initial coordinates.\n"
                                    "Feel free to play around!\n"
                                    "Sincerely The Varnok Team!";
    return text;
}

void DrawWelcomeWindow(WelcomePanel& panel) {
    if (!panel.open) {
        return;
    }
    const ImGuiWindowFlags flags =
        ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;
    // No size is set, so Dear ImGui fits the window to its content when it first appears.
    ImGui::Begin("Welcome to Varnok!", &panel.open, flags);
    const std::string& text = welcomeInstructions();
    // A long path wraps at the instructions' width instead of widening the window past the screen.
    const float wrapX = ImGui::GetCursorPosX() + ImGui::CalcTextSize(text.c_str()).x;
    if (!panel.opened.empty()) {
        ImGui::PushTextWrapPos(wrapX);
        // Drawn unformatted, so a percent sign in a path stays as it is.
        ImGui::TextUnformatted(panel.opened.c_str(), panel.opened.c_str() + panel.opened.size());
        ImGui::PopTextWrapPos();
    }
    ImGui::TextUnformatted(text.c_str(), text.c_str() + text.size());
    if (!panel.warnings.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.75f, 0.2f, 1.0f));
        // Warnings keep a line each as far as the screen allows: wrapped at the instructions' width, a few
        // long ones would push "Got it!" below the screen.
        const float screenEdgeX =
            ImGui::GetIO().DisplaySize.x - ImGui::GetWindowPos().x - ImGui::GetStyle().WindowPadding.x;
        // Wrap positions count from the window's left edge. On a screen 1280 wide, with the window
        // at 400 and padding 8, the edge is at 872; with the window dragged to 1000 it is only
        // 272, and the instructions' width takes over if it is larger.
        ImGui::PushTextWrapPos(std::max(wrapX, screenEdgeX));
        for (const std::string& warning : panel.warnings) {
            ImGui::TextUnformatted(warning.c_str(), warning.c_str() + warning.size());
        }
        ImGui::PopTextWrapPos();
        ImGui::PopStyleColor();
    }
    if (ImGui::Button("Got it!")) {
        panel.open = false;
    }
    // End must match Begin in the closing frame too; the cleared flag takes effect on the next
    // call.
    ImGui::End();
}
