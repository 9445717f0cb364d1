#include "model/UnitTree.h"
#include "model/CsvFile.h"
#include "model/ReadingText.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// Refusals of one kind reported one by one before the rest are only counted.
constexpr int REPORTED_REFUSALS = 10;

class TreeAssembly {
  public:
    TreeAssembly(const UnitTree& tree, LoadMessages* messages)
        : tree_(tree), messages_(messages), budget_(tree.placementBudget()) {
        for (int32_t i = 0; i < tree.root->childCount; ++i) {
            rootChildIds_.insert(tree.root->children[i]->id);
        }
        // Every attachment looks for the records naming a unit as parent; an index keeps that from
        // scanning the whole table each time.
        for (uint32_t i = 0; i < tree.count; ++i) {
            recordsByParentId_[tree.nodes[i]->parentId].push_back(tree.nodes[i]);
        }
        for (uint32_t i = std::min(tree.filled, tree.count); i < tree.count; ++i) {
            unfilled_.insert(tree.nodes[i]);
        }
    }

    void attachBelow(Node* node) {
        routes_[node] = 1;
        placements_ = 1;
        attachChildren(node);
        if (cycleRefusals_ > REPORTED_REFUSALS) {
            report("... and " + std::to_string(cycleRefusals_ - REPORTED_REFUSALS) +
                   " more units not attached because they would close a cycle");
        }
        if (node == tree_.root) {
            reportUnitsLeftOut();
        }
    }

  private:
    // Counts beyond the budget only need to stay beyond it, and two capped counts multiply without
    // overflow.
    uint64_t capped(uint64_t count) const { return std::min(count, budget_ + 1); }

    // A unit whose candidates are being attached, and the next candidate to look at.
    struct Visit {
        Node* node;
        const std::vector<Node*>* candidates;
        size_t next;
    };

    // Depth first with a stack of its own: a chain of units is as deep as the table is long.
    void attachChildren(Node* top) {
        std::vector<Visit> path;
        enter(path, top);
        while (!path.empty()) {
            Visit& visit = path.back();
            if (budgetSpent_ || visit.candidates == nullptr || visit.next == visit.candidates->size()) {
                leave(path);
                continue;
            }
            Node* candidate = (*visit.candidates)[visit.next++];
            if (attach(candidate, visit.node)) {
                enter(path, candidate);
            }
        }
    }

    void enter(std::vector<Visit>& path, Node* node) {
        pathIds_.insert(node->id);
        const auto records = recordsByParentId_.find(node->id);
        const std::vector<Node*>* candidates =
            records == recordsByParentId_.end() ? nullptr : &records->second;
        path.push_back(Visit{node, candidates, 0});
    }

    void leave(std::vector<Visit>& path) {
        pathIds_.erase(path.back().node->id);
        path.pop_back();
    }

    // Attaches candidate below node unless a rule keeps it out; true when its own candidates come next.
    bool attach(Node* candidate, Node* node) {
        if (candidate->id == tree_.root->id || rootChildIds_.count(candidate->id) > 0) {
            return false;
        }
        // The same identifier higher up the path means a cycle of parent identifiers (or an
        // identifier-0 unit meeting the unfilled records); following it would never end. Attachments
        // made along different paths can close a cycle that no single path shows, so a unit
        // attached earlier must not already lie above this one.
        const std::pair<const Node*, const Node*> attachment{candidate, node};
        bool closesCycle = pathIds_.count(candidate->id) > 0 || knownCycles_.count(attachment) > 0;
        RoutesBelow below;
        if (!closesCycle) {
            below = routesBelow(candidate);
            // The structure only grows, so a unit once above stays above.
            if (below.each.count(node) > 0) {
                knownCycles_.insert(attachment);
                closesCycle = true;
            }
        }
        if (closesCycle) {
            if (unfilled_.count(candidate) > 0) {
                return false;
            }
            refusedForCycle_.insert(candidate);
            if (++cycleRefusals_ <= REPORTED_REFUSALS) {
                report(unitText(candidate) + " not attached below " + unitText(node) + ": " +
                       unitText(candidate) + " is already above it (a cycle of parent identifiers)");
            }
            return false;
        }
        const uint64_t nodeRoutes = routes_[node];
        const uint64_t added = capped(nodeRoutes * below.total);
        if (placements_ + added > budget_) {
            budgetSpent_ = true;
            report(unitText(candidate) + " below " + unitText(node) +
                   " and everything after it not attached: the tree would place more than " +
                   std::to_string(budget_) + " units (repeated identifiers)");
            return false;
        }
        node->addChild(candidate);
        placements_ += added;
        for (const auto& [descendant, routes] : below.each) {
            routes_[descendant] = capped(routes_[descendant] + nodeRoutes * routes);
        }
        if (node == tree_.root) {
            rootChildIds_.insert(candidate->id);
        }
        return true;
    }

