#include "scene/UnitLabels.h"

#include "model/Selection.h"
#include "model/UnitTree.h"
#include "scene/Layout.h"
#include "scene/ScreenIndex.h"

#include <ICameraSceneNode.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numeric>
#include <unordered_set>

using namespace irr;

namespace {

constexpr std::string_view ELLIPSIS = "\xE2\x80\xA6";

bool continuationByte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

bool insideScreen(const ScreenBox& box, const LabelScreen& screen) {
    return box.left >= 0.0f && box.top >= 0.0f && box.right <= screen.width && box.bottom <= screen.height;
}

bool overlapsAny(const ScreenBox& box, const std::vector<ScreenBox>& boxes) {
    return std::any_of(boxes.begin(), boxes.end(),
                       [&](const ScreenBox& other) { return boxesOverlap(box, other); });
}

bool named(const LabelCandidate& candidate) {
    return candidate.upperLevel || candidate.radius >= LABEL_MIN_RADIUS;
}

// A nearer sphere whose disc on screen covers the other's centre.
bool hides(const LabelCandidate& front, const LabelCandidate& back) {
    const float dx = back.x - front.x;
    const float dy = back.y - front.y;
    return front.distance < back.distance && dx * dx + dy * dy < front.radius * front.radius;
}

// Spheres can crowd on the screen far more than labels do, down to many in a pixel, as the children of a root
// with many thousands of them seen from afar. Small discs, and the centres of crowded spheres, go into cells
// this fine, so that a question about one place asks few of them; never more than MAX_FINE_CELLS along an
// axis, however large the window.
constexpr int FINE_CELL_SIZE = 8;
constexpr float MAX_FINE_CELLS = 512.0f;
// Centres go into the fine cells once there are more than this many for each coarse one.
constexpr size_t CROWDED_CENTRES_PER_CELL = 4;

int fineCellSize(const LabelScreen& screen) {
    const float widest = std::max(screen.width, screen.height);
    if (!(widest <= MAX_FINE_CELLS * FINE_CELL_SIZE)) {
        return std::isfinite(widest) ? static_cast<int>(std::ceil(widest / MAX_FINE_CELLS))
                                     : SCREEN_CELL_SIZE;
    }
    return FINE_CELL_SIZE;
}

// Screen cells, each listing the shapes that reach into it, so a question about one place asks only the
// shapes near it.
class ScreenGrid {
  public:
    ScreenGrid(const LabelScreen& screen, int cellSize = SCREEN_CELL_SIZE)
        : cellSize(cellSize), columns(screenCellCount(screen.width, cellSize)),
          rows(screenCellCount(screen.height, cellSize)),
          cells(static_cast<size_t>(columns) * static_cast<size_t>(rows)) {}

    void add(const ScreenBox& reach, size_t shape) {
        forCells(reach, [&](std::vector<size_t>& cell) { cell.push_back(shape); });
    }

    // Whether `test` holds for a shape listed in a cell the box reaches; a shape may be asked more than once.
    template <typename Test> bool anyNear(const ScreenBox& box, const Test& test) {
        bool found = false;
        forCells(box, [&](const std::vector<size_t>& cell) {
            found = found || std::any_of(cell.begin(), cell.end(), test);
        });
        return found;
    }

  private:
    template <typename Visit> void forCells(const ScreenBox& box, const Visit& visit) {
        const int lastColumn = screenCellOf(box.right, columns, cellSize);
        const int lastRow = screenCellOf(box.bottom, rows, cellSize);
        for (int row = screenCellOf(box.top, rows, cellSize); row <= lastRow; ++row) {
            for (int column = screenCellOf(box.left, columns, cellSize); column <= lastColumn; ++column) {
                visit(cells[static_cast<size_t>(row) * static_cast<size_t>(columns) +
                            static_cast<size_t>(column)]);
            }
        }
    }

    int cellSize;
    int columns;
    int rows;
    std::vector<std::vector<size_t>> cells;
};

// Discs in two grids: those no wider than a fine cell, which crowd, in fine cells; the others, which would
// each fill many fine cells, in coarse ones.
class DiscGrid {
  public:
    DiscGrid(const LabelScreen& screen, int fineCells)
        : fineCell(static_cast<float>(fineCells)), small(screen, fineCells), large(screen) {}

