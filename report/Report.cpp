#include "report/Report.h"

#include "report/LogoImage.h"
#include "report/PdfDocument.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <optional>
#include <system_error>

namespace {

constexpr float FILL_ALPHA = 0.1f;

// Draws report pages with the report's font, measured once per character for all pages.
class ReportWriter {
  public:
    ReportWriter(PdfDocument& document, const std::filesystem::path& fontFile, int pageTotal)
        : document(document),
          font(document.loadTrueTypeFont(fontFile.string(), FONT_SIZE)), numberFont{font.handle,
                                                                                    font.definition,
                                                                                    PAGE_NUMBER_SIZE},
          glyphs(document, font), pageTotal(pageTotal) {}

    // Returns why the pages go without the logo, or an empty text when it is drawn.
    std::string loadLogo(const std::filesystem::path& path) {
        LogoReading reading = readLogo(path);
        if (!reading.image) {
            return reading.problem;
        }
        try {
            logo = document.loadImage(*reading.image);
        } catch (const PdfError& error) {
            return error.what();
        }
        return std::string();
    }

    void writeBlankPage() {
        document.startPage(PAGE_WIDTH, PAGE_HEIGHT);
        document.endPage();
    }

    void writeUnitPage(const Node& unit) {
        const UnitReportTexts texts = unitReportTexts(unit);
        document.startPage(PAGE_WIDTH, PAGE_HEIGHT);
        ++pageNumber;
        document.setFillAlpha(FILL_ALPHA);
        if (logo) {
            document.drawImage(*logo, 0.0f, 0.0f);
        }
        document.setTextFont(font);

        document.moveTo(10.0f, 780.0f);
        document.lineTo(590.0f, 780.0f);
        document.stroke();

        const std::string title = pageLine(texts.title, glyphs);
        document.textStart(TEXT_LEFT, 790.0f);
        document.showText(title);
        document.textEnd();

        document.textStart(TEXT_LEFT, 760.0f);
        document.showText(pageLine(texts.lines[0], glyphs));
        for (size_t line = 1; line < texts.lines.size(); ++line) {
            document.translateLine(0.0f, -LINE_HEIGHT);
            document.showText(pageLine(texts.lines[line], glyphs));
        }
        document.translateLine(0.0f, -LINE_HEIGHT);
        document.translateLine(0.0f, -LINE_HEIGHT);
        document.textEnd();

        writePageNumber();
        // The bookmark reads as the page's title does.
        document.addOutlineEntry(title);
        document.endPage();
    }

  private:
    void writePageNumber() {
        const std::string number = std::to_string(pageNumber) + " / " + std::to_string(pageTotal);
        document.setTextFont(numberFont);
        document.textStart(PAGE_NUMBER_RIGHT - drawnWidth(number, glyphs, PAGE_NUMBER_SIZE),
                           PAGE_NUMBER_BASELINE);
        document.showText(number);
        document.textEnd();
    }

    PdfDocument& document;
    PdfFont font;
    PdfFont numberFont;
    FontGlyphs glyphs;
    int pageTotal;
    int pageNumber = 0;
    std::optional<PdfImage> logo;
};

// The new report's file until it is complete. It is created under a fresh name that nothing else can
// have chosen (O_EXCL), so a file or symbolic link planted in the folder is never opened, and it is
// removed again unless it replaced the report.
class TemporaryReport {
  public:
    explicit TemporaryReport(const std::filesystem::path& report) : reportName(report.string()) {
        std::string pattern = reportName + ".XXXXXX";
        descriptor = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (descriptor < 0) {
            throw PdfError(HPDF_FILE_OPEN_ERROR, static_cast<HPDF_STATUS>(errno),
                           "cannot write " + reportName);
        }
        path = pattern;
        // mkstemp makes the file private; the report gets the permissions any new file of the user gets.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(descriptor, 0666 & ~mask);
    }
    TemporaryReport(const TemporaryReport&) = delete;
    TemporaryReport& operator=(const TemporaryReport&) = delete;
    ~TemporaryReport() {
        if (descriptor >= 0) {
            ::close(descriptor);
        }
        if (!renamed) {
            // unlink rather than remove: only a file of ours may go, never a folder of the same name.
            ::unlink(path.c_str());
        }
    }

    int fileDescriptor() const { return descriptor; }

