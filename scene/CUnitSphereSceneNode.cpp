/*
 * Draws crowds of spheres as merged geometry: the scene nodes queue themselves, and a shared batch
 * turns the queue into a few draw calls. A queued sphere gets a look from its size on screen (out
 * of view, point, mesh or flat outline), cached until the view or its placement changes. Looks
 * become members of material groups, and a group's buffers are rebuilt when its member keys differ
 * from those last built. Flat spheres are weighed nearest first against what already covers the
 * screen. render() draws at once or, while held, leaves the drawing to repeated drawShare() calls.
 */
#include "scene/CUnitSphereSceneNode.h"

#include "scene/CGridSceneNode.h"
#include "scene/CoveredScreen.h"
#include "scene/FacingDiscs.h"
#include "scene/Layout.h"
#include "scene/RendererHandOver.h"
#include "scene/ScreenIndex.h"

#include <GL/gl.h>
#include <irrlicht.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

using namespace irr;

namespace {

// The casts from ISceneNode to CUnitSphereSceneNode in the functions below rest on a comparison
// with this type, so no other node class may return it.
const scene::ESCENE_NODE_TYPE ESNT_UNIT_SPHERE =
    static_cast<scene::ESCENE_NODE_TYPE>(MAKE_IRR_ID('u', 's', 'p', 'h'));
constexpr u32 LEVEL_COUNT = std::size(SPHERE_LEVELS);
constexpr u32 FULL_LEVEL = LEVEL_COUNT - 1;
// One past the last entry of SPHERE_LEVELS: it marks a sphere drawn as a point and must not be
// used as an index into that table. rebuild() sorts the points out before it asks meshOf() for a
// mesh.
constexpr u32 POINT_LEVEL = LEVEL_COUNT;
static_assert(SPHERE_LEVELS[FULL_LEVEL].Segments == UNIT_SPHERE_POLY_COUNT &&
              SPHERE_LEVELS[FULL_LEVEL].Rings == UNIT_SPHERE_POLY_COUNT);

constexpr double PI = 3.14159265358979323846;

// Shared by the spheres of all scene managers, and raised when a sphere is made, destroyed or
// really moved.
u64 allPlacements = 0;

// Largest distance of the blown-up outline from the round one, as a share of the radius.
double outlineError(u32 segments) {
    // A polygon of circumradius 1 has its flats at c. Scaled by 2 / (1 + c), its corners stand out
    // as far as its flats sink in, and that distance is the result. With 8 segments c is 0.924 and
    // the error 0.0396, so a sphere of 10 pixels radius is off by about 0.4 pixels.
    const double c = std::cos(PI / segments);
    return (1.0 - c) / (1.0 + c);
}

// Pixels added around a sphere's projected box for the rounding of its placement and its edge's smoothing.
constexpr float DRAWN_MARGIN = 2.0f;

// The loop has no bound of its own. Used for a constant, a segment count that is not in
// SPHERE_LEVELS reads past the table, which a constant expression may not do, so the build stops
// instead of the program going wrong.
constexpr u32 levelWithSegments(u32 segments) {
    u32 level = 0;
    while (SPHERE_LEVELS[level].Segments != segments) {
        ++level;
    }
    return level;
}
constexpr u32 SHINE_LEVEL = levelWithSegments(SHINE_SEGMENTS);

// The hidden triangles of a partly hidden sphere are left out from this many segments on; on a sphere with
// fewer, which is small on screen, weighing them costs more than drawing them.
constexpr u32 WEIGHED_TRIANGLE_SEGMENTS = 16;

// Searches the direct children of the root, so a sphere hanging deeper in the tree is not found
// here. `self` has to be skipped because a sphere under construction is already attached to its
// parent while its Batch member is not yet set. The result is borrowed: no reference is taken.
CUnitSphereBatch* batchOfOthers(scene::ISceneManager* smgr, const scene::ISceneNode* self) {
    for (scene::ISceneNode* child : smgr->getRootSceneNode()->getChildren()) {
        if (child != self && child->getType() == ESNT_UNIT_SPHERE) {
            return static_cast<CUnitSphereSceneNode*>(child)->Batch;
        }
    }
    return nullptr;
}

// Either way the caller ends up owning one reference: a found batch is grabbed, and a new one
// starts with a count of one. The sphere's destructor gives that reference back, so the batch
// lives as long as some sphere uses it.
CUnitSphereBatch* batchOfScene(scene::ISceneManager* smgr, const scene::ISceneNode* self) {
    if (CUnitSphereBatch* batch = batchOfOthers(smgr, self)) {
        batch->grab();
        return batch;
    }
    return new CUnitSphereBatch(smgr);
}

// Runs `set` with texture unit 0 active, the stage of a one-texture material, and then makes the unit
// that was active before active again.
template <typename Set> void onFirstTextureUnit(const Set& set) {
    GLint activeTexture = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    glActiveTexture(GL_TEXTURE0);
    set();
    glActiveTexture(static_cast<GLenum>(activeTexture));
}

// The texture stage that multiplies the lit colour by the stage's constant colour, colour and alpha alike.
constexpr std::pair<GLenum, GLenum> CONSTANT_TINT[] = {
    {GL_TEXTURE_ENV_MODE, GL_COMBINE},  {GL_COMBINE_RGB, GL_MODULATE},
    {GL_SOURCE0_RGB, GL_PRIMARY_COLOR}, {GL_OPERAND0_RGB, GL_SRC_COLOR},
    {GL_SOURCE1_RGB, GL_CONSTANT},      {GL_OPERAND1_RGB, GL_SRC_COLOR},
    {GL_COMBINE_ALPHA, GL_MODULATE},    {GL_SOURCE0_ALPHA, GL_PRIMARY_COLOR},
    {GL_OPERAND0_ALPHA, GL_SRC_ALPHA},  {GL_SOURCE1_ALPHA, GL_CONSTANT},
    {GL_OPERAND1_ALPHA, GL_SRC_ALPHA},
};

} // namespace

// Takes the first texel as the candidate and stops at the first one that differs, so a uniform
// texture is the slow case and is read to its end. There is no colour for a null texture, one that
// cannot be locked, an empty one, or a format of less than 8 bits per texel, for which texelBytes
// is 0.
std::optional<video::SColor> UniformColourOf(video::ITexture* texture) {
    if (texture == nullptr) {
        return std::nullopt;
    }
    const void* texels = texture->lock(video::ETLM_READ_ONLY);
    if (texels == nullptr) {
        return std::nullopt;
    }
    const core::dimension2du size = texture->getSize();
    const video::ECOLOR_FORMAT format = texture->getColorFormat();
    const u32 texelBytes = video::IImage::getBitsPerPixelFromFormat(format) / 8;
    std::optional<video::SColor> colour;
    bool uniform = texelBytes > 0 && size.Width > 0 && size.Height > 0;
    for (u32 y = 0; uniform && y < size.Height; ++y) {
        // Rows are stepped by the pitch, since a row in memory may be longer than Width *
        // texelBytes.
        const u8* row = static_cast<const u8*>(texels) + y * texture->getPitch();
        for (u32 x = 0; uniform && x < size.Width; ++x) {
            video::SColor texel;
            texel.setData(row + x * texelBytes, format);
            if (!colour) {
                colour = texel;
            }
            uniform = texel == *colour;
        }
    }
    // Every path that got a lock comes through here; the early returns above lie before a
    // successful lock.
    texture->unlock();
    return uniform ? colour : std::nullopt;
}

// The solid material multiplies the lit colour by the texture on layer 0. If that texture has one
// colour throughout, multiplying by a constant gives the same picture, which is what groupFor()
// uses this test for. A texture on a further layer rules it out.
bool TextureOnlyTints(const video::SMaterial& material) {
    for (u32 layer = 1; layer < video::MATERIAL_MAX_TEXTURES; ++layer) {
        if (material.getTexture(layer) != nullptr) {
            return false;
        }
    }
    return material.MaterialType == video::EMT_SOLID && material.getTexture(0) != nullptr;
}

// Null when no sphere hangs directly under the root. The caller gets no reference of its own and
// must grab the batch to keep it beyond the life of the spheres.
CUnitSphereBatch* UnitSphereBatchOf(scene::ISceneManager* smgr) {
    return batchOfOthers(smgr, nullptr);
}

