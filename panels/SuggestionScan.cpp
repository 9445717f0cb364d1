#include "panels/SuggestionScan.h"

#include <re2/re2.h>

namespace {

// A word starts at the start of the name or after a character that is not a letter, combining mark, digit
// or underscore. Unlike \b, which knows only ASCII letters, this finds Cyrillic words as well, and a typed
// text that begins with punctuation such as "(" is found where it begins a word rather than inside one.
const std::string WORD_START = "(?:^|[^\\pL\\pM\\pN_])";

RE2::Options suggestionOptions() {
    RE2::Options options;
    options.set_encoding(RE2::Options::EncodingUTF8);
    options.set_case_sensitive(false);
    options.set_log_errors(false);
    options.set_never_capture(true);
    // Compiling is what a keystroke costs before any name is matched, and a pattern too large for this
    // much memory (such as \pL{1000}) is refused after some milliseconds instead of a quarter of a second.
    // Within SUGGESTION_MATCH_BYTES the automaton's smaller cache costs little.
    options.set_max_mem(1 << 20);
    return options;
}

std::unique_ptr<RE2> compile(const std::string& expression) {
    auto compiled = std::make_unique<RE2>(expression, suggestionOptions());
    if (!compiled->ok()) {
        return nullptr;
    }
    return compiled;
}

// RE2 parses a pattern before it compiles it; given no room for a single instruction (but not 0, which RE2
// reads as no limit), a text that parses is refused only for its size, at a fraction of the cost of
// compiling it.
bool isPattern(const std::string& text) {
    RE2::Options options = suggestionOptions();
    options.set_max_mem(64);
    const RE2 parsed(text, options);
    return parsed.ok() || parsed.error_code() == RE2::ErrorPatternTooLarge;
}

} // namespace

std::unique_ptr<RE2> compileSuggestionPattern(const std::string& typed) {
    // Unbalanced parentheses, backreferences and lookarounds are matched literally.
    if (isPattern(typed)) {
        // Word start, the typed text, the rest of the word.
        if (auto pattern = compile(WORD_START + "(" + typed + ")([^ ]*)")) {
            return pattern;
        }
    }
    return compile(WORD_START + "(" + RE2::QuoteMeta(typed) + ")");
}

bool suggestionMatches(const RE2& pattern, const std::string& name) {
    // The whole name stays the context, so a word start or an end of text is judged as in the full name,
    // while only the prefix is read.
    const size_t end = utf8Prefix(name, SUGGESTION_MATCH_BYTES).size();
    return pattern.Match(name, 0, end, RE2::UNANCHORED, nullptr, 0);
}

SuggestionScan::SuggestionScan() = default;
SuggestionScan::~SuggestionScan() = default;

void SuggestionScan::start(const std::string& text) {
    typed = text;
    pattern = compileSuggestionPattern(typed);
    restart();
}

void SuggestionScan::restart() {
    nextName = 0;
    matches.clear();
}

bool SuggestionScan::advance(const std::vector<UnitName>& names, const ScanBudget& budget) {
    if (pattern == nullptr) {
        nextName = names.size();
    }
    const auto start = std::chrono::steady_clock::now();
    for (size_t scanned = 0; !finished(names) && scanned < budget.names; ++scanned) {
        if (scanned > 0 && std::chrono::steady_clock::now() - start >= budget.time) {
            break;
        }
        if (suggestionMatches(*pattern, names[nextName].name)) {
            matches.push_back(nextName);
        }
        ++nextName;
    }
    return finished(names);
}
