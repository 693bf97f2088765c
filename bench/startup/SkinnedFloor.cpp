// The start-up benchmark's honest floor for a skinned window: the bare popup that also starts GDI+,
// decodes the main window's 486 x 360 background picture from its resources (the same resource id and
// decoder as QuelmPair), and in its first paint draws that picture and one line of GDI+ text, whose first
// font makes Wine build its whole font collection. Everything on one thread, in that order: the least any
// program that shows this window does before its first paint. It reports the end of that paint through
// the same hook as QuelmPair (QUELM_STARTUP_TIMING).
#include <windows.h>

#include "bench/hooks/StartupTiming.h"
#include "bench/startup/CentredPopup.h"
#include "platform/win32/GdiplusOwners.h"
#include "skin/SkinPicture.h"
#include "skin/SkinResources.h"

namespace {

// QuelmPair's information line: its place, size and colour.
constexpr RECT textBox = SkinLayout::InfoText;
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
        DrawPicture(graphics, floor.background, 0, 0, SkinLayout::WindowSize.cx, SkinLayout::WindowSize.cy);
        const Gdiplus::Font font(Gdiplus::FontFamily::GenericSansSerif(), SkinLayout::InfoPoints,
                                 Gdiplus::FontStyleRegular, Gdiplus::UnitPoint);
        Gdiplus::StringFormat format(0, LANG_NEUTRAL);
        format.SetAlignment(Gdiplus::StringAlignmentFar);
        const Gdiplus::SolidBrush brush{Gdiplus::Color(textColor)};
        const Gdiplus::RectF layout(static_cast<float>(textBox.left), static_cast<float>(textBox.top),
                                    static_cast<float>(textBox.right - textBox.left),
                                    static_cast<float>(textBox.bottom - textBox.top));
        graphics.DrawString(L"QuelmPair", -1, &font, layout, &format, &brush);
    }
    EndPaint(window, &paintStruct);
    floor.timing->FirstPaintDone();
}

LRESULT CALLBACK floorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const Floor* floor = PopupObject<const Floor>(window, message, lParam);
    switch (message) {
        case WM_ERASEBKGND: return TRUE;
        case WM_PAINT: Paint(window, *floor); return 0;
        case WM_DESTROY: PostQuitMessage(0); return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

int run(HINSTANCE instance, int show, StartupTiming& timing) {
    // Decoded before the window is made, as QuelmPair decodes its pictures before its window is shown.
    const SkinPicturePtr background = LoadPngResource(instance, IDP_WINDOW_NORMAL);
    const SIZE size = SkinLayout::WindowSize;
    if (!background || background->Width() != size.cx || background->Height() != size.cy) return 2;
    Floor floor{&timing, background.get()};
    return RunCentredPopup(instance, show, L"SkinnedFloor", floorProc, &floor);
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
