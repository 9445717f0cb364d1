/*
 * Covers the unit filter from its number parser and comparison up to the window worked by mouse.
 * The fixture holds five units, a panel, a selection and a camera; drawing the window or calling
 * runFilter yields PanelRequests, and applyPanelRequests carries them out. Tests that look at
 * colours or the camera therefore go through drawWindow() or filter(). Mouse tests find items by
 * their Dear ImGui id, so the window must have been drawn before the first click.
 */
#include "panels/FilterWindow.h"
#include "PanelTestSupport.h"
#include "app/FrameRequests.h"
#include "model/Selection.h"
#include "model/UnitTree.h"
#include "scene/OrbitCamera.h"
#include "scene/SpherePainting.h"
#include "support/IrrlichtFixture.h"

#include <gtest/gtest.h>

#include <cstring>

using irr::scene::ISceneNode;
using irr::video::ITexture;

// Leading blanks, one sign and leading zeros are accepted. Anything after the digits, even a
// blank, makes the text invalid.
TEST(IsValidInteger, AcceptsOneSigned32BitDecimalAndNothingElse) {
    struct Case {
        const char* text;
        bool valid;
        int32_t value;
    };
    // The range is tried on both sides of each limit, such as 2147483647 and 2147483648. The
    // smallest value is written as a subtraction because 2147483648 alone does not fit a 32-bit
    // int.
    const Case cases[] = {
        {"12", true, 12},
        {"+12", true, 12},
        {"-12", true, -12},
        {" 7", true, 7},
        {"\t -0", true, 0},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"0000000000002147483647", true, 2147483647},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"99999999999999999999", false, 0},
        {"12.5", false, 0},
        {"1+2", false, 0},
        {"--5", false, 0},
        {"+", false, 0},
        {"-", false, 0},
        {"", false, 0},
        {"7 ", false, 0},
        {"+ 7", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        // A refused text must leave the output untouched, so a number that no case expects is
        // planted first.
        int32_t value = 555;
        EXPECT_EQ(isValidInteger(c.text, value), c.valid);
        EXPECT_EQ(value, c.valid ? c.value : 555);
    }
}

TEST(UnitMatches, EachFieldAndCondition) {
    UnitDetails details;
    // The fractions expose a comparison that truncates: 100.5 must not equal 100, and -20.7 must
    // be less than -20. 16777216 is 2 to the 24th, from where a float can no longer hold every
    // whole number.
    details.budget = 100.0f;
    details.expenses = 100.5f;
    details.income = -20.7f;
    details.loss = 16777216.0f;
    details.staff = 10;
    UnitDetails hugeStaff;
    hugeStaff.staff = 4294967295u;

    // These are the field numbers unitMatches takes, and they also index FILTER_FIELD_LABELS, so
    // their order has to follow that table.
    enum { BUDGET, EXPENSES, INCOME, LOSS, STAFF };
    struct Case {
        const UnitDetails& unit;
        int field;
        int condition;
        int32_t value;
        bool match;
    };
    const Case cases[] = {
        {details, BUDGET, CONDITION_EQUAL, 100, true},
        {details, BUDGET, CONDITION_GREATER, 100, false},
        {details, BUDGET, CONDITION_LESS, 101, true},
        {details, EXPENSES, CONDITION_EQUAL, 100, false},
        {details, EXPENSES, CONDITION_GREATER, 100, true},
        {details, EXPENSES, CONDITION_LESS, 100, false},
        {details, INCOME, CONDITION_EQUAL, -20, false},
        {details, INCOME, CONDITION_LESS, -20, true},
        {details, INCOME, CONDITION_GREATER, -21, true},
        // 16777217 becomes the float 16777216 before comparing.
        {details, LOSS, CONDITION_EQUAL, 16777217, true},
        {details, LOSS, CONDITION_GREATER, 16777215, true},
        {details, STAFF, CONDITION_GREATER, 10, false},
        {details, STAFF, CONDITION_GREATER, 9, true},
        {details, STAFF, CONDITION_EQUAL, 10, true},
        {details, STAFF, CONDITION_LESS, 11, true},
        {details, STAFF, CONDITION_LESS, 10, false},
        // Staff's 32 bits read as a signed integer.
        {hugeStaff, STAFF, CONDITION_LESS, 0, true},
        {hugeStaff, STAFF, CONDITION_EQUAL, -1, true},
        {hugeStaff, STAFF, CONDITION_GREATER, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(FILTER_FIELD_LABELS[c.field]) + " " + std::to_string(c.condition) + " " +
                     std::to_string(c.value));
        EXPECT_EQ(unitMatches(c.unit, c.field, c.condition, c.value), c.match);
    }
}

