#include "model/UnitFields.h"

#include <cmath>
#include <cstdio>

const std::array<const char*, UNIT_FIELD_COUNT> UNIT_FIELD_LABELS = {
    "Unit ID:",  "Name:",   "Head of Unit:", "Head organization:", "Number of staff:", "Annual budget:",
    "Expenses:", "Income:", "Loss:",         "Description:",       "Key Achievements:"};

const std::array<const char*, UNIT_FIELD_COUNT> UNIT_FIELD_HEADERS = {
    "Unit ID",  "Name",   "Head of Unit", "Head organization", "Number of staff", "Annual budget",
    "Expenses", "Income", "Loss",         "Description",       "Key Achievements"};

std::string unsignedText(uint32_t value) {
    return std::to_string(value);
}

double truncateMoney(float value) {
    return std::trunc(static_cast<double>(value));
}

std::string moneyText(double value) {
    double whole = std::trunc(value);
    if (whole == 0.0 || !std::isfinite(whole)) {
        return "0";
    }
    char text[400];
    std::snprintf(text, sizeof text, "%.0f", whole);
    return text;
}

UnitFieldTexts unitFieldTexts(const Node& unit, DollarSign dollar) {
    UnitFieldTexts texts;
    const UnitDetails* details = unit.details.get();
    texts[0] = details ? unsignedText(details->id) : unsignedText(static_cast<uint32_t>(unit.id));
    if (unit.parent == nullptr) {
        texts[3] = "0";
    } else if (unit.parent->details) {
        texts[3] = unit.parent->details->name;
    }
    if (details == nullptr) {
        return texts;
    }
    const char* suffix = dollar == DollarSign::Append ? "$" : "";
    texts[1] = details->name;
    texts[2] = details->head;
    texts[4] = unsignedText(details->staff);
    texts[FIELD_BUDGET] = moneyText(details->budget) + suffix;
    texts[FIELD_EXPENSES] = moneyText(details->expenses) + suffix;
    texts[FIELD_INCOME] = moneyText(details->income) + suffix;
    texts[FIELD_LOSS] = moneyText(details->loss) + suffix;
    texts[9] = details->description;
    texts[10] = details->keyAchievements;
    return texts;
}
