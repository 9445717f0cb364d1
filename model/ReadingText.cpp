/*
 * Words failed input for the loaders' messages and matches collected unit records to the units of
 * a tree. The number tests look only at the form of a word, which lets a loader tell a number that
 * is out of range from a word that is no number. Records enter through add while a file is read;
 * giveTo needs the tree's units in place, reports the leftover records first and then attaches
 * copies of the matching ones.
 */
#include "model/ReadingText.h"
#include "model/Utf8.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

namespace {

// Unused records reported one by one before the rest are only counted.
constexpr std::size_t REPORTED_RECORDS = 10;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

bool startsWithByteOrderMark(std::string_view text) {
    return text.substr(0, 3) == "\xEF\xBB\xBF";
}

std::string quoted(std::string_view tokenStart, bool longer) {
    std::string text = "\"";
    std::size_t i = 0;
    while (i < tokenStart.size()) {
        const char c = tokenStart[i];
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            // Escaping the backslash too keeps a literal \x41 in the file, shown as \\x41, apart
            // from an escaped byte.
            if (c == '"' || c == '\\') {
                text += '\\';
            }
            text += c;
            ++i;
            continue;
        }
        // Control characters are escaped below like any other byte outside printable ASCII.
        const Utf8Character character = decodeUtf8Character(tokenStart.substr(i));
        // Zero sends control characters and invalid UTF-8 on to the hex escape.
        const std::size_t length = byte >= 0x80 && character.valid ? character.length : 0;
        if (length > 0) {
            text.append(tokenStart.substr(i, length));
            i += length;
            continue;
        }
        if (longer && byte >= 0xC2 && byte <= 0xF4 && tokenStart.size() - i < 4) {
            // A character cut by the quote limit is dropped rather than shown as stray bytes.
            break;
        }
        // Backslash, x, two hex digits and the terminating null.
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
        text += escaped;
        ++i;
    }
    text += longer ? "...\"" : "\"";
    return text;
}

std::string quotedWord(std::string_view word) {
    return quoted(word.substr(0, QUOTE_LIMIT), word.size() > QUOTE_LIMIT);
}

bool isWholeNumberText(std::string_view text) {
    // Skips one sign, so an empty text and a lone "-" both end up at the size and fail.
    std::size_t i = text.empty() || (text[0] != '+' && text[0] != '-') ? 0 : 1;
    if (i == text.size()) {
        return false;
    }
    for (; i < text.size(); ++i) {
        if (!isDigit(text[i])) {
            return false;
        }
    }
    return true;
}

bool isDecimalNumberText(std::string_view text) {
    std::size_t i = 0;
    // Moves i past a run of digits and returns its length, which may be zero.
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < text.size() && isDigit(text[i])) {
            ++i;
        }
        return i - start;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    std::size_t mantissaDigits = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissaDigits += digits();
    }
    // Digits on either side of the point are enough: "5." and ".5" pass, "." and "-" do not.
    if (mantissaDigits == 0) {
        return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        if (digits() == 0) {
            return false;
        }
    }
    return i == text.size();
}

void report(LoadMessages* messages, std::string line) {
    if (messages) {
        messages->push_back(std::move(line));
    }
}

void UnitRecords::add(UnitDetails details, int line) {
    LastRecord& last = lastRecords_[details.id];
    if (last.line > 0) {
        replaced_.push_back(
            {last.line, details.id, "line " + std::to_string(line) + " has a later record with it"});
    }
    last = {std::move(details), line};
}

void UnitRecords::giveTo(UnitTree& tree, const std::string& fileName, const std::string& unitsFileName,
                         LoadMessages* messages) const {
    std::vector<UnusedRecord> unused = replaced_;
    std::unordered_set<uint32_t> unitIds;
    for (uint32_t i = 0; i < std::min(tree.filled, tree.count); ++i) {
        // The cast matches unsigned record identifiers: unit -1 is found under 4294967295.
        unitIds.insert(static_cast<uint32_t>(tree.nodes[i]->id));
    }
    // A full table may have left the record's unit unread.
    const std::string noUnit =
        tree.filled >= tree.count
            ? "no unit among the first " + std::to_string(tree.count) + " of " + unitsFileName + " has it"
            : "no unit in " + unitsFileName + " has it";
    for (const auto& [id, record] : lastRecords_) {
        if (unitIds.count(id) == 0) {
            unused.push_back({record.line, id, noUnit});
        }
    }
    // The map has no set order and replaced records come in order of replacement, so only sorting
    // restores file order.
    std::sort(unused.begin(), unused.end(),
              [](const UnusedRecord& a, const UnusedRecord& b) { return a.line < b.line; });
    const std::size_t listed = std::min(unused.size(), REPORTED_RECORDS);
    for (std::size_t i = 0; i < listed; ++i) {
        const UnusedRecord& record = unused[i];
        report(messages, fileName + ", line " + std::to_string(record.line) + ": the record of unit " +
                             std::to_string(record.id) + " is not used: " + record.why);
    }
    // With 13 unused records, ten get their own line and this one says 3 more.
    if (unused.size() > listed) {
        report(messages,
               fileName + ": ... and " + std::to_string(unused.size() - listed) + " more records not used");
    }

    // Units sharing an identifier each get their own copy, because a unit owns its details.
    for (uint32_t i = 0; i < tree.count; ++i) {
        const auto record = lastRecords_.find(static_cast<uint32_t>(tree.nodes[i]->id));
        if (record != lastRecords_.end()) {
            tree.nodes[i]->details = std::make_unique<UnitDetails>(record->second.details);
        }
    }
}