class FilterWindowTest : public IrrlichtFixture {
  protected:
    void SetUp() override {
        // Has to run first: the textures need the driver and the spheres need the scene manager.
        IrrlichtFixture::SetUp();
        textures = createColourTextures(driver);
        selection = std::make_unique<Selection>();
        addUnit("%s%n", 100.0f, 5);
        addUnit("Second", 100.5f, 10);
        addUnit("Third", 100.0f, 11);
        // Neither a unit without details nor one without a sphere can match or be painted.
        Node& bare = units.addWithoutDetails(90);
        bare.sceneNode = smgr->addSphereSceneNode();
        // Starts in the hover colour like the other spheres, so a sphere the filter passes over
        // can be told from one it repaints plain.
        paintSphere(bare.sceneNode, textures.HoverTexture);
        units.add(91, "Unplaced").details->budget = 100.0f;
        table = units.table();
        // The tree points into the table's storage and keeps its own count, so both have to be set
        // again whenever the table is rebuilt.
        tree.nodes = table.data();
        tree.count = static_cast<uint32_t>(table.size());
    }

    Node& addUnit(const char* name, float budget, uint32_t staff) {
        // Ids follow the number of units so far: 1 to 3 in SetUp, and from 6 on for units a test
        // adds later, as the two special ones have been added by then.
        Node& unit = units.add(static_cast<uint32_t>(units.nodes.size() + 1), name);
        unit.details->budget = budget;
        unit.details->staff = staff;
        unit.sceneNode = smgr->addSphereSceneNode();
        paintSphere(unit.sceneNode, textures.HoverTexture);
        return unit;
    }
    Node& unit(int index) { return *units.nodes[index]; }
    static ITexture* textureOf(const Node& node) { return node.sceneNode->getMaterial(0).getTexture(0); }
    std::vector<Node*> selected() const { return selection->units; }

    // DrawFilterWindow is given neither textures nor camera. Colours and camera change when its
    // requests are applied, here still within the same frame.
    void drawWindow() { applyPanelRequests(DrawFilterWindow(panel, *selection, tree), targets()); }
    RequestTargets targets() {
        RequestTargets targets;
        targets.textures = &textures;
        targets.camera = &camera;
        return targets;
    }
    // Runs the filter without drawing the window. Tests set panel.value directly for this, not the
    // typed text.
    void filter() {
        PanelRequests requests;
        runFilter(panel, *selection, tree, requests);
        applyPanelRequests(requests, targets());
    }
    std::string draw() {
        return harness.frame([&] { drawWindow(); });
    }
    // Clicks the item whose id is `id`, found by sweeping the mouse over the window.
    void clickItem(const char* windowName, ImGuiID id) {
        // The search itself draws a frame for every point it tries, so whatever a test sets up has
        // to hold over many frames, not just the next one.
        const ImVec2 at = locateItem(harness, windowName, id, [&] { drawWindow(); });
        // A failed ASSERT leaves only this helper; the calling test is marked as failed but
        // carries on.
        ASSERT_GE(at.x, 0.0f) << "item not found in " << windowName;
        harness.click(at, [&] { drawWindow(); });
    }
    ImGuiID topLevelId(const char* label) const { return ImGuiHarness::findWindow("Filter")->GetID(label); }
    // Id of an item inside the Results entry of selection index `entry`.
    ImGuiID entryItemId(int entry, const char* label) const {
        // Rebuilds the id the way the id stack does: child window, pushed entry index, tree node,
        // then the label inside it. The child window is found only after Results has been opened
        // and drawn. A null label gives the tree node itself, which is what a test clicks to open
        // the entry.
        const ImGuiWindow* results = findChildWindow("Filter", "filt1");
        const ImGuiID treeNode = idUnder(idUnder(results->ID, entry), "unit");
        return label ? idUnder(treeNode, label) : treeNode;
    }
    void setValue(const char* text) { std::strcpy(panel.valueText, text); }
    void openWithValue(const char* text, int condition) {
        panel.open = true;
        panel.condition = condition;
        setValue(text);
        // The window must exist before it can be moved or sized by name, hence this first draw.
        // The one at the end lays the content out at the new size before a test sweeps for items.
        draw();
        // Room for two open Results entries and the "Drop" button below them.
        ImGui::SetWindowPos("Filter", ImVec2(0.0f, 0.0f));
        ImGui::SetWindowSize("Filter", ImVec2(500.0f, 1000.0f));
        draw();
    }

