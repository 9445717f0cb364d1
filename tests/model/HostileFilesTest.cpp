/*
 * Generates sets of deliberately awkward data files with a Python script, loads one set into an
 * Organisation and checks the messages, the tree and the records it leaves. SetUp runs the script
 * before a test, load picks the set by folder name and keeps both paths because the expected
 * messages begin with them, and unit looks up a record by identifier. Both tests assert the number
 * of messages first, because the texts are then compared by index.
 */
#include "DataFileFixture.h"

#include <climits>
#include <cstdlib>
#include <memory>

namespace {

// The hostile organisations of the end-to-end test (tests/e2e/data/hostile/make_hostile.py), read headless:
// what the viewer can only show as pixels is checked here value by value.
class HostileFilesTest : public DataFileTest {
  protected:
    void SetUp() override {
        DataFileTest::SetUp();
        const std::string command = std::string("python3 ") + VARNOK_SOURCE_DIR +
                                    "/tests/e2e/data/hostile/make_hostile.py " + directory.string();
        // A fatal failure here makes GoogleTest skip the test body, so a test does not go on to
        // load files the script failed to write.
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    void load(const std::string& set) {
        nodesPath = (directory / set / "nodes.txt").string();
        detailsPath = (directory / set / "nodesD.txt").string();
        organisation = std::make_unique<Organisation>();
        organisation->load(nodesPath, detailsPath);
    }

    // Scans in file order, so of several records with the same identifier the first is returned. A
    // function that returns a value cannot use the fatal assertions, so an unknown identifier
    // records a failure and falls back to the first record, which keeps the reference valid while
    // the test runs on.
    const Node& unit(int32_t id) const {
        for (const Node& record : organisation->records) {
            if (record.id == id) {
                return record;
            }
        }
        ADD_FAILURE() << "no unit " << id;
        return organisation->records[0];
    }

    std::string nodesPath;
    std::string detailsPath;
    std::unique_ptr<Organisation> organisation;
};

TEST_F(HostileFilesTest, WideOrganisationKeepsEveryHostileFieldAsWritten) {
    load("wide");
    ASSERT_EQ(organisation->messages.size(), 2u);
    // Lines end with CR alone.
    EXPECT_EQ(organisation->messages[0],
              nodesPath +
                  ", line 1001: more than 1000 pairs, the rest is ignored; reading stopped after 1000 pairs");
    EXPECT_EQ(organisation->messages[1], detailsPath +
                                             ", line 904: the staff field \"%n\" is not a whole number; "
                                             "reading stopped, lines 904 and later ignored");

    const Node* root = organisation->tree.root;
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->id, INT32_MAX);
    // The 1000 pairs that were read are the root and its 999 children, so the last child sits at
    // index 998.
    ASSERT_EQ(root->childCount, 999);
    EXPECT_EQ(root->children[0]->id, INT32_MIN);
    EXPECT_EQ(root->children[1]->id, -1);
    EXPECT_EQ(root->children[998]->id, 997);

    ASSERT_NE(root->details, nullptr);
    // The percent sequences must come back unchanged, which they would not if a field were used as
    // a format string. The staff value is the largest unsigned 32-bit number and must not turn
    // into -1.
    EXPECT_EQ(root->details->name, "Root %s%n%x");
    EXPECT_EQ(root->details->head, "Head %n%s%x");
    EXPECT_EQ(root->details->staff, 4294967295u);
    EXPECT_EQ(root->details->description, "Desc_%s%n%x");
    EXPECT_EQ(root->details->keyAchievements, "Keys_%x%n%s");

    // 2147483648 and 4294967295 in nodesD.txt have the 32 bits of -2147483648 and -1.
    ASSERT_NE(unit(INT32_MIN).details, nullptr);
    EXPECT_EQ(unit(INT32_MIN).details->name, "Минимум %n Отдел");
    ASSERT_NE(unit(-1).details, nullptr);
    EXPECT_EQ(unit(-1).details->name, "Ελληνικά 営業部 %s");

    ASSERT_NE(unit(5).details, nullptr);
    EXPECT_GE(unit(5).details->name.size(), 64u);
    ASSERT_NE(unit(6).details, nullptr);
    // The length is passed because a plain literal would end at the NUL byte, leaving 3 characters
    // instead of 11.
    EXPECT_EQ(unit(6).details->name, std::string("Nul\0Name %n", 11));
    ASSERT_NE(unit(7).details, nullptr);
    EXPECT_EQ(unit(7).details->description.size(), 4u + (1u << 20));

    EXPECT_NE(unit(900).details, nullptr);
    EXPECT_EQ(unit(901).details, nullptr) << "the broken line ends the reading";
    EXPECT_EQ(unit(997).details, nullptr);
}

TEST_F(HostileFilesTest, DeepOrganisationKeepsItsChainAndStaysWithinThePlacementBudget) {
    load("deep");
    ASSERT_EQ(organisation->messages.size(), 7u);
    EXPECT_EQ(organisation->messages[0],
              nodesPath + ", line 996: \"9999999999999999999999999999999999999999...\" is outside the signed "
                          "32-bit range; reading stopped after 995 pairs");
    EXPECT_EQ(
        organisation->messages[1],
        "unit 5 not attached below unit 970: unit 5 is already above it (a cycle of parent identifiers)");
    EXPECT_NE(organisation->messages[2].find("the tree would place more than 10000 units"),
              std::string::npos);
    EXPECT_EQ(organisation->messages[3],
              "unit 3001 not attached: its parent, unit 3002, is not attached either");
    EXPECT_EQ(organisation->messages[4],
              "unit 3002 not attached: its parent, unit 3001, is not attached either");
    EXPECT_EQ(organisation->messages[5],
              "11 units in all not attached because the tree would place more than 10000 units");
    EXPECT_EQ(organisation->messages[6], detailsPath + ", line 1: the file starts with a UTF-8 byte-order "
                                                       "mark; reading stopped, lines 1 and later ignored");

    // The first child of each unit leads down the chain, 980 deep, before any copy.
    const Node* link = organisation->tree.root;
    for (int32_t id = 1; id <= 980; ++id) {
        ASSERT_NE(link, nullptr) << "the chain breaks above unit " << id;
        EXPECT_EQ(link->id, id);
        link = link->childCount > 0 ? link->children[0] : nullptr;
    }
    EXPECT_EQ(link, nullptr);

    // Every unit is placed once per route from the root: the copies of the chain add routes, the budget stops
    // them.
    uint64_t placements = 0;
    std::vector<const Node*> pending{organisation->tree.root};
    // The condition lets the count reach 10001 at most, with MAX_UNITS at 1000. That is enough to
    // fail the check below without walking a faulty tree forever.
    while (!pending.empty() && placements <= 10 * MAX_UNITS) {
        const Node* next = pending.back();
        pending.pop_back();
        ++placements;
        pending.insert(pending.end(), next->children.get(), next->children.get() + next->childCount);
    }
    EXPECT_LE(placements, 10u * MAX_UNITS);
    // The 995 records that were read, placed once each, could give no more than 995, so a count
    // above 1960 shows that records were reached by several routes.
    EXPECT_GT(placements, 2u * 980) << "no copy of the chain was attached";

    EXPECT_EQ(unit(3001).parent, nullptr);
    EXPECT_EQ(unit(3002).parent, nullptr);
    for (const Node& record : organisation->records) {
        EXPECT_EQ(record.details, nullptr);
    }
}

} // namespace
