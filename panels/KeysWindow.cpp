/*
 * Shows the keyboard shortcuts as two aligned columns, going through one fixed table twice per
 * frame: once to measure the widest key text, once to print the rows.
 */
#include "panels/KeysWindow.h"

#include <imgui.h>

#include <algorithm>

const std::vector<KeyHelp>& keyHelp() {
    // Built on the first call and kept until exit, so the returned reference stays valid.
    static const std::vector<KeyHelp> rows = {
        {"Home", "return the camera"},
        {"Esc", "close the front window; with none open, clear the selection"},
        {"Up / Down", "go to the parent unit / the first child unit"},
        {"Left / Right", "go to the previous / next sibling unit"},
        {"+ / -", "zoom in / out by one wheel notch"},
        {"CTRL + arrows", "turn the camera, as CTRL + right drag that way"},
        {"CTRL + A", "select every unit"},
        {"CTRL + F", "search by name"},
        {"CTRL + E", "export reports"},
        {"L", "show or hide the unit names in the scene"},
        {"F1", "show or hide this list"},
        {"F12", "save a picture of the window in the working directory"},
    };
    return rows;
}

void DrawKeysWindow(KeysPanel& panel) {
    if (!panel.open) {
        return;
    }
    // Applies only on the window's first appearance in a run, so a position the user drags it to
    // is kept.
    ImGui::SetNextWindowPos(ImVec2(320.0f, 180.0f), ImGuiCond_FirstUseEver);
    // The close button clears panel.open; this frame still draws in full and the next returns
    // early.
    ImGui::Begin("Keys", &panel.open,
                 ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse |
                     ImGuiWindowFlags_NoSavedSettings);
    // A column as wide as the longest key, so the window can fit its width to the text.
    float keysWidth = 0.0f;
    for (const KeyHelp& row : keyHelp()) {
        keysWidth = std::max(keysWidth, ImGui::CalcTextSize(row.keys).x);
    }
    // SameLine counts from the window's left edge, so the cursor's start is included: 8 + 90 + 2 *
    // 8 gives 114.
    const float doesX = ImGui::GetCursorPosX() + keysWidth + 2.0f * ImGui::GetStyle().ItemSpacing.x;
    for (const KeyHelp& row : keyHelp()) {
        ImGui::TextUnformatted(row.keys);
        ImGui::SameLine(doesX);
        ImGui::TextUnformatted(row.does);
    }
    ImGui::End();
}
