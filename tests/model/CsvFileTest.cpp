/*
 * Writes small CSV texts to a temporary file, loads them, and compares the records filled and the
 * exact messages left behind. The fixture's load() replaces the organisation, sets the path that
 * expected messages begin with, and flattens each filled record to one string, so a table of cases
 * can put rows and messages side by side. Because of that, expectations containing the path are
 * built after the file is written. The capacity tests generate their rows instead, and some call
 * the free loadCsv with a few bare records to observe the row count and the entries beyond the
 * limit.
 */
#include "model/CsvFile.h"
#include "DataFileFixture.h"

#include <memory>
#include <sstream>
#include <utility>
#include <vector>

namespace {

// "id>parent" for a record without details, "id>parent|name|head|staff|budget|expenses|income|loss|
// description|achievements" for one with.
std::string describe(const Node& record) {
    std::ostringstream text;
    text << record.id << '>' << record.parentId;
    // Details are absent when the header names no known column besides id and parent, and the text
    // then ends at the parent, as in "1>0". That is distinct from details whose values are all
    // empty, which give "1>0|||0|0|0|0|0||".
    if (const UnitDetails* details = record.details.get()) {
        // The stream's default format keeps six significant digits and drops trailing zeros, so a
        // field written 1e3 is expected as 1000. 1500.75 just fits; an amount with more digits
        // would be rounded in the expected text.
        text << '|' << details->name << '|' << details->head << '|' << details->staff << '|'
             << details->budget << '|' << details->expenses << '|' << details->income << '|' << details->loss
             << '|' << details->description << '|' << details->keyAchievements;
    }
    return text.str();
}

// Keeps the organisation and path of the latest load, so that a test can go on to check messages
// and tree after load() has returned the described records.
class CsvFileTest : public DataFileTest {
  protected:
    // Loads text as a CSV organisation the way start-up does and describes the records it filled.
    std::vector<std::string> load(const std::string& text) {
        // The path is stored before loading because expected messages start with it. The file name
        // is the same on each call, so a later load within one test overwrites the earlier file.
        path = write("org.csv", text);
        // A fresh organisation for each call keeps records and messages of one case from showing
        // up in the next.
        organisation = std::make_unique<Organisation>();
        organisation->loadCsv(path);
        std::vector<std::string> described;
        // Only filled entries are described. The table has room for more units than a small file
        // lists, and the entries after the filled ones hold no row.
        for (uint32_t i = 0; i < organisation->tree.filled; ++i) {
            described.push_back(describe(organisation->records[i]));
        }
        return described;
    }

