#pragma once

// What a window asks the frame loop to do to the scene. The frame loop applies it right after drawing the
// window, so a window needs only the data it shows.

#include <vector>

namespace irr::scene {
class ISceneNode;
}
struct Node;

// A sphere to paint again, as a member of the selection or as a plain unit.
struct SphereRepaint {
    Node* unit = nullptr;
    bool selected = false;
};

struct PanelRequests {
    // The sphere the camera flies to; when a window asks for several in one frame, the last one wins.
    irr::scene::ISceneNode* flyTo = nullptr;
    // The unit "Unit Data" opens on, as after a click on its sphere.
    Node* showInUnitData = nullptr;
    // In this order.
    std::vector<SphereRepaint> repaint;
};