// The value itself means nothing; two readings that differ tell that a sphere was made, destroyed
// or moved in between.
u64 UnitSpherePlacements() {
    return allPlacements;
}

// The type test has to come before the casts. The answer is about the batch's current view: a
// sphere whose look was not worked out for it counts as not drawn as a point.
bool DrawnAsPoint(const scene::ISceneNode* node) {
    return node != nullptr && node->getType() == ESNT_UNIT_SPHERE &&
           static_cast<const CUnitSphereSceneNode*>(node)->Batch->drewAsPoint(
               static_cast<const CUnitSphereSceneNode*>(node));
}

// The box is enlarged about its centre in node space first, then transformed, projected and padded
// by DRAWN_MARGIN pixels on each side. `node` must not be null. When projectBox() fails the result
// is false and the margin is not added, so `bounds` is of use only after true.
bool DrawnScreenBounds(const scene::ISceneNode* node, const core::matrix4& viewProjection, float width,
                       float height, ScreenBounds& bounds) {
    core::aabbox3df box = node->getBoundingBox();
    if (node->getType() == ESNT_UNIT_SPHERE) {
        // The coarsest mesh stands out the furthest.
        const core::vector3df centre = box.getCenter();
        static const auto reach = static_cast<f32>(StraddleScale(SPHERE_LEVELS[0].Segments));
        box =
            core::aabbox3df(centre + (box.MinEdge - centre) * reach, centre + (box.MaxEdge - centre) * reach);
    }
    node->getAbsoluteTransformation().transformBoxEx(box);
    if (!projectBox(viewProjection, box, width, height, bounds)) {
        return false;
    }
    bounds = {bounds.left - DRAWN_MARGIN, bounds.top - DRAWN_MARGIN, bounds.right + DRAWN_MARGIN,
              bounds.bottom + DRAWN_MARGIN};
    return true;
}

// A square point covers the area of the sphere's disc when its side is sqrt(pi) times the radius.
// Sides are rounded to half pixels so that many points share a size and can be drawn in one run: a
// radius of 0.8 gives 1.418, rounded to 1.5. Smaller results are raised to 1 so that a far sphere
// does not vanish.
float PointSizeFor(float projectedRadius) {
    const double side = std::sqrt(PI) * projectedRadius;
    return static_cast<float>(std::max(1.0, std::round(side * 2.0) / 2.0));
}

// Irrlicht takes the size of points from the material's Thickness. A draft clears the EAAM_QUALITY
// bits and leaves the other smoothing flags as they were.
video::SMaterial PointRunMaterial(const video::SMaterial& sphereMaterial, float side, bool draft) {
    video::SMaterial material = sphereMaterial;
    material.Thickness = side;
    if (draft) {
        material.AntiAliasing = static_cast<u8>(material.AntiAliasing & ~video::EAAM_QUALITY);
    }
    return material;
}

// Goes up from the coarsest level until the outline's error in pixels is within OUTLINE_TOLERANCE
// or the finest level is reached. A sphere that is large and shiny enough also gets at least
// SHINE_LEVEL and one or more cap rings. lookFor() relies on that: cap rings above 0 tell it to
// turn the pole to the shine instead of the eye.
SSphereMesh SphereMeshFor(float projectedRadius, float shine) {
    u32 level = 0;
    while (level < FULL_LEVEL &&
           projectedRadius * outlineError(SPHERE_LEVELS[level].Segments) > OUTLINE_TOLERANCE) {
        ++level;
    }
    if (projectedRadius < SHINE_RADIUS || shine < SHINE_BRIGHTNESS) {
        return {level, 0, ESphereRim::Half};
    }
    const auto capRings = static_cast<u32>(std::floor(projectedRadius * SHINE_CAP / SHINE_RING_PIXELS));
    return {std::max(level, SHINE_LEVEL), std::clamp(capRings, 1u, SHINE_CAP_RINGS), ESphereRim::Tilted};
}

// Angles from the pole, in radians: first the evenly spaced cap rings up to SHINE_CAP, then even
// steps of at most 2 pi / segments to the rim. With 16 segments, no cap and a half rim, pi / 2 is
// divided by pi / 8, giving four steps and the latitudes 0, pi/8, pi/4, 3pi/8 and pi/2.
std::vector<float> SphereLatitudes(u32 segments, u32 capRings, ESphereRim rim) {
    std::vector<float> latitudes{0.0f};
    const double start = capRings > 0 ? SHINE_CAP : 0.0;
    for (u32 i = 1; i <= capRings; ++i) {
        latitudes.push_back(static_cast<float>(start * i / capRings));
    }
    const double end = rim == ESphereRim::Half     ? PI / 2.0
                       : rim == ESphereRim::Tilted ? PI / 2.0 + SHINE_TILT
                                                   : PI;
    // The small subtraction keeps a quotient that should be whole, but comes out a hair above
    // through rounding, from adding a further ring.
    const auto steps = static_cast<u32>(std::ceil((end - start) / (2.0 * PI / segments) - 1e-6));
    for (u32 i = 1; i <= steps; ++i) {
        latitudes.push_back(static_cast<float>(start + (end - start) * i / steps));
    }
    return latitudes;
}

// Finds the smallest number of corners whose flats sink no deeper than those of the outline. A
// ring near a pole is small, its flats sink little in absolute terms, and it gets by with as few
// as 3; a ring near the equator needs up to `segments`.
u32 RingCorners(u32 segments, float latitude) {
    const double blowUp = StraddleScale(segments);
    // How far, as a share of the radius, the outline's flats sink below the round outline.
    const double outlineSink = blowUp - 1.0;
    const double ringRadius = std::sin(latitude);
    u32 corners = 3;
    while (corners < segments && ringRadius * (1.0 - blowUp * std::cos(PI / corners)) > outlineSink) {
        ++corners;
    }
    return corners;
}

