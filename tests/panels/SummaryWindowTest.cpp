/*
 * Draws the summary box in whole ImGui frames and checks the captured text, the figures kept in
 * the feed and the window's geometry. Each fixture frame hands the same feed, selection and
 * multi-unit panel to DrawSummaryWindow, so what one frame computes or measures carries over to
 * the next, and several tests draw twice before they look. The arithmetic of the totals is checked
 * on its own by calling summaryTotals without a frame. Button tests first find the button's
 * position on screen and then click it through the harness.
 */
#include "panels/SummaryWindow.h"
#include "PanelTestSupport.h"
#include "model/Selection.h"
#include "panels/MultiUnitWindow.h"
#include "support/ImGuiHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using SummaryValues = std::array<std::string, SUMMARY_ROW_COUNT>;

// The figures of an empty selection. Its money rows read a bare "0", while a selected unit without
// money gives "0$", so the two states can be told apart.
const SummaryValues ZEROS = {"0", "0", "0", "0", "0", "0"};

// The harness is declared first, so it is built before the state that frames draw from and
// destroyed after it.
class SummaryWindowTest : public ::testing::Test {
  protected:
    // Ids run from 1 in order of adding. The nodes are held through smart pointers, so the
    // returned reference stays good when later units make the container grow.
    Node& addUnit(uint32_t staff, float budget) {
        Node& unit = units.add(static_cast<uint32_t>(units.nodes.size() + 1), "Unit");
        unit.details->staff = staff;
        unit.details->budget = budget;
        return unit;
    }
    // The fields are read when the frame runs, so a test may change screenWidth or the selection
    // between two calls.
    std::string draw() {
        return harness.frame([&] { DrawSummaryWindow(feed, selection, multiUnit, screenWidth); });
    }

    ImGuiHarness harness;
    Selection selection;
    MultiUnitPanel multiUnit;
    SummaryFeed feed;
    Units units;
    float screenWidth = 1080.0f;
};

TEST_F(SummaryWindowTest, FirstFrameHasEmptyValuesThenZeros) {
    std::string text = draw();
    EXPECT_EQ(text, "Summary data\nUnits:\nStaff:\nBudget:\nExpenses:\nIncome:\nLoss:\n");
    text = draw();
    EXPECT_EQ(feed.values, ZEROS);
    // The capture follows the order of drawing: all labels first, then all figures. The first
    // figure therefore lands behind "Loss:", the last label.
    EXPECT_EQ(text, "Summary data\nUnits:\nStaff:\nBudget:\nExpenses:\nIncome:\nLoss: 0\n0\n0\n0\n0\n0\n");
    EXPECT_FALSE(contains(text, "Details"));
}

TEST_F(SummaryWindowTest, TotalsFollowEveryChangeOfTheSelectionFromTheNextFrame) {
    Node& first = addUnit(10, 1500.9f);
    Node& second = addUnit(5, -20.7f);
    Node& third = addUnit(1, 100.0f);
    // Two frames on an empty selection bring the feed to its zeros, so what follows shows that one
    // frame is enough to pick up a change.
    draw();
    draw();

    selection.append(&first);
    selection.append(&second);
    std::string text = draw();
    // 10 + 5 = 15 staff, and 1500 - 20 = 1480 for the budget.
    EXPECT_EQ(feed.values, (SummaryValues{"2", "15", "1480$", "0$", "0$", "0$"}));
    EXPECT_TRUE(contains(text, "2\n15\n1480$\n")) << text;
    EXPECT_TRUE(contains(text, "[ Details ]")) << text;

    // Growing a non-empty selection, and emptying and refilling it within one frame, both show.
    selection.append(&third);
    draw();
    EXPECT_EQ(feed.values[0], "3");
    EXPECT_EQ(feed.values[2], "1580$");
    // The selection is non-empty before and after this pair of calls, so comparing only whether it
    // is empty would miss the change.
    selection.clear();
    selection.append(&third);
    draw();
    EXPECT_EQ(feed.values, (SummaryValues{"1", "1", "100$", "0$", "0$", "0$"}));

    selection.clear();
    text = draw();
    EXPECT_EQ(feed.values, ZEROS);
    EXPECT_FALSE(contains(text, "Details")) << text;
}

TEST_F(SummaryWindowTest, TotalsAreNotRecomputedWhileTheSelectionStaysTheSame) {
    Node& unit = addUnit(3, 50.0f);
    selection.append(&unit);
    draw();
    draw();
    EXPECT_EQ(feed.values[2], "50$");
    // The budget changes behind the selection's back. The feed keeps 50 because only a change of
    // the selection leads to new totals.
    unit.details->budget = 70.0f;
    draw();
    EXPECT_EQ(feed.values[2], "50$");
}

