/*
 * Checks which spheres get a name on screen, where the name goes and when that work is repeated.
 * The placing tests hand placeUnitLabels candidates in window pixels and a font of fixed width, so
 * the expected boxes can be worked out by hand. The fixture tests start from real scene nodes and
 * a camera, whose LabelView turns units into candidates, and then run the cache that joins both
 * steps. A crowd test compares the placing with labelsByAllPairs, a slow version of the same
 * rules.
 */
#include "scene/UnitLabels.h"
#include "model/Selection.h"
#include "model/UnitTree.h"
#include "scene/Layout.h"
#include "scene/OrbitCamera.h"
#include "support/IrrlichtFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace irr;

namespace {

const std::string ELLIPSIS = "\xE2\x80\xA6";

// A monospaced font of 7 pixels a character (UTF-8 lead bytes counted) and 12-pixel lines.
LabelScreen testScreen() {
    LabelScreen screen;
    screen.width = 1080.0f;
    screen.height = 603.0f;
    screen.lineHeight = 12.0f;
    screen.textWidth = [](std::string_view text) {
        return 7.0f * static_cast<float>(std::count_if(text.begin(), text.end(), [](char c) {
                   // False only for UTF-8 continuation bytes, so the three bytes of the ellipsis
                   // count as one character, 7 pixels wide.
                   return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
               }));
    };
    return screen;
}

// The name comes in as a view, so tests that build names finish filling their vector before
// passing its strings on.
LabelCandidate candidate(std::string_view name, float x, float y, float radius, float distance = 100.0f) {
    LabelCandidate c;
    c.name = name;
    c.x = x;
    c.y = y;
    c.radius = radius;
    c.distance = distance;
    return c;
}

std::vector<std::string> texts(const std::vector<UnitLabel>& labels) {
    std::vector<std::string> result;
    for (const UnitLabel& label : labels) {
        result.push_back(label.text);
    }
    return result;
}

} // namespace

TEST(CutText, KeepsShortTextsAndCutsLongOnesOnCharacterBoundaries) {
    struct Case {
        std::string text;
        size_t limit;
        std::string expected;
    };
    // 24 characters, most of them two bytes long.
    const std::string cyrillic24 = "Отдел стратегии и анализ";
    // The limit counts characters, not bytes, and includes the ellipsis: 25 letters at limit 24
    // keep 23. Limit 1 leaves the ellipsis alone and limit 0 leaves nothing. Percent signs are
    // ordinary characters.
    const std::vector<Case> cases = {
        {"", 24, ""},
        {"Team Ember", 24, "Team Ember"},
        {"abcdefghijklmnopqrstuvwx", 24, "abcdefghijklmnopqrstuvwx"},
        {"abcdefghijklmnopqrstuvwxy", 24, "abcdefghijklmnopqrstuvw" + ELLIPSIS},
        {cyrillic24, 24, cyrillic24},
        {cyrillic24 + "а", 24, "Отдел стратегии и анали" + ELLIPSIS},
        {"ЖЖЖЖ", 3, "ЖЖ" + ELLIPSIS},
        {"a\xF0\x9F\x98\x80\xF0\x9F\x98\x80z", 3, "a\xF0\x9F\x98\x80" + ELLIPSIS},
        {"%s%n%d", 3, "%s" + ELLIPSIS},
        {"abc", 1, ELLIPSIS},
        {"abc", 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cutText(c.text, c.limit), c.expected) << c.text << " / " << c.limit;
    }
}

TEST(PlaceUnitLabels, NamesSpheresLargeEnoughOnScreenAndTheUpperLevels) {
    std::vector<LabelCandidate> candidates = {
        candidate("just too small", 100, 100, 5.9f),
        candidate("large enough", 100, 200, 6.0f),
        candidate("root far away", 100, 300, 1.0f),
    };
    // Exempts the sphere from the size limit: a radius of 1 gets a name, while 5.9 without this
    // flag does not.
    candidates[2].upperLevel = true;
    EXPECT_EQ(texts(placeUnitLabels(candidates, {}, testScreen())),
              (std::vector<std::string>{"large enough", "root far away"}));
}

