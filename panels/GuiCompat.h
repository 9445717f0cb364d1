#pragma once

// Stand-ins for what this Dear ImGui generation dropped.

#include <imgui.h>

// Draws the borders of the window begun inside its scope and of that window's framed items, the way the
// old per-window border flag did. Construct it before ImGui::Begin and let it end after ImGui::End.
class ShowBorders {
  public:
    ShowBorders() {
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, 1.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
    }
    ShowBorders(const ShowBorders&) = delete;
    ShowBorders& operator=(const ShowBorders&) = delete;
    ~ShowBorders() { ImGui::PopStyleVar(3); }
};

// Width of the current window's content region.
inline float windowContentRegionWidth() {
    return ImGui::GetWindowContentRegionMax().x - ImGui::GetWindowContentRegionMin().x;
}
