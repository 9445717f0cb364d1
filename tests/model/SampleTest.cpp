/*
 * Loads the sample organisation that comes with the sources and checks that it is complete, then
 * loads its CSV form and checks that both give the same result. The first test walks the tree with
 * collect and compares distinct units with placements. The second goes through both sets of
 * records index by index, using childIds and sameBits where a direct comparison would not do.
 */
#include "model/UnitTree.h"

#include <gtest/gtest.h>

#include <cstring>

#include <memory>
#include <set>
#include <string>

namespace {

// Adds the node and everything below it. The set ignores repeats while the counter does not, so
// the two agree only if no unit is met twice. The recursion has no limit and relies on a tree
// without cycles.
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
    // The streamed text is evaluated only when the check fails, so front is not called on an empty
    // list.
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
        // An unfilled record keeps identifier 0, so this also shows that the sample fills the
        // whole table.
        EXPECT_NE(record.id, 0);
        ids.insert(record.details->id);
        EXPECT_LT(record.details->name.size(), 60u) << record.details->name;
        EXPECT_EQ(record.details->name.find('_'), std::string::npos) << record.details->name;
        negativeLosses += record.details->loss < 0 ? 1 : 0;
    }
    // As many distinct identifiers as records means that no two units share the same details.
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(MAX_UNITS));
    EXPECT_GT(negativeLosses, 0);
}

// Lists the children in slot order, so both membership and order are compared. Identifiers are
// used because the child pointers of two organisations never match.
std::string childIds(const Node& unit) {
    std::string ids;
    for (int32_t i = 0; i < unit.childCount; ++i) {
        ids += std::to_string(unit.children[i]->id) + " ";
    }
    return ids;
}

// Compares the stored bytes, since == would call 0.0 and -0.0 equal and would call a NaN different
// from itself.
bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The CSV form of the sample fills the same records in the same order, builds the same tree and gives every
// unit the same details, field by field.
TEST(SampleTest, TheCsvFormLoadsToTheSameOrganisation) {
    const std::string sample = std::string(VARNOK_SOURCE_DIR) + "/sample/";
    auto fromText = std::make_unique<Organisation>();
    fromText->load(sample + "nodes.txt", sample + "nodesD.txt");
    auto fromCsv = std::make_unique<Organisation>();
    fromCsv->loadCsv(sample + "organisation.csv");
    EXPECT_TRUE(fromCsv->messages.empty()) << fromCsv->messages.front();
    EXPECT_EQ(fromCsv->tree.filled, fromText->tree.filled);
    ASSERT_NE(fromCsv->tree.root, nullptr);
    // Pointers into two organisations cannot be compared, so each is turned into an index into its
    // own records.
    EXPECT_EQ(fromCsv->tree.root - fromCsv->records.data(), fromText->tree.root - fromText->records.data());

    for (int i = 0; i < MAX_UNITS; ++i) {
        const Node& text = fromText->records[i];
        const Node& csv = fromCsv->records[i];
        SCOPED_TRACE("record " + std::to_string(i) + ", unit " + std::to_string(text.id));
        EXPECT_EQ(csv.id, text.id);
        EXPECT_EQ(csv.parentId, text.parentId);
        // The value -1 stands for no parent, as an index is never negative.
        EXPECT_EQ(csv.parent ? csv.parent - fromCsv->records.data() : -1,
                  text.parent ? text.parent - fromText->records.data() : -1);
        EXPECT_EQ(childIds(csv), childIds(text));
        ASSERT_NE(csv.details, nullptr);
        ASSERT_NE(text.details, nullptr);
        const UnitDetails& a = *csv.details;
        const UnitDetails& b = *text.details;
        EXPECT_EQ(a.id, b.id);
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.head, b.head);
        EXPECT_EQ(a.staff, b.staff);
        EXPECT_TRUE(sameBits(a.budget, b.budget)) << a.budget << " " << b.budget;
        EXPECT_TRUE(sameBits(a.expenses, b.expenses)) << a.expenses << " " << b.expenses;
        EXPECT_TRUE(sameBits(a.income, b.income)) << a.income << " " << b.income;
        EXPECT_TRUE(sameBits(a.loss, b.loss)) << a.loss << " " << b.loss;
        EXPECT_EQ(a.description, b.description);
        EXPECT_EQ(a.keyAchievements, b.keyAchievements);
    }
}

} // namespace
