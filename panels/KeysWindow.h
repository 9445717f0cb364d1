#pragma once

#include <vector>

struct KeysPanel {
    bool open = false;
};

// One line of the "Keys" window: the key and what it does.
struct KeyHelp {
    const char* keys;
    const char* does;
};

// Every key the viewer answers to, in the order the window lists them.
const std::vector<KeyHelp>& keyHelp();

// "Keys", a small window listing keyHelp(), drawn while panel.open.
void DrawKeysWindow(KeysPanel& panel);
