// Code pages on Windows: the system's own converters, with flags 0 (invalid input is replaced, not
// refused) and the system's default character.
#include <windows.h>

#include <algorithm>
#include <climits>
#include <iterator>

#include "text/CodePages.h"
#include "text/DefaultCharRule.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 text is handed to the W functions as it is");

namespace {

unsigned resolved(unsigned codePage) {
    if (codePage == CodePages::Ansi) return GetACP();
    if (codePage == CodePages::ThreadAnsi) return CodePages::threadAnsiCodePage();
    return codePage;
}

}  // namespace

// Windows gives large pages only to processes holding a privilege; plain room it is.
void CodePages::reserveForDecode(std::u16string& text, size_t units) { text.reserve(units); }

unsigned CodePages::ansiCodePage() { return GetACP(); }

// What CP_THREAD_ACP stands for: the thread locale's ANSI code page, which follows the user's locale
// and may differ from the system's. A locale without one (Unicode only) falls back to the system's.
unsigned CodePages::threadAnsiCodePage() {
    DWORD codePage = 0;
    const int got = GetLocaleInfoW(GetThreadLocale(), LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                                   reinterpret_cast<LPWSTR>(&codePage), sizeof codePage / sizeof(WCHAR));
    return got > 0 && codePage != 0 ? codePage : GetACP();
}

void CodePages::setAnsiCodePage(unsigned) {}

void CodePages::setThreadAnsiCodePage(unsigned) {}

bool CodePages::isAvailable(unsigned codePage) { return IsValidCodePage(resolved(codePage)) != FALSE; }

int CodePages::toWide(unsigned codePage, const char* bytes, int count, char16_t* output, int capacity) {
    return MultiByteToWideChar(codePage, 0, bytes, count, reinterpret_cast<wchar_t*>(output), output ? capacity : 0);
}

int CodePages::fromWide(unsigned codePage, const char16_t* units, int count, char* output, int capacity,
                        bool* usedDefault) {
    // CP_ACP may stand for 65001, which rejects the question like the others.
    const bool ask = usedDefault && CodePages::reportsDefaultChar(resolved(codePage));
    BOOL used = FALSE;
    const int result = WideCharToMultiByte(codePage, 0, reinterpret_cast<const wchar_t*>(units), count, output,
                                           output ? capacity : 0, nullptr, ask ? &used : nullptr);
    if (usedDefault) *usedDefault = ask && used;
    return result;
}

// One call in the common case: no code page makes more UTF-16 units than bytes but a few that
// Windows may extend (ISCII), which take a second call with the size asked for.
std::optional<std::u16string> CodePages::decode(unsigned codePage, std::string_view bytes) {
    if (bytes.size() > INT_MAX || !isAvailable(codePage)) return std::nullopt;
    std::u16string text;
    if (bytes.empty()) return text;
    const int count = static_cast<int>(bytes.size());
    text.resize(bytes.size());
    int made = toWide(codePage, bytes.data(), count, text.data(), count);
    if (made == 0 && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        made = toWide(codePage, bytes.data(), count, nullptr, 0);
        text.resize(static_cast<size_t>(made));
        if (made > 0 && toWide(codePage, bytes.data(), count, text.data(), made) != made) made = 0;
    }
    if (made == 0) return std::nullopt;
    text.resize(static_cast<size_t>(made));
    return text;
}

std::optional<std::string> CodePages::encode(unsigned codePage, std::u16string_view text, bool* lossy) {
    if (lossy) *lossy = false;
    if (text.size() > INT_MAX || !isAvailable(codePage)) return std::nullopt;
    std::string bytes;
    if (text.empty()) return bytes;
    const int count = static_cast<int>(text.size());
    const int size = fromWide(codePage, text.data(), count, nullptr, 0, nullptr);
    if (size <= 0) return std::nullopt;
    bytes.resize(static_cast<size_t>(size));
    if (fromWide(codePage, text.data(), count, bytes.data(), size, lossy) != size) return std::nullopt;
    return bytes;
}