    void add(const ScreenBox& reach, size_t disc) {
        (reach.right - reach.left <= fineCell ? small : large).add(reach, disc);
    }

    template <typename Test> bool anyAt(float x, float y, const Test& test) {
        const ScreenBox point{x, y, x, y};
        return small.anyNear(point, test) || large.anyNear(point, test);
    }

  private:
    float fineCell;
    ScreenGrid small;
    ScreenGrid large;
};

// A label lies wholly in the window and beside its sphere, and covers only centres in the window, so a sphere
// outside this band is never named and its centre is never under a label.
bool mayBeNamed(const LabelCandidate& sphere, const LabelScreen& screen) {
    const float reach = sphere.radius + LABEL_GAP;
    return sphere.x >= -reach && sphere.x <= screen.width + reach && sphere.y >= 0.0f &&
           sphere.y <= screen.height;
}

// Whether the disc could cover the centre of a sphere that may be named, which is no bigger on screen.
bool mayHideNamed(const LabelCandidate& sphere, const LabelScreen& screen) {
    const float reach = 2.0f * sphere.radius + LABEL_GAP;
    return sphere.x >= -reach && sphere.x <= screen.width + reach && sphere.y >= -sphere.radius &&
           sphere.y <= screen.height + sphere.radius;
}

// A sphere's place in the order the labels claim room in, and its index among the candidates.
struct Rank {
    uint64_t key;
    uint32_t index;
};

// The float's bits as a number that orders as the floats do.
uint32_t ascendingBits(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return (bits & 0x80000000U) != 0 ? ~bits : bits | 0x80000000U;
}

// Sorts by key, equal keys in the order given: a byte at a time, lowest first, as a comparison sort takes
// a hundred thousand spheres crowding the view several milliseconds.
void sortByKey(std::vector<Rank>& ranks) {
    constexpr int DIGIT_BITS = 8;
    constexpr size_t DIGITS = size_t{1} << DIGIT_BITS;
    std::vector<Rank> sorted(ranks.size());
    for (int shift = 0; shift < 64; shift += DIGIT_BITS) {
        const auto digit = [shift](const Rank& rank) { return (rank.key >> shift) & (DIGITS - 1); };
        std::array<size_t, DIGITS + 1> starts{};
        for (const Rank& rank : ranks) {
            ++starts[digit(rank) + 1];
        }
        // A byte that all keys share leaves the order as it is.
        if (std::find(starts.begin() + 1, starts.end(), ranks.size()) != starts.end()) {
            continue;
        }
        std::partial_sum(starts.begin(), starts.end(), starts.begin());
        for (const Rank& rank : ranks) {
            sorted[starts[digit(rank)]++] = rank;
        }
        ranks.swap(sorted);
    }
}

ScreenBox discReach(const LabelCandidate& sphere) {
    return {sphere.x - sphere.radius, sphere.y - sphere.radius, sphere.x + sphere.radius,
            sphere.y + sphere.radius};
}

} // namespace

