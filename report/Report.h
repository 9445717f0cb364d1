#pragma once

// The PDF report of the selected units: one page per unit, in selection order.

#include "model/Selection.h"
#include "report/PageText.h"

#include <filesystem>
#include <string>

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

// Writes the report beside the previous one and replaces it only when complete, so a failed export
// leaves the previous report as it was. A logo that cannot be used leaves the pages without it. Never
// throws: a failure comes back in the result. A missing font fails the export: no page is drawn in a
// font that cannot show its text.
ReportResult exportReport(const Selection& selection, const ReportFiles& files = {});

// "Report written: report.pdf (3 pages)", "Report written without the logo: <why>" or
// "Report failed: <message> (error 0x1017, detail 2)".
std::string reportStatusText(const ReportResult& result);
