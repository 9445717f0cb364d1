// nodes.txt through the start-up sequence: loadNodes, chooseRoot, buildTree from the root.
//
// Beyond not crashing or hanging, every input must keep these properties:
// - the stored pairs are exactly what plain formatted extraction, two integers at a time, reads;
// - one message says where reading stopped exactly when something other than white space was left unread;
// - the root is the first unit-table entry with parent 0;
// - every walk over the tree ends within the assembly's placement budget, and every attached child
//   carries its parent's identifier;
// - a file with unique non-zero identifiers gives the tree its parent identifiers describe, whole and
//   without refusals.

#include "FuzzSupport.h"

#include <algorithm>
#include <locale>
#include <sstream>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// The tree assembly never lets a walk from the root place more units than this.
constexpr uint64_t PLACEMENT_BUDGET = 10 * MAX_UNITS;

struct PlainReading {
    std::vector<std::pair<int32_t, int32_t>> pairs;
    bool stoppedEarly = false;
};

PlainReading readPlainly(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::istringstream in(bytes);
    in.imbue(std::locale::classic());
    PlainReading reading;
    std::streamoff pairStart = 0;
    while (true) {
        // The buffer's own position: the stream's tellg answers -1 once end of file is flagged.
        pairStart = in.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in);
        if (reading.pairs.size() == static_cast<size_t>(MAX_UNITS)) {
            break;
        }
        int32_t id = 0;
        int32_t parentId = 0;
        if (!(in >> id >> parentId)) {
            break;
        }
        reading.pairs.emplace_back(id, parentId);
    }
    reading.stoppedEarly = !isBlank(std::string_view(bytes).substr(static_cast<size_t>(pairStart)));
    return reading;
}

void checkRecords(const Organisation& organisation, const PlainReading& reading) {
    for (int i = 0; i < MAX_UNITS; ++i) {
        require(organisation.table[i] == &organisation.records[i], "entry i points at record i");
        const Node& record = organisation.records[i];
        const auto stored = static_cast<size_t>(i) < reading.pairs.size()
                                ? reading.pairs[static_cast<size_t>(i)]
                                : std::pair<int32_t, int32_t>{0, 0};
        require(record.id == stored.first && record.parentId == stored.second,
                "the records hold the pairs of plain extraction, then zeros");
    }
}

void checkMessages(const Organisation& organisation, const std::string& path, const PlainReading& reading) {
    requireReadableMessages(organisation.messages);
    int stopMessages = 0;
    for (const std::string& message : organisation.messages) {
        stopMessages += startsWith(message, path + ", line ") ? 1 : 0;
    }
    require(stopMessages == (reading.stoppedEarly ? 1 : 0),
            "one message exactly when reading stopped before the end");
}

const Node* expectedRoot(const Organisation& organisation) {
    for (const Node* entry : organisation.table) {
        if (entry->parentId == 0) {
            return entry;
        }
    }
    return nullptr;
}

bool hasUniqueNonZeroIds(const PlainReading& reading) {
    std::unordered_set<int32_t> ids;
    for (const auto& [id, parentId] : reading.pairs) {
        if (id == 0 || !ids.insert(id).second) {
            return false;
        }
    }
    return true;
}

// Walks the tree as the layout does, depth first; with unique identifiers also checks each unit's
// children against the records that name it as their parent.
void checkTree(const Organisation& organisation, bool uniqueIds) {
    const Node* root = organisation.tree.root;
    std::unordered_map<int32_t, std::vector<const Node*>> childrenByParent;
    if (uniqueIds) {
        for (const Node* entry : organisation.table) {
            if (entry->id != root->id) {
                childrenByParent[entry->parentId].push_back(entry);
            }
        }
    }
    std::unordered_set<const Node*> visited;
    std::vector<const Node*> pending{root};
    uint64_t placements = 0;
    while (!pending.empty()) {
        const Node* unit = pending.back();
        pending.pop_back();
        require(++placements <= PLACEMENT_BUDGET, "a walk over the tree ends within the placement budget");
        require(unit->childCount >= 0 && unit->childCount <= unit->childCapacity,
                "the children fit their array");
        for (int32_t i = 0; i < unit->childCount; ++i) {
            const Node* child = unit->children[i];
            require(child != nullptr, "attached children are not null");
            require(child->parentId == unit->id, "a child carries its parent's identifier");
            require(child->id != root->id, "nothing is attached with the root's identifier");
            pending.push_back(child);
        }
        if (uniqueIds) {
            require(visited.insert(unit).second, "with unique identifiers every unit is placed once");
            const auto expected = childrenByParent.find(unit->id);
            const size_t expectedCount = expected == childrenByParent.end() ? 0 : expected->second.size();
            require(static_cast<size_t>(unit->childCount) == expectedCount,
                    "with unique identifiers every record naming a unit as parent is its child");
            for (int32_t i = 0; i < unit->childCount; ++i) {
                require(unit->children[i] == expected->second[static_cast<size_t>(i)],
                        "children come in unit-table order");
                require(unit->children[i]->parent == unit, "a child's parent is the unit it hangs below");
            }
        }
    }
    if (uniqueIds) {
        for (const std::string& message : organisation.messages) {
            require(message.find(" is already above it ") == std::string::npos &&
                        message.find(" would place more than ") == std::string::npos,
                    "unique identifiers make the assembly refuse nothing");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static InputFile input("nodes.txt");
    const std::string& path = input.write(data, size);
    static Organisation organisation;
    // An empty details file: this target is about the hierarchy.
    organisation.load(path, "/dev/null");

    const PlainReading reading = readPlainly(data, size);
    checkRecords(organisation, reading);
    checkMessages(organisation, path, reading);
    require(organisation.tree.root == expectedRoot(organisation),
            "the root is the first entry with parent 0");
    if (organisation.tree.root != nullptr) {
        checkTree(organisation, hasUniqueNonZeroIds(reading));
    }
    resetToConstructed(organisation);
    return 0;
}
