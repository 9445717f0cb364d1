#pragma once

#include "panels/PanelRequests.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

struct MultiUnitPanel;
struct Selection;

constexpr int SUMMARY_ROW_COUNT = 6;
extern const std::array<const char*, SUMMARY_ROW_COUNT> SUMMARY_LABELS;

// The six totals of the summary window "dataFeed", one text per label of SUMMARY_LABELS.
struct SummaryFeed {
    // Empty until the first update, which follows the first draw; six "0" while the selection is empty.
    std::array<std::string, SUMMARY_ROW_COUNT> values;
    // Selection::version the values were computed for; recomputing only on a change spares a walk per frame.
    std::optional<uint64_t> totalsVersion;
    bool drawn = false;
};

// Count, staff and money totals of the selection, money with "$". Units without details count as zero.
std::array<std::string, SUMMARY_ROW_COUNT> summaryTotals(const Selection& selection);

// The summary window in the top right corner; "Details" opens "Multi Unit data" with fresh rows.
PanelRequests DrawSummaryWindow(SummaryFeed& feed, Selection& selection, MultiUnitPanel& multiUnit,
                                float screenWidth);
