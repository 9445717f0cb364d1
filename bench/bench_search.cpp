// Drives the Search window headless, frame by frame, while patterns are typed one character at a time, and
// prints the worst frame time. Goal: no frame over 10 ms.
//
// The names are long runs of letters without an "x", so that "\pL*a\pL{20}x" never matches and pushes RE2
// off its fast automaton: every name is read in full by the slow matcher.

#include "model/UnitTree.h"
#include "panels/SearchWindow.h"
#include "scene/OrbitCamera.h"
#include "tests/support/ImGuiHarness.h"

#include <ISceneNode.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Stands in for a unit's sphere: the search flies to it but never draws it.
class BenchSphere : public irr::scene::ISceneNode {
  public:
    BenchSphere() : ISceneNode(nullptr, nullptr) {}
    void render() override {}
    const irr::core::aabbox3df& getBoundingBox() const override { return box; }

  private:
    irr::core::aabbox3df box;
};

// Words of 5 to 44 letters, none of them "x", separated by spaces.
std::string letters(std::mt19937& random, size_t size) {
    std::string text;
    text.reserve(size + 64);
    while (text.size() < size) {
        const unsigned length = 5 + random() % 40;
        for (unsigned i = 0; i < length; ++i) {
            const char letter = static_cast<char>('a' + random() % 25);
            text += letter == 'x' ? 'z' : letter;
        }
        text += ' ';
    }
    text.resize(size);
    return text;
}

struct Organisation {
    explicit Organisation(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            auto& unit = *records.emplace_back(std::make_unique<Node>());
            unit.details = std::make_unique<UnitDetails>();
            unit.details->name = name;
            unit.sceneNode = spheres.emplace_back(std::make_unique<BenchSphere>()).get();
            table.push_back(&unit);
        }
        tree.nodes = table.data();
        tree.count = static_cast<uint32_t>(table.size());
    }

    std::vector<std::unique_ptr<Node>> records;
    std::vector<std::unique_ptr<BenchSphere>> spheres;
    std::vector<Node*> table;
    UnitTree tree;
};

struct Timing {
    double worstMs = 0.0;
    double totalMs = 0.0;
    int frames = 0;
};

class SearchBench {
  public:
    explicit SearchBench(const std::vector<std::string>& names) : organisation(names) {
        panel.refreshUnitNames(organisation.tree);
        panel.open = true;
    }

    // One frame of the window; returns the text it drew.
    std::string frame(Timing& timing) {
        const auto start = Clock::now();
        std::string text = harness.frame([&] { DrawSearchWindow(panel, organisation.tree, camera); });
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        timing.worstMs = std::max(timing.worstMs, ms);
        timing.totalMs += ms;
        ++timing.frames;
        return text;
    }

    // Types the pattern a character at a time, as the field would receive it, and after each character
    // draws frames until the suggestions stop searching.
    Timing type(const std::string& pattern) {
        Timing timing;
        for (size_t length = 1; length <= pattern.size(); ++length) {
            std::memcpy(panel.nameText, pattern.data(), length);
            panel.nameText[length] = '\0';
            panel.suggestionIndex = -1;
            panel.noSuggestions = false;
            for (int frames = 0; frames < 100000; ++frames) {
                if (frame(timing).find("Searching") == std::string::npos) {
                    break;
                }
            }
        }
        return timing;
    }

    // Draws frames with the suggestions of the typed text on show.
    Timing hold(int frames) {
        Timing timing;
        for (int i = 0; i < frames; ++i) {
            frame(timing);
        }
        return timing;
    }

    ImGuiHarness harness;
    Organisation organisation;
    OrbitCamera camera;
    SearchPanel panel;
};

void print(const char* what, const Timing& timing) {
    std::printf("%-58s worst frame %8.1f ms, %6d frames, %9.1f ms in all\n", what, timing.worstMs,
                timing.frames, timing.totalMs);
    std::fflush(stdout);
}

} // namespace

int main() {
    std::mt19937 random(14);
    const std::string slowPattern = "\\pL*a\\pL{20}x";
    double worst = 0.0;
    {
        std::vector<std::string> names;
        for (int i = 0; i < MAX_UNITS; ++i) {
            names.push_back(letters(random, 64 * 1024));
        }
        SearchBench bench(names);
        const Timing typing = bench.type(slowPattern);
        print("1000 names of 64 KB, typing \\pL*a\\pL{20}x", typing);
        const Timing all = bench.type("\\pL");
        print("1000 names of 64 KB, typing \\pL (every name matches)", all);
        const Timing showing = bench.hold(100);
        print("1000 names of 64 KB, 100 frames with all of them listed", showing);
        worst = std::max({typing.worstMs, all.worstMs, showing.worstMs});
    }
    {
        SearchBench bench({letters(random, 5 * 1024 * 1024)});
        const Timing typing = bench.type(slowPattern);
        print("one name of 5 MB, typing \\pL*a\\pL{20}x", typing);
        worst = std::max(worst, typing.worstMs);
    }
    std::printf("worst frame: %.1f ms (goal under 10 ms)\n", worst);
    return worst < 10.0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