    ColourTextures textures;
    std::unique_ptr<Selection> selection;
    Units units;
    std::vector<Node*> table;
    UnitTree tree;
    OrbitCamera camera;
    FilterPanel panel;
    ImGuiHarness harness{ImVec2(1280.0f, 1000.0f)};
};

TEST_F(FilterWindowTest, FilterSelectsMatchesInTableOrderAndPaintsEverySphere) {
    // Selected beforehand to show that a run replaces the selection instead of adding to it: this
    // unit's budget of 100.5 does not equal 100.
    selection->append(&unit(1));
    panel.fieldIndex = 0;
    panel.condition = CONDITION_EQUAL;
    panel.value = 100;
    filter();

    EXPECT_EQ(selected(), (std::vector<Node*>{&unit(0), &unit(2)}));
    EXPECT_TRUE(panel.resultsShown);
    EXPECT_EQ(textureOf(unit(0)), textures.SelectedTexture);
    EXPECT_EQ(textureOf(unit(1)), textures.PlainTexture);
    EXPECT_EQ(textureOf(unit(2)), textures.SelectedTexture);
    // The sphere of the unit without details is left out of the repainting too, and keeps its
    // hover colour.
    EXPECT_EQ(textureOf(unit(3)), textures.HoverTexture);

    // Field 4 is the staff: of 5, 10 and 11 only 11 is greater than 10.
    panel.fieldIndex = 4;
    panel.condition = CONDITION_GREATER;
    panel.value = 10;
    filter();
    EXPECT_EQ(selected(), std::vector<Node*>{&unit(2)});
    EXPECT_EQ(textureOf(unit(0)), textures.PlainTexture);

    // No staff reaches 1000. A run without matches still empties the old selection and turns its
    // spheres plain.
    panel.value = 1000;
    filter();
    EXPECT_TRUE(selection->empty());
    EXPECT_FALSE(panel.resultsShown);
    for (int index : {0, 1, 2}) {
        EXPECT_EQ(textureOf(unit(index)), textures.PlainTexture);
    }
}

TEST_F(FilterWindowTest, AnEmptyValueIsNoFilterYetAndLeavesTheSelectionAlone) {
    // An empty text differs from an invalid one: both hide the Filter button, but only the invalid
    // one costs the user the selection. AddToSelection also paints the sphere, so the colour can
    // be checked along with the list.
    AddToSelection(*selection, &unit(1), textures);
    panel.open = true;
    draw();
    const std::string text = draw();
    EXPECT_FALSE(contains(text, "Please enter a valid value")) << text;
    EXPECT_FALSE(contains(text, "[ Filter ]")) << text;
    EXPECT_TRUE(contains(text, "Type a value to filter by")) << text;
    EXPECT_TRUE(contains(text, "[ Drop ]")) << text;
    EXPECT_EQ(selected(), std::vector<Node*>{&unit(1)});
    EXPECT_EQ(textureOf(unit(1)), textures.SelectedTexture);
}

TEST_F(FilterWindowTest, InvalidValueAsksForOneAndClearsTheSelectionWithItsColours) {
    for (const char* invalid : {"-", "12.5", "2147483648"}) {
        SCOPED_TRACE(invalid);
        // Selected again on every turn, because the previous invalid value has emptied the
        // selection.
        AddToSelection(*selection, &unit(1), textures);
        panel.open = true;
        setValue(invalid);
        const std::string text = draw();
        EXPECT_TRUE(contains(text, "Please enter a valid value")) << text;
        EXPECT_TRUE(contains(text, "Choose condition")) << text;
        EXPECT_FALSE(contains(text, "[ Filter ]")) << text;
        EXPECT_FALSE(contains(text, "Drop")) << text;
        EXPECT_TRUE(selection->empty());
        EXPECT_EQ(textureOf(unit(1)), textures.PlainTexture);

        // It keeps emptying the selection every frame.
        AddToSelection(*selection, &unit(0), textures);
        EXPECT_TRUE(contains(draw(), "Please enter a valid value"));
        EXPECT_TRUE(selection->empty());
    }
}

TEST_F(FilterWindowTest, ARunThatMatchesNothingSaysSoUntilTheQuestionChanges) {
    // The largest budget is 100.5, so nothing can exceed 100000.
    openWithValue("100000", CONDITION_GREATER);
    EXPECT_FALSE(contains(draw(), "No units match"));
    clickItem("Filter", topLevelId("Filter"));
    EXPECT_TRUE(selection->empty());
    EXPECT_TRUE(contains(draw(), "No units match"));

    // First another condition, then another text, both without pressing Filter: the old answer
    // must not stand beside a question it was not given for.
    panel.condition = CONDITION_LESS;
    EXPECT_FALSE(contains(draw(), "No units match"));
    panel.condition = CONDITION_GREATER;
    setValue("1000000");
    EXPECT_FALSE(contains(draw(), "No units match"));

    setValue("100");
    clickItem("Filter", topLevelId("Filter"));
    EXPECT_FALSE(selection->empty());
    EXPECT_FALSE(contains(draw(), "No units match"));
}

