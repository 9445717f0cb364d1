/*
 * Collects a unit's fields into the labelled texts of its report page and turns such texts into
 * what the font can draw within a given width. Fields are cut to a byte limit as they are copied.
 * The drawing functions then decode UTF-8 one character at a time, and FontGlyphs supplies both
 * the replacement character and the advance. Its table is filled on first use, so passing one
 * object to successive calls saves repeated font lookups.
 */
#include "report/PageText.h"

#include "model/UnitFields.h"
#include "model/Utf8.h"

namespace {

std::string bounded(const std::string& text) {
    return std::string(utf8Prefix(text, TEXT_PREFIX_BYTES));
}

bool isControl(char32_t character) {
    return character < 0x20 || (character >= 0x7F && character < 0xA0);
}

// For example, U+00E9 takes the two-byte branch: 0xC0 | 3 gives 0xC3 and 0x80 | 0x29 gives 0xA9.
void appendUtf8(std::string& text, char32_t character) {
    if (character < 0x80) {
        text.push_back(static_cast<char>(character));
    } else if (character < 0x800) {
        text.push_back(static_cast<char>(0xC0 | (character >> 6)));
        text.push_back(static_cast<char>(0x80 | (character & 0x3F)));
    } else {
        // The font's glyphs are all in the Basic Multilingual Plane: three bytes at most.
        text.push_back(static_cast<char>(0xE0 | (character >> 12)));
        text.push_back(static_cast<char>(0x80 | ((character >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (character & 0x3F)));
    }
}

} // namespace

UnitReportTexts unitReportTexts(const Node& unit) {
    // The fields are built here rather than taken from the unit field table, which copies every text
    // whole: a parent's name of megabytes would be copied once for every child's page.
    UnitReportTexts texts;
    std::string parentName;
    if (unit.parent == nullptr) {
        parentName = "0";
    } else if (unit.parent->details) {
        parentName = bounded(unit.parent->details->name);
    }
    const UnitDetails* details = unit.details.get();
    // A named object, because a temporary in the conditional below would make it copy the unit's
    // whole details.
    const UnitDetails noDetails;
    const UnitDetails& shown = details != nullptr ? *details : noDetails;
    // Without details the amount stays empty, so a default number is not shown as if it were data.
    const auto money = [details](float value) { return details != nullptr ? moneyText(value) + "$" : ""; };
    texts.title = bounded(shown.name);
    texts.lines = {"Director: " + bounded(shown.head),
                   "Head Organization: " + parentName,
                   "Number of staff: " +
                       (details != nullptr ? unsignedText(details->staff) + " members" : ""),
                   "Annual Budget: " + money(shown.budget),
                   "Expenses: " + money(shown.expenses),
                   "Income: " + money(shown.income),
                   "Loss: " + money(shown.loss),
                   "Description: " + bounded(shown.description),
                   "Key Achievements: " + bounded(shown.keyAchievements)};
    return texts;
}

FontGlyphs::FontGlyphs(PdfDocument& document, const PdfFont& font)
    : document(document), font(font), advances(0x10000, UNKNOWN) {}

int FontGlyphs::measure(char32_t character) {
    // Keeps the index inside the table of 0x10000 entries.
    if (character > 0xFFFF) {
        return MISSING;
    }
    int& known = advances[character];
    if (known == UNKNOWN) {
        // The width is asked only for a glyph that exists. If a lookup throws, the entry stays
        // UNKNOWN and the next call asks again.
        known = !isControl(character) && document.hasGlyph(font, character)
                    ? document.characterWidth(font, character)
                    : MISSING;
    }
    return known;
}

char32_t FontGlyphs::shown(char32_t character) {
    return measure(character) == MISSING ? U'?' : character;
}

int FontGlyphs::advance(char32_t shownCharacter) {
    const int width = measure(shownCharacter);
    // A font without "?" ends up here too, since shown() returns that character unchecked.
    return width == MISSING ? 0 : width;
}

std::string drawnText(std::string_view utf8, FontGlyphs& glyphs, float fontSize, float width) {
    // The limit is in thousandths of the font size, like the advances: 547.6 points at size 20
    // give 27380.
    const double limit = static_cast<double>(width) * 1000.0 / static_cast<double>(fontSize);
    std::string drawn;
    double advance = 0.0;
    size_t at = 0;
    while (at < utf8.size()) {
        const Utf8Character next = decodeUtf8Character(utf8.substr(at));
        at += next.length;
        const char32_t shown = next.valid ? glyphs.shown(next.codePoint) : U'?';
        advance += glyphs.advance(shown);
        // Tested before appending, so a character ending exactly at the limit is kept.
        if (advance > limit) {
            break;
        }
        appendUtf8(drawn, shown);
    }
    return drawn;
}

float drawnWidth(std::string_view drawnUtf8, FontGlyphs& glyphs, float fontSize) {
    double advance = 0.0;
    for (char32_t character : decodeUtf8(drawnUtf8)) {
        advance += glyphs.advance(character);
    }
    return static_cast<float>(advance * static_cast<double>(fontSize) / 1000.0);
}

std::string pageLine(std::string_view utf8, FontGlyphs& glyphs) {
    // Characters of zero advance never reach the width limit, so the byte cut is what bounds the
    // work.
    return drawnText(utf8Prefix(utf8, TEXT_PREFIX_BYTES), glyphs, FONT_SIZE, PAGE_WIDTH - TEXT_LEFT);
}
