#include "report/PageText.h"

#include "ReportUnits.h"

#include <gtest/gtest.h>

namespace {

std::string repeated(const std::string& text, size_t times) {
    std::string result;
    for (size_t count = 0; count < times; ++count) {
        result += text;
    }
    return result;
}

TEST(PageTextTest, PrefixNeverEndsInsideACharacter) {
    struct Case {
        const char* what;
        std::string text;
        size_t limit;
        std::string prefix;
    };
    const Case cases[] = {
        {"short text whole", "Отдел", 10, "Отдел"},
        {"ASCII cut at the limit", "abcdef", 4, "abcd"},
        {"two-byte character across the limit", "abЖ", 3, "ab"},
        {"two-byte character ending at the limit", "abЖz", 4, "abЖ"},
        {"three-byte character across the limit", "a€", 3, "a"},
        {"four-byte character, limit after its first byte", "a\xF0\x9F\x98\x80z", 2, "a"},
        {"four-byte character, limit before its last byte", "a\xF0\x9F\x98\x80z", 4, "a"},
        {"four-byte character ending at the limit", "a\xF0\x9F\x98\x80z", 5, "a\xF0\x9F\x98\x80"},
        {"a run of stray continuation bytes is cut anywhere", "a\x80\x80\x80\x80\x80", 4, "a\x80\x80\x80"},
        {"limit zero", "abc", 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8Prefix(c.text, c.limit), c.prefix) << c.what;
    }
}

TEST(PageTextTest, UnitTextsAreBoundedWhateverTheFields) {
    UnitRecords records;
    Node& parent = records.add(unitNamed(std::string(3 * 1024 * 1024, 'p')));
    UnitDetails details = unitNamed(std::string(TEXT_PREFIX_BYTES - 1, 'n') + "Ж");
    details.head = std::string(100000, 'h');
    details.description = "short";
    const UnitReportTexts texts = unitReportTexts(records.add(details, &parent));

    EXPECT_EQ(texts.title, std::string(TEXT_PREFIX_BYTES - 1, 'n')) << "the Ж would straddle the limit";
    EXPECT_EQ(texts.lines[0], "Director: " + std::string(TEXT_PREFIX_BYTES, 'h'));
    EXPECT_EQ(texts.lines[1], "Head Organization: " + std::string(TEXT_PREFIX_BYTES, 'p'));
    EXPECT_EQ(texts.lines[7], "Description: short");
}

class LineFitterTest : public ::testing::Test {
  protected:
    PdfDocument document;
    PdfFont font = document.loadStandardFont(FONT_NAME, FONT_SIZE, FONT_ENCODINGS[0]);
    LineFitter fitter = pageLineFitter(document, font);
};

TEST_F(LineFitterTest, ShortLinesAreUnchangedAndLongOnesEndAtThePageEdge) {
    // 547.6 points from x 50 to the page's edge at size 20: 27380 thousandths of the size.
    struct Case {
        const char* what;
        std::string utf8;
        size_t encoding;
        std::string encoded;
    };
    const Case cases[] = {
        {"short Latin", "Director: Zoë", 0, "Director: Zo\xEB"},
        {"short Cyrillic", "Отдел", 1, "\xCE\xF2\xE4\xE5\xEB"},
        {"29 W of 944 fit, the 30th would end past the edge", std::string(40, 'W'), 0, std::string(29, 'W')},
        {"123 i of 222 fit", std::string(200, 'i'), 0, std::string(123, 'i')},
        {"Cyrillic at the default advance of 278: 98 fit", repeated("Ж", 200), 1, std::string(98, '\xC6')},
        {"characters no encoding shows become one ? each, 556 wide: 49 fit", repeated("日本", 40), 0,
         std::string(49, '?')},
    };
    for (const Case& c : cases) {
        const FittedLine line = fitter.fit(c.utf8);
        EXPECT_EQ(line.encoding, c.encoding) << c.what;
        EXPECT_EQ(line.encoded, c.encoded) << c.what;
    }
}

TEST_F(LineFitterTest, HugeTextGivesTheLineOfItsStart) {
    const FittedLine line = fitter.fit(repeated("Ж", 2 * 1024 * 1024) + "Latin tail");
    EXPECT_EQ(line.encoding, 1u);
    EXPECT_EQ(line.encoded, std::string(98, '\xC6'));
}

} // namespace
