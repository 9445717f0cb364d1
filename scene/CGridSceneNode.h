#pragma once

#include <CDynamicMeshBuffer.h>
#include <ISceneNode.h>
#include <SColor.h>
#include <SMesh.h>
#include <dimension2d.h>
#include <vector3d.h>

#include <vector>

class CGridSceneNode;

enum class EGridAxis { X, Z };

// One lattice of lines parallel to the X and Z axes in the XZ plane of its node.
struct SGrid {
    SGrid();
    // A copy gets a buffer of its own and rebuilds its lines from the copied settings.
    SGrid(const SGrid& other);
    SGrid& operator=(const SGrid& other);
    ~SGrid();

    // Rebuilds the lines from the settings, leaving out those a wider layer of the owner already draws.
    void RegenerateGrid(const CGridSceneNode* owner);
    // False when a visible layer of the owner with a wider spacing has a line within 0.1 of `position`.
    bool IsLineFree(irr::f32 position, EGridAxis axis, const CGridSceneNode* owner) const;

    bool Visible = true;
    // 0: lines at whole multiples of Spacing from the centre; otherwise from the lower edge on.
    irr::u32 Alignment = 0;
    irr::f32 Spacing = 8.0f;
    // Width along X, "height" is the depth along Z.
    irr::core::dimension2df Size{2048.0f, 2048.0f};
    // Centre of the layer in node space; Y is the height of the lines.
    irr::core::vector3df Offset{0.0f, 0.0f, 0.0f};
    irr::video::SColor Color{0x96323232};
    bool IsDirty = true;
    bool BoxDirty = true;
    irr::scene::CDynamicMeshBuffer* MeshBuffer;
};

// Grid layers drawn as line lists. Geometry, box and the picking plane are rebuilt lazily before a frame
// after a layer was marked dirty; the plane over the box is only for the triangle selector, never drawn.
class CGridSceneNode : public irr::scene::ISceneNode {
  public:
    CGridSceneNode(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* smgr, irr::s32 id,
                   irr::u32 layerCount);
    ~CGridSceneNode() override;

    void OnRegisterSceneNode() override;
    void render() override;
    const irr::core::aabbox3df& getBoundingBox() const override;
    irr::video::SMaterial& getMaterial(irr::u32 num) override;
    irr::u32 getMaterialCount() const override;
    // A copy under this node's parent and manager; the arguments are ignored. The parent then holds the
    // only reference. A copy of a node without parent has no other owner, so the caller must drop it.
    irr::scene::ISceneNode* clone(irr::scene::ISceneNode* newParent = nullptr,
                                  irr::scene::ISceneManager* newManager = nullptr) override;

    // Node box = union of the layer boxes.
    void UpdateBox();
    // The quad over the node box at its middle height, and a triangle selector over it.
    void RebuildPlane();

    irr::scene::SMesh* PlaneMesh;
    irr::scene::CDynamicMeshBuffer* PlaneBuffer;
    irr::core::aabbox3df Box{-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
    std::vector<SGrid> Grids;
};

// Height of the program's grid and of its ground.
constexpr float PROGRAM_GRID_HEIGHT = -3000.0f;

// The program's grid: one default layer, 3000 units below the root unit, scaled by 20 so its lines are
// 160 apart over 40960 x 40960. A debug object, so picking ignores it. Owned by the scene root.
CGridSceneNode* addProgramGrid(irr::scene::ISceneManager* smgr);
