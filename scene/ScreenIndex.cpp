#include "scene/ScreenIndex.h"

#include <irrlicht.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

using namespace irr;

namespace {

// Pixels added around every projected box, far more than the rounding between the pick ray and the
// projection can differ.
constexpr float BOX_MARGIN = 2.0f;

bool sameView(const ScreenIndex& index, scene::ICameraSceneNode* camera, const core::recti& viewport) {
    const scene::SViewFrustum* frustum = camera->getViewFrustum();
    return index.viewKnown && index.camera == camera && index.viewport == viewport &&
           index.view == frustum->getTransform(video::ETS_VIEW) &&
           index.projection == frustum->getTransform(video::ETS_PROJECTION);
}

void listNodes(ScreenIndex& index, scene::ISceneNode* root) {
    index.nodes.clear();
    index.worldBoxes.clear();
    // At least one entry per child of the root; asked for at once rather than grown step by step.
    index.nodes.reserve(root->getChildren().size());
    index.worldBoxes.reserve(root->getChildren().size());
    // The subtree of each child of the root in turn; children are pushed in reverse so that they come off
    // the stack in order.
    std::vector<IndexedNode>& pending = index.pending;
    for (scene::ISceneNode* top : root->getChildren()) {
        pending.push_back({top, -1});
        while (!pending.empty()) {
            const IndexedNode next = pending.back();
            pending.pop_back();
            const auto position = static_cast<int32_t>(index.nodes.size());
            index.nodes.push_back(next);
            core::aabbox3df box = next.node->getBoundingBox();
            next.node->getAbsoluteTransformation().transformBoxEx(box);
            index.worldBoxes.push_back(box);
            const core::list<scene::ISceneNode*>& children = next.node->getChildren();
            for (auto child = children.getLast(); child != children.end(); --child) {
                pending.push_back({*child, position});
            }
        }
    }
}

void buildCells(ScreenIndex& index) {
    const float width = static_cast<float>(index.viewport.getWidth());
    const float height = static_cast<float>(index.viewport.getHeight());
    index.columns = screenCellCount(static_cast<float>(index.viewport.getWidth()));
    index.rows = screenCellCount(static_cast<float>(index.viewport.getHeight()));
    core::matrix4 viewProjection = index.projection;
    viewProjection *= index.view;

    // The cells each node covers: left, top, right, bottom; -1 on the left for an unbounded node.
    std::vector<int>& covered = index.coveredCells;
    covered.resize(index.nodes.size() * 4);
    std::vector<uint32_t> counts(static_cast<size_t>(index.columns) * index.rows + 1, 0);
    index.unbounded.clear();
    for (size_t i = 0; i < index.nodes.size(); ++i) {
        ScreenBounds bounds;
        int* cells = &covered[i * 4];
        if (!projectBox(viewProjection, index.worldBoxes[i], width, height, bounds)) {
            cells[0] = -1;
            index.unbounded.push_back(static_cast<uint32_t>(i));
            continue;
        }
        cells[0] = screenCellOf(bounds.left - BOX_MARGIN, index.columns);
        cells[1] = screenCellOf(bounds.top - BOX_MARGIN, index.rows);
        cells[2] = screenCellOf(bounds.right + BOX_MARGIN, index.columns);
        cells[3] = screenCellOf(bounds.bottom + BOX_MARGIN, index.rows);
        for (int row = cells[1]; row <= cells[3]; ++row) {
            for (int column = cells[0]; column <= cells[2]; ++column) {
                ++counts[static_cast<size_t>(row) * index.columns + column + 1];
            }
        }
    }
    index.cellStart.assign(counts.size(), 0);
    for (size_t cell = 1; cell < counts.size(); ++cell) {
        index.cellStart[cell] = index.cellStart[cell - 1] + counts[cell];
    }
    index.cellNodes.assign(index.cellStart.back(), 0);
    std::vector<uint32_t> filled(index.cellStart.begin(), index.cellStart.end() - 1);
    for (size_t i = 0; i < index.nodes.size(); ++i) {
        const int* cells = &covered[i * 4];
        if (cells[0] < 0) {
            continue;
        }
        for (int row = cells[1]; row <= cells[3]; ++row) {
            for (int column = cells[0]; column <= cells[2]; ++column) {
                index.cellNodes[filled[static_cast<size_t>(row) * index.columns + column]++] =
                    static_cast<uint32_t>(i);
            }
        }
    }
}

// Whether the collision manager reaches the node at all: it skips what hangs under an invisible node or
// under a node it tests but cannot invert the transformation of.
bool reachable(const ScreenIndex& index, int32_t position) {
    for (int32_t parent = index.nodes[position].parent; parent >= 0; parent = index.nodes[parent].parent) {
        scene::ISceneNode* node = index.nodes[parent].node;
        core::matrix4 inverse;
        if (!node->isVisible() ||
            (!node->isDebugObject() && !node->getAbsoluteTransformation().getInverse(inverse))) {
            return false;
        }
    }
    return true;
}

struct RayCut {
    int32_t position;
    core::line3df ray;
};

// The collision manager's bounding box test of one node against the ray, with its arithmetic: on a hit
// nearer than bestDistanceSq, records the node, shortens the ray to the hit and returns true.
bool testNode(scene::ISceneNode* node, const core::vector3df& rayVector, core::line3df& ray,
              f32& bestDistanceSq, scene::ISceneNode*& best) {
    core::matrix4 worldToObject;
    if (!node->getAbsoluteTransformation().getInverse(worldToObject)) {
        return false;
    }
    core::line3df objectRay(ray);
    worldToObject.transformVect(objectRay.start);
    worldToObject.transformVect(objectRay.end);
    const core::aabbox3df& objectBox = node->getBoundingBox();

    if (objectBox.isPointInside(objectRay.start)) {
        // The ray starts inside the box: the distance to where it leaves, slab by slab.
        const core::vector3df direction = (objectRay.end - objectRay.start).normalize();
        const core::vector3df toMin = (objectBox.MinEdge - objectRay.start) / direction;
        const core::vector3df toMax = (objectBox.MaxEdge - objectRay.start) / direction;
        const core::vector3df nearSide(core::min_(toMin.X, toMax.X), core::min_(toMin.Y, toMax.Y),
                                       core::min_(toMin.Z, toMax.Z));
        const core::vector3df farSide(core::max_(toMin.X, toMax.X), core::max_(toMin.Y, toMax.Y),
                                      core::max_(toMin.Z, toMax.Z));
        const f32 nearestExit = core::min_(farSide.X, farSide.Y, farSide.Z);
        const f32 furthestEntry = core::max_(nearSide.X, nearSide.Y, nearSide.Z);
        const f32 distanceSq = furthestEntry > 0 ? furthestEntry * furthestEntry : nearestExit * nearestExit;
        if (distanceSq < bestDistanceSq) {
            bestDistanceSq = distanceSq;
            best = node;
            ray.end = ray.start + (rayVector * sqrtf(distanceSq));
            return true;
        }
        return false;
    }
    if (!objectBox.intersectsWithLine(objectRay)) {
        return false;
    }
    // The face the ray enters through, in world space, where distances are measured.
    core::aabbox3df worldBox(objectBox);
    node->getAbsoluteTransformation().transformBoxEx(worldBox);
    core::vector3df edges[8];
    worldBox.getEdges(edges);
    // Pairs of opposite faces: front, back, left, right, top, bottom.
    static const s32 faceCorners[6][3] = {{0, 1, 5}, {6, 7, 3}, {2, 3, 1}, {4, 5, 7}, {1, 3, 7}, {2, 0, 4}};
    core::vector3df intersection;
    core::plane3df facePlane;
    f32 bestDistanceToBorder = FLT_MAX;
    f32 bestEntrySq = FLT_MAX;
    for (s32 face = 0; face < 6; ++face) {
        facePlane.setPlane(edges[faceCorners[face][0]], edges[faceCorners[face][1]],
                           edges[faceCorners[face][2]]);
        if (facePlane.classifyPointRelation(ray.start) != core::ISREL3D_FRONT) {
            continue;
        }
        if (facePlane.getIntersectionWithLine(ray.start, rayVector, intersection)) {
            const f32 entrySq = ray.start.getDistanceFromSQ(intersection);
            if (entrySq < bestDistanceSq) {
                worldToObject.transformVect(intersection);
                const f32 distanceToBorder =
                    core::max_(core::min_(core::abs_(objectBox.MinEdge.X - intersection.X),
                                          core::abs_(objectBox.MaxEdge.X - intersection.X)),
                               core::min_(core::abs_(objectBox.MinEdge.Y - intersection.Y),
                                          core::abs_(objectBox.MaxEdge.Y - intersection.Y)),
                               core::min_(core::abs_(objectBox.MinEdge.Z - intersection.Z),
                                          core::abs_(objectBox.MaxEdge.Z - intersection.Z)));
                if (distanceToBorder < bestDistanceToBorder) {
                    bestDistanceToBorder = distanceToBorder;
                    bestEntrySq = entrySq;
                }
            }
        }
        // A ray entering through one face of a pair cannot enter through the other.
        if (!(face & 0x01)) {
            ++face;
        }
    }
    if (bestEntrySq < bestDistanceSq) {
        bestDistanceSq = bestEntrySq;
        best = node;
        ray.end = ray.start + (rayVector * sqrtf(bestDistanceSq));
        return true;
    }
    return false;
}

} // namespace