// The pole is the mesh's +Y axis, which PoleTurn() later points at the eye or the shine.
// `latitudes` must begin with 0 and hold at least one ring after it. Indices are 16 bits wide, so
// the corners together must stay within 65536. The caller owns the returned reference.
scene::IMesh* CreateFacingSphereMesh(float radius, u32 segments, const std::vector<float>& latitudes) {
    // A last latitude of pi is the far pole, a single corner and not a ring. The tolerance allows
    // for the latitude having been rounded to float.
    const bool closed = latitudes.back() >= static_cast<float>(PI) - 1e-6f;
    auto* buffer = new scene::SMeshBuffer();
    const auto corner = [&](float latitude, double azimuth) {
        const core::vector3df normal(static_cast<f32>(std::sin(latitude) * std::cos(azimuth)),
                                     static_cast<f32>(std::cos(latitude)),
                                     static_cast<f32>(std::sin(latitude) * std::sin(azimuth)));
        buffer->Vertices.push_back(video::S3DVertex(
            normal * radius, normal, video::SColor(0xFFFFFFFF),
            core::vector2df(static_cast<f32>(azimuth / (2.0 * PI)), static_cast<f32>(latitude / PI))));
    };
    // A corner at the pole, the ring corners of every further ring from azimuth 0 on, and one at the far
    // pole if it is reached.
    const auto rings = static_cast<u32>(latitudes.size()) - (closed ? 2 : 1);
    // Element 0 stays unused, so that a ring has the same number here as in `latitudes`.
    std::vector<u32> corners(rings + 1);
    std::vector<u32> firstCorner(rings + 1);
    corner(0.0f, 0.0);
    for (u32 ring = 1; ring <= rings; ++ring) {
        corners[ring] = RingCorners(segments, latitudes[ring]);
        firstCorner[ring] = static_cast<u32>(buffer->Vertices.size());
        for (u32 i = 0; i < corners[ring]; ++i) {
            corner(latitudes[ring], 2.0 * PI * i / corners[ring]);
        }
    }
    if (closed) {
        corner(static_cast<float>(PI), 0.0);
    }
    // The modulo closes the ring: the corner after the last one is the first again, so no second
    // corner is stored at azimuth 2 pi.
    const auto onRing = [&](u32 ring, u32 i) { return firstCorner[ring] + i % corners[ring]; };
    // Front faces wind as Irrlicht's own sphere's do, seen from outside.
    const auto triangle = [&](u32 a, u32 b, u32 c) {
        buffer->Indices.push_back(static_cast<u16>(a));
        buffer->Indices.push_back(static_cast<u16>(c));
        buffer->Indices.push_back(static_cast<u16>(b));
    };
    for (u32 i = 0; i < corners[1]; ++i) {
        triangle(0, onRing(1, i), onRing(1, i + 1));
    }
    // Between two rings the triangles go round by azimuth, each ending at whichever ring's next corner
    // comes first, so rings of different corners meet without gaps; rings of the same corners make the
    // quads of Irrlicht's sphere.
    for (u32 ring = 1; ring < rings; ++ring) {
        const u32 inner = corners[ring];
        const u32 outer = corners[ring + 1];
        u32 i = 0;
        u32 j = 0;
        // Each pass moves one ring on by one corner, so the band gets inner + outer triangles. For
        // 3 inner and 4 outer corners the steps go outer, inner, outer, inner, outer, outer,
        // inner: seven triangles. Once one ring is used up, the condition below leaves the steps
        // to the other.
        while (i < inner || j < outer) {
            // (j + 1) / outer <= (i + 1) / inner, in whole numbers.
            if (j < outer && (i == inner || (j + 1) * inner <= (i + 1) * outer)) {
                triangle(onRing(ring, i), onRing(ring + 1, j), onRing(ring + 1, j + 1));
                ++j;
            } else {
                triangle(onRing(ring, i), onRing(ring + 1, j), onRing(ring, i + 1));
                ++i;
            }
        }
    }
    // The far pole was added last, hence the last index. The ring's corners are passed in the
    // opposite order to those at the near pole, because this fan is seen from the other side.
    if (closed) {
        for (u32 i = 0; i < corners[rings]; ++i) {
            triangle(static_cast<u32>(buffer->Vertices.size()) - 1, onRing(rings, i + 1), onRing(rings, i));
        }
    }
    buffer->recalculateBoundingBox();
    auto* mesh = new scene::SMesh();
    mesh->addMeshBuffer(buffer);
    // The mesh took its own reference when the buffer was added, so this one is given up.
    buffer->drop();
    mesh->recalculateBoundingBox();
    return mesh;
}

// Sums the specular brightness of the lights at the sphere and takes the peak's direction from the
// strongest single one. An unlit material, or one without shininess, yields the default result.
// Brightness is the strongest colour channel of the light times that of the material times the
// attenuation.
SSphereShine SphereShine(const video::SMaterial& material, const std::vector<video::SLight>& lights,
                         const core::vector3df& centre, float radius, const core::vector3df& eye) {
    SSphereShine shine;
    if (!material.Lighting || material.Shininess <= 0.0f) {
        return shine;
    }
    const video::SColor specular = material.SpecularColor;
    const float reflected =
        static_cast<float>(std::max({specular.getRed(), specular.getGreen(), specular.getBlue()})) / 255.0f;
    const core::vector3df toEye = (eye - centre).normalize();
    float brightest = 0.0f;
    for (const video::SLight& light : lights) {
        float attenuation = 1.0f;
        core::vector3df toLight = -light.Direction;
        if (light.Type != video::ELT_DIRECTIONAL) {
            toLight = light.Position - centre;
            // The distance is measured to the nearest point of the surface, and is 0 for a light
            // inside the sphere. With attenuation factors 1, 0.01 and 0, a light 110 from the
            // centre of a sphere of radius 10 is 100 away, so it weakens by 1 + 1 = 2 and counts
            // half.
            const f32 distance = std::max(0.0f, toLight.getLength() - radius);
            const f32 weakening = light.Attenuation.X + light.Attenuation.Y * distance +
                                  light.Attenuation.Z * distance * distance;
            attenuation = weakening > 0.0f ? 1.0f / weakening : 1.0f;
        }
        const video::SColorf& colour = light.SpecularColor;
        const float brightness = std::max({colour.r, colour.g, colour.b}) * reflected * attenuation;
        if (brightness > brightest) {
            // The shine is brightest where the normal halves the way to the light and to the eye.
            core::vector3df halfway = toLight.normalize() + toEye;
            // With the light straight behind the sphere the two directions cancel out and leave
            // nothing to normalize, so the direction to the eye is used.
            shine.Peak = halfway.getLengthSQ() > 1e-6f ? halfway.normalize() : toEye;
            brightest = brightness;
        }
        shine.Brightness += brightness;
    }
    return shine;
}

// Builds the rotation that goes before `world`, so that world * PoleTurn() carries the mesh's +Y
// axis to `peak`, given in world space. The peak is brought into node space and made unit length,
// since the world's scale changes its length. Two directions at right angles to it complete the
// axes.
core::matrix4 PoleTurn(const core::matrix4& world, const core::vector3df& peak) {
    core::matrix4 inverse;
    world.getInverse(inverse);
    core::vector3df pole = peak;
    inverse.rotateVect(pole);
    pole.normalize();
    // The helper axis must not be nearly parallel to the pole, or too little would be left of it
    // once the pole's share is taken away. A pole of (0, 1, 0) takes X, which makes `front` (0, 0,
    // 1) and the whole turn the identity.
    core::vector3df side =
        std::fabs(pole.X) < 0.9f ? core::vector3df(1.0f, 0.0f, 0.0f) : core::vector3df(0.0f, 0.0f, 1.0f);
    side = (side - pole * side.dotProduct(pole)).normalize();
    // This order of the cross product gives a rotation and not a mirror image; the reverse order
    // would turn the triangles' winding around.
    const core::vector3df front = side.crossProduct(pole);
    core::matrix4 rotation;
    rotation[0] = side.X;
    rotation[1] = side.Y;
    rotation[2] = side.Z;
    rotation[4] = pole.X;
    rotation[5] = pole.Y;
    rotation[6] = pole.Z;
    rotation[8] = front.X;
    rotation[9] = front.Y;
    rotation[10] = front.Z;
    return rotation;
}

CUnitSphereSceneNode::CUnitSphereSceneNode(scene::ISceneNode* parent, scene::ISceneManager* smgr, s32 id,
                                           const core::vector3df& position)
    : ISceneNode(parent, smgr, id, position), Batch(batchOfScene(smgr, this)) {
    ++allPlacements;
}

// The batch must forget the sphere before the reference is given up: the drop may destroy the
// batch, and until dequeue() its queue may still point here.
CUnitSphereSceneNode::~CUnitSphereSceneNode() {
    ++allPlacements;
    Batch->dequeue(this);
    Batch->drop();
}

// Units stand still once laid out; working out every sphere's unchanged transformation again, rotation and
// all, cost each frame of a moving camera a few milliseconds at a hundred thousand units.
void CUnitSphereSceneNode::OnAnimate(u32 timeMs) {
    if (!IsVisible) {
        return;
    }
    // With no animators or children there is nothing else to advance, and under a parent at the
    // identity the absolute transformation depends on the sphere's own position, rotation and
    // scale alone.
    const bool standsAlone = Animators.empty() && Children.empty() && Parent != nullptr &&
                             Parent->getAbsoluteTransformation() == core::IdentityMatrix;
    if (standsAlone && Placed) {
        return;
    }
    ISceneNode::OnAnimate(timeMs);
    // Set only after a full pass. If the sphere gains a child, or its parent leaves the identity,
    // this becomes false, and the first frame after it stands alone again works the transformation
    // out once more.
    Placed = standsAlone;
}

// Here, as in setRotation() and setScale(), Placed has to be cleared, or OnAnimate() would skip
// the sphere and it would stay where it was drawn before.
void CUnitSphereSceneNode::setPosition(const core::vector3df& position) {
    ISceneNode::setPosition(position);
    Placed = false;
}

void CUnitSphereSceneNode::setRotation(const core::vector3df& rotation) {
    ISceneNode::setRotation(rotation);
    Placed = false;
}

void CUnitSphereSceneNode::setScale(const core::vector3df& scale) {
    ISceneNode::setScale(scale);
    Placed = false;
}

