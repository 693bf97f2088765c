// The yardstick of the start-up benchmark: the least a Win32 program does to show a window like
// QuelmPair's: one borderless 486 x 360 popup, centred in the work area, painted once with a solid fill.
// It reports the end of its first paint through the same hook as QuelmPair (QUELM_STARTUP_TIMING).
#include <windows.h>

#include "bench/hooks/StartupTiming.h"

namespace {

constexpr int width = 486, height = 360;

struct Popup {
    StartupTiming* timing;
};

LRESULT CALLBACK popupProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
            return 0;
        }
        case WM_ERASEBKGND: return TRUE;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            const HDC dc = BeginPaint(window, &paint);
            FillRect(dc, &paint.rcPaint, static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH)));
            EndPaint(window, &paint);
            reinterpret_cast<Popup*>(GetWindowLongPtrW(window, GWLP_USERDATA))->timing->FirstPaintDone();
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
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = popupProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = L"BarePopup";
    RegisterClassW(&windowClass);

    RECT area{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    const int x = area.left + (area.right - area.left - width) / 2;
    const int y = area.top + (area.bottom - area.top - height) / 2;
    const HWND window = CreateWindowExW(0, L"BarePopup", L"Bare popup", WS_POPUP | WS_SYSMENU, x, y, width, height,
                                        nullptr, nullptr, instance, &popup);
    if (!window) return 1;
    ShowWindow(window, show);
    UpdateWindow(window);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
