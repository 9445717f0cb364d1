#pragma once

// UTF-8 as the data files, the search and the report read it: well-formed as the Unicode standard's table
// defines it (no overlong forms, no surrogates, nothing past U+10FFFF).

#include <cstddef>
#include <string>
#include <string_view>

constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

// The character at the start of bytes. When the bytes do not start with a well-formed character, `valid` is
// false and `length` covers the maximal run of bytes that begins one (at least one byte), which is what
// stands for one REPLACEMENT_CHARACTER.
struct Utf8Character {
    char32_t codePoint = 0;
    std::size_t length = 0;
    bool valid = false;
};

Utf8Character decodeUtf8Character(std::string_view bytes);

// The characters of the text, each ill-formed run replaced by one REPLACEMENT_CHARACTER.
std::u32string decodeUtf8(std::string_view text);

// The longest start of the text of at most maxBytes that does not end inside a character. A character has at
// most three continuation bytes, so a longer run of them is broken text, which is cut at maxBytes.
std::string_view utf8Prefix(std::string_view text, std::size_t maxBytes);