bool projectBox(const core::matrix4& viewProjection, const core::aabbox3df& box, float width, float height,
                ScreenBounds& bounds) {
    const f32* m = viewProjection.pointer();
    f32 corner[4];
    viewProjection.transformVect(corner, box.MinEdge);
    const core::vector3df extent = box.MaxEdge - box.MinEdge;
    // Clip coordinates grow linearly along each edge of the box: x, y and w, without and with each axis.
    const f32 stepX[2][3] = {{0.0f, 0.0f, 0.0f}, {m[0] * extent.X, m[1] * extent.X, m[3] * extent.X}};
    const f32 stepY[2][3] = {{0.0f, 0.0f, 0.0f}, {m[4] * extent.Y, m[5] * extent.Y, m[7] * extent.Y}};
    const f32 stepZ[2][3] = {{0.0f, 0.0f, 0.0f}, {m[8] * extent.Z, m[9] * extent.Z, m[11] * extent.Z}};
    f32 minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX, minW = FLT_MAX;
    for (int a = 0; a < 2; ++a) {
        for (int b = 0; b < 2; ++b) {
            for (int c = 0; c < 2; ++c) {
                const f32 w = corner[3] + stepX[a][2] + stepY[b][2] + stepZ[c][2];
                const f32 reciprocal = 1.0f / w;
                const f32 x = (corner[0] + stepX[a][0] + stepY[b][0] + stepZ[c][0]) * reciprocal;
                const f32 y = (corner[1] + stepX[a][1] + stepY[b][1] + stepZ[c][1]) * reciprocal;
                minW = std::min(minW, w);
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
    }
    if (!(minW > 0.0f)) {
        return false;
    }
    bounds = {(minX + 1.0f) * 0.5f * width, (1.0f - maxY) * 0.5f * height, (maxX + 1.0f) * 0.5f * width,
              (1.0f - minY) * 0.5f * height};
    return std::isfinite(bounds.left) && std::isfinite(bounds.right) && std::isfinite(bounds.top) &&
           std::isfinite(bounds.bottom);
}

int screenCellCount(float pixels, int cellSize) {
    const float cells = std::ceil(pixels / static_cast<float>(cellSize));
    if (!(cells >= 1.0f)) {
        return 1;
    }
    return static_cast<int>(std::min(cells, static_cast<float>(MAX_SCREEN_CELLS)));
}

int screenCellOf(float coordinate, int cells, int cellSize) {
    const float cell = std::floor(coordinate / static_cast<float>(cellSize));
    if (!(cell >= 0.0f)) {
        return 0;
    }
    return static_cast<int>(std::min(cell, static_cast<float>(cells - 1)));
}

namespace {

// Lists the nodes anew when nodes were added under the scene root and notes the active camera's view,
// forgetting the cells of another view; false without a camera.
bool noteView(ScreenIndex& index, scene::ISceneManager* smgr) {
    const uint32_t rootChildren = smgr->getRootSceneNode()->getChildren().size();
    if (!index.listed || index.rootChildren != rootChildren) {
        listNodes(index, smgr->getRootSceneNode());
        index.rootChildren = rootChildren;
        index.listed = true;
        index.viewKnown = false;
    }
    scene::ICameraSceneNode* camera = smgr->getActiveCamera();
    if (camera == nullptr) {
        return false;
    }
    const core::recti viewport = smgr->getVideoDriver()->getViewPort();
    if (sameView(index, camera, viewport)) {
        return true;
    }
    const scene::SViewFrustum* frustum = camera->getViewFrustum();
    index.camera = camera;
    index.view = frustum->getTransform(video::ETS_VIEW);
    index.projection = frustum->getTransform(video::ETS_PROJECTION);
    index.viewport = viewport;
    index.viewKnown = true;
    index.built = false;
    index.pickedInView = false;
    index.rootCentres.clear();
    return true;
}

// Whether the segment may meet the box: the box grown by more than the rounding of the collision
// manager's own test, which takes the segment into the node's space.
bool segmentMayMeet(const core::line3df& segment, const core::aabbox3df& box) {
    const core::vector3df direction = segment.end - segment.start;
    const core::vector3df extent = box.MaxEdge - box.MinEdge;
    const f32 farthest =
        std::max({std::fabs(box.MinEdge.X), std::fabs(box.MinEdge.Y), std::fabs(box.MinEdge.Z),
                  std::fabs(box.MaxEdge.X), std::fabs(box.MaxEdge.Y), std::fabs(box.MaxEdge.Z)});
    const f32 grow = 1e-4f * farthest + 1e-3f * (1.0f + std::max({extent.X, extent.Y, extent.Z}));
    if (!std::isfinite(grow)) {
        return true;
    }
    f32 enter = 0.0f;
    f32 leave = 1.0f;
    const f32 starts[3] = {segment.start.X, segment.start.Y, segment.start.Z};
    const f32 steps[3] = {direction.X, direction.Y, direction.Z};
    const f32 lows[3] = {box.MinEdge.X - grow, box.MinEdge.Y - grow, box.MinEdge.Z - grow};
    const f32 highs[3] = {box.MaxEdge.X + grow, box.MaxEdge.Y + grow, box.MaxEdge.Z + grow};
    for (int axis = 0; axis < 3; ++axis) {
        if (std::fabs(steps[axis]) < 1e-12f) {
            if (starts[axis] < lows[axis] || starts[axis] > highs[axis]) {
                return false;
            }
            continue;
        }
        f32 in = (lows[axis] - starts[axis]) / steps[axis];
        f32 out = (highs[axis] - starts[axis]) / steps[axis];
        if (in > out) {
            std::swap(in, out);
        }
        enter = std::max(enter, in);
        leave = std::min(leave, out);
        if (!(enter <= leave)) {
            return false;
        }
    }
    return true;
}

} // namespace

void refreshScreenIndex(ScreenIndex& index, scene::ISceneManager* smgr) {
    if (noteView(index, smgr) && !index.built) {
        buildCells(index);
        index.built = true;
    }
}

scene::ISceneNode* pickNode(ScreenIndex& index, scene::ISceneManager* smgr, const core::position2di& cursor) {
    scene::ISceneCollisionManager* collisions = smgr->getSceneCollisionManager();
    const core::line3df ray = collisions->getRayFromScreenCoordinates(cursor, nullptr);
    if (ray.start == ray.end) {
        return nullptr;
    }
    if (!noteView(index, smgr)) {
        return nullptr;
    }
    // The first pick in a view, as every pick of a camera that moves every frame, tests each box against
    // the ray; a second pick in the same view places the boxes in cells for all the picks to come.
    std::vector<uint32_t> candidates;
    if (!index.built && !index.pickedInView) {
        for (size_t i = 0; i < index.worldBoxes.size(); ++i) {
            if (segmentMayMeet(ray, index.worldBoxes[i])) {
                candidates.push_back(static_cast<uint32_t>(i));
            }
        }
    } else {
        if (!index.built) {
            buildCells(index);
            index.built = true;
        }
        const int column = screenCellOf(static_cast<float>(cursor.X), index.columns);
        const int row = screenCellOf(static_cast<float>(cursor.Y), index.rows);
        const size_t cell = static_cast<size_t>(row) * index.columns + column;
        candidates.assign(index.cellNodes.begin() + index.cellStart[cell],
                          index.cellNodes.begin() + index.cellStart[cell + 1]);
        candidates.insert(candidates.end(), index.unbounded.begin(), index.unbounded.end());
        std::sort(candidates.begin(), candidates.end());
    }
    index.pickedInView = true;

    // The collision manager walks the tree depth first, and each node's children see the ray as it was
    // cut when their parent's turn ended; the nodes it visits in between miss the ray and cut nothing.
    core::line3df cutRay(ray);
    std::vector<RayCut> cuts;
    f32 bestDistanceSq = FLT_MAX;
    scene::ISceneNode* best = nullptr;
    for (const uint32_t position : candidates) {
        scene::ISceneNode* node = index.nodes[position].node;
        if (!node->isVisible() || node->isDebugObject() ||
            !reachable(index, static_cast<int32_t>(position))) {
            continue;
        }
        const int32_t parent = index.nodes[position].parent;
        core::line3df parentRay(ray);
        for (const RayCut& cut : cuts) {
            if (cut.position <= parent) {
                parentRay = cut.ray;
            }
        }
        const core::vector3df rayVector = parentRay.getVector().normalize();
        if (testNode(node, rayVector, cutRay, bestDistanceSq, best)) {
            cuts.push_back({static_cast<int32_t>(position), cutRay});
        }
    }
    return best;
}

const std::vector<ProjectedCentre>& projectedRootChildren(ScreenIndex& index, scene::ISceneManager* smgr) {
    noteView(index, smgr);
    if (!index.rootCentres.empty() || index.rootChildren == 0) {
        return index.rootCentres;
    }
    scene::ISceneCollisionManager* collisions = smgr->getSceneCollisionManager();
    for (scene::ISceneNode* child : smgr->getRootSceneNode()->getChildren()) {
        index.rootCentres.push_back(
            {child, collisions->getScreenCoordinatesFrom3DPosition(child->getPosition(), nullptr, false)});
    }
    return index.rootCentres;
}
