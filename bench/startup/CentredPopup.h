// The start-up benchmark's yardsticks share their window: a borderless popup of QuelmPair's size, centred in
// the work area, that carries the object it was made with.
#pragma once

#include <windows.h>

#include "skin/SkinLayout.h"

// The object the popup was made with, kept at WM_CREATE (call first in the window procedure).
template <typename Object>
Object* PopupObject(HWND window, UINT message, LPARAM lParam) {
    if (message == WM_CREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    return reinterpret_cast<Object*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// Makes and shows the popup, then runs the message loop until it goes; 1 when it could not be made.
inline int RunCentredPopup(HINSTANCE instance, int show, const wchar_t* className, WNDPROC procedure, void* object) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = className;
    RegisterClassW(&windowClass);

    const SIZE size = SkinLayout::WindowSize;
    RECT area{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    const int x = area.left + (area.right - area.left - size.cx) / 2;
    const int y = area.top + (area.bottom - area.top - size.cy) / 2;
    const HWND window = CreateWindowExW(0, className, className, WS_POPUP | WS_SYSMENU, x, y, size.cx, size.cy, nullptr,
                                        nullptr, instance, object);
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