bool boxesOverlap(const ScreenBox& a, const ScreenBox& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool operator==(const ScreenBox& a, const ScreenBox& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string cutText(std::string_view text, size_t maxCharacters) {
    if (maxCharacters == 0) {
        return {};
    }
    // Byte offset of the start of every character up to the one past the limit.
    size_t characters = 0;
    size_t keepEnd = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (continuationByte(text[i])) {
            continue;
        }
        if (characters == maxCharacters - 1) {
            keepEnd = i;
        }
        if (characters == maxCharacters) {
            std::string cut(text.substr(0, keepEnd));
            cut += ELLIPSIS;
            return cut;
        }
        ++characters;
    }
    return std::string(text);
}

std::vector<UnitLabel> placeUnitLabels(const std::vector<LabelCandidate>& all,
                                       const std::vector<ScreenBox>& covered, const LabelScreen& screen) {
    // Only a sphere at least as big on screen can hide another, so the bigger come first, then the nearer,
    // else in the order given. The grids' border cells also hold what lies beyond the window, so the many
    // spheres there, as around a camera inside a wide organisation, would each be checked against all the
    // others: those that cannot matter stay out.
    std::vector<Rank> ranks;
    for (size_t i = 0; i < all.size(); ++i) {
        const LabelCandidate& candidate = all[i];
        if (named(candidate) && mayHideNamed(candidate, screen)) {
            ranks.push_back({(static_cast<uint64_t>(~ascendingBits(candidate.radius)) << 32) |
                                 ascendingBits(candidate.distance),
                             static_cast<uint32_t>(i)});
        }
    }
    sortByKey(ranks);
    // In that order in memory: the grids' questions read them close together.
    std::vector<LabelCandidate> candidates;
    candidates.reserve(ranks.size());
    for (const Rank& rank : ranks) {
        candidates.push_back(all[rank.index]);
    }

    std::vector<const LabelCandidate*> visible;
    const int fineCells = fineCellSize(screen);
    DiscGrid discs(screen, fineCells);
    for (size_t i = 0; i < candidates.size(); ++i) {
        const LabelCandidate& candidate = candidates[i];
        if (mayBeNamed(candidate, screen) && !discs.anyAt(candidate.x, candidate.y, [&](size_t front) {
                return hides(candidates[front], candidate);
            })) {
            visible.push_back(&candidate);
        }
        discs.add(discReach(candidate), i);
    }
    // The centres of the named spheres stay in sight.
    const size_t coarseCells = static_cast<size_t>(screenCellCount(screen.width)) *
                               static_cast<size_t>(screenCellCount(screen.height));
    ScreenGrid centres(screen, visible.size() > CROWDED_CENTRES_PER_CELL * coarseCells ? fineCells
                                                                                       : SCREEN_CELL_SIZE);
    for (size_t i = 0; i < visible.size(); ++i) {
        centres.add({visible[i]->x, visible[i]->y, visible[i]->x, visible[i]->y}, i);
    }
    const auto coversCentre = [&](const ScreenBox& box) {
        return centres.anyNear(box, [&](size_t i) {
            const LabelCandidate& sphere = *visible[i];
            return sphere.x >= box.left && sphere.x < box.right && sphere.y >= box.top &&
                   sphere.y < box.bottom;
        });
    };

    std::vector<UnitLabel> labels;
    ScreenGrid taken(screen);
    const auto fits = [&](const ScreenBox& box) {
        return insideScreen(box, screen) && !overlapsAny(box, covered) &&
               !taken.anyNear(box, [&](size_t label) { return boxesOverlap(box, labels[label].box); }) &&
               !coversCentre(box);
    };
    const float height = screen.lineHeight + 2.0f * LABEL_PADDING;
    const float narrowest = 2.0f * LABEL_PADDING;
    for (const LabelCandidate* candidate : visible) {
        const float top = candidate->y - height / 2.0f;
        const float rightSide = candidate->x + candidate->radius + LABEL_GAP;
        const float leftEnd = candidate->x - candidate->radius - LABEL_GAP;
        // A label holds the narrowest one at its sphere's side, so where that does not fit on either side,
        // as among crowded spheres, the text need not be measured.
        if (!fits({rightSide, top, rightSide + narrowest, top + height}) &&
            !fits({leftEnd - narrowest, top, leftEnd, top + height})) {
            continue;
        }
        std::string text = cutText(candidate->name, LABEL_MAX_CHARACTERS);
        const float width = screen.textWidth(text) + 2.0f * LABEL_PADDING;
        const float leftSide = leftEnd - width;
        for (const float left : {rightSide, leftSide}) {
            const ScreenBox box{left, top, left + width, top + height};
            if (!fits(box)) {
                continue;
            }
            taken.add(box, labels.size());
            labels.push_back(UnitLabel{box, std::move(text), candidate->selected});
            break;
        }
    }
    return labels;
}

bool LabelView::operator==(const LabelView& other) const {
    return viewProjection == other.viewProjection && eye == other.eye && screenWidth == other.screenWidth &&
           screenHeight == other.screenHeight && focalPixels == other.focalPixels;
}

LabelView cameraLabelView(const scene::ICameraSceneNode& camera, float screenWidth, float screenHeight) {
    LabelView view;
    view.viewProjection = camera.getProjectionMatrix() * camera.getViewMatrix();
    view.eye = camera.getAbsolutePosition();
    view.screenWidth = screenWidth;
    view.screenHeight = screenHeight;
    view.focalPixels = camera.getProjectionMatrix()[5] * screenHeight / 2.0f;
    return view;
}

std::vector<NamedSphere> namedSpheres(const UnitTree& tree) {
    std::vector<NamedSphere> spheres;
    for (uint32_t i = 0; i < tree.count; ++i) {
        const Node* unit = tree.nodes[i];
        if (unit == nullptr || unit->sceneNode == nullptr || unit->details == nullptr ||
            unit->details->name.empty()) {
            continue;
        }
        spheres.push_back({unit, unit->sceneNode->getAbsolutePosition(), unit->sceneNode->getScale().X,
                           unit->parent == nullptr || unit->parent->parent == nullptr});
    }
    return spheres;
}

std::vector<LabelCandidate> labelCandidates(const std::vector<NamedSphere>& spheres,
                                            const Selection& selection, const LabelView& view) {
    // A unit reached through two parents shares one sphere; it is named once.
    std::unordered_set<const scene::ISceneNode*> shown;
    std::vector<LabelCandidate> candidates;
    const float halfWidth = view.screenWidth / 2.0f;
    const float halfHeight = view.screenHeight / 2.0f;
    for (const NamedSphere& sphere : spheres) {
        f32 clip[4];
        view.viewProjection.transformVect(clip, sphere.centre);
        const float depth = clip[3];
        if (depth <= 0.0f) {
            continue;
        }
        LabelCandidate candidate;
        candidate.radius = UNIT_SPHERE_RADIUS * sphere.scale * view.focalPixels / depth;
        candidate.upperLevel = sphere.upperLevel;
        // Most units of a large organisation are too small on screen to be named.
        if (!named(candidate) || !shown.insert(sphere.unit->sceneNode).second) {
            continue;
        }
        candidate.name = sphere.unit->details->name;
        candidate.x = halfWidth + halfWidth * (clip[0] / depth);
        candidate.y = halfHeight - halfHeight * (clip[1] / depth);
        candidate.distance = sphere.centre.getDistanceFrom(view.eye);
        candidate.selected = SelectionContains(selection, sphere.unit->sceneNode);
        candidates.push_back(candidate);
    }
    return candidates;
}

std::vector<LabelCandidate> labelCandidates(const UnitTree& tree, const Selection& selection,
                                            const LabelView& view) {
    return labelCandidates(namedSpheres(tree), selection, view);
}

const std::vector<LabelCandidate>&
UnitLabelCache::candidates(const UnitTree& unitTree, const Selection& selection, const LabelView& labelView) {
    if (tree != &unitTree) {
        spheres = namedSpheres(unitTree);
    }
    if (tree != &unitTree || selectionVersion != selection.version || !(view && *view == labelView)) {
        kept = labelCandidates(spheres, selection, labelView);
        tree = &unitTree;
        selectionVersion = selection.version;
        view = labelView;
        ++candidatesMade;
    }
    return kept;
}

const std::vector<UnitLabel>& UnitLabelCache::labels(const UnitTree& unitTree, const Selection& selection,
                                                     const LabelView& labelView,
                                                     const std::vector<ScreenBox>& covered,
                                                     const LabelScreen& screen) {
    const std::vector<LabelCandidate>& named = candidates(unitTree, selection, labelView);
    if (placedFor != candidatesMade || placedCovered != covered || placedWidth != screen.width ||
        placedHeight != screen.height || placedLineHeight != screen.lineHeight) {
        placed = placeUnitLabels(named, covered, screen);
        placedFor = candidatesMade;
        placedCovered = covered;
        placedWidth = screen.width;
        placedHeight = screen.height;
        placedLineHeight = screen.lineHeight;
    }
    return placed;
}
