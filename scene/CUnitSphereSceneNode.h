#pragma once

#include "scene/CoveredScreen.h"
#include "scene/ScreenIndex.h"

#include <ISceneNode.h>
#include <S3DVertex.h>
#include <SLight.h>
#include <SMaterial.h>
#include <aabbox3d.h>
#include <matrix4.h>

#include <map>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace irr::scene {
class CDynamicMeshBuffer;
class IMesh;
class IMeshBuffer;
struct SViewFrustum;
} // namespace irr::scene
namespace irr::video {
class ITexture;
class IVideoDriver;
} // namespace irr::video

class CUnitSphereBatch;

// A sphere mesh: segments around the axis, rings from pole to pole.
struct SSphereLevel {
    irr::u32 Segments;
    irr::u32 Rings;
};
// The tessellations the batch draws with, coarsest first; a mesh's outline has corners every
// 360 / Segments degrees. The last is Irrlicht's own 50-segment sphere, the full look, drawn whole when the
// eye is at or inside a sphere; elsewhere its segments are drawn facing the eye like the others.
constexpr SSphereLevel SPHERE_LEVELS[] = {{4, 2},   {6, 3},   {8, 4},   {10, 5},  {12, 6}, {16, 8},
                                          {20, 10}, {24, 12}, {32, 16}, {40, 20}, {50, 50}};
// How far, in pixels, the outline of a coarse mesh may stray from the round one.
constexpr float OUTLINE_TOLERANCE = 0.4f;
// Apart from the eye inside a sphere, a sphere is drawn with a mesh of the side that can face the eye only:
// its +Y pole is turned toward the eye, or toward the middle of the shine, and it ends at a rim past which
// every face turns away from the eye, so no corner is spent on faces that would be culled.
//
// The shine of the lights is computed at the mesh corners and blended between them, so a coarse mesh
// blurs and dims it. A sphere whose shine could reach this brightness (of 1) and that spans this radius on
// screen, in pixels, gets at least SHINE_SEGMENTS with its pole in the middle of the brightest shine and
// rings crowded around that pole out to SHINE_CAP, where the shine has faded (to 0.01 of its peak for
// Irrlicht's shininess 50), no closer on screen than SHINE_RING_PIXELS and at most SHINE_CAP_RINGS of them.
// The corners there trace the fall of the shine about as the full mesh does.
constexpr float SHINE_BRIGHTNESS = 0.05f;
constexpr float SHINE_RADIUS = 8.0f;
constexpr irr::u32 SHINE_SEGMENTS = 8;
constexpr float SHINE_CAP = 0.41887903f; // 24 degrees
constexpr irr::u32 SHINE_CAP_RINGS = 8;
constexpr float SHINE_RING_PIXELS = 2.5f;
// How far, in radians, the middle of the shine may lie from the way to the eye for a mesh that ends a
// quarter turn past it; beyond that the whole sphere is drawn.
constexpr float SHINE_TILT = 0.52359878f; // 30 degrees

// A sphere smaller on screen than this radius, in pixels, is drawn as a square point of the same area, lit as
// its middle facing the eye: one vertex instead of a mesh whose triangles would each cover a pixel or less.
constexpr float POINT_RADIUS = 1.5f;

// While the camera moves over a scene that takes too long to draw in full, spheres smaller on screen than
// this radius, in pixels, are drawn as points as well, and the lines to them are left out: a draft that
// keeps the camera quick, replaced by the full scene once the camera rests.
constexpr float DRAFT_POINT_RADIUS = 4.0f;

// Side of the point for a sphere of this radius on screen, in pixels: the square of the disc's area, in
// steps of half a pixel, at least one pixel.
float PointSizeFor(float projectedRadius);

// The material a run of points of this side is drawn with: the spheres' own. A draft's points skip
// multisampling, which on a software renderer cost a draft of a hundred thousand units about a fifth of its
// frame; the draft is replaced as soon as the camera rests.
irr::video::SMaterial PointRunMaterial(const irr::video::SMaterial& sphereMaterial, float side, bool draft);

// The specular light the lights could put on a sphere.
struct SSphereShine {
    // Brightest possible sum over the lights, 1 being full white.
    float Brightness = 0.0f;
    // Unit vector from the sphere's centre to the middle of the brightest light's shine.
    irr::core::vector3df Peak;
};

