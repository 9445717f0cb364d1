#include "model/UnitTree.h"
#include "model/Utf8.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <istream>
#include <locale>
#include <sstream>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// A token may be a megabyte long or hold NUL bytes; messages quote only its start.
constexpr std::size_t QUOTE_LIMIT = 40;
// Unused records reported one by one before the rest are only counted.
constexpr std::size_t REPORTED_RECORDS = 10;

// The separators of formatted extraction in the classic locale.
bool isSeparator(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool startsWithByteOrderMark(std::string_view text) {
    return text.substr(0, 3) == "\xEF\xBB\xBF";
}

// The token in double quotes, safe to print and to show: whole UTF-8 characters are kept, every
// other byte outside printable ASCII is written as \xHH, and a longer token ends in "...".
std::string quoted(std::string_view tokenStart, bool longer) {
    std::string text = "\"";
    std::size_t i = 0;
    while (i < tokenStart.size()) {
        const char c = tokenStart[i];
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            if (c == '"' || c == '\\') {
                text += '\\';
            }
            text += c;
            ++i;
            continue;
        }
        // Control characters are escaped below like any other byte outside printable ASCII.
        const Utf8Character character = decodeUtf8Character(tokenStart.substr(i));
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

// Decimal number text in integer, fraction or exponent form.
bool isDecimalNumberText(std::string_view text) {
    std::size_t i = 0;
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

std::string pairsText(int pairs) {
    return std::to_string(pairs) + (pairs == 1 ? " pair" : " pairs");
}

void report(LoadMessages* messages, std::string line) {
    if (messages) {
        messages->push_back(std::move(line));
    }
}

// Reads whitespace-separated signed 32-bit integers with formatted extraction, keeping track of the
// line and of where the current word began so that a failure can be described.
class IdentifierReader {
  public:
    explicit IdentifierReader(std::istream& in) : in_(in) { in_.imbue(std::locale::classic()); }

    // Skips separators; false at the end of the file.
    bool skipSeparators() {
        bool skipped = false;
        int c;
        while ((c = in_.peek()) != std::char_traits<char>::eof() && isSeparator(c)) {
            // CR, CR LF and LF each end a line.
            if (c == '\r' || (c == '\n' && !afterCarriageReturn_)) {
                ++line_;
            }
            afterCarriageReturn_ = c == '\r';
            in_.get();
            skipped = true;
        }
        afterCarriageReturn_ = false;
        if (c == std::char_traits<char>::eof()) {
            return false;
        }
        tokenStart_ = in_.tellg();
        if (skipped || !seenToken_) {
            wordStart_ = tokenStart_;
        }
        seenToken_ = true;
        return true;
    }

    bool extract(int32_t& value) { return static_cast<bool>(in_ >> value); }

    int line() const { return line_; }

    // Why the last extraction failed, quoting the word it failed in.
    std::string failure() {
        in_.clear();
        in_.seekg(wordStart_);
        std::string wordStart;
        std::size_t length = 0;
        bool signAndDigitsOnly = true;
        int c;
        while ((c = in_.get()) != std::char_traits<char>::eof() && !isSeparator(c)) {
            const char ch = static_cast<char>(c);
            if (length < QUOTE_LIMIT) {
                wordStart += ch;
            }
            signAndDigitsOnly =
                signAndDigitsOnly && (isDigit(ch) || (length == 0 && (ch == '+' || ch == '-')));
            ++length;
        }
        if (wordStart_ == std::streampos(0) && startsWithByteOrderMark(wordStart)) {
            return "the file starts with a UTF-8 byte-order mark";
        }
        // A failure inside a word whose start was read as a number means the word is not a number.
        const bool tooLarge = tokenStart_ == wordStart_ && signAndDigitsOnly && isWholeNumberText(wordStart);
        return quoted(wordStart, length > QUOTE_LIMIT) +
               (tooLarge ? " is outside the signed 32-bit range" : " is not a whole number");
    }

  private:
    std::istream& in_;
    int line_ = 1;
    bool afterCarriageReturn_ = false;
    bool seenToken_ = false;
    std::streampos tokenStart_{0};
    std::streampos wordStart_{0};
};

// Returns the number of pairs stored.
int readPairs(std::istream& file, const std::string& fileName, int limit, Node* records,
              LoadMessages* messages) {
    IdentifierReader reader(file);
    int stored = 0;
    const auto stop = [&](int line, const std::string& what) {
        report(messages, fileName + ", line " + std::to_string(line) + ": " + what +
                             "; reading stopped after " + pairsText(stored));
    };
    while (reader.skipSeparators()) {
        if (stored == limit) {
            stop(reader.line(), "more than " + pairsText(limit) + ", the rest is ignored");
            return stored;
        }
        int32_t id = 0;
        int32_t parentId = 0;
        if (!reader.extract(id)) {
            stop(reader.line(), reader.failure());
            return stored;
        }
        const int idLine = reader.line();
        if (!reader.skipSeparators()) {
            stop(idLine, "the last pair has no parent identifier");
            return stored;
        }
        if (!reader.extract(parentId)) {
            stop(reader.line(), reader.failure());
            return stored;
        }
        records[stored].id = id;
        records[stored].parentId = parentId;
        ++stored;
    }
    return stored;
}

// The ten fields of a nodesD.txt line, in file order.
enum class Field { Id, Name, Head, Staff, Budget, Expenses, Income, Loss, Description, KeyAchievements };
constexpr int FIELD_COUNT = 10;

const char* fieldName(int field) {
    static const char* const names[FIELD_COUNT] = {
        "identifier", "name",   "head", "staff",       "budget",
        "expenses",   "income", "loss", "description", "key achievements"};
    return names[field];
}

bool isBlank(std::string_view text) {
    for (const char c : text) {
        if (!isSeparator(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

bool restIsBlank(std::istream& file) {
    int c;
    while ((c = file.get()) != std::char_traits<char>::eof()) {
        if (!isSeparator(c)) {
            return false;
        }
    }
    return true;
}

// The whole word of line around position.
std::string_view wordAround(std::string_view line, std::size_t position) {
    std::size_t start = position;
    while (start > 0 && !isSeparator(static_cast<unsigned char>(line[start - 1]))) {
        --start;
    }
    std::size_t end = position;
    while (end < line.size() && !isSeparator(static_cast<unsigned char>(line[end]))) {
        ++end;
    }
    return line.substr(start, end - start);
}

// Parses one nodesD.txt line; on failure returns false and says why in problem.
bool parseDetails(const std::string& line, UnitDetails& details, std::string& problem) {
    std::istringstream fields(line);
    fields.imbue(std::locale::classic());
    for (int field = 0; field < FIELD_COUNT; ++field) {
        fields >> std::ws;
        if (fields.peek() == std::char_traits<char>::eof()) {
            problem = field == 0 ? "the line is empty"
                                 : "only " + std::to_string(field) + " of the 10 fields are there";
            return false;
        }
        const auto start = static_cast<std::size_t>(fields.tellg());
        switch (static_cast<Field>(field)) {
        case Field::Id:
            fields >> details.id;
            break;
        case Field::Name:
            fields >> details.name;
            break;
        case Field::Head:
            fields >> details.head;
            break;
        case Field::Staff:
            fields >> details.staff;
            break;
        case Field::Budget:
            fields >> details.budget;
            break;
        case Field::Expenses:
            fields >> details.expenses;
            break;
        case Field::Income:
            fields >> details.income;
            break;
        case Field::Loss:
            fields >> details.loss;
            break;
        case Field::Description:
            fields >> details.description;
            break;
        case Field::KeyAchievements:
            fields >> details.keyAchievements;
            break;
        }
        if (!fields) {
            const std::string_view word = wordAround(line, start);
            if (field == 0 && start == 0 && startsWithByteOrderMark(word)) {
                problem = "the file starts with a UTF-8 byte-order mark";
                return false;
            }
            const bool wholeWord = word.data() == line.data() + start;
            const bool integerField =
                field == static_cast<int>(Field::Id) || field == static_cast<int>(Field::Staff);
            const bool numberText =
                wholeWord && (integerField ? isWholeNumberText(word) : isDecimalNumberText(word));
            problem = std::string("the ") + fieldName(field) + " field " + quotedWord(word) +
                      (numberText     ? " is out of range"
                       : integerField ? " is not a whole number"
                                      : " is not a number");
            return false;
        }
    }
    return true;
}

void replaceUnderscores(std::string& text) {
    for (char& c : text) {
        if (c == '_') {
            c = ' ';
        }
    }
}

// Reads one line ended by LF, CR LF or CR alone, without its end; false at the end of the file.
bool readLine(std::istream& in, std::string& line) {
    line.clear();
    int c;
    while ((c = in.get()) != std::char_traits<char>::eof()) {
        if (c == '\n') {
            return true;
        }
        if (c == '\r') {
            if (in.peek() == '\n') {
                in.get();
            }
            return true;
        }
        line += static_cast<char>(c);
    }
    return !line.empty();
}

// A nodesD.txt record read whole but given to no unit.
struct UnusedRecord {
    int line;
    uint32_t id;
    std::string why; // about the identifier
};

void reportUnusedRecords(const std::string& fileName, std::vector<UnusedRecord>& unused,
                         LoadMessages* messages) {
    std::sort(unused.begin(), unused.end(),
              [](const UnusedRecord& a, const UnusedRecord& b) { return a.line < b.line; });
    const std::size_t listed = std::min(unused.size(), REPORTED_RECORDS);
    for (std::size_t i = 0; i < listed; ++i) {
        const UnusedRecord& record = unused[i];
        report(messages, fileName + ", line " + std::to_string(record.line) + ": the record of unit " +
                             std::to_string(record.id) + " is not used: " + record.why);
    }
    if (unused.size() > listed) {
        report(messages,
               fileName + ": ... and " + std::to_string(unused.size() - listed) + " more records not used");
    }
}

} // namespace

int loadNodes(const std::string& fileName, int entries, Node** unitTable, Node* records, int maxPairs,
              LoadMessages* messages) {
    // The records hold no more than the table's entries, whatever the pair limit says.
    const int limit = maxPairs > 0 && maxPairs < entries ? maxPairs : entries;
    int stored = 0;
    std::ifstream file(fileName);
    if (!file) {
        report(messages, fileName + ": cannot be opened; no units were read");
    } else if (limit > 0) {
        // The reader asks for its position at every number, which on a file stream is a system call.
        std::stringstream text;
        text << file.rdbuf();
        // An empty file copies nothing, which marks the copy failed.
        text.clear();
        stored = readPairs(text, fileName, limit, records, messages);
    }
    for (int i = 0; i < entries; ++i) {
        unitTable[i] = &records[i];
    }
    return stored;
}

void UnitTree::loadDetails(const std::string& fileName, LoadMessages* messages) {
    std::ifstream file(fileName);
    if (!file) {
        report(messages, fileName + ": cannot be opened; no unit has details");
        return;
    }
    // Only the last record of each identifier can end up on a unit.
    struct LastRecord {
        UnitDetails details;
        int line = 0;
    };
    std::unordered_map<uint32_t, LastRecord> lastRecords;
    std::vector<UnusedRecord> unused;
    std::string line;
    int lineNumber = 0;
    while (readLine(file, line)) {
        ++lineNumber;
        UnitDetails details;
        std::string problem;
        if (!parseDetails(line, details, problem)) {
            if (!(isBlank(line) && restIsBlank(file))) {
                report(messages, fileName + ", line " + std::to_string(lineNumber) + ": " + problem +
                                     "; reading stopped, lines " + std::to_string(lineNumber) +
                                     " and later ignored");
            }
            break;
        }
        replaceUnderscores(details.name);
        replaceUnderscores(details.head);
        LastRecord& last = lastRecords[details.id];
        if (last.line > 0) {
            unused.push_back({last.line, details.id,
                              "line " + std::to_string(lineNumber) + " has a later record with it"});
        }
        last = {std::move(details), lineNumber};
    }
    file.close();

    std::unordered_set<uint32_t> unitIds;
    for (uint32_t i = 0; i < std::min(filled, count); ++i) {
        unitIds.insert(static_cast<uint32_t>(nodes[i]->id));
    }
    for (const auto& [id, record] : lastRecords) {
        if (unitIds.count(id) == 0) {
            unused.push_back({record.line, id, "no unit in nodes.txt has it"});
        }
    }
    reportUnusedRecords(fileName, unused, messages);

    for (uint32_t i = 0; i < count; ++i) {
        const auto record = lastRecords.find(static_cast<uint32_t>(nodes[i]->id));
        if (record != lastRecords.end()) {
            nodes[i]->details = std::make_unique<UnitDetails>(record->second.details);
        }
    }
}
