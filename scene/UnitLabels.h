#pragma once

// Which unit names the scene shows, and where: arithmetic on what the camera makes of the spheres, so it
// runs without a window. Drawing is left to the GUI side.

#include <matrix4.h>
#include <vector3d.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace irr::scene {
class ICameraSceneNode;
}
struct Selection;
struct UnitTree;

// A sphere smaller than this on screen, in pixels of radius, gets no name, unless it is one of the upper
// levels (the root and its children), which are named from the start view on.
constexpr float LABEL_MIN_RADIUS = 6.0f;
// Longer names are cut to this many characters, the last being "…".
constexpr size_t LABEL_MAX_CHARACTERS = 24;
// Space between the sphere's edge and its label, and around the text inside the label.
constexpr float LABEL_GAP = 3.0f;
constexpr float LABEL_PADDING = 2.0f;

// A rectangle in window pixels; right and bottom are the first pixels outside it.
struct ScreenBox {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

bool boxesOverlap(const ScreenBox& a, const ScreenBox& b);
bool operator==(const ScreenBox& a, const ScreenBox& b);

// The text cut to at most maxCharacters characters (UTF-8 code points): a longer one keeps its first
// maxCharacters - 1 and ends with "…". Never cuts inside a multi-byte character.
std::string cutText(std::string_view text, size_t maxCharacters);

// A named unit as this frame's camera sees it.
struct LabelCandidate {
    std::string_view name;
    // Projected centre and radius of the sphere, in window pixels.
    float x = 0.0f;
    float y = 0.0f;
    float radius = 0.0f;
    // From the eye, in world units.
    float distance = 0.0f;
    bool selected = false;
    // The root or one of its children.
    bool upperLevel = false;
};

// The window and the font the labels are laid out for.
struct LabelScreen {
    float width = 0.0f;
    float height = 0.0f;
    float lineHeight = 0.0f;
    // Width, in pixels, of a text as the label font draws it.
    std::function<float(std::string_view)> textWidth;
};

struct UnitLabel {
    // The label's backdrop; the text starts LABEL_PADDING inside it.
    ScreenBox box;
    std::string text;
    bool selected = false;
};

// The labels to draw. Upper levels and spheres of at least LABEL_MIN_RADIUS claim room in order of their size
// on screen (nearer, or larger at the same distance, first), each to the right of its sphere or else to the
// left. A label goes only where it lies wholly inside the window, off every covered box (the GUI windows) and
// clear of every label placed before it and of the centres of the named spheres. A sphere whose centre lies
// behind a nearer sphere that looks at least as big is not named.
std::vector<UnitLabel> placeUnitLabels(const std::vector<LabelCandidate>& candidates,
                                       const std::vector<ScreenBox>& covered, const LabelScreen& screen);

// What the camera that drew the frame makes of world positions.
struct LabelView {
    // Projection times view.
    irr::core::matrix4 viewProjection;
    irr::core::vector3df eye;
    float screenWidth = 0.0f;
    float screenHeight = 0.0f;
    // Pixels that one world unit spans at depth one: the projection's vertical scale times half the height.
    float focalPixels = 0.0f;
    bool operator==(const LabelView& other) const;
};

// The view of the camera as it drew the last scene, for a window of this size.
LabelView cameraLabelView(const irr::scene::ICameraSceneNode& camera, float screenWidth, float screenHeight);

struct Node;

// A unit with a sphere and a name, and where its sphere stands.
struct NamedSphere {
    const Node* unit = nullptr;
    irr::core::vector3df centre;
    float scale = 1.0f;
    // The root or one of its children.
    bool upperLevel = false;
};

// The units of the table that have a sphere and a name, in table order.
std::vector<NamedSphere> namedSpheres(const UnitTree& tree);

// labelCandidates below, of units listed by namedSpheres.
std::vector<LabelCandidate> labelCandidates(const std::vector<NamedSphere>& spheres,
                                            const Selection& selection, const LabelView& view);

// Every unit with a sphere and a name that lies in front of the eye, projected the way Irrlicht's collision
// manager projects a point, in unit-table order. Units below the upper levels whose sphere appears smaller
// than LABEL_MIN_RADIUS are left out. The names point into the units' details.
std::vector<LabelCandidate> labelCandidates(const UnitTree& tree, const Selection& selection,
                                            const LabelView& view);

// labelCandidates of the last tree, selection and view, made again only when one of them changes: while the
// camera rests, a large organisation is not projected anew every frame, and while it moves, the named
// spheres are read from one list instead of from every unit and sphere. The units, their spheres and names
// stay as they were laid out; a change of the selection shows in its version.
// The labels placed for them are kept the same way, until the candidates, the covered boxes or the window
// change; the label font stays the same while its line height does.
class UnitLabelCache {
  public:
    const std::vector<LabelCandidate>& candidates(const UnitTree& tree, const Selection& selection,
                                                  const LabelView& view);
    const std::vector<UnitLabel>& labels(const UnitTree& tree, const Selection& selection,
                                         const LabelView& view, const std::vector<ScreenBox>& covered,
                                         const LabelScreen& screen);

  private:
    const UnitTree* tree = nullptr;
    uint64_t selectionVersion = 0;
    std::optional<LabelView> view;
    std::vector<NamedSphere> spheres;
    std::vector<LabelCandidate> kept;
    // How many times the candidates were made, and for which of them the labels were placed.
    uint64_t candidatesMade = 0;
    uint64_t placedFor = 0;
    std::vector<ScreenBox> placedCovered;
    float placedWidth = 0.0f;
    float placedHeight = 0.0f;
    float placedLineHeight = 0.0f;
    std::vector<UnitLabel> placed;
};
