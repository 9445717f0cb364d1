/*
 * Tests what the viewer needs at start-up, without a visible window: layout arithmetic, the
 * caption, the welcome window, theme colours, font loading and the bridge that carries Irrlicht
 * input to Dear ImGui. The welcome and theme tests work on an ImGuiHarness and read back a frame's
 * text, the window's geometry or the style. The font and bridge tests build the GUI handle over a
 * device with the null driver. In the bridge tests events enter through the receiver and wait
 * there until frames run, so a result can be checked only after enough frames have been drawn.
 */
#include "app/Application.h"
#include "app/InstalledFiles.h"
#include "app/IrrIMGUI.h"
#include "app/Theme.h"
#include "panels/WelcomeWindow.h"
#include "support/ImGuiHarness.h"

#include <irrlicht.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

using namespace irr;

TEST(ScreenMetrics, ButtonSizesAndPlacesFollowTheScreen) {
    const ScreenMetrics metrics = screenMetrics(1280, 720);
    EXPECT_FLOAT_EQ(metrics.screenWidth, 1280.0f);
    EXPECT_NEAR(metrics.buttonWidth, 177.78f, 0.01f);
    EXPECT_NEAR(metrics.buttonHeight, 57.14f, 0.01f);
    EXPECT_NEAR(metrics.buttonGap, 1280.0f / 42.0f, 0.001f);
    // The column stands one gap in from the right edge: 1280 - 177.78 - 30.48 = 1071.75.
    EXPECT_NEAR(actionButtonX(metrics), 1071.75f, 0.01f);
    const float tops[] = {642.86f, 585.71f, 528.57f, 471.43f};
    // Buttons count from 1 at the bottom. Each next one lies one button height, 57.14, further up,
    // so they stack without space between them.
    for (int n = 1; n <= 4; ++n) {
        EXPECT_NEAR(actionButtonY(metrics, n), tops[n - 1], 0.01f) << "button " << n;
    }
}

TEST(Caption, JoinsDriverNameAndRateWithoutExtraText) {
    EXPECT_EQ(frameRateCaption(L"OpenGL 4.5", 60), L"Varnok Engine [OpenGL 4.5] fps: 60");
    // A rate of -1 is printed as it is, neither hidden nor clamped to zero.
    EXPECT_EQ(frameRateCaption(L"X", -1), L"Varnok Engine [X] fps: -1");
}

TEST(Welcome, EveryInstructionLineIsShownInsideTheScreen) {
    ImGuiHarness gui;
    WelcomePanel panel;
    // The first frame lets the new window take its size from its contents; text and geometry are
    // read after the second.
    gui.frame([&] { DrawWelcomeWindow(panel); });
    const std::string shown = gui.frame([&] { DrawWelcomeWindow(panel); });

    std::istringstream lines(welcomeInstructions());
    int lineCount = 0;
    for (std::string line; std::getline(lines, line); ++lineCount) {
        // A blank instruction line passes by itself, because searching for an empty string
        // succeeds at position 0.
        EXPECT_NE(shown.find(line), std::string::npos) << line;
    }
    // Without a minimum, an empty instruction text would skip the loop above and pass with nothing
    // checked.
    EXPECT_GE(lineCount, 10);
    const ImGuiWindow* window = ImGuiHarness::findWindow("Welcome to Varnok!");
    ASSERT_NE(window, nullptr);
    EXPECT_GE(window->Pos.x, 0.0f);
    EXPECT_GE(window->Pos.y, 0.0f);
    EXPECT_LE(window->Pos.x + window->Size.x, 1080.0f);
    EXPECT_LE(window->Pos.y + window->Size.y, 603.0f);
    EXPECT_GE(window->Size.x, window->ContentSize.x) << "no instruction line is cut";
}

