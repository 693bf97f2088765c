// ASCII helpers for UTF-16 text: literals, numbers and case folding of A-Z only.
#pragma once

#include <cstdint>
#include <string>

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

inline char16_t asciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }
