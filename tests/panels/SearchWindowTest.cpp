/*
 * Drives the Search window frame by frame with synthetic clicks and keys, then checks the panel's
 * state, the captured text and ImGui's own window data. SearchScreen holds the units, their
 * spheres, the panel and the camera of one test. Units go in first, open() takes a snapshot of
 * their names and draws, and the typing and clicking helpers draw further frames. What the window
 * asks for comes back as requests, which SearchScreen applies to the camera and to
 * shownInUnitData. Units added after a snapshot reach the panel only through refreshNames().
 */
#include "panels/SearchWindow.h"
#include "PanelTestSupport.h"
#include "model/UnitTree.h"
#include "scene/OrbitCamera.h"
#include "support/ImGuiHarness.h"

#include <ISceneNode.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using irr::core::vector3df;

// A scene node that only has a position, standing in for a unit's sphere.
class TestSphere : public irr::scene::ISceneNode {
  public:
    // With neither a parent nor a scene manager the node stands alone, so the given position is
    // also its absolute position.
    explicit TestSphere(const vector3df& position) : ISceneNode(nullptr, nullptr, -1, position) {}
    void render() override {}
    const irr::core::aabbox3df& getBoundingBox() const override { return box; }

  private:
    // Kept as a member because getBoundingBox() returns a reference, which has to outlive the
    // call.
    irr::core::aabbox3df box;
};

// Key codes here are indices into harness.keys, which press() sets and clears.
constexpr int BACKSPACE_KEY = 8;
constexpr int RETURN_KEY = 13;
// The name ImGui gives to its first tooltip window. The suggestions are looked up under it, so
// they have to be drawn as a tooltip.
const char* const SUGGESTION_BOX = "##Tooltip_00";

// Takes a string as the piece because a Cyrillic letter is two bytes in UTF-8, which the fill
// constructor of std::string cannot repeat. Zero times gives an empty string.
std::string repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// The Search window over a small unit table, driven by synthetic clicks and keys.
class SearchScreen {
  public:
    // Clicks of a test follow each other within frames; none of them is meant as a double click. The scan
    // of the names ends within the frame that starts it unless a test sets a smaller budget.
    SearchScreen() {
        ImGui::GetIO().MouseDoubleClickTime = 0.0f;
        panel.scanBudget = ScanBudget::ofNames(SIZE_MAX);
    }

    // Ids count up from 1 with the number of nodes. Tests that call units.add() themselves pass
    // ids such as 90, clear of this range.
    Node& addUnit(const std::string& name, const vector3df& position = vector3df(0.0f, 0.0f, 0.0f)) {
        Node& unit = units.add(static_cast<uint32_t>(units.nodes.size() + 1), name);
        // The vector may move its unique_ptrs as it grows, but the spheres stay where they are, so
        // the raw pointer handed to the unit remains valid.
        spheres.push_back(std::make_unique<TestSphere>(position));
        unit.sceneNode = spheres.back().get();
        return unit;
    }

    // What the "Search" action button does on every press: a fresh snapshot of the names.
    void refreshNames() {
        // The order matters: the tree only points into the table's buffer, so the table is rebuilt
        // before its address and size are taken. The tree must not be used with an older buffer.
        table = units.table();
        tree.nodes = table.data();
        tree.count = static_cast<uint32_t>(table.size());
        panel.refreshUnitNames(tree);
    }

    // The snapshot comes before the first draw, so the window already knows the names in the frame
    // in which it opens.
    void open() {
        refreshNames();
        panel.open = true;
        draw();
    }

    // Plays the part of the window's caller: DrawSearchWindow only returns what it wants done, and
    // the flight and the Unit Data request are carried out here.
    void drawWindow() {
        const PanelRequests requests = DrawSearchWindow(panel, tree);
        if (requests.flyTo != nullptr) {
            FlyToUnit(camera, requests.flyTo);
        }
        // Frames without a request leave the last unit in place, so a test can still check it
        // several frames later.
        if (requests.showInUnitData != nullptr) {
            shownInUnitData = requests.showInUnitData;
        }
    }
    // Draws exactly one frame and returns the text captured in it, so a test can tell what each
    // single frame showed.
    std::string draw() {
        return harness.frame([&] { drawWindow(); });
    }

    // The harness gets the drawing as well, because ImGui works out what was clicked while the
    // widgets are being submitted.
    void click(ImVec2 position) {
        harness.click(position, [&] { drawWindow(); });
    }

    // Focuses the "Enter name" field and types the text there in one frame; returns that frame's text.
    std::string type(const std::string& text) {
        // The field is clicked only if the helpers left it unfocused. Otherwise the text continues
        // at the cursor: type("s") followed by type("a") leaves "sa".
        if (!fieldFocused) {
            click(fieldPosition());
            fieldFocused = true;
        }
        ImGui::GetIO().AddInputCharactersUTF8(text.c_str());
        return draw();
    }

