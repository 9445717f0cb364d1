/*
 * Loads small lists of pairs and checks which records become children of which, and what is
 * reported about those left out. The helpers load and assemble build a fresh Organisation, and the
 * shape of its tree is compared as text such as 1[2[4] 3], where the brackets hold a unit's
 * children in order. One record can hang below several parents, so attachments counts the child
 * slots in the records, while placements counts the units a walk from the root meets. The second
 * number can grow far faster, and the tests hold it to ten times the table size.
 */
#include "DataFileFixture.h"

#include <memory>
#include <random>
#include <vector>

namespace {

class TreeAssemblyTest : public DataFileTest {
  protected:
    // Runs the start-up sequence over nodesText, with an empty nodesD.txt.
    void load(const std::string& nodesText) {
        organisation = std::make_unique<Organisation>();
        organisation->load(write("nodes.txt", nodesText), write("nodesD.txt", ""));
    }

    std::string assemble(const std::string& nodesText) {
        load(nodesText);
        return organisation->tree.root ? shape(organisation->tree.root) : "no root";
    }

    // Units a full walk from the root places (as the layout does, once per child slot), counting no
    // further than limit so that a faulty tree cannot hang the test.
    static int placements(const Node* node, int limit) {
        // Every call counts its own node and hands down what is left of the limit, so the result
        // never exceeds limit + 1. A result above limit means that the tree has more placements
        // than that.
        int placed = 1;
        for (int32_t i = 0; i < node->childCount && placed <= limit; ++i) {
            placed += placements(node->children[i], limit - placed);
        }
        return placed;
    }

    // Counts a shared record's children once, however many routes lead to it. For 1 0 2 1 3 2 3 2
    // 4 3 5 4 the sum is 7, whereas a walk meets 10 units: the single record of unit 4, with two
    // slots for unit 5, hangs below both records of unit 3.
    int attachments() const {
        int total = 0;
        for (const Node& record : organisation->records) {
            total += record.childCount;
        }
        return total;
    }

