#pragma once

#include <string>

// The screen size and the action button sizes that follow from it, recomputed every frame.
struct ScreenMetrics {
    float screenWidth = 0.0f;
    float screenHeight = 0.0f;
    float buttonWidth = 0.0f;
    float buttonHeight = 0.0f;
    float buttonGap = 0.0f;
};

ScreenMetrics screenMetrics(unsigned width, unsigned height);

enum class ActionButton { None, Search, Filter, ExportReports, ReturnCamera };

// The unit names' backdrop made opaque: the status line may lie over spheres and names.
constexpr unsigned STATUS_BACKDROP_COLOUR = 0xFF020208;

// A line shown under the buttons for a few seconds, such as the outcome of an export, on its backdrop.
struct ActionStatus {
    std::string text;
    bool failed = false;
    double shownUntil = 0.0;
};

// Top-left corner of action window n (1 = "Search", at the bottom of the column).
float actionButtonX(const ScreenMetrics& metrics);
float actionButtonY(const ScreenMetrics& metrics, int n);

// Draws the four one-button windows in the bottom right corner and the status line under them.
// Returns the button clicked this frame; the caller carries out its action.
ActionButton DrawActionButtons(const ScreenMetrics& metrics, const ActionStatus& status);
