#include "scene/CUnitSphereSceneNode.h"

#include "scene/Layout.h"

#include <irrlicht.h>

#include <algorithm>
#include <cmath>
#include <iterator>

using namespace irr;

namespace {

const scene::ESCENE_NODE_TYPE ESNT_UNIT_SPHERE =
    static_cast<scene::ESCENE_NODE_TYPE>(MAKE_IRR_ID('u', 's', 'p', 'h'));
constexpr u32 LEVEL_COUNT = std::size(SPHERE_LEVELS);
constexpr u32 FULL_LEVEL = LEVEL_COUNT - 1;
static_assert(SPHERE_LEVELS[FULL_LEVEL].Segments == UNIT_SPHERE_POLY_COUNT &&
              SPHERE_LEVELS[FULL_LEVEL].Rings == UNIT_SPHERE_POLY_COUNT);

constexpr double PI = 3.14159265358979323846;

// A mesh with corners on the sphere has an outline of flats that all sink into the round outline. Blown
// up by this factor, its corners stand out of the sphere as far as its flats sink in, so the outline
// strays from the round one half as far.
double straddleScale(u32 segments) {
    return 2.0 / (1.0 + std::cos(PI / segments));
}

// Largest distance of the blown-up outline from the round one, as a share of the radius.
double outlineError(u32 segments) {
    const double c = std::cos(PI / segments);
    return (1.0 - c) / (1.0 + c);
}

CUnitSphereBatch* batchOfScene(scene::ISceneManager* smgr, const scene::ISceneNode* self) {
    for (scene::ISceneNode* child : smgr->getRootSceneNode()->getChildren()) {
        if (child != self && child->getType() == ESNT_UNIT_SPHERE) {
            CUnitSphereBatch* batch = static_cast<CUnitSphereSceneNode*>(child)->Batch;
            batch->grab();
            return batch;
        }
    }
    return new CUnitSphereBatch(smgr);
}

} // namespace

u32 SphereLevelFor(float projectedRadius) {
    for (u32 level = 0; level < FULL_LEVEL; ++level) {
        if (projectedRadius * outlineError(SPHERE_LEVELS[level].Segments) <= OUTLINE_TOLERANCE) {
            return level;
        }
    }
    return FULL_LEVEL;
}

CUnitSphereSceneNode::CUnitSphereSceneNode(scene::ISceneNode* parent, scene::ISceneManager* smgr, s32 id,
                                           const core::vector3df& position)
    : ISceneNode(parent, smgr, id, position), Batch(batchOfScene(smgr, this)) {}

CUnitSphereSceneNode::~CUnitSphereSceneNode() {
    Batch->dequeue(this);
    Batch->drop();
}

void CUnitSphereSceneNode::OnRegisterSceneNode() {
    if (IsVisible && !Queued && !SceneManager->isCulled(this)) {
        Batch->enqueue(this);
    }
    ISceneNode::OnRegisterSceneNode();
}

// The batch draws the sphere; the node is never registered for rendering on its own.
void CUnitSphereSceneNode::render() {}

const core::aabbox3df& CUnitSphereSceneNode::getBoundingBox() const {
    return Batch->getBoundingBox();
}

video::SMaterial& CUnitSphereSceneNode::getMaterial(u32) {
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
    auto* copy = new CUnitSphereSceneNode(newParent, newManager, ID, RelativeTranslation);
    copy->cloneMembers(this, newManager);
    copy->Material = Material;
    if (newParent != nullptr) {
        copy->drop();
    }
    return copy;
}

bool CUnitSphereBatch::SMember::operator==(const SMember& other) const {
    return Sphere == other.Sphere && Level == other.Level && Transformation == other.Transformation;
}

CUnitSphereBatch::CUnitSphereBatch(scene::ISceneManager* smgr)
    : ISceneNode(nullptr, smgr, -1), Driver(smgr->getVideoDriver()) {
    // The merged buffers must be released while the driver still exists.
    Driver->grab();
    setAutomaticCulling(scene::EAC_OFF);
    for (const SSphereLevel& level : SPHERE_LEVELS) {
        Levels.push_back(
            smgr->getGeometryCreator()->createSphereMesh(UNIT_SPHERE_RADIUS, level.Segments, level.Rings));
    }
    Box = Levels.back()->getBoundingBox();
    for (u32 level = 0; level < FULL_LEVEL; ++level) {
        scene::IMeshBuffer* mesh = Levels[level]->getMeshBuffer(0);
        auto* vertices = static_cast<video::S3DVertex*>(mesh->getVertices());
        const auto scale = static_cast<f32>(straddleScale(SPHERE_LEVELS[level].Segments));
        for (u32 i = 0; i < mesh->getVertexCount(); ++i) {
            vertices[i].Pos *= scale;
        }
    }
}

