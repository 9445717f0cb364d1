#pragma once

#include "model/UnitFields.h"

// The eleven label and value rows of one unit inside two columns: each label is a selectable spanning
// both columns, highlighted when its index is `selectedRow`; a click moves the highlight there.
void DrawUnitFieldRows(const UnitFieldTexts& values, int& selectedRow);
