/*
 * Checks the way of text from UTF-8 bytes to the single-byte codes of a PDF font. decodeUtf8 comes
 * first and turns broken input into replacement characters; a SingleByteEncoding then encodes the
 * code points or counts those it lacks, and bestEncoding compares such losses between encodings.
 */
#include "report/PdfText.h"

#include <gtest/gtest.h>

namespace {

constexpr char32_t BAD = REPLACEMENT_CHARACTER;

TEST(PdfTextTest, DecodesUtf8AndReplacesEachBrokenRunOnce) {
    struct Case {
        const char* what;
        std::string bytes;
        std::u32string characters;
    };
    const Case cases[] = {
        {"ASCII", "Unit 7", U"Unit 7"},
        {"two, three and four bytes", "\xD0\x9E\xE2\x82\xAC\xF0\x9F\x98\x80", {0x041E, 0x20AC, 0x1F600}},
        {"stray continuation byte", "a\x80z", {'a', BAD, 'z'}},
        {"sequence cut off by ASCII", "\xE2\x82z", {BAD, 'z'}},
        {"sequence cut off by the end", "a\xF0\x9F\x98", {'a', BAD}},
        {"overlong slash", "\xC0\xAF/", {BAD, BAD, '/'}},
        {"overlong three-byte form", "\xE0\x80\xAF", {BAD, BAD, BAD}},
        {"surrogate", "\xED\xA0\x80", {BAD, BAD, BAD}},
        {"past U+10FFFF", "\xF4\x90\x80\x80", {BAD, BAD, BAD, BAD}},
        {"bytes that never start a character", "\xFE\xFF", {BAD, BAD}},
        {"lead byte followed by a lead byte", "\xD0\xD0\x9E", {BAD, 0x041E}},
    };
    // A sequence that begins well but is cut off gives one replacement, as E2 82 before "z". Where
    // the second byte can never follow the first, as in E0 80 AF, the bytes are replaced one by
    // one. In D0 D0 9E the second D0 starts afresh and gives U+041E.
    for (const Case& c : cases) {
        EXPECT_EQ(decodeUtf8(c.bytes), c.characters) << c.what;
    }
}

class LibharuEncodingsTest : public ::testing::Test {
  protected:
    // Declared first, because both encodings are built from its code tables.
    PdfDocument document;
    SingleByteEncoding latin{document.encodingCodes("CP1252")};
    SingleByteEncoding cyrillic{document.encodingCodes("CP1251")};
};

TEST_F(LibharuEncodingsTest, EncodesWhatTheEncodingHasAndMarksTheRest) {
    struct Case {
        const char* what;
        const SingleByteEncoding& encoding;
        std::string utf8;
        std::string encoded;
        size_t missing;
    };
    const Case cases[] = {
        {"Cyrillic in CP1251", cyrillic, "Отдел Ёж", "\xCE\xF2\xE4\xE5\xEB \xA8\xE6", 0},
        {"Latin-1 and the euro in CP1252", latin, "Café 5€", "Caf\xE9 5\x80", 0},
        {"Latin-1 missing from CP1251", cyrillic, "Café", "Caf?", 1},
        {"Cyrillic missing from CP1252", latin, "Ёж", "??", 2},
        {"characters of neither", latin, "日本", "??", 2},
        {"control characters and DEL have no glyph", latin, "a\tb\x7F", "a?b?", 2},
        {"broken UTF-8", latin, "a\xFFz", "a?z", 1},
    };
    for (const Case& c : cases) {
        const std::u32string text = decodeUtf8(c.utf8);
        EXPECT_EQ(c.encoding.encode(text), c.encoded) << c.what;
        // The count is checked apart from the bytes, since a question mark in the output may also
        // be a real one.
        EXPECT_EQ(c.encoding.missingCount(text), c.missing) << c.what;
    }
}

TEST_F(LibharuEncodingsTest, ChoosesTheEncodingThatLosesFewestCharacters) {
    const std::vector<const SingleByteEncoding*> choices = {&latin, &cyrillic};
    struct Case {
        std::string utf8;
        size_t best;
    };
    const Case cases[] = {
        {"Director: Smith", 0},
        {"Director: Иванов", 1},
        {"Café Ёлка", 1},
        {"Crème brûlée Ж", 0},
        {"日本", 0},
        {"", 0},
    };
    // "Café Ёлка" loses four characters in CP1252 but only é in CP1251, so index 1 wins; "Crème
    // brûlée Ж" loses one against three, so index 0 does. Equal losses, two each for "日本" and none
    // for empty text, go to the first choice.
    for (const Case& c : cases) {
        EXPECT_EQ(bestEncoding(decodeUtf8(c.utf8), choices), c.best) << c.utf8;
    }
}

} // namespace