TEST_F(SummaryWindowTest, TotalsOfTruncatedValues) {
    struct Case {
        const char* name;
        std::vector<float> money;
        // Expected in all four money rows, since each unit gets the same amount in every one of
        // them.
        const char* total;
    };
    // Each amount loses its fraction before it is added: 0.6 and 0.6 give 0 + 0 = 0, where adding
    // first would give 1.2 and so 1. A float holds 3e9 exactly, so the large sums can be compared
    // digit by digit.
    const Case cases[] = {
        {"fractions vanish before adding", {0.6f, 0.6f}, "0$"},
        {"positive and negative", {1500.9f, -20.7f}, "1480$"},
        {"negative alone", {-5.0f}, "-5$"},
        {"beyond 32 bits", {3e9f, 3e9f}, "6000000000$"},
        {"below 32 bits", {-3e9f, -3e9f}, "-6000000000$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Units caseUnits;
        Selection caseSelection;
        for (float money : c.money) {
            // Every unit here has id 1, and the count in row 0 must still equal the number of
            // units.
            UnitDetails& details = *caseUnits.add(1, "Unit").details;
            details.budget = money;
            details.expenses = money;
            details.income = money;
            details.loss = money;
            caseSelection.append(caseUnits.nodes.back().get());
        }
        const SummaryValues totals = summaryTotals(caseSelection);
        EXPECT_EQ(totals[0], std::to_string(c.money.size()));
        // Rows 0 and 1 hold the counts of units and staff, so the money rows start at 2.
        for (int row = 2; row < SUMMARY_ROW_COUNT; ++row) {
            EXPECT_EQ(totals[row], c.total) << SUMMARY_LABELS[row];
        }
    }
}

TEST_F(SummaryWindowTest, StaffBeyond32BitsAndUnitsWithoutDetails) {
    // 4000000000 fits an unsigned 32-bit number, but twice that does not. The unit without details
    // counts as one of the three and adds nothing to the other rows.
    selection.append(&addUnit(4000000000u, 1.0f));
    selection.append(&units.addWithoutDetails(9));
    selection.append(&addUnit(4000000000u, 2.0f));
    EXPECT_EQ(summaryTotals(selection), (SummaryValues{"3", "8000000000", "3$", "0$", "0$", "0$"}));
}

TEST_F(SummaryWindowTest, StaysInTheTopRightCorner) {
    // The box is measured, unseen, on its first frame.
    draw();
    draw();
    ImGuiWindow* window = ImGuiHarness::findWindow("dataFeed");
    EXPECT_EQ(window->Pos.x, 1080.0f - 168.0f);
    EXPECT_EQ(window->Pos.y, 22.0f);
    EXPECT_EQ(window->Size.x, 168.0f);
    EXPECT_EQ(window->Size.y, 155.0f);

    // Both the window's place and the screen's width change, and one frame must put the box back
    // at 1280 - 168 = 1112.
    ImGui::SetWindowPos("dataFeed", ImVec2(10.0f, 300.0f));
    screenWidth = 1280.0f;
    draw();
    EXPECT_EQ(window->Pos.x, 1280.0f - 168.0f);
    EXPECT_EQ(window->Pos.y, 22.0f);
}

// Glyphs a window drew, and how many of them reach past the right edge of their clip rectangle, where the
// renderer cuts them (glyphs wholly past it are not drawn at all).
struct Glyphs {
    int drawn = 0;
    int cut = 0;
};

Glyphs glyphsOf(const ImGuiWindow* window) {
    const ImDrawList& list = *window->DrawList;
    const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
    Glyphs glyphs;
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
        // A glyph is two triangles, so its six indices name four corners, two of them twice. The
        // set counts each corner once.
        std::set<unsigned> vertices;
        for (unsigned i = 0; i < cmd.ElemCount; ++i) {
            // Indices are relative to the command's own vertex offset, which matters once a draw
            // list is split into several ranges.
            vertices.insert(cmd.VtxOffset + list.IdxBuffer[static_cast<int>(cmd.IdxOffset + i)]);
        }
        int textVertices = 0;
        for (unsigned v : vertices) {
            const ImDrawVert& vertex = list.VtxBuffer[static_cast<int>(v)];
            // Plain fills take their colour from the font texture's white pixel; glyphs point
            // elsewhere in the texture.
            if (vertex.uv.x == white.x && vertex.uv.y == white.y) {
                continue;
            }
            ++textVertices;
            // ClipRect holds left, top, right and bottom, so z is the right edge.
            if (vertex.pos.x > cmd.ClipRect.z) {
                ++glyphs.cut;
            }
        }
        glyphs.drawn += textVertices / 4;
    }
    return glyphs;
}

// Characters of captured text that are drawn as glyphs; the capture puts a button's label in brackets.
int drawnCharacters(const std::string& text) {
    return static_cast<int>(std::count_if(
        text.begin(), text.end(), [](char c) { return c != ' ' && c != '\n' && c != '[' && c != ']'; }));
}

