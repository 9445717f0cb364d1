#pragma once

#include <string>
#include <vector>

struct WelcomePanel {
    bool open = true;
    // Which organisation is shown, as one line: "Opened: /home/ann/sales".
    std::string opened;
    // What went wrong while reading the data files, shown under the instructions.
    std::vector<std::string> warnings;
};

// The usage instructions, one line per row, joined by line feeds.
const std::string& welcomeInstructions();

void DrawWelcomeWindow(WelcomePanel& panel);