    // Null until load() or the test itself creates one, so messages and tree can be read only
    // after that.
    std::unique_ptr<Organisation> organisation;
    std::string path;
};

// One input and its full outcome. Units holds one describe() text per stored row in row order,
// which includes a row that tree assembly then refuses to attach: two rows with identifier 1 still
// give two texts, both with the later row's details.
struct CsvCase {
    const char* name;
    std::string text;
    std::vector<std::string> units;
    // Each after "<path>, " when it names a line, after "<path>: " when it is about the whole file; tree
    // assembly names units.
    LoadMessages messages;
};

const std::string ALL_COLUMNS =
    "id,parent,name,head,staff,budget,expenses,income,loss,description,achievements\n";

TEST_F(CsvFileTest, ReadsRowsAndSaysWhereAndWhyReadingStopped) {
    const std::vector<CsvCase> cases = {
        {"every column, names keep their blanks and underscores",
         ALL_COLUMNS + "1,0,Varnok Holding,Anna  Petrova,12,1500.75,-20.9,1e3,0,Holding_company,Top team\n"
                       "2,1, Sales_North ,Ivan,3,1,2,3,4,d,k\n",
         {"1>0|Varnok Holding|Anna  Petrova|12|1500.75|-20.9|1000|0|Holding_company|Top team",
          "2>1| Sales_North |Ivan|3|1|2|3|4|d|k"},
         {}},
        {"semicolons on the header row and no comma: semicolon separator",
         "id;parent;name;budget\n1;0;Sales, North;1.5\n2;1;\"a;b\";2\n",
         {"1>0|Sales, North||0|1.5|0|0|0||", "2>1|a;b||0|2|0|0|0||"},
         {}},
        {"a comma on the header row keeps the comma separator",
         "id,parent,name\n1,0,a;b\n",
         {"1>0|a;b||0|0|0|0|0||"},
         {}},
        {"columns in any order and case, blanks around their names",
         " Parent ,NAME,Id,\tStaff\n0,Root,1,7\n1,Child,2,\n",
         {"1>0|Root||7|0|0|0|0||", "2>1|Child||0|0|0|0|0||"},
         {}},
        {"quoted fields with separators, doubled quotes and line breaks; lines count physical lines",
         "id,parent,name,description\n1,0,\"Sales, North\",\"Says \"\"hi\"\"\nand "
         "more\"\n2,1,B,\"\"\nx,1,C,d\n",
         {"1>0|Sales, North||0|0|0|0|0|Says \"hi\"\nand more|", "2>1|B||0|0|0|0|0||"},
         {"line 5, column 1: the identifier field \"x\" is not a whole number; reading stopped, lines 5 and "
          "later ignored"}},
        {"byte-order mark, CR LF, no line end after the last row",
         "\xEF\xBB\xBFid;parent;name\r\n1;0;A\r\n2;1;B",
         {"1>0|A||0|0|0|0|0||", "2>1|B||0|0|0|0|0||"},
         {}},
        {"CR alone ends a line too",
         "id,parent\r1,0\r2,1\r3,x\r",
         {"1>0", "2>1"},
         {"line 4, column 2: the parent field \"x\" is not a whole number; reading stopped, lines 4 and "
          "later "
          "ignored"}},
        {"only id and parent: units without details", "ID,PARENT\n1,0\n2,1\n", {"1>0", "2>1"}, {}},
        {"an unknown column is said and ignored, an unnamed one only ignored",
         "id,Budjet,parent,\n1,5,0,x\n",
         {"1>0"},
         {"line 1, column 2: the column \"Budjet\" is not known and is ignored (the columns are id, parent, "
          "name, head, staff, budget, expenses, income, loss, description, achievements)"}},
        {"no parent column",
         "id,name\n1,A\n",
         {},
         {"line 1: the header row has no \"parent\" column (both id and parent are required); no units were "
          "read"}},
        {"no id and no parent column: a file without a header row",
         "1,0,Holding\n2,1,Sales\n",
         {},
         {"line 1: the first row names neither an \"id\" nor a \"parent\" column, so it is no header row "
          "naming the columns (id, parent, name, head, staff, budget, expenses, income, loss, description, "
          "achievements); no units were read"}},
        {"a header row without its parent column",
         "id,parnet\n1,0\n",
         {},
         {"line 1, column 2: the column \"parnet\" is not known and is ignored (the columns are id, parent, "
          "name, head, staff, budget, expenses, income, loss, description, achievements)",
          "line 1: the header row has no \"parent\" column (both id and parent are required); no units were "
          "read"}},
        {"a column named twice",
         "id,parent,Name,NAME\n1,0,a,b\n",
         {},
         {"line 1, column 4: the column \"name\" is named twice, in columns 3 and 4; no units were read"}},
        {"empty file",
         "",
         {},
         {"there is no header row naming the columns (id, parent, name, head, staff, budget, expenses, "
          "income, loss, description, achievements); no units were read"}},
        {"header only", "id,parent\n", {}, {}},
        {"a staff field that is not a whole number",
         "id,parent,staff\n1,0,3\n2,1,12x\n3,1,1\n",
         {"1>0|||3|0|0|0|0||"},
         {"line 3, column 3: the staff field \"12x\" is not a whole number; reading stopped, lines 3 and "
          "later "
          "ignored"}},
        {"staff beyond the unsigned 32-bit range",
         "id,parent,staff\n1,0,4294967296\n",
         {},
         {"line 2, column 3: the staff field \"4294967296\" is out of range; reading stopped, lines 2 and "
          "later "
          "ignored"}},
        {"an amount that is not a number",
         "id,parent,name,budget\n1,0,A,\"1,5\"\n",
         {},
         {"line 2, column 4: the budget field \"1,5\" is not a number; reading stopped, lines 2 and later "
          "ignored"}},
        {"an amount beyond the float range",
         "id;parent;loss\n1;0;1e40\n",
         {},
         {"line 2, column 3: the loss field \"1e40\" is out of range; reading stopped, lines 2 and later "
          "ignored"}},
        {"an identifier beyond the signed 32-bit range, blanks around numbers",
         "id,parent\n -2147483648 , 0 \n2147483647,-2147483648\n2147483648,1\n",
         {"-2147483648>0", "2147483647>-2147483648"},
         {"line 4, column 1: the identifier field \"2147483648\" is outside the signed 32-bit range; reading "
          "stopped, lines 4 and later ignored"}},
        {"an empty parent",
         "id,parent,name\n1,,A\n",
         {},
         {"line 2, column 2: the parent field is empty, a whole number was expected; reading stopped, lines "
          "2 "
          "and later ignored"}},
        {"empty amounts and staff are 0, as missing columns are",
         "id,parent,staff,budget\n1,0,,\n",
         {"1>0|||0|0|0|0|0||"},
         {}},
        {"fields beyond the header's are ignored", "id,parent\n1,0,extra,\"more\"\n", {"1>0"}, {}},
        {"a short row",
         "id,parent,name,head\n1,0,A,H\n2,1,B\n",
         {"1>0|A|H|0|0|0|0|0||"},
         {"line 3: only 3 of the 4 columns are there; reading stopped, lines 3 and later ignored"}},
        {"an empty line between rows stops the reading; blank lines at the end do not",
         "id,parent\n1,0\n\n2,1\n",
         {"1>0"},
         {"line 3: the line is empty; reading stopped, lines 3 and later ignored"}},
        {"a row of empty fields between rows",
         "id,parent\n1,0\n , \n2,1\n",
         {"1>0"},
         {"line 3: the line is empty; reading stopped, lines 3 and later ignored"}},
        {"blank lines and empty rows at the end", "id,parent\n1,0\r\n\r\n,\n  \n", {"1>0"}, {}},
        {"a quote inside an unquoted field",
         "id,parent,name\n1,0,A\n2,1,5\" screen\n",
         {"1>0|A||0|0|0|0|0||"},
         {"line 3, column 3: a quote inside a field that does not start with one (such a field is written in "
          "quotes, with the quote written twice); reading stopped, lines 3 and later ignored"}},
        {"text after a closing quote",
         "id,parent,name\n1,0,\"A\"B\n",
         {},
         {"line 2, column 3: the quoted field goes on after its closing quote (a quote inside quotes is "
          "written twice); reading stopped, lines 2 and later ignored"}},
        {"a quote not closed by the end of the file",
         "id,parent,name\n1,0,A\n2,1,\"B\n3,1,C\n",
         {"1>0|A||0|0|0|0|0||"},
         {"line 3, column 3: the quoted field that starts here is not closed before the end of the file; "
          "reading stopped, lines 3 and later ignored"}},
        {"the later of two rows with one identifier gives the details",
         "id,parent,name\n1,0,Old\n1,0,New\n",
         {"1>0|New||0|0|0|0|0||", "1>0|New||0|0|0|0|0||"},
         {"unit 1 not attached: the root has its identifier",
          "line 2: the record of unit 1 is not used: line 3 has a later record with it"}},
    };
    for (const CsvCase& test : cases) {
        // Adds the case name to failures inside this iteration, which otherwise would all point at
        // the same few lines.
        SCOPED_TRACE(test.name);
        // Has to run before the expected messages are put together, since load() sets the path
        // they contain.
        EXPECT_EQ(load(test.text), test.units);
        LoadMessages expected;
        for (const std::string& message : test.messages) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. "unit 1 not attached..." comes from tree assembly and gets no path in front.
            const bool aboutTheFile = message.rfind("unit ", 0) != 0;
            const bool aboutALine = message.rfind("line ", 0) == 0;
            expected.push_back((aboutTheFile ? path + (aboutALine ? ", " : ": ") : "") + message);
        }
        // Compares whole lists, so a surplus, missing or reordered message fails as well as a
        // wrong wording.
        EXPECT_EQ(organisation->messages, expected);
    }
}

