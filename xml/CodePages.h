// Code-page conversion port: Windows' own converters on Windows, iconv elsewhere.
#pragma once

namespace CodePages {

constexpr unsigned Ansi = 0;  // the system's ANSI code page
constexpr unsigned Utf16 = 1200;
constexpr unsigned Utf16BigEndian = 1201;
constexpr unsigned Utf32 = 65005;
constexpr unsigned Utf8 = 65001;

// The code page that Ansi stands for.
unsigned ansiCodePage();
// Native builds only: sets what Ansi stands for (the default is 1252). Windows uses the system's.
void setAnsiCodePage(unsigned codePage);

// As MultiByteToWideChar: with output null only the size is computed. Returns the number of
// UTF-16 units, 0 on failure (the reason then is the system's last error).
int toWide(unsigned codePage, const char* bytes, int count, char16_t* output, int capacity);
// As WideCharToMultiByte: usedDefault (may be null) is set when a character had no
// representation and was replaced by the default character.
int fromWide(unsigned codePage, const char16_t* units, int count, char* output, int capacity, bool* usedDefault);

}  // namespace CodePages
