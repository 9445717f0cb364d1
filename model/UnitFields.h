#pragma once

#include "model/Node.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// The eleven unit fields shared by "Unit Data", "Multi Unit data", the filter results and the report.
enum class UnitField {
    Id,
    Name,
    Head,
    HeadOrganization,
    Staff,
    Budget,
    Expenses,
    Income,
    Loss,
    Description,
    KeyAchievements,
};
constexpr int UNIT_FIELD_COUNT = 11;

struct UnitFieldName {
    UnitField field;
    const char* label;
    const char* header;
};

// The fields in display order.
constexpr std::array<UnitFieldName, UNIT_FIELD_COUNT> UNIT_FIELDS = {{
    {UnitField::Id, "Unit ID:", "Unit ID"},
    {UnitField::Name, "Name:", "Name"},
    {UnitField::Head, "Head of Unit:", "Head of Unit"},
    {UnitField::HeadOrganization, "Head organization:", "Head organization"},
    {UnitField::Staff, "Number of staff:", "Number of staff"},
    {UnitField::Budget, "Annual budget:", "Annual budget"},
    {UnitField::Expenses, "Expenses:", "Expenses"},
    {UnitField::Income, "Income:", "Income"},
    {UnitField::Loss, "Loss:", "Loss"},
    {UnitField::Description, "Description:", "Description"},
    {UnitField::KeyAchievements, "Key Achievements:", "Key Achievements"},
}};

// Field texts are stored in display order, so the table above must list the enumeration in its own order.
constexpr bool fieldsInDisplayOrder() {
    for (size_t position = 0; position < UNIT_FIELDS.size(); ++position) {
        if (static_cast<size_t>(UNIT_FIELDS[position].field) != position) {
            return false;
        }
    }
    return true;
}
static_assert(fieldsInDisplayOrder(), "UNIT_FIELDS lists the fields in the order of UnitField");

// The texts of a unit's fields, read by field name.
class UnitFieldTexts {
  public:
    std::string& operator[](UnitField field) { return texts[static_cast<size_t>(field)]; }
    const std::string& operator[](UnitField field) const { return texts[static_cast<size_t>(field)]; }

  private:
    std::array<std::string, UNIT_FIELD_COUNT> texts;
};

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