// The shine on a sphere of the material at `centre`, of `radius`, seen from `eye`, in the fixed pipeline's
// terms: each light's and the material's specular colours, weakened with distance by the light's
// attenuation.
SSphereShine SphereShine(const irr::video::SMaterial& material, const std::vector<irr::video::SLight>& lights,
                         const irr::core::vector3df& centre, float radius, const irr::core::vector3df& eye);

// A rotation of the mesh, to be applied before `world`, that turns its +Y pole to point along `peak`
// (a direction in world space).
irr::core::matrix4 PoleTurn(const irr::core::matrix4& world, const irr::core::vector3df& peak);

// Where a facing mesh ends, from its +Y pole.
enum class ESphereRim : irr::u8 {
    // A quarter turn: the pole faces the eye.
    Half,
    // A quarter turn and SHINE_TILT: the pole faces the shine, at most SHINE_TILT from the eye.
    Tilted,
    // The far pole.
    Whole,
};

// The mesh a sphere is drawn with.
struct SSphereMesh {
    // Index into SPHERE_LEVELS: the segments around the axis. The last with no cap rings and the Whole
    // rim is Irrlicht's own full mesh; one past the last is a point.
    irr::u32 Level;
    // Rings crowded within SHINE_CAP of the pole for the shine; 0 without shine.
    irr::u32 CapRings;
    ESphereRim Rim;
    // For a point, its side in half pixels.
    irr::u32 PointHalves = 0;
    // Whether a shader may draw it as its flat outline facing the eye, with the mesh's outline corners.
    bool Flat = false;
};

// The coarsest mesh that still looks round, and shines as it should, for a sphere of this radius on screen,
// in pixels, and this shine brightness. A mesh for the shine ends Tilted, others Half.
SSphereMesh SphereMeshFor(float projectedRadius, float shine = 0.0f);

// Latitudes of the rings of a facing mesh, in radians from the +Y pole: first 0, then
// `capRings` even steps to SHINE_CAP when there are any, then even steps no wider than a segment to the rim.
std::vector<float> SphereLatitudes(irr::u32 segments, irr::u32 capRings, ESphereRim rim);

// Corners of the ring at `latitude`, in radians from the pole, of a mesh whose outline has `segments`: as
// few as keep the ring's flats, once the mesh is blown up to straddle the round outline, from sinking below
// the ring's circle further than the outline's own flats sink below it. Only the rim needs them all; rings
// nearer the pole are smaller, on the sphere and on screen.
irr::u32 RingCorners(irr::u32 segments, float latitude);

// A sphere mesh of Irrlicht's kind (same radius, winding and normals) with these rings, each with its
// RingCorners, open at the last one unless it is the far pole.
irr::scene::IMesh* CreateFacingSphereMesh(float radius, irr::u32 segments,
                                          const std::vector<float>& latitudes);

// The colour of every texel of the texture, when they are all the same and it can be read; otherwise none.
std::optional<irr::video::SColor> UniformColourOf(irr::video::ITexture* texture);

// Whether the material's look depends on its texture only through the texture's colour at each pixel: a
// solid material with one texture, which multiplies the lit colour.
bool TextureOnlyTints(const irr::video::SMaterial& material);

// The batch that draws the unit spheres under the scene manager's root; none before the first one.
CUnitSphereBatch* UnitSphereBatchOf(irr::scene::ISceneManager* smgr);

// Changes of the world transformation of any unit sphere so far, with every unit sphere made or destroyed:
// while it stays the same, no unit sphere moved, came or went.
irr::u64 UnitSpherePlacements();

// Whether the node is a unit sphere that the last frame drew as a point in view.
bool DrawnAsPoint(const irr::scene::ISceneNode* node);

// The pixels the node may cover when drawn, through the camera's projection times its view, on a screen of
// this size: its box, for a unit sphere grown to hold the coarse meshes, whose corners stand out of the
// sphere. False when some of it lies at or behind the camera plane.
bool DrawnScreenBounds(const irr::scene::ISceneNode* node, const irr::core::matrix4& viewProjection,
                       float width, float height, ScreenBounds& bounds);

