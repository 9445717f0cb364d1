#include "scene/UnitLabels.h"

#include "model/Selection.h"
#include "model/UnitTree.h"
#include "scene/Layout.h"

#include <ICameraSceneNode.h>

#include <algorithm>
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

// The centre of a named sphere stays in sight.
bool coversCentre(const ScreenBox& box, const std::vector<const LabelCandidate*>& spheres) {
    return std::any_of(spheres.begin(), spheres.end(), [&](const LabelCandidate* sphere) {
        return sphere->x >= box.left && sphere->x < box.right && sphere->y >= box.top &&
               sphere->y < box.bottom;
    });
}

} // namespace

bool boxesOverlap(const ScreenBox& a, const ScreenBox& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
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

std::vector<UnitLabel> placeUnitLabels(std::vector<LabelCandidate> candidates,
                                       const std::vector<ScreenBox>& covered, const LabelScreen& screen) {
    candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                    [](const LabelCandidate& c) { return !named(c); }),
                     candidates.end());
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const LabelCandidate& a, const LabelCandidate& b) {
                         if (a.radius != b.radius) {
                             return a.radius > b.radius;
                         }
                         return a.distance < b.distance;
                     });

    // Only a sphere at least as big on screen can hide another; those come first.
    std::vector<const LabelCandidate*> visible;
    for (auto candidate = candidates.begin(); candidate != candidates.end(); ++candidate) {
        const bool hidden = std::any_of(candidates.begin(), candidate, [&](const LabelCandidate& front) {
            return hides(front, *candidate);
        });
        if (!hidden) {
            visible.push_back(&*candidate);
        }
    }

    std::vector<UnitLabel> labels;
    std::vector<ScreenBox> taken;
    const float height = screen.lineHeight + 2.0f * LABEL_PADDING;
    for (const LabelCandidate* candidate : visible) {
        std::string text = cutText(candidate->name, LABEL_MAX_CHARACTERS);
        const float width = screen.textWidth(text) + 2.0f * LABEL_PADDING;
        const float top = candidate->y - height / 2.0f;
        const float rightSide = candidate->x + candidate->radius + LABEL_GAP;
        const float leftSide = candidate->x - candidate->radius - LABEL_GAP - width;
        for (const float left : {rightSide, leftSide}) {
            const ScreenBox box{left, top, left + width, top + height};
            if (!insideScreen(box, screen) || overlapsAny(box, covered) || overlapsAny(box, taken) ||
                coversCentre(box, visible)) {
                continue;
            }
            taken.push_back(box);
            labels.push_back(UnitLabel{box, std::move(text), candidate->selected});
            break;
        }
    }
    return labels;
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

std::vector<LabelCandidate> labelCandidates(const UnitTree& tree, const Selection& selection,
                                            const LabelView& view) {
    std::unordered_set<const scene::ISceneNode*> selectedSpheres;
    for (const Node* unit : selection) {
        selectedSpheres.insert(unit->sceneNode);
    }
    // A unit reached through two parents shares one sphere; it is named once.
    std::unordered_set<const scene::ISceneNode*> shown;
    std::vector<LabelCandidate> candidates;
    const float halfWidth = view.screenWidth / 2.0f;
    const float halfHeight = view.screenHeight / 2.0f;
    for (uint32_t i = 0; i < tree.count; ++i) {
        const Node* unit = tree.nodes[i];
        if (unit == nullptr || unit->sceneNode == nullptr || unit->details == nullptr ||
            unit->details->name.empty()) {
            continue;
        }
        const core::vector3df centre = unit->sceneNode->getAbsolutePosition();
        f32 clip[4];
        view.viewProjection.transformVect(clip, centre);
        const float depth = clip[3];
        if (depth <= 0.0f) {
            continue;
        }
        const float radius = UNIT_SPHERE_RADIUS * unit->sceneNode->getScale().X * view.focalPixels / depth;
        LabelCandidate candidate;
        candidate.radius = radius;
        candidate.upperLevel = unit->parent == nullptr || unit->parent->parent == nullptr;
        if (!named(candidate) || !shown.insert(unit->sceneNode).second) {
            continue;
        }
        candidate.name = unit->details->name;
        candidate.x = halfWidth + halfWidth * (clip[0] / depth);
        candidate.y = halfHeight - halfHeight * (clip[1] / depth);
        candidate.distance = centre.getDistanceFrom(view.eye);
        candidate.selected = selectedSpheres.count(unit->sceneNode) != 0;
        candidates.push_back(candidate);
    }
    return candidates;
}
