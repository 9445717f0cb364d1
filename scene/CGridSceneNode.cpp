/*
 * Builds a grid as line lists, one dynamic buffer per layer, and draws the visible layers in the
 * node's own space. Changing a layer's settings takes effect once its IsDirty is set: the next
 * OnRegisterSceneNode rebuilds the lines, which marks the boxes dirty, and then renews the node
 * box and the picking plane from them. Layers depend on one another, because a layer leaves out
 * lines that a wider visible one covers. Buffers are reference counted and dropped by the object
 * that created them.
 */
#include "scene/CGridSceneNode.h"

#include <irrlicht.h>

#include <cmath>
#include <cstdint>

using namespace irr;

namespace {

// 16-bit indices address no more vertices than this.
constexpr uint64_t MAX_LAYER_VERTICES = 65535;

// Lines that fit in the extent, truncated; saturates instead of overflowing on absurd settings.
uint64_t spacingsIn(f32 extent, f32 spacing) {
    const f32 quotient = extent / spacing;
    // The test is negated so that a NaN quotient takes this branch too and never reaches the
    // integer cast.
    if (!(quotient < 4294967296.0f)) {
        return UINT64_MAX / 4;
    }
    // A negative quotient gives 0, because casting it to an unsigned type could be undefined.
    return quotient > 0.0f ? static_cast<uint64_t>(quotient) : 0;
}

struct LineRange {
    f32 start;
    f32 end;
};

LineRange lineRange(u32 alignment, f32 extent, f32 spacing, f32 offset) {
    LineRange range;
    // With an extent of 100 and a spacing of 30, alignment 0 gives trunc(50 / 30) = 1 line on
    // either side of the centre, so -30 to 30. Any other alignment starts at the edge and gives
    // -50 to -50 + 3 * 30 = 40. The offset is added afterwards in both cases.
    if (alignment == 0) {
        const f32 halfCount = std::trunc((extent * 0.5f) / spacing);
        range.start = -halfCount * spacing;
        range.end = halfCount * spacing;
    } else {
        range.start = -extent / 2.0f;
        range.end = -extent / 2.0f + std::trunc(extent / spacing) * spacing;
    }
    range.start += offset;
    range.end += offset;
    return range;
}

void appendLine(scene::CDynamicMeshBuffer* buffer, const core::vector3df& from, const core::vector3df& to,
                video::SColor colour) {
    scene::IVertexBuffer& vertices = buffer->getVertexBuffer();
    scene::IIndexBuffer& indices = buffer->getIndexBuffer();
    // Each line gets two vertices of its own, none shared with another line. render relies on this
    // when it takes half the vertex count as the number of lines.
    const u32 first = vertices.size();
    vertices.push_back(
        video::S3DVertex(from, core::vector3df(0.0f, 1.0f, 0.0f), colour, core::vector2df(0.0f)));
    vertices.push_back(
        video::S3DVertex(to, core::vector3df(0.0f, 1.0f, 0.0f), colour, core::vector2df(0.0f)));
    indices.push_back(first);
    indices.push_back(first + 1);
}

} // namespace

SGrid::SGrid() : MeshBuffer(new scene::CDynamicMeshBuffer(video::EVT_STANDARD, video::EIT_16BIT)) {
    video::SMaterial& material = MeshBuffer->getMaterial();
    material.Wireframe = false;
    material.Lighting = false;
    material.Thickness = 0.1f;
    material.FogEnable = false;
    material.ZWriteEnable = true;
    material.ZBuffer = video::ECFN_LESSEQUAL;
    material.BackfaceCulling = true;
    material.AntiAliasing = video::EAAM_OFF;
}

// The buffer has to exist before the assignment, which writes the material into it. The other
// settings start from their defaults and are then overwritten.
SGrid::SGrid(const SGrid& other)
    : MeshBuffer(new scene::CDynamicMeshBuffer(video::EVT_STANDARD, video::EIT_16BIT)) {
    *this = other;
}

