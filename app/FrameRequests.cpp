/*
 * Applies one frame's requests to the state behind the targets: repainted spheres, the camera, the
 * current unit and two window flags. A null pointer or false flag asks for nothing.
 */
#include "app/FrameRequests.h"

#include "panels/FilterWindow.h"
#include "panels/UnitDataWindow.h"
#include "scene/OrbitCamera.h"
#include "scene/SpherePainting.h"

void applyPanelRequests(const PanelRequests& requests, const RequestTargets& targets) {
    for (const SphereRepaint& repaint : requests.repaint) {
        SphereState state;
        state.selected = repaint.selected;
        paintSphere(repaint.unit->sceneNode, *targets.textures, state);
    }
    if (requests.flyTo != nullptr) {
        FlyToUnit(*targets.camera, requests.flyTo);
    }
    if (requests.showInUnitData != nullptr) {
        targets.pointer->CurrentUnit = requests.showInUnitData;
        targets.unitData->open = true;
    }
}

// Requests here only open the unit data or hide the results; a false flag leaves either as it was.
void applyPickRequests(const PickRequests& requests, const RequestTargets& targets) {
    if (requests.openUnitData) {
        targets.unitData->open = true;
    }
    if (requests.hideFilterResults) {
        targets.filter->resultsShown = false;
    }
}
