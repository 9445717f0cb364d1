#include "scene/Layout.h"

#include "scene/CUnitSphereSceneNode.h"
#include "scene/ColourTextures.h"
#include "scene/SingleTrigonometry.h"

#include <irrlicht.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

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

void LayoutUnit(Node* unit, scene::ISceneManager* smgr, const SphereStyle& style, core::vector3df centre,
                core::vector3df position) {
    const int childCount = unit->childCount;
    unit->ringRadius = RingRadiusFor(childCount);
    unit->elevation = FIRST_LATITUDE;

    if (unit->sceneNode == nullptr) {
        CreateUnitSphere(unit, smgr, position, style.plainTexture, style.detail);
    } else {
        // Reached again through another parent: the one sphere follows the later placement.
        unit->sceneNode->setPosition(position);
    }

    const float span = PI_F - unit->elevation;
    const int steps = floorToInt(span * unit->ringRadius / ARC_SPACING);
    const float polarStep = span / static_cast<float>(steps);
    int ringIndex = 0;

    for (int j = 0; j < childCount; ++j) {
        Node* child = unit->children[j];
        float distance = unit->ringRadius;
        const int capacity = RingCapacity(unit->elevation, unit->ringRadius);
        const int spread = std::min(childCount, capacity);
        // Taken before the wrap, so the child that opens a ring points the same way as azimuth 0.
        unit->azimuth = static_cast<float>(ringIndex) * (TWO_PI_F / static_cast<float>(spread));
        if (ringIndex >= capacity) {
            unit->elevation = unit->elevation + polarStep;
            ringIndex = 0;
        }
        distance = distance * spreadFactor(child);

        const float horizontal = singleSin(unit->elevation) * distance;
        core::vector3df childPosition;
        childPosition.X = singleCos(unit->azimuth) * horizontal + centre.X;
        childPosition.Z = singleSin(unit->azimuth) * horizontal + centre.Z;
        childPosition.Y = singleCos(unit->elevation) * distance + centre.Y;

        LayoutUnit(child, smgr, style, childPosition, childPosition);

        if (child->childCount == 0 && child->sceneNode != nullptr) {
            child->sceneNode->setScale(core::vector3df(LEAF_SCALE, LEAF_SCALE, LEAF_SCALE));
        }
        ++ringIndex;
    }
}
