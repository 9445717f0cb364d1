#pragma once

#include <imgui.h>

#include <string>
#include <vector>

namespace IrrIMGUI {
class IIMGUIHandle;
}

// The dark blue look shared by every window.
void applyTheme(ImGuiStyle& style);

// Where the fonts come from; relative to the working directory (app/InstalledFiles.h finds the installed
// copies when the working directory has none).
struct FontFiles {
    std::string text = "fonts/Consolas.ttf";
    // Free monospaced stand-in with Cyrillic, for machines without the text font.
    std::string fallbackText = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
    std::string icons = "fonts/fa-solid-900.ttf";
};

// Adds the 12-pixel panel font, the 16-pixel font with the icon glyphs merged in, and builds the atlas.
// A missing file never stops start-up: the next source is used and a line is added to `notices`.
// Returns the panel font.
ImFont* loadFonts(IrrIMGUI::IIMGUIHandle& gui, const FontFiles& files, std::vector<std::string>& notices);
