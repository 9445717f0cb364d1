// A CSV organisation through the start-up sequence: loadCsv, chooseRoot, buildTree from the root, the rows'
// details.
//
// Beyond not crashing or hanging, every input must keep these properties:
// - no more rows are stored than the table holds, and records past the stored rows keep their constructed
//   values;
// - every message but those of the tree assembly names the file, and at most one says that reading
//   stopped;
// - what was read survives writing: the stored units written back as CSV by a plain writer that quotes every
//   field (with the semicolon separator for every other input) read back to the same records, details and
//   tree, with no message about the reading.

#include "FuzzSupport.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameDetails(const UnitDetails* a, const UnitDetails* b) {
    if (!a || !b) {
        return a == b;
    }
    return a->id == b->id && a->name == b->name && a->head == b->head && a->staff == b->staff &&
           sameBits(a->budget, b->budget) && sameBits(a->expenses, b->expenses) &&
           sameBits(a->income, b->income) && sameBits(a->loss, b->loss) && a->description == b->description &&
           a->keyAchievements == b->keyAchievements;
}

std::string quotedField(const std::string& text) {
    std::string field = "\"";
    for (const char c : text) {
        field += c == '"' ? "\"\"" : std::string(1, c);
    }
    return field + "\"";
}

// Nine significant digits bring every float back to the same bits.
std::string floatField(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return quotedField(text);
}

std::string written(const Organisation& organisation, char separator) {
    const bool withDetails = organisation.records[0].details != nullptr;
    const std::string s(1, separator);
    std::string text = withDetails ? "ID" + s + "Parent" + s + "name" + s + "head" + s + "staff" + s +
                                         "budget" + s + "expenses" + s + "income" + s + "loss" + s +
                                         "description" + s + "achievements\r\n"
                                   : "id" + s + "parent\r\n";
    for (uint32_t i = 0; i < organisation.tree.filled; ++i) {
        const Node& record = organisation.records[i];
        text += quotedField(std::to_string(record.id)) + s + quotedField(std::to_string(record.parentId));
        if (const UnitDetails* details = record.details.get()) {
            text += s + quotedField(details->name) + s + quotedField(details->head) + s +
                    quotedField(std::to_string(details->staff)) + s + floatField(details->budget) + s +
                    floatField(details->expenses) + s + floatField(details->income) + s +
                    floatField(details->loss) + s + quotedField(details->description) + s +
                    quotedField(details->keyAchievements);
        }
        text += "\r\n";
    }
    return text;
}

std::string childIds(const Node& unit) {
    std::string ids;
    for (int32_t i = 0; i < unit.childCount; ++i) {
        ids += std::to_string(unit.children[i]->id) + " ";
    }
    return ids;
}

// The row of the root, or -1 when there is none: a null root is no offset into the records.
std::ptrdiff_t rootRow(const Organisation& organisation) {
    return organisation.tree.root ? organisation.tree.root - organisation.records.data() : -1;
}

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Told by how the message ends: the quoted texts in a message may say anything.
bool saysReadingStopped(const std::string& message) {
    return endsWith(message, " and later ignored") || endsWith(message, "; no units were read") ||
           (message.find("; reading stopped after ") != std::string::npos &&
            (endsWith(message, " units") || endsWith(message, " unit")));
}

void check(const Organisation& organisation, const std::string& path, Organisation& again,
           InputFile& rewritten) {
    const uint32_t stored = organisation.tree.filled;
    require(stored <= static_cast<uint32_t>(MAX_UNITS), "no more rows than the table holds");
    for (int i = 0; i < MAX_UNITS; ++i) {
        require(organisation.table[i] == &organisation.records[i], "entry i points at record i");
        if (static_cast<uint32_t>(i) >= stored) {
            require(organisation.records[i].id == 0 && organisation.records[i].parentId == 0,
                    "records past the stored rows keep their constructed values");
        }
    }
    requireReadableMessages(organisation.messages);
    int stops = 0;
    for (const std::string& message : organisation.messages) {
        require(startsWith(message, path) || message.find("not attached") != std::string::npos,
                "every message names the file, or says which units the tree leaves out");
        stops += saysReadingStopped(message) ? 1 : 0;
    }
    require(stops <= 1, "reading stops at most once");
    if (stored == 0) {
        return;
    }

    // Both separators in turn.
    static bool semicolons = false;
    semicolons = !semicolons;
    const std::string text = written(organisation, semicolons ? ';' : ',');
    const std::string& againPath =
        rewritten.write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    again.loadCsv(againPath);
    for (const std::string& message : again.messages) {
        require(!saysReadingStopped(message) &&
                    message.find(" is not known and is ignored") == std::string::npos,
                "what was read is read again without a complaint");
    }
    require(again.tree.filled == stored, "what was read is read again whole");
    require(rootRow(again) == rootRow(organisation), "the same root");
    for (uint32_t i = 0; i < stored; ++i) {
        const Node& first = organisation.records[i];
        const Node& second = again.records[i];
        require(first.id == second.id && first.parentId == second.parentId, "the same identifiers");
        require(sameDetails(first.details.get(), second.details.get()), "the same details");
        require(childIds(first) == childIds(second), "the same children");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static InputFile input("organisation.csv");
    static InputFile rewritten("rewritten.csv");
    static Organisation organisation;
    static Organisation again;
    const std::string& path = input.write(data, size);
    organisation.loadCsv(path);
    check(organisation, path, again, rewritten);
    // The next run starts as start-up does, and libFuzzer's leak check sees this run free what it allocated.
    resetToConstructed(organisation);
    resetToConstructed(again);
    return 0;
}
