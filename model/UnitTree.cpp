#include "model/UnitTree.h"

#include <unordered_set>

namespace {

// Repeated identifiers along a chain multiply the attachments; this many are plenty for any file
// with unique identifiers and small repetitions, and keep every input quick.
constexpr int ATTACHMENT_BUDGET = 10 * MAX_UNITS;
// Refusals of one kind reported one by one before the rest are only counted.
constexpr int REPORTED_REFUSALS = 10;

class TreeAssembly {
  public:
    TreeAssembly(const UnitTree& tree, LoadMessages* messages) : tree_(tree), messages_(messages) {
        for (int32_t i = 0; i < tree.root->childCount; ++i) {
            rootChildIds_.insert(tree.root->children[i]->id);
        }
    }

    void attachBelow(Node* node) {
        pathIds_.insert(node->id);
        attachChildren(node);
        pathIds_.erase(node->id);
        if (cycleRefusals_ > REPORTED_REFUSALS) {
            report("... and " + std::to_string(cycleRefusals_ - REPORTED_REFUSALS) +
                   " more units not attached because they would close a cycle");
        }
    }

  private:
    void attachChildren(Node* node) {
        for (uint32_t i = 0; i < tree_.count && !budgetSpent_; ++i) {
            Node* candidate = tree_.nodes[i];
            if (candidate->parentId != node->id || candidate->id == tree_.root->id ||
                rootChildIds_.count(candidate->id) > 0) {
                continue;
            }
            // The same identifier higher up the path means a cycle of parent identifiers (or an
            // identifier-0 unit meeting the unfilled records); following it would never end.
            if (pathIds_.count(candidate->id) > 0) {
                if (++cycleRefusals_ <= REPORTED_REFUSALS) {
                    report(unitText(candidate) + " not attached below " + unitText(node) + ": " +
                           unitText(candidate) + " is already above it (a cycle of parent identifiers)");
                }
                continue;
            }
            if (attachments_ == ATTACHMENT_BUDGET) {
                budgetSpent_ = true;
                report(unitText(candidate) + " below " + unitText(node) +
                       " and everything after it not attached: " + "the limit of " +
                       std::to_string(ATTACHMENT_BUDGET) + " attachments is reached (repeated identifiers)");
                return;
            }
            node->addChild(candidate);
            ++attachments_;
            if (node == tree_.root) {
                rootChildIds_.insert(candidate->id);
            }
            pathIds_.insert(candidate->id);
            attachChildren(candidate);
            pathIds_.erase(candidate->id);
        }
    }

    static std::string unitText(const Node* node) { return "unit " + std::to_string(node->id); }

    void report(std::string line) {
        if (messages_) {
            messages_->push_back(std::move(line));
        }
    }

    const UnitTree& tree_;
    LoadMessages* messages_;
    std::unordered_set<int32_t> rootChildIds_;
    std::unordered_set<int32_t> pathIds_;
    int attachments_ = 0;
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

Organisation::Organisation() {
    for (int i = 0; i < MAX_UNITS; ++i) {
        table[i] = &records[i];
    }
}

void Organisation::load(const std::string& nodesFile, const std::string& detailsFile) {
    loadNodes(nodesFile, MAX_UNITS, table, records, MAX_UNITS, &messages);
    tree.nodes = table;
    tree.count = MAX_UNITS;
    chooseRoot(tree);
    if (tree.root) {
        tree.buildTree(tree.root, &messages);
    } else {
        messages.push_back(nodesFile + ": no unit has parent 0, so there is no root and nothing is shown");
    }
    tree.loadDetails(detailsFile, &messages);
}
