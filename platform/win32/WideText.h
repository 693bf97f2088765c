// UTF-16 text across the W functions: char16_t and wchar_t are both 16-bit units on Windows, so the
// core's strings are handed over as they are.
#pragma once

#include <string>

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 text is handed to the W functions as it is");

inline const wchar_t* wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }
inline std::u16string fromWide(const wchar_t* text) { return reinterpret_cast<const char16_t*>(text); }