TEST_F(SummaryWindowTest, TheBoxGrowsLeftToShowLongTotalsWhole) {
    // Shapes drawn with the font texture would pass for glyphs.
    ImGui::GetStyle().AntiAliasedLinesUseTex = false;
    // The expected totals are one unit's figures times MAX_UNITS, 4294967295 x 1000 and 2000000000
    // x 1000, so they change with that limit.
    for (int i = 0; i < MAX_UNITS; ++i) {
        selection.append(&addUnit(4294967295u, 2e9f));
    }
    std::string text;
    // Totals computed on the second frame widen the box on the third and their column on the fourth.
    for (int frame = 0; frame < 4; ++frame) {
        text = draw();
    }
    EXPECT_EQ(feed.values[1], "4294967295000");
    EXPECT_EQ(feed.values[2], "2000000000000$");
    ASSERT_TRUE(contains(text, "4294967295000\n2000000000000$\n")) << text;
    const ImGuiWindow* window = ImGuiHarness::findWindow("dataFeed");
    const Glyphs glyphs = glyphsOf(window);
    // Both checks are needed: a glyph wholly past the edge is missing from the count, and one
    // partly past it shows up as cut.
    EXPECT_EQ(glyphs.drawn, drawnCharacters(text)) << "every character of every figure is drawn";
    EXPECT_EQ(glyphs.cut, 0);
    EXPECT_GT(window->Size.x, 168.0f);
    EXPECT_EQ(window->Pos.x + window->Size.x, screenWidth) << "the right edge stays at the screen's";
    EXPECT_EQ(window->Pos.y, 22.0f);
    EXPECT_EQ(window->Size.y, 155.0f);

    // Back to short totals, the box is as narrow as before.
    selection.clear();
    // The first frame puts in the short figures, and the second fits the box to them.
    draw();
    draw();
    EXPECT_EQ(window->Pos.x, screenWidth - 168.0f);
    EXPECT_EQ(window->Size.x, 168.0f);
}

TEST_F(SummaryWindowTest, DetailsOpensTheTableWithFreshRows) {
    selection.append(&addUnit(1, 1.0f));
    selection.append(&addUnit(2, 2.0f));
    // The table is drawn before the box, so a panel that the button opens appears from the
    // following frame on. The extra frame after the click makes sure of that.
    const auto drawBoth = [&] {
        DrawMultiUnitWindow(multiUnit, selection);
        DrawSummaryWindow(feed, selection, multiUnit, screenWidth);
    };
    harness.frame(drawBoth);
    harness.frame(drawBoth);
    ASSERT_FALSE(multiUnit.open);

    const ImGuiWindow* box = ImGuiHarness::findWindow("dataFeed");
    const ImVec2 details = locateItem(harness, "dataFeed", idUnder(box->ID, "Details"), drawBoth);
    // A negative position means the button was not found, and there is nothing to click.
    ASSERT_GE(details.x, 0.0f);
    harness.click(details, drawBoth);
    EXPECT_TRUE(multiUnit.open);
    harness.frame(drawBoth);
    EXPECT_EQ(multiUnit.rows.size(), 2u);
}

TEST_F(SummaryWindowTest, ClearEmptiesTheSelectionAndAsksToPaintItsFormerMembersPlain) {
    Node& first = addUnit(1, 1.0f);
    Node& second = addUnit(2, 2.0f);
    selection.append(&first);
    selection.append(&second);
    std::vector<SphereRepaint> repainted;
    // The requests are gathered over all frames, because a click takes more than one and only the
    // frame that handles it asks for repainting.
    const auto drawBox = [&] {
        const PanelRequests requests = DrawSummaryWindow(feed, selection, multiUnit, screenWidth);
        repainted.insert(repainted.end(), requests.repaint.begin(), requests.repaint.end());
    };
    harness.frame(drawBox);
    EXPECT_TRUE(contains(harness.frame(drawBox), "[ Details ] [ Clear ]"));

    const ImGuiWindow* box = ImGuiHarness::findWindow("dataFeed");
    const ImVec2 clear = locateItemOnLine(harness, "dataFeed", lastItemPosition("dataFeed").y,
                                          idUnder(box->ID, "Clear"), drawBox);
    ASSERT_GE(clear.x, 0.0f);
    // Drops whatever the frames of the search asked for, so that only the click's requests are
    // counted.
    repainted.clear();
    harness.click(clear, drawBox);

    EXPECT_TRUE(selection.empty());
    ASSERT_EQ(repainted.size(), 2u);
    EXPECT_EQ(repainted[0].unit, &first);
    EXPECT_EQ(repainted[1].unit, &second);
    EXPECT_FALSE(repainted[0].selected || repainted[1].selected);
    harness.frame(drawBox);
    const std::string text = harness.frame(drawBox);
    EXPECT_FALSE(contains(text, "Clear")) << text;
    EXPECT_EQ(feed.values, ZEROS);
}