TEST_F(FilterWindowTest, FirstOpensWithRoomForEightResultsAboveDrop) {
    // Together with units 0 and 2 these make fourteen units with a budget of exactly 100, enough
    // to overflow the eight rows.
    for (int extra = 0; extra < 12; ++extra) {
        addUnit("More", 100.0f, 1);
    }
    // The table is a copy of the pointers taken in SetUp, so the new units stay unknown to the
    // tree until it is rebuilt.
    table = units.table();
    tree.nodes = table.data();
    tree.count = static_cast<uint32_t>(table.size());
    // Opened by hand because openWithValue would force a size, and this test is about the size the
    // window picks for itself.
    panel.open = true;
    setValue("100");
    panel.condition = CONDITION_EQUAL;
    draw();
    draw();
    clickItem("Filter", topLevelId("Filter"));
    clickItem("Filter", topLevelId("Results"));
    draw();

    const ImGuiWindow* window = ImGuiHarness::findWindow("Filter");
    const ImGuiWindow* results = findChildWindow("Filter", "filt1");
    ASSERT_NE(results, nullptr);
    EXPECT_GE(results->Size.y, 8.0f * ImGui::GetFrameHeightWithSpacing());
    // The harness display is 1000 high, so this limit is stricter than merely staying on the
    // display.
    EXPECT_LE(window->Pos.y + window->Size.y, 603.0f);
    EXPECT_GT(results->ScrollMax.y, 0.0f) << "the rest of the fourteen entries scroll";
    EXPECT_TRUE(contains(draw(), "[ Drop ]"));
}

TEST_F(FilterWindowTest, ClosedTabsComeBackWhenTheWindowOpensAgain) {
    panel.open = true;
    draw();
    // -1 marks the place of a closed tab, so fields 0, 2 and 4 are closed here and no field is
    // chosen for comparing.
    panel.fieldOrder = {3, -1, 1, -1, -1};
    panel.fieldIndex = -1;
    draw();
    EXPECT_EQ(panel.fieldOrder, (std::array<int, FILTER_FIELD_COUNT>{3, -1, 1, -1, -1}))
        << "closed for good while the window stays open";

    panel.open = false;
    // This draw is needed: the window code can notice that it was closed only if it runs once
    // while open is false.
    draw();
    panel.open = true;
    draw();
    // Tabs that were still open keep their places and the missing fields fill the gaps in rising
    // order, so {3, -1, 1, -1, -1} becomes {3, 0, 1, 2, 4}. The first tab, field 3, becomes the
    // compared one.
    EXPECT_EQ(panel.fieldOrder, (std::array<int, FILTER_FIELD_COUNT>{3, 0, 1, 2, 4}));
    EXPECT_EQ(panel.fieldIndex, 3);
}

TEST_F(FilterWindowTest, TypedValueKeepsOnlyDecimalCharacters) {
    panel.open = true;
    draw();
    draw();
    clickItem("Filter", topLevelId("Input value"));
    // Characters are sifted one by one: blank, letter and tab are dropped, while the minus passes
    // even where it makes no number. Judging the whole text is left to a later step.
    harness.typed = "1 2a\t-";
    draw();
    EXPECT_STREQ(panel.valueText, "12-");
}