// One unit's sphere: radius 10 around its position, with a material of its own. It keeps the look of
// Irrlicht's 50-segment sphere node (same box, so the same picking) but draws nothing itself: while
// visible and in view it queues itself on the batch it shares with the other unit spheres of its scene
// manager, and the batch draws them all.
class CUnitSphereSceneNode : public irr::scene::ISceneNode {
  public:
    // Joins the batch of the first unit sphere under the scene root, or starts one.
    CUnitSphereSceneNode(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* smgr, irr::s32 id,
                         const irr::core::vector3df& position);
    ~CUnitSphereSceneNode() override;

    void OnAnimate(irr::u32 timeMs) override;
    void updateAbsolutePosition() override;
    void setPosition(const irr::core::vector3df& position) override;
    void setRotation(const irr::core::vector3df& rotation) override;
    void setScale(const irr::core::vector3df& scale) override;
    void OnRegisterSceneNode() override;
    void render() override;
    const irr::core::aabbox3df& getBoundingBox() const override;
    // Counts as a change of the material, which the caller may make through the reference.
    irr::video::SMaterial& getMaterial(irr::u32 num) override;
    irr::u32 getMaterialCount() const override;
    irr::scene::ESCENE_NODE_TYPE getType() const override;
    irr::scene::ISceneNode* clone(irr::scene::ISceneNode* newParent = nullptr,
                                  irr::scene::ISceneManager* newManager = nullptr) override;

    CUnitSphereBatch* Batch;
    // The batch's count of the frame the sphere waits in its queue for.
    irr::u32 QueuedFrame = 0;

    // How the batch last drew the sphere, kept while neither the view nor the sphere moves.
    struct SLook {
        bool InView = false;
        SSphereMesh Mesh{};
        // The sphere's world transformation, after the turn of the mesh toward the eye or the shine. A point
        // needs no more than its centre, as the translation, and the way to the eye, as the Y axis.
        irr::core::matrix4 Transformation;
        // Squared distance from the eye to the centre.
        float EyeDistanceSQ = 0.0f;
    };
    SLook Look;
    // Changes of the world transformation so far; the batch's count of the view the look was made in, and
    // the changes then. Counted rather than kept, the world transformation is not read again every frame.
    irr::u32 Placements = 0;
    irr::u32 LookView = 0;
    irr::u32 LookPlacement = 0;

  private:
    friend class CUnitSphereBatch;

    irr::video::SMaterial Material;
    // Calls of getMaterial so far, and the count when the sphere last joined the batch's group with the
    // serial number: while no call came since, the material is still that group's, without comparing the two.
    irr::u32 MaterialAccesses = 0;
    irr::u32 GroupedAccesses = 0;
    irr::u32 GroupSerial = 0;
    // Whether the absolute transformation was last worked out, with the parent's the identity and without
    // animators or children, from the relative placement as it still stands: the setters clear it.
    bool Placed = false;
};

// Draws the queued unit spheres of a frame. Each sphere in view gets the mesh its size on screen and its
// shine call for, turned to face the eye; the meshes are copied into world space and merged, nearest
// first, one buffer and one draw per material, so a frame costs a handful of draws instead of one per unit.
// Where the driver runs shaders, the scene has one point light and the material is solid and tinted at most
// by one colour, a sphere in view is drawn instead as its flat outline, lit per pixel (see FacingDiscs.h);
// the eye's own sphere and spheres the ground cuts keep meshes. A flat outline that nearer ones surely hide
// on screen is left out, and so are the part of one that a nearer one hides beyond a straight cut and the
// hidden triangles of a large one (see CoveredScreen.h). The merged
// buffers are kept while their spheres stay the same and no look is made anew. Not part of the scene graph:
// the first sphere queued in a frame registers it for the solid pass, and the spheres hold the only
// references to it.
class CUnitSphereBatch : public irr::scene::ISceneNode {
  public:
    explicit CUnitSphereBatch(irr::scene::ISceneManager* smgr);
    ~CUnitSphereBatch() override;

