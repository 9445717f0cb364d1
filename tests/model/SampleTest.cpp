#include "model/UnitTree.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace {

void collect(const Node* node, std::set<const Node*>& reached, int& placements) {
    reached.insert(node);
    ++placements;
    for (int32_t i = 0; i < node->childCount; ++i) {
        collect(node->children[i], reached, placements);
    }
}

// The committed sample must load cleanly: every unit in one tree, every unit with its record.
TEST(SampleTest, LoadsAsOneCompleteTreeWithoutMessages) {
    const std::string sample = std::string(VARNOK_SOURCE_DIR) + "/sample/";
    auto organisation = std::make_unique<Organisation>();
    organisation->load(sample + "nodes.txt", sample + "nodesD.txt");
    EXPECT_TRUE(organisation->messages.empty()) << organisation->messages.front();

    const Node* root = organisation->tree.root;
    ASSERT_NE(root, nullptr);
    EXPECT_GE(root->childCount, 9);
    std::set<const Node*> reached;
    int placements = 0;
    collect(root, reached, placements);
    EXPECT_EQ(reached.size(), static_cast<std::size_t>(MAX_UNITS));
    EXPECT_EQ(placements, MAX_UNITS) << "every unit is attached exactly once";

    std::set<uint32_t> ids;
    int negativeLosses = 0;
    for (const Node& record : organisation->records) {
        ASSERT_NE(record.details, nullptr) << "unit " << record.id;
        EXPECT_NE(record.id, 0);
        ids.insert(record.details->id);
        EXPECT_LT(record.details->name.size(), 60u) << record.details->name;
        EXPECT_EQ(record.details->name.find('_'), std::string::npos) << record.details->name;
        negativeLosses += record.details->loss < 0 ? 1 : 0;
    }
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(MAX_UNITS));
    EXPECT_GT(negativeLosses, 0);
}

} // namespace