SGrid& SGrid::operator=(const SGrid& other) {
    if (this == &other) {
        return *this;
    }
    MeshBuffer->getMaterial() = other.MeshBuffer->getMaterial();
    Visible = other.Visible;
    Alignment = other.Alignment;
    Spacing = other.Spacing;
    Size = other.Size;
    Offset = other.Offset;
    Color = other.Color;
    // The lines themselves are not copied. They also depend on the owner's other layers, so they
    // are made anew at the next registration.
    IsDirty = true;
    return *this;
}

SGrid::~SGrid() {
    MeshBuffer->drop();
}

void SGrid::RegenerateGrid(const CGridSceneNode* owner) {
    // Cleared before the early returns below, so settings that allow no lines do not cause a new
    // attempt in each frame.
    IsDirty = false;
    MeshBuffer->getIndexBuffer().set_used(0);
    MeshBuffer->getVertexBuffer().set_used(0);

    const f32 width = Size.Width;
    const f32 depth = Size.Height;
    // Catches a NaN spacing as well as zero and negative ones, with which the loops below would
    // never reach their end.
    if (!(Spacing > 0.0f)) {
        return;
    }
    // A direction has at most one line more than it has spacings, and a line takes two vertices.
    // The default layer has 2048 / 8 = 256 spacings each way, so 2 * (256 + 256) + 4 = 1028
    // vertices.
    if (2 * (spacingsIn(width, Spacing) + spacingsIn(depth, Spacing)) + 4 > MAX_LAYER_VERTICES) {
        return;
    }

    const LineRange xRange = lineRange(Alignment, width, Spacing, Offset.X);
    const LineRange zRange = lineRange(Alignment, depth, Spacing, Offset.Z);

    // Positions grow by repeated addition, not start + k * Spacing; the end point is included.
    for (f32 t = 0.0f; t <= xRange.end - xRange.start; t += Spacing) {
        // A line at a fixed x runs over the full depth of the layer, even where the outermost
        // lines of the other direction stop short of the edge.
        const f32 x = xRange.start + t;
        if (IsLineFree(x, EGridAxis::X, owner)) {
            appendLine(MeshBuffer, core::vector3df(x, Offset.Y, Offset.Z - depth / 2.0f),
                       core::vector3df(x, Offset.Y, Offset.Z + depth / 2.0f), Color);
        }
    }
    for (f32 t = 0.0f; t <= zRange.end - zRange.start; t += Spacing) {
        const f32 z = zRange.start + t;
        if (IsLineFree(z, EGridAxis::Z, owner)) {
            appendLine(MeshBuffer, core::vector3df(Offset.X - width / 2.0f, Offset.Y, z),
                       core::vector3df(Offset.X + width / 2.0f, Offset.Y, z), Color);
        }
    }

    // The box spans the whole configured size, whether or not lines reach the edge or were left to
    // a wider layer. Half a unit above and below gives the flat layer some thickness.
    MeshBuffer->setBoundingBox(core::aabbox3df(Offset.X - width / 2.0f, Offset.Y - 0.5f,
                                               Offset.Z - depth / 2.0f, Offset.X + width / 2.0f,
                                               Offset.Y + 0.5f, Offset.Z + depth / 2.0f));
    // Tells OnRegisterSceneNode to renew the node box and the plane after all layers are rebuilt.
    BoxDirty = true;
}

