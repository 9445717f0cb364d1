#pragma once

// Text for the standard PDF fonts, which show one byte per character through a single-byte encoding.

#include "model/Utf8.h"
#include "report/PdfDocument.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class SingleByteEncoding {
  public:
    explicit SingleByteEncoding(const EncodingCodes& codes);

    // How many characters of the text the encoding cannot show.
    size_t missingCount(std::u32string_view text) const;
    // The text in this encoding, with '?' in place of every character it cannot show, so nothing
    // disappears without a trace.
    std::string encode(std::u32string_view text) const;

  private:
    std::unordered_map<char32_t, char> codeOf;
};

// The index of the encoding that can show the most characters of the text; the earliest one on a tie.
size_t bestEncoding(std::u32string_view text, const std::vector<const SingleByteEncoding*>& encodings);
