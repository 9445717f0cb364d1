#include "report/PdfText.h"

namespace {

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Sequence length and the range of the second byte for a lead byte, as the Unicode table of well-formed
// UTF-8 gives them; the narrowed ranges exclude overlong forms, surrogates and values past U+10FFFF.
struct LeadByte {
    int length;
    unsigned char secondLow;
    unsigned char secondHigh;
};

LeadByte leadByte(unsigned char byte) {
    if (byte >= 0xC2 && byte <= 0xDF) {
        return {2, 0x80, 0xBF};
    }
    if (byte == 0xE0) {
        return {3, 0xA0, 0xBF};
    }
    if (byte == 0xED) {
        return {3, 0x80, 0x9F};
    }
    if (byte >= 0xE1 && byte <= 0xEF) {
        return {3, 0x80, 0xBF};
    }
    if (byte == 0xF0) {
        return {4, 0x90, 0xBF};
    }
    if (byte >= 0xF1 && byte <= 0xF3) {
        return {4, 0x80, 0xBF};
    }
    if (byte == 0xF4) {
        return {4, 0x80, 0x8F};
    }
    return {0, 0, 0};
}

} // namespace

std::u32string decodeUtf8(std::string_view text) {
    std::u32string decoded;
    decoded.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        if (lead < 0x80) {
            decoded.push_back(lead);
            ++at;
            continue;
        }
        const LeadByte shape = leadByte(lead);
        if (shape.length == 0) {
            decoded.push_back(REPLACEMENT_CHARACTER);
            ++at;
            continue;
        }
        // Value bits of the lead byte: 5, 4 or 3 of them for sequences of 2, 3 or 4 bytes.
        char32_t value = lead & (0x7F >> shape.length);
        size_t next = at + 1;
        bool complete = true;
        for (int index = 1; index < shape.length; ++index, ++next) {
            const auto byte = next < text.size() ? static_cast<unsigned char>(text[next]) : 0;
            const bool fits = index == 1 ? byte >= shape.secondLow && byte <= shape.secondHigh
                                         : next < text.size() && isContinuation(byte);
            if (!fits) {
                complete = false;
                break;
            }
            value = (value << 6) | (byte & 0x3F);
        }
        decoded.push_back(complete ? value : REPLACEMENT_CHARACTER);
        at = next;
    }
    return decoded;
}

SingleByteEncoding::SingleByteEncoding(const EncodingCodes& codes) {
    for (size_t code = 0; code < codes.size(); ++code) {
        if (codes[code] != 0) {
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
    size_t fewestMissing = encodings.at(0)->missingCount(text);
    for (size_t index = 1; index < encodings.size() && fewestMissing > 0; ++index) {
        size_t missing = encodings[index]->missingCount(text);
        if (missing < fewestMissing) {
            best = index;
            fewestMissing = missing;
        }
    }
    return best;
}
