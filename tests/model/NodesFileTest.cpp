/*
 * Feeds short texts to loadNodes and checks the pairs it stores, the message it leaves and the
 * number of pairs it says the file lists. The helper read writes the text to a file, resets the
 * fixture's records, messages and count, and runs the loader, so a test can call it repeatedly and
 * then look at the fields. Tables of cases cover line ends, number ranges, limits and the quoting
 * of bad words, while separate tests cover the largest counts and a file that cannot be opened.
 */
#include "DataFileFixture.h"

#include <memory>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<int32_t, int32_t>>;

class NodesFileTest : public DataFileTest {
  protected:
    // Reads text as nodes.txt into fresh records and returns the stored pairs, in record order, up to
    // the first record that still has its constructed values.
    Pairs read(const std::string& text, int maxPairs = MAX_UNITS) {
        path = write("nodes.txt", text);
        organisation = std::make_unique<Organisation>();
        // The messages are compared as a whole list, so those of an earlier read must go first.
        messages.clear();
        listed = -1;
        // The table keeps its full size while maxPairs may be smaller, which lets the cases reach
        // the limit with three pairs instead of a thousand.
        loadNodes(path, MAX_UNITS, organisation->table.data(), organisation->records.data(), maxPairs,
                  &messages, &listed);
        Pairs pairs;
        for (const Node& record : organisation->records) {
            // A pair 0 0 in the text would look like an unfilled record and cut the result short,
            // so the texts whose pairs are compared do not contain one.
            if (record.id == 0 && record.parentId == 0) {
                break;
            }
            pairs.emplace_back(record.id, record.parentId);
        }
        return pairs;
    }

    // The message expected for a file whose reading stopped early: the file's path, then what.
    LoadMessages stopped(const std::string& what) const { return {path + ", " + what}; }

    std::unique_ptr<Organisation> organisation = std::make_unique<Organisation>();
    LoadMessages messages;
    // What the last read said the file lists; -1 when it said nothing.
    int64_t listed = -1;
    std::string path;
};

// One text for loadNodes with the pairs that must be stored from it, including those read before
// an error.
struct NodesCase {
    const char* name;
    std::string text;
    int maxPairs;
    Pairs pairs;
    std::string message; // after "<path>, "; empty when reading ran to the end
};

TEST_F(NodesFileTest, ReadsPairsAndSaysWhereReadingStopped) {
    const std::vector<NodesCase> cases = {
        {"eight numbers on one line", "1 0 2 1 3 1 4 2", MAX_UNITS, {{1, 0}, {2, 1}, {3, 1}, {4, 2}}, ""},
        {"CR LF line ends", "1 0\r\n2 1\r\n", MAX_UNITS, {{1, 0}, {2, 1}}, ""},
        {"CR alone, CR LF and LF each end one line",
         "1 0\r2 1\r\n3 1\n\r4 x\n",
         MAX_UNITS,
         {{1, 0}, {2, 1}, {3, 1}},
         "line 5: \"x\" is not a whole number; reading stopped after 3 pairs"},
        {"pair split over lines, tabs", "\t1\n\n0   2\t1\n", MAX_UNITS, {{1, 0}, {2, 1}}, ""},
        {"signs and the 32-bit extremes",
         "+3 -4 -2147483648 2147483647",
         MAX_UNITS,
         {{3, -4}, {-2147483648, 2147483647}},
         ""},
        {"empty file", "", MAX_UNITS, {}, ""},
        {"exactly the limit, whitespace after", "1 0 2 1 3 1\n\n", 3, {{1, 0}, {2, 1}, {3, 1}}, ""},
        {"more pairs than the limit",
         "1 0\n2 1\n3 1\n4 2\n",
         3,
         {{1, 0}, {2, 1}, {3, 1}},
         "line 4: more than 3 pairs, the rest is ignored; reading stopped after 3 pairs"},
        {"word that is not a number",
         "1 0\n2 abc\n3 1\n",
         MAX_UNITS,
         {{1, 0}},
         "line 2: \"abc\" is not a whole number; reading stopped after 1 pair"},
        {"fraction: its whole part is read, the word is quoted",
         "1 0\n2 1.5\n",
         MAX_UNITS,
         {{1, 0}, {2, 1}},
         "line 2: \"1.5\" is not a whole number; reading stopped after 2 pairs"},
        {"number glued to letters",
         "1 0 2 1 3x 1",
         MAX_UNITS,
         {{1, 0}, {2, 1}},
         "line 1: \"3x\" is not a whole number; reading stopped after 2 pairs"},
        {"value beyond the signed 32-bit range",
         "1 0 2147483648 1",
         MAX_UNITS,
         {{1, 0}},
         "line 1: \"2147483648\" is outside the signed 32-bit range; reading stopped after 1 pair"},
        {"unsigned pattern is not accepted here",
         "4294967295 0",
         MAX_UNITS,
         {},
         "line 1: \"4294967295\" is outside the signed 32-bit range; reading stopped after 0 pairs"},
        {"incomplete last pair",
         "1 0\n2 1\n3\n\n",
         MAX_UNITS,
         {{1, 0}, {2, 1}},
         "line 3: the last pair has no parent identifier; reading stopped after 2 pairs"},
        {"byte-order mark",
         "\xEF\xBB\xBF"
         "1 0\n2 1\n",
         MAX_UNITS,
         {},
         "line 1: the file starts with a UTF-8 byte-order mark; reading stopped after 0 pairs"},
    };
    for (const NodesCase& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(read(test.text, test.maxPairs), test.pairs);
        EXPECT_EQ(messages, test.message.empty() ? LoadMessages{} : stopped(test.message));
    }
}

