// Code pages on Windows: the system's own converters, with flags 0 (invalid input is replaced, not
// refused) and the system's default character.
#include <windows.h>

#include <algorithm>
#include <iterator>

#include "text/CodePages.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 text is handed to the W functions as it is");

namespace {

// WideCharToMultiByte fails with ERROR_INVALID_PARAMETER when these are asked for a used default
// character, so they are never asked (and report none).
bool reportsDefaultChar(unsigned codePage) {
    constexpr unsigned refusing[] = {42, 50220, 50221, 50222, 50225, 50227, 50229, 52936, 54936, 65000, 65001};
    return std::find(std::begin(refusing), std::end(refusing), codePage) == std::end(refusing) &&
           (codePage < 57002 || codePage > 57011);
}

}  // namespace

unsigned CodePages::ansiCodePage() { return GetACP(); }

void CodePages::setAnsiCodePage(unsigned) {}

int CodePages::toWide(unsigned codePage, const char* bytes, int count, char16_t* output, int capacity) {
    return MultiByteToWideChar(codePage, 0, bytes, count, reinterpret_cast<wchar_t*>(output), output ? capacity : 0);
}

int CodePages::fromWide(unsigned codePage, const char16_t* units, int count, char* output, int capacity,
                        bool* usedDefault) {
    // CP_ACP may stand for 65001, which rejects the question like the others.
    const bool ask = usedDefault && reportsDefaultChar(codePage == Ansi ? GetACP() : codePage);
    BOOL used = FALSE;
    const int result = WideCharToMultiByte(codePage, 0, reinterpret_cast<const wchar_t*>(units), count, output,
                                           output ? capacity : 0, nullptr, ask ? &used : nullptr);
    if (usedDefault) *usedDefault = ask && used;
    return result;
}
