/*
 * Draws a wrapping row of tab buttons and turns clicks, drags and middle clicks into changes of
 * the caller's tab order, selection and drag state. One pass over the order draws the buttons and
 * gathers the frame's events; the drag, the swap and the selection are settled after it, so
 * neither the selection nor the positions shift during the pass. A drop is seen in the first frame
 * in which the drag is over while dragIndex still holds the tab, which is why that state must
 * outlive the frame.
 */
#include "panels/TabStrip.h"

#include <utility>

namespace {

constexpr int MOVE_CURSOR = ImGuiMouseCursor_ResizeAll;

ImVec4 scaled(const ImVec4& colour, float red, float green, float blue, float alpha) {
    return ImVec4(colour.x * red, colour.y * green, colour.z * blue, colour.w * alpha);
}

// Rejects -1 as well, the value that stands for no tab and no drag.
bool isPosition(int index, int tabCount) {
    return index >= 0 && index < tabCount;
}

void drawFloatingCopy(const TabDragState& tabDrag, const char* label, const ImVec4& buttonColour,
                      const ImVec4& textColour) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 window = ImGui::GetWindowPos();
    const ImVec2 mouse = ImGui::GetMousePos();
    const ImVec2 topLeft(window.x + mouse.x - tabDrag.dragOffset.x - tabDrag.dragSize.x / 2.0f,
                         window.y + mouse.y - tabDrag.dragOffset.y - tabDrag.dragSize.y / 2.0f);
    const ImVec2 bottomRight(topLeft.x + tabDrag.dragSize.x, topLeft.y + tabDrag.dragSize.y);
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    drawList->AddRectFilled(topLeft, bottomRight,
                            ImGui::ColorConvertFloat4ToU32(scaled(buttonColour, 1.0f, 1.0f, 1.0f, 0.65f)),
                            style.FrameRounding, ImDrawFlags_RoundCornersAll);
    drawList->AddText(ImVec2(topLeft.x + style.FramePadding.x, topLeft.y + style.FramePadding.y),
                      ImGui::ColorConvertFloat4ToU32(scaled(textColour, 1.0f, 1.0f, 1.0f, 0.65f)), label);
    ImGui::SetMouseCursor(MOVE_CURSOR);
}

// A drag of the tab at `position` taken up with the pointer at `pointer`. The offset places the floating
// copy exactly over the tab, shifted by however far the pointer has moved since.
TabDragState dragStart(int position, const ImVec2& buttonSize, const ImVec2& pointer, const ImVec2& cursor,
                       float lineWidth) {
    TabDragState drag;
    drag.dragIndex = position;
    drag.dragSize = buttonSize;
    // At this point lineWidth is the button's right edge within the window. With the window at x
    // 100, a button 50 wide ending at 58, no scrolling and the pointer at 130, the offset is 130 +
    // 25 - 58 = 97; drawFloatingCopy then starts at 100 + 130 - 97 - 25 = 108, the button's own
    // left edge.
    drag.dragOffset = ImVec2(pointer.x + buttonSize.x / 2.0f - lineWidth + ImGui::GetScrollX(),
                             pointer.y + buttonSize.y / 2.0f - cursor.y + ImGui::GetScrollY());
    return drag;
}

} // namespace

