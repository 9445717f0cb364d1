/*
 * Loads a list of units together with a file of their details, then checks which records received
 * details and which messages were left. The fixture writes both texts to temporary files, loads
 * them into a fresh organisation and describes the first few table entries, whether filled or not.
 * Details are matched by identifier and not by position, so the tests cover repeated, unlisted and
 * out-of-order identifiers as well as lines that end the reading. Expected messages begin with the
 * path that load() stores, so they are built after it or after writing the file directly.
 */
#include "DataFileFixture.h"

#include <memory>
#include <sstream>
#include <vector>

namespace {

// "id|name|head|staff|budget|expenses|income|loss|description|keyAchievements", or "-" without details.
std::string describe(const UnitDetails* details) {
    if (!details) {
        return "-";
    }
    std::ostringstream text;
    // The details carry an identifier of their own, printed here as unsigned: the unit listed as
    // -1 shows 4294967295.
    text << details->id << '|' << details->name << '|' << details->head << '|' << details->staff << '|'
         << details->budget << '|' << details->expenses << '|' << details->income << '|' << details->loss
         << '|' << details->description << '|' << details->keyAchievements;
    return text.str();
}

// Holds the organisation and the details path of the latest load for the checks that follow it.
class DetailsFileTest : public DataFileTest {
  protected:
    // Loads both files the way start-up does and describes the details of the first records.
    std::vector<std::string> load(const std::string& nodesText, const std::string& detailsText,
                                  int shown = 3) {
        organisation = std::make_unique<Organisation>();
        // Only this path is kept. Expected messages start with it and mention the unit list merely
        // by its file name.
        detailsPath = write("nodesD.txt", detailsText);
        organisation->load(write("nodes.txt", nodesText), detailsPath);
        std::vector<std::string> described;
        // Walks a fixed number of entries instead of the filled ones, so a unit without details is
        // visible as "-". The number must not exceed the table; 0 suits a test that inspects the
        // records itself.
        for (int i = 0; i < shown; ++i) {
            described.push_back(describe(organisation->records[i].details.get()));
        }
        return described;
    }

    // The one message expected when a line ends the reading, with its number in both places. It
    // reads detailsPath, so calling it before load() would give a wrong prefix.
    LoadMessages stopped(int line, const std::string& what) const {
        const std::string number = std::to_string(line);
        return {detailsPath + ", line " + number + ": " + what + "; reading stopped, lines " + number +
                " and later ignored"};
    }

