/*
 * Checks how a unit becomes the texts of its rows. Each case builds nodes through Units, asks
 * unitFieldTexts for the whole set at once and looks up single texts by UnitField. UNIT_FIELDS
 * supplies the labels and the row order, so the tests walk that table instead of repeating it. The
 * texts draw on three sources: the node's own id, its details and its parent link.
 */
#include "model/UnitFields.h"
#include "panels/PanelTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(UnitFields, HeadersAreTheLabelsWithoutTheirColon) {
    for (const UnitFieldName& field : UNIT_FIELDS) {
        SCOPED_TRACE(field.label);
        std::string label = field.label;
        // Stops here on a label without a colon, because the substr below would cut off a real
        // letter and report a misleading second failure.
        ASSERT_EQ(label.back(), ':');
        EXPECT_EQ(label.substr(0, label.size() - 1), field.header);
    }
}

TEST(UnitFields, MoneyIsTruncatedTowardZeroWithDollarOnlyWhenAsked) {
    struct Case {
        float money;
        const char* plain;
        const char* withDollar;
    };
    // -20.7 gives -20, not -21, and -0.5 gives 0 without a leftover minus sign. 3e9 is exact as a
    // float, so its digits can be compared one for one.
    const Case cases[] = {
        {1234.99f, "1234", "1234$"},
        {-0.5f, "0", "0$"},
        {-20.7f, "-20", "-20$"},
        {0.0f, "0", "0$"},
        {3e9f, "3000000000", "3000000000$"}, // beyond 32 bits: the whole number as it is, not wrapped
        {-3e9f, "-3000000000", "-3000000000$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain);
        Units units;
        Node& unit = units.add(1, "Unit");
        unit.details->budget = c.money;
        unit.details->expenses = c.money;
        unit.details->income = c.money;
        unit.details->loss = c.money;
        const UnitFieldTexts plain = unitFieldTexts(unit, DollarSign::Omit);
        const UnitFieldTexts withDollar = unitFieldTexts(unit, DollarSign::Append);
        for (UnitField field : {UnitField::Budget, UnitField::Expenses, UnitField::Income, UnitField::Loss}) {
            EXPECT_EQ(plain[field], c.plain);
            EXPECT_EQ(withDollar[field], c.withDollar);
        }
    }
}

TEST(UnitFields, EveryFieldLandsInItsRowAsStored) {
    Units units;
    Node& parent = units.add(1, "Parent Org");
    // Units::add casts this id to a signed number for the node, where it becomes -1, but keeps it
    // unsigned in the details. The expected 4294967295 can therefore come only from the details.
    Node& unit = units.add(4294967295u, "Name %s%n");
    parent.addChild(&unit);
    UnitDetails& details = *unit.details;
    details.head = "Jane Roe";
    details.staff = 4000000000u;
    details.budget = 10.0f;
    details.expenses = 20.0f;
    details.income = 30.0f;
    details.loss = 40.0f;
    details.description = "desc_word";
    details.keyAchievements = "key%d";

    // Entry n is compared with row n of UNIT_FIELDS, so moving a row in that table means moving
    // its text here.
    const std::string expected[UNIT_FIELD_COUNT] = {"4294967295", "Name %s%n", "Jane Roe", "Parent Org",
                                                    "4000000000", "10$",       "20$",      "30$",
                                                    "40$",        "desc_word", "key%d"};
    const UnitFieldTexts texts = unitFieldTexts(unit, DollarSign::Append);
    for (size_t position = 0; position < UNIT_FIELDS.size(); ++position) {
        EXPECT_EQ(texts[UNIT_FIELDS[position].field], expected[position]) << UNIT_FIELDS[position].label;
    }
}

TEST(UnitFields, HeadOrganizationFollowsTheParentLink) {
    Units units;
    Node& orphan = units.add(1, "Orphan");
    EXPECT_EQ(unitFieldTexts(orphan, DollarSign::Omit)[UnitField::HeadOrganization], "0");

    // A parent without details has no name to give, so the text is empty; "0" is kept for a unit
    // with no parent at all.
    Node& parentWithoutDetails = units.addWithoutDetails(2);
    Node& child = units.add(3, "Child");
    parentWithoutDetails.addChild(&child);
    EXPECT_EQ(unitFieldTexts(child, DollarSign::Omit)[UnitField::HeadOrganization], "");
}

TEST(UnitFields, UnitWithoutDetailsShowsItsIdentifierAndEmptyValues) {
    Units units;
    Node& bare = units.addWithoutDetails(42);
    const UnitFieldTexts texts = unitFieldTexts(bare, DollarSign::Append);
    EXPECT_EQ(texts[UnitField::Id], "42");
    EXPECT_EQ(texts[UnitField::HeadOrganization], "0");
    for (const UnitFieldName& field : UNIT_FIELDS) {
        if (field.field != UnitField::Id && field.field != UnitField::HeadOrganization) {
            EXPECT_EQ(texts[field.field], "") << field.label;
        }
    }
}
