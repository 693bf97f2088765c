// The start-up benchmark's hook: with QUELM_STARTUP_TIMING naming a file, the end of the main window's first
// paint appends one line to it, "first-paint <ms since the process was created> <ms since the entry point>".
#pragma once

#include "bench/hooks/TimingHook.h"

class StartupTiming {
public:
    // Made at the entry point, which it takes as its second origin.
    StartupTiming();
    // Once; later calls do nothing.
    void FirstPaintDone();

private:
    TimingHook hook{L"QUELM_STARTUP_TIMING"};
    double entryMs;
    bool reported = false;
};
