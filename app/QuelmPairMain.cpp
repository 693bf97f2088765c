// QuelmPair's entry point.
#include <windows.h>

#include "app/QuelmPairApp.h"
#include "bench/hooks/StartupTiming.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // Constructed before the application, which keeps the pointer, so it outlives it.
    StartupTiming timing;
    CQuelmPairApp application(&timing);
    return application.Run();
}