    std::unique_ptr<Organisation> organisation;
};

// A list of pairs with the tree it must give, as text, and the complete list of messages in order.
struct TreeCase {
    const char* name;
    std::string nodes;
    std::string shape;
    LoadMessages messages;
};

// Identifiers of the root and of its children are reserved: in 1 0 2 1 3 1 2 3 the second record
// of unit 2 stays out although unit 3 exists. Further down, a repeated identifier is attached
// again unless that would close a cycle. With 5 6 6 5 no pair has parent 0, so the third record,
// still at 0 0, becomes the root and the shape is just 0.
TEST_F(TreeAssemblyTest, AttachesByIdentifierDepthFirstInFileOrder) {
    // In the last case the second record of unit 10 is refused while the path from the first unit
    // 10 leads through 20 and 30. It is attached when unit 30 is reached from the other record of
    // unit 20. Since the records are shared, it then shows below the first path as well, which is
    // why the shape holds 10[20[30[10]]] despite the message.
    const std::vector<TreeCase> cases = {
        {"eight numbers on one line", "1 0 2 1 3 1 4 2", "1[2[4] 3]", {}},
        {"children attached in file order, subtree before sibling",
         "1 0 3 1 4 3 2 1 5 2 6 4",
         "1[3[4[6]] 2[5]]",
         {}},
        {"second pair with parent 0 and its subtree stay out",
         "1 0 2 1 5 0 6 5",
         "1[2]",
         {"unit 5 not attached: it has parent 0 too, and only the first such unit, unit 1, is the root",
          "unit 6 not attached: its parent, unit 5, is not attached either"}},
        {"root with identifier 0 takes the units with parent 0", "0 0 7 0 8 7", "0[7[8]]", {}},
        {"identifier of a child of the root is not attached elsewhere",
         "1 0 2 1 3 1 2 3",
         "1[2 3]",
         {"unit 2 not attached: a child of the root has its identifier"}},
        {"unknown parent leaves the unit and its subtree out",
         "1 0 2 1 3 99 4 3",
         "1[2]",
         {"unit 3 not attached: no unit has the identifier of its parent, 99",
          "unit 4 not attached: its parent, unit 3, is not attached either"}},
        {"no parent 0 in a short file: the first unfilled record is the root",
         "5 6 6 5",
         "0",
         {"unit 5 not attached: its parent, unit 6, is not attached either",
          "unit 6 not attached: its parent, unit 5, is not attached either"}},
        {"record below two parents is attached twice, its children again",
         "1 0 2 1 3 2 3 2 4 3 5 4",
         "1[2[3[4[5 5]] 3[4[5 5]]]]",
         {}},
        {"a record with the root's identifier is never attached",
         "1 0 2 1 1 2",
         "1[2]",
         {"unit 1 not attached: the root has its identifier"}},
        {"self-parent",
         "1 0 2 1 3 2 3 3",
         "1[2[3]]",
         {"unit 3 not attached below unit 3: unit 3 is already above it (a cycle of parent identifiers)"}},
        {"two-cycle reached through a repeated identifier",
         "1 0 2 1 3 2 4 3 3 4",
         "1[2[3[4]]]",
         {"unit 3 not attached below unit 4: unit 3 is already above it (a cycle of parent identifiers)"}},
        {"three-cycle closed by attachments made along different paths",
         "1 0 2 1 10 2 20 2 30 2 10 30 20 10 30 20",
         "1[2[10[20[30[10]]] 20[30[10]] 30[10]]]",
         {"unit 10 not attached below unit 30: unit 10 is already above it (a cycle of parent identifiers)",
          "unit 20 not attached below unit 10: unit 20 is already above it (a cycle of parent identifiers)",
          "unit 20 not attached below unit 10: unit 20 is already above it (a cycle of parent identifiers)"}},
    };
    for (const TreeCase& test : cases) {
        SCOPED_TRACE(test.name);
        // This has to run before the messages are compared, because it replaces the organisation
        // they belong to.
        EXPECT_EQ(assemble(test.nodes), test.shape);
        EXPECT_EQ(organisation->messages, test.messages);
    }
}

TEST_F(TreeAssemblyTest, TheLastParentToAttachIsTheParent) {
    assemble("1 0 2 1 3 2 3 2 4 3");
    const Node* records = organisation->records.data();
    // Unit 4 is attached below records 2 and 3, which both have identifier 3. Both keep it as a
    // child, but its parent pointer names the later one.
    EXPECT_EQ(records[4].parent, &records[3]);
    EXPECT_EQ(records[2].parent, &records[1]);
    EXPECT_EQ(records[0].parent, nullptr);
}

TEST_F(TreeAssemblyTest, UnitsLeftOutHaveNoParentAndNoChildren) {
    assemble("1 0 2 1 5 0 6 5 7 99");
    // Records 2 to 4 are units 5, 6 and 7. Unit 6 names unit 5, which exists but is left out
    // itself, so the two must not be linked either.
    for (int i = 2; i < 5; ++i) {
        EXPECT_EQ(organisation->records[i].parent, nullptr) << "record " << i;
        EXPECT_EQ(organisation->records[i].childCount, 0) << "record " << i;
    }
}

TEST_F(TreeAssemblyTest, IdentifierZeroBelowTheRootsChildrenStopsAtTheUnfilledRecords) {
    // Unit 0 below unit 2 would take the 997 unfilled records (identifier 0, parent 0), each of them
    // the others and itself, without end. They are no units, so nothing is said about them.
    EXPECT_EQ(assemble("1 0 2 1 0 2"), "1[2[0]]");
    EXPECT_EQ(organisation->messages, LoadMessages{});
}

TEST_F(TreeAssemblyTest, UnitsLeftOutAreListedThenCountedWithoutTheUnfilledRecords) {
    // Below unit 2: units 3 to 17, each with a second record naming itself as parent, which would close a
    // cycle; units 20 to 34 hang below a unit that does not exist; unit 0 meets the unfilled records.
    std::string nodes = "1 0 2 1 0 2";
    for (int id = 3; id <= 17; ++id) {
        nodes += " " + std::to_string(id) + " 2 " + std::to_string(id) + " " + std::to_string(id);
    }
    for (int id = 20; id <= 34; ++id) {
        nodes += " " + std::to_string(id) + " 99";
    }
    load(nodes);
    const LoadMessages& messages = organisation->messages;
    // Both groups have 15 units, of which ten are named and five are summed up in one more line:
    // 10 + 1 + 10 + 1 = 22. The second group therefore starts at index 11 and its summary is at
    // 21.
    ASSERT_EQ(messages.size(), 22u);
    for (int i = 0; i < 10; ++i) {
        const std::string unit = "unit " + std::to_string(i + 3);
        EXPECT_EQ(messages[i], unit + " not attached below " + unit + ": " + unit +
                                   " is already above it (a cycle of parent identifiers)");
        EXPECT_EQ(messages[i + 11], "unit " + std::to_string(i + 20) +
                                        " not attached: no unit has the identifier of its parent, 99");
    }
    EXPECT_EQ(messages[10], "... and 5 more units not attached because they would close a cycle");
    EXPECT_EQ(messages[21], "... and 5 more units not attached");
}

TEST_F(TreeAssemblyTest, RepeatedIdentifiersAlongAChainStopAtThePlacementBudget) {
    // Two records for every identifier from 3 to 42 below its predecessor: about 2^40 attachments as
    // designed, and far more placements by a walk over them.
    std::string nodes = "1 0 2 1";
    // Forty identifiers with two records each, plus the first two units, make only 82 records, so
    // it is the budget and not the size of the table that ends the attaching.
    for (int id = 3; id <= 42; ++id) {
        const std::string pair = " " + std::to_string(id) + " " + std::to_string(id - 1);
        nodes += pair + pair;
    }
    load(nodes);
    // With this limit the walk stops after 10001 units at the latest, even if the budget were not
    // kept.
    const int placed = placements(organisation->tree.root, 10 * MAX_UNITS);
    EXPECT_LE(placed, 10 * MAX_UNITS);
    EXPECT_GT(placed, 5 * MAX_UNITS) << "the budget should be spent, not refused early";
    ASSERT_EQ(organisation->messages.size(), 2u);
    EXPECT_EQ(organisation->messages[0],
              "unit 39 below unit 38 and everything after it not attached: the tree "
              "would place more than 10000 units (repeated identifiers)");
    EXPECT_EQ(organisation->messages[1],
              "34 units in all not attached because the tree would place more than 10000 units");
}

// Identifiers from a small range repeat and form cycles of every length; whatever comes of it, a walk
// over the tree must end within the budget.
TEST_F(TreeAssemblyTest, AnyFileGivesATreeThatAWalkFinishes) {
    // The fixed seed gives the same random sequence on each run, so a failure can be repeated. How
    // the distribution maps it to identifiers is left to the standard library, so the files may
    // differ between platforms.
    std::mt19937 random(20240611);
    for (const int idRange : {3, 8, 30, 200}) {
        SCOPED_TRACE("identifiers 1 to " + std::to_string(idRange));
        std::uniform_int_distribution<int> anyId(1, idRange);
        // The first pair makes sure that there is a root, which the walk below needs. The others
        // fill the table and never use 0, so no unfilled records are left and no second unit has
        // parent 0.
        std::string nodes = "1 0";
        for (int i = 1; i < MAX_UNITS; ++i) {
            nodes += " " + std::to_string(anyId(random)) + " " + std::to_string(anyId(random));
        }
        load(nodes);
        EXPECT_LE(placements(organisation->tree.root, 10 * MAX_UNITS), 10 * MAX_UNITS);
    }
}

TEST_F(TreeAssemblyTest, ADeepChainOfUniqueIdentifiersIsAttachedWhole) {
    std::string nodes;
    for (int id = 1; id <= MAX_UNITS; ++id) {
        nodes += std::to_string(id) + " " + std::to_string(id - 1) + "\n";
    }
    load(nodes);
    // Every unit but the root takes one child slot, which makes 999 for 1000 units. A chain this
    // deep stays within the budget because no identifier repeats.
    EXPECT_EQ(attachments(), MAX_UNITS - 1);
    EXPECT_EQ(organisation->records[MAX_UNITS - 1].parent, &organisation->records[MAX_UNITS - 2]);
    EXPECT_TRUE(organisation->messages.empty());
}

TEST_F(TreeAssemblyTest, MissingNodesFileLeavesOneUnitWithIdentifierZero) {
    organisation = std::make_unique<Organisation>();
    organisation->load(missing("nodes.txt"), write("nodesD.txt", ""));
    // The records stay untouched, with identifier 0 and parent 0, so the first one passes for the
    // root. The empty details file adds no message of its own.
    EXPECT_EQ(organisation->tree.root, &organisation->records[0]);
    EXPECT_EQ(organisation->tree.nodes, organisation->table.data());
    EXPECT_EQ(organisation->tree.count, static_cast<uint32_t>(MAX_UNITS));
    EXPECT_EQ(attachments(), 0);
    EXPECT_EQ(organisation->messages,
              LoadMessages{missing("nodes.txt") + ": cannot be opened; no units were read"});
}

TEST_F(TreeAssemblyTest, AFullFileWithoutParentZeroHasNoRoot) {
    std::string nodes;
    // Every unit names the next identifier as its parent and the list fills the table. Unlike in a
    // short file, no unfilled record with parent 0 is left to serve as the root.
    for (int id = 1; id <= MAX_UNITS; ++id) {
        nodes += std::to_string(id) + " " + std::to_string(id + 1) + "\n";
    }
    // Written here to learn the path for the expected message; assemble writes the same text under
    // the same name again.
    const std::string path = write("nodes.txt", nodes);
    EXPECT_EQ(assemble(nodes), "no root");
    EXPECT_EQ(attachments(), 0);
    EXPECT_EQ(organisation->messages,
              LoadMessages{path + ": no unit has parent 0, so there is no root and nothing is shown"});
}

TEST(ChooseRootTest, TakesTheFirstEntryWithParentZero) {
    Node records[3];
    Node* table[3] = {&records[0], &records[1], &records[2]};
    // The other two records keep parent 0 from construction, so both qualify and the first of them
    // must win.
    records[0].parentId = 7;
    records[1].id = 4;
    records[2].id = 5;
    UnitTree tree;
    tree.nodes = table;
    tree.count = 3;
    chooseRoot(tree);
    EXPECT_EQ(tree.root, &records[1]);

    records[1].parentId = 7;
    records[2].parentId = 7;
    // A new tree starts without a root, so the null below cannot be confused with the result of
    // the first call.
    UnitTree rootless;
    rootless.nodes = table;
    rootless.count = 3;
    chooseRoot(rootless);
    EXPECT_EQ(rootless.root, nullptr);
}

TEST(OrganisationTest, TheUnitTableListsTheRecordsInOrderBeforeLoading) {
    auto organisation = std::make_unique<Organisation>();
    for (int i = 0; i < MAX_UNITS; ++i) {
        ASSERT_EQ(organisation->table[i], &organisation->records[i]);
    }
    // The table is ready after construction, but the tree stays empty until load connects the two.
    EXPECT_EQ(organisation->tree.nodes, nullptr);
    EXPECT_EQ(organisation->tree.count, 0u);
    EXPECT_EQ(organisation->tree.root, nullptr);
}

} // namespace