TEST(Welcome, GotItClosesTheWindowForGood) {
    ImGuiHarness gui;
    WelcomePanel panel;
    // The warning holds printf conversions on purpose: it must come out letter for letter, which
    // fails if the panel passes it to Dear ImGui as a format string.
    panel.warnings = {"nodes.txt, line 3: \"%s%n\" is not a whole number"};
    std::string text = gui.frame([&] { DrawWelcomeWindow(panel); });
    text = gui.frame([&] { DrawWelcomeWindow(panel); });
    EXPECT_NE(text.find("Instructions:"), std::string::npos);
    EXPECT_NE(text.find("\"%s%n\" is not a whole number"), std::string::npos);

    ImGuiWindow* window = ImGuiHarness::findWindow("Welcome to Varnok!");
    ASSERT_NE(window, nullptr);
    // The button is the window's last item: bottom left of the content.
    const ImVec2 button(window->Pos.x + 20.0f, window->Pos.y + window->Size.y - 14.0f);
    // The click is a fixed offset from the lower left corner, so a new item below the button, or a
    // much larger padding, makes it miss. The draw callback goes along because the button reacts
    // only in frames that draw it.
    gui.click(button, [&] { DrawWelcomeWindow(panel); });
    EXPECT_FALSE(panel.open);
    // Once open is false, drawing the same panel again must show nothing, so callers may keep
    // calling DrawWelcomeWindow.
    EXPECT_EQ(gui.frame([&] { DrawWelcomeWindow(panel); }).find("Instructions:"), std::string::npos);
}

TEST(Welcome, NamesWhatWasOpenedVerbatim) {
    ImGuiHarness gui;
    WelcomePanel panel;
    panel.opened = "Opened: /srv/%s%n org";
    gui.frame([&] { DrawWelcomeWindow(panel); });
    EXPECT_NE(gui.frame([&] { DrawWelcomeWindow(panel); }).find("Opened: /srv/%s%n org"), std::string::npos);
}

TEST(Welcome, ALongOpenedPathOrWarningWrapsWithinTheScreen) {
    // 401 characters without a single space: wrapping only at word ends would leave this as one
    // line far wider than the screen.
    const std::string longLine = "/" + std::string(400, 'x');
    const std::string warning = longLine + ": cannot be opened; no units were read";
    const struct {
        const char* what;
        WelcomePanel panel;
        std::string shown;
    } cases[] = {{"path", {true, "Opened: " + longLine, {}}, "Opened: " + longLine},
                 {"warning", {true, "Opened: /srv/org", {warning}}, warning}};
    for (const auto& c : cases) {
        ImGuiHarness gui;
        // Drawing can change the panel, as closing it does, while the cases are const; each case
        // therefore draws a copy.
        WelcomePanel panel = c.panel;
        gui.frame([&] { DrawWelcomeWindow(panel); });
        const std::string shown = gui.frame([&] { DrawWelcomeWindow(panel); });
        const ImGuiWindow* window = ImGuiHarness::findWindow("Welcome to Varnok!");
        ASSERT_NE(window, nullptr) << c.what;
        EXPECT_LE(window->Pos.x + window->Size.x, 1080.0f) << c.what;
        // The width check alone would also pass if the line were left out, so the whole text must
        // be among what was shown.
        EXPECT_NE(shown.find(c.shown), std::string::npos) << c.what << ": " << shown;
    }
}