    void enqueue(CUnitSphereSceneNode* sphere);
    void dequeue(CUnitSphereSceneNode* sphere);
    void render() override;
    // The spheres of the last frame in the order they were drawn.
    std::vector<const CUnitSphereSceneNode*> drawOrder() const;
    // Whether the frames from now on draw a draft, with DRAFT_POINT_RADIUS for POINT_RADIUS.
    void setDraft(bool draft);
    // Draws only these of the spheres, those visible, each as the last frame of the same view drew it, over
    // a picture that holds the others; the driver must hold the camera's transforms and the lights, as in
    // a frame. No other sphere is visited, so a few spheres of many cost no more than a few.
    void drawOnly(const std::vector<irr::scene::ISceneNode*>& spheres);
    // While held, a frame makes the members of its spheres, in the order it would draw them, and draws none
    // of them: drawShare draws them, a share at a time, in frames of their own.
    void setHeld(bool held);
    // Draws the next of the spheres the last held frame made, in its order, at most `budget` primitives
    // (triangles and points), which `budget` is left less; the driver must hold the camera's transforms and
    // the lights, as in a frame. True once all are drawn, or when no held frame's spheres wait, as after any
    // other frame or drawOnly. The shares together draw the picture the frame would have drawn.
    bool drawShare(irr::u32& budget);
    // Whether the sphere waits in the queue of the frame to come.
    bool queued(const CUnitSphereSceneNode* sphere) const;
    // Whether the last frame drew the sphere as a point in view.
    bool drewAsPoint(const CUnitSphereSceneNode* sphere) const;
    // The box of the full-look mesh, which every unit sphere shares; the batch itself is never culled.
    const irr::core::aabbox3df& getBoundingBox() const override;

  private:
    // Which sphere, and for which view and placement its look was made: a look made anew is drawn anew.
    struct SMemberKey {
        CUnitSphereSceneNode* Sphere;
        irr::u32 LookView;
        irr::u32 LookPlacement;
        bool operator==(const SMemberKey& other) const;
    };
    struct SMember {
        SMemberKey Key;
        SSphereMesh Mesh;
        // The sphere's world transformation, after the turn of the mesh toward the eye or the shine.
        irr::core::matrix4 Transformation;
    };
    struct SGroup {
        irr::video::SMaterial Material;
        // Unique among the groups the batch ever made; never 0.
        irr::u32 Serial = 0;
        // When the texture only tints and is of one colour, that colour: OpenGL multiplies the lit colour
        // by it as a constant instead of sampling the texture at every pixel, which a software renderer
        // does for a fraction of the cost.
        std::optional<irr::video::SColor> TextureColour;
        // This frame's spheres, and the keys of those the buffer holds: only the keys are kept, as copying
        // whole members into fresh memory cost the first frame after a repaint of many spheres tens of
        // milliseconds.
        std::vector<SMember> Members;
        std::vector<SMemberKey> Drawn;
        irr::scene::CDynamicMeshBuffer* Buffer = nullptr;
        // The spheres drawn as points, by size, each size a run drawn with one call; and indices 0, 1, 2, ...
        struct SPointRun {
            float Size;
            irr::u32 First;
            irr::u32 Count;
        };
        std::vector<irr::video::S3DVertex> Points;
        std::vector<SPointRun> PointRuns;
        std::vector<irr::u32> PointIndices;
        // The tint of the material when the shader can draw its spheres flat: white without a texture.
        std::optional<irr::video::SColor> FlatTint;
        // The flat spheres' outlines, each corner with its sphere's centre as normal and radius as first
        // texture coordinate.
        std::vector<irr::video::S3DVertex> FlatVertices;
        std::vector<irr::u32> FlatIndices;
    };

    // What the frame's camera and lights make of the spheres.
    struct SView {
        const irr::scene::SViewFrustum* Frustum;
        irr::core::matrix4 ViewProjection;
        float PixelsPerUnit;
        // Spheres smaller on screen than this are points.
        float PointRadius;
        // Whether the shader can draw spheres flat in this view's light.
        bool ShadesFlat;
        irr::core::vector3df Eye;
        std::vector<irr::video::SLight> Lights;
        bool sameAs(const SView& other) const;
    };