// Counts a placement only when the matrix really differs. Placements is part of the key under
// which the look is cached and the merged geometry was built, so a needless increase would rebuild
// buffers for nothing, and a missed one would leave the sphere drawn at its old place.
void CUnitSphereSceneNode::updateAbsolutePosition() {
    const core::matrix4 before = AbsoluteTransformation;
    ISceneNode::updateAbsolutePosition();
    if (AbsoluteTransformation != before) {
        ++Placements;
        ++allPlacements;
    }
}

// The queued() test keeps a sphere that is registered twice in a frame from being drawn twice. The
// base call is made even for a culled sphere, so its children are still registered.
void CUnitSphereSceneNode::OnRegisterSceneNode() {
    if (IsVisible && !Batch->queued(this) && !SceneManager->isCulled(this)) {
        Batch->enqueue(this);
    }
    ISceneNode::OnRegisterSceneNode();
}

// The batch draws the sphere; the node is never registered for rendering on its own.
void CUnitSphereSceneNode::render() {}

const core::aabbox3df& CUnitSphereSceneNode::getBoundingBox() const {
    return Batch->getBoundingBox();
}

// Hands out a writable reference, so a call counts as a possible change, and addMember() then
// looks for the sphere's group again. Code that changes the material later has to call this again:
// a write through a reference kept from before is not noticed.
video::SMaterial& CUnitSphereSceneNode::getMaterial(u32) {
    ++MaterialAccesses;
    return Material;
}

u32 CUnitSphereSceneNode::getMaterialCount() const {
    return 1;
}

scene::ESCENE_NODE_TYPE CUnitSphereSceneNode::getType() const {
    return ESNT_UNIT_SPHERE;
}

scene::ISceneNode* CUnitSphereSceneNode::clone(scene::ISceneNode* newParent,
                                               scene::ISceneManager* newManager) {
    if (newParent == nullptr) {
        newParent = Parent;
    }
    if (newManager == nullptr) {
        newManager = SceneManager;
    }
    // The constructor finds the copy a batch in the new manager's scene, which need not be the one
    // of this sphere.
    auto* copy = new CUnitSphereSceneNode(newParent, newManager, ID, RelativeTranslation);
    copy->cloneMembers(this, newManager);
    copy->Material = Material;
    // With a parent holding a reference, the one from `new` is given up and the parent owns the
    // copy. Without a parent the caller owns it.
    if (newParent != nullptr) {
        copy->drop();
    }
    return copy;
}

// Equal keys mean the same sphere, seen in the same view at the same placement, so geometry built
// for one still serves the other.
bool CUnitSphereBatch::SMemberKey::operator==(const SMemberKey& other) const {
    return Sphere == other.Sphere && LookView == other.LookView && LookPlacement == other.LookPlacement;
}

// Compares what the choice of looks depends on. Of a light that means type, place, attenuation and
// specular colour; its diffuse and ambient colours are left out, as they alter neither the mesh
// nor where its pole points.
bool CUnitSphereBatch::SView::sameAs(const SView& other) const {
    const auto sameLight = [](const video::SLight& a, const video::SLight& b) {
        return a.Type == b.Type && a.Position == b.Position && a.Direction == b.Direction &&
               a.Attenuation == b.Attenuation && a.SpecularColor.r == b.SpecularColor.r &&
               a.SpecularColor.g == b.SpecularColor.g && a.SpecularColor.b == b.SpecularColor.b;
    };
    return ViewProjection == other.ViewProjection && PixelsPerUnit == other.PixelsPerUnit &&
           PointRadius == other.PointRadius && Eye == other.Eye &&
           std::equal(Lights.begin(), Lights.end(), other.Lights.begin(), other.Lights.end(), sameLight);
}

// The batch has no parent: it reaches the renderer when enqueue() registers it, not by a walk
// through the scene tree. Without OpenGL and GLSL no flat material is added here, and drawsFlat()
// then needs the spheres to be drawn as meshes or points.
CUnitSphereBatch::CUnitSphereBatch(scene::ISceneManager* smgr)
    : ISceneNode(nullptr, smgr, -1), Driver(smgr->getVideoDriver()),
      FullMesh(smgr->getGeometryCreator()->createSphereMesh(
          UNIT_SPHERE_RADIUS, SPHERE_LEVELS[FULL_LEVEL].Segments, SPHERE_LEVELS[FULL_LEVEL].Rings)),
      Box(FullMesh->getBoundingBox()) {
    // The merged buffers must be released while the driver still exists.
    Driver->grab();
    setAutomaticCulling(scene::EAC_OFF);
    if (Driver->getDriverType() == video::EDT_OPENGL && Driver->queryFeature(video::EVDF_ARB_GLSL) &&
        Driver->getGPUProgrammingServices() != nullptr) {
        // No shininess is multiplied out below 1: this one takes the material's shininess as it is.
        FlatMaterialType = addFlatMaterialType(0.0f);
    }
}

s32 CUnitSphereBatch::addFlatMaterialType(f32 shininess) {
    return Driver->getGPUProgrammingServices()->addHighLevelShaderMaterial(
        FACING_DISC_VERTEX_SHADER, "main", video::EVST_VS_1_1, FacingDiscPixelShader(shininess).c_str(),
        "main", video::EPST_PS_1_1, nullptr, video::EMT_SOLID);
}

// Shader materials are kept by exact shininess. A failed one is stored as the plain flat material,
// so that the shader is not built again for each draw.
s32 CUnitSphereBatch::flatMaterialTypeFor(f32 shininess) {
    if (!MultipliesShine(shininess)) {
        return FlatMaterialType;
    }
    const auto found = MultipliedShineMaterialTypes.find(shininess);
    if (found != MultipliedShineMaterialTypes.end()) {
        return found->second;
    }
    const s32 type = addFlatMaterialType(shininess);
    return MultipliedShineMaterialTypes.emplace(shininess, type >= 0 ? type : FlatMaterialType).first->second;
}

// Gives back the references taken for the groups' buffers, the facing meshes and the textures. The
// driver goes last, because dropGroup() still needs it to remove hardware buffers.
CUnitSphereBatch::~CUnitSphereBatch() {
    for (SGroup& group : Groups) {
        dropGroup(group);
    }
    for (const auto& [key, mesh] : FacingMeshes) {
        mesh->drop();
    }
    for (const auto& [texture, colour] : TextureColours) {
        texture->drop();
    }
    FullMesh->drop();
    Driver->drop();
}

// The first sphere of a frame registers the batch as a solid node. If the scene manager refuses,
// the sphere is not queued either, since render() would not be called to empty the queue. Marking
// it with FrameCount answers queued() without a search.
void CUnitSphereBatch::enqueue(CUnitSphereSceneNode* sphere) {
    if (Queue.empty() && SceneManager->registerNodeForRendering(this, scene::ESNRP_SOLID) == 0) {
        return;
    }
    sphere->QueuedFrame = FrameCount;
    Queue.push_back(sphere);
}

void CUnitSphereBatch::dequeue(CUnitSphereSceneNode* sphere) {
    // A sphere made later at the same address must not pass for this one, in the order or in the buffers.
    forgetOrder();
    // An emptied Drawn list no longer matches a group that has members, so changed() reports that
    // group and it is built anew.
    for (SGroup& group : Groups) {
        group.Drawn.clear();
    }
    if (queued(sphere)) {
        Queue.erase(std::remove(Queue.begin(), Queue.end(), sphere), Queue.end());
        sphere->QueuedFrame = 0;
    }
}