namespace {

// Relative luminance of an sRGB colour, as contrast guidelines define it.
double luminance(const ImVec4& colour) {
    // Undoes the sRGB transfer curve for one channel from 0 to 1: a straight line near black, a
    // power curve above it. The weights below apply to linear light only.
    auto linear = [](double channel) {
        return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so black gives 0 and white 1. Alpha is not read: the result holds
    // for an opaque colour.
    return 0.2126 * linear(colour.x) + 0.7152 * linear(colour.y) + 0.0722 * linear(colour.z);
}

// The order of the two colours does not matter. The ratio runs from 1 for equal luminance to 21
// for black and white: (1 + 0.05) / (0 + 0.05).
double contrast(const ImVec4& a, const ImVec4& b) {
    const double lighter = std::max(luminance(a), luminance(b));
    const double darker = std::min(luminance(a), luminance(b));
    return (lighter + 0.05) / (darker + 0.05);
}

} // namespace

TEST(Theme, WindowsHideTheSceneAndTheirTextStaysReadable) {
    ImGuiHarness gui;
    // The style belongs to the current Dear ImGui context, so the harness has to exist before this
    // line.
    ImGuiStyle& style = ImGui::GetStyle();
    applyTheme(style);
    EXPECT_FLOAT_EQ(style.Colors[ImGuiCol_WindowBg].w, 1.0f) << "the scene must not show through a window";
    const ImVec4& text = style.Colors[ImGuiCol_Text];
    // Text at rest needs the contrast of body text; under a hover or selection highlight, which lasts only
    // while the user points at it, that of large text.
    const struct {
        ImGuiCol background;
        double minimum;
    } surfaces[] = {{ImGuiCol_WindowBg, 4.5},      {ImGuiCol_FrameBg, 4.5}, {ImGuiCol_Button, 4.5},
                    {ImGuiCol_ButtonHovered, 3.0}, {ImGuiCol_Header, 3.0},  {ImGuiCol_TitleBgActive, 3.0}};
    for (const auto& surface : surfaces) {
        EXPECT_GE(contrast(text, style.Colors[surface.background]), surface.minimum)
            << ImGui::GetStyleColorName(surface.background);
    }
}

namespace {

// Owns an Irrlicht device that has neither a window nor a graphics driver behind it, and drops it
// at the end of the scope. Declare it before whatever uses the device, since locals and members
// are destroyed in reverse order.
struct NullDevice {
    NullDevice() {
        SIrrlichtCreationParameters params;
        params.DeviceType = EIDT_CONSOLE;
        params.DriverType = video::EDT_NULL;
        params.LoggingLevel = ELL_NONE;
        device = createDeviceEx(params);
    }
    ~NullDevice() { device->drop(); }
    IrrlichtDevice* device;
};

} // namespace

// With all three files missing, loading still yields a panel font of size 12 and a second entry in
// the atlas. There are two notices, not three: the text font and its fallback share one, and the
// icon font's comes second.
TEST(Fonts, MissingFilesFallBackAndStartUpGoesOn) {
    NullDevice null;
    IrrIMGUI::CIMGUIEventReceiver receiver;
    IrrIMGUI::IIMGUIHandle* gui = IrrIMGUI::createIMGUI(null.device, &receiver, nullptr);
    FontFiles files;
    files.text = "no/such/Consolas.ttf";
    files.fallbackText = "no/such/DejaVuSansMono.ttf";
    files.icons = "no/such/icons.ttf";
    std::vector<std::string> notices;
    ImFont* panelFont = loadFonts(*gui, files, notices);
    ASSERT_NE(panelFont, nullptr);
    EXPECT_FLOAT_EQ(panelFont->FontSize, 12.0f);
    EXPECT_EQ(ImGui::GetIO().Fonts->Fonts.Size, 2);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_NE(notices[1].find("no/such/icons.ttf"), std::string::npos);
    // The handle is shut down and dropped by hand while the receiver and the device it was created
    // with are still alive; both go only when the scope ends.
    gui->shutdown();
    gui->drop();
}

TEST(Fonts, FallbackFontCoversCyrillicButNotIconsInThePanelFont) {
    NullDevice null;
    IrrIMGUI::CIMGUIEventReceiver receiver;
    IrrIMGUI::IIMGUIHandle* gui = IrrIMGUI::createIMGUI(null.device, &receiver, nullptr);
    // fallbackText keeps its default here, so the machine that runs the test needs a font at that
    // path. With it, a missing text font alone gives no notice.
    FontFiles files;
    files.text = "no/such/Consolas.ttf";
    files.icons = std::string(VARNOK_SOURCE_DIR) + "/sample/fonts/fa-solid-900.ttf";
    std::vector<std::string> notices;
    ImFont* panelFont = loadFonts(*gui, files, notices);
    EXPECT_TRUE(notices.empty());
    // FindGlyphNoFallback returns null for a character the font lacks instead of the substitute
    // glyph, so it tells what was really loaded.
    EXPECT_NE(panelFont->FindGlyphNoFallback(0x0416), nullptr); // Cyrillic Zhe
    EXPECT_EQ(panelFont->FindGlyphNoFallback(0x0451), nullptr); // beyond the loaded range
    EXPECT_EQ(panelFont->FindGlyphNoFallback(0xF007), nullptr);
    // The icon is found in the atlas's second font only, so text that shows icons has to switch to
    // that font.
    EXPECT_NE(ImGui::GetIO().Fonts->Fonts[1]->FindGlyphNoFallback(0xF007), nullptr);
    gui->shutdown();
    gui->drop();
}

// The unpacked or installed program with an empty working folder: the icons come from the installed copy
// and nothing is reported missing; without that copy the notice still names the working folder's file.
TEST(Fonts, InstalledIconFontIsUsedWhenTheWorkingFolderHasNone) {
    std::string pattern = (std::filesystem::temp_directory_path() / "varnok-fonts-XXXXXX").string();
    // mkdtemp writes the real folder name over the six X's, so it needs the writable buffer, and
    // root may be taken from pattern only afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path root = pattern;
    const std::filesystem::path installed = root / "share" / "varnok";
    std::filesystem::create_directories(installed / "fonts");
    std::filesystem::copy_file(std::string(VARNOK_SOURCE_DIR) + "/sample/fonts/fa-solid-900.ttf",
                               installed / "fonts" / "fa-solid-900.ttf");
    // The order matters: the first pass needs the installed copy, the second deletes it. Each pass
    // builds its own device and handle, so no font is carried over.
    for (const bool installedCopy : {true, false}) {
        if (!installedCopy) {
            std::filesystem::remove(installed / "fonts" / "fa-solid-900.ttf");
        }
        NullDevice null;
        IrrIMGUI::CIMGUIEventReceiver receiver;
        IrrIMGUI::IIMGUIHandle* gui = IrrIMGUI::createIMGUI(null.device, &receiver, nullptr);
        std::vector<std::string> notices;
        // root plays the working folder. It holds share but no fonts folder of its own, so a
        // search there finds nothing.
        loadFonts(*gui, locateFontFiles(root, installed), notices);
        const bool hasIcon = ImGui::GetIO().Fonts->Fonts[1]->FindGlyphNoFallback(0xF007) != nullptr;
        if (installedCopy) {
            // The message is built only when the check fails, that is when there is at least one
            // notice, so front() never meets an empty list.
            EXPECT_TRUE(notices.empty()) << notices.front();
            EXPECT_TRUE(hasIcon);
        } else {
            ASSERT_EQ(notices.size(), 1u);
            EXPECT_EQ(notices[0], "Icon font fonts/fa-solid-900.ttf is missing; icons are not shown.");
            EXPECT_FALSE(hasIcon);
        }
        gui->shutdown();
        gui->drop();
    }
    std::filesystem::remove_all(root);
}

namespace {

// character is what the key types; the default 0 is for keys that type nothing, such as Backspace
// or Left.
SEvent keyEvent(EKEY_CODE key, bool down, wchar_t character = 0) {
    SEvent event{};
    event.EventType = EET_KEY_INPUT_EVENT;
    event.KeyInput.Key = key;
    event.KeyInput.PressedDown = down;
    event.KeyInput.Char = character;
    return event;
}

SEvent mouseEvent(EMOUSE_INPUT_EVENT type, int x, int y, float wheel = 0.0f) {
    SEvent event{};
    event.EventType = EET_MOUSE_INPUT_EVENT;
    event.MouseInput.Event = type;
    event.MouseInput.X = x;
    event.MouseInput.Y = y;
    event.MouseInput.Wheel = wheel;
    return event;
}

// A text field holding text, in a window at the top left corner.
struct TextField {
    // Longer text is cut to 63 characters, which leaves room for the terminating zero.
    explicit TextField(const char* text) { std::snprintf(buffer, sizeof buffer, "%s", text); }
    void draw() {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(300, 100));
        ImGui::Begin("field");
        // InputText edits buffer in place, so tests read the outcome from there. The label after
        // ## is not drawn and serves only as the field's ID.
        ImGui::InputText("##text", buffer, sizeof buffer);
        ImGui::End();
    }
    char buffer[64] = {};
};

// The real bridge over a device without a window: events go in through the receiver, and each frame
// hands Dear ImGui what the bridge lets through.
class BridgeTest : public ::testing::Test {
  protected:
    // gui is initialised from null and receiver, so both must stay declared before it. The fonts
    // are compiled here because Dear ImGui needs a built atlas before its first frame.
    BridgeTest() : gui(IrrIMGUI::createIMGUI(null.device, &receiver, nullptr)) { gui->compileFonts(); }
    ~BridgeTest() override {
        gui->shutdown();
        gui->drop();
    }

