// The yardstick of the start-up benchmark: the least a Win32 program does to show a window like
// QuelmPair's: one borderless 486 x 360 popup, centred in the work area, painted once with a solid fill.
// It reports the end of its first paint through the same hook as QuelmPair (QUELM_STARTUP_TIMING).
#include <windows.h>

#include "bench/hooks/StartupTiming.h"
#include "bench/startup/CentredPopup.h"

namespace {

struct Popup {
    StartupTiming* timing;
};

LRESULT CALLBACK popupProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Popup* popup = PopupObject<Popup>(window, message, lParam);
    switch (message) {
        case WM_ERASEBKGND: return TRUE;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            const HDC dc = BeginPaint(window, &paint);
            FillRect(dc, &paint.rcPaint, static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH)));
            EndPaint(window, &paint);
            popup->timing->FirstPaintDone();
            return 0;
        }
        case WM_DESTROY: PostQuitMessage(0); return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    StartupTiming timing;
    Popup popup{&timing};
    return RunCentredPopup(instance, show, L"BarePopup", popupProc, &popup);
}
