// nodesD.txt through loadDetails, over a unit table whose identifiers include 0, repeats and the 32-bit
// extremes.
//
// Beyond not crashing or hanging, every input must keep these properties:
// - each unit holds a copy of the last record of plain line-by-line formatted extraction whose identifier
//   has its 32 bits, with underscores in the name and the head turned into spaces, and units without such
//   a record hold nothing;
// - lines end at LF, CR LF or CR alone;
// - one message says where reading stopped exactly when a line failed and anything but white space was
//   left from it on;
// - every record read whole that no unit gets (a later record has its identifier, or no unit has it) is
//   named or counted in a message of its own.

#include "FuzzSupport.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

namespace {

// Built once: loadDetails reads only the identifiers, and every run takes back the details it gave out.
struct UnitTable {
    UnitTable() {
        constexpr int32_t SPECIAL_IDS[] = {INT32_MAX, INT32_MIN, -1, 7};
        constexpr int SPECIAL_COUNT = sizeof SPECIAL_IDS / sizeof SPECIAL_IDS[0];
        for (int i = 0; i < MAX_UNITS; ++i) {
            organisation.records[i].id =
                i < MAX_UNITS - SPECIAL_COUNT ? i : SPECIAL_IDS[i - (MAX_UNITS - SPECIAL_COUNT)];
        }
        organisation.tree.nodes = organisation.table.data();
        organisation.tree.count = MAX_UNITS;
        for (const Node& record : organisation.records) {
            unitIds.insert(static_cast<uint32_t>(record.id));
        }
    }

    Organisation organisation;
    std::unordered_set<uint32_t> unitIds;
};

struct PlainReading {
    std::unordered_map<uint32_t, UnitDetails> lastRecords;
    int records = 0;
    bool stoppedEarly = false;
};

void spacesForUnderscores(std::string& text) {
    for (char& c : text) {
        c = c == '_' ? ' ' : c;
    }
}

PlainReading readPlainly(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    PlainReading reading;
    size_t lineStart = 0;
    while (lineStart < bytes.size()) {
        const size_t newline = bytes.find_first_of("\r\n", lineStart);
        const size_t lineEnd = newline == std::string_view::npos ? bytes.size() : newline;
        const size_t nextLine = newline == std::string_view::npos        ? bytes.size()
                                : bytes.compare(newline, 2, "\r\n") == 0 ? newline + 2
                                                                         : newline + 1;
        const std::string line(bytes.substr(lineStart, lineEnd - lineStart));
        std::istringstream fields(line);
        fields.imbue(std::locale::classic());
        UnitDetails details;
        if (!(fields >> details.id >> details.name >> details.head >> details.staff >> details.budget >>
              details.expenses >> details.income >> details.loss >> details.description >>
              details.keyAchievements)) {
            reading.stoppedEarly = !isBlank(bytes.substr(lineStart));
            break;
        }
        spacesForUnderscores(details.name);
        spacesForUnderscores(details.head);
        reading.lastRecords[details.id] = details;
        ++reading.records;
        lineStart = nextLine;
    }
    return reading;
}

bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameDetails(const UnitDetails& a, const UnitDetails& b) {
    return a.id == b.id && a.name == b.name && a.head == b.head && a.staff == b.staff &&
           sameBits(a.budget, b.budget) && sameBits(a.expenses, b.expenses) && sameBits(a.income, b.income) &&
           sameBits(a.loss, b.loss) && a.description == b.description &&
           a.keyAchievements == b.keyAchievements;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static InputFile input("nodesD.txt");
    static UnitTable table;
    Organisation& organisation = table.organisation;
    LoadMessages messages;
    const std::string& path = input.write(data, size);
    organisation.tree.loadDetails(path, &messages);

    const PlainReading reading = readPlainly(data, size);
    for (const Node* unit : organisation.table) {
        const auto expected = reading.lastRecords.find(static_cast<uint32_t>(unit->id));
        if (expected == reading.lastRecords.end()) {
            require(unit->details == nullptr, "a unit without a record of its identifier has no details");
        } else {
            require(unit->details != nullptr, "a unit with a record of its identifier has details");
            require(sameDetails(*unit->details, expected->second),
                    "a unit holds the last record of its identifier, as plain extraction reads it");
        }
    }
    requireReadableMessages(messages);
    std::size_t stopMessages = 0;
    int unusedNamed = 0;
    int unusedCounted = 0;
    for (const std::string& message : messages) {
        require(startsWith(message, path), "every message names the file");
        if (message.find("; reading stopped, lines ") != std::string::npos) {
            require(startsWith(message, path + ", line "), "the stop message names the line");
            ++stopMessages;
        } else if (message.find(" is not used: ") != std::string::npos) {
            ++unusedNamed;
        } else {
            const std::string more = path + ": ... and ";
            require(startsWith(message, more), "the unused records beyond the listed ones are counted");
            unusedCounted += std::atoi(message.c_str() + more.size());
        }
    }
    require(stopMessages == (reading.stoppedEarly ? 1u : 0u),
            "one message exactly when reading stopped before the end");
    int unused = reading.records - static_cast<int>(reading.lastRecords.size());
    for (const auto& [id, record] : reading.lastRecords) {
        unused += table.unitIds.count(id) > 0 ? 0 : 1;
    }
    require(unusedNamed + unusedCounted == unused, "every record no unit gets is named or counted");
    // The next run starts without details, and libFuzzer's leak check sees this run free what it allocated.
    for (Node& record : organisation.records) {
        record.details.reset();
    }
    return 0;
}
