// Whether this process runs with administrator rights (an elevated token); nothing when the token cannot be
// read, which each caller answers in its own safe direction.
#pragma once

#include <windows.h>

#include <optional>

#include "platform/win32/Handles.h"

inline std::optional<bool> ProcessTokenElevated() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return std::nullopt;
    const UniqueHandle owned(token);
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    if (!GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size)) return std::nullopt;
    return elevation.TokenIsElevated != 0;
}