// Compares the position with the lattice of each other visible layer whose spacing is strictly
// wider. Layers of equal spacing therefore do not suppress one another, and no two layers can both
// leave a line to the other.
bool SGrid::IsLineFree(f32 position, EGridAxis axis, const CGridSceneNode* owner) const {
    for (const SGrid& wider : owner->Grids) {
        if (&wider == this || !(wider.Spacing > Spacing) || !wider.Visible) {
            continue;
        }
        const bool alongX = axis == EGridAxis::X;
        f32 first = -(alongX ? wider.Size.Width : wider.Size.Height) / 2.0f;
        if (wider.Alignment == 0) {
            // Gives the same first line as lineRange does for alignment 0: a width of 2048 and a
            // spacing of 80 give trunc(-12.8) * 80 = -960.
            first = std::trunc(first / wider.Spacing) * wider.Spacing;
        }
        const f32 start = (alongX ? wider.Offset.X : wider.Offset.Z) + first;
        // The wider lattice is taken without the bounds of its size.
        if (std::fmod(std::fabs(position - start) + 0.1f, wider.Spacing) <= 0.2f) {
            return false;
        }
    }
    return true;
}

CGridSceneNode::CGridSceneNode(scene::ISceneNode* parent, scene::ISceneManager* smgr, s32 id, u32 layerCount)
    : scene::ISceneNode(parent, smgr, id), PlaneMesh(new scene::SMesh),
      PlaneBuffer(new scene::CDynamicMeshBuffer(video::EVT_STANDARD, video::EIT_16BIT)), Grids(layerCount) {
    setAutomaticCulling(scene::EAC_FRUSTUM_BOX);
    video::SMaterial& material = PlaneBuffer->getMaterial();
    material.Wireframe = false;
    material.Lighting = false;
    material.FogEnable = false;
    material.BackfaceCulling = false;
    // The mesh takes a reference of its own to the buffer, so the destructor drops both the mesh
    // and the buffer.
    PlaneMesh->addMeshBuffer(PlaneBuffer);
}

CGridSceneNode::~CGridSceneNode() {
    PlaneMesh->drop();
    PlaneBuffer->drop();
}

// The work goes in a fixed order: lines, then boxes, then the plane. It comes before the
// registration, since the scene manager culls by the node box, and it is done even while the node
// itself is invisible.
void CGridSceneNode::OnRegisterSceneNode() {
    bool anyDirty = false;
    bool anyBoxDirty = false;
    for (const SGrid& grid : Grids) {
        anyDirty = anyDirty || grid.IsDirty;
    }
    // Every layer, not just the dirty ones: a changed layer can free or take over lines of the others.
    if (anyDirty) {
        for (SGrid& grid : Grids) {
            grid.RegenerateGrid(this);
        }
    }
    for (const SGrid& grid : Grids) {
        anyBoxDirty = anyBoxDirty || grid.BoxDirty;
    }
    if (anyBoxDirty) {
        UpdateBox();
        RebuildPlane();
    }
    if (IsVisible) {
        SceneManager->registerNodeForRendering(this, scene::ESNRP_AUTOMATIC);
        ISceneNode::OnRegisterSceneNode();
    }
}

void CGridSceneNode::render() {
    video::IVideoDriver* driver = SceneManager->getVideoDriver();
    if (driver == nullptr) {
        return;
    }
    driver->setTransform(video::ETS_WORLD, AbsoluteTransformation);
    for (SGrid& grid : Grids) {
        if (!grid.Visible) {
            continue;
        }
        scene::IVertexBuffer& vertices = grid.MeshBuffer->getVertexBuffer();
        scene::IIndexBuffer& indices = grid.MeshBuffer->getIndexBuffer();
        // Taken from the layer's buffer, which is also what getMaterial hands out, so a material
        // changed through the node shows in the next drawing without a rebuild.
        driver->setMaterial(grid.MeshBuffer->getMaterial());
        driver->drawVertexPrimitiveList(vertices.getData(), vertices.size(), indices.getData(),
                                        vertices.size() / 2, vertices.getType(), scene::EPT_LINES,
                                        indices.getType());
    }
}

const core::aabbox3df& CGridSceneNode::getBoundingBox() const {
    return Box;
}

video::SMaterial& CGridSceneNode::getMaterial(u32 num) {
    if (num >= Grids.size()) {
        return ISceneNode::getMaterial(num);
    }
    return Grids[num].MeshBuffer->getMaterial();
}

