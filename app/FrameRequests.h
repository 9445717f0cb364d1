#pragma once

// Carries out what the windows and the scene mouse handling asked for, at the point of the frame where
// they asked.

#include "panels/PanelRequests.h"
#include "scene/Picking.h"

struct ColourTextures;
struct FilterPanel;
struct OrbitCamera;
struct UnitDataPanel;

void applyPanelRequests(const PanelRequests& requests, const ColourTextures& textures, OrbitCamera& camera);
void applyPickRequests(const PickRequests& requests, UnitDataPanel& unitData, FilterPanel& filter);
