/*
 * Turns a table of characters by code into a map from character to byte, which measures what a
 * text would lose in an encoding and then encodes it.
 */
#include "report/PdfText.h"

SingleByteEncoding::SingleByteEncoding(const EncodingCodes& codes) {
    for (size_t code = 0; code < codes.size(); ++code) {
        if (codes[code] != 0) {
            // emplace keeps the first entry, so a character listed under two codes is written with
            // the lower one.
            codeOf.emplace(codes[code], static_cast<char>(code));
        }
    }
}

size_t SingleByteEncoding::missingCount(std::u32string_view text) const {
    size_t missing = 0;
    for (char32_t character : text) {
        missing += codeOf.count(character) == 0 ? 1 : 0;
    }
    return missing;
}

std::string SingleByteEncoding::encode(std::u32string_view text) const {
    std::string encoded;
    encoded.reserve(text.size());
    for (char32_t character : text) {
        auto found = codeOf.find(character);
        encoded.push_back(found != codeOf.end() ? found->second : '?');
    }
    return encoded;
}

size_t bestEncoding(std::u32string_view text, const std::vector<const SingleByteEncoding*>& encodings) {
    size_t best = 0;
    // An empty list makes at() throw std::out_of_range.
    size_t fewestMissing = encodings.at(0)->missingCount(text);
    // Nothing beats zero missing characters, so the search ends there.
    for (size_t index = 1; index < encodings.size() && fewestMissing > 0; ++index) {
        size_t missing = encodings[index]->missingCount(text);
        if (missing < fewestMissing) {
            best = index;
            fewestMissing = missing;
        }
    }
    return best;
}
