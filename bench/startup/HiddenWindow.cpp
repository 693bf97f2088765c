// Held open for the whole start-up benchmark: one window that is never shown. While a process of the
// prefix has a window, Wine keeps its desktop process; without one it ends it a moment after the last
// program, and every run would pay to start it again. Ends when killed.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"HiddenWindow";
    RegisterClassW(&windowClass);
    if (!CreateWindowExW(0, L"HiddenWindow", L"Hidden window", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, instance,
                         nullptr))
        return 1;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    return 0;
}
