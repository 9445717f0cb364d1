#pragma once

// The PDF report of the selected units: one page per unit, in selection order.

#include "model/Selection.h"
#include "report/PageText.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct ReportFiles {
    std::filesystem::path report = "report.pdf";
    std::filesystem::path logo = "logo.png";
    std::filesystem::path font = FONT_FILE;
};

// What an export did, for the user to read.
struct ReportResult {
    bool written = false;
    int pageCount = 0;
    std::string reportName;
    // Why the export failed, with the PDF library's codes when the library failed (0 otherwise).
    std::string message;
    unsigned long errorCode = 0;
    unsigned long errorDetail = 0;
    // Why a written report has no logo; empty when the logo was drawn.
    std::string logoProblem;
};

// Writes the whole report in one call, beside the previous one, and replaces the previous one only when
// complete, so a failed export leaves the previous report as it was. A logo that cannot be used leaves the
// pages without it. Never throws: a failure comes back in the result. A missing font fails the export: no
// page is drawn in a font that cannot show its text.
ReportResult exportReport(const Selection& selection, const ReportFiles& files = {});

// An export carried out a few pages per frame, so that no frame waits for thousands of pages. It works
// on the units selected when it began: later changes of the selection do not reach the report. Dropping
// an export before its save leaves no file behind.
class ReportExport {
  public:
    explicit ReportExport(const Selection& selection, const ReportFiles& files = {});
    ReportExport(const ReportExport&) = delete;
    ReportExport& operator=(const ReportExport&) = delete;
    ~ReportExport();

    // Works until the deadline has passed: starts the document and writes at least one page, saves the
    // report once every page is written and then lets the document go, each when time is left for it or in
    // the next call. A report whose pages took more than one call is saved in a call that writes no pages.
    // Returns whether the export has finished, written or failed. Never throws.
    bool writeUntil(std::chrono::steady_clock::time_point deadline);

    bool finished() const { return done; }
    // Meaningful once finished.
    const ReportResult& result() const { return outcome; }
    // "Writing report... 340 of 10000 pages"
    std::string progressText() const;

  private:
    struct Document;

    void begin();
    void save();
    void fail(const std::exception& error);

    std::vector<const Node*> units;
    ReportFiles files;
    std::unique_ptr<Document> document;
    size_t pagesWritten = 0;
    bool done = false;
    ReportResult outcome;
};

// "Report written: report.pdf (3 pages)", "Report written without the logo: <why>" or
// "Report failed: <message> (error 0x1017, detail 2)".
std::string reportStatusText(const ReportResult& result);
