#include "app/FrameRequests.h"

#include "panels/FilterWindow.h"
#include "panels/UnitDataWindow.h"
#include "scene/OrbitCamera.h"
#include "scene/SpherePainting.h"

void applyPanelRequests(const PanelRequests& requests, const ColourTextures& textures, OrbitCamera& camera) {
    for (const SphereRepaint& repaint : requests.repaint) {
        SphereState state;
        state.selected = repaint.selected;
        paintSphere(repaint.unit->sceneNode, textures, state);
    }
    if (requests.flyTo != nullptr) {
        FlyToUnit(camera, requests.flyTo);
    }
}

void applyPickRequests(const PickRequests& requests, UnitDataPanel& unitData, FilterPanel& filter) {
    if (requests.openUnitData) {
        unitData.open = true;
    }
    if (requests.hideFilterResults) {
        filter.resultsShown = false;
    }
}