    void send(const SEvent& event) { EXPECT_TRUE(receiver.OnEvent(event)); }
    // The release carries the character as well, yet it must be typed only once per press.
    void press(EKEY_CODE key, wchar_t character = 0) {
        send(keyEvent(key, true, character));
        send(keyEvent(key, false, character));
    }
    void click(int x, int y) {
        send(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, x, y));
        send(mouseEvent(EMIE_LMOUSE_LEFT_UP, x, y));
    }

    template <typename Draw> void frame(Draw draw) {
        gui->startGUI();
        draw();
        gui->drawAll();
    }
    // Clicks into the text field right of its text, which puts the text cursor at the end.
    void focus(TextField& field) {
        // The window has to be drawn once before the click, because the position of the field is
        // read from it.
        const auto draw = [&] { field.draw(); };
        frame(draw);
        const ImGuiWindow* window = ImGui::FindWindowByName("field");
        click(150, static_cast<int>(window->DC.CursorStartPos.y) + 5);
        drain(draw);
        // A failed ASSERT leaves only this helper; the calling test goes on and reports its own
        // failures too.
        ASSERT_NE(ImGui::GetActiveID(), 0u) << "the field takes the keys";
    }

    // Frames until the queue is empty, and one more for the last release; returns how many ran.
    template <typename Draw> int drain(Draw draw) {
        int frames = 0;
        // The limit ends the test if the queue never empties. With nothing pending the loop is
        // skipped and drain returns 1, for the closing frame.
        while (receiver.hasPendingInput() && frames < 100) {
            frame(draw);
            ++frames;
        }
        frame(draw);
        return frames + 1;
    }