    // The view of the active camera and the driver's lights, which becomes the last view.
    SView enterView();
    // Adds the sphere, when in view, to the members of its material's group; `group` is the group the last
    // sphere joined, as spheres of one material mostly come one after another.
    void addMember(CUnitSphereSceneNode* sphere, const SView& view, SGroup*& group);
    // Draws each group's members, rebuilding the merged buffers of those whose members changed.
    void drawGroups();
    void dropEmptyGroups();
    // Sets the group's material for its triangles, and its tint, for the length of `draw`.
    template <typename Draw> void withGroupMaterial(const SGroup& group, const Draw& draw);
    void drawPoints(const SGroup& group, const SGroup::SPointRun& run, irr::u32 first, irr::u32 count);
    void drawFlat(const SGroup& group, irr::u32 firstTriangle, irr::u32 count);
    // The material type of the flat spheres' shader for `shininess`; below 0 where the driver refused it.
    irr::s32 addFlatMaterialType(irr::f32 shininess);
    irr::s32 flatMaterialTypeFor(irr::f32 shininess);
    // Has the next frame order its queue anew.
    void forgetOrder();
    // How the sphere is drawn in this view; not in view when it lies wholly outside it.
    CUnitSphereSceneNode::SLook lookFor(const CUnitSphereSceneNode* sphere, const SView& view) const;
    const CUnitSphereSceneNode::SLook& lookOf(CUnitSphereSceneNode* sphere, const SView& view);
    SGroup& groupFor(const irr::video::SMaterial& material);
    SGroup* groupWithSerial(irr::u32 serial);
    std::optional<irr::video::SColor> colourOf(irr::video::ITexture* texture);
    void tintWithConstant(irr::video::SColor colour);
    void tintWithTexture();
    // Whether the group's buffer holds other spheres or looks than its members.
    static bool changed(const SGroup& group);
    void rebuild(SGroup& group);
    bool drawsFlat(const SGroup& group, const SMember& member) const;
    // Builds every group's flat outlines anew, once any group's members changed. With `hideCovered` the
    // members are all the frame draws, and those parts of them the nearer ones surely hide are left out.
    void buildFlats(bool hideCovered);
    // Adds the member's flat outline to the group's, without the triangles that what is covered hides, on
    // the driver's `viewport`.
    void addFlat(SGroup& group, const SMember& member, bool hideCovered, const irr::core::recti& viewport);
    const irr::scene::IMeshBuffer* meshOf(const SSphereMesh& mesh);
    void dropGroup(SGroup& group);

    irr::video::IVideoDriver* Driver;
    bool Draft = false;
    bool Held = false;
    // How far drawShare has come through the groups of the last held frame; none when nothing waits.
    struct SShareProgress {
        size_t Group = 0;
        irr::u32 FlatTriangle = 0;
        irr::u32 Triangle = 0;
        size_t PointRun = 0;
        irr::u32 Point = 0;
    };
    std::optional<SShareProgress> Sharing;
    // The material type of the flat spheres' shader for any shininess; none where the driver cannot run it.
    irr::s32 FlatMaterialType = -1;
    // The shader's material types by the shininess they multiply out, made as groups come to need them; the
    // one for any shininess where the driver could not make one.
    std::map<irr::f32, irr::s32> MultipliedShineMaterialTypes;
    // Irrlicht's full mesh, and the facing meshes as the spheres come to need them.
    irr::scene::IMesh* FullMesh;
    std::map<std::tuple<irr::u32, irr::u32, ESphereRim>, irr::scene::IMesh*> FacingMeshes;
    // The flat outlines' triangles by their corners.
    std::map<irr::u32, std::vector<irr::u16>> OutlineTriangleSets;
    // Each texture's colour when it has only one, read once; the batch holds a reference to each texture,
    // so no other texture takes its place under the same address.
    std::map<irr::video::ITexture*, std::optional<irr::video::SColor>> TextureColours;
    std::vector<CUnitSphereSceneNode*> Queue;
    std::vector<SGroup> Groups;
    irr::u32 GroupSerials = 0;
    // The last frame's view, its count, and its queue with the order the queue is drawn in. The nearest
    // meshes are merged first so that the depth test turns away the pixels they hide before those are
    // shaded; a frame that sees the same spheres from the same place reuses the order and every look.
    SView LastView{};
    irr::u32 ViewCount = 0;
    irr::u32 FrameCount = 1;
    std::vector<CUnitSphereSceneNode*> LastQueue;
    std::vector<irr::u32> DrawingOrder;
    std::vector<irr::u32> PointsAndUnseen;
    // The frame's members in the order they came, nearest first: each one's group and its place there.
    std::vector<std::pair<irr::u32, irr::u32>> MemberOrder;
    // What the flat outlines built so far cover, and the corners of the one being built, on screen.
    CoveredScreen Covered;
    std::vector<ScreenCorner> OnScreen;
    // The cuts of the sphere being added, and its whole outline while they cut it.
    std::vector<ScreenCut> Cuts;
    std::vector<ScreenCorner> WholeOnScreen;
    irr::core::aabbox3df Box;
};