TEST(PlaceUnitLabels, LabelSitsRightOfTheSphereOrElseLeft) {
    const std::vector<UnitLabel> labels =
        placeUnitLabels({candidate("ab", 100, 100, 10), candidate("cd", 1070, 300, 6)}, {}, testScreen());
    ASSERT_EQ(labels.size(), 2u);
    // The label starts one gap beyond the sphere's right edge at 110. Two characters make it 14
    // pixels wide plus padding, and it is centred on the sphere's height, so top and bottom add up
    // to twice 100.
    EXPECT_FLOAT_EQ(labels[0].box.left, 100 + 10 + LABEL_GAP);
    EXPECT_FLOAT_EQ(labels[0].box.right - labels[0].box.left, 14 + 2 * LABEL_PADDING);
    EXPECT_FLOAT_EQ(labels[0].box.top + labels[0].box.bottom, 200.0f);
    // No room right of a sphere at the window's edge.
    EXPECT_FLOAT_EQ(labels[1].box.right, 1070 - 6 - LABEL_GAP);
}

TEST(PlaceUnitLabels, BiggerOnScreenThenNearerWins) {
    struct Case {
        const char* what;
        LabelCandidate first;
        LabelCandidate second;
        const char* winner;
    };
    const Case cases[] = {
        {"larger on screen", candidate("small", 100, 100, 7, 50), candidate("big", 102, 100, 20, 80), "big"},
        {"same size, nearer", candidate("far", 100, 100, 8, 90), candidate("near", 100, 101, 8, 60), "near"},
    };
    for (const Case& c : cases) {
        // Both input orders must give the same winner, so the result cannot come from the order of
        // the list.
        for (bool swapped : {false, true}) {
            std::vector<LabelCandidate> candidates = {c.first, c.second};
            if (swapped) {
                std::swap(candidates[0], candidates[1]);
            }
            // Both fit only to the right of their sphere: a window covers the room on the left.
            const std::vector<UnitLabel> labels =
                placeUnitLabels(candidates, {ScreenBox{0, 0, 95, 603}}, testScreen());
            EXPECT_EQ(texts(labels), std::vector<std::string>{c.winner}) << c.what;
        }
    }
}

TEST(PlaceUnitLabels, CrowdedLabelsNeverOverlapNorLeaveTheWindowNorCoverWindows) {
    // A fixed seed repeats the same numbers on each run with the same library.
    std::srand(7);
    std::vector<std::string> names;
    for (int i = 0; i < 400; ++i) {
        names.push_back("Unit " + std::to_string(i) + std::string(static_cast<size_t>(i % 30), 'x'));
    }
    std::vector<LabelCandidate> candidates;
    for (const std::string& name : names) {
        // Arguments may be evaluated in any order, so compilers can build different crowds from
        // one seed; the checks below therefore test rules, not fixed places. Centres run from -60
        // to 1139 across and from -50 to 649 down, so some lie outside the window.
        candidates.push_back(candidate(
            name, static_cast<float>(std::rand() % 1200 - 60), static_cast<float>(std::rand() % 700 - 50),
            6.0f + static_cast<float>(std::rand() % 40), static_cast<float>(std::rand() % 1000)));
    }
    const std::vector<ScreenBox> windows = {{60, 60, 485, 295}, {910, 25, 1080, 180}, {909, 395, 1049, 577}};
    const std::vector<UnitLabel> labels = placeUnitLabels(candidates, windows, testScreen());

    // Without enough labels the loops below would pass while checking almost nothing.
    ASSERT_GT(labels.size(), 20u);
    for (size_t i = 0; i < labels.size(); ++i) {
        const ScreenBox& box = labels[i].box;
        EXPECT_GE(box.left, 0.0f);
        EXPECT_GE(box.top, 0.0f);
        EXPECT_LE(box.right, 1080.0f);
        EXPECT_LE(box.bottom, 603.0f);
        for (const ScreenBox& window : windows) {
            EXPECT_FALSE(boxesOverlap(box, window)) << labels[i].text;
        }
        // Starting after i compares each pair once and never a box with itself.
        for (size_t j = i + 1; j < labels.size(); ++j) {
            EXPECT_FALSE(boxesOverlap(box, labels[j].box)) << labels[i].text << " / " << labels[j].text;
        }
        // Sizes are in bytes and these names are plain ASCII. A cut name has one letter fewer than
        // the limit and an ellipsis of three bytes, so it is two bytes over the limit at most.
        EXPECT_LE(labels[i].text.size(), LABEL_MAX_CHARACTERS + 2);
    }
}