    std::unique_ptr<Organisation> organisation;
    std::string detailsPath;
};

// One pair of input files with the expected details and messages. The describing strings stand in
// the order of the unit list, even where the details file has another order.
struct DetailsCase {
    const char* name;
    std::string nodes;
    std::string details;
    std::vector<std::string> described; // records 0, 1 and 2
    int stopLine;                       // 0 when reading ran to the end
    std::string stopReason;
    std::vector<std::string> unused; // messages about records read but given to no unit, after "<path>, "
};

// Pairs of identifier and parent: unit 1 is the root with units 2 and 3 below it, and they occupy
// records 0, 1 and 2 in that order.
const std::string UNITS = "1 0 2 1 3 1";

TEST_F(DetailsFileTest, ReadsRecordsAndSaysWhereReadingStopped) {
    const std::vector<DetailsCase> cases = {
        {"underscores become spaces in name and head only",
         UNITS,
         "1 \xD0\x9E\xD1\x82\xD0\xB4\xD0\xB5\xD0\xBB_\xD0\xBF\xD1\x80\xD0\xBE\xD0\xB4\xD0\xB0\xD0\xB6 "
         "Anna_Petrova 12 "
         "1500.75 -20.9 1e3 0 Sales_and_more Top_team\n",
         {"1|\xD0\x9E\xD1\x82\xD0\xB4\xD0\xB5\xD0\xBB \xD0\xBF\xD1\x80\xD0\xBE\xD0\xB4\xD0\xB0\xD0\xB6|Anna "
          "Petrova|12|1500.75|-20.9|1000|0|Sales_and_more|Top_team",
          "-", "-"},
         0,
         "",
         {}},
        {"CR LF line ends, an eleventh word, records out of order",
         UNITS,
         "3 C Head 3 1 2 3 4 d k3 extra words\r\n2 B Head 2 1 2 3 4 d k2\r\n",
         {"-", "2|B|Head|2|1|2|3|4|d|k2", "3|C|Head|3|1|2|3|4|d|k3"},
         0,
         "",
         {}},
        {"the later of two records with one identifier wins",
         UNITS,
         "2 Old Head 1 1 1 1 1 d k\n2 New Head 2 2 2 2 2 d k\n",
         {"-", "2|New|Head|2|2|2|2|2|d|k", "-"},
         0,
         "",
         {"line 1: the record of unit 2 is not used: line 2 has a later record with it"}},
        {"CR alone ends a line",
         UNITS,
         "1 A H 1 1 1 1 1 d k\r2 B H 2 1 1 1 1 d k\r3 C H 3 1 1 1 1 d k\r",
         {"1|A|H|1|1|1|1|1|d|k", "2|B|H|2|1|1|1|1|d|k", "3|C|H|3|1|1|1|1|d|k"},
         0,
         "",
         {}},
        {"CR alone, CR LF and LF each end one line",
         UNITS,
         "1 A H 1 1 1 1 1 d k\r2 B H 2 1 1 1 1 d k\r\n\n3 C H 3 1 1 1 1 d k\n",
         {"1|A|H|1|1|1|1|1|d|k", "2|B|H|2|1|1|1|1|d|k", "-"},
         3,
         "the line is empty",
         {}},
        {"a record of a unit that nodes.txt does not list",
         UNITS,
         "1 A H 1 1 1 1 1 d k\n9 Z H 1 1 1 1 1 d k\n",
         {"1|A|H|1|1|1|1|1|d|k", "-", "-"},
         0,
         "",
         {"line 2: the record of unit 9 is not used: no unit in nodes.txt has it"}},
        {"32-bit patterns: unsigned identifiers match negative ones",
         "-1 0 -2 -1",
         "4294967295 A H 1 1 1 1 1 d k\n-2 B H 1 1 1 1 1 d k\n",
         {"4294967295|A|H|1|1|1|1|1|d|k", "4294967294|B|H|1|1|1|1|1|d|k", "-"},
         0,
         "",
         {}},
        {"blank lines at the very end are not a failure",
         UNITS,
         "1 A H 1 1 1 1 1 d k\r\n\r\n  \n\n",
         {"1|A|H|1|1|1|1|1|d|k", "-", "-"},
         0,
         "",
         {}},
        {"a name written with spaces shifts the staff field",
         UNITS,
         "1 A H 1 1 1 1 1 d k\n2 Sales Dept Ivan 5 1 1 1 1 d k\n3 C H 1 1 1 1 1 d k\n",
         {"1|A|H|1|1|1|1|1|d|k", "-", "-"},
         2,
         "the staff field \"Ivan\" is not a whole number",
         {}},
        {"an empty line in the middle",
         UNITS,
         "1 A H 1 1 1 1 1 d k\n\n2 B H 1 1 1 1 1 d k\n",
         {"1|A|H|1|1|1|1|1|d|k", "-", "-"},
         2,
         "the line is empty",
         {}},
        {"a short last line",
         UNITS,
         "1 A H 1 1 1 1 1 d k\n2 B H 1 1 1",
         {"1|A|H|1|1|1|1|1|d|k", "-", "-"},
         2,
         "only 6 of the 10 fields are there",
         {}},
        {"an amount that is not a number",
         UNITS,
         "1 A H 1 abc 1 1 1 d k\n",
         {"-", "-", "-"},
         1,
         "the budget field \"abc\" is not a number",
         {}},
        {"an amount beyond the float range",
         UNITS,
         "1 A H 1 1 1 1 1e40 d k\n",
         {"-", "-", "-"},
         1,
         "the loss field \"1e40\" is out of range",
         {}},
        {"staff beyond the unsigned 32-bit range",
         UNITS,
         "1 A H 4294967296 1 1 1 1 d k\n",
         {"-", "-", "-"},
         1,
         "the staff field \"4294967296\" is out of range",
         {}},
        {"byte-order mark",
         UNITS,
         "\xEF\xBB\xBF"
         "1 A H 1 1 1 1 1 d k\n",
         {"-", "-", "-"},
         1,
         "the file starts with a UTF-8 byte-order mark",
         {}},
    };
    for (const DetailsCase& test : cases) {
        SCOPED_TRACE(test.name);
        // Loading comes first because it stores the path used in the messages built below.
        EXPECT_EQ(load(test.nodes, test.details), test.described);
        // A stop line of 0 gives an empty list here, so a case that reads to the end must leave no
        // message except those about unused records.
        LoadMessages expected = test.stopLine == 0 ? LoadMessages{} : stopped(test.stopLine, test.stopReason);
        for (const std::string& message : test.unused) {
            expected.push_back(detailsPath + ", " + message);
        }
        EXPECT_EQ(organisation->messages, expected);
    }
}

TEST_F(DetailsFileTest, EveryMatchingEntryGetsItsOwnCopy) {
    // Records 1 and 2 share identifier 2; records 3 to 999 were not filled and keep identifier 0.
    load("1 0 2 1 2 1", "0 Unassigned Nobody 0 0 0 0 0 none none\n2 Shared H 1 1 1 1 1 d k\n", 0);
    const Node* records = organisation->records.data();
    EXPECT_EQ(records[0].details, nullptr);
    // These two are assertions because the name of the shared copy is read through the pointer
    // further down.
    ASSERT_NE(records[1].details, nullptr);
    ASSERT_NE(records[2].details, nullptr);
    // Equal identifiers do not share one object: each unit owns its copy, so changing or releasing
    // one leaves the other intact.
    EXPECT_NE(records[1].details.get(), records[2].details.get());
    EXPECT_EQ(records[2].details->name, "Shared");
    // Unfilled entries still have identifier 0, so the record written for unit 0 matches all 997
    // of them. Record 0 has identifier 1, which the file does not mention, and stays without
    // details.
    for (int i = 3; i < MAX_UNITS; ++i) {
        ASSERT_NE(records[i].details, nullptr) << "record " << i;
        EXPECT_EQ(records[i].details->name, "Unassigned");
        EXPECT_NE(records[i].details.get(), records[i - 1].details.get());
    }
}

TEST_F(DetailsFileTest, UnusedRecordsAreListedInLineOrderThenCounted) {
    // Line 1 is replaced by line 13; lines 2 to 12 belong to units 11 to 21, which nodes.txt does not list.
    std::string details = "1 Old H 1 1 1 1 1 d k\n";
    for (int id = 11; id <= 21; ++id) {
        details += std::to_string(id) + " X H 1 1 1 1 1 d k\n";
    }
    details += "1 New H 1 1 1 1 1 d k\n";
    EXPECT_EQ(load(UNITS, details, 1), std::vector<std::string>{"1|New|H|1|1|1|1|1|d|k"});
    LoadMessages expected = {
        detailsPath + ", line 1: the record of unit 1 is not used: line 13 has a later record with it"};
    for (int line = 2; line <= 10; ++line) {
        expected.push_back(detailsPath + ", line " + std::to_string(line) + ": the record of unit " +
                           std::to_string(line + 9) + " is not used: no unit in nodes.txt has it");
    }
    expected.push_back(detailsPath + ": ... and 2 more records not used");
    EXPECT_EQ(organisation->messages, expected);
}

TEST_F(DetailsFileTest, ARecordOfAUnitBeyondAFullTableSaysTheUnitMayNotHaveBeenRead) {
    detailsPath = write("nodesD.txt", "3 Three H 1 1 1 1 1 d k\n9 Nine H 1 1 1 1 1 d k\n");
    const std::string nodesPath = write("nodes.txt", "1 0\n2 1\n3 1\n");
    const std::string unused = detailsPath + ", line 2: the record of unit 9 is not used: ";
    // Three units fill this table exactly, so the loader cannot claim that the list has no unit 9;
    // its message speaks only of the first 3.
    Organisation full(3);
    full.load(nodesPath, detailsPath);
    EXPECT_EQ(full.messages, LoadMessages{unused + "no unit among the first 3 of nodes.txt has it"});
    // One spare entry is enough to know that the list was read to its end, and the message can
    // then say that unit 9 is not in it.
    Organisation roomy(4);
    roomy.load(nodesPath, detailsPath);
    EXPECT_EQ(roomy.messages, LoadMessages{unused + "no unit in nodes.txt has it"});
}

TEST_F(DetailsFileTest, AMissingFileGivesNoDetails) {
    organisation = std::make_unique<Organisation>();
    organisation->load(write("nodes.txt", UNITS), missing("nodesD.txt"));
    // Checks the whole table and not just the listed units, since unfilled entries can receive
    // details as well.
    for (const Node& record : organisation->records) {
        ASSERT_EQ(record.details, nullptr);
    }
    EXPECT_EQ(organisation->messages,
              LoadMessages{missing("nodesD.txt") + ": cannot be opened; no unit has details"});
}

TEST_F(DetailsFileTest, OffendingWordsAreQuotedShort) {
    // The count constructor puts 1048576 NUL bytes into the line. They neither end the text nor
    // separate words, so the whole run is the staff field, and the message quotes its first 40
    // bytes as \x00 followed by "...".
    load(UNITS, "1 A H " + std::string(1 << 20, '\0') + " 1 1 1 1 d k\n");
    std::string fortyNuls;
    for (int i = 0; i < 40; ++i) {
        fortyNuls += "\\x00";
    }
    EXPECT_EQ(organisation->messages,
              stopped(1, "the staff field \"" + fortyNuls + "...\" is not a whole number"));
}

} // namespace
