// The running executable's full path, as GetModuleFileNameW gives it into MAX_PATH characters.
#pragma once

#include <windows.h>

#include <string>

#include "platform/win32/WideText.h"

inline std::u16string ExecutablePath() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return fromWide(path).substr(0, length);
}