    // Closes the file and puts it in the report's place.
    void replace(const std::filesystem::path& report) {
        const int closing = descriptor;
        descriptor = -1;
        // Closing can report a write that failed late (on a network file system, say).
        if (::close(closing) != 0) {
            throw PdfError(HPDF_FILE_IO_ERROR, static_cast<HPDF_STATUS>(errno), "cannot write " + reportName);
        }
        std::error_code renameError;
        std::filesystem::rename(path, report, renameError);
        if (renameError) {
            throw std::runtime_error("cannot replace " + reportName + ": " + renameError.message());
        }
        renamed = true;
    }

  private:
    std::string reportName;
    std::filesystem::path path;
    int descriptor = -1;
    bool renamed = false;
};

std::string hexCode(unsigned long code) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%04lX", code);
    return text;
}

} // namespace

struct ReportExport::Document {
    PdfDocument pdf;
    std::optional<ReportWriter> writer;
};

ReportExport::ReportExport(const Selection& selection, const ReportFiles& files)
    : units(selection.begin(), selection.end()), files(files) {
    outcome.reportName = files.report.string();
}

ReportExport::~ReportExport() = default;

bool ReportExport::writeUntil(std::chrono::steady_clock::time_point deadline) {
    if (done) {
        return true;
    }
    try {
        const bool startedNow = !document;
        if (startedNow) {
            begin();
        }
        const size_t pageTotal = std::max<size_t>(units.size(), 1);
        bool wrotePages = false;
        do {
            if (pagesWritten < pageTotal) {
                if (units.empty()) {
                    document->writer->writeBlankPage();
                } else {
                    document->writer->writeUnitPage(*units[pagesWritten]);
                }
                ++pagesWritten;
                wrotePages = true;
            } else if (!outcome.written) {
                // The save takes longer the more pages there are: a report whose pages took more than one
                // call is saved at the start of a call, not at the end of one already spent on pages.
                if (wrotePages && !startedNow) {
                    break;
                }
                save();
            } else {
                // Freeing a long report's document takes a while of its own, so it gets a frame apart from
                // the save's.
                document.reset();
                done = true;
            }
        } while (!done && std::chrono::steady_clock::now() < deadline);
    } catch (const std::exception& error) {
        fail(error);
    }
    return done;
}

void ReportExport::begin() {
    // The PDF library keeps a document's pages in one array; saying so now spares the user the wait for
    // the pages that fit.
    if (units.size() > HPDF_LIMIT_MAX_ARRAY) {
        throw std::runtime_error(std::to_string(units.size()) +
                                 " units are selected, and a report holds at most " +
                                 std::to_string(HPDF_LIMIT_MAX_ARRAY) + " pages");
    }
    document = std::make_unique<Document>();
    PdfDocument& pdf = document->pdf;
    pdf.setTitle("Varnok report");
    pdf.setCreator("Varnok " VARNOK_VERSION);
    pdf.setCreationDate(std::time(nullptr));
    document->writer.emplace(pdf, files.font, static_cast<int>(units.size()));
    outcome.logoProblem = document->writer->loadLogo(files.logo);
}

void ReportExport::save() {
    TemporaryReport temporary(files.report);
    document->pdf.save(temporary.fileDescriptor(), files.report.string());
    temporary.replace(files.report);
    outcome.pageCount = document->pdf.pageCount();
    outcome.written = true;
}

void ReportExport::fail(const std::exception& error) {
    outcome.message = error.what();
    if (const auto* pdfError = dynamic_cast<const PdfError*>(&error)) {
        outcome.errorCode = pdfError->code();
        outcome.errorDetail = pdfError->detail();
    }
    outcome.logoProblem.clear();
    document.reset();
    done = true;
}

std::string ReportExport::progressText() const {
    return "Writing report... " + std::to_string(pagesWritten) + " of " +
           std::to_string(std::max<size_t>(units.size(), 1)) + " pages";
}

ReportResult exportReport(const Selection& selection, const ReportFiles& files) {
    ReportExport report(selection, files);
    while (!report.writeUntil(std::chrono::steady_clock::time_point::max())) {
    }
    return report.result();
}

std::string reportStatusText(const ReportResult& result) {
    if (result.written) {
        if (!result.logoProblem.empty()) {
            return "Report written without the logo: " + result.logoProblem;
        }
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
