#include "model/CsvFile.h"

#include <csv.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <locale>
#include <sstream>
#include <string_view>
#include <vector>

namespace {

enum class Column {
    Id,
    Parent,
    Name,
    Head,
    Staff,
    Budget,
    Expenses,
    Income,
    Loss,
    Description,
    Achievements
};
constexpr int COLUMN_KINDS = 11;

// As the header row names them (compared without case) and as messages name their fields.
constexpr std::array<const char*, COLUMN_KINDS> COLUMN_NAMES = {
    "id",       "parent", "name", "head",        "staff",       "budget",
    "expenses", "income", "loss", "description", "achievements"};
constexpr std::array<const char*, COLUMN_KINDS> FIELD_NAMES = {
    "identifier", "parent", "name", "head",        "staff",       "budget",
    "expenses",   "income", "loss", "description", "achievements"};
constexpr const char* KNOWN_COLUMNS =
    "id, parent, name, head, staff, budget, expenses, income, loss, description, achievements";

// Unknown columns reported one by one before the rest are only counted.
constexpr std::size_t REPORTED_COLUMNS = 10;
constexpr std::size_t CHUNK_SIZE = 4096;

bool isSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSeparator(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSeparator(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::string lowercase(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower;
}

// Formatted extraction over the whole text, as the text files are read: the value is the same, and so is
// what is refused. One stream serves every field, since making one costs more than reading a number.
class NumberReader {
  public:
    NumberReader() { in_.imbue(std::locale::classic()); }

    template <typename Number> bool extractWhole(std::string_view text, Number& value) {
        in_.str(std::string(text));
        in_.clear();
        in_ >> value;
        return !in_.fail() && in_.peek() == std::char_traits<char>::eof();
    }

  private:
    std::istringstream in_;
};

// Spreadsheets in some locales separate with semicolons: a semicolon outside quotes on the header row and no
// comma there means that.
unsigned char separatorOf(std::istream& file) {
    bool inQuotes = false;
    bool commas = false;
    bool semicolons = false;
    int c;
    while ((c = file.get()) != std::char_traits<char>::eof()) {
        if (c == '"') {
            inQuotes = !inQuotes;
        } else if (!inQuotes && (c == '\n' || c == '\r')) {
            break;
        } else if (!inQuotes) {
            commas = commas || c == ',';
            semicolons = semicolons || c == ';';
        }
    }
    return semicolons && !commas ? ';' : ',';
}

// Spaces belong to the field, as RFC 4180 has it: names keep their blanks.
int noSpaceCharacters(unsigned char) {
    return 0;
}

class CsvReader {
  public:
    CsvReader(const std::string& fileName, int entries, Node* records, UnitRecords& unitRecords,
              LoadMessages* messages)
        : fileName_(fileName), entries_(entries), records_(records), unitRecords_(unitRecords),
          messages_(messages) {}

    int read(std::istream& file) {
        file.imbue(std::locale::classic());
        char start[3] = {};
        file.read(start, 3);
        const std::size_t markLength = startsWithByteOrderMark(std::string_view(start, 3)) ? 3 : 0;
        file.clear();
        file.seekg(static_cast<std::streamoff>(markLength));
        const unsigned char separator = separatorOf(file);
        file.clear();
        file.seekg(static_cast<std::streamoff>(markLength));

        csv_parser parser;
        if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) {
            report(messages_, fileName_ + ": cannot be read; no units were read");
            return 0;
        }
        csv_set_delim(&parser, separator);
        csv_set_space_func(&parser, noSpaceCharacters);
        char chunk[CHUNK_SIZE];
        while (!stopped_ && file) {
            file.read(chunk, static_cast<std::streamsize>(CHUNK_SIZE));
            const auto length = static_cast<std::size_t>(file.gcount());
            for (std::size_t i = 0; i < length && !stopped_; ++i) {
                feed(parser, chunk[i]);
            }
        }
        if (!stopped_ && csv_fini(&parser, onField, onRowEnd, this) != 0) {
            stop(rowLine_, fieldCount_ + 1,
                 "the quoted field that starts here is not closed before the end of the file");
        }
        csv_free(&parser);
        if (!stopped_ && !headerRead_) {
            report(messages_, fileName_ + ": there is no header row naming the columns (" + KNOWN_COLUMNS +
                                  "); no units were read");
        }
        return stored_;
    }

    // How many rows the file lists when it holds more than the records; otherwise 0.
    int64_t listed() const { return listed_; }

  private:
    // One byte at a time, so that the reader knows the line and the field each callback is about.
    void feed(csv_parser& parser, char byte) {
        const bool lineEnd = byte == '\r' || byte == '\n';
        if (awaitingRow_ && !lineEnd) {
            awaitingRow_ = false;
            rowLine_ = line_;
            fieldCount_ = 0;
            fieldsKept_.clear();
            fieldStarts_ = true;
        }
        if (fieldStarts_) {
            fieldQuoted_ = byte == '"';
            fieldStarts_ = false;
        }
        if (csv_parse(&parser, &byte, 1, onField, onRowEnd, this) != 1) {
            if (csv_error(&parser) == CSV_EPARSE) {
                stop(rowLine_, fieldCount_ + 1,
                     fieldQuoted_ ? "the quoted field goes on after its closing quote (a quote inside quotes "
                                    "is written twice)"
                                  : "a quote inside a field that does not start with one (such a field is "
                                    "written in quotes, with the quote written twice)");
            } else {
                stop(rowLine_, fieldCount_ + 1, "the field is too large to read");
            }
            return;
        }
        // CR, CR LF and LF each end a line.
        if (byte == '\r' || (byte == '\n' && !afterCarriageReturn_)) {
            ++line_;
        }
        afterCarriageReturn_ = byte == '\r';
    }

    static void onField(void* text, std::size_t size, void* self) {
        auto& reader = *static_cast<CsvReader*>(self);
        // Fields beyond the header's columns are ignored, so they need not be kept.
        if (!reader.headerRead_ || reader.fieldCount_ < reader.headerColumns_) {
            reader.fieldsKept_.emplace_back(text ? static_cast<const char*>(text) : "", text ? size : 0);
        }
        ++reader.fieldCount_;
        reader.fieldStarts_ = true;
    }

    static void onRowEnd(int, void* self) {
        auto& reader = *static_cast<CsvReader*>(self);
        reader.awaitingRow_ = true;
        if (!reader.stopped_) {
            reader.takeRow();
        }
        reader.lastRowEnd_ = reader.line_;
    }

    void takeRow() {
        if (std::all_of(fieldsKept_.begin(), fieldsKept_.end(),
                        [](const std::string& field) { return trimmed(field).empty(); })) {
            if (firstBlankLine_ == 0) {
                firstBlankLine_ = rowLine_;
            }
            return;
        }
        // An empty line between rows ends the reading, as in nodesD.txt; empty lines at the end do not.
        const int blankLine = firstBlankLine_ != 0         ? firstBlankLine_
                              : rowLine_ > lastRowEnd_ + 1 ? lastRowEnd_ + 1
                                                           : 0;
        if (blankLine != 0) {
            stop(blankLine, 0, "the line is empty");
            return;
        }
        if (!headerRead_) {
            takeHeader();
        } else {
            takeUnit();
        }
    }

    void takeHeader() {
        headerRead_ = true;
        headerColumns_ = fieldCount_;
        std::vector<int> unknown;
        for (int index = 0; index < fieldCount_; ++index) {
            const std::string name = headerName(index);
            if (name.empty()) {
                continue;
            }
            const auto known = std::find_if(COLUMN_NAMES.begin(), COLUMN_NAMES.end(),
                                            [&](const char* column) { return name == column; });
            if (known == COLUMN_NAMES.end()) {
                unknown.push_back(index);
                continue;
            }
            int& position = columns_[static_cast<std::size_t>(known - COLUMN_NAMES.begin())];
            if (position >= 0) {
                stopReading(where(rowLine_, index + 1) + "the column \"" + name +
                            "\" is named twice, in columns " + std::to_string(position + 1) + " and " +
                            std::to_string(index + 1) + "; no units were read");
                return;
            }
            position = index;
        }
        const bool noId = column(Column::Id) < 0;
        const bool noParent = column(Column::Parent) < 0;
        if (noId && noParent) {
            // A file that starts with data: its values are no misspelt column names.
            stopReading(
                where(rowLine_, 0) +
                "the first row names neither an \"id\" nor a \"parent\" column, so it is no header row "
                "naming the columns (" +
                KNOWN_COLUMNS + "); no units were read");
            return;
        }
        for (std::size_t i = 0; i < unknown.size() && i < REPORTED_COLUMNS; ++i) {
            report(messages_, where(rowLine_, unknown[i] + 1) + "the column " +
                                  quotedWord(trimmed(fieldsKept_[static_cast<std::size_t>(unknown[i])])) +
                                  " is not known and is ignored (the columns are " + KNOWN_COLUMNS + ")");
        }
        if (unknown.size() > REPORTED_COLUMNS) {
            report(messages_, fileName_ + ": ... and " + std::to_string(unknown.size() - REPORTED_COLUMNS) +
                                  " more columns not known and ignored");
        }
        if (noId || noParent) {
            stopReading(where(rowLine_, 0) + "the header row has no \"" + (noId ? "id" : "parent") +
                        "\" column (both id and parent are required); no units were read");
            return;
        }
        for (int kind = static_cast<int>(Column::Name); kind < COLUMN_KINDS; ++kind) {
            withDetails_ = withDetails_ || columns_[static_cast<std::size_t>(kind)] >= 0;
        }
    }

    // The column's name as the header row gives it, without blanks around it and in lower case.
    std::string headerName(int index) const {
        return lowercase(trimmed(fieldsKept_[static_cast<std::size_t>(index)]));
    }

    void takeUnit() {
        if (counting_) {
            ++listed_;
            // No table holds more, so a larger file is not read to its end.
            stopped_ = listed_ > LARGEST_UNIT_CAPACITY;
            return;
        }
        if (stored_ == entries_) {
            report(messages_, where(rowLine_, 0) + "more than " + unitsText(entries_) +
                                  ", the rest is ignored; reading stopped after " + unitsText(stored_));
            // The rest is only counted, so that the viewer can say how large a table the file needs.
            counting_ = true;
            listed_ = stored_ + 1;
            return;
        }
        if (fieldCount_ < headerColumns_) {
            stop(rowLine_, 0,
                 "only " + std::to_string(fieldCount_) + " of the " + std::to_string(headerColumns_) +
                     " columns are there");
            return;
        }
        int32_t id = 0;
        int32_t parentId = 0;
        UnitDetails details;
        // Left to right, so that the first bad field is the one named.
        for (int index = 0; index < headerColumns_; ++index) {
            const auto kind = std::find(columns_.begin(), columns_.end(), index);
            if (kind == columns_.end()) {
                continue;
            }
            const std::string& field = fieldsKept_[static_cast<std::size_t>(index)];
            std::string problem;
            switch (static_cast<Column>(kind - columns_.begin())) {
            case Column::Id:
                problem = identifier(field, id);
                break;
            case Column::Parent:
                problem = identifier(field, parentId);
                break;
            case Column::Name:
                details.name = field;
                break;
            case Column::Head:
                details.head = field;
                break;
            case Column::Staff:
                problem = number(field, details.staff, true);
                break;
            case Column::Budget:
                problem = number(field, details.budget, false);
                break;
            case Column::Expenses:
                problem = number(field, details.expenses, false);
                break;
            case Column::Income:
                problem = number(field, details.income, false);
                break;
            case Column::Loss:
                problem = number(field, details.loss, false);
                break;
            case Column::Description:
                details.description = field;
                break;
            case Column::Achievements:
                details.keyAchievements = field;
                break;
            }
            if (!problem.empty()) {
                stop(rowLine_, index + 1,
                     std::string("the ") + FIELD_NAMES[static_cast<std::size_t>(kind - columns_.begin())] +
                         " field " + problem);
                return;
            }
        }
        records_[stored_].id = id;
        records_[stored_].parentId = parentId;
        ++stored_;
        if (withDetails_) {
            details.id = static_cast<uint32_t>(id);
            unitRecords_.add(std::move(details), rowLine_);
        }
    }

    // What is wrong with an identifier or parent field, read as nodes.txt reads them; empty when nothing.
    std::string identifier(std::string_view field, int32_t& value) {
        const std::string_view text = trimmed(field);
        if (text.empty()) {
            return "is empty, a whole number was expected";
        }
        if (numbers_.extractWhole(text, value)) {
            return {};
        }
        return quotedWord(text) +
               (isWholeNumberText(text) ? " is outside the signed 32-bit range" : " is not a whole number");
    }

    // What is wrong with a number field, read as nodesD.txt reads it; empty when nothing. An empty field
    // leaves the number 0, as a missing column does.
    template <typename Number> std::string number(std::string_view field, Number& value, bool whole) {
        const std::string_view text = trimmed(field);
        if (text.empty() || numbers_.extractWhole(text, value)) {
            return {};
        }
        const bool numberText = whole ? isWholeNumberText(text) : isDecimalNumberText(text);
        return quotedWord(text) + (numberText ? " is out of range"
                                   : whole    ? " is not a whole number"
                                              : " is not a number");
    }

    int column(Column kind) const { return columns_[static_cast<std::size_t>(kind)]; }

    static std::string unitsText(int units) {
        return std::to_string(units) + (units == 1 ? " unit" : " units");
    }

    // "<file>, line L, column C: ", without the column when it is 0.
    std::string where(int line, int column) const {
        return fileName_ + ", line " + std::to_string(line) +
               (column > 0 ? ", column " + std::to_string(column) : std::string()) + ": ";
    }

    // A bad row: it and every later row are ignored.
    void stop(int line, int column, const std::string& what) {
        stopReading(where(line, column) + what + "; reading stopped, lines " + std::to_string(line) +
                    " and later ignored");
    }

    void stopReading(std::string message) {
        // Past the table's capacity a bad row only ends the count.
        if (!counting_) {
            report(messages_, std::move(message));
        }
        stopped_ = true;
    }

    const std::string& fileName_;
    const int entries_;
    Node* records_;
    UnitRecords& unitRecords_;
    LoadMessages* messages_;

    std::array<int, COLUMN_KINDS> columns_ = [] {
        std::array<int, COLUMN_KINDS> none{};
        none.fill(-1);
        return none;
    }();
    bool headerRead_ = false;
    int headerColumns_ = 0;
    bool withDetails_ = false;
    NumberReader numbers_;
    int stored_ = 0;
    bool stopped_ = false;
    // Set once the records are full: later rows are counted into listed_ and not read.
    bool counting_ = false;
    int64_t listed_ = 0;

    int line_ = 1;
    bool afterCarriageReturn_ = false;
    bool awaitingRow_ = true;
    int rowLine_ = 1;
    int lastRowEnd_ = 0;
    int firstBlankLine_ = 0;
    int fieldCount_ = 0;
    std::vector<std::string> fieldsKept_;
    bool fieldStarts_ = true;
    bool fieldQuoted_ = false;
};

} // namespace

int loadCsv(const std::string& fileName, int entries, Node** unitTable, Node* records,
            UnitRecords& unitRecords, LoadMessages* messages, int64_t* listed) {
    int stored = 0;
    std::ifstream file(fileName, std::ios::binary);
    if (!file) {
        report(messages, fileName + ": cannot be opened; no units were read");
    } else {
        CsvReader reader(fileName, entries, records, unitRecords, messages);
        stored = reader.read(file);
        if (listed != nullptr && reader.listed() > 0) {
            *listed = reader.listed();
        }
    }
    for (int i = 0; i < entries; ++i) {
        unitTable[i] = &records[i];
    }
    return stored;
}
