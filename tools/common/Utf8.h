// Reading UTF-8 one character at a time, for the tools' text output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The length of the UTF-8 sequence at text[at] (1..4), or 0 when the bytes
// there are no well-formed sequence (a stray continuation byte, one cut
// short, an overlong form, a surrogate, above U+10FFFF). *code gets the
// character.
inline size_t Utf8Sequence(const std::string& text, size_t at, uint32_t* code)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char c = byte(at);
    if (c < 0x80) {
        *code = c;
        return 1;
    }
    size_t n;
    uint32_t v, least;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2, v = c & 0x1F, least = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3, v = c & 0x0F, least = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4, v = c & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (text.size() - at < n) return 0;
    for (size_t i = 1; i < n; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        v = v << 6 | (byte(at + i) & 0x3F);
    }
    if (v < least || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    *code = v;
    return n;
}

// A control character: C0, DEL or C1.
inline bool IsControlCharacter(uint32_t code)
{
    return code < 0x20 || (code >= 0x7F && code < 0xA0);
}
