/*
 * Checks decodeUtf8 on well-formed text and on damaged bytes, where one replacement character
 * stands for each broken run.
 */
#include "model/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr char32_t BAD = REPLACEMENT_CHARACTER;

TEST(Utf8, DecodesAndReplacesEachBrokenRunOnce) {
    struct Case {
        const char* what;
        std::string bytes;
        std::u32string characters;
    };
    // E2 82 could still grow into a character, so cut off by 'z' it counts as one run. E0 needs a
    // second byte from A0 to BF, so in E0 80 AF every byte breaks alone and three replacements
    // come out.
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
    for (const Case& c : cases) {
        EXPECT_EQ(decodeUtf8(c.bytes), c.characters) << c.what;
    }
}

} // namespace