    NullDevice null;
    IrrIMGUI::CIMGUIEventReceiver receiver;
    IrrIMGUI::IIMGUIHandle* gui;
};

} // namespace

// Dear ImGui is given the state of a key once per frame, so four presses handed over together
// would look like one. The bridge has to spread them over several frames.
TEST_F(BridgeTest, FourBackspacesBetweenTwoFramesDeleteFourCharacters) {
    TextField field("abcdefg");
    const auto draw = [&] { field.draw(); };
    focus(field);
    for (int i = 0; i < 4; ++i) {
        press(KEY_BACK);
    }
    drain(draw);
    EXPECT_STREQ(field.buffer, "abc");
}

TEST_F(BridgeTest, TypedCharactersKeepTheirOrderAroundBackspace) {
    TextField field("ab");
    const auto draw = [&] { field.draw(); };
    focus(field);
    // Typed in one go: c, Backspace, d, e, Backspace, Backspace, f, f, Left, g.
    press(KEY_KEY_C, L'c');
    press(KEY_BACK);
    press(KEY_KEY_D, L'd');
    press(KEY_KEY_E, L'e');
    press(KEY_BACK);
    press(KEY_BACK);
    press(KEY_KEY_F, L'f');
    press(KEY_KEY_F, L'f');
    press(KEY_LEFT);
    press(KEY_KEY_G, L'g');
    drain(draw);
    // Step by step: ab, abc, ab, abd, abde, abd, ab, abf, abff; Left puts the cursor between the
    // two f's, and g lands there.
    EXPECT_STREQ(field.buffer, "abfgf");
}

