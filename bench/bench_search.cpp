// Drives the Search window headless, frame by frame, while patterns are typed one character at a time, and
// prints the worst frame times, in wall time and in this thread's processor time (on a busy machine a
// frame's wall time also counts the time the thread waited for a processor). Goal: no frame over 10 ms of
// processor time. The frames go on while the pattern is compiled on the helper thread; the bench draws them
// as fast as it can, so there are many.
//
// The names are long runs of letters without an "x", so that "\pL*a\pL{20}x" never matches and pushes RE2
// off its fast automaton: every name is read in full by the slow matcher.

#include "app/FreedMemory.h"
#include "bench/BenchSupport.h"
#include "model/UnitTree.h"
#include "panels/SearchWindow.h"

#include <ISceneNode.h>

#include <time.h>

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

double cpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct Timing {
    double worstMs = 0.0;
    double worstCpuMs = 0.0;
    double totalMs = 0.0;
    int frames = 0;
};

class SearchBench {
  public:
    explicit SearchBench(const std::vector<std::string>& names) : organisation(names) {
        panel.refreshUnitNames(organisation.tree);
        panel.open = true;
    }

    // One frame of the window.
    void frame(Timing& timing) {
        const auto start = Clock::now();
        const double startCpu = cpuMs();
        harness.beginFrame();
        DrawSearchWindow(panel, organisation.tree);
        harness.endFrame();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        const double cpu = cpuMs() - startCpu;
        timing.worstMs = std::max(timing.worstMs, ms);
        timing.worstCpuMs = std::max(timing.worstCpuMs, cpu);
        timing.totalMs += ms;
        ++timing.frames;
    }

    bool searching() const { return !panel.scan.finished(panel.unitNames); }

    // Types the pattern a character at a time, as the field would receive it, and after each character
    // draws frames until the suggestions stop searching.
    Timing type(const std::string& pattern) {
        Timing timing;
        for (size_t length = 1; length <= pattern.size(); ++length) {
            std::memcpy(panel.nameText, pattern.data(), length);
            panel.nameText[length] = '\0';
            panel.suggestionIndex = -1;
            panel.noSuggestions = false;
            do {
                frame(timing);
            } while (searching());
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

    HeadlessGui harness;
    Organisation organisation;
    SearchPanel panel;
};

void print(const char* what, const Timing& timing) {
    std::printf("%s: %d frames, %.1f ms in all, worst frame %.1f ms (processor %.1f ms)\n", what,
                timing.frames, timing.totalMs, timing.worstMs, timing.worstCpuMs);
    std::fflush(stdout);
}

} // namespace

int main() {
    keepFreedMemoryForReuse();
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
        const Timing showing = bench.hold(30);
        print("1000 names of 64 KB, 30 frames with all of them listed", showing);
        worst = std::max({typing.worstCpuMs, all.worstCpuMs, showing.worstCpuMs});
    }
    {
        SearchBench bench({letters(random, 5 * 1024 * 1024)});
        const Timing typing = bench.type(slowPattern);
        print("one name of 5 MB, typing \\pL*a\\pL{20}x", typing);
        worst = std::max(worst, typing.worstCpuMs);
    }
    std::printf("worst frame: %.1f ms of processor time (goal under 10 ms)\n", worst);
    return worst < 10.0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