// Takes a snapshot of camera and lights, and raises ViewCount when it differs from the last one,
// which makes the cached looks stale in one step. Without a camera each call counts as a new view.
// After the call LastView describes the current view, which addFlat() relies on.
CUnitSphereBatch::SView CUnitSphereBatch::enterView() {
    // The camera's own matrices: drivers without a pipeline of their own keep no transforms.
    const scene::ICameraSceneNode* camera = SceneManager->getActiveCamera();
    SView view{};
    if (camera != nullptr) {
        view.Frustum = camera->getViewFrustum();
        view.ViewProjection = camera->getProjectionMatrix();
        view.ViewProjection *= camera->getViewMatrix();
        // Pixels that one unit covers at depth 1. Element 5 of the projection is the cotangent of
        // half the vertical field of view: at 90 degrees it is 1, and a viewport 600 high gives
        // 300. A sphere of radius 10 at depth 100 is then 30 pixels in radius.
        view.PixelsPerUnit =
            camera->getProjectionMatrix()[5] * 0.5f * static_cast<float>(Driver->getViewPort().getHeight());
        view.PointRadius = Draft ? DRAFT_POINT_RADIUS : POINT_RADIUS;
        view.Eye = camera->getAbsolutePosition();
        for (u32 i = 0; i < Driver->getDynamicLightCount(); ++i) {
            view.Lights.push_back(Driver->getDynamicLight(i));
        }
        view.ShadesFlat =
            FlatMaterialType >= 0 && view.Lights.size() == 1 && view.Lights[0].Type == video::ELT_POINT;
    }
    if (camera == nullptr || ViewCount == 0 || !view.sameAs(LastView)) {
        ++ViewCount;
        LastView = view;
        forgetOrder();
    }
    return view;
}

void CUnitSphereBatch::forgetOrder() {
    LastQueue.clear();
    DrawingOrder.clear();
}

void CUnitSphereBatch::render() {
    const SView view = enterView();
    // The order is kept while the same spheres are seen from the same place: meshes nearest first, then the
    // points, which cover a pixel or a few each, and the spheres out of view, in the queue's order.
    if (Queue != LastQueue) {
        DrawingOrder.clear();
        PointsAndUnseen.clear();
        std::vector<float> distances(Queue.size());
        for (u32 i = 0; i < Queue.size(); ++i) {
            const CUnitSphereSceneNode::SLook& look = lookOf(Queue[i], view);
            (look.InView && look.Mesh.Level != POINT_LEVEL ? DrawingOrder : PointsAndUnseen).push_back(i);
            distances[i] = look.EyeDistanceSQ;
        }
        // A stable sort keeps spheres at equal distance in the queue's order, so the member lists
        // come out the same from frame to frame and do not cause a rebuild.
        std::stable_sort(DrawingOrder.begin(), DrawingOrder.end(),
                         [&distances](u32 a, u32 b) { return distances[a] < distances[b]; });
        DrawingOrder.insert(DrawingOrder.end(), PointsAndUnseen.begin(), PointsAndUnseen.end());
        LastQueue = Queue;
    }
    for (SGroup& group : Groups) {
        group.Members.clear();
    }
    MemberOrder.clear();
    SGroup* group = nullptr;
    for (const u32 index : DrawingOrder) {
        addMember(Queue[index], view, group);
    }
    // Raising FrameCount ends the queued mark of all these spheres at once, and the empty queue
    // makes the next sphere register the batch again.
    Queue.clear();
    ++FrameCount;
    // This must come before empty groups are dropped: MemberOrder refers to groups by index, and
    // erasing one moves those behind it.
    buildFlats(true);
    // While held, the frame is only prepared. Sharing starts at the first group, and drawShare()
    // does the drawing from there.
    if (Held) {
        dropEmptyGroups();
        Sharing = SShareProgress{};
        return;
    }
    drawGroups();
}

// Draws the given spheres at once, leaving out nodes of other types, invisible ones and spheres of
// another batch. The groups' members are replaced by these spheres, so a later render() of a
// different set finds its groups changed. A share in progress is given up, because drawGroups()
// resets it. The nodes must not be null.
void CUnitSphereBatch::drawOnly(const std::vector<scene::ISceneNode*>& spheres) {
    const SView view = enterView();
    for (SGroup& group : Groups) {
        group.Members.clear();
    }
    MemberOrder.clear();
    SGroup* group = nullptr;
    for (scene::ISceneNode* node : spheres) {
        if (node->getType() != ESNT_UNIT_SPHERE || !node->isTrulyVisible()) {
            continue;
        }
        auto* sphere = static_cast<CUnitSphereSceneNode*>(node);
        if (sphere->Batch == this) {
            addMember(sphere, view, group);
        }
    }
    // Over a picture that holds the other spheres, none of these is known to be covered.
    buildFlats(false);
    drawGroups();
}

// `group` carries the last sphere's group from call to call, so a run of spheres with the same
// material needs no search. Otherwise the remembered serial is looked up, and only if that group
// is gone or the material may have changed are the materials compared.
void CUnitSphereBatch::addMember(CUnitSphereSceneNode* sphere, const SView& view, SGroup*& group) {
    const CUnitSphereSceneNode::SLook& look = lookOf(sphere, view);
    if (!look.InView) {
        return;
    }
    const bool grouped = sphere->GroupSerial != 0 && sphere->GroupedAccesses == sphere->MaterialAccesses;
    if (!grouped || group == nullptr || group->Serial != sphere->GroupSerial) {
        group = grouped ? groupWithSerial(sphere->GroupSerial) : nullptr;
        if (group == nullptr) {
            // groupFor() may enlarge Groups and move its elements, so a pointer from before is not
            // valid after it; `group` is set anew here. MemberOrder stores indices for the same
            // reason.
            group = &groupFor(sphere->Material);
            sphere->GroupSerial = group->Serial;
            sphere->GroupedAccesses = sphere->MaterialAccesses;
        }
    }
    group->Members.push_back(
        {{sphere, sphere->LookView, sphere->LookPlacement}, look.Mesh, look.Transformation});
    MemberOrder.emplace_back(static_cast<u32>(group - Groups.data()),
                             static_cast<u32>(group->Members.size() - 1));
}

// Vertices are already in world space, hence the identity transform. Within a group the flat
// spheres come first, then the merged meshes, then the points by size. The work is handed over to
// the renderer in pieces as it goes, flat triangles in runs of PRIMITIVES_PER_HANDOVER at most.
void CUnitSphereBatch::drawGroups() {
    Sharing.reset();
    dropEmptyGroups();
    Driver->setTransform(video::ETS_WORLD, core::IdentityMatrix);
    for (SGroup& group : Groups) {
        if (changed(group)) {
            rebuild(group);
        }
        const auto flatTriangles = static_cast<u32>(group.FlatIndices.size() / 3);
        for (u32 first = 0; first < flatTriangles; first += PRIMITIVES_PER_HANDOVER) {
            const u32 count = std::min(PRIMITIVES_PER_HANDOVER, flatTriangles - first);
            drawFlat(group, first, count);
            HandOverToRenderer(Driver, count);
        }
        withGroupMaterial(group, [&] {
            Driver->drawMeshBuffer(group.Buffer);
            HandOverToRenderer(Driver, group.Buffer->getIndexCount() / 3);
            for (const SGroup::SPointRun& run : group.PointRuns) {
                drawPoints(group, run, 0, run.Count);
                HandOverToRenderer(Driver, run.Count);
            }
        });
    }
}

