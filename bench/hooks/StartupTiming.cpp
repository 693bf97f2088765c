/*
 * Measures start-up on two clocks and appends both figures once: the performance counter since the
 * constructor ran, and the system clock since process creation, a time Windows reports as a
 * FILETIME.
 */
#include "bench/hooks/StartupTiming.h"

#include <windows.h>

#include <cstdio>

StartupTiming::StartupTiming() : entryMs(TimingHook::NowMs()) {}

void StartupTiming::FirstPaintDone() {
    if (reported || !hook.On()) return;
    reported = true;
    const double sinceEntry = TimingHook::NowMs() - entryMs;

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
    if (size > 0) hook.Append(std::string(line, static_cast<size_t>(size)));
}
