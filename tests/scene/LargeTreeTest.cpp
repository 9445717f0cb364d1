// The largest table a user may ask for, filled with shapes that are deep, wide or repeat identifiers, through
// assembly, layout and the walks that follow them. Every walk must hold its path in memory of its own: a
// chain of a million units is a million levels deep.

#include "model/UnitTree.h"
#include "scene/ColourTextures.h"
#include "scene/Layout.h"
#include "scene/OrbitCamera.h"
#include "support/IrrlichtFixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// Null driver: spheres without any drawing.
class LargeTreeTest : public IrrlichtFixture {
  protected:
    void SetUp() override {
        IrrlichtFixture::SetUp();
        std::string pattern = (std::filesystem::temp_directory_path() / "varnok-large-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory = pattern;
    }
    void TearDown() override {
        std::filesystem::remove_all(directory);
        IrrlichtFixture::TearDown();
    }
    irr::video::E_DRIVER_TYPE driverType() const override { return irr::video::EDT_NULL; }

    std::string write(const std::string& name, const std::string& text) const {
        const std::string path = (directory / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::filesystem::path directory;
};

struct Walk {
    // Every placement a walk from the root makes, once per route, in pre-order.
    uint64_t placements = 0;
    // Distinct units in the order of their first placement.
    std::vector<const Node*> firstSeen;
    int deepest = 0;
};

// What the layout and the link lines visit, walked with a stack here as well.
Walk walkFrom(const Node* root) {
    Walk walk;
    std::unordered_set<const Node*> seen;
    std::vector<std::pair<const Node*, int>> pending{{root, 1}};
    while (!pending.empty()) {
        const auto [unit, depth] = pending.back();
        pending.pop_back();
        ++walk.placements;
        walk.deepest = std::max(walk.deepest, depth);
        if (seen.insert(unit).second) {
            walk.firstSeen.push_back(unit);
        }
        for (int32_t i = unit->childCount - 1; i >= 0; --i) {
            pending.emplace_back(unit->children[i], depth + 1);
        }
    }
    return walk;
}

std::string pairs(int count, const std::function<std::pair<int, int>(int)>& pair) {
    std::string text;
    text.reserve(static_cast<size_t>(count) * 16);
    for (int k = 0; k < count; ++k) {
        const auto [id, parent] = pair(k);
        text += std::to_string(id) + ' ' + std::to_string(parent) + '\n';
    }
    return text;
}

struct LargeShape {
    const char* name;
    std::string nodes;
    int deepest;
    int rootChildren;
    // Distinct units in the tree, root included.
    int units;
    // Repeated identifiers reach units along many routes; the assembly stops at its budget.
    bool budgetSpent;
};

} // namespace

TEST_F(LargeTreeTest, LargestTableOfChainsFansAndRepeatedIdentifiersIsAssembledAndLaidOut) {
    constexpr int N = LARGEST_UNIT_CAPACITY;
    const std::vector<LargeShape> shapes = {
        {"a chain, each unit the parent of the next",
         pairs(N,
               [](int k) {
                   return std::pair{k + 1, k};
               }),
         N, 1, N, false},
        {"a fan, every unit below the root",
         pairs(N,
               [](int k) {
                   return std::pair{k + 1, k == 0 ? 0 : 1};
               }),
         2, N - 1, N, false},
        {"a chain in reverse file order",
         pairs(N,
               [](int k) {
                   return std::pair{N - k, N - k - 1};
               }),
         N, 1, N, false},
        // Every identifier below 2 comes twice: both records take both records of the next identifier.
        {"a chain of doubled identifiers",
         pairs(N,
               [](int k) {
                   return k < 2 ? std::pair{k + 1, k} : std::pair{k / 2 + 2, k / 2 + 1};
               }),
         0, 1, 0, true},
    };
    const std::string details = write("nodesD.txt", "");
    for (const LargeShape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        smgr->clear();
        auto organisation = std::make_unique<Organisation>(N);
        organisation->load(write("nodes.txt", shape.nodes), details);
        const Node* root = organisation->tree.root;
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->childCount, shape.rootChildren);
        const Walk walk = walkFrom(root);
        EXPECT_LE(walk.placements, organisation->tree.placementBudget());
        if (shape.budgetSpent) {
            ASSERT_FALSE(organisation->messages.empty());
            EXPECT_NE(organisation->messages.front().find("would place more than 10000000 units"),
                      std::string::npos)
                << organisation->messages.front();
            EXPECT_GT(walk.placements, organisation->tree.placementBudget() / 2);
        } else {
            EXPECT_TRUE(organisation->messages.empty()) << organisation->messages.front();
            EXPECT_EQ(walk.deepest, shape.deepest);
            EXPECT_EQ(walk.firstSeen.size(), static_cast<size_t>(shape.units));
        }

        ColourTextures textures = createColourTextures(driver);
        LayoutUnit(organisation->tree.root, smgr, SphereStyle{textures.PlainTexture},
                   irr::core::vector3df(0, 0, 0), irr::core::vector3df(0, 0, 0));
        // One sphere per unit, made in pre-order of first placement, leaves at half size.
        const irr::scene::ISceneNodeList& spheres = smgr->getRootSceneNode()->getChildren();
        ASSERT_EQ(spheres.size(), walk.firstSeen.size());
        auto sphere = spheres.begin();
        for (const Node* unit : walk.firstSeen) {
            ASSERT_EQ(unit->sceneNode, *sphere) << "unit " << unit->id;
            EXPECT_EQ(unit->sceneNode->getScale().X, unit->childCount == 0 ? LEAF_SCALE : 1.0f)
                << "unit " << unit->id;
            ++sphere;
        }
        const Node* last = walk.firstSeen.back();
        EXPECT_EQ(organisation->tree.findBySceneNode(last->sceneNode), last);

        OrbitCamera camera;
        ReturnCamera(camera, organisation->tree);
        EXPECT_EQ(camera.FocusSphere, root->sceneNode);
    }
}