    // Holds the key down for one frame and returns that frame's text.
    std::string press(int key) {
        // Return ends the editing of the field.
        fieldFocused = fieldFocused && key != RETURN_KEY;
        harness.keys[key] = true;
        const std::string text = draw();
        // The release needs a frame of its own. Without it ImGui would see the key as still held,
        // and a second press of the same key would not count as new.
        harness.keys[key] = false;
        draw();
        return text;
    }

    // Near the right end of the text field, the item below the "Search by" combo, so that a click puts the
    // cursor after a short text.
    ImVec2 fieldPosition() const {
        // The window must have been drawn before, as its layout is read from the last frame. From
        // the first item's top the position goes down by one frame height and one spacing, past
        // the combo, and then by half a frame to the field's middle.
        const ImGuiWindow* window = ImGuiHarness::findWindow("Search");
        const float frameHeight = ImGui::GetFrameHeight();
        return ImVec2(window->DC.CursorStartPos.x + window->ItemWidthDefault - 4.0f,
                      window->DC.CursorStartPos.y + frameHeight + ImGui::GetStyle().ItemSpacing.y +
                          frameHeight / 2.0f);
    }

    // The click takes the keyboard away from the field, so the next type() has to click it again.
    void clickSearch() {
        click(lastItemPosition("Search"));
        fieldFocused = false;
    }

    // Rows count from 0 in the order of the matches, so row 1 is the second suggestion.
    void clickSuggestion(int row) {
        click(rowPosition(SUGGESTION_BOX, row));
        fieldFocused = false;
    }

    // ImGui keeps a window's record after the window stops being drawn. Finding the box therefore
    // proves only that it was shown once, and Active tells whether it is still being drawn.
    static bool boxShown() {
        const ImGuiWindow* box = ImGuiHarness::findWindow(SUGGESTION_BOX);
        return box != nullptr && box->Active;
    }

    // Declared first, so it is built before the other members and destroyed after them.
    ImGuiHarness harness;
    Units units;
    // Owns the scene nodes, which the units refer to by raw pointer.
    std::vector<std::unique_ptr<TestSphere>> spheres;
    // Backing store of tree.nodes. It is replaced only in refreshNames(), which points the tree at
    // the new buffer straight away.
    std::vector<Node*> table;
    UnitTree tree;
    OrbitCamera camera;
    const Node* shownInUnitData = nullptr;
    SearchPanel panel;
    // What the helpers believe about the field, not what ImGui reports. A test that moves the
    // focus by other means has to keep this in mind before it calls type().
    bool fieldFocused = false;
};

// Compares with a default-constructed camera, the state in which SearchScreen's own camera starts,
// so this holds only for tests that have not flown anywhere yet.
void expectCameraUntouched(const OrbitCamera& camera) {
    const OrbitCamera initial;
    EXPECT_FALSE(camera.flying);
    EXPECT_EQ(camera.FocusSphere, nullptr);
    EXPECT_EQ(camera.centre, initial.centre);
    EXPECT_EQ(camera.displacement, initial.displacement);
}

TEST(SearchWindowTest, ClosedDrawsNothing) {
    SearchScreen screen;
    screen.addUnit("Sales");
    screen.draw();
    // ImGui creates a window's record on its first Begin, so a null result shows that the closed
    // panel did not even begin the window.
    EXPECT_EQ(ImGuiHarness::findWindow("Search"), nullptr);
}

TEST(SearchWindowTest, FirstOpensTopLeftMovableAndOffersSearchByName) {
    SearchScreen screen;
    screen.addUnit("Sales");
    screen.open();
    const std::string text = screen.draw();

    const ImGuiWindow* window = ImGuiHarness::findWindow("Search");
    EXPECT_EQ(window->Pos.x, 0.0f);
    EXPECT_EQ(window->Pos.y, 22.0f);
    EXPECT_EQ(window->Size.x, 300.0f);
    EXPECT_GE(window->Size.y, 120.0f);
    EXPECT_EQ(window->Flags & (ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoBringToFrontOnFocus), 0);
    // The position is a starting value only. If the window set it in every frame, the next draw
    // would put it back at the top left.
    ImGui::SetWindowPos("Search", ImVec2(400.0f, 300.0f));
    screen.draw();
    EXPECT_EQ(window->Pos.x, 400.0f) << "the user may move it";
    EXPECT_EQ(window->Size.x, 300.0f);
    for (const char* part : {"Search by", "Name", "Enter name", "Search"}) {
        EXPECT_TRUE(contains(text, part)) << part << " in\n" << text;
    }
    // An empty field shows no suggestions.
    EXPECT_FALSE(SearchScreen::boxShown());
    EXPECT_FALSE(contains(text, "No records found"));
}

