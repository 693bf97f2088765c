#include "skin/BufferedPaint.h"

#include "platform/win32/Handles.h"
#include "platform/win32/SystemErrorText.h"

bool PaintBuffered(HWND window, HDC target, const SkinPicture* background, const BufferedDrawing& drawContent) {
    RECT frame{};
    if (!GetWindowRect(window, &frame)) return false;
    const SIZE size{frame.right - frame.left, frame.bottom - frame.top};
    if (size.cx <= 0 || size.cy <= 0) return false;

    const auto draw = [&](HDC dc) {
        // Gone before the copy, so everything it drew is in the bitmap.
        Gdiplus::Graphics graphics(dc);
        DrawPicture(graphics, background, 0, 0, size.cx, size.cy);
        if (drawContent) drawContent(graphics, dc, size);
    };
    UniqueCreatedDc offscreen(CreateCompatibleDC(target));
    // Compatible with the target, not with the new memory context, whose bitmap is 1 x 1 monochrome.
    UniqueBitmap bitmap(offscreen ? CreateCompatibleBitmap(target, size.cx, size.cy) : nullptr);
    if (!offscreen || !bitmap) {
        // Short of memory for the copy: drawn straight onto the target, which may flicker but is not left blank.
        ReportFailure(offscreen ? u"CreateCompatibleBitmap" : u"CreateCompatibleDC", GetLastError());
        draw(target);
        return true;
    }
    {
        // The bitmap cannot be deleted while it is selected.
        const ScopedSelect selected(offscreen.get(), bitmap.get());
        draw(offscreen.get());
        BitBlt(target, 0, 0, size.cx, size.cy, offscreen.get(), 0, 0, SRCCOPY);
    }
    return true;
}
