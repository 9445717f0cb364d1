#include "scene/Layout.h"

#include "scene/CUnitSphereSceneNode.h"
#include "scene/ColourTextures.h"
#include "scene/SingleTrigonometry.h"

#include <irrlicht.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

using namespace irr;

namespace {

constexpr float PI_F = 3.1415927f;
constexpr float HALF_PI_F = 1.5707964f;
constexpr float TWO_PI_F = 6.2831855f;

int floorToInt(float value) {
    return static_cast<int>(std::floor(static_cast<double>(value)));
}

// Pushes a child that has children of its own further out, so that its subtree has room.
float spreadFactor(const Node* child) {
    if (child->childCount >= 9) {
        return static_cast<float>(std::rand() % 11 + 5);
    }
    if (child->childCount >= 1) {
        return static_cast<float>(std::rand() % 2 + 3);
    }
    return 1.0f;
}

} // namespace

int RingCapacity(float elevation, float ringRadius) {
    const float angle = PI_F - ((PI_F - elevation) + HALF_PI_F);
    const float quotient = singleCos(angle) * ringRadius * TWO_PI_F / ARC_SPACING;
    // At 180 degrees the cosine is a tiny negative number: floor gives -1, so the point below holds one.
    return static_cast<int>(std::fabs(std::floor(static_cast<double>(quotient))));
}

int LatitudeSteps(float ringRadius) {
    return floorToInt(ringRadius * LATITUDE_SPAN / ARC_SPACING);
}

int TotalCapacity(float ringRadius) {
    const int steps = LatitudeSteps(ringRadius);
    const float step = LATITUDE_SPAN / static_cast<float>(steps);
    float elevation = FIRST_LATITUDE;
    int total = 0;
    for (int k = 0; k <= steps; ++k) {
        total += RingCapacity(elevation, ringRadius);
        elevation += step;
    }
    return total;
}

float RingRadiusFor(int childCount) {
    float ringRadius = INITIAL_RING_RADIUS;
    while (childCount > TotalCapacity(ringRadius)) {
        ringRadius += RING_RADIUS_INCREMENT;
    }
    return ringRadius;
}

bool CreateUnitSphere(Node* unit, scene::ISceneManager* smgr, const core::vector3df& position,
                      video::ITexture* texture, SphereDetail detail) {
    scene::ISceneNode* sphere = nullptr;
    if (detail == SphereDetail::Full) {
        sphere =
            smgr->addSphereSceneNode(UNIT_SPHERE_RADIUS, UNIT_SPHERE_POLY_COUNT, nullptr, unit->id, position,
                                     core::vector3df(0.0f, 0.0f, 0.0f), core::vector3df(1.0f, 1.0f, 1.0f));
    } else {
        sphere = new CUnitSphereSceneNode(smgr->getRootSceneNode(), smgr, unit->id, position);
        sphere->drop();
    }
    unit->sceneNode = sphere;
    if (sphere == nullptr) {
        return false;
    }
    sphere->setPosition(position);
    paintSphere(sphere, texture);
    sphere->setMaterialFlag(video::EMF_LIGHTING, true);
    sphere->setMaterialFlag(video::EMF_NORMALIZE_NORMALS, true);
    video::SMaterial& material = sphere->getMaterial(0);
    material.Shininess = 50.0f;
    material.SpecularColor = video::SColor(0xFF969696);
    return true;
}

namespace {

// A unit being laid out, with what the placement of its next child needs.
struct Placement {
    Node* unit;
    core::vector3df centre;
    float polarStep;
    int ringIndex;
    int next;
};

// Places the unit's own sphere and starts on its children.
Placement enterUnit(Node* unit, scene::ISceneManager* smgr, const SphereStyle& style,
                    const core::vector3df& centre, const core::vector3df& position) {
    unit->ringRadius = RingRadiusFor(unit->childCount);
    unit->elevation = FIRST_LATITUDE;

    if (unit->sceneNode == nullptr) {
        CreateUnitSphere(unit, smgr, position, style.plainTexture, style.detail);
    } else {
        // Reached again through another parent: the one sphere follows the later placement.
        unit->sceneNode->setPosition(position);
    }

    const float span = PI_F - unit->elevation;
    const int steps = floorToInt(span * unit->ringRadius / ARC_SPACING);
    return Placement{unit, centre, span / static_cast<float>(steps), 0, 0};
}

// Where the parent's next child goes; moves the parent's ring on as needed.
core::vector3df nextChildPosition(Placement& placement) {
    Node* unit = placement.unit;
    const int childCount = unit->childCount;
    Node* child = unit->children[placement.next];
    float distance = unit->ringRadius;
    const int capacity = RingCapacity(unit->elevation, unit->ringRadius);
    const int spread = std::min(childCount, capacity);
    // Taken before the wrap, so the child that opens a ring points the same way as azimuth 0.
    unit->azimuth = static_cast<float>(placement.ringIndex) * (TWO_PI_F / static_cast<float>(spread));
    if (placement.ringIndex >= capacity) {
        unit->elevation = unit->elevation + placement.polarStep;
        placement.ringIndex = 0;
    }
    distance = distance * spreadFactor(child);

    const float horizontal = singleSin(unit->elevation) * distance;
    core::vector3df childPosition;
    childPosition.X = singleCos(unit->azimuth) * horizontal + placement.centre.X;
    childPosition.Z = singleSin(unit->azimuth) * horizontal + placement.centre.Z;
    childPosition.Y = singleCos(unit->elevation) * distance + placement.centre.Y;
    return childPosition;
}

// Once a child's whole subtree is placed: a leaf is drawn smaller.
void finishChild(Placement& placement) {
    Node* child = placement.unit->children[placement.next];
    if (child->childCount == 0 && child->sceneNode != nullptr) {
        child->sceneNode->setScale(core::vector3df(LEAF_SCALE, LEAF_SCALE, LEAF_SCALE));
    }
    ++placement.ringIndex;
    ++placement.next;
}

} // namespace

void LayoutUnit(Node* unit, scene::ISceneManager* smgr, const SphereStyle& style, core::vector3df centre,
                core::vector3df position) {
    // Depth first with a stack of its own, as a chain of units is as deep as the table is long.
    std::vector<Placement> path{enterUnit(unit, smgr, style, centre, position)};
    while (true) {
        Placement& placement = path.back();
        if (placement.next < placement.unit->childCount) {
            Node* child = placement.unit->children[placement.next];
            const core::vector3df childPosition = nextChildPosition(placement);
            path.push_back(enterUnit(child, smgr, style, childPosition, childPosition));
            continue;
        }
        path.pop_back();
        if (path.empty()) {
            return;
        }
        finishChild(path.back());
    }
}
