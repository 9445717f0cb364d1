/*
 * Styles Dear ImGui and fills its font atlas. applyTheme only writes to the style it is given,
 * while loadFonts registers two sizes of the text font, merges the icons into the second and then
 * builds the atlas. The order of the adds matters, because a merge goes into the font added last.
 * A font that cannot be loaded adds a line to the notices and the work goes on.
 */
#include "app/Theme.h"

#include "app/IrrIMGUI.h"

namespace {

// The atlas keeps pointers to these for the whole run. U+2026 "…" ends cut names.
const ImWchar TEXT_GLYPHS[] = {0x0020, 0x00FF, 0x0400, 0x044F, 0x2026, 0x2026, 0};
// Pairs of first and last code point, both included; the closing zero ends the list, and without
// it the atlas would read past the array.
const ImWchar ICON_GLYPHS[] = {0xF000, 0xF509, 0};

} // namespace

// Entries not assigned here keep the values the style came with, so the final look also depends on
// the style passed in.
void applyTheme(ImGuiStyle& style) {
    style.WindowRounding = 0.0f;
    style.FrameRounding = 0.2f;
    style.GrabRounding = 3.0f;
    // Windows draw a border only when they ask for one.
    style.WindowBorderSize = 0.0f;

    ImVec4* colours = style.Colors;
    colours[ImGuiCol_Text] = ImVec4(1.00f, 1.00f, 1.00f, 1.00f);
    // Windows that set no background alpha of their own are opaque.
    colours[ImGuiCol_WindowBg] = ImVec4(0.01f, 0.01f, 0.03f, 1.00f);
    colours[ImGuiCol_Border] = ImVec4(0.16f, 0.16f, 0.22f, 1.00f);
    colours[ImGuiCol_FrameBg] = ImVec4(0.11f, 0.16f, 0.27f, 1.00f);
    colours[ImGuiCol_FrameBgHovered] = ImVec4(0.19f, 0.33f, 0.53f, 1.00f);
    colours[ImGuiCol_FrameBgActive] = ImVec4(0.09f, 0.31f, 0.55f, 0.70f);
    colours[ImGuiCol_TitleBg] = ImVec4(0.02f, 0.03f, 0.07f, 1.00f);
    colours[ImGuiCol_TitleBgCollapsed] = ImVec4(0.02f, 0.03f, 0.07f, 0.88f);
    colours[ImGuiCol_TitleBgActive] = ImVec4(0.04f, 0.05f, 0.10f, 1.00f);
    colours[ImGuiCol_MenuBarBg] = ImVec4(0.13f, 0.13f, 0.13f, 0.80f);
    colours[ImGuiCol_ScrollbarBg] = ImVec4(0.04f, 0.03f, 0.05f, 0.84f);
    colours[ImGuiCol_ScrollbarGrab] = ImVec4(0.28f, 0.28f, 0.28f, 1.00f);
    colours[ImGuiCol_ScrollbarGrabHovered] = ImVec4(0.35f, 0.35f, 0.36f, 0.48f);
    colours[ImGuiCol_ScrollbarGrabActive] = ImVec4(0.47f, 0.47f, 0.47f, 0.69f);
    // The check mark and the slider grab share one half-transparent blue; an active grab keeps the
    // hue and only becomes opaque.
    colours[ImGuiCol_CheckMark] = ImVec4(0.24f, 0.53f, 0.87f, 0.50f);
    colours[ImGuiCol_SliderGrab] = ImVec4(0.24f, 0.53f, 0.87f, 0.50f);
    colours[ImGuiCol_SliderGrabActive] = ImVec4(0.24f, 0.53f, 0.87f, 1.00f);
    colours[ImGuiCol_Button] = ImVec4(0.13f, 0.24f, 0.42f, 1.00f);
    colours[ImGuiCol_ButtonHovered] = ImVec4(0.17f, 0.28f, 0.46f, 1.00f);
    colours[ImGuiCol_ButtonActive] = ImVec4(0.09f, 0.46f, 0.68f, 1.00f);
    colours[ImGuiCol_Header] = ImVec4(0.09f, 0.46f, 0.90f, 0.44f);
    colours[ImGuiCol_HeaderHovered] = ImVec4(0.28f, 0.56f, 0.87f, 0.80f);
    colours[ImGuiCol_HeaderActive] = ImVec4(0.39f, 0.67f, 1.00f, 0.80f);
    colours[ImGuiCol_ResizeGrip] = ImVec4(0.10f, 0.17f, 0.28f, 1.00f);
    colours[ImGuiCol_ResizeGripHovered] = ImVec4(0.34f, 0.48f, 0.59f, 1.00f);
    colours[ImGuiCol_ResizeGripActive] = ImVec4(0.36f, 0.64f, 1.00f, 1.00f);
}

namespace {

// Tries the text font, then the fallback, then the built-in font, and returns the first that
// loads. A notice is added only when both files fail, so a silent switch to the fallback is
// normal.
ImFont* addTextFont(IrrIMGUI::IIMGUIHandle& gui, const FontFiles& files, float pixelSize,
                    const ImFontConfig& config, std::vector<std::string>& notices) {
    if (ImFont* font = gui.addFontFromFileTTF(files.text.c_str(), pixelSize, &config, TEXT_GLYPHS)) {
        return font;
    }
    if (ImFont* font = gui.addFontFromFileTTF(files.fallbackText.c_str(), pixelSize, &config, TEXT_GLYPHS)) {
        return font;
    }
    notices.push_back("No font file for the panels (" + files.text + "); using the built-in font.");
    return gui.addDefaultFont(pixelSize, &config);
}

} // namespace

ImFont* loadFonts(IrrIMGUI::IIMGUIHandle& gui, const FontFiles& files, std::vector<std::string>& notices) {
    ImFontConfig textConfig;
    // With glyphs snapped to whole pixels, oversampling for positions between pixels would only
    // cost atlas space.
    textConfig.OversampleH = 1;
    textConfig.OversampleV = 1;
    textConfig.PixelSnapH = true;
    // The list may already hold lines from the caller, so growth is measured from here. With 2
    // lines before and both sizes failing, it reaches 4, which is more than 3, and one line is
    // dropped.
    const size_t noticesBefore = notices.size();
    ImFont* panelFont = addTextFont(gui, files, 12.0f, textConfig, notices);
    addTextFont(gui, files, 16.0f, textConfig, notices);
    // Both text fonts come from the same source; say so once.
    if (notices.size() > noticesBefore + 1) {
        notices.pop_back();
    }

    ImFontConfig iconConfig;
    // Merging adds the glyphs to the font added just before, the 16-pixel one; an add in between
    // would move the icons to another font.
    iconConfig.MergeMode = true;
    iconConfig.PixelSnapH = true;
    if (!gui.addFontFromFileTTF(files.icons.c_str(), 12.0f, &iconConfig, ICON_GLYPHS)) {
        notices.push_back("Icon font " + files.icons + " is missing; icons are not shown.");
    }
    // Comes after all the adds, since the atlas is built from the fonts registered so far.
    gui.compileFonts();
    return panelFont;
}
