// Places the unit names for crowds of spheres on a 1080 x 603 window, headless, and prints the median time
// of each: a thousand units in a close-up, 100,000 units of four levels at the start view, and a root with
// 100,000 children (all of them named, as upper levels are) seen from inside the ring and from afar. The
// names are placed again in every frame whose view changed, so the goal is a small share of a frame:
// 20 ms.

#include "app/FreedMemory.h"
#include "bench/BenchSupport.h"
#include "panels/UnitNames.h"
#include "scene/UnitLabels.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double GOAL_MS = 20.0;
constexpr float WIDTH = 1080.0f;
constexpr float HEIGHT = 603.0f;

// Where a crowd's spheres lie on the window and how large they are: each is drawn evenly from the ranges,
// and lies the farther the smaller it is.
struct CrowdShape {
    const char* what;
    int count;
    bool upperLevel;
    float left, right, top, bottom;
    float smallest, largest;
    float distanceTimesRadius;
};

constexpr CrowdShape CROWD_SHAPES[] = {
    {"1000 units, close-up", 1000, false, -200.0f, WIDTH + 200.0f, -100.0f, HEIGHT + 100.0f, 4.0f, 120.0f,
     1200.0f},
    {"100,000 units of four levels, start view", 100000, false, 100.0f, 1000.0f, 250.0f, 450.0f, 0.5f, 7.0f,
     2000.0f},
    {"100,000 children of the root, from inside", 100000, true, -4000.0f, WIDTH + 4000.0f, HEIGHT / 2.0f,
     HEIGHT + 3000.0f, 1.0f, 9.0f, 5000.0f},
    {"100,000 children of the root, from afar", 100000, true, 340.0f, 740.0f, 300.0f, 500.0f, 1.0f, 2.0f,
     6000.0f},
};

struct Crowd {
    const char* what;
    std::vector<std::string> names;
    std::vector<LabelCandidate> candidates;
};

// The crowd of the shape, its spheres named "Unit_<n>".
Crowd crowd(const CrowdShape& shape, std::mt19937& random) {
    const auto uniform = [&random](float low, float high) {
        return std::uniform_real_distribution<float>(low, high)(random);
    };
    Crowd result{shape.what, {}, {}};
    result.names.reserve(static_cast<size_t>(shape.count));
    for (int i = 0; i < shape.count; ++i) {
        result.names.push_back("Unit_" + std::to_string(i));
    }
    for (const std::string& name : result.names) {
        LabelCandidate candidate;
        candidate.name = name;
        candidate.x = uniform(shape.left, shape.right);
        candidate.y = uniform(shape.top, shape.bottom);
        candidate.radius = uniform(shape.smallest, shape.largest);
        candidate.distance = shape.distanceTimesRadius / candidate.radius;
        candidate.upperLevel = shape.upperLevel;
        result.candidates.push_back(candidate);
    }
    return result;
}

double medianMillis(const Crowd& crowd, const LabelScreen& screen, const std::vector<ScreenBox>& windows) {
    constexpr int RUNS = 9;
    std::vector<double> times;
    for (int run = 0; run < RUNS; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const std::vector<UnitLabel> labels = placeUnitLabels(crowd.candidates, windows, screen);
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (labels.size() > crowd.candidates.size()) {
            std::puts("more labels than spheres");
        }
    }
    std::nth_element(times.begin(), times.begin() + RUNS / 2, times.end());
    return times[RUNS / 2];
}

} // namespace

int main() {
    keepFreedMemoryForReuse();
    std::mt19937 random(7);
    std::vector<Crowd> crowds;
    for (const CrowdShape& shape : CROWD_SHAPES) {
        crowds.push_back(crowd(shape, random));
    }

    // Names measured by Dear ImGui's built-in font, as the viewer measures them with its own.
    HeadlessGui gui;
    gui.beginFrame();
    const LabelScreen screen = labelScreen(WIDTH, HEIGHT);
    // The Welcome window, the summary and the action buttons.
    const std::vector<ScreenBox> windows = {{60, 60, 485, 312}, {910, 25, 1080, 180}, {909, 395, 1049, 577}};
    bool met = true;
    for (const Crowd& c : crowds) {
        const double ms = medianMillis(c, screen, windows);
        met = met && ms <= GOAL_MS;
        std::printf("%-48s %8.2f ms%s\n", c.what, ms, ms <= GOAL_MS ? "" : "  over the goal");
    }
    gui.endFrame();
    return met ? 0 : 1;
}