// A match has to begin at a word's start. "sal" skips "Presales" and "про" skips "Непродажный", so
// Cyrillic letters count as word characters too. The underscore also counts as one, which is why
// "dept" finds nothing in "Sales_Dept".
TEST(SearchWindowTest, SuggestsNamesWhereTheTextBeginsAWordInAnyCase) {
    const std::vector<std::string> names = {"Sales North", "Presales",    "NORTH SALES", "Отдел продаж",
                                            "Продажи",     "Непродажный", "Sales_Dept"};
    struct Case {
        const char* typed;
        std::vector<std::string> suggested;
    };
    const Case cases[] = {
        {"sal", {"Sales North", "NORTH SALES", "Sales_Dept"}},
        {"SAL", {"Sales North", "NORTH SALES", "Sales_Dept"}},
        {"north", {"Sales North", "NORTH SALES"}},
        {"про", {"Отдел продаж", "Продажи"}},
        {"ПРОД", {"Отдел продаж", "Продажи"}},
        {"dept", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SearchScreen screen;
        for (const std::string& name : names) {
            screen.addUnit(name);
        }
        screen.open();
        const std::string text = screen.type(c.typed);

        std::vector<std::string> suggested;
        // Matches are indices into unitNames in ascending order, so the expected lists keep the
        // order in which the names were added.
        for (size_t index : screen.panel.scan.matches) {
            suggested.push_back(screen.panel.unitNames[index].name);
        }
        EXPECT_EQ(suggested, c.suggested);
        for (const std::string& name : c.suggested) {
            EXPECT_TRUE(contains(text, name)) << name << " in\n" << text;
        }
        EXPECT_EQ(screen.panel.noSuggestions, c.suggested.empty());
    }
}

TEST(SearchWindowTest, TypedDotMatchesAnyCharacter) {
    SearchScreen screen;
    for (const char* name : {"Sales", "Seles", "Sяles", "Sles", "Isles"}) {
        screen.addUnit(name);
    }
    screen.open();
    const std::string text = screen.type("s.les");
    // The letter я takes two bytes, yet the dot has to accept it as one character. The line break
    // pins the end of the name in the captured text.
    for (const char* name : {"Sales\n", "Seles\n", "Sяles\n"}) {
        EXPECT_TRUE(contains(text, name)) << name << " in\n" << text;
    }
    // "Sles" is one letter short: the dot must take exactly one character and cannot stand for
    // nothing.
    EXPECT_FALSE(contains(text, "Sles\n")) << text;
    EXPECT_FALSE(contains(text, "Isles")) << text;
}

TEST(SearchWindowTest, ListsEveryMatchWhileTheBoxAsksForFifteenRows) {
    SearchScreen screen;
    for (int i = 1; i <= 20; ++i) {
        // The padding gives the names equal length and keeps one from being part of another, as
        // "Team 1" would be found inside "Team 10".
        screen.addUnit((i < 10 ? "Team 0" : "Team ") + std::to_string(i));
    }
    screen.addUnit("Other");
    screen.open();
    const std::string first = screen.type("team");

    // The first box takes the initial size; later ones the size the previous scan asked for.
    const ImGuiWindow* box = ImGuiHarness::findWindow(SUGGESTION_BOX);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Size.x, 180.0f);
    EXPECT_EQ(box->Size.y, 330.0f);
    // Under the field: its left edge, its bottom.
    const ImVec2 field = screen.fieldPosition();
    EXPECT_EQ(box->Pos.x, ImGuiHarness::findWindow("Search")->DC.CursorStartPos.x);
    // fieldPosition() gives the middle of the field, so half a frame height further down is its
    // bottom edge.
    EXPECT_NEAR(box->Pos.y, field.y + ImGui::GetFrameHeight() / 2.0f, 0.5f);

    const std::string second = screen.draw();
    // The names have 7 characters, yet the box is 22 characters of 9 pixels wide, 198 in all:
    // short matches do not shrink it below that.
    EXPECT_EQ(box->Size.x, 22.0f * 9.0f);
    // Twenty names match, but the height stops at 15 rows of 22 pixels, 330 in all. The other five
    // are reached by scrolling.
    EXPECT_EQ(box->Size.y, 15.0f * 22.0f);
    EXPECT_EQ(screen.panel.suggestionRows, 15);
    // All 20 names are in the text of both frames because text capture makes ImGui draw the rows
    // outside the view too.
    for (const std::string* text : {&first, &second}) {
        for (int i = 1; i <= 20; ++i) {
            const std::string name = (i < 10 ? "Team 0" : "Team ") + std::to_string(i);
            EXPECT_TRUE(contains(*text, name)) << name << " in\n" << *text;
        }
        EXPECT_FALSE(contains(*text, "Other"));
    }
}