// Written the way make_sample.py writes the sample's CSV: one row per unit, parents before children.
std::string rows(int count) {
    std::string text = "id,parent,name\n1,0,Root\n";
    // Each further unit has parent 1, which gives a tree one level deep with count - 1 children
    // under the root.
    for (int id = 2; id <= count; ++id) {
        text += std::to_string(id) + ",1,Unit " + std::to_string(id) + "\n";
    }
    return text;
}

TEST_F(CsvFileTest, TheRowBeyondTheCapacityIsNotRead) {
    // A file that fills the table exactly is no overflow: there is no message, and listedUnits
    // stays 0 rather than becoming 1000.
    EXPECT_EQ(load(rows(MAX_UNITS)).size(), static_cast<std::size_t>(MAX_UNITS));
    EXPECT_TRUE(organisation->messages.empty());
    EXPECT_EQ(organisation->listedUnits, 0);

    EXPECT_EQ(load(rows(MAX_UNITS + 1)).size(), static_cast<std::size_t>(MAX_UNITS));
    EXPECT_EQ(organisation->messages,
              LoadMessages{path +
                           ", line 1002: more than 1000 units, the rest is ignored; reading stopped after "
                           "1000 units"});
    // Once the table overflows, listedUnits counts the row that was not stored too, so it tells
    // how large the file's list is and not how many units were kept.
    EXPECT_EQ(organisation->listedUnits, MAX_UNITS + 1);
    EXPECT_EQ(organisation->records[MAX_UNITS - 1].details->name, "Unit 1000");
    // The root takes one of the 1000 records, which leaves 999 children.
    EXPECT_EQ(organisation->tree.root->childCount, MAX_UNITS - 1);
}