    // Says why each unit that is not in the tree was left out, unless a refusal already said so.
    void reportUnitsLeftOut() {
        const Node* root = tree_.root;
        std::unordered_set<int32_t> unitIds;
        std::unordered_set<int32_t> attachedIds{root->id};
        for (uint32_t i = 0; i < tree_.count; ++i) {
            const Node* unit = tree_.nodes[i];
            if (unfilled_.count(unit) == 0) {
                unitIds.insert(unit->id);
            }
            if (unit->parent != nullptr) {
                attachedIds.insert(unit->id);
            }
        }
        int leftOut = 0;
        int leftOutByBudget = 0;
        for (uint32_t i = 0; i < tree_.count; ++i) {
            const Node* unit = tree_.nodes[i];
            if (unit == root || unit->parent != nullptr || unfilled_.count(unit) > 0 ||
                refusedForCycle_.count(unit) > 0) {
                continue;
            }
            const bool blockedByIdentifier = unit->id == root->id || rootChildIds_.count(unit->id) > 0;
            if (!blockedByIdentifier && attachedIds.count(unit->parentId) > 0) {
                // Its parent is in the tree: only the spent budget kept it out, as reported then.
                ++leftOutByBudget;
                continue;
            }
            if (++leftOut > REPORTED_REFUSALS) {
                continue;
            }
            const std::string parent = unitText(unit->parentId);
            std::string why;
            if (unit->id == root->id) {
                why = "the root has its identifier";
            } else if (rootChildIds_.count(unit->id) > 0) {
                why = "a child of the root has its identifier";
            } else if (unit->parentId == 0) {
                why =
                    "it has parent 0 too, and only the first such unit, " + unitText(root) + ", is the root";
            } else if (unitIds.count(unit->parentId) > 0) {
                why = "its parent, " + parent + ", is not attached either";
            } else {
                why = "no unit has the identifier of its parent, " + std::to_string(unit->parentId);
            }
            report(unitText(unit) + " not attached: " + why);
        }
        if (leftOut > REPORTED_REFUSALS) {
            report("... and " + std::to_string(leftOut - REPORTED_REFUSALS) + " more units not attached");
        }
        if (leftOutByBudget > 0) {
            report(std::to_string(leftOutByBudget) + (leftOutByBudget == 1 ? " unit" : " units") +
                   " in all not attached because the tree would place more than " + std::to_string(budget_) +
                   " units");
        }
    }

    // Routes from a unit down to itself and to each unit below it, as attached so far.
    struct RoutesBelow {
        std::unordered_map<const Node*, uint64_t> each;
        uint64_t total = 0;
    };

    // Counted in topological order, so each unit passes on its routes once.
    RoutesBelow routesBelow(const Node* top) const {
        std::vector<const Node*> order;
        std::unordered_set<const Node*> seen;
        postOrder(top, seen, order);
        RoutesBelow below;
        below.each[top] = 1;
        for (auto unit = order.rbegin(); unit != order.rend(); ++unit) {
            const uint64_t routes = below.each[*unit];
            below.total = capped(below.total + routes);
            for (int32_t j = 0; j < (*unit)->childCount; ++j) {
                uint64_t& childRoutes = below.each[(*unit)->children[j]];
                childRoutes = capped(childRoutes + routes);
            }
        }
        return below;
    }

