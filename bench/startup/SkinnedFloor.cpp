// The start-up benchmark's honest floor for a skinned window: the bare popup that also starts GDI+,
// decodes the main window's 486 x 360 background picture from its resources (the same resource id and
// decoder as QuelmPair), and in its first paint draws that picture and one line of GDI+ text, whose first
// font makes Wine build its whole font collection. Everything on one thread, in that order: the least any
// program that shows this window does before its first paint. It reports the end of that paint through
// the same hook as QuelmPair (QUELM_STARTUP_TIMING).
#include <windows.h>

#include "bench/hooks/StartupTiming.h"
#include "platform/win32/GdiplusOwners.h"
#include "skin/SkinPicture.h"
#include "skin/SkinResources.h"

namespace {

constexpr int width = 486, height = 360;
// Where QuelmPair draws its information line, in its size and colour.
constexpr float textBox[4] = {290, 38, 190, 20};
constexpr float textPoints = 8;
constexpr Gdiplus::ARGB textColor = 0xFF555F73;

struct Floor {
    StartupTiming* timing;
    const SkinPicture* background;
};

void Paint(HWND window, const Floor& floor) {
    PAINTSTRUCT paintStruct;
    const HDC dc = BeginPaint(window, &paintStruct);
    {
        Gdiplus::Graphics graphics(dc);
        DrawPicture(graphics, floor.background, 0, 0, width, height);
        const Gdiplus::Font font(Gdiplus::FontFamily::GenericSansSerif(), textPoints, Gdiplus::FontStyleRegular,
                                 Gdiplus::UnitPoint);
        Gdiplus::StringFormat format(0, LANG_NEUTRAL);
        format.SetAlignment(Gdiplus::StringAlignmentFar);
        const Gdiplus::SolidBrush brush{Gdiplus::Color(textColor)};
        const Gdiplus::RectF layout(textBox[0], textBox[1], textBox[2], textBox[3]);
        graphics.DrawString(L"QuelmPair", -1, &font, layout, &format, &brush);
    }
    EndPaint(window, &paintStruct);
    floor.timing->FirstPaintDone();
}

LRESULT CALLBACK floorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
            return 0;
        }
        case WM_ERASEBKGND: return TRUE;
        case WM_PAINT:
            Paint(window, *reinterpret_cast<const Floor*>(GetWindowLongPtrW(window, GWLP_USERDATA)));
            return 0;
        case WM_DESTROY: PostQuitMessage(0); return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

int run(HINSTANCE instance, int show, StartupTiming& timing) {
    // Decoded before the window is made, as QuelmPair decodes its pictures before its window is shown.
    const SkinPicturePtr background = LoadPngResource(instance, IDP_WINDOW_NORMAL);
    if (!background || background->Width() != width || background->Height() != height) return 2;
    Floor floor{&timing, background.get()};

    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = floorProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = L"SkinnedFloor";
    RegisterClassW(&windowClass);

    RECT area{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    const int x = area.left + (area.right - area.left - width) / 2;
    const int y = area.top + (area.bottom - area.top - height) / 2;
    const HWND window = CreateWindowExW(0, L"SkinnedFloor", L"Skinned floor", WS_POPUP | WS_SYSMENU, x, y, width,
                                        height, nullptr, nullptr, instance, &floor);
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

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    StartupTiming timing;
    const Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return 3;
    const UniqueGdiplusToken gdiplus(token);
    return run(instance, show, timing);
}
