// UTF-16 surrogate pairs: the one place that splits a code point into a pair and joins one again.
#pragma once

#include <string>
#include <string_view>

inline constexpr bool isHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
inline constexpr bool isLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
inline constexpr bool isSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDFFF; }

// The pair of a code point from U+10000 up. Values past U+10FFFF are masked into some pair, as the
// file formats' conversions do.
inline constexpr char16_t highSurrogateOf(char32_t v) {
    return static_cast<char16_t>(0xD800 | (((v - 0x10000) >> 10) & 0x3FF));
}
inline constexpr char16_t lowSurrogateOf(char32_t v) { return static_cast<char16_t>(0xDC00 | (v & 0x3FF)); }

// The code point of a pair; only the low ten bits of each unit count, so any two units make one.
inline constexpr char32_t joinSurrogates(char32_t high, char32_t low) {
    return (((high & 0x3FF) << 10) | (low & 0x3FF)) + 0x10000;
}

// Writes one or two units and returns how many.
inline constexpr int putUtf16(char32_t v, char16_t* out) {
    if (v < 0x10000) {
        out[0] = static_cast<char16_t>(v);
        return 1;
    }
    out[0] = highSurrogateOf(v);
    out[1] = lowSurrogateOf(v);
    return 2;
}

inline void appendUtf16(std::u16string& text, char32_t v) {
    char16_t units[2];
    text.append(units, static_cast<size_t>(putUtf16(v, units)));
}

// The code point at text[at] and its unit count: a whole pair joined, anything else as it is.
struct CodePointAt {
    char32_t value;
    size_t units;
};
inline constexpr CodePointAt codePointAt(std::u16string_view text, size_t at) {
    const char32_t u = text[at];
    if (isHighSurrogate(u) && at + 1 < text.size() && isLowSurrogate(text[at + 1]))
        return {joinSurrogates(u, text[at + 1]), 2};
    return {u, 1};
}

// The code point in UTF-8. A surrogate comes out as its own three bytes, which is not UTF-8: callers that
// may hold a lone one decide first what to write for it.
inline void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The text in UTF-8, pairs joined and a lone surrogate written as U+FFFD, so the bytes are always UTF-8.
inline std::string toUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const CodePointAt point = codePointAt(text, at);
        appendUtf8(out, isSurrogate(point.value) ? char32_t{0xFFFD} : point.value);
        at += point.units;
    }
    return out;
}
