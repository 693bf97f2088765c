// Code-page conversion port: Windows' own converters on Windows; natively, converters chosen per code
// page to decode and encode as Windows does (a UTF-8 codec of our own, Windows' own tables for the
// code pages it converts by table, glibc's iconv and ICU for the others).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace CodePages {

constexpr unsigned Ansi = 0;        // the system's ANSI code page (CP_ACP)
constexpr unsigned ThreadAnsi = 3;  // the ANSI code page of the calling thread's locale (CP_THREAD_ACP)
constexpr unsigned Utf16 = 1200;
constexpr unsigned Utf16BigEndian = 1201;
constexpr unsigned Utf32 = 65005;
constexpr unsigned Utf8 = 65001;

// The code pages that Ansi and ThreadAnsi stand for.
unsigned ansiCodePage();
unsigned threadAnsiCodePage();
// Native builds only: set what Ansi stands for (the default is 1252) and what ThreadAnsi stands for
// (0, the default, follows Ansi). Windows takes both from the locales.
void setAnsiCodePage(unsigned codePage);
void setThreadAnsiCodePage(unsigned codePage);

// Whether the system has a converter for the code page (Ansi and ThreadAnsi resolved first).
bool isAvailable(unsigned codePage);

// The whole input in one pass. Undecodable input is replaced, not refused, as by
// MultiByteToWideChar with flags 0; empty input gives an empty text. Nothing when the code page has
// no converter (or is not a byte encoding: Utf16, Utf16BigEndian).
std::optional<std::u16string> decode(unsigned codePage, std::string_view bytes);
// As WideCharToMultiByte with flags 0: a character the code page cannot hold becomes its default
// character, and lossy (may be null) says so, except for the code pages that cannot tell (UTF-8,
// UTF-7, ISO-2022, GB18030, ...). A lone surrogate becomes U+FFFD in UTF-8.
std::optional<std::string> encode(unsigned codePage, std::u16string_view text, bool* lossy = nullptr);

// The system functions' own contract, for callers that size their output themselves. toWide is
// MultiByteToWideChar with flags 0: with output null (or capacity 0) only the size is computed;
// output that does not fit fails. Returns the number of UTF-16 units, 0 on failure (the reason
// then is the system's last error: errno natively). fromWide is WideCharToMultiByte, usedDefault
// as encode's lossy.
int toWide(unsigned codePage, const char* bytes, int count, char16_t* output, int capacity);
int fromWide(unsigned codePage, const char16_t* units, int count, char* output, int capacity, bool* usedDefault);

}  // namespace CodePages
