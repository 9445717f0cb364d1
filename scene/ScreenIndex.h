#pragma once

// Where the scene's nodes fall on the screen for one camera view, so that the picks under the cursor in a
// resting view test a handful of nodes instead of every node of the scene, and a rectangle selection
// projects nothing anew. A view picked only once, as while the camera moves, tests every node's box in
// the world against the ray instead, which costs less than placing them all on the screen.
// The answers are those of Irrlicht's collision manager: the node it would pick (bounding boxes, nearest
// hit, debug objects skipped) and the window pixel it projects each unit centre to.

#include <matrix4.h>
#include <position2d.h>
#include <rect.h>

#include <cstdint>
#include <vector>

namespace irr::scene {
class ICameraSceneNode;
class ISceneManager;
class ISceneNode;
} // namespace irr::scene

// A node of the scene in the order the collision manager visits them (depth first, children in order).
struct IndexedNode {
    irr::scene::ISceneNode* node = nullptr;
    // Position of the parent in the visiting order; -1 for the children of the scene root.
    int32_t parent = -1;
};

// A child of the scene root and the window pixel its position projects to.
struct ProjectedCentre {
    irr::scene::ISceneNode* node = nullptr;
    irr::core::position2di pixel;
};

struct ScreenIndex {
    // The scene the index lists: how many nodes hang under the scene root. The layout places the nodes
    // once, so their boxes in the world are taken once; a node moved later needs a fresh index.
    uint32_t rootChildren = 0;
    bool listed = false;
    // The view the index last saw: camera, its matrices and the viewport; whether the cells were made for
    // it, and whether a node was picked in it.
    irr::scene::ICameraSceneNode* camera = nullptr;
    irr::core::matrix4 view;
    irr::core::matrix4 projection;
    irr::core::recti viewport;
    bool viewKnown = false;
    bool built = false;
    bool pickedInView = false;

    std::vector<IndexedNode> nodes;
    // Each node's bounding box in world space, in the order of nodes.
    std::vector<irr::core::aabbox3df> worldBoxes;
    // Nodes reaching behind the camera, whose boxes have no bounded place on the screen: always tested.
    std::vector<uint32_t> unbounded;
    // Square cells over the viewport, row by row; the cells of the border also hold what lies beyond it.
    int columns = 0;
    int rows = 0;
    // The nodes whose box may cover each cell, in visiting order: cellNodes[cellStart[c], cellStart[c + 1]).
    std::vector<uint32_t> cellStart;
    std::vector<uint32_t> cellNodes;
    std::vector<ProjectedCentre> rootCentres;

    // Working space of the remaking, kept so that a moving camera does not make the system hand out fresh
    // memory every frame: the nodes still to list, and the cells each node covers.
    std::vector<IndexedNode> pending;
    std::vector<int> coveredCells;
};

// Pixels from the window's top left corner.
struct ScreenBounds {
    float left, top, right, bottom;
};

// The pixels a box in world space may cover on a screen of this size, seen through the camera's projection
// times its view; false when some of the box lies at or behind the camera plane.
bool projectBox(const irr::core::matrix4& viewProjection, const irr::core::aabbox3df& box, float width,
                float height, ScreenBounds& bounds);

// Size of a cell in pixels.
constexpr int SCREEN_CELL_SIZE = 32;

// At most this many cells along one axis, whatever size a window reports.
constexpr int MAX_SCREEN_CELLS = 4096;

// How many cells of `cellSize` pixels cover a length of the screen, in pixels: at least one, also for a
// length that is not a number.
int screenCellCount(float pixels, int cellSize = SCREEN_CELL_SIZE);

// The cell, of `cells` of `cellSize` pixels along one axis, that holds a coordinate in pixels. Coordinates
// beyond the screen fall into the border cells, which keeps their order, so whatever reaches a place is
// listed in the place's cell; a coordinate that is not a number falls into the first.
int screenCellOf(float coordinate, int cells, int cellSize = SCREEN_CELL_SIZE);

// Lists the scene's nodes anew when nodes were added under the scene root, and remakes the cells when the
// active camera, its view or the viewport changed since they were made.
void refreshScreenIndex(ScreenIndex& index, irr::scene::ISceneManager* smgr);

// The node under the window pixel, as ISceneCollisionManager::getSceneNodeFromScreenCoordinatesBB finds it
// with id mask 0 and debug objects excluded; null when nothing is hit. Lists the nodes anew when nodes were
// added; the cells are made at the second pick in the same view, the first tests every box.
irr::scene::ISceneNode* pickNode(ScreenIndex& index, irr::scene::ISceneManager* smgr,
                                 const irr::core::position2di& cursor);

// The children of the scene root with the pixel each projects to, as
// ISceneCollisionManager::getScreenCoordinatesFrom3DPosition gives it, in the root's order. Lists the nodes
// anew when nodes were added.
const std::vector<ProjectedCentre>& projectedRootChildren(ScreenIndex& index,
                                                          irr::scene::ISceneManager* smgr);