// Reads the CSV file into three records: the rows stored, and how many units it said the file lists (-1 when
// it said nothing).
std::pair<int, int64_t> readIntoThreeRecords(const std::string& path, LoadMessages* messages = nullptr) {
    // The capacity handed to loadCsv below must match the length of these two arrays, since it is
    // passed as a separate number.
    Node records[3];
    Node* table[3] = {};
    UnitRecords details;
    // Starts at a value no count can have, so a call that leaves it alone can be told from one
    // that counted rows.
    int64_t listed = -1;
    const int stored = loadCsv(path, 3, table, records, details, messages, &listed);
    return {stored, listed};
}

// With the table full, the remaining rows are only counted. A wrong value or too few fields does
// not end the count, but an empty line or broken quoting does.
TEST_F(CsvFileTest, RowsBeyondTheEntriesAreCountedUpToWhereReadingWouldStop) {
    const struct {
        const char* name;
        std::string rest;
        int64_t listed;
    } cases[] = {
        {"to the end, the last row without a line end", "6,1,Six\n7,1,Seven", 7},
        {"rows with bad values still count", "x,1\n7,1,\"Seven\"\n", 7},
        {"to an empty line", "6,1\n\n7,1\n", 6},
        {"to a stray quote", "6,1\n7,1,Se\"ven\n8,1\n", 6},
        {"to a quote left open", "6,1\n7,1,\"Seven\n8,1\n", 6},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        path = write("org.csv", rows(5) + test.rest);
        LoadMessages messages;
        const auto [stored, listed] = readIntoThreeRecords(path, &messages);
        EXPECT_EQ(stored, 3);
        EXPECT_EQ(listed, test.listed);
        EXPECT_EQ(messages, LoadMessages{path + ", line 5: more than 3 units, the rest is ignored; reading "
                                                "stopped after 3 units"})
            << "what stops the count is not reported";
    }
}

