/*
 * Decodes UTF-8 one character at a time and cuts text at character boundaries. leadByte turns a
 * first byte into a sequence length and a range for the second byte, decodeUtf8Character checks
 * the following bytes against them, and decodeUtf8 moves on by the length it reports. utf8Prefix
 * decodes nothing and only looks for continuation bytes at the cut.
 */
#include "model/Utf8.h"

namespace {

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Sequence length and the range of the second byte for a lead byte; the narrowed ranges exclude overlong
// forms, surrogates and values past U+10FFFF.
struct LeadByte {
    std::size_t length;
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
    // Length 0 marks a byte that cannot start a sequence: 0x80 to 0xC1 and 0xF5 to 0xFF. ASCII is
    // handled before this is called.
    return {0, 0, 0};
}

} // namespace

Utf8Character decodeUtf8Character(std::string_view bytes) {
    if (bytes.empty()) {
        return {};
    }
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80) {
        return {lead, 1, true};
    }
    const LeadByte shape = leadByte(lead);
    if (shape.length == 0) {
        return {REPLACEMENT_CHARACTER, 1, false};
    }
    // Value bits of the lead byte: 5, 4 or 3 of them for sequences of 2, 3 or 4 bytes.
    char32_t value = lead & (0x7F >> shape.length);
    // Each later byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82, then 0x20AC.
    for (std::size_t index = 1; index < shape.length; ++index) {
        if (index >= bytes.size()) {
            return {REPLACEMENT_CHARACTER, index, false};
        }
        const auto byte = static_cast<unsigned char>(bytes[index]);
        const bool fits =
            index == 1 ? byte >= shape.secondLow && byte <= shape.secondHigh : isContinuation(byte);
        // The byte that does not fit is left uncounted, so decoding resumes at it: E2 82 41 gives
        // one replacement, then A.
        if (!fits) {
            return {REPLACEMENT_CHARACTER, index, false};
        }
        value = (value << 6) | (byte & 0x3F);
    }
    return {value, shape.length, true};
}

std::u32string decodeUtf8(std::string_view text) {
    std::u32string decoded;
    decoded.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const Utf8Character character = decodeUtf8Character(text.substr(at));
        decoded.push_back(character.valid ? character.codePoint : REPLACEMENT_CHARACTER);
        at += character.length;
    }
    return decoded;
}

std::string_view utf8Prefix(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) {
        return text;
    }
    std::size_t end = maxBytes;
    // text[end] is the first byte left out. For 61 E2 82 AC and maxBytes 3, end steps back from 3
    // to 1, so the unfinished character is dropped whole.
    while (end > 0 && maxBytes - end < 3 && isContinuation(static_cast<unsigned char>(text[end]))) {
        --end;
    }
    return text.substr(0, isContinuation(static_cast<unsigned char>(text[end])) ? maxBytes : end);
}
