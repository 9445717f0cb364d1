#pragma once

#include "model/Node.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A handful of unit records for panel tests, each with its own details unless told otherwise.
struct Units {
    Node& add(uint32_t id, const std::string& name) {
        Node& unit = *nodes.emplace_back(std::make_unique<Node>());
        unit.id = static_cast<int32_t>(id);
        unit.details = std::make_unique<UnitDetails>();
        unit.details->id = id;
        unit.details->name = name;
        return unit;
    }
    Node& addWithoutDetails(int32_t id) {
        Node& unit = *nodes.emplace_back(std::make_unique<Node>());
        unit.id = id;
        return unit;
    }
    // The unit table over the records, in the order they were added.
    std::vector<Node*> table() const {
        std::vector<Node*> pointers;
        for (const auto& node : nodes) {
            pointers.push_back(node.get());
        }
        return pointers;
    }

    std::vector<std::unique_ptr<Node>> nodes;
};

inline bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Screen position inside row `row` of the selectable rows that start at the top of the window's content.
inline ImVec2 rowPosition(const char* windowName, int row) {
    const ImGuiWindow* window = ImGui::FindWindowByName(windowName);
    const float rowHeight = ImGui::GetFontSize() + ImGui::GetStyle().ItemSpacing.y;
    return ImVec2(window->DC.CursorStartPos.x + 10.0f, window->DC.CursorStartPos.y + rowHeight * row + 5.0f);
}

// Screen position on the first item of the window's content.
inline ImVec2 firstItemPosition(const char* windowName) {
    return rowPosition(windowName, 0);
}

// Screen position on the last item of the window's content, when it is a button or frame of the default
// height.
inline ImVec2 lastItemPosition(const char* windowName) {
    const ImGuiWindow* window = ImGui::FindWindowByName(windowName);
    return ImVec2(window->DC.CursorStartPos.x + 10.0f, window->DC.CursorMaxPos.y - 8.0f);
}
