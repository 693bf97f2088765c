#include "skin/BufferedPaint.h"

bool PaintBuffered(HWND window, HDC target, const SkinPicture* background, const BufferedDrawing& drawContent) {
    RECT frame{};
    if (!GetWindowRect(window, &frame)) return false;
    const SIZE size{frame.right - frame.left, frame.bottom - frame.top};
    if (size.cx <= 0 || size.cy <= 0) return false;

    UniqueCreatedDc offscreen(CreateCompatibleDC(target));
    // Compatible with the target, not with the new memory context, whose bitmap is 1 x 1 monochrome.
    UniqueBitmap bitmap(CreateCompatibleBitmap(target, size.cx, size.cy));
    if (!offscreen || !bitmap) return false;
    const HGDIOBJ kept = SelectObject(offscreen.get(), bitmap.get());
    {
        // Gone before the copy, so everything it drew is in the bitmap.
        Gdiplus::Graphics graphics(offscreen.get());
        DrawPicture(graphics, background, 0, 0, size.cx, size.cy);
        if (drawContent) drawContent(graphics, offscreen.get(), size);
    }
    BitBlt(target, 0, 0, size.cx, size.cy, offscreen.get(), 0, 0, SRCCOPY);
    // The bitmap cannot be deleted while it is selected.
    SelectObject(offscreen.get(), kept);
    return true;
}
