#pragma once

// The texts of a unit's report page: bounded before anything costly is done with them, converted to
// the font's single-byte encodings and cut where they leave the page. A name of megabytes then costs a
// page no more than a name that fits on it.

#include "model/Node.h"
#include "report/PdfDocument.h"
#include "report/PdfText.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

constexpr float PAGE_WIDTH = 597.6f;
constexpr float PAGE_HEIGHT = 848.68f;
// Where the title and the data lines start.
constexpr float TEXT_LEFT = 50.0f;
constexpr const char* FONT_NAME = "Helvetica";
constexpr float FONT_SIZE = 20.0f;
// Latin first, so text that both can show (plain ASCII) keeps the encoding readers expect; Cyrillic
// names need the second.
constexpr std::array<const char*, 2> FONT_ENCODINGS = {"CP1252", "CP1251"};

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

// The advance of each byte code of an encoding in thousandths of the font size.
using GlyphWidths = std::array<int, 256>;

// The font's advance for every character an encoding shows.
GlyphWidths glyphWidths(PdfDocument& document, const PdfFont& font, const EncodingCodes& codes);

// How many leading bytes of the encoded text fit in width points at the font size: every glyph of them
// ends within it.
size_t fittingLength(std::string_view encoded, const GlyphWidths& widths, float fontSize, float width);

struct FittedLine {
    size_t encoding = 0;
    std::string encoded;
};

// Converts each line to the encoding that shows the most of it and cuts it where it leaves the page.
class LineFitter {
  public:
    LineFitter(const std::vector<EncodingCodes>& codes, std::vector<GlyphWidths> widths, float fontSize,
               float lineWidth);

    FittedLine fit(std::string_view utf8) const;

  private:
    std::vector<SingleByteEncoding> encodings;
    std::vector<GlyphWidths> widths;
    float fontSize;
    float lineWidth;
};

// The fitter for the report's page lines, built with the document's font at FONT_SIZE in FONT_ENCODINGS.
LineFitter pageLineFitter(PdfDocument& document, const PdfFont& font);
