#pragma once

#include "model/Node.h"

#include <vector3d.h>

namespace irr {
namespace video {
class ITexture;
} // namespace video
namespace scene {
class ISceneManager;
}
} // namespace irr

// Children are spread over the lower part of a sphere around their parent, on circles of latitude from
// 103 degrees (measured from +Y) down to straight below, 20 units apart along each circle. The evaluation
// order and precisions below are part of the result: they decide the capacity of the rings near 180 degrees.

constexpr float INITIAL_RING_RADIUS = 21.0f;
constexpr float RING_RADIUS_INCREMENT = 1.0f;
constexpr float ARC_SPACING = 20.0f;
constexpr float FIRST_LATITUDE = 1.7976892f;
constexpr float LATITUDE_SPAN = 1.3439035f;
constexpr float LEAF_SCALE = 0.5f;
constexpr float UNIT_SPHERE_RADIUS = 10.0f;
constexpr int UNIT_SPHERE_POLY_COUNT = 50;

// Children that fit on the circle of latitude `elevation` of a sphere of radius `ringRadius`.
int RingCapacity(float elevation, float ringRadius);
// How many polar steps lead from the first latitude to 180 degrees; there is one ring more than steps.
int LatitudeSteps(float ringRadius);
// Children that fit on all rings together.
int TotalCapacity(float ringRadius);
// The smallest ring radius, growing from 21 in steps of 1, whose rings hold `childCount` children.
float RingRadiusFor(int childCount);

enum class SphereDetail {
    // Unit spheres drawn together, each as finely as its size on screen needs (CUnitSphereSceneNode).
    Adaptive,
    // Irrlicht's own 50-segment sphere node for every unit, one draw each: the reference look, but slow.
    Full,
};

// What the layout gives every new sphere.
struct SphereStyle {
    // Shared by all spheres until they are painted otherwise.
    irr::video::ITexture* plainTexture = nullptr;
    SphereDetail detail = SphereDetail::Adaptive;
};

// Gives the unit its sphere at `position` with the texture; false when the scene manager made no node.
bool CreateUnitSphere(Node* unit, irr::scene::ISceneManager* smgr, const irr::core::vector3df& position,
                      irr::video::ITexture* texture, SphereDetail detail = SphereDetail::Adaptive);

// Places the unit's sphere at `position` and all its descendants around `centre`, depth first.
// Children with children of their own are pushed out by a factor from rand(), drawn in pre-order.
void LayoutUnit(Node* unit, irr::scene::ISceneManager* smgr, const SphereStyle& style,
                irr::core::vector3df centre, irr::core::vector3df position);