u32 CGridSceneNode::getMaterialCount() const {
    return static_cast<u32>(Grids.size());
}

scene::ISceneNode* CGridSceneNode::clone(scene::ISceneNode*, scene::ISceneManager*) {
    auto* copy = new CGridSceneNode(Parent, SceneManager, ID, static_cast<u32>(Grids.size()));
    for (size_t i = 0; i < Grids.size(); ++i) {
        // The assignment leaves the copy its own buffer and marks the layer dirty, so both nodes
        // can change their layers independently.
        copy->Grids[i] = Grids[i];
    }
    if (Parent != nullptr) {
        copy->drop();
    }
    return copy;
}

void CGridSceneNode::UpdateBox() {
    if (Grids.empty()) {
        return;
    }
    // Starts from the first layer's box rather than from the present Box, which would otherwise
    // never shrink. Hidden layers count too.
    Box = Grids[0].MeshBuffer->getBoundingBox();
    Grids[0].BoxDirty = false;
    for (size_t i = 1; i < Grids.size(); ++i) {
        Box.addInternalBox(Grids[i].MeshBuffer->getBoundingBox());
        Grids[i].BoxDirty = false;
    }
}

void CGridSceneNode::RebuildPlane() {
    scene::IVertexBuffer& vertices = PlaneBuffer->getVertexBuffer();
    vertices.reallocate(4);
    vertices.set_used(0);
    const f32 middle = Box.getCenter().Y;
    const core::vector3df up(0.0f, 1.0f, 0.0f);
    const video::SColor colour(0x800000FF);
    const core::vector2df noTexture(0.0f);
    vertices.push_back(
        video::S3DVertex(core::vector3df(Box.MinEdge.X, middle, Box.MinEdge.Z), up, colour, noTexture));
    vertices.push_back(
        video::S3DVertex(core::vector3df(Box.MinEdge.X, middle, Box.MaxEdge.Z), up, colour, noTexture));
    vertices.push_back(
        video::S3DVertex(core::vector3df(Box.MaxEdge.X, middle, Box.MinEdge.Z), up, colour, noTexture));
    vertices.push_back(
        video::S3DVertex(core::vector3df(Box.MaxEdge.X, middle, Box.MaxEdge.Z), up, colour, noTexture));

    scene::IIndexBuffer& indices = PlaneBuffer->getIndexBuffer();
    // The corners keep their order in each rebuild, so the indices are written once. The two
    // triangles 0 1 2 and 2 1 3 share the diagonal from corner 1 to corner 2.
    if (indices.size() < 6) {
        indices.reallocate(6);
        indices.set_used(0);
        for (u32 index : {0u, 1u, 2u, 2u, 1u, 3u}) {
            indices.push_back(index);
        }
    }
    PlaneBuffer->setDirty(scene::EBT_VERTEX_AND_INDEX);

    // The selector takes its triangles from the mesh when it is created, so a changed plane needs
    // a new one. The node holds its own reference after setTriangleSelector, and the one from the
    // creation is dropped.
    scene::ITriangleSelector* selector = SceneManager->createTriangleSelector(PlaneMesh, this);
    setTriangleSelector(selector);
    if (selector != nullptr) {
        selector->drop();
    }
}

CGridSceneNode* addProgramGrid(scene::ISceneManager* smgr) {
    auto* grid = new CGridSceneNode(smgr->getRootSceneNode(), smgr, -1, 1);
    grid->setIsDebugObject(true);
    grid->setPosition(core::vector3df(0.0f, PROGRAM_GRID_HEIGHT, 0.0f));
    grid->setScale(core::vector3df(20.0f, 20.0f, 20.0f));
    // Leaves the scene root as the owner; the returned pointer is good for as long as the node
    // stays in the scene.
    grid->drop();
    return grid;
}
