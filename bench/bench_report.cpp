// Times the export of a full table of units, one page each, and measures the file. Goals: at most 0.5 s
// and 10 MB; the embedded font is written once, whatever the number of pages.

#include "app/FreedMemory.h"
#include "bench/BenchSupport.h"
#include "report/Report.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

constexpr double GOAL_SECONDS = 0.5;
constexpr double GOAL_MEGABYTES = 10.0;

} // namespace

int main() {
    keepFreedMemoryForReuse();
    const std::optional<ReportFiles> benchFiles = benchReportFiles();
    if (!benchFiles) {
        return EXIT_FAILURE;
    }
    const ReportFiles& files = *benchFiles;

    // Owns the nodes that the vector and the selection below merely point to, so it is declared
    // before them and destroyed after them.
    BenchUnits records;
    std::vector<Node*> units;
    Selection selection;
    for (int index = 0; index < MAX_UNITS; ++index) {
        UnitDetails details;
        details.id = static_cast<uint32_t>(index + 1);
        // Every other unit has a Cyrillic name, so both scripts' glyphs are embedded.
        details.name = (index % 2 == 0 ? "Department " : "Отдел ") + std::to_string(index + 1);
        details.head = "Head of unit " + std::to_string(index + 1);
        details.staff = static_cast<uint32_t>(10 + index % 90);
        details.budget = 100000.5f + static_cast<float>(index);
        details.expenses = 60000.25f;
        details.income = 80000.75f;
        details.loss = -1500.9f;
        details.description = "Responsible for a part of the organisation's work, described in one line";
        details.keyAchievements = "Delivered the yearly plan ahead of time";
        // Five children per unit: indexes 1 to 5 hang under unit 0, index 6 under (6 - 1) / 5 = 1.
        // The quotient is smaller than the index, so the parent is already in the vector.
        Node* parent = index == 0 ? nullptr : units[static_cast<size_t>((index - 1) / 5)];
        // Each node has its own allocation in BenchUnits, so this pointer stays valid while later
        // units are added.
        units.push_back(&records.add(details, parent));
        selection.append(units.back());
    }

    // Far above a real run, so the first run replaces it.
    double best = 1e9;
    uintmax_t bytes = 0;
    // The fastest of five runs is judged, which leaves out delays caused by the rest of the
    // machine. The runs write to one path, so each measures its own file size before the next
    // export.
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const ReportResult result = exportReport(selection, files);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!result.written) {
            std::printf("%s\n", reportStatusText(result).c_str());
            return EXIT_FAILURE;
        }
        best = std::min(best, seconds);
        // Read after the clock has stopped, so the lookup does not count as export time.
        bytes = std::filesystem::file_size(files.report);
        std::printf("run %d: %d pages, %ju bytes in %.3f s\n", run + 1, result.pageCount, bytes, seconds);
    }
    const double megabytes = static_cast<double>(bytes) / (1024.0 * 1024.0);
    std::printf("best: %.3f s for %d units, %.2f MB (goals: at most %.1f s and %.0f MB)\n", best, MAX_UNITS,
                megabytes, GOAL_SECONDS, GOAL_MEGABYTES);
    // The logo copy lies in the same folder and goes with it.
    std::filesystem::remove_all(files.report.parent_path());
    return best <= GOAL_SECONDS && megabytes <= GOAL_MEGABYTES ? EXIT_SUCCESS : EXIT_FAILURE;
}
