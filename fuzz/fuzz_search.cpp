// The search suggestions' scan: the first line of the input is the typed text (cut to what the field holds),
// every further line a unit name, up to MAX_NAMES of them and as long as the input allows.
//
// Beyond not crashing or hanging, every input must keep these properties:
// - no frame's share of the scan takes more than FRAME_LIMIT_MS of processor time in user mode, whatever the
//   pattern and the names (neither a busy machine's waits nor the kernel's page faults for the sanitizer's
//   fresh memory count);
// - the scan spread over frames finds the same names, in the same order, as matching each name on its own;
// - a name no longer than the matched prefix matches exactly when the pattern is found anywhere in it.

#include "panels/SuggestionScan.h"

#include <re2/re2.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr size_t NAME_TEXT_BYTES = 63;
// Few enough for two scans of an input well within libFuzzer's time bound for one input; one long name is
// enough to show a slow match.
constexpr size_t MAX_NAMES = 64;
// Twenty times the frame's budget, for the sanitizers. Matching the whole of a name of a megabyte, as the
// suggestions once did, takes several times as long.
constexpr double FRAME_LIMIT_MS = 100.0;

void require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", what);
        std::abort();
    }
}

double userMs() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec) * 1e3 +
           static_cast<double>(usage.ru_utime.tv_usec) / 1e3;
}

std::vector<UnitName> namesOf(std::string_view lines) {
    std::vector<UnitName> names;
    while (!lines.empty() && names.size() < MAX_NAMES) {
        const size_t end = lines.find('\n');
        names.push_back({std::string(lines.substr(0, end)), static_cast<uint32_t>(names.size())});
        lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
    }
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t lineEnd = std::min(input.find('\n'), input.size());
    const std::string typed(utf8Prefix(input.substr(0, lineEnd), NAME_TEXT_BYTES));
    if (typed.empty()) {
        return 0;
    }
    const std::vector<UnitName> names = namesOf(input.substr(std::min(lineEnd + 1, input.size())));

    SuggestionScan framed;
    framed.start(typed);
    const ScanBudget frameBudget;
    bool finished = false;
    while (!finished) {
        const double start = userMs();
        const size_t first = framed.nextName;
        finished = framed.advance(names, frameBudget);
        const double spent = userMs() - start;
        if (spent > FRAME_LIMIT_MS) {
            std::fprintf(stderr, "names %zu to %zu of %zu took %.1f ms\n", first, framed.nextName,
                         names.size(), spent);
        }
        require(spent <= FRAME_LIMIT_MS, "a frame's share of the scan ends within the limit");
    }

    // Every name, matched on its own, in one piece.
    std::vector<size_t> expected;
    for (size_t index = 0; framed.pattern != nullptr && index < names.size(); ++index) {
        const std::string& name = names[index].name;
        const bool matched = suggestionMatches(*framed.pattern, name);
        if (matched) {
            expected.push_back(index);
        }
        if (name.size() <= SUGGESTION_MATCH_BYTES) {
            require(matched == RE2::PartialMatch(name, *framed.pattern),
                    "a short name matches where the pattern is found in it");
        }
    }
    require(framed.matches == expected, "the scan over frames finds what matching each name finds");
    return 0;
}
