#pragma once

// Carries out what the windows and the scene mouse handling asked for, at the point of the frame where
// they asked.

#include "panels/PanelRequests.h"
#include "scene/Picking.h"

struct ColourTextures;
struct FilterPanel;
struct OrbitCamera;
struct UnitDataPanel;

// The state the requests change.
struct RequestTargets {
    ColourTextures* textures = nullptr;
    OrbitCamera* camera = nullptr;
    PointerState* pointer = nullptr;
    UnitDataPanel* unitData = nullptr;
    FilterPanel* filter = nullptr;
};

void applyPanelRequests(const PanelRequests& requests, const RequestTargets& targets);
void applyPickRequests(const PickRequests& requests, const RequestTargets& targets);
