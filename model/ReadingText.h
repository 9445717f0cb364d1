#pragma once

// What the data-file readers share to describe what they read: words quoted safely for a message, the
// forms of number text, and the unit records a reader collects until the tree is built.

#include "model/UnitTree.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// A token may be a megabyte long or hold NUL bytes; messages quote only its start.
constexpr std::size_t QUOTE_LIMIT = 40;

// The word in double quotes, safe to print and to show: whole UTF-8 characters are kept, every other byte
// outside printable ASCII is written as \xHH, and a word longer than QUOTE_LIMIT bytes ends in "...".
std::string quotedWord(std::string_view word);
// The same for the start of a word whose full length is not known: `longer` says that more follows.
std::string quoted(std::string_view wordStart, bool longer);

bool startsWithByteOrderMark(std::string_view text);
// An optional sign and at least one digit.
bool isWholeNumberText(std::string_view text);
// Decimal number text in integer, fraction or exponent form.
bool isDecimalNumberText(std::string_view text);

void report(LoadMessages* messages, std::string line);

// Unit records in the order a file gives them, each with the line it starts on. Only the last record of an
// identifier can end up on a unit, so only that one is kept.
class UnitRecords {
  public:
    void add(UnitDetails details, int line);
    // Gives every unit of the tree a copy of the last record with its identifier, and reports the records
    // no unit gets (named after the file the units came from).
    void giveTo(UnitTree& tree, const std::string& fileName, const std::string& unitsFileName,
                LoadMessages* messages) const;

  private:
    struct LastRecord {
        UnitDetails details;
        int line = 0;
    };
    struct UnusedRecord {
        int line;
        uint32_t id;
        std::string why; // about the identifier
    };

    std::unordered_map<uint32_t, LastRecord> lastRecords_;
    std::vector<UnusedRecord> replaced_;
};