// The reference result for the tests with small budgets: the default budget lets type() finish the
// scan in its one frame. The screen is gone on return, so the caller can create its own without
// two harnesses being alive at once.
std::vector<size_t> fullScanMatches(const std::vector<std::string>& names, const std::string& typed) {
    SearchScreen screen;
    for (const std::string& name : names) {
        screen.addUnit(name);
    }
    screen.open();
    screen.type(typed);
    return screen.panel.scan.matches;
}

TEST(SearchWindowTest, ScanSpreadOverFramesShowsProgressAndEndsWithTheMatchesOfAFullScan) {
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::string typed;
    };
    const Case cases[] = {
        {"matches all along",
         {"Sales 0", "Legal 1", "Sales 2", "Legal 3", "Sales 4", "Legal 5", "Sales 6", "Legal 7", "Sales 8",
          "Legal 9"},
         "sal"},
        {"only the last name matches",
         {"Legal 0", "Legal 1", "Legal 2", "Legal 3", "Legal 4", "Sales 5"},
         "sal"},
        {"no name matches", {"Legal 0", "Legal 1", "Legal 2", "Legal 3", "Legal 4"}, "sal"},
    };
    constexpr size_t namesPerFrame = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<size_t> expected = fullScanMatches(c.names, c.typed);
        SearchScreen screen;
        for (const std::string& name : c.names) {
            screen.addUnit(name);
        }
        screen.panel.scanBudget = ScanBudget::ofNames(namesPerFrame);
        screen.open();

        std::string text = screen.type(c.typed);
        // type() draws one frame, so the first two names are done here. With 10 names the loop
        // then sees 2, 4, 6 and 8, and the frame after that finishes. With 5 names it sees 2 and
        // 4, and the last frame has one name left.
        size_t scanned = namesPerFrame;
        for (; scanned < c.names.size(); scanned += namesPerFrame) {
            SCOPED_TRACE(scanned);
            // The box stays up with the matches so far, under a line on the progress.
            EXPECT_TRUE(SearchScreen::boxShown());
            EXPECT_FALSE(screen.panel.noSuggestions);
            EXPECT_EQ(screen.panel.scan.nextName, scanned);
            EXPECT_TRUE(contains(text, "Searching... " + std::to_string(scanned) + " of " +
                                           std::to_string(c.names.size())))
                << text;
            for (size_t index : screen.panel.scan.matches) {
                // A match may only come from the names already passed, so no index reaches the
                // scan position.
                EXPECT_LT(index, scanned);
                EXPECT_TRUE(contains(text, c.names[index])) << text;
            }
            text = screen.draw();
        }
        EXPECT_EQ(screen.panel.scan.matches, expected);
        EXPECT_FALSE(contains(text, "Searching")) << text;
        for (size_t index : expected) {
            EXPECT_TRUE(contains(text, c.names[index])) << text;
        }
        EXPECT_EQ(screen.panel.noSuggestions, expected.empty());
        // Whether the box is shown is checked one frame after the scan's end, since the finishing
        // frame may still have drawn it.
        screen.draw();
        EXPECT_EQ(SearchScreen::boxShown(), !expected.empty());
    }
}

TEST(SearchWindowTest, EditDuringTheScanStartsItOver) {
    std::vector<std::string> names;
    for (int i = 0; i < 10; ++i) {
        // Even indices are "Sales" and odd ones "Support": "s" matches all ten, "sa" only the even
        // ones. The matches therefore reveal which text the scan used.
        names.push_back((i % 2 == 0 ? "Sales " : "Support ") + std::to_string(i));
    }
    const std::vector<size_t> expected = fullScanMatches(names, "sa");
    SearchScreen screen;
    for (const std::string& name : names) {
        screen.addUnit(name);
    }
    screen.panel.scanBudget = ScanBudget::ofNames(3);
    screen.open();
    screen.type("s");
    EXPECT_EQ(screen.panel.scan.matches, (std::vector<size_t>{0, 1, 2}));
    screen.draw();
    // Two frames of three names each. The edit below comes while four names are still waiting.
    ASSERT_EQ(screen.panel.scan.nextName, 6u);

    const std::string text = screen.type("a");
    EXPECT_EQ(screen.panel.scan.typed, "sa");
    // The edit restarts the scan within its own frame: names 0 to 2 are scanned again, and 1, a
    // "Support", drops out. Had the scan gone on from 6, the old matches of "s" would remain.
    EXPECT_EQ(screen.panel.scan.nextName, 3u);
    EXPECT_EQ(screen.panel.scan.matches, (std::vector<size_t>{0, 2}));
    EXPECT_FALSE(contains(text, "Support")) << text;
    // Goes from 3 to 6, 9 and 10, so three more frames finish it.
    while (!screen.panel.scan.finished(screen.panel.unitNames)) {
        screen.draw();
    }
    EXPECT_EQ(screen.panel.scan.matches, expected);

    // New names start it over as well, with the same pattern.
    const void* compiled = screen.panel.scan.pattern.get();
    screen.refreshNames();
    screen.draw();
    // The finished scan stood at 10. A value of 3 shows that it went back to 0 and took one
    // frame's budget.
    EXPECT_EQ(screen.panel.scan.nextName, 3u);
    // The same address means that the pattern was kept, as the text has not changed.
    EXPECT_EQ(screen.panel.scan.pattern.get(), compiled);
}

