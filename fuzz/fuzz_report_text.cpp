// The report's text path: the texts of a unit's page, bounded, with a "?" for what the font cannot draw
// and cut at the page's edge, for a parent and sixteen pages of a child that repeat the parent's name as head
// organisation, as a selection of a whole organisation does. No file is written.
//
// The input is up to five fields separated by newlines (data-file fields never hold one): the parent's
// name, then the child's name, head, description and key achievements.
//
// Run with a per-input time bound: a path whose cost grows with the texts rather than with what a page
// shows takes seconds for an input of a megabyte. Beyond not crashing or hanging, every input must keep
// these properties:
// - every field reaches its line as a start of at most TEXT_PREFIX_BYTES bytes, which is well-formed
//   UTF-8 whenever the field is;
// - every drawn line is well-formed UTF-8 of characters the font has glyphs for, ends within the page by
//   the widths libharu writes into the file, and is cut no earlier than that: the next character would
//   cross the edge.

#include "FuzzSupport.h"

#include "model/Utf8.h"
#include "report/PageText.h"

#include <array>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int CHILD_PAGES = 16;
constexpr std::array<const char*, 9> LINE_LABELS = {
    "Director: ", "Head Organization: ", "Number of staff: ", "Annual Budget: ", "Expenses: ", "Income: ",
    "Loss: ",     "Description: ",       "Key Achievements: "};

// One document for the whole run, as an export holds one for all its pages.
struct ReportFont {
    PdfDocument document;
    PdfFont font = document.loadTrueTypeFont(FONT_FILE, FONT_SIZE);
    FontGlyphs glyphs{document, font};
};

std::vector<std::string> fields(std::string_view input) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (parts.size() < 4) {
        const size_t newline = input.find('\n', start);
        if (newline == std::string_view::npos) {
            break;
        }
        parts.emplace_back(input.substr(start, newline - start));
        start = newline + 1;
    }
    parts.emplace_back(input.substr(start));
    parts.resize(5);
    return parts;
}

// A field as the property checks need it; its UTF-8 check is made once, not on every page.
struct Field {
    std::string_view text;
    bool printableUtf8;
};

// The text must be the label followed by a bounded start of the field.
void requireBoundedStart(const std::string& text, const std::string& label, const Field& field) {
    require(text.compare(0, label.size(), label) == 0, "a line starts with its label");
    const std::string_view start = std::string_view(text).substr(label.size());
    require(start.size() <= TEXT_PREFIX_BYTES, "a field gives a line at most TEXT_PREFIX_BYTES bytes");
    require(field.text.substr(0, start.size()) == start, "a line holds the start of its field");
    require(start.size() == field.text.size() || start.size() + 3 >= TEXT_PREFIX_BYTES,
            "a field is cut only when it is longer than the bound");
    require(!field.printableUtf8 || isPrintableUtf8(start), "a cut never splits a character");
}

double drawnWidth(const PdfFont& font, std::string_view utf8) {
    if (utf8.empty()) {
        return 0.0;
    }
    const HPDF_TextWidth width = HPDF_Font_TextWidth(
        font.handle, reinterpret_cast<const HPDF_BYTE*>(utf8.data()), static_cast<HPDF_UINT>(utf8.size()));
    return static_cast<double>(width.width) * FONT_SIZE / 1000.0;
}

void requireFitsThePage(ReportFont& report, const std::string& text) {
    const std::string line = pageLine(text, report.glyphs);
    require(isPrintableUtf8(line), "a drawn line is well-formed UTF-8");
    for (char32_t character : decodeUtf8(line)) {
        require(report.document.hasGlyph(report.font, character), "a drawn line has only the font's glyphs");
    }
    const double lineWidth = PAGE_WIDTH - TEXT_LEFT;
    require(drawnWidth(report.font, line) <= lineWidth + 1e-3, "a drawn line ends within the page");
    const std::string whole = drawnText(utf8Prefix(text, TEXT_PREFIX_BYTES), report.glyphs, FONT_SIZE,
                                        std::numeric_limits<float>::infinity());
    require(whole.compare(0, line.size(), line) == 0, "a drawn line is the start of its text");
    if (line.size() < whole.size()) {
        const size_t next = decodeUtf8Character(std::string_view(whole).substr(line.size())).length;
        require(drawnWidth(report.font, std::string_view(whole).substr(0, line.size() + next)) > lineWidth,
                "a line is cut only where its next character would leave the page");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ReportFont report;
    const std::vector<std::string> parts =
        fields(std::string_view(reinterpret_cast<const char*>(data), size));
    std::vector<Field> checked;
    for (const std::string& part : parts) {
        checked.push_back({part, isPrintableUtf8(part)});
    }

    Node parent;
    parent.details = std::make_unique<UnitDetails>();
    parent.details->name = parts[0];
    Node child;
    parent.addChild(&child);
    child.details = std::make_unique<UnitDetails>();
    child.details->name = parts[1];
    child.details->head = parts[2];
    child.details->description = parts[3];
    child.details->keyAchievements = parts[4];

    const UnitReportTexts parentTexts = unitReportTexts(parent);
    requireBoundedStart(parentTexts.title, "", checked[0]);
    requireFitsThePage(report, parentTexts.title);
    // Every child of a selected organisation repeats the parent's name; one child drawn many times costs
    // the same.
    for (int page = 0; page < CHILD_PAGES; ++page) {
        const UnitReportTexts texts = unitReportTexts(child);
        requireBoundedStart(texts.title, "", checked[1]);
        requireBoundedStart(texts.lines[0], LINE_LABELS[0], checked[2]);
        requireBoundedStart(texts.lines[1], LINE_LABELS[1], checked[0]);
        requireBoundedStart(texts.lines[7], LINE_LABELS[7], checked[3]);
        requireBoundedStart(texts.lines[8], LINE_LABELS[8], checked[4]);
        requireFitsThePage(report, texts.title);
        for (const std::string& line : texts.lines) {
            requireFitsThePage(report, line);
        }
    }
    return 0;
}
