#pragma once

// The PDF report of the selected units: one page per unit, in selection order.

#include "model/Selection.h"

#include <array>
#include <filesystem>
#include <string>

struct ReportFiles {
    std::filesystem::path report = "report.pdf";
    std::filesystem::path logo = "logo.png";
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
};

// The title and the nine data lines of a unit's page, as UTF-8 text.
struct UnitReportTexts {
    std::string title;
    std::array<std::string, 9> lines;
};

UnitReportTexts unitReportTexts(const Node& unit);

// Writes the report beside the previous one and replaces it only when complete, so a failed export
// leaves the previous report as it was. Never throws: a failure comes back in the result.
ReportResult exportReport(const Selection& selection, const ReportFiles& files = {});

// "Report written: report.pdf (3 pages)" or "Report failed: <message> (error 0x1017, detail 2)".
std::string reportStatusText(const ReportResult& result);