TEST(PlaceUnitLabels, SpheresBesideTheWindowStillNameAndHide) {
    // Its centre left of the window, its label right of it inside.
    const LabelCandidate peeking = candidate("peeking", -5, 300, 10);
    // Off the window, nearer and bigger, its disc over the centre of a sphere whose label would fit.
    const LabelCandidate front = candidate("front", -25, 100, 20, 50);
    // It lies 17 pixels from the centre of the front sphere, whose radius is 20, so it is hidden
    // although that sphere is itself outside the window.
    const LabelCandidate behind = candidate("behind", -8, 100, 6, 90);
    // The same above the window, over a sphere whose label would touch its top edge.
    const LabelCandidate above = candidate("above", 500, -10, 20, 50);
    // Offsets of 5 and 18 give 25 + 324 = 349, less than 20 * 20 = 400, so this centre is covered
    // as well.
    const LabelCandidate below = candidate("below", 505, 8, 6, 90);
    std::vector<LabelCandidate> candidates = {peeking, front, behind, above, below};
    // However many spheres lie further out, around a camera inside a wide organisation, the names stay.
    std::vector<std::string> names;
    for (int i = 0; i < 20000; ++i) {
        names.push_back("far " + std::to_string(i));
    }
    for (int i = 0; i < 20000; ++i) {
        const auto offset = static_cast<float>(i % 100);
        // Even ones stand at -40 to -138 and odd ones at 1131 to 1229. With a radius of 8 no disc
        // reaches the window.
        const float x = i % 2 == 0 ? -40.0f - offset : 1130.0f + offset;
        candidates.push_back(candidate(names[static_cast<size_t>(i)], x, static_cast<float>(i % 603), 8));
        // Keeps the size limit from dropping them, so all 20000 take part in the placing.
        candidates.back().upperLevel = true;
    }
    const std::vector<UnitLabel> labels = placeUnitLabels(candidates, {}, testScreen());
    ASSERT_EQ(texts(labels), std::vector<std::string>{"peeking"});
    EXPECT_FLOAT_EQ(labels[0].box.left, -5 + 10 + LABEL_GAP);
}

TEST(PlaceUnitLabels, NoLabelWhereBothSidesAreUnderAWindow) {
    // The window spans 100 to 400 across and 150 to 250 down, which covers the room on both sides
    // of the first sphere. The second one lies below it.
    const std::vector<UnitLabel> labels =
        placeUnitLabels({candidate("hidden", 200, 200, 10), candidate("free", 200, 400, 10)},
                        {ScreenBox{100, 150, 400, 250}}, testScreen());
    EXPECT_EQ(texts(labels), std::vector<std::string>{"free"});
}

TEST(PlaceUnitLabels, LongNamesAreCutAndSelectionIsKept) {
    LabelCandidate selected = candidate("A name well beyond twenty-four characters", 100, 100, 10);
    selected.selected = true;
    const std::vector<UnitLabel> labels =
        placeUnitLabels({selected, candidate("plain", 100, 300, 10)}, {}, testScreen());
    ASSERT_EQ(labels.size(), 2u);
    // 23 characters of the name and the ellipsis make up the limit of 24.
    EXPECT_EQ(labels[0].text, "A name well beyond twen" + ELLIPSIS);
    EXPECT_TRUE(labels[0].selected);
    EXPECT_FALSE(labels[1].selected);
    // The box fits the cut text: 24 characters.
    EXPECT_FLOAT_EQ(labels[0].box.right - labels[0].box.left, 24 * 7 + 2 * LABEL_PADDING);
}