// The count is bounded: a file with five rows more than the largest table can hold is reported as
// having just one more, which is enough to tell that it does not fit.
TEST_F(CsvFileTest, TheCountEndsOneBeyondTheLargestTable) {
    std::string text = "id,parent\n";
    for (int id = 1; id <= LARGEST_UNIT_CAPACITY + 5; ++id) {
        text += std::to_string(id) + ",1\n";
    }
    EXPECT_EQ(readIntoThreeRecords(write("org.csv", text)).second, LARGEST_UNIT_CAPACITY + 1);
}

TEST_F(CsvFileTest, ReadsNoMoreRowsThanTheEntriesItIsGiven) {
    path = write("org.csv", rows(5));
    // One record and one pointer more than the capacity of 3 passed below. The extra pair shows
    // whether anything is written past the end.
    Node records[4];
    Node* table[4] = {};
    UnitRecords details;
    LoadMessages messages;
    EXPECT_EQ(loadCsv(path, 3, table, records, details, &messages), 3);
    EXPECT_EQ(records[2].id, 3);
    EXPECT_EQ(records[3].id, 0) << "the record past the entries is not touched";
    // A table entry points into the caller's records; the row itself is stored there.
    EXPECT_EQ(table[2], &records[2]);
    EXPECT_EQ(table[3], nullptr);
    EXPECT_EQ(messages,
              LoadMessages{
                  path + ", line 5: more than 3 units, the rest is ignored; reading stopped after 3 units"});

    // The same file through an organisation of capacity 3 must give the same message, and a tree
    // built from the three stored rows alone.
    Organisation small(3);
    small.loadCsv(path);
    EXPECT_EQ(small.tree.filled, 3u);
    EXPECT_EQ(shape(small.tree.root), "1[2 3]");
    EXPECT_EQ(small.messages, messages);
}

TEST_F(CsvFileTest, AMissingFileGivesNoUnits) {
    organisation = std::make_unique<Organisation>();
    organisation->loadCsv(missing("org.csv"));
    EXPECT_EQ(organisation->tree.filled, 0u);
    // Even with nothing read there is a root to walk, with identifier 0 and no children; shape()
    // dereferences it without a check.
    EXPECT_EQ(shape(organisation->tree.root), "0");
    EXPECT_EQ(organisation->messages,
              LoadMessages{missing("org.csv") + ": cannot be opened; no units were read"});
}

TEST_F(CsvFileTest, OffendingFieldsAreQuotedShortAndUnknownColumnsCounted) {
    // A staff field of 1048576 control bytes. The message must stay short and printable: the first
    // 40 bytes, each written as the four characters \x01, followed by "...".
    load("id,parent,staff\n1,0,\"" + std::string(1 << 20, '\x01') + "\"\n");
    std::string fortyControls;
    for (int i = 0; i < 40; ++i) {
        fortyControls += "\\x01";
    }
    EXPECT_EQ(organisation->messages,
              LoadMessages{path + ", line 2, column 3: the staff field \"" + fortyControls +
                           "...\" is not a whole number; reading stopped, lines 2 and later ignored"});

    std::string header = "id,parent";
    // Columns 3 to 14 make twelve unknown names, two more than are reported one by one.
    for (int column = 3; column <= 14; ++column) {
        header += ",extra" + std::to_string(column);
    }
    load(header + "\n1,0\n");
    // An assertion, because the checks below index into the list. Ten columns are named and one
    // message counts the other two; the row "1,0" has only 2 of the 14 columns, which accounts for
    // the twelfth.
    ASSERT_EQ(organisation->messages.size(), 12u);
    // Index 9 is the last column named individually: the first unknown one is column 3, so this is
    // column 12. The path is cut off to compare only the text after it.
    EXPECT_EQ(organisation->messages[9].substr(path.size()),
              ", line 1, column 12: the column \"extra12\" is not "
              "known and is ignored (the columns are id, parent, "
              "name, head, staff, budget, expenses, income, loss, "
              "description, achievements)");
    EXPECT_EQ(organisation->messages[10], path + ": ... and 2 more columns not known and ignored");
}

} // namespace
