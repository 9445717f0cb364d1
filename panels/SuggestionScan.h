#pragma once

// The search suggestions' matching, apart from their drawing: which unit names the typed text begins a word
// in. The scan of the names is spread over frames so that no pattern and no name can hold a frame up.

#include "model/Utf8.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace re2 {
class RE2;
}

// A name the suggestions can offer, with the index in the unit table of the unit it belongs to.
struct UnitName {
    std::string name;
    uint32_t unit = 0;
};

// Only the start of a name is matched: a suggestion is about where a word starts, the box shows only the
// start of a name, and the slow matcher RE2 falls back to for some patterns needs about a millisecond for
// this many bytes.
constexpr size_t SUGGESTION_MATCH_BYTES = 1024;

// The pattern for the typed text: a word start, then the typed text with its pattern meaning, or literally
// when it is not a pattern on its own. Null only for text that cannot be matched at all (not UTF-8).
std::unique_ptr<re2::RE2> compileSuggestionPattern(const std::string& typed);

// Whether the typed text begins a word within the first SUGGESTION_MATCH_BYTES of the name.
bool suggestionMatches(const re2::RE2& pattern, const std::string& name);

// How much of the scan one frame may do: names are matched until the time is spent or the count is
// reached, and always at least one name, so that every frame moves the scan on.
struct ScanBudget {
    std::chrono::steady_clock::duration time = std::chrono::milliseconds(5);
    size_t names = SIZE_MAX;

    // A budget of a fixed number of names, whatever they take.
    static ScanBudget ofNames(size_t names) { return {std::chrono::steady_clock::duration::max(), names}; }
};

// The scan of the unit names for one typed text, carried from frame to frame.
struct SuggestionScan {
    SuggestionScan();
    SuggestionScan(const SuggestionScan&) = delete;
    SuggestionScan& operator=(const SuggestionScan&) = delete;
    ~SuggestionScan();

    // Compiles the pattern for a new typed text and starts over.
    void start(const std::string& text);
    // Starts over with the same pattern, for a new list of names.
    void restart();
    // Matches the next names within the budget; true once every name has been matched.
    bool advance(const std::vector<UnitName>& names, const ScanBudget& budget);
    bool finished(const std::vector<UnitName>& names) const { return nextName >= names.size(); }

    std::string typed;
    std::unique_ptr<re2::RE2> pattern;
    // The index of the next name to match, and the indices of the names that matched so far, in order.
    size_t nextName = 0;
    std::vector<size_t> matches;
};