TEST(SearchWindowTest, LongNamesAreDrawnCut) {
    SearchScreen screen;
    const std::string longLatin = "Long " + std::string(64 * 1024, 'n');
    const std::string longCyrillic = "Long " + repeated("д", 32 * 1024);
    screen.addUnit(longLatin);
    screen.addUnit(longCyrillic);
    screen.open();
    screen.type("long");
    const std::string text = screen.draw();

    ASSERT_EQ(screen.panel.scan.matches.size(), 2u);
    // Each shows as its first 256 bytes, whole characters only.
    EXPECT_TRUE(contains(text, longLatin.substr(0, 256) + "\n")) << text;
    EXPECT_FALSE(contains(text, longLatin.substr(0, 257))) << text;
    // "Long " takes 5 bytes, leaving 251 of the 256, an odd number. 125 two-byte letters fill 250
    // of them, and the last byte stays unused rather than holding half a letter.
    EXPECT_TRUE(contains(text, longCyrillic.substr(0, 255) + "\n")) << text;
    // Two cut rows come to about 511 bytes, so the limit leaves room for the window's own labels
    // but not for a full name.
    EXPECT_LT(text.size(), 1000u);
    // The Latin row is the longest, and the width follows its cut length, not the 65541 bytes of
    // the name.
    EXPECT_EQ(screen.panel.suggestionWidthChars, 256);
}

TEST(SearchWindowTest, RowsOutOfViewAreNotDrawn) {
    // Vertices in the box of a frame drawn without text capture, which would make every row drawn.
    auto boxVertices = [](int matchingNames) {
        SearchScreen screen;
        for (int i = 0; i < matchingNames; ++i) {
            // Counting from 1000 gives each name four digits, so every row has the same number of
            // glyphs and equal rows produce equal vertices.
            screen.addUnit("Team " + std::to_string(1000 + i));
        }
        screen.open();
        screen.type("team");
        screen.harness.beginFrame();
        // Has to come after beginFrame(), which starts the text capture, and before the window is
        // drawn. With the capture running, 1000 names would yield far more vertices than 40.
        ImGui::LogFinish();
        DrawSearchWindow(screen.panel, screen.tree);
        screen.harness.endFrame();
        const ImGuiWindow* box = ImGuiHarness::findWindow(SUGGESTION_BOX);
        // The box still lists every match.
        EXPECT_GE(box->ContentSize.y, (matchingNames - 1) * ImGui::GetTextLineHeightWithSpacing());
        return box->DrawList->VtxBuffer.Size;
    };
    // Both fill more than the box.
    EXPECT_EQ(boxVertices(1000), boxVertices(40));
}

TEST(SearchWindowTest, BoxWidthFollowsTheLongestMatch) {
    SearchScreen screen;
    screen.addUnit("Logistics and Warehousing Department");
    screen.addUnit("Legal");
    screen.open();
    screen.type("l");
    // The box takes the size that the previous frame's scan asked for, so the fitted size shows
    // one frame after the typing.
    screen.draw();
    // "Logistics and Warehousing Department" has 36 characters, above the 22 that shorter matches
    // get, so the width is 36 times 9, or 324.
    EXPECT_EQ(ImGuiHarness::findWindow(SUGGESTION_BOX)->Size.x, 36.0f * 9.0f);
    EXPECT_EQ(ImGuiHarness::findWindow(SUGGESTION_BOX)->Size.y, 2.0f * 22.0f);
}

TEST(SearchWindowTest, ScanWithoutMatchHidesTheBoxUntilTheTextIsEdited) {
    SearchScreen screen;
    screen.addUnit("Sales");
    screen.open();
    screen.type("q");
    EXPECT_TRUE(screen.panel.noSuggestions);

    // New names that would match do not bring the box back: only an edit does.
    screen.addUnit("Quarry");
    // Puts "Quarry" into the panel's names, so the box below stays hidden because of the earlier
    // result and not because the name is unknown.
    screen.refreshNames();
    for (int frame = 0; frame < 3; ++frame) {
        const std::string text = screen.draw();
        EXPECT_FALSE(SearchScreen::boxShown());
        EXPECT_FALSE(contains(text, "Quarry"));
    }

    // The field now holds "qu", which "Quarry" matches. The edit clears noSuggestions and starts a
    // new scan.
    const std::string text = screen.type("u");
    EXPECT_TRUE(SearchScreen::boxShown());
    EXPECT_TRUE(contains(text, "Quarry")) << text;
}