// Continues where the last share stopped, and lowers `budget` by one for each triangle or point.
// With 300 flat and 900 merged triangles, a budget of 1000 draws the 300 and 700 of the merged;
// the next call goes on at merged triangle 700. Returns true when nothing is left to draw, also
// when no share was pending.
bool CUnitSphereBatch::drawShare(u32& budget) {
    Driver->setTransform(video::ETS_WORLD, core::IdentityMatrix);
    while (Sharing && budget > 0 && Sharing->Group < Groups.size()) {
        SGroup& group = Groups[Sharing->Group];
        SShareProgress& progress = *Sharing;
        // A group is rebuilt only before its first primitive. Later on, the counts in `progress`
        // refer to the buffers as they are.
        if (progress.FlatTriangle == 0 && progress.Triangle == 0 && progress.PointRun == 0 &&
            progress.Point == 0 && changed(group)) {
            rebuild(group);
        }
        const auto flatTriangles = static_cast<u32>(group.FlatIndices.size() / 3);
        if (progress.FlatTriangle < flatTriangles) {
            const u32 count = std::min(budget, flatTriangles - progress.FlatTriangle);
            drawFlat(group, progress.FlatTriangle, count);
            progress.FlatTriangle += count;
            budget -= count;
        }
        const u32 triangles = group.Buffer->getIndexCount() / 3;
        withGroupMaterial(group, [&] {
            if (progress.Triangle < triangles) {
                const u32 count = std::min(budget, triangles - progress.Triangle);
                // The buffer as drawMeshBuffer would hand it to the driver, from the share's first triangle.
                Driver->drawVertexPrimitiveList(
                    group.Buffer->getVertices(), group.Buffer->getVertexCount(),
                    static_cast<const u32*>(group.Buffer->getIndexBuffer().pointer()) + 3 * progress.Triangle,
                    count, video::EVT_STANDARD, scene::EPT_TRIANGLES, video::EIT_32BIT);
                progress.Triangle += count;
                budget -= count;
            }
            while (budget > 0 && progress.PointRun < group.PointRuns.size()) {
                const SGroup::SPointRun& run = group.PointRuns[progress.PointRun];
                const u32 count = std::min(budget, run.Count - progress.Point);
                drawPoints(group, run, progress.Point, count);
                progress.Point += count;
                budget -= count;
                if (progress.Point == run.Count) {
                    ++progress.PointRun;
                    progress.Point = 0;
                }
            }
        });
        // Moving on resets the other counts to their starting values. A group with nothing to draw
        // passes through here at once without using up budget.
        if (progress.FlatTriangle == flatTriangles && progress.Triangle == triangles &&
            progress.PointRun == group.PointRuns.size()) {
            progress = SShareProgress{progress.Group + 1};
        }
    }
    // Checked after the loop, so a budget that runs out exactly with the last group still ends the
    // share in this call.
    if (Sharing && Sharing->Group == Groups.size()) {
        Sharing.reset();
    }
    return !Sharing;
}

void CUnitSphereBatch::dropEmptyGroups() {
    for (auto it = Groups.begin(); it != Groups.end();) {
        if (it->Members.empty()) {
            // The group owns its buffer through a plain pointer, so it has to be released before
            // the erase. Spheres that still remember the serial get null from groupWithSerial()
            // and are grouped anew.
            dropGroup(*it);
            it = Groups.erase(it);
        } else {
            ++it;
        }
    }
}

template <typename Draw> void CUnitSphereBatch::withGroupMaterial(const SGroup& group, const Draw& draw) {
    Driver->setMaterial(group.Material);
    if (group.TextureColour) {
        tintWithConstant(*group.TextureColour);
    }
    draw();
    if (group.TextureColour) {
        tintWithTexture();
    }
}

// The group's colour is already in the vertices, put there by addFlat() from FlatTint, so the
// texture layers are cleared. The whole vertex array is passed on, and the piece to draw is picked
// by the start of the indices alone.
void CUnitSphereBatch::drawFlat(const SGroup& group, u32 firstTriangle, u32 count) {
    if (count == 0) {
        return;
    }
    video::SMaterial material = group.Material;
    material.MaterialType = static_cast<video::E_MATERIAL_TYPE>(flatMaterialTypeFor(material.Shininess));
    for (video::SMaterialLayer& layer : material.TextureLayer) {
        layer.Texture = nullptr;
    }
    Driver->setMaterial(material);
    Driver->drawVertexPrimitiveList(group.FlatVertices.data(), static_cast<u32>(group.FlatVertices.size()),
                                    group.FlatIndices.data() + 3 * firstTriangle, count, video::EVT_STANDARD,
                                    scene::EPT_TRIANGLES, video::EIT_32BIT);
}

void CUnitSphereBatch::drawPoints(const SGroup& group, const SGroup::SPointRun& run, u32 first, u32 count) {
    Driver->setMaterial(PointRunMaterial(group.Material, run.Size, Draft));
    // The vertex pointer is moved and not the indices, so the same list 0, 1, 2 and so on serves
    // every run and share. For a run starting at 40 with 10 points already drawn, index 0 is point
    // 50.
    Driver->drawVertexPrimitiveList(group.Points.data() + run.First + first, count, group.PointIndices.data(),
                                    count, video::EVT_STANDARD, scene::EPT_POINTS, video::EIT_32BIT);
}

// Replaces sampling the texture by a constant colour: the stage multiplies the lit colour by
// `colour` and leaves the texture out. It calls OpenGL directly, so it may run only for groups
// with a TextureColour, which groupFor() sets on the OpenGL driver alone.
void CUnitSphereBatch::tintWithConstant(video::SColor colour) {
    // Irrlicht applies a material when it draws; a zero-area triangle makes it apply this one now, so
    // that the texture stage set below is not undone before the group is drawn.
    const video::S3DVertex corner;
    const u16 corners[3] = {0, 0, 0};
    Driver->drawVertexPrimitiveList(&corner, 1, corners, 1, video::EVT_STANDARD, scene::EPT_TRIANGLES,
                                    video::EIT_16BIT);
    const video::SColorf tint(colour);
    const GLfloat constant[4] = {tint.r, tint.g, tint.b, tint.a};
    onFirstTextureUnit([&] {
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, constant);
        for (const auto& [name, value] : CONSTANT_TINT) {
            glTexEnvi(GL_TEXTURE_ENV, name, static_cast<GLint>(value));
        }
    });
}

// Irrlicht's solid material expects its texture stage to modulate.
void CUnitSphereBatch::tintWithTexture() {
    onFirstTextureUnit([] { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE); });
}

// The cached look holds for one view and one placement. The two numbers stored with it also become
// part of the member's key in addMember().
const CUnitSphereSceneNode::SLook& CUnitSphereBatch::lookOf(CUnitSphereSceneNode* sphere, const SView& view) {
    if (sphere->LookView != ViewCount || sphere->LookPlacement != sphere->Placements) {
        sphere->Look = lookFor(sphere, view);
        sphere->LookView = ViewCount;
        sphere->LookPlacement = sphere->Placements;
    }
    return sphere->Look;
}

// Decides how a sphere is drawn, in order of cost: out of view, too close to judge, a point, then
// a mesh fitted to its radius in pixels. A look also carries the complete transformation with the
// pole already turned, so building the buffers needs no further knowledge of the view.
CUnitSphereSceneNode::SLook CUnitSphereBatch::lookFor(const CUnitSphereSceneNode* sphere,
                                                      const SView& view) const {
    const core::matrix4& world = sphere->getAbsoluteTransformation();
    // Without a camera every sphere is drawn in full.
    if (view.Frustum == nullptr) {
        return {true, {FULL_LEVEL, 0, ESphereRim::Whole}, world, 0.0f};
    }
    const core::vector3df scale = world.getScale();
    // The largest scale of the three axes is used, so a sphere stretched unevenly is judged by its
    // longest side.
    const float radius =
        std::max({Box.MaxEdge.X, Box.MaxEdge.Y, Box.MaxEdge.Z}) * std::max({scale.X, scale.Y, scale.Z});
    const core::vector3df centre = world.getTranslation();
    // The scene manager culls by boxes around the view, which keep much that lies beside or behind it.
    for (const core::plane3df& plane : view.Frustum->planes) {
        // The frustum's planes face outwards, so a distance above the radius puts the whole sphere
        // outside. The empty look has InView false, and addMember() passes over it.
        if (plane.getDistanceTo(centre) > radius) {
            return {};
        }
    }
    f32 clip[4] = {centre.X, centre.Y, centre.Z, 1.0f};
    view.ViewProjection.multiplyWith1x4Matrix(clip);
    const float eyeDistanceSQ = centre.getDistanceFromSQ(view.Eye);
    // Clip w is the depth along the view axis. A sphere around the eye is drawn in full.
    if (clip[3] <= radius) {
        // Here the eye may be next to or inside the sphere, where dividing by the depth would give
        // a useless size, and half a sphere might not cover what is seen.
        return {true, {FULL_LEVEL, 0, ESphereRim::Whole}, world, eyeDistanceSQ};
    }
    const float projectedRadius = radius * view.PixelsPerUnit / clip[3];
    const core::vector3df toEye = (view.Eye - centre).normalize();
    if (projectedRadius < view.PointRadius) {
        // The size is a multiple of one half, so twice the size is a whole number: 1.5 pixels are
        // stored as 3. rebuild() sorts by this number.
        const auto halves = static_cast<u32>(PointSizeFor(projectedRadius) * 2.0f);
        core::matrix4 placement;
        placement.setTranslation(centre);
        // Elements 4 to 6 are where the matrix sends the Y axis. rebuild() turns (0, 1, 0) by it
        // to get the point's normal, so a point is lit like the spot of the sphere that faces the
        // eye.
        placement[4] = toEye.X;
        placement[5] = toEye.Y;
        placement[6] = toEye.Z;
        return {true, {POINT_LEVEL, 0, ESphereRim::Half, halves}, placement, eyeDistanceSQ};
    }
    const SSphereShine shine = projectedRadius >= SHINE_RADIUS
                                   ? SphereShine(sphere->Material, view.Lights, centre, radius, view.Eye)
                                   : SSphereShine{};
    SSphereMesh mesh = SphereMeshFor(projectedRadius, shine.Brightness);
    // The ground cuts a sphere that crosses its plane along a curve that only the mesh shows.
    mesh.Flat = view.ShadesFlat && std::fabs(centre.Y - PROGRAM_GRID_HEIGHT) > radius;
    core::vector3df pole = toEye;
    if (mesh.CapRings > 0) {
        pole = shine.Peak;
        // The tilted rim reaches SHINE_TILT beyond the half around the pole. With the pole further
        // than that from the direction to the eye, part of the visible side would be missing, so
        // the whole sphere is taken.
        if (pole.dotProduct(toEye) < std::cos(SHINE_TILT)) {
            mesh.Rim = ESphereRim::Whole;
        }
    }
    // The turn is applied to the mesh first and the world second, as PoleTurn() expects.
    return {true, mesh, world * PoleTurn(world, pole), eyeDistanceSQ};
}

