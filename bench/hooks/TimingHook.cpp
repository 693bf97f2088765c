/*
 * Reads the output file's name from the environment once, at construction, and appends lines to
 * that file; an empty name is the off state that On() tests.
 */
#include "bench/hooks/TimingHook.h"

#include <windows.h>

#include "platform/win32/Handles.h"

TimingHook::TimingHook(const wchar_t* variable) {
    wchar_t name[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(variable, name, MAX_PATH);
    // The length is 0 for an unset or empty variable and at least MAX_PATH when the buffer is too
    // small; both leave the hook off.
    if (length > 0 && length < MAX_PATH) file.assign(name, length);
}

void TimingHook::Append(const std::string& line) const {
    if (!On()) return;
    // Opened for each line: the benchmark reads the file while the program runs.
    const UniqueHandle out(CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (out) WriteFile(out.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

double TimingHook::NowMs() {
    LARGE_INTEGER counter{}, frequency{};
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}