TEST_F(FilterWindowTest, FilterButtonResultsGoToAndDrop) {
    openWithValue("100", CONDITION_EQUAL);
    clickItem("Filter", topLevelId("Filter"));
    ASSERT_EQ(selected(), (std::vector<Node*>{&unit(0), &unit(2)}));
    EXPECT_EQ(textureOf(unit(1)), textures.PlainTexture);

    clickItem("Filter", topLevelId("Results"));
    // Entries are numbered by their place in the selection, so entry 0 is unit 0 but entry 1 is
    // unit 2.
    clickItem("Filter", entryItemId(0, nullptr));
    clickItem("Filter", entryItemId(1, nullptr));
    const std::string text = draw();
    EXPECT_TRUE(contains(text, "%s%n")) << text;
    // The line break right after the number shows that no dollar sign follows it in this window.
    EXPECT_TRUE(contains(text, "Annual budget: 100\n")) << text;
    EXPECT_TRUE(contains(text, "Head organization: 0\n")) << text;

    // Both open entries share the highlighted row.
    clickItem("Filter", entryItemId(1, "Loss:"));
    // Counted from zero in the order of the unit's rows: the identifier is 0, the staff 4, the
    // budget 5 and the loss 8.
    EXPECT_EQ(panel.selectedRow, 8);

    clickItem("Filter", entryItemId(1, "GoTo"));
    EXPECT_EQ(camera.FocusSphere, unit(2).sceneNode);
    EXPECT_TRUE(camera.flying);

    clickItem("Filter", topLevelId("Drop"));
    EXPECT_TRUE(selection->empty());
    EXPECT_FALSE(panel.resultsShown);
    EXPECT_EQ(textureOf(unit(0)), textures.PlainTexture);
    EXPECT_EQ(textureOf(unit(2)), textures.PlainTexture);
    EXPECT_FALSE(contains(draw(), "Results"));
}

TEST_F(FilterWindowTest, ResultsFollowTheSelectionNotTheLastFilter) {
    openWithValue("100", CONDITION_EQUAL);
    clickItem("Filter", topLevelId("Filter"));
    EXPECT_TRUE(contains(draw(), "Results"));
    // Emptied without the panel being told, so the list has to look at the selection itself on
    // every draw.
    selection->clear();
    EXPECT_FALSE(contains(draw(), "Results"));
}

TEST_F(FilterWindowTest, WithEveryTabClosedThereIsNoFilterButton) {
    openWithValue("100", CONDITION_EQUAL);
    clickItem("Filter", topLevelId("Filter"));
    // With no field to compare a run makes no sense, but the earlier matches must stay within
    // reach, so only the Filter button goes.
    panel.fieldOrder = {-1, -1, -1, -1, -1};
    panel.fieldIndex = -1;
    const std::string text = draw();
    EXPECT_FALSE(contains(text, "[ Filter ]")) << text;
    EXPECT_TRUE(contains(text, "Choose condition")) << text;
    EXPECT_TRUE(contains(text, "Results")) << text;
    EXPECT_TRUE(contains(text, "[ Drop ]")) << text;
}

TEST_F(FilterWindowTest, ClickedTabIsTheComparedField) {
    openWithValue("10", CONDITION_GREATER);
    const auto drawn = [&] { drawWindow(); };
    const ImGuiID windowId = ImGuiHarness::findWindow("Filter")->ID;
    // A tab's id hangs on its field number, 0 for Budget and 4 for Staff, and not on its place in
    // the row.
    const ImVec2 budgetTab = locateItem(harness, "Filter", idUnder(idUnder(windowId, 0), "Budget"), drawn);
    ASSERT_GE(budgetTab.x, 0.0f);
    // locateItem sweeps only two columns near the left edge, which is enough for the first tab.
    // Its height then gives the line on which to look for a tab further right.
    const ImVec2 staffTab =
        locateItemOnLine(harness, "Filter", budgetTab.y, idUnder(idUnder(windowId, 4), "Staff"), drawn);
    ASSERT_GE(staffTab.x, 0.0f);
    harness.click(staffTab, drawn);
    EXPECT_EQ(panel.fieldIndex, 4);

    // Only the third unit has more than 10 staff. Had Budget remained the compared field, all
    // three ordinary units would have matched.
    clickItem("Filter", topLevelId("Filter"));
    EXPECT_EQ(selected(), std::vector<Node*>{&unit(2)});
}

TEST_F(FilterWindowTest, ResultsOfUnitsWithoutSphereOrDetailsShowEmptyValuesAndGoNowhere) {
    openWithValue("100", CONDITION_EQUAL);
    // Selected by hand, since a filter run never picks these two. Entry 0 is the unit without a
    // sphere and entry 1 the one without details.
    selection->append(&unit(4));
    selection->append(&unit(3));
    panel.resultsShown = true;
    draw();
    clickItem("Filter", topLevelId("Results"));
    clickItem("Filter", entryItemId(0, nullptr));
    clickItem("Filter", entryItemId(1, nullptr));
    const std::string text = draw();
    EXPECT_TRUE(contains(text, "Name: Unplaced\n")) << text;
    // The unit without details shows its identifier and no values.
    EXPECT_TRUE(contains(text, "Unit ID: 90\n")) << text;
    EXPECT_TRUE(contains(text, "Number of staff:\n")) << text;

    clickItem("Filter", entryItemId(0, "GoTo"));
    EXPECT_EQ(camera.FocusSphere, nullptr);
    EXPECT_FALSE(camera.flying);
}
