#pragma once

#include "model/Node.h"
#include "support/ImGuiHarness.h"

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

// The child window of `parent` that BeginChild(name) made, or null.
inline ImGuiWindow* findChildWindow(const char* parent, const char* name) {
    const ImGuiWindow* window = ImGui::FindWindowByName(parent);
    const std::string prefix = std::string(parent) + "/" + name + "_";
    for (ImGuiWindow* child : window->DC.ChildWindows) {
        if (std::string(child->Name).rfind(prefix, 0) == 0) {
            return child;
        }
    }
    return nullptr;
}

// The id Dear ImGui gives a label, or pushes for an index, below the id `seed`.
inline ImGuiID idUnder(ImGuiID seed, const char* label) {
    return ImHashStr(label, 0, seed);
}
inline ImGuiID idUnder(ImGuiID seed, int index) {
    return ImHashData(&index, sizeof index, seed);
}

// Hovers each point in turn, one frame each, and returns the first point over the item with this id, or
// (-1, -1) when none is.
template <typename Draw>
ImVec2 sweepFor(ImGuiHarness& harness, ImGuiID id, Draw draw, const std::vector<ImVec2>& points) {
    for (const ImVec2& point : points) {
        harness.mouse = point;
        harness.frame(draw);
        if (ImGui::GetCurrentContext()->HoveredId == id) {
            return point;
        }
    }
    return ImVec2(-1.0f, -1.0f);
}

// Sweeps two columns of the window (at its left edge and one indent in) from top to bottom for the item.
template <typename Draw>
ImVec2 locateItem(ImGuiHarness& harness, const char* windowName, ImGuiID id, Draw draw) {
    const ImGuiWindow* window = ImGui::FindWindowByName(windowName);
    std::vector<ImVec2> points;
    for (float x : {20.0f, 45.0f}) {
        for (float y = 2.0f; y < window->Size.y; y += 3.0f) {
            points.emplace_back(window->Pos.x + x, window->Pos.y + y);
        }
    }
    return sweepFor(harness, id, draw, points);
}

// Sweeps the window from left to right at height y for the item.
template <typename Draw>
ImVec2 locateItemOnLine(ImGuiHarness& harness, const char* windowName, float y, ImGuiID id, Draw draw) {
    const ImGuiWindow* window = ImGui::FindWindowByName(windowName);
    std::vector<ImVec2> points;
    for (float x = 2.0f; x < window->Size.x; x += 4.0f) {
        points.emplace_back(window->Pos.x + x, y);
    }
    return sweepFor(harness, id, draw, points);
}
