#pragma once

#include <imgui.h>

// The drag in progress on one tab strip, kept by the strip's owner from frame to frame.
struct TabDragState {
    // Position in the tab order of the dragged tab, -1 while none is.
    int dragIndex = -1;
    ImVec2 dragSize{0.0f, 0.0f};
    // Places the floating copy so that it starts exactly over the tab and then follows the mouse.
    ImVec2 dragOffset{0.0f, 0.0f};
};

// A row of tabs drawn as buttons at the cursor of the current window, wrapping when the window is too
// narrow. A click selects a tab (the selected one is dimmed), dragging a tab onto another swaps them and a
// middle click closes a tab for good. tabOrder[j] is the label index shown at position j, -1 once closed;
// selectedTab is a label index, -1 for none. Call once per frame between Begin and End.
void TabStrip(int tabCount, const char* const tabLabels[], int tabOrder[], int& selectedTab,
              TabDragState& tabDrag);
