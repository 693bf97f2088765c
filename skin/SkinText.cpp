#include "skin/SkinText.h"

#include <optional>

#include "platform/win32/Handles.h"
#include "platform/win32/SystemErrorText.h"
#include "platform/win32/WideText.h"

namespace {

// The skin names no face of its own: a lookup of the empty name finds none, and GDI+'s generic
// sans-serif family stands in. GDI+ keeps that family for the rest of the process.
constexpr wchar_t skinFontFamilyName[] = L"";

// The thread of the preparation under way, if any. Started and waited for on the interface thread only.
UniqueHandle preparingThread;

DWORD WINAPI prepareFonts(void*) {
    const Gdiplus::FontFamily named(skinFontFamilyName);
    const Gdiplus::Font font(named.IsAvailable() ? &named : Gdiplus::FontFamily::GenericSansSerif(), 8);
    return font.IsAvailable() ? 0 : 1;
}

void WaitForPreparation() {
    if (!preparingThread) return;
    WaitForSingleObject(preparingThread.get(), INFINITE);
    preparingThread.reset();
}

}  // namespace

SkinTextPreparation::SkinTextPreparation() {
    WaitForPreparation();
    // Without the thread the first text pays for the fonts itself.
    preparingThread.reset(CreateThread(nullptr, 0, prepareFonts, nullptr, 0, nullptr));
    if (!preparingThread) ReportFailure(u"CreateThread (fonts)", GetLastError());
}

SkinTextPreparation::~SkinTextPreparation() { WaitForPreparation(); }

void DrawSkinText(HDC dc, Gdiplus::ARGB color, std::u16string text, float points, Gdiplus::StringAlignment alignment,
                  float x, float y, float width, float height) {
    WaitForPreparation();
    Gdiplus::Graphics graphics(dc);

    const Gdiplus::FontFamily named(skinFontFamilyName);
    const Gdiplus::FontFamily* generic = Gdiplus::FontFamily::GenericSansSerif();
    std::optional<Gdiplus::Font> font;
    font.emplace(named.IsAvailable() ? &named : generic, points, Gdiplus::FontStyleRegular, Gdiplus::UnitPoint);
    if (!font->IsAvailable()) font.emplace(generic, points, Gdiplus::FontStyleRegular, Gdiplus::UnitPoint);
    if (!font->IsAvailable()) return;

    Gdiplus::StringFormat format(0, LANG_NEUTRAL);
    format.SetAlignment(alignment);
    const Gdiplus::SolidBrush brush{Gdiplus::Color(color)};
    // The default format wraps at the rectangle's width and clips to the rectangle. The clip is set as
    // well, because not every GDI+ honours the format's: Wine's draws a wrapped line whole below it.
    const Gdiplus::RectF layout(x, y, width, height);
    graphics.SetClip(layout);
    graphics.DrawString(wide(text), -1, &*font, layout, &format, &brush);
}
