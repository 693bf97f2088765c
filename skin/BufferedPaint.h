// Flicker-free painting for skinned windows: everything is drawn into an off-screen bitmap of the
// window's size, then copied to the window in one step, so no half-drawn state is ever seen.
#pragma once

#include <functional>

#include "skin/SkinPicture.h"

// What a window draws over its background: further pictures through the graphics object, texts
// (DrawSkinText) on the off-screen device context. Both draw in window pixels.
using BufferedDrawing = std::function<void(Gdiplus::Graphics& graphics, HDC offscreen, SIZE size)>;

// Paints the window onto the target: the background picture stretched over the whole window (nothing
// when it is missing), then the window's own drawing, if any. The size is the window rectangle's, which
// for a window without a frame is its client area. Without memory for the off-screen bitmap everything is
// drawn straight onto the target instead. False when there was nothing to paint on (an empty window); the
// target is then left as it was.
bool PaintBuffered(HWND window, HDC target, const SkinPicture* background, const BufferedDrawing& drawContent = {});
