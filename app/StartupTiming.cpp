/*
 * Takes one clock reading at construction and, at the first paint, appends the time since then and
 * the time since process creation to a requested file.
 */
#include "app/StartupTiming.h"

#include <cstdio>
#include <string>

#include "platform/win32/Handles.h"

StartupTiming::StartupTiming() { QueryPerformanceCounter(&entry); }

void StartupTiming::firstPaintDone() {
    if (reported) return;
    // Set before the variable is looked up, so later paints cost only this test.
    reported = true;
    wchar_t file[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"QUELM_STARTUP_TIMING", file, MAX_PATH);
    // Zero means unset or empty; MAX_PATH or more means the path did not fit.
    if (length == 0 || length >= MAX_PATH) return;

    LARGE_INTEGER now{}, frequency{};
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    const double sinceEntry = 1000.0 * static_cast<double>(now.QuadPart - entry.QuadPart) / frequency.QuadPart;

    FILETIME created{}, exited{}, kernel{}, user{}, current{};
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    GetSystemTimePreciseAsFileTime(&current);
    const auto ticks = [](const FILETIME& time) {
        return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    // A difference of 2,500,000 ticks gives 250 ms.
    const double sinceCreation = static_cast<double>(ticks(current) - ticks(created)) / 10000.0;  // 100 ns units

    char line[96];
    const int size = std::snprintf(line, sizeof line, "first-paint %.3f %.3f\n", sinceCreation, sinceEntry);
    // Append access alone makes each write land at the file's end, so repeated runs collect their
    // lines.
    const UniqueHandle out(CreateFileW(file, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (out && size > 0) WriteFile(out.get(), line, static_cast<DWORD>(size), &written, nullptr);
}
