/*
 * Turns a unit and its details into display texts, with money cut to whole numbers. Fields that
 * are not filled in stay empty strings.
 */
#include "model/UnitFields.h"

#include <cmath>
#include <cstdio>

std::string unsignedText(uint32_t value) {
    return std::to_string(value);
}

double truncateMoney(float value) {
    return std::trunc(static_cast<double>(value));
}

std::string moneyText(double value) {
    double whole = std::trunc(value);
    // Truncating -0.5 gives negative zero, which equals 0.0 here but would print as "-0";
    // infinities and NaN also become "0".
    if (whole == 0.0 || !std::isfinite(whole)) {
        return "0";
    }
    // The largest double has 309 digits before the point, so sign and terminator fit as well.
    char text[400];
    std::snprintf(text, sizeof text, "%.0f", whole);
    return text;
}

UnitFieldTexts unitFieldTexts(const Node& unit, DollarSign dollar) {
    UnitFieldTexts texts;
    const UnitDetails* details = unit.details.get();
    // Both branches show an unsigned number, so a unit with identifier -1 and no details shows
    // 4294967295.
    texts[UnitField::Id] = details ? unsignedText(details->id) : unsignedText(static_cast<uint32_t>(unit.id));
    if (unit.parent == nullptr) {
        texts[UnitField::HeadOrganization] = "0";
    } else if (unit.parent->details) {
        texts[UnitField::HeadOrganization] = unit.parent->details->name;
    }
    if (details == nullptr) {
        return texts;
    }
    const char* suffix = dollar == DollarSign::Append ? "$" : "";
    texts[UnitField::Name] = details->name;
    texts[UnitField::Head] = details->head;
    texts[UnitField::Staff] = unsignedText(details->staff);
    texts[UnitField::Budget] = moneyText(details->budget) + suffix;
    texts[UnitField::Expenses] = moneyText(details->expenses) + suffix;
    texts[UnitField::Income] = moneyText(details->income) + suffix;
    texts[UnitField::Loss] = moneyText(details->loss) + suffix;
    texts[UnitField::Description] = details->description;
    texts[UnitField::KeyAchievements] = details->keyAchievements;
    return texts;
}