// Lists the spheres group by group as the groups were last built, which is not the nearest-first
// order across groups. After a sphere was destroyed it is empty until groups are built again.
std::vector<const CUnitSphereSceneNode*> CUnitSphereBatch::drawOrder() const {
    std::vector<const CUnitSphereSceneNode*> order;
    for (const SGroup& group : Groups) {
        for (const SMemberKey& key : group.Drawn) {
            order.push_back(key.Sphere);
        }
    }
    return order;
}

void CUnitSphereBatch::setDraft(bool draft) {
    Draft = draft;
}

void CUnitSphereBatch::setHeld(bool held) {
    Held = held;
}

bool CUnitSphereBatch::queued(const CUnitSphereSceneNode* sphere) const {
    return sphere->QueuedFrame == FrameCount;
}

// A look left over from an earlier view does not count, even if it was a point then.
bool CUnitSphereBatch::drewAsPoint(const CUnitSphereSceneNode* sphere) const {
    return sphere->LookView == ViewCount && sphere->Look.InView && sphere->Look.Mesh.Level == POINT_LEVEL;
}

const core::aabbox3df& CUnitSphereBatch::getBoundingBox() const {
    return Box;
}

CUnitSphereBatch::SGroup& CUnitSphereBatch::groupFor(const video::SMaterial& material) {
    for (SGroup& group : Groups) {
        if (group.Material == material) {
            return group;
        }
    }
    Groups.emplace_back();
    SGroup& group = Groups.back();
    group.Material = material;
    // Serials are handed out in rising order, so the serial of a dropped group does not lead a
    // sphere to a newer one. addMember() takes 0 to mean that a sphere has no group yet.
    group.Serial = ++GroupSerials;
    if (Driver->getDriverType() == video::EDT_OPENGL && TextureOnlyTints(material)) {
        group.TextureColour = colourOf(material.getTexture(0));
    }
    const bool untextured =
        std::all_of(std::begin(material.TextureLayer), std::end(material.TextureLayer),
                    [](const video::SMaterialLayer& layer) { return layer.Texture == nullptr; });
    // FlatTint decides whether the group may use flat spheres at all. Without textures it is
    // white, which changes nothing; with a texture of one colour it is that colour. A texture with
    // a pattern leaves it empty, because the flat material draws without textures.
    if (material.MaterialType == video::EMT_SOLID && material.Lighting && !material.Wireframe &&
        !material.PointCloud) {
        group.FlatTint =
            untextured ? std::optional<video::SColor>(video::SColor(0xFFFFFFFF)) : group.TextureColour;
    }
    return group;
}

CUnitSphereBatch::SGroup* CUnitSphereBatch::groupWithSerial(u32 serial) {
    for (SGroup& group : Groups) {
        if (group.Serial == serial) {
            return &group;
        }
    }
    return nullptr;
}

std::optional<video::SColor> CUnitSphereBatch::colourOf(video::ITexture* texture) {
    const auto known = TextureColours.find(texture);
    if (known != TextureColours.end()) {
        return known->second;
    }
    // The reference keeps the texture alive, so its address, which is the key here, cannot be
    // taken by another texture. The answer "no single colour" is kept too, and the texels are not
    // read a second time.
    texture->grab();
    return TextureColours[texture] = UniformColourOf(texture);
}

bool CUnitSphereBatch::changed(const SGroup& group) {
    // The lengths are compared as well, so a group that merely lost its last members also counts
    // as changed.
    return !std::equal(group.Members.begin(), group.Members.end(), group.Drawn.begin(), group.Drawn.end(),
                       [](const SMember& member, const SMemberKey& key) { return member.Key == key; });
}

// Merges the group's meshes into one buffer in world space, in two passes: the first adds up sizes
// and collects points, the second fills in. Flat spheres are left out, as buildFlats() has made
// them already. Storing the keys in Drawn at the end makes changed() false, so buildFlats() has to
// run before this.
void CUnitSphereBatch::rebuild(SGroup& group) {
    if (group.Buffer == nullptr) {
        group.Buffer = new scene::CDynamicMeshBuffer(video::EVT_STANDARD, video::EIT_32BIT);
        group.Buffer->setHardwareMappingHint(scene::EHM_STATIC);
    }
    u32 vertexCount = 0;
    u32 indexCount = 0;
    std::vector<std::pair<u32, video::S3DVertex>> points;
    for (const SMember& member : group.Members) {
        if (drawsFlat(group, member)) {
            continue;
        }
        if (member.Mesh.Level == POINT_LEVEL) {
            // The middle of the sphere's face, which faces the eye.
            core::vector3df normal(0.0f, 1.0f, 0.0f);
            member.Transformation.rotateVect(normal);
            points.emplace_back(member.Mesh.PointHalves,
                                video::S3DVertex(member.Transformation.getTranslation(), normal.normalize(),
                                                 video::SColor(0xFFFFFFFF), core::vector2df(0.5f, 0.5f)));
            continue;
        }
        const scene::IMeshBuffer* mesh = meshOf(member.Mesh);
        vertexCount += mesh->getVertexCount();
        indexCount += mesh->getIndexCount();
    }
    // Point sizes are few, so the points are put in order of size by counting, each size in the order they
    // came.
    u32 largest = 0;
    for (const auto& [halves, point] : points) {
        largest = std::max(largest, halves);
    }
    // One element more than there are sizes, as counts go one place beyond their size. For sizes
    // 3, 2, 3 the counts are 1 at index 3 and 2 at index 4. The sums below turn them into starts:
    // size 2 begins at 0 and size 3 at 1.
    std::vector<u32> runStarts(largest + 2, 0);
    for (const auto& [halves, point] : points) {
        ++runStarts[halves + 1];
    }
    group.PointRuns.clear();
    for (u32 halves = 0; halves <= largest; ++halves) {
        if (runStarts[halves + 1] > 0) {
            // The run is recorded before the sum is added, while runStarts[halves + 1] still holds
            // the count of this size alone.
            group.PointRuns.push_back(
                {static_cast<f32>(halves) / 2.0f, runStarts[halves], runStarts[halves + 1]});
        }
        runStarts[halves + 1] += runStarts[halves];
    }
    group.Points.resize(points.size());
    for (const auto& [halves, point] : points) {
        group.Points[runStarts[halves]++] = point;
    }
    // The list only grows; a group with fewer points than before uses its front part.
    for (auto index = static_cast<u32>(group.PointIndices.size()); index < group.Points.size(); ++index) {
        group.PointIndices.push_back(index);
    }
    scene::IVertexBuffer& vertices = group.Buffer->getVertexBuffer();
    scene::IIndexBuffer& indices = group.Buffer->getIndexBuffer();
    vertices.set_used(vertexCount);
    indices.set_used(indexCount);
    video::S3DVertex* vertex = vertices.pointer();
    u32* index = static_cast<u32*>(indices.pointer());
    u32 base = 0;
    for (const SMember& member : group.Members) {
        if (member.Mesh.Level == POINT_LEVEL || drawsFlat(group, member)) {
            continue;
        }
        const scene::IMeshBuffer* mesh = meshOf(member.Mesh);
        // Normals go through the inverse transpose, as the fixed pipeline does with the world matrix.
        core::matrix4 normalMatrix;
        member.Transformation.getInverse(normalMatrix);
        normalMatrix = normalMatrix.getTransposed();
        const auto* source = static_cast<const video::S3DVertex*>(mesh->getVertices());
        for (u32 i = 0; i < mesh->getVertexCount(); ++i, ++vertex) {
            *vertex = source[i];
            member.Transformation.transformVect(vertex->Pos);
            normalMatrix.rotateVect(vertex->Normal);
        }
        const u16* sourceIndices = mesh->getIndices();
        for (u32 i = 0; i < mesh->getIndexCount(); ++i, ++index) {
            *index = base + sourceIndices[i];
        }
        // Indices of a mesh start at 0, so they are shifted by the vertices copied before it. The
        // merged indices are 32 bits wide, since many spheres together pass the 16-bit range.
        base += mesh->getVertexCount();
    }
    group.Buffer->setDirty(scene::EBT_VERTEX_AND_INDEX);
    group.Drawn.resize(group.Members.size());
    std::transform(group.Members.begin(), group.Members.end(), group.Drawn.begin(),
                   [](const SMember& member) { return member.Key; });
}