// A root with a child that has a leaf below it, seen by the program's camera.
class LabelCandidatesTest : public IrrlichtFixture {
  protected:
    void SetUp() override {
        IrrlichtFixture::SetUp();
        // The scene manager comes from the base SetUp, which therefore has to run first.
        rig = createCameraRig(smgr);
        int id = 0;
        for (Node* unit : {&root, &child, &leaf}) {
            unit->id = ++id;
            unit->details = std::make_unique<UnitDetails>();
        }
        root.details->name = "Root";
        child.details->name = "Child";
        leaf.details->name = "Leaf";
        root.addChild(&child);
        // The link to the parent is set next to the one to the child, so the tree can be walked
        // both ways.
        child.parent = &root;
        child.addChild(&leaf);
        leaf.parent = &child;
        table = {&root, &child, &leaf};
        tree.root = &root;
        // Points into the table's storage, so the table must not grow after this.
        tree.nodes = table.data();
        tree.count = static_cast<uint32_t>(table.size());
        addSphere(root, core::vector3df(0, 0, 0));
        addSphere(child, core::vector3df(200, 0, 0));
        addSphere(leaf, core::vector3df(200, -60, 0));
        // The leaf is made with the same radius as the others and shrunk by its node's scale, so
        // its size on screen is right only if the scale is taken into account.
        leaf.sceneNode->setScale(core::vector3df(LEAF_SCALE));
    }

    void addSphere(Node& unit, const core::vector3df& position) {
        // With a null parent the sphere hangs from the scene root, so positions are absolute and
        // do not add up along the unit tree.
        unit.sceneNode = smgr->addSphereSceneNode(UNIT_SPHERE_RADIUS, 16, nullptr, unit.id, position);
    }

    // The camera looks along +Z at (x, 0, 0) from this distance, as a drawn frame leaves it.
    LabelView viewFrom(float x, float distance) {
        rig.camera->setPosition(core::vector3df(x, 0, -distance));
        rig.camera->setTarget(core::vector3df(x, 0, 0));
        // Animating updates the absolute positions, and rendering the camera builds its view
        // matrix from them. In the other order the view would still show the camera's previous
        // place.
        smgr->getRootSceneNode()->OnAnimate(0);
        rig.camera->render();
        return cameraLabelView(*rig.camera, 1080, 603);
    }

    std::vector<std::string> names(const std::vector<LabelCandidate>& candidates) {
        std::vector<std::string> result;
        for (const LabelCandidate& c : candidates) {
            result.emplace_back(c.name);
        }
        return result;
    }

    CameraRig rig;
    Node root, child, leaf;
    std::vector<Node*> table;
    UnitTree tree;
    Selection selection;
};

TEST_F(LabelCandidatesTest, FarAwayOnlyTheUpperLevelsCloserTheLeafToo) {
    EXPECT_EQ(names(labelCandidates(tree, selection, viewFrom(100, 3000))),
              (std::vector<std::string>{"Root", "Child"}));
    // The leaf, of radius 5, spans 6 pixels at about 5 * focal / 6 units.
    EXPECT_EQ(names(labelCandidates(tree, selection, viewFrom(200, 150))),
              (std::vector<std::string>{"Root", "Child", "Leaf"}));
}

