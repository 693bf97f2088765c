// Run-time texts over the skin (the texts of the text table, which cannot be drawn into the pictures),
// drawn with GDI+ on a device context.
#pragma once

#include <string>

// clang-format off
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>
// clang-format on

// The main window's information line.
constexpr Gdiplus::ARGB titleTextColor = 0xFF555F73;
// The pairing pages' instruction lines.
constexpr Gdiplus::ARGB instructionTextColor = 0xFFFFFFFF;

// Draws the text in the colour (ARGB) and size (points, so pixels follow the context's resolution), lined
// up horizontally by the alignment and at the top, inside the layout rectangle (pixels): wrapped at its
// width and cut off at its edges. Draws nothing when the text is empty or GDI+ cannot make a font.
void DrawSkinText(HDC dc, Gdiplus::ARGB color, std::u16string text, float points, Gdiplus::StringAlignment alignment,
                  float x, float y, float width, float height);

// The first font a process asks GDI+ for can take a quarter of a second (Wine builds its whole installed
// font collection then). While one of these lives, that work runs on a thread of its own, beside the
// building of the window; the next DrawSkinText, and the end of this object, wait for it, so GDI+ is
// never stopped under it. Made after GDI+ has started; one at a time.
class SkinTextPreparation {
public:
    SkinTextPreparation();
    ~SkinTextPreparation();
    SkinTextPreparation(const SkinTextPreparation&) = delete;
    SkinTextPreparation& operator=(const SkinTextPreparation&) = delete;
};
