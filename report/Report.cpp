#include "report/Report.h"

#include "model/UnitFields.h"
#include "report/PdfDocument.h"
#include "report/PdfText.h"

#include <unistd.h>

#include <cstdio>
#include <system_error>
#include <vector>

namespace {

constexpr float PAGE_WIDTH = 597.6f;
constexpr float PAGE_HEIGHT = 848.68f;
constexpr float FILL_ALPHA = 0.1f;
constexpr const char* FONT_NAME = "Helvetica";
constexpr float FONT_SIZE = 20.0f;
// Latin first, so text that both can show (plain ASCII) keeps the encoding readers expect; Cyrillic
// names need the second.
constexpr std::array<const char*, 2> FONT_ENCODINGS = {"CP1252", "CP1251"};

// Draws report pages with Helvetica 20 in whichever encoding shows each text best; the font of an
// encoding is loaded when a text first needs it.
class ReportWriter {
  public:
    explicit ReportWriter(PdfDocument& document) : document(document) {
        encodings.reserve(FONT_ENCODINGS.size());
        for (const char* name : FONT_ENCODINGS) {
            encodings.emplace_back(document.encodingCodes(name));
        }
        for (const SingleByteEncoding& encoding : encodings) {
            encodingChoices.push_back(&encoding);
        }
        loadFont(0);
    }

    void loadLogo(const std::string& path) { logo = document.loadPng(path); }

    void writeBlankPage() {
        document.startPage(PAGE_WIDTH, PAGE_HEIGHT);
        document.endPage();
    }

    void writeUnitPage(const Node& unit) {
        const UnitReportTexts texts = unitReportTexts(unit);
        document.startPage(PAGE_WIDTH, PAGE_HEIGHT);
        document.setFillAlpha(FILL_ALPHA);
        document.drawImage(logo, 0.0f, 0.0f);
        useFont(0);

        document.moveTo(10.0f, 780.0f);
        document.lineTo(590.0f, 780.0f);
        document.stroke();

        document.textStart(50.0f, 790.0f);
        showText(texts.title);
        document.textEnd();

        document.textStart(50.0f, 760.0f);
        showText(texts.lines[0]);
        for (size_t line = 1; line < texts.lines.size(); ++line) {
            document.translateLine(0.0f, -lineHeight());
            showText(texts.lines[line]);
        }
        document.translateLine(0.0f, -lineHeight());
        document.translateLine(0.0f, -lineHeight());
        document.textEnd();
        document.endPage();
    }

  private:
    void loadFont(size_t encoding) {
        fonts[encoding] = document.loadStandardFont(FONT_NAME, FONT_SIZE, FONT_ENCODINGS[encoding]);
    }

    void useFont(size_t encoding) {
        if (fonts[encoding].handle == nullptr) {
            loadFont(encoding);
        }
        document.setTextFont(fonts[encoding]);
        currentFont = encoding;
    }

    void showText(const std::string& utf8) {
        const std::u32string text = decodeUtf8(utf8);
        const size_t encoding = bestEncoding(text, encodingChoices);
        if (encoding != currentFont) {
            useFont(encoding);
        }
        document.showText(encodings[encoding].encode(text));
    }

    float lineHeight() { return static_cast<float>(document.fontHeight(fonts[0])); }

    PdfDocument& document;
    std::vector<SingleByteEncoding> encodings;
    std::vector<const SingleByteEncoding*> encodingChoices;
    std::array<PdfFont, FONT_ENCODINGS.size()> fonts;
    size_t currentFont = 0;
    PdfImage logo;
};

std::filesystem::path temporaryReportPath(const std::filesystem::path& report) {
    std::filesystem::path temporary = report;
    temporary += "." + std::to_string(::getpid()) + ".tmp";
    return temporary;
}

int writeReport(const Selection& selection, const ReportFiles& files,
                const std::filesystem::path& temporary) {
    PdfDocument document;
    ReportWriter writer(document);
    writer.loadLogo(files.logo.string());
    if (selection.empty()) {
        writer.writeBlankPage();
    }
    for (const Node* unit : selection) {
        writer.writeUnitPage(*unit);
    }
    try {
        document.save(temporary.string());
    } catch (const PdfError& error) {
        // The temporary name means nothing to the user; the report is what could not be written.
        throw PdfError(error.code(), error.detail(), "cannot write " + files.report.string());
    }
    std::error_code renameError;
    std::filesystem::rename(temporary, files.report, renameError);
    if (renameError) {
        throw std::runtime_error("cannot replace " + files.report.string() + ": " + renameError.message());
    }
    return document.pageCount();
}

std::string hexCode(unsigned long code) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%04lX", code);
    return text;
}

} // namespace

UnitReportTexts unitReportTexts(const Node& unit) {
    const UnitFieldTexts fields = unitFieldTexts(unit, DollarSign::Append);
    const std::string& staff = fields[UnitField::Staff];
    return UnitReportTexts{
        fields[UnitField::Name],
        {"Director: " + fields[UnitField::Head], "Head Organization: " + fields[UnitField::HeadOrganization],
         "Number of staff: " + (staff.empty() ? staff : staff + " members"),
         "Annual Budget: " + fields[UnitField::Budget], "Expenses: " + fields[UnitField::Expenses],
         "Income: " + fields[UnitField::Income], "Loss: " + fields[UnitField::Loss],
         "Description: " + fields[UnitField::Description],
         "Key Achievements: " + fields[UnitField::KeyAchievements]}};
}

ReportResult exportReport(const Selection& selection, const ReportFiles& files) {
    ReportResult result;
    result.reportName = files.report.string();
    const std::filesystem::path temporary = temporaryReportPath(files.report);
    try {
        result.pageCount = writeReport(selection, files, temporary);
        result.written = true;
    } catch (const PdfError& error) {
        result.message = error.what();
        result.errorCode = error.code();
        result.errorDetail = error.detail();
    } catch (const std::exception& error) {
        result.message = error.what();
    }
    if (!result.written) {
        // unlink rather than remove: only a file of ours may go, never a folder of the same name.
        ::unlink(temporary.c_str());
    }
    return result;
}

std::string reportStatusText(const ReportResult& result) {
    if (result.written) {
        return "Report written: " + result.reportName + " (" + std::to_string(result.pageCount) +
               (result.pageCount == 1 ? " page)" : " pages)");
    }
    std::string text = "Report failed: " + result.message;
    if (result.errorCode != 0) {
        text += " (error " + hexCode(result.errorCode);
        if (result.errorDetail != 0) {
            text += ", detail " + std::to_string(result.errorDetail);
        }
        text += ")";
    }
    return text;
}
