// Times one export of a full table of units with very long names: a root named with 5 MB of text and 999
// children named with 64 KB each, so that every child's page also repeats the root's name as its head
// organisation. Goal: at most 2 s and a peak of at most 300 MB for the whole process.

#include "app/FreedMemory.h"
#include "bench/BenchSupport.h"
#include "report/Report.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

constexpr size_t ROOT_NAME_BYTES = 5 * 1024 * 1024;
constexpr size_t UNIT_NAME_BYTES = 64 * 1024;
constexpr double GOAL_SECONDS = 2.0;
constexpr double GOAL_MEGABYTES = 300.0;

// Whole repetitions of a phrase that mixes Latin and Cyrillic, so that both font encodings are in use and
// the texts hold characters of one and two bytes.
std::string repeatedText(const std::string& phrase, size_t bytes) {
    std::string text;
    text.reserve(bytes);
    while (text.size() + phrase.size() <= bytes) {
        text += phrase;
    }
    return text;
}

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

} // namespace

int main() {
    keepFreedMemoryForReuse();
    const std::optional<ReportFiles> benchFiles = benchReportFiles();
    if (!benchFiles) {
        return EXIT_FAILURE;
    }
    const ReportFiles& files = *benchFiles;

    BenchUnits records;
    Selection selection;
    UnitDetails rootDetails = namedDetails(repeatedText("Head office Головной офис ", ROOT_NAME_BYTES));
    rootDetails.id = 1;
    Node& root = records.add(rootDetails);
    selection.append(&root);
    for (int index = 1; index < MAX_UNITS; ++index) {
        UnitDetails details =
            namedDetails(std::to_string(index) + repeatedText(" Department Отдел", UNIT_NAME_BYTES - 8));
        details.id = static_cast<uint32_t>(index + 1);
        details.head = "Head of unit " + std::to_string(index + 1);
        selection.append(&records.add(details, &root));
    }
    std::printf("units in memory: peak %.0f MB before the export\n", peakMegabytes());

    const auto start = std::chrono::steady_clock::now();
    const ReportResult result = exportReport(selection, files);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double megabytes = peakMegabytes();
    std::printf("%s\n", reportStatusText(result).c_str());
    if (result.written) {
        std::printf("%ju bytes\n", static_cast<uintmax_t>(std::filesystem::file_size(files.report)));
    }
    std::printf("export: %.3f s, peak %.0f MB (goals: at most %.0f s and %.0f MB)\n", seconds, megabytes,
                GOAL_SECONDS, GOAL_MEGABYTES);
    std::filesystem::remove_all(files.report.parent_path());
    return result.written && seconds <= GOAL_SECONDS && megabytes <= GOAL_MEGABYTES ? EXIT_SUCCESS
                                                                                    : EXIT_FAILURE;
}