TEST_F(NodesFileTest, CountsThePairsTheFileListsBeyondTheLimit) {
    // A count appears only when there are more pairs than the limit of 3. It then covers the whole
    // file, stored pairs included, up to the first bad word, and leaves out a last identifier that
    // has no parent.
    const struct {
        const char* name;
        std::string text;
        int64_t listed;
    } cases[] = {
        {"within the limit", "1 0 2 1", -1},
        {"exactly the limit", "1 0 2 1 3 1\n", -1},
        {"one more", "1 0 2 1 3 1 4 2", 4},
        {"many more, several on a line", "1 0\n2 1\n3 1\n4 2 5 2\n\n6 2\t7 3\n", 7},
        {"up to the first bad word", "1 0 2 1 3 1 4 2 5 x 6 2", 4},
        {"a last identifier without its parent", "1 0 2 1 3 1 4 2 5", 4},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        read(test.text, 3);
        EXPECT_EQ(listed, test.listed);
    }
}

TEST_F(NodesFileTest, TheCountEndsOneBeyondTheLargestTable) {
    std::string text;
    // The file lists five pairs more than the largest table holds, but counting stops at the first
    // one too many, which is enough to show that no table would do.
    for (int id = 1; id <= LARGEST_UNIT_CAPACITY + 5; ++id) {
        text += std::to_string(id) + " 1\n";
    }
    read(text, 3);
    EXPECT_EQ(listed, LARGEST_UNIT_CAPACITY + 1);
}

TEST_F(NodesFileTest, TheThousandAndFirstPairIsNotRead) {
    std::string text;
    for (int i = 1; i <= 1001; ++i) {
        text += std::to_string(i) + " " + std::to_string(i - 1) + "\n";
    }
    const Pairs pairs = read(text);
    ASSERT_EQ(pairs.size(), 1000u);
    // Pair i is i and i - 1, so the thousandth and last one stored is 1000 999.
    EXPECT_EQ(pairs.back(), std::make_pair(1000, 999));
    EXPECT_EQ(
        messages,
        stopped("line 1001: more than 1000 pairs, the rest is ignored; reading stopped after 1000 pairs"));
    EXPECT_EQ(listed, 1001);

    Organisation whole;
    // This test never writes the details file named here; what matters is that load passes the
    // count on in listedUnits.
    whole.load(path, path + ".details");
    EXPECT_EQ(whole.listedUnits, 1001);
}

TEST_F(NodesFileTest, AMissingFileFillsTheTableWithUntouchedRecords) {
    // The table starts out null, so the loop below proves that loadNodes itself fills it even when
    // the file cannot be opened.
    Node* table[MAX_UNITS] = {};
    loadNodes(missing("nodes.txt"), MAX_UNITS, table, organisation->records.data(), MAX_UNITS, &messages);
    for (int i = 0; i < MAX_UNITS; ++i) {
        ASSERT_EQ(table[i], &organisation->records[i]);
        ASSERT_EQ(table[i]->id, 0);
        ASSERT_EQ(table[i]->parentId, 0);
    }
    EXPECT_EQ(messages, LoadMessages{missing("nodes.txt") + ": cannot be opened; no units were read"});
}

// A bad word and the quoted form and reason expected for it, without the line number in front and
// the pair count behind.
struct QuoteCase {
    const char* name;
    std::string word;
    std::string shown;
};

// Offending words may be huge, hold NUL bytes or stray bytes, or be cut inside a UTF-8 character.
TEST_F(NodesFileTest, OffendingWordsAreQuotedSafelyAndShort) {
    // This letter takes two bytes in UTF-8, so twenty of them fill exactly the 40 bytes that a
    // message quotes.
    const std::string cyrillicZhe = "\xD0\x96";
    std::string thirtyZhe;
    std::string twentyZhe;
    for (int i = 0; i < 30; ++i) {
        thirtyZhe += cyrillicZhe;
        if (i < 20) {
            twentyZhe += cyrillicZhe;
        }
    }
    // After a leading a, nineteen letters reach 39 bytes and the twentieth would need bytes 40 and
    // 41, so it has to be dropped whole. Cutting two bytes off the front leaves those nineteen.
    const std::string nineteenZhe = twentyZhe.substr(2);
    const std::vector<QuoteCase> cases = {
        {"NUL byte", std::string("a\0b", 3), "\"a\\x00b\" is not a whole number"},
        {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\" is not a whole number"},
        {"stray byte", "\xFF\x01z", "\"\\xFF\\x01z\" is not a whole number"},
        {"megabyte of letters", std::string(1 << 20, 'x'),
         "\"" + std::string(40, 'x') + "...\" is not a whole number"},
        {"megabyte of digits", std::string(1 << 20, '7'),
         "\"" + std::string(40, '7') + "...\" is outside the signed 32-bit range"},
        {"whole UTF-8 characters kept", thirtyZhe, "\"" + twentyZhe + "...\" is not a whole number"},
        {"character cut by the limit is dropped", "a" + thirtyZhe,
         "\"a" + nineteenZhe + "...\" is not a whole number"},
    };
    for (const QuoteCase& test : cases) {
        SCOPED_TRACE(test.name);
        read("1 0 " + test.word + " 1\n");
        EXPECT_EQ(messages, stopped("line 1: " + test.shown + "; reading stopped after 1 pair"));
    }
}

} // namespace