TEST_F(BridgeTest, QuickClicksBetweenTwoFramesClickWhereTheyHappened) {
    int clicks = 0;
    ImVec2 clickedAt(-1.0f, -1.0f);
    const auto draw = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(300, 100));
        ImGui::Begin("buttons");
        // Read before the button is drawn and overwritten by each click, so clickedAt ends up as
        // the position of the last one.
        if (ImGui::IsMouseClicked(0)) {
            clickedAt = ImGui::GetMousePos();
        }
        // The button covers x from 20 to 100 and y from 40 to 60, so the clicks at (50, 50) and
        // (52, 50) hit it.
        ImGui::SetCursorScreenPos(ImVec2(20, 40));
        if (ImGui::Button("Press", ImVec2(80, 20))) {
            ++clicks;
        }
        ImGui::End();
    };
    // Dear ImGui finds the hovered window from the one laid out in the frame before, so the window
    // must exist before the first click arrives.
    frame(draw);
    // Two clicks on the button, then the mouse leaves it, all before the next frame.
    click(50, 50);
    click(52, 50);
    // If only the latest mouse position were kept, both clicks would happen at (400, 300), off the
    // button, and the count would be 0.
    send(mouseEvent(EMIE_MOUSE_MOVED, 400, 300));
    drain(draw);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(clickedAt.x, 52.0f) << "the last click is seen where it happened";
    EXPECT_EQ(ImGui::GetMousePos().x, 400.0f);
}

TEST_F(BridgeTest, CtrlAndTheWheelReachTheSceneWithTheFrameTheyBelongTo) {
    const auto noWindows = [] {};
    frame(noWindows);
    // CTRL + click and a release of CTRL, all between two frames.
    send(keyEvent(KEY_LCONTROL, true));
    click(300, 200);
    send(keyEvent(KEY_LCONTROL, false));
    send(mouseEvent(EMIE_MOUSE_WHEEL, 300, 200, 1.0f));
    send(mouseEvent(EMIE_MOUSE_WHEEL, 300, 200, 1.0f));

    bool ctrlWithTheClick = false;
    float wheel = 0.0f;
    // A fixed number of frames instead of drain, which gives them all to the queue. Only the sum
    // of the wheel is checked, so the two turns may arrive in one frame or in two.
    for (int i = 0; i < 4; ++i) {
        frame([&] {
            if (ImGui::IsMouseClicked(0)) {
                // CTRL is already released in the queue by now; receiver and Dear ImGui must both
                // still report it held in the frame that shows the click.
                ctrlWithTheClick = receiver.isCtrlDown() && ImGui::GetIO().KeyCtrl;
            }
            wheel += ImGui::GetIO().MouseWheel;
        });
    }
    EXPECT_TRUE(ctrlWithTheClick);
    EXPECT_FALSE(receiver.isCtrlDown());
    EXPECT_EQ(wheel, 2.0f);

    // Either CTRL key counts; characters typed with CTRL held are no text.
    send(keyEvent(KEY_RCONTROL, true));
    send(keyEvent(KEY_KEY_A, true, L'a'));
    // Takes one frame's input directly, without drawing, so that the receiver's own state can be
    // examined.
    receiver.takeFrameInput();
    EXPECT_TRUE(receiver.isCtrlDown());
    EXPECT_TRUE(receiver.isKeyDownForFrame(KEY_KEY_A));
    EXPECT_TRUE(receiver.typedCharacters.empty());
}
