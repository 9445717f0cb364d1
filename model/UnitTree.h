#pragma once

#include "model/Node.h"

#include <cstdint>
#include <string>
#include <vector>

// Where reading a data file stopped early or what tree assembly refused, one line each,
// already phrased for the user ("nodes.txt, line 3: ...").
using LoadMessages = std::vector<std::string>;

struct UnitTree {
    Node* root = nullptr;
    Node** nodes = nullptr;
    uint32_t count = 0;
    // Entries from this one on are records nodes.txt left unfilled (identifier 0, parent 0): they are no
    // units, so nothing about them is reported.
    uint32_t filled = UINT32_MAX;

    // The unit whose sphere this is, or null.
    Node* findBySceneNode(const irr::scene::ISceneNode* sceneNode) const;

    // Attaches, depth first in unit-table order, every record whose parentId is node's id. What it
    // builds has no cycle, and a walk over it from node places at most placementBudget() units. Built from
    // the root, every unit left out is reported.
    void buildTree(Node* node, LoadMessages* messages = nullptr);

    // Ten placements per record, and never fewer than the default table of MAX_UNITS records gets.
    uint64_t placementBudget() const;

    // Gives every unit a copy of the nodesD.txt record with its identifier; reports the records no unit
    // gets.
    void loadDetails(const std::string& fileName = "nodesD.txt", LoadMessages* messages = nullptr);
};

// Reads up to maxPairs (0: no limit) identifier pairs into records and points the first
// entries of unitTable at records, in record order. Returns the number of pairs read. When the file holds
// more, `listed` gets how many it lists, counted to its end, to its first bad pair or to one more than
// LARGEST_UNIT_CAPACITY; otherwise it is left as it is.
int loadNodes(const std::string& fileName, int entries, Node** unitTable, Node* records, int maxPairs,
              LoadMessages* messages = nullptr, int64_t* listed = nullptr);

// The first entry of the unit table whose parentId is 0; stays null when there is none.
void chooseRoot(UnitTree& tree);

// The table of records, the unit table and the tree over them, as start-up builds them. The table holds
// `capacity` records, all allocated up front, so pointers into it stay valid.
struct Organisation {
    explicit Organisation(int capacity = MAX_UNITS);
    Organisation(const Organisation&) = delete;
    Organisation& operator=(const Organisation&) = delete;

    // loadNodes, chooseRoot, buildTree from the root, loadDetails: the start-up sequence.
    void load(const std::string& nodesFile, const std::string& detailsFile);
    // The same from one CSV file: its rows, then chooseRoot, buildTree from the root, and the rows' details.
    void loadCsv(const std::string& csvFile);

    std::vector<Node> records;
    std::vector<Node*> table;
    UnitTree tree;
    LoadMessages messages;
    // When the file lists more units than the table holds, how many it lists; otherwise 0.
    int64_t listedUnits = 0;

  private:
    // Sets the tree over the table, whose first `filled` records were read from unitsFile, and builds it.
    void assemble(const std::string& unitsFile, int filled);
};