TEST_F(TreeAssemblyTest, ALargerTableHoldsEveryUnitOfALargerOrganisation) {
    // Root 1, a hundred units below it, and every further unit below one of those.
    std::string nodes = "1 0\n";
    // Units 2 to 101 hang below the root. For later ones 2 + id % 100 lies between 2 and 101, for
    // example 4 for unit 102, 101 for unit 199 and 2 for unit 200, so the parent is always a child
    // of the root.
    for (int id = 2; id <= 1500; ++id) {
        nodes += std::to_string(id) + " " + std::to_string(id <= 101 ? 1 : 2 + id % 100) + "\n";
    }
    organisation = std::make_unique<Organisation>(2000);
    organisation->load(write("nodes.txt", nodes), write("nodesD.txt", ""));
    EXPECT_EQ(organisation->tree.filled, 1500u);
    EXPECT_EQ(organisation->tree.count, 2000u);
    EXPECT_EQ(attachments(), 1499);
    EXPECT_EQ(placements(organisation->tree.root, 100000), 1500);
    // The budget follows the table size of 2000 and not the 1500 units in it.
    EXPECT_EQ(organisation->tree.placementBudget(), 20000u);

    // The same file in a table of the default size loses units 1001 to 1500. The first 1000 are
    // still attached in full, because their parents all have identifiers up to 101.
    load(nodes);
    EXPECT_EQ(organisation->tree.filled, 1000u);
    EXPECT_EQ(attachments(), 999);
}
