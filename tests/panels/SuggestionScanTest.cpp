/*
 * Checks how names are matched against typed text, with no window involved: the cutting of UTF-8
 * text, the pattern made from the typed text, and the scan over the names. A scan is begun with
 * start() and moved on by advance(), which returns true once it is finished. Its matches are
 * indices into the list of names.
 */
#include "panels/SuggestionScan.h"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

std::vector<UnitName> unitNames(const std::vector<std::string>& names) {
    std::vector<UnitName> entries;
    for (const std::string& name : names) {
        // The size is read before the entry is added, so each unit number equals the entry's
        // index.
        entries.push_back({name, static_cast<uint32_t>(entries.size())});
    }
    return entries;
}

TEST(SuggestionScanTest, PrefixNeverSplitsACharacter) {
    struct Case {
        const char* what;
        std::string text;
        size_t maxBytes;
        std::string prefix;
    };
    // The limit counts bytes, and a character that does not fit whole is left out. "abcя" is 5
    // bytes, so a limit of 4 would split the я and only "abc" remains.
    const Case cases[] = {
        {"short text whole", "Sales", 1024, "Sales"},
        {"exactly the limit", "abcd", 4, "abcd"},
        {"ASCII cut", "abcdef", 4, "abcd"},
        {"cut before a two-byte letter", "abcя", 4, "abc"},
        {"two-byte letters on the limit", "яяя", 4, "яя"},
        {"cut inside a four-byte character", "a\xF0\x9F\x98\x80", 3, "a"},
        {"nothing fits", "\xF0\x9F\x98\x80", 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(utf8Prefix(c.text, c.maxBytes), c.prefix);
    }
}

TEST(SuggestionScanTest, OnlyTheStartOfALongNameIsMatchedInTheContextOfTheWholeName) {
    // Has to stay longer than SUGGESTION_MATCH_BYTES, or a word placed after it would fall within
    // the matched part.
    const std::string filler(2000, 'w');
    // The first SUGGESTION_MATCH_BYTES bytes end right after "abc".
    const std::string endsAtTheCut = std::string(SUGGESTION_MATCH_BYTES - 4, 'w') + " abc" + " more";
    struct Case {
        const char* what;
        std::string name;
        std::string typed;
        bool matches;
    };
    // Text behind the cut is not searched but still counts as context: "abc$" fails because "
    // more" follows, although the matched part ends in "abc".
    const Case cases[] = {
        {"word at the start", "target " + filler, "targ", true},
        {"word beyond the start", filler + " target", "targ", false},
        {"word across the cut", std::string(SUGGESTION_MATCH_BYTES - 2, 'w') + " target", "targ", false},
        {"word that ends at the cut", endsAtTheCut, "abc", true},
        {"end of text only at the end of the whole name", endsAtTheCut, "abc$", false},
        {"end of text of a short name", "w abc", "abc$", true},
        {"Cyrillic word beyond a cut inside a letter", std::string(SUGGESTION_MATCH_BYTES - 1, 'w') + "я б",
         "б", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto pattern = compileSuggestionPattern(c.typed);
        ASSERT_NE(pattern, nullptr);
        EXPECT_EQ(suggestionMatches(*pattern, c.name), c.matches);
    }
}

TEST(SuggestionScanTest, TextThatIsNoPatternIsMatchedLiterally) {
    const auto names = unitNames({"(Temporary) Unit", "a)(b Unit", "Unit \\pL{1000}", "Unit x"});
    struct Case {
        const char* typed;
        std::vector<size_t> matches;
    };
    // "\\pL{1000}" is a pattern too large to compile: it is taken literally as well.
    const Case cases[] = {{"(", {0, 1}}, {"a)(b", {1}}, {"\\pL{1000}", {2}}, {"\\pL", {0, 1, 2, 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SuggestionScan scan;
        scan.start(c.typed);
        EXPECT_TRUE(scan.advance(names, ScanBudget::ofNames(SIZE_MAX)));
        EXPECT_EQ(scan.matches, c.matches);
    }
}

TEST(SuggestionScanTest, EverySpentBudgetStillMovesTheScanOnByOneName) {
    const auto names = unitNames({"Sales", "Legal", "Sales North"});
    SuggestionScan scan;
    scan.start("sal");
    // No time at all, but no limit on names: if time were checked before the first name, the scan
    // would never end.
    const ScanBudget spent{std::chrono::steady_clock::duration::zero(), SIZE_MAX};
    for (size_t frame = 1; frame <= names.size(); ++frame) {
        EXPECT_EQ(scan.advance(names, spent), frame == names.size());
        EXPECT_EQ(scan.nextName, frame);
    }
    EXPECT_EQ(scan.matches, (std::vector<size_t>{0, 2}));
}

TEST(SuggestionScanTest, TextThatIsNotUtf8EndsTheScanWithoutMatches) {
    const auto names = unitNames({"Sales", "\xFF"});
    SuggestionScan scan;
    scan.start("\xFF");
    EXPECT_EQ(scan.pattern, nullptr);
    // The budget allows one name of two, yet the scan is finished at once, as there is no pattern
    // to try. The name with the same byte is not matched either.
    EXPECT_TRUE(scan.advance(names, ScanBudget::ofNames(1)));
    EXPECT_TRUE(scan.matches.empty());
}

} // namespace