TEST(SearchWindowTest, PatternIsCompiledOnlyWhenTheTextChanges) {
    SearchScreen screen;
    screen.addUnit("Sales");
    screen.open();
    screen.type("s");
    const void* compiled = screen.panel.scan.pattern.get();
    ASSERT_NE(compiled, nullptr);
    screen.draw();
    EXPECT_EQ(screen.panel.scan.pattern.get(), compiled);
    screen.type("a");
    EXPECT_NE(screen.panel.scan.pattern.get(), compiled);
}

TEST(SearchWindowTest, RefreshedNamesAreScannedAgainWithoutAnEdit) {
    SearchScreen screen;
    screen.addUnit("Sales North");
    screen.addUnit("Sales South");
    screen.open();
    screen.type("sales");
    ASSERT_EQ(screen.panel.scan.matches.size(), 2u);

    // Fewer names than the last scan listed: the box must not read past them.
    screen.units.nodes.pop_back();
    // Has to run before the next draw: until then the table still holds a pointer to the node just
    // removed.
    screen.refreshNames();
    const std::string text = screen.draw();
    EXPECT_TRUE(contains(text, "Sales North")) << text;
    EXPECT_FALSE(contains(text, "Sales South")) << text;
}

TEST(SearchWindowTest, ClickedSuggestionFillsTheFieldAndMovesNothing) {
    SearchScreen screen;
    screen.addUnit("Sales North", vector3df(10.0f, 0.0f, 0.0f));
    Node& south = screen.addUnit("Sales South", vector3df(20.0f, 0.0f, 0.0f));
    screen.open();
    screen.type("sales");
    ASSERT_TRUE(SearchScreen::boxShown());

    screen.clickSuggestion(1);
    EXPECT_STREQ(screen.panel.nameText, "Sales South");
    EXPECT_EQ(screen.panel.suggestionIndex, 1);
    screen.draw();
    EXPECT_FALSE(SearchScreen::boxShown());
    // searchResult is 0 while there is no answer to show, 1 after a unit was found and -1 after
    // none was. Picking a suggestion only fills in the text.
    EXPECT_EQ(screen.panel.searchResult, 0);
    expectCameraUntouched(screen.camera);

    screen.clickSearch();
    EXPECT_EQ(screen.panel.searchResult, 1);
    EXPECT_TRUE(screen.camera.flying);
    EXPECT_EQ(screen.camera.FocusSphere, south.sceneNode);
}

TEST(SearchWindowTest, EnterInTheFieldRunsTheSearchAndHidesTheBox) {
    SearchScreen screen;
    Node& sales = screen.addUnit("Sales", vector3df(10.0f, 0.0f, 0.0f));
    screen.open();
    screen.type("Sa");
    ASSERT_TRUE(SearchScreen::boxShown());

    // Return searches for the text as typed. "Sales" is suggested for "Sa", but the search wants
    // the whole name and does not take the suggestion instead.
    screen.press(RETURN_KEY);
    EXPECT_FALSE(SearchScreen::boxShown());
    EXPECT_STREQ(screen.panel.nameText, "Sa");
    EXPECT_EQ(screen.panel.searchResult, -1) << "no unit is named \"Sa\"";
    EXPECT_TRUE(contains(screen.draw(), "No records found"));
    expectCameraUntouched(screen.camera);

    // The next edit brings the box back and takes the old answer away.
    screen.type("les");
    EXPECT_TRUE(SearchScreen::boxShown());
    EXPECT_EQ(screen.panel.searchResult, 0);
    EXPECT_FALSE(contains(screen.draw(), "No records found"));

    screen.press(RETURN_KEY);
    EXPECT_EQ(screen.panel.searchResult, 1);
    EXPECT_EQ(screen.camera.FocusSphere, sales.sceneNode);
    EXPECT_EQ(screen.shownInUnitData, &sales) << "the unit flown to opens in Unit Data";
}