TEST_F(LabelCandidatesTest, ProjectsAsTheCollisionManagerDoes) {
    const LabelView view = viewFrom(150, 300);
    // Exactly one of the three is selected, so the check below catches a flag that is set for all
    // or for none.
    selection.append(&child);
    const std::vector<LabelCandidate> candidates = labelCandidates(tree, selection, view);
    ASSERT_EQ(candidates.size(), 3u);
    // Same order as the unit table; candidates are matched to units by index.
    const Node* units[] = {&root, &child, &leaf};
    for (size_t i = 0; i < candidates.size(); ++i) {
        const core::position2di expected =
            smgr->getSceneCollisionManager()->getScreenCoordinatesFrom3DPosition(
                units[i]->sceneNode->getAbsolutePosition(), rig.camera);
        // The collision manager returns whole pixels, hence the tolerance of one.
        EXPECT_NEAR(candidates[i].x, static_cast<float>(expected.X), 1.0f) << candidates[i].name;
        EXPECT_NEAR(candidates[i].y, static_cast<float>(expected.Y), 1.0f) << candidates[i].name;
        EXPECT_EQ(candidates[i].selected, units[i] == &child);
    }
    // Twice as far, half the size; the leaf is half the size of the others.
    EXPECT_NEAR(candidates[2].radius * 2.0f, candidates[1].radius, 0.01f);
    // Half the depth, 150 instead of 300, doubles the radius.
    const float near = labelCandidates(tree, selection, viewFrom(150, 150))[0].radius;
    EXPECT_NEAR(near, 2.0f * candidates[0].radius, 0.05f * near);
}

TEST_F(LabelCandidatesTest, NothingBehindTheEyeAndNothingWithoutAName) {
    // The view below is one in which the leaf is large enough to be listed, so only the empty name
    // can keep it out.
    leaf.details->name.clear();
    EXPECT_EQ(names(labelCandidates(tree, selection, viewFrom(200, 150))),
              (std::vector<std::string>{"Root", "Child"}));
    // From x = 100 looking at +Z from z = 50: everything lies behind.
    rig.camera->setPosition(core::vector3df(100, 0, 50));
    // viewFrom aims at z = 0 and would turn the camera back to the spheres, so the camera is set
    // by hand. Root and Child need no minimum size, so only their place behind the eye can drop
    // them.
    rig.camera->setTarget(core::vector3df(100, 0, 100));
    smgr->getRootSceneNode()->OnAnimate(0);
    rig.camera->render();
    EXPECT_TRUE(labelCandidates(tree, selection, cameraLabelView(*rig.camera, 1080, 603)).empty());
}

TEST_F(LabelCandidatesTest, TheCacheFollowsTheViewAndTheSelection) {
    UnitLabelCache cache;
    const auto selectedNames = [this](const std::vector<LabelCandidate>& candidates) {
        std::vector<std::string> result;
        for (const LabelCandidate& c : candidates) {
            result.push_back(std::string(c.name) + (c.selected ? "*" : ""));
        }
        return result;
    };
    // Both views are taken before the first frame. They are separate values, so moving the camera
    // for the second leaves the first as it was.
    const LabelView far = viewFrom(100, 3000);
    const LabelView near = viewFrom(200, 150);
    // The frames run in order on one cache, and each change stays in force for the later ones.
    // Selecting and emptying keep the view the same, so the cache has to notice the selection by
    // itself.
    const struct {
        const char* frame;
        std::function<void()> change;
        LabelView view;
        std::vector<std::string> names;
    } frames[] = {
        {"first", [] {}, far, {"Root", "Child"}},
        // The cache takes the units as laid out; a table cut short behind its back changes nothing.
        {"another view", [this] { tree.count = 1; }, near, {"Root", "Child", "Leaf"}},
        {"another selection", [this] { selection.append(&leaf); }, near, {"Root", "Child", "Leaf*"}},
        {"the selection emptied", [this] { selection.clear(); }, near, {"Root", "Child", "Leaf"}},
        {"the first view again", [] {}, far, {"Root", "Child"}},
    };
    for (const auto& f : frames) {
        f.change();
        EXPECT_EQ(selectedNames(cache.candidates(tree, selection, f.view)), f.names) << f.frame;
    }
}

