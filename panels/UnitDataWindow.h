#pragma once

struct Node;

struct UnitDataPanel {
    bool open = false;
    // Highlighted row of the field table (0 to 10), -1 for none; kept when another unit is shown.
    int selectedRow = -1;
};

// "Unit Data": the eleven fields of currentUnit (null: "Select a Unit"), built anew every frame.
void DrawUnitDataWindow(UnitDataPanel& panel, const Node* currentUnit);
