// The system's texts for error codes, made in one place: the bare message, the message with its number,
// and the debug line a failure site writes.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/win32/WideText.h"
#include "text/Ascii.h"

// The system's message for the error, cut at its first line end; empty when there is none. A message longer
// than the buffer (in characters) fails as a whole and leaves the text empty.
inline std::u16string SystemMessage(DWORD error, DWORD bufferChars = 512) {
    std::wstring buffer(bufferChars, L'\0');
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                        buffer.data(), bufferChars, nullptr);
    const std::u16string text = fromWide(buffer.c_str()).substr(0, length);
    return text.substr(0, text.find_first_of(u"\r\n"));
}

// The message with its number, which names the error where the text does not.
inline std::u16string SystemErrorText(DWORD error) {
    std::u16string text = SystemMessage(error);
    text.erase(text.find_last_not_of(u" .") + 1);
    if (!text.empty()) text += u" ";
    return text + u"(error " + decimalText(error) + u")";
}

// One line for a debugger or a log viewer (OutputDebugStringW): "QuelmPair: <what failed>: <system text>".
// For failures the operator cannot act on, or that a message box reports besides.
inline void ReportFailure(std::u16string_view operation, DWORD error) {
    const std::u16string line = u"QuelmPair: " + std::u16string(operation) + u": " + SystemErrorText(error) + u"\n";
    OutputDebugStringW(wide(line));
}