    // Each unit after everything below it, children in slot order; iterative, as a chain can be long.
    static void postOrder(const Node* top, std::unordered_set<const Node*>& seen,
                          std::vector<const Node*>& order) {
        std::vector<std::pair<const Node*, int32_t>> path{{top, 0}};
        seen.insert(top);
        while (!path.empty()) {
            auto& [unit, next] = path.back();
            if (next == unit->childCount) {
                order.push_back(unit);
                path.pop_back();
                continue;
            }
            const Node* child = unit->children[next++];
            if (seen.insert(child).second) {
                path.emplace_back(child, 0);
            }
        }
    }

    static std::string unitText(const Node* node) { return unitText(node->id); }
    static std::string unitText(int32_t id) { return "unit " + std::to_string(id); }

    void report(std::string line) {
        if (messages_) {
            messages_->push_back(std::move(line));
        }
    }

    struct PairHash {
        std::size_t operator()(const std::pair<const Node*, const Node*>& pair) const {
            return std::hash<const Node*>()(pair.first) * 31 + std::hash<const Node*>()(pair.second);
        }
    };

    const UnitTree& tree_;
    LoadMessages* messages_;
    const uint64_t budget_;
    std::unordered_map<int32_t, std::vector<Node*>> recordsByParentId_;
    std::unordered_set<int32_t> rootChildIds_;
    std::unordered_set<int32_t> pathIds_;
    // Routes from the top of the build down to each attached unit; a walk places a unit once per route.
    std::unordered_map<const Node*, uint64_t> routes_;
    std::unordered_set<std::pair<const Node*, const Node*>, PairHash> knownCycles_;
    std::unordered_set<const Node*> unfilled_;
    std::unordered_set<const Node*> refusedForCycle_;
    uint64_t placements_ = 0;
    int cycleRefusals_ = 0;
    bool budgetSpent_ = false;
};

} // namespace

Node* UnitTree::findBySceneNode(const irr::scene::ISceneNode* sceneNode) const {
    if (!sceneNode) {
        return nullptr;
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (nodes[i]->sceneNode == sceneNode) {
            return nodes[i];
        }
    }
    return nullptr;
}

void UnitTree::buildTree(Node* node, LoadMessages* messages) {
    if (!root || !node) {
        return;
    }
    TreeAssembly(*this, messages).attachBelow(node);
}

void chooseRoot(UnitTree& tree) {
    for (uint32_t i = 0; i < tree.count; ++i) {
        if (tree.nodes[i]->parentId == 0) {
            tree.root = tree.nodes[i];
            return;
        }
    }
}

uint64_t UnitTree::placementBudget() const {
    // Repeated identifiers make a record reachable along several routes, and every walk over the tree
    // (layout, link lines) places it once per route; this many placements are plenty for any file with
    // unique identifiers and small repetitions, and keep every input quick.
    return 10 * std::max<uint64_t>(count, MAX_UNITS);
}

Organisation::Organisation(int capacity) : records(static_cast<size_t>(capacity)) {
    table.reserve(records.size());
    for (Node& record : records) {
        table.push_back(&record);
    }
}

void Organisation::load(const std::string& nodesFile, const std::string& detailsFile) {
    const int capacity = static_cast<int>(records.size());
    assemble(nodesFile,
             loadNodes(nodesFile, capacity, table.data(), records.data(), capacity, &messages, &listedUnits));
    tree.loadDetails(detailsFile, &messages);
}

void Organisation::loadCsv(const std::string& csvFile) {
    UnitRecords details;
    const int rows = ::loadCsv(csvFile, static_cast<int>(records.size()), table.data(), records.data(),
                               details, &messages, &listedUnits);
    assemble(csvFile, rows);
    details.giveTo(tree, csvFile, csvFile, &messages);
}

void Organisation::assemble(const std::string& unitsFile, int filled) {
    tree.nodes = table.data();
    tree.count = static_cast<uint32_t>(records.size());
    tree.filled = static_cast<uint32_t>(filled);
    chooseRoot(tree);
    if (tree.root) {
        tree.buildTree(tree.root, &messages);
    } else {
        messages.push_back(unitsFile + ": no unit has parent 0, so there is no root and nothing is shown");
    }
}
