// The system's text for an error code, with its number, which names the error where the text does not.
#pragma once

#include <windows.h>

#include <string>

#include "platform/win32/WideText.h"
#include "text/Ascii.h"

inline std::u16string SystemErrorText(DWORD error) {
    wchar_t buffer[512];
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                        buffer, 512, nullptr);
    std::u16string text = fromWide(buffer).substr(0, length);
    text.erase(text.find_last_not_of(u" \r\n.") + 1);
    if (!text.empty()) text += u" ";
    return text + u"(error " + decimalText(error) + u")";
}