TEST(SearchWindowTest, SearchIsCaseSensitiveAndItsFailureLastsUntilTheTextChanges) {
    SearchScreen screen;
    Node& sales = screen.addUnit("Sales");
    screen.open();
    screen.type("sales");
    // Suggestions ignore case but the search does not: "sales" suggests "Sales" and still finds no
    // unit.
    screen.press(RETURN_KEY);
    EXPECT_EQ(screen.panel.searchResult, -1);
    EXPECT_TRUE(contains(screen.draw(), "No records found"));
    expectCameraUntouched(screen.camera);
    EXPECT_EQ(screen.shownInUnitData, nullptr);

    screen.type("x");
    EXPECT_FALSE(contains(screen.draw(), "No records found"));
    // The field holds "salesx", so six presses empty it.
    for (int character = 0; character < 6; ++character) {
        screen.press(BACKSPACE_KEY);
    }
    screen.type("S");
    ASSERT_TRUE(SearchScreen::boxShown());
    // After a click in the window, which brings it to the front, a suggestion still takes the click.
    screen.clickSuggestion(0);
    EXPECT_STREQ(screen.panel.nameText, "Sales");
    screen.clickSearch();
    EXPECT_EQ(screen.panel.searchResult, 1);
    EXPECT_FALSE(contains(screen.draw(), "No records found"));
    EXPECT_EQ(screen.camera.FocusSphere, sales.sceneNode);
    EXPECT_EQ(screen.shownInUnitData, &sales);
}

