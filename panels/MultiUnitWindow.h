#pragma once

#include "model/UnitFields.h"

#include <vector>

struct Selection;

struct MultiUnitPanel {
    bool open = false;
    // Rebuild `rows` from the Selection at the next draw ("Update", or "Details" in the summary).
    bool refreshPending = false;
    // Snapshot of the Selection at the last rebuild: row k holds the texts of its k-th unit, money with "$".
    std::vector<UnitFieldTexts> rows;
    int selectedRow = -1;
};

// "Multi Unit data": the table of `rows`, rebuilt only when a refresh is pending.
void DrawMultiUnitWindow(MultiUnitPanel& panel, const Selection& selection);
