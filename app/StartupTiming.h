// A measurement hook for the start-up benchmark, and nothing else: with the environment variable
// QUELM_STARTUP_TIMING naming a file, the end of the main window's first paint appends one line to it,
// "first-paint <ms since the process was created> <ms since the entry point>". Without the variable it
// does nothing.
#pragma once

#include <windows.h>

class StartupTiming {
public:
    // Made at the entry point, which it takes as its second origin.
    StartupTiming();
    // Once; later calls do nothing.
    void firstPaintDone();

private:
    LARGE_INTEGER entry{};
    bool reported = false;
};
