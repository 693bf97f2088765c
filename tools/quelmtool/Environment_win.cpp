#include <cstdlib>

#include "platform/win32/WideText.h"
#include "text/Utf16.h"
#include "tools/quelmtool/Environment.h"

// The wide environment: getenv would give the value in the ANSI code page, losing what it cannot hold.
std::optional<std::string> environmentVariable(const char* name) {
    std::wstring wideName;
    for (const char* c = name; *c; ++c) wideName += static_cast<wchar_t>(static_cast<unsigned char>(*c));
    const wchar_t* value = _wgetenv(wideName.c_str());
    if (!value) return std::nullopt;
    return toUtf8(fromWide(value));
}
