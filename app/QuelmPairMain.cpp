// QuelmPair's entry point.
#include <windows.h>

#include "app/QuelmPairApp.h"
#include "app/StartupTiming.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    StartupTiming timing;
    CQuelmPairApp application(&timing);
    return application.run();
}
