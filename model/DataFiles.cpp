#include "model/ReadingText.h"
#include "model/UnitTree.h"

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

// The separators of formatted extraction in the classic locale.
bool isSeparator(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string pairsText(int pairs) {
    return std::to_string(pairs) + (pairs == 1 ? " pair" : " pairs");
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

// Counts on from `counted` over the whole pairs from the reader's position, up to the first bad one and to
// one more than any table holds.
int64_t countPairs(IdentifierReader& reader, int64_t counted) {
    int32_t id = 0;
    int32_t parentId = 0;
    while (counted <= LARGEST_UNIT_CAPACITY && reader.skipSeparators() && reader.extract(id) &&
           reader.skipSeparators() && reader.extract(parentId)) {
        ++counted;
    }
    return counted;
}

// Returns the number of pairs stored; past the limit, counts the pairs the file lists into `listed`.
int readPairs(std::istream& file, const std::string& fileName, int limit, Node* records,
              LoadMessages* messages, int64_t* listed) {
    IdentifierReader reader(file);
    int stored = 0;
    const auto stop = [&](int line, const std::string& what) {
        report(messages, fileName + ", line " + std::to_string(line) + ": " + what +
                             "; reading stopped after " + pairsText(stored));
    };
    while (reader.skipSeparators()) {
        if (stored == limit) {
            stop(reader.line(), "more than " + pairsText(limit) + ", the rest is ignored");
            if (listed != nullptr) {
                *listed = countPairs(reader, stored);
            }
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

// Parses one nodesD.txt line through `fields`, a stream in the classic locale that the caller keeps from
// line to line (making and imbuing one for each line was about a tenth of the reading); on failure returns
// false and says why in problem.
bool parseDetails(const std::string& line, std::istringstream& fields, UnitDetails& details,
                  std::string& problem) {
    fields.clear();
    fields.str(line);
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

} // namespace

int loadNodes(const std::string& fileName, int entries, Node** unitTable, Node* records, int maxPairs,
              LoadMessages* messages, int64_t* listed) {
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
        stored = readPairs(text, fileName, limit, records, messages, listed);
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
    UnitRecords records;
    std::string line;
    std::istringstream fields;
    fields.imbue(std::locale::classic());
    int lineNumber = 0;
    while (readLine(file, line)) {
        ++lineNumber;
        UnitDetails details;
        std::string problem;
        if (!parseDetails(line, fields, details, problem)) {
            if (!(isBlank(line) && restIsBlank(file))) {
                report(messages, fileName + ", line " + std::to_string(lineNumber) + ": " + problem +
                                     "; reading stopped, lines " + std::to_string(lineNumber) +
                                     " and later ignored");
            }
            break;
        }
        replaceUnderscores(details.name);
        replaceUnderscores(details.head);
        records.add(std::move(details), lineNumber);
    }
    file.close();
    records.giveTo(*this, fileName, "nodes.txt", messages);
}