TEST_F(LabelCandidatesTest, LabelsArePlacedAgainOnlyWhenWhatTheyDependOnChanges) {
    UnitLabelCache cache;
    int measured = 0;
    LabelScreen screen = testScreen();
    // The original function is copied out first, because the counting one takes its place in the
    // same member and calls it.
    const auto textWidth = screen.textWidth;
    screen.textWidth = [&measured, textWidth](std::string_view text) {
        // Placing has to measure the names, so a count of zero shows that the cache returned its
        // earlier labels.
        ++measured;
        return textWidth(text);
    };
    const LabelView view = viewFrom(200, 150);
    std::vector<ScreenBox> windows = {{0, 0, 100, 100}};
    const auto place = [&] {
        // Reset on each call, so the count covers this call alone.
        measured = 0;
        return texts(cache.labels(tree, selection, view, windows, screen));
    };
    // Seen from x = 200, Root and Child are equally deep and so equally large, but Child is 150
    // away and Root 250, so Child is placed first. The leaf is half their size and comes last.
    const std::vector<std::string> all = {"Child", "Root", "Leaf"};
    EXPECT_EQ(place(), all);
    EXPECT_GT(measured, 0);
    EXPECT_EQ(place(), all);
    EXPECT_EQ(measured, 0) << "nothing changed";

    // The changes add up, and each leaves the same names in the same order. Only the measuring
    // shows whether the labels were placed again.
    const struct {
        const char* change;
        std::function<void()> apply;
    } changes[] = {
        {"a window moved", [&] { windows[0].left = 1.0f; }},
        {"a window opened",
         [&] {
             windows.push_back({0, 500, 50, 603});
         }},
        {"the window was resized", [&] { screen.width = 1000.0f; }},
        {"the font grew", [&] { screen.lineHeight = 14.0f; }},
        {"the selection changed", [&] { selection.append(&leaf); }},
    };
    for (const auto& c : changes) {
        c.apply();
        EXPECT_EQ(place(), all) << c.change;
        EXPECT_GT(measured, 0) << c.change;
        // The second call with the same input must reuse the result, which shows that the cache
        // stored the changed values and not only noticed them.
        EXPECT_EQ(place(), all) << c.change;
        EXPECT_EQ(measured, 0) << c.change << ", then nothing";
    }
    // Index 2 is the leaf, selected by the last change.
    EXPECT_TRUE(cache.labels(tree, selection, view, windows, screen)[2].selected);
    // Every window over the names: none is left.
    windows = {{0, 0, 1080, 603}};
    EXPECT_TRUE(place().empty());
    // Names come back after an empty result. From x = 100 Root and Child are equally large and
    // equally far, so the tie keeps the order of the table.
    EXPECT_EQ(texts(cache.labels(tree, selection, viewFrom(100, 3000), {}, screen)),
              (std::vector<std::string>{"Root", "Child"}));
}

TEST(PlaceUnitLabels, NoNameForASphereHiddenBehindANearerOne) {
    const std::vector<UnitLabel> labels =
        placeUnitLabels({candidate("behind", 520, 300, 8, 400), candidate("front", 500, 300, 80, 100),
                         candidate("beside", 590, 300, 8, 400), candidate("before it", 510, 310, 12, 50)},
                        {}, testScreen());
    // A centre 20 pixels from that of the front sphere, whose radius is 80, is covered; one 90
    // pixels away is not, though the discs overlap. The sphere at distance 50 is nearer than the
    // front one and keeps its name. The order is by size.
    EXPECT_EQ(texts(labels), (std::vector<std::string>{"front", "before it", "beside"}));
}

TEST(PlaceUnitLabels, LabelsLeaveTheCentresOfNamedSpheresInSight) {
    // The big sphere's label would cover the small one's centre on the right, so it goes left; the small
    // one's label cannot go left over the big one's centre, so it goes right.
    const std::vector<UnitLabel> labels = placeUnitLabels(
        {candidate("big one", 500, 300, 20, 100), candidate("small", 540, 302, 8, 100)}, {}, testScreen());
    // Seven characters take 49 pixels, so a label starting just beyond 520 would reach past the
    // small sphere's centre at 540.
    ASSERT_EQ(texts(labels), (std::vector<std::string>{"big one", "small"}));
    EXPECT_LT(labels[0].box.right, 500.0f);
    EXPECT_GT(labels[1].box.left, 540.0f);
}

