/*
 * Checks the steps that turn a unit's fields into lines for a report page. First come the byte
 * limits, which must hold for fields far longer than them and must not split a UTF-8 character.
 * The font tests then go from bytes to glyphs: pageLine puts a question mark for what the font
 * cannot draw and stops at the page's edge. gtest builds the fixture anew for each test, so they
 * share no document.
 */
#include "report/PageText.h"

#include "model/Utf8.h"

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
    // Limits count bytes, not characters: "abЖ" has four, so limit 3 falls between the two bytes
    // of Ж and the prefix goes back to "ab". The stray continuation bytes have no lead byte to go
    // back to, so that row keeps its full four bytes.
    for (const Case& c : cases) {
        EXPECT_EQ(utf8Prefix(c.text, c.limit), c.prefix) << c.what;
    }
}

TEST(PageTextTest, UnitTextsAreBoundedWhateverTheFields) {
    UnitRecords records;
    Node& parent = records.add(unitNamed(std::string(3 * 1024 * 1024, 'p')));
    // The name is one byte over the limit, with the two bytes of Ж on either side of it.
    UnitDetails details = unitNamed(std::string(TEXT_PREFIX_BYTES - 1, 'n') + "Ж");
    details.head = std::string(100000, 'h');
    details.description = "short";
    const UnitReportTexts texts = unitReportTexts(records.add(details, &parent));

    EXPECT_EQ(texts.title, std::string(TEXT_PREFIX_BYTES - 1, 'n')) << "the Ж would straddle the limit";
    // The limit holds for the field alone; the label comes on top of it.
    EXPECT_EQ(texts.lines[0], "Director: " + std::string(TEXT_PREFIX_BYTES, 'h'));
    EXPECT_EQ(texts.lines[1], "Head Organization: " + std::string(TEXT_PREFIX_BYTES, 'p'));
    EXPECT_EQ(texts.lines[7], "Description: short");
}

class FontGlyphsTest : public ::testing::Test {
  protected:
    // Members are built in the order declared: the font needs the document, and the glyphs need
    // both.
    PdfDocument document;
    PdfFont font = document.loadTrueTypeFont(FONT_FILE, FONT_SIZE);
    FontGlyphs glyphs{document, font};
};

TEST_F(FontGlyphsTest, LinesShowWhatTheFontDrawsAndEndAtThePageEdge) {
    // 547.6 points from x 50 to the page's edge at size 20: 27380 thousandths of the size.
    struct Case {
        const char* what;
        std::string utf8;
        std::string drawn;
    };
    const Case cases[] = {
        {"Latin with accents", "Director: Zoë Ångström", "Director: Zoë Ångström"},
        {"Cyrillic", "Дивизион Восток", "Дивизион Восток"},
        {"Greek", "Ωμέγα", "Ωμέγα"},
        {"characters the font lacks", "Связь с 日本 😀", "Связь с ?? ?"},
        {"control characters",
         "a\tb\x7F\xC2\x85"
         "c",
         "a?b??c"},
        {"each broken run of bytes", "Bad \xFF byte \xE2\x82", "Bad ? byte ?"},
        {"29 W of 943 fit, the 30th would end past the edge", std::string(40, 'W'), std::string(29, 'W')},
        {"123 i of 222 fit", std::string(200, 'i'), std::string(123, 'i')},
        {"29 Ж of 923 fit", repeated("Ж", 200), repeated("Ж", 29)},
        {"characters the font lacks are one ? each, 556 wide: 49 fit", repeated("日本", 40),
         std::string(49, '?')},
    };
    // Widths behind the rows: 29 W take 27347 and 30 take 28290; 123 i take 27306 and 124 take
    // 27528; 29 Ж take 26767 and 30 take 27690; 49 question marks take 27244 and 50 take 27800.
    for (const Case& c : cases) {
        EXPECT_EQ(pageLine(c.utf8, glyphs), c.drawn) << c.what;
    }
}

TEST_F(FontGlyphsTest, HugeTextGivesTheLineOfItsStart) {
    EXPECT_EQ(pageLine(repeated("Ж", 2 * 1024 * 1024) + "Latin tail", glyphs), repeated("Ж", 29));
}

TEST_F(FontGlyphsTest, DrawnWidthSumsTheAdvancesAtTheSize) {
    // Digits are 556 thousandths of the size wide, the space and "/" 277.
    EXPECT_FLOAT_EQ(drawnWidth("1 / 10", glyphs, 9.0f), (556 * 3 + 277 * 3) * 9.0f / 1000.0f);
    EXPECT_FLOAT_EQ(drawnWidth("", glyphs, 9.0f), 0.0f);
}

} // namespace