CUnitSphereBatch::~CUnitSphereBatch() {
    for (SGroup& group : Groups) {
        dropGroup(group);
    }
    for (scene::IMesh* mesh : Levels) {
        mesh->drop();
    }
    Driver->drop();
}

void CUnitSphereBatch::enqueue(CUnitSphereSceneNode* sphere) {
    if (Queue.empty() && SceneManager->registerNodeForRendering(this, scene::ESNRP_SOLID) == 0) {
        return;
    }
    sphere->Queued = true;
    Queue.push_back(sphere);
}

void CUnitSphereBatch::dequeue(CUnitSphereSceneNode* sphere) {
    if (sphere->Queued) {
        Queue.erase(std::remove(Queue.begin(), Queue.end(), sphere), Queue.end());
        sphere->Queued = false;
    }
}

void CUnitSphereBatch::render() {
    // The camera's own matrices: drivers without a pipeline of their own keep no transforms.
    const scene::ICameraSceneNode* camera = SceneManager->getActiveCamera();
    core::matrix4 viewProjection;
    float pixelsPerUnit = 0.0f;
    if (camera != nullptr) {
        viewProjection = camera->getProjectionMatrix();
        viewProjection *= camera->getViewMatrix();
        pixelsPerUnit =
            camera->getProjectionMatrix()[5] * 0.5f * static_cast<float>(Driver->getViewPort().getHeight());
    }
    const float radius = std::max({Box.MaxEdge.X, Box.MaxEdge.Y, Box.MaxEdge.Z});

    for (SGroup& group : Groups) {
        group.Members.clear();
    }
    SGroup* group = nullptr;
    for (CUnitSphereSceneNode* sphere : Queue) {
        sphere->Queued = false;
        if (group == nullptr || group->Material != sphere->Material) {
            group = &groupFor(sphere->Material);
        }
        const core::matrix4& world = sphere->getAbsoluteTransformation();
        const core::vector3df scale = world.getScale();
        const float worldRadius = radius * std::max({scale.X, scale.Y, scale.Z});
        const core::vector3df centre = world.getTranslation();
        f32 clip[4] = {centre.X, centre.Y, centre.Z, 1.0f};
        viewProjection.multiplyWith1x4Matrix(clip);
        // Clip w is the depth along the view axis: the sphere spans worldRadius / w of the projection's
        // scale. A sphere around or behind the eye, or seen by no camera, is drawn in full.
        const u32 level = camera != nullptr && clip[3] > worldRadius
                              ? SphereLevelFor(worldRadius * pixelsPerUnit / clip[3])
                              : FULL_LEVEL;
        group->Members.push_back({sphere, level, world});
    }
    Queue.clear();

    Driver->setTransform(video::ETS_WORLD, core::IdentityMatrix);
    for (auto it = Groups.begin(); it != Groups.end();) {
        if (it->Members.empty()) {
            dropGroup(*it);
            it = Groups.erase(it);
            continue;
        }
        if (it->Members != it->Drawn) {
            rebuild(*it);
        }
        Driver->setMaterial(it->Material);
        Driver->drawMeshBuffer(it->Buffer);
        ++it;
    }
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
    Groups.back().Material = material;
    return Groups.back();
}

void CUnitSphereBatch::rebuild(SGroup& group) {
    if (group.Buffer == nullptr) {
        group.Buffer = new scene::CDynamicMeshBuffer(video::EVT_STANDARD, video::EIT_32BIT);
        group.Buffer->setHardwareMappingHint(scene::EHM_STATIC);
    }
    u32 vertexCount = 0;
    u32 indexCount = 0;
    for (const SMember& member : group.Members) {
        const scene::IMeshBuffer* mesh = Levels[member.Level]->getMeshBuffer(0);
        vertexCount += mesh->getVertexCount();
        indexCount += mesh->getIndexCount();
    }
    scene::IVertexBuffer& vertices = group.Buffer->getVertexBuffer();
    scene::IIndexBuffer& indices = group.Buffer->getIndexBuffer();
    vertices.set_used(vertexCount);
    indices.set_used(indexCount);
    video::S3DVertex* vertex = vertices.pointer();
    u32* index = static_cast<u32*>(indices.pointer());
    u32 base = 0;
    for (const SMember& member : group.Members) {
        const scene::IMeshBuffer* mesh = Levels[member.Level]->getMeshBuffer(0);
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
        base += mesh->getVertexCount();
    }
    group.Buffer->setDirty(scene::EBT_VERTEX_AND_INDEX);
    group.Drawn = group.Members;
}

void CUnitSphereBatch::dropGroup(SGroup& group) {
    if (group.Buffer != nullptr) {
        Driver->removeHardwareBuffer(group.Buffer);
        group.Buffer->drop();
        group.Buffer = nullptr;
    }
}