// Every rule checked against every other sphere and label, as plainly as it is stated.
std::vector<UnitLabel> labelsByAllPairs(std::vector<LabelCandidate> candidates,
                                        const std::vector<ScreenBox>& covered, const LabelScreen& screen) {
    candidates.erase(
        std::remove_if(candidates.begin(), candidates.end(),
                       [](const LabelCandidate& c) { return !c.upperLevel && c.radius < LABEL_MIN_RADIUS; }),
        candidates.end());
    // Larger comes first, then nearer. The sort is stable, so spheres equal in both keep their
    // input order, which decides who gets the room.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const LabelCandidate& a, const LabelCandidate& b) {
                         return a.radius != b.radius ? a.radius > b.radius : a.distance < b.distance;
                     });
    std::vector<LabelCandidate> visible;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const LabelCandidate& back = candidates[i];
        // Only spheres sorted earlier can hide this one, so a smaller sphere never hides a larger
        // one, even from nearer. The search runs over all candidates, so a sphere that is hidden
        // itself still hides others.
        const bool hidden = std::any_of(
            candidates.begin(), candidates.begin() + static_cast<long>(i), [&](const LabelCandidate& front) {
                const float dx = back.x - front.x;
                const float dy = back.y - front.y;
                // Equal distances hide nothing, and a centre exactly on the edge of the disc stays
                // visible. Comparing squares avoids a root.
                return front.distance < back.distance && dx * dx + dy * dy < front.radius * front.radius;
            });
        if (!hidden) {
            visible.push_back(back);
        }
    }
    // Starts with the windows and grows with each label placed, so earlier spheres keep their
    // room.
    std::vector<ScreenBox> taken = covered;
    std::vector<UnitLabel> labels;
    const float height = screen.lineHeight + 2.0f * LABEL_PADDING;
    for (const LabelCandidate& c : visible) {
        const std::string text = cutText(c.name, LABEL_MAX_CHARACTERS);
        const float width = screen.textWidth(text) + 2.0f * LABEL_PADDING;
        // The right side is tried first; the break below leaves at most one label for a sphere,
        // and none when neither side is free.
        for (const float left : {c.x + c.radius + LABEL_GAP, c.x - c.radius - LABEL_GAP - width}) {
            // The test compares boxes for equality, so even a rounding difference from another way
            // of computing an edge would count.
            const ScreenBox box{left, c.y - height / 2.0f, left + width, c.y - height / 2.0f + height};
            const bool free =
                box.left >= 0.0f && box.top >= 0.0f && box.right <= screen.width &&
                box.bottom <= screen.height &&
                std::none_of(taken.begin(), taken.end(),
                             [&](const ScreenBox& t) { return boxesOverlap(box, t); }) &&
                std::none_of(visible.begin(), visible.end(), [&](const LabelCandidate& s) {
                    // Left and top edges belong to the box, right and bottom edges do not. Visible
                    // spheres that got no label protect their centres too.
                    return s.x >= box.left && s.x < box.right && s.y >= box.top && s.y < box.bottom;
                });
            if (free) {
                taken.push_back(box);
                labels.push_back(UnitLabel{box, text, c.selected});
                break;
            }
        }
    }
    return labels;
}

