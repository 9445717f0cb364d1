#pragma once

// The texts of a unit's report page: bounded before anything costly is done with them, with a "?" for
// every character the font cannot draw, and cut where they leave the page. A name of megabytes then costs
// a page no more than a name that fits on it.

#include "model/Node.h"
#include "report/PdfDocument.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

constexpr float PAGE_WIDTH = 597.6f;
constexpr float PAGE_HEIGHT = 848.68f;
// Where the title and the data lines start.
constexpr float TEXT_LEFT = 50.0f;
// Liberation Sans has Helvetica's advance widths and glyphs for Latin, Greek and Cyrillic text.
constexpr const char* FONT_FILE = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
constexpr float FONT_SIZE = 20.0f;
// The distance between data lines: Helvetica's bounding box at 20 points, as the pages have always been
// laid out. Liberation Sans's own box is taller, for accents and scripts these lines rarely hold.
constexpr float LINE_HEIGHT = 23.12f;

// The page number "k / N" at the bottom right, clear of the logo in the lower-left corner.
constexpr float PAGE_NUMBER_SIZE = 9.0f;
constexpr float PAGE_NUMBER_RIGHT = PAGE_WIDTH - 20.0f;
constexpr float PAGE_NUMBER_BASELINE = 20.0f;

// The most bytes of one field that a page line takes: far more than the page's width shows, even in
// the narrowest glyphs.
constexpr size_t TEXT_PREFIX_BYTES = 4096;

// The title and the nine data lines of a unit's page as UTF-8 text, each field cut with utf8Prefix to
// TEXT_PREFIX_BYTES. A unit without details gets the labels alone; a unit without a parent "0" as its
// head organisation, a parent without details an empty name.
struct UnitReportTexts {
    std::string title;
    std::array<std::string, 9> lines;
};

UnitReportTexts unitReportTexts(const Node& unit);

// What the font can draw and how wide, asked of the document once per character and remembered.
class FontGlyphs {
  public:
    FontGlyphs(PdfDocument& document, const PdfFont& font);

    // The character the page shows for the given one: itself when the font has its glyph, "?" otherwise.
    // Control characters are never drawn.
    char32_t shown(char32_t character);
    // The advance of a character the font has, in thousandths of the font size.
    int advance(char32_t shownCharacter);

  private:
    static constexpr int UNKNOWN = -1;
    static constexpr int MISSING = -2;
    int measure(char32_t character);

    PdfDocument& document;
    PdfFont font;
    // Per character of the Basic Multilingual Plane: its advance, MISSING or UNKNOWN until first asked.
    std::vector<int> advances;
};

// The text as the page draws it, in UTF-8: a "?" for every character the font lacks and for every broken
// run of bytes, cut before the first character that would end beyond width points at the font size.
std::string drawnText(std::string_view utf8, FontGlyphs& glyphs, float fontSize, float width);

// How wide a drawn text is in points at the font size.
float drawnWidth(std::string_view drawnUtf8, FontGlyphs& glyphs, float fontSize);

// A line of the report's page: the text's first TEXT_PREFIX_BYTES bytes drawn at FONT_SIZE from TEXT_LEFT
// to the page's right edge.
std::string pageLine(std::string_view utf8, FontGlyphs& glyphs);
