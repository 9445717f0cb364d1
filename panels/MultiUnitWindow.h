#pragma once

#include "model/UnitFields.h"

#include <array>
#include <vector>

struct Node;
struct Selection;

// Rows a frame adds to the table; a selection of the default table size is shown whole in its first frame.
constexpr size_t MULTI_UNIT_ROWS_PER_FRAME = 10000;

struct MultiUnitPanel {
    bool open = false;
    // Rebuild `rows` from the Selection at the next draw ("Update", or "Details" in the summary).
    bool refreshPending = false;
    // Snapshot of the Selection at the last rebuild: row k holds the texts of its k-th unit, money with "$".
    std::vector<UnitFieldTexts> rows;
    // The units of a rebuild still under way: a large selection gets its rows MULTI_UNIT_ROWS_PER_FRAME at a
    // time, so no frame waits for all of them.
    std::vector<const Node*> pendingUnits;
    int selectedRow = -1;
    // Column widths wide enough for the texts of the last rebuild, applied at the next draw; the user may
    // resize the columns afterwards.
    std::array<float, UNIT_FIELD_COUNT> columnWidths{};
    bool columnWidthsPending = false;
    // The window was drawn in the previous frame; a window opened anew comes to the front, and so does an
    // open one asked for again.
    bool drawnLastFrame = false;
    bool bringToFront = false;
};

// Widths that show each column's header and texts whole, up to a cap for long descriptions.
std::array<float, UNIT_FIELD_COUNT> fittingColumnWidths(const std::vector<UnitFieldTexts>& rows);

// "Multi Unit data": the table of `rows`, rebuilt only when a refresh is pending.
void DrawMultiUnitWindow(MultiUnitPanel& panel, const Selection& selection);