// rebuild() and buildFlats() both ask this, which keeps a sphere from being put into the merged
// buffer and the flat arrays at once.
bool CUnitSphereBatch::drawsFlat(const SGroup& group, const SMember& member) const {
    return group.FlatTint.has_value() && FlatMaterialType >= 0 && member.Mesh.Flat;
}

// One changed group is enough to build the flats of all groups again, because a sphere in one
// group may cover spheres in another. With no change, the arrays of the last build stay in use.
void CUnitSphereBatch::buildFlats(bool hideCovered) {
    if (std::none_of(Groups.begin(), Groups.end(), changed)) {
        return;
    }
    for (SGroup& group : Groups) {
        group.FlatVertices.clear();
        group.FlatIndices.clear();
    }
    const core::recti viewport = Driver->getViewPort();
    Covered.reset(viewport.getWidth(), viewport.getHeight());
    // Nearest first across the groups, so that each sphere is weighed against those in front of it.
    for (const auto& [groupIndex, memberIndex] : MemberOrder) {
        SGroup& group = Groups[groupIndex];
        const SMember& member = group.Members[memberIndex];
        if (drawsFlat(group, member)) {
            addFlat(group, member, hideCovered, viewport);
        }
    }
}

// Adds the outline of one sphere as seen from the eye, less what nearer spheres hide. It depends
// on being called nearest first, as a sphere can be weighed only against those added before it.
void CUnitSphereBatch::addFlat(SGroup& group, const SMember& member, bool hideCovered,
                               const core::recti& viewport) {
    const core::vector3df centre = member.Transformation.getTranslation();
    // The length of the transformed Y axis is the sphere's scale, as the matrix includes it.
    const f32 radius =
        UNIT_SPHERE_RADIUS *
        core::vector3df(member.Transformation[4], member.Transformation[5], member.Transformation[6])
            .getLength();
    const u32 segments = SPHERE_LEVELS[member.Mesh.Level].Segments;
    std::vector<core::vector3df> corners = FacingOutline(centre, radius, LastView.Eye, segments);
    const u8 depthTest = group.Material.ZBuffer;
    // A nearer sphere hides a farther one only if the depth test lets the smaller depth win; under
    // another test nothing may be left out.
    const bool testsNearer = depthTest == video::ECFN_LESSEQUAL || depthTest == video::ECFN_LESS;
    const auto width = static_cast<float>(viewport.getWidth());
    const auto height = static_cast<float>(viewport.getHeight());
    const bool weighed = hideCovered && testsNearer &&
                         ProjectOutline(LastView.ViewProjection, width, height, corners, OnScreen);
    if (weighed && Covered.hides(OnScreen.data(), OnScreen.size())) {
        return;
    }
    // What the sphere covers is its whole outline, the parts the cuts take off being covered nearer. The
    // coarsest outlines neither cut nor are cut: a cut saves next to nothing on a sphere a few pixels
    // across, and a hundred thousand units far off bring crowds of them.
    const bool covers = weighed && group.Material.ZWriteEnable;
    const bool large = segments > SPHERE_LEVELS[0].Segments;
    if (weighed && large) {
        Covered.cutsBehind(OnScreen.data(), OnScreen.size(), Cuts);
        if (!Cuts.empty() && covers) {
            WholeOnScreen = OnScreen;
        }
        for (const ScreenCut& cut : Cuts) {
            CutOutline(LastView.ViewProjection, width, height, cut, corners, OnScreen);
            // Nothing with an area is left after the cuts, so the sphere adds no triangles.
            if (corners.size() < 3) {
                return;
            }
        }
    }
    std::vector<u16>& triangles = OutlineTriangleSets[static_cast<u32>(corners.size())];
    // The triangles depend on the number of corners alone, so each count is worked out once and
    // kept.
    if (triangles.empty()) {
        triangles = OutlineTriangles(static_cast<u32>(corners.size()));
    }
    const auto base = static_cast<u32>(group.FlatVertices.size());
    for (const core::vector3df& corner : corners) {
        // The place of the normal holds the sphere's centre, and the texture coordinate its
        // radius, so these vertices make sense only with the flat material.
        group.FlatVertices.emplace_back(corner, centre, *group.FlatTint, core::vector2df(radius, 0.0f));
    }
    for (size_t first = 0; first + 2 < triangles.size(); first += 3) {
        if (weighed && segments >= WEIGHED_TRIANGLE_SEGMENTS) {
            const ScreenCorner triangle[3] = {OnScreen[triangles[first]], OnScreen[triangles[first + 1]],
                                              OnScreen[triangles[first + 2]]};
            // OnScreen and `corners` match index by index, so the same triangle indices serve
            // both.
            if (Covered.hides(triangle, 3)) {
                continue;
            }
        }
        for (size_t i = first; i < first + 3; ++i) {
            group.FlatIndices.push_back(base + triangles[i]);
        }
    }
    if (covers) {
        const std::vector<ScreenCorner>& whole = Cuts.empty() ? OnScreen : WholeOnScreen;
        Covered.cover(whole.data(), whole.size(), large);
    }
}

// The whole sphere at the finest level without a cap is Irrlicht's own mesh, made in the
// constructor. Other shapes are built on first use and kept until the batch is destroyed. The
// level must not be POINT_LEVEL. The buffer returned still belongs to its mesh.
const scene::IMeshBuffer* CUnitSphereBatch::meshOf(const SSphereMesh& mesh) {
    if (mesh.Level == FULL_LEVEL && mesh.CapRings == 0 && mesh.Rim == ESphereRim::Whole) {
        return FullMesh->getMeshBuffer(0);
    }
    scene::IMesh*& facing = FacingMeshes[{mesh.Level, mesh.CapRings, mesh.Rim}];
    if (facing == nullptr) {
        const u32 segments = SPHERE_LEVELS[mesh.Level].Segments;
        facing = CreateFacingSphereMesh(UNIT_SPHERE_RADIUS * static_cast<f32>(StraddleScale(segments)),
                                        segments, SphereLatitudes(segments, mesh.CapRings, mesh.Rim));
    }
    return facing->getMeshBuffer(0);
}

// The driver's copy is removed while the buffer still exists, as the buffer is how the driver
// finds it. Setting the pointer to null makes a second call harmless.
void CUnitSphereBatch::dropGroup(SGroup& group) {
    if (group.Buffer != nullptr) {
        Driver->removeHardwareBuffer(group.Buffer);
        group.Buffer->drop();
        group.Buffer = nullptr;
    }
}
