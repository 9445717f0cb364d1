#include "report/PageText.h"

#include "model/UnitFields.h"
#include "model/Utf8.h"

namespace {

std::string bounded(const std::string& text) {
    return std::string(utf8Prefix(text, TEXT_PREFIX_BYTES));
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
    const UnitDetails noDetails;
    const UnitDetails& shown = details != nullptr ? *details : noDetails;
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

GlyphWidths glyphWidths(PdfDocument& document, const PdfFont& font, const EncodingCodes& codes) {
    GlyphWidths widths{};
    for (size_t code = 0; code < codes.size(); ++code) {
        if (codes[code] != 0) {
            widths[code] = document.characterWidth(font, codes[code]);
        }
    }
    return widths;
}

size_t fittingLength(std::string_view encoded, const GlyphWidths& widths, float fontSize, float width) {
    const double limit = static_cast<double>(width) * 1000.0 / static_cast<double>(fontSize);
    double advance = 0.0;
    for (size_t index = 0; index < encoded.size(); ++index) {
        advance += widths[static_cast<unsigned char>(encoded[index])];
        if (advance > limit) {
            return index;
        }
    }
    return encoded.size();
}

LineFitter::LineFitter(const std::vector<EncodingCodes>& codes, std::vector<GlyphWidths> widths,
                       float fontSize, float lineWidth)
    : widths(std::move(widths)), fontSize(fontSize), lineWidth(lineWidth) {
    encodings.reserve(codes.size());
    for (const EncodingCodes& encodingCodes : codes) {
        encodings.emplace_back(encodingCodes);
    }
}

FittedLine LineFitter::fit(std::string_view utf8) const {
    const std::u32string text = decodeUtf8(utf8Prefix(utf8, TEXT_PREFIX_BYTES));
    std::vector<const SingleByteEncoding*> choices;
    for (const SingleByteEncoding& encoding : encodings) {
        choices.push_back(&encoding);
    }
    FittedLine line;
    line.encoding = bestEncoding(text, choices);
    line.encoded = encodings[line.encoding].encode(text);
    line.encoded.resize(fittingLength(line.encoded, widths[line.encoding], fontSize, lineWidth));
    return line;
}

LineFitter pageLineFitter(PdfDocument& document, const PdfFont& font) {
    std::vector<EncodingCodes> codes;
    std::vector<GlyphWidths> widths;
    for (const char* encoding : FONT_ENCODINGS) {
        codes.push_back(document.encodingCodes(encoding));
        // The width of a glyph does not depend on the encoding that reaches it, so one font measures all.
        widths.push_back(glyphWidths(document, font, codes.back()));
    }
    return LineFitter(codes, std::move(widths), FONT_SIZE, PAGE_WIDTH - TEXT_LEFT);
}
