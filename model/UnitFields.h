#pragma once

#include "model/Node.h"

#include <array>
#include <cstdint>
#include <string>

// The eleven unit fields in display order, shared by "Unit Data", "Multi Unit data", the filter results
// and the report.
constexpr int UNIT_FIELD_COUNT = 11;
using UnitFieldTexts = std::array<std::string, UNIT_FIELD_COUNT>;

extern const std::array<const char*, UNIT_FIELD_COUNT> UNIT_FIELD_LABELS;
extern const std::array<const char*, UNIT_FIELD_COUNT> UNIT_FIELD_HEADERS;

// Indices of the money fields in display order.
constexpr int FIELD_BUDGET = 5;
constexpr int FIELD_EXPENSES = 6;
constexpr int FIELD_INCOME = 7;
constexpr int FIELD_LOSS = 8;

std::string unsignedText(uint32_t value);
// The value truncated toward zero, as a whole number without grouping ("-20" for -20.7, "0" for -0.5).
// Values outside the 32-bit range are written in full rather than wrapped.
std::string moneyText(double value);
// The whole-number part that money texts and totals use.
double truncateMoney(float value);

enum class DollarSign { Omit, Append };

// Texts of the unit's eleven fields. A unit without details shows its identifier and empty values;
// a unit without a parent shows "0" as head organisation, a parent without details an empty name.
UnitFieldTexts unitFieldTexts(const Node& unit, DollarSign dollar);