void TabStrip(int tabCount, const char* const tabLabels[], int tabOrder[], int& selectedTab,
              TabDragState& tabDrag) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec4 button = style.Colors[ImGuiCol_Button];
    const ImVec4 buttonHovered = style.Colors[ImGuiCol_ButtonHovered];
    const ImVec4 text = style.Colors[ImGuiCol_Text];
    const ImVec4 dimButton = scaled(button, 1.0f, 1.0f, 1.0f, 0.5f);
    const ImVec4 dimHovered = scaled(buttonHovered, 1.0f, 1.0f, 1.0f, 0.5f);
    const ImVec4 dimText = scaled(text, 0.8f, 0.8f, 0.6f, 0.8f);
    // The style is held by reference, so the line widths summed below already count this spacing
    // of 1.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(1.0f, 1.0f));

    if (!isPosition(selectedTab, tabCount)) {
        selectedTab = -1;
    }
    const float usableWidth = ImGui::GetWindowWidth() - style.WindowPadding.x -
                              (ImGui::GetScrollMaxY() > 0.0f ? style.ScrollbarSize : 0.0f);
    const bool middleReleased = ImGui::IsMouseReleased(ImGuiMouseButton_Middle);
    const bool dragging = ImGui::IsMouseDragging(ImGuiMouseButton_Left, 2.0f);
    const ImVec2 pressedAt = ImGui::GetIO().MouseClickedPos[ImGuiMouseButton_Left];
    TabDragState pressedTab;
    TabDragState passedTab;

    int newSelection = selectedTab;
    int dropTarget = -1;
    int closedTab = -1;
    float lineWidth = 0.0f;
    for (int position = 0; position < tabCount; ++position) {
        const int tab = tabOrder[position];
        // A closed tab leaves a hole in the order, so the positions of the others, dragIndex
        // included, stay valid.
        if (tab == -1) {
            continue;
        }
        // Zero means that no button stands on the current line yet. Otherwise the next button is
        // measured before it is drawn: 58 used, 1 spacing, 30 text and twice 4 padding make 97,
        // which stays on the line at a usable width of 100 but wraps at 90.
        if (lineWidth > 0.0f) {
            lineWidth +=
                style.ItemSpacing.x + ImGui::CalcTextSize(tabLabels[tab]).x + 2.0f * style.FramePadding.x;
            if (lineWidth > usableWidth) {
                lineWidth = 0.0f;
            } else {
                ImGui::SameLine();
            }
        }
        const bool dimmed = tab == selectedTab;
        if (dimmed) {
            ImGui::PushStyleColor(ImGuiCol_Button, dimButton);
            ImGui::PushStyleColor(ImGuiCol_ButtonActive, dimButton);
            ImGui::PushStyleColor(ImGuiCol_ButtonHovered, dimHovered);
            ImGui::PushStyleColor(ImGuiCol_Text, dimText);
        }
        // The label index as ID keeps tabs with equal labels apart and stays with a tab when it
        // changes position.
        ImGui::PushID(tab);
        if (ImGui::Button(tabLabels[tab])) {
            newSelection = tab;
        }
        ImGui::PopID();
        if (dimmed) {
            ImGui::PopStyleColor(4);
        }
        const ImVec2 buttonMin = ImGui::GetItemRectMin();
        const ImVec2 buttonMax = ImGui::GetItemRectMax();
        const ImVec2 buttonSize = ImGui::GetItemRectSize();
        if (lineWidth == 0.0f) {
            lineWidth = style.WindowPadding.x + buttonSize.x;
        }
        if (dragging && tabDrag.dragIndex == -1) {
            const ImVec2 cursor = ImGui::GetCursorPos();
            const bool pressedHere = pressedAt.x >= buttonMin.x && pressedAt.y >= buttonMin.y &&
                                     pressedAt.x < buttonMax.x && pressedAt.y < buttonMax.y;
            if (pressedHere) {
                pressedTab = dragStart(position, buttonSize, pressedAt, cursor, lineWidth);
            } else if (passedTab.dragIndex == -1 && ImGui::IsMouseHoveringRect(buttonMin, buttonMax)) {
                passedTab = dragStart(position, buttonSize, ImGui::GetMousePos(), cursor, lineWidth);
            }
        }
        if (ImGui::IsMouseHoveringRect(buttonMin, buttonMax)) {
            // A drop counts only once the button is up, and not on the tab's own position, which
            // would swap it with itself.
            if (!dragging && isPosition(tabDrag.dragIndex, tabCount) && tabDrag.dragIndex != position) {
                dropTarget = position;
            }
            if (middleReleased) {
                closedTab = tab;
                tabOrder[position] = -1;
            }
        }
    }
    // The tab under the pointer when the button went down is the one that moves, however far the pointer
    // travelled before the drag showed; a drag that began beside the tabs picks up the first tab it passes.
    if (dragging && tabDrag.dragIndex == -1) {
        // If neither was found, dragIndex stays -1 and the next frame of the same drag looks
        // again.
        tabDrag = pressedTab.dragIndex != -1 ? pressedTab : passedTab;
    }
    selectedTab = newSelection;

    // A tab closed while it was being dragged has no label left to float.
    if (isPosition(tabDrag.dragIndex, tabCount) && tabOrder[tabDrag.dragIndex] != -1) {
        drawFloatingCopy(tabDrag, tabLabels[tabOrder[tabDrag.dragIndex]], button, text);
    }
    if (dropTarget != -1) {
        // The two tabs trade places and those between stay put: moving position 0 onto 2 turns 0,
        // 1, 2, 3 into 2, 1, 0, 3. The selection is a label index, so it follows its tab.
        std::swap(tabOrder[dropTarget], tabOrder[tabDrag.dragIndex]);
        tabDrag.dragIndex = -1;
    }
    // Also ends a drag released beside the tabs; it has to come after the swap, which still needs
    // dragIndex.
    if (!dragging) {
        tabDrag.dragIndex = -1;
    }
    // With nothing selected and nothing closed both are -1, hence the second test. The first open
    // tab in the order takes over, or none if all are closed.
    if (selectedTab == closedTab && selectedTab >= 0) {
        selectedTab = -1;
        for (int position = 0; position < tabCount; ++position) {
            if (tabOrder[position] != -1) {
                selectedTab = tabOrder[position];
                break;
            }
        }
    }
    ImGui::PopStyleVar();
}
