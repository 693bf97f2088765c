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

// As MultiByteToWideChar with flags 0: undecodable input is replaced, not refused; with output null
// (or capacity 0) only the size is computed; output that does not fit fails. Returns the number of
// UTF-16 units, 0 on failure (the reason then is the system's last error: errno natively). Utf16 and
// Utf16BigEndian are not byte encodings to the system's converters: they fail.
int toWide(unsigned codePage, const char* bytes, int count, char16_t* output, int capacity);
// As WideCharToMultiByte: usedDefault (may be null) is set when a character had no
// representation and was replaced by the default character; it stays false for the code pages that
// cannot report that (UTF-8, UTF-7, ISO-2022, GB18030, ...). A lone surrogate becomes U+FFFD in UTF-8.
int fromWide(unsigned codePage, const char16_t* units, int count, char* output, int capacity, bool* usedDefault);

}  // namespace CodePages