TEST(SearchWindowTest, TheWindowSaysHowManyUnitsMatchTheTypedText) {
    SearchScreen screen;
    for (const char* name : {"Sales North", "Sales South", "Sales West", "Support"}) {
        screen.addUnit(name);
    }
    screen.open();
    // The cases share one field and each adds to the last: "sales", then "sales w", then "sales
    // wx". Their order is part of the test.
    const struct {
        const char* typed;
        const char* says;
    } cases[] = {{"sales", "3 units match"}, {" w", "1 unit matches"}, {"x", "No unit matches"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        screen.type(c.typed);
        EXPECT_EQ(matchCountText(screen.panel, true), c.says);
        EXPECT_EQ(matchCountText(screen.panel, false), "") << "nothing is said before the scan ends";
    }

    // Shown in the window, here once a picked suggestion has closed the box.
    for (int character = 0; character < 9; ++character) {
        screen.press(BACKSPACE_KEY);
    }
    screen.type("Sup");
    screen.clickSuggestion(0);
    const std::string text = screen.draw();
    EXPECT_TRUE(contains(text, "1 unit matches")) << text;
}

TEST(SearchWindowTest, OpensInFrontOfOtherWindowsWithItsFieldTakingTheKeyboard) {
    SearchScreen screen;
    screen.addUnit("Sales");
    screen.refreshNames();
    // Draws a second window along with Search, since only then can the test see which of them ends
    // up in front and which has the keyboard.
    const auto drawBoth = [&] {
        ImGui::Begin("Unit Data");
        ImGui::TextUnformatted("the window that was there first");
        ImGui::End();
        screen.drawWindow();
    };
    screen.harness.frame(drawBoth);
    // Gives the other window the focus, so Search has to take it away on opening rather than find
    // it free.
    ImGui::SetWindowFocus("Unit Data");
    screen.harness.frame(drawBoth);

    // Set directly because open() would draw a frame with the Search window alone.
    screen.panel.open = true;
    screen.harness.frame(drawBoth);
    // The second frame gives a focus request made while the window opens time to take effect.
    screen.harness.frame(drawBoth);
    ImGuiWindow* search = ImGuiHarness::findWindow("Search");
    // ImGui orders its windows from back to front, so the last one is on top. Its root is compared
    // because a child window may be the last entry.
    EXPECT_EQ(ImGui::GetCurrentContext()->Windows.back()->RootWindow, search);
    const ImGuiID field = search->GetID("Enter name");
    EXPECT_EQ(ImGui::GetActiveID(), field) << "typing goes to the name field at once";

    // Typed without a click.
    ImGui::GetIO().AddInputCharactersUTF8("Sal");
    screen.harness.frame(drawBoth);
    EXPECT_STREQ(screen.panel.nameText, "Sal");
}

TEST(SearchWindowTest, ExactMatchFliesToTheLastUnitOfThatName) {
    SearchScreen screen;
    screen.addUnit("Alpha", vector3df(10.0f, 0.0f, 0.0f));
    screen.addUnit("Alphabet", vector3df(20.0f, 0.0f, 0.0f));
    // The reference is used after two more units are added, so the test relies on Units not moving
    // its nodes.
    Node& last = screen.addUnit("Alpha", vector3df(30.0f, 5.0f, 0.0f));
    // Neither a unit without a sphere nor one without details is ever suggested or flown to.
    screen.units.add(90, "Alpha");
    screen.units.addWithoutDetails(91);
    screen.open();

    ASSERT_EQ(screen.panel.unitNames.size(), 3u);
    // Each entry's unit is its position in the table. The two units left out come last, so here
    // the positions match the entries.
    for (uint32_t index = 0; index < 3; ++index) {
        EXPECT_EQ(screen.panel.unitNames[index].unit, index);
    }
    screen.type("Alpha");
    // "Alphabet" is suggested too, as its word begins with the text. Only the search asks for
    // equal names, which rules it out below.
    EXPECT_EQ(screen.panel.scan.matches.size(), 3u);
    screen.press(RETURN_KEY);
    screen.clickSearch();

    EXPECT_EQ(screen.panel.searchResult, 1);
    EXPECT_TRUE(screen.camera.flying);
    // Of the two "Alpha" units with a sphere the later one wins. The "Alpha" with id 90 comes
    // after it but has no sphere to fly to.
    EXPECT_EQ(screen.camera.FocusSphere, last.sceneNode);
    EXPECT_EQ(screen.camera.displacement, vector3df(30.0f, 5.0f, 0.0f));
}

TEST(SearchWindowTest, NameOfAUnitWithoutSphereIsNotFound) {
    SearchScreen screen;
    screen.addUnit("Sales");
    screen.units.add(90, "Hidden");
    screen.open();
    screen.type("Hidden");
    EXPECT_TRUE(screen.panel.scan.matches.empty());
    // Return and the button each run the search, and neither may find the hidden unit.
    screen.press(RETURN_KEY);
    screen.clickSearch();
    EXPECT_EQ(screen.panel.searchResult, -1);
    expectCameraUntouched(screen.camera);
}

TEST(SearchWindowTest, HostileTextsAndNamesNeitherCrashNorHang) {
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::string typed;
        std::vector<std::string> suggested;
    };
    const std::string longName = std::string(200000, 'a');
    const std::string fortyLetters = std::string(40, 'a');
    // Texts that RE2 refuses, such as backreferences and lookahead, are looked up as plain text.
    // "a)(b" must be refused on its own, although parentheses placed around it would balance it.
    // "(a|aa)*c" is a valid pattern on which a backtracking matcher would need exponential time
    // for 40 letters, while RE2 stays linear in the length of the name.
    const Case cases[] = {
        // Not a pattern: matched literally, at the start of the name or after a non-word character.
        {"unbalanced parenthesis",
         {"(Temporary) Unit", "Unit (old)", "Unit(x)"},
         "(",
         {"(Temporary) Unit", "Unit (old)"}},
        {"unbalanced bracket", {"[draft] Unit", "Unit"}, "[dr", {"[draft] Unit"}},
        {"backreference", {"(a)\\1 Unit", "aa Unit"}, "(a)\\1", {"(a)\\1 Unit"}},
        {"lookahead", {"(?=x) Unit", "x Unit"}, "(?=x)", {"(?=x) Unit"}},
        {"balanced only with the fixed pieces", {"a)(b Unit", "a Unit"}, "a)(b", {"a)(b Unit"}},
        {"very long name", {longName, "Sales"}, "a", {longName}},
        {"nested repetition", {fortyLetters, fortyLetters + "c"}, "(a|aa)*c", {fortyLetters + "c"}},
        {"nested repetition on a very long name", {longName}, "(a|aa)*c", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SearchScreen screen;
        for (const std::string& name : c.names) {
            screen.addUnit(name);
        }
        screen.open();
        screen.type(c.typed);
        // The extra frame lets a scan without matches hide the box before boxShown() is asked.
        screen.draw();

        std::vector<std::string> suggested;
        for (size_t index : screen.panel.scan.matches) {
            suggested.push_back(screen.panel.unitNames[index].name);
        }
        EXPECT_EQ(suggested, c.suggested);
        EXPECT_EQ(SearchScreen::boxShown(), !c.suggested.empty());
    }
}

TEST(SearchWindowTest, LongPickedNameIsCutAtACharacterBoundary) {
    struct Case {
        const char* what;
        std::string name;
        std::string typed;
        std::string field;
    };
    // The field takes 63 bytes plus the terminator. 31 letters of two bytes make 62, and a 32nd
    // would end at 64, so it is dropped. With "x" in front the same 31 letters fill all 63. After
    // 61 letters a four-byte character would end at 65, so it goes, and the "d" behind it goes
    // too.
    const Case cases[] = {
        {"63 bytes fit", std::string(63, 'a'), "a", std::string(63, 'a')},
        {"ASCII", std::string(70, 'b'), "b", std::string(63, 'b')},
        {"two-byte letters", repeated("я", 40), "Я", repeated("я", 31)},
        {"two-byte letters ending on the limit", "x" + repeated("я", 40), "x", "x" + repeated("я", 31)},
        {"four-byte character", std::string(61, 'c') + "\xF0\x9F\x98\x80" + "d", "c", std::string(61, 'c')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SearchScreen screen;
        screen.addUnit(c.name);
        screen.open();
        screen.type(c.typed);
        screen.clickSuggestion(0);

        EXPECT_EQ(std::string(screen.panel.nameText), c.field);
        EXPECT_EQ(screen.panel.nameText[c.field.size()], '\0');
    }
}

} // namespace
