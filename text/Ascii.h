// ASCII helpers for UTF-16 text: literals, numbers and case folding of A-Z only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// ASCII literal as UTF-16.
inline std::u16string asciiText(const char* ascii) {
    std::u16string result;
    while (*ascii) result += static_cast<char16_t>(static_cast<unsigned char>(*ascii++));
    return result;
}

inline std::u16string decimalText(int64_t value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

inline constexpr char16_t asciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }
inline constexpr char16_t asciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

// Equal when A-Z and a-z are taken as the same letters; no other character is folded.
inline constexpr bool equalsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (asciiLower(a[k]) != asciiLower(b[k])) return false;
    return true;
}

// Whether needle occurs in text, folding A-Z only.
inline constexpr bool containsIgnoringAsciiCase(std::u16string_view text, std::u16string_view needle) {
    if (needle.size() > text.size()) return false;
    for (size_t at = 0; at + needle.size() <= text.size(); ++at)
        if (equalsIgnoringAsciiCase(text.substr(at, needle.size()), needle)) return true;
    return needle.empty();
}