TEST(PlaceUnitLabels, CrowdsOfAllSizesGetTheLabelsThatCheckingEveryPairGives) {
    std::srand(11);
    std::vector<std::string> names;
    for (int i = 0; i < 3000; ++i) {
        names.push_back("Unit " + std::to_string(i) + std::string(static_cast<size_t>(i % 17), 'y'));
    }
    const auto mixed = [](float spread) {
        // Mostly small spheres, some big enough to hide dozens, a few filling the window; centres beyond
        // every edge too.
        return [spread](size_t i) {
            // Of a hundred, 85 get a radius of 4 to 13, 13 get 20 to 99 and 2 get 400 to 2399.
            // Some of the small ones fall below the size limit, so the filter is tested too.
            const int size = std::rand() % 100;
            const float radius = size < 85   ? 4.0f + static_cast<float>(std::rand() % 10)
                                 : size < 98 ? 20.0f + static_cast<float>(std::rand() % 80)
                                             : 400.0f + static_cast<float>(std::rand() % 2000);
            const auto whole = static_cast<int>(spread);
            // A spread of 1300 puts centres from -130 to 1169 across and from -65 to 584 down.
            LabelCandidate c = candidate({}, static_cast<float>(std::rand() % whole - whole / 10),
                                         static_cast<float>(std::rand() % (whole / 2) - whole / 20), radius,
                                         static_cast<float>(std::rand() % 5000));
            // One in 200 is named at any size, 15 of the 3000.
            c.upperLevel = i % 200 == 0;
            return c;
        };
    };
    // The children of a root with thousands of them, all named however small: a few pixels apart as seen
    // from afar, or all around a camera inside their ring, most of them beyond the window. Every tenth
    // stands as far as the one before, at the same size, as on a ring seen along its axis.
    const auto children = [](float smallest, float largest, float left, float top, float right,
                             float bottom) {
        // Captures by value, because this function is called after the outer one has returned and
        // its parameters are gone.
        return [=](size_t i) {
            const auto between = [](float low, float high) {
                return low + (high - low) * static_cast<float>(std::rand()) / static_cast<float>(RAND_MAX);
            };
            LabelCandidate c = candidate({}, between(left, right), between(top, bottom),
                                         between(smallest, largest), between(10.0f, 1000.0f));
            c.upperLevel = true;
            // These 300 share one size and one distance, so only their input order ranks them, and
            // none of them hides another.
            if (i % 10 == 1) {
                c.radius = 5.0f;
                c.distance = 500.0f;
            }
            return c;
        };
    };
    const struct {
        const char* crowd;
        std::function<LabelCandidate(size_t)> sphere;
    } crowds[] = {
        {"spread over 1300 pixels", mixed(1300.0f)},
        {"spread over 300 pixels", mixed(300.0f)},
        {"tiny children seen from afar", children(0.3f, 3.0f, 340.0f, 300.0f, 740.0f, 500.0f)},
        {"children around the camera", children(1.0f, 40.0f, -3000.0f, -3000.0f, 4080.0f, 3600.0f)},
    };
    for (const auto& crowd : crowds) {
        std::vector<LabelCandidate> candidates;
        for (size_t i = 0; i < names.size(); ++i) {
            candidates.push_back(crowd.sphere(i));
            // The crowd functions leave the name empty; it is set here from a vector that no
            // longer changes.
            candidates.back().name = names[i];
        }
        const std::vector<ScreenBox> windows = {{60, 60, 485, 295}, {909, 395, 1049, 577}};
        const std::vector<UnitLabel> labels = placeUnitLabels(candidates, windows, testScreen());
        // The slow version sorts and filters its own copy, so it starts from the same list as the
        // call above. With 3000 spheres its search for hidden ones looks at about 4.5 million
        // pairs at most.
        const std::vector<UnitLabel> expected = labelsByAllPairs(candidates, windows, testScreen());
        EXPECT_FALSE(labels.empty()) << crowd.crowd;
        // Stops the test on a difference, because the loop below indexes both lists with one
        // counter and needs them equally long.
        ASSERT_EQ(texts(labels), texts(expected)) << crowd.crowd;
        for (size_t i = 0; i < labels.size(); ++i) {
            EXPECT_EQ(labels[i].box, expected[i].box) << crowd.crowd << ": " << labels[i].text;
        }
    }
}
