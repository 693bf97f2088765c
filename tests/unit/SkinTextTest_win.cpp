/*
 * Draws text with DrawSkinText onto black canvases and judges it by pixels alone: whatever is no
 * longer black counts as ink, and the rectangle around it shows where the text landed. Alignment,
 * the empty text and clipping are checked through that ink rectangle; clipping and the font family
 * also by comparing two canvases pixel by pixel. Since two blank canvases would agree and an empty
 * rectangle has no edges worth comparing, each test that expects text first requires some ink.
 */
#include <gtest/gtest.h>

#include <string>

#include "skin/SkinText.h"
#include "tests/support/GdiplusTest.h"

namespace {

constexpr uint32_t black = 0x000000;

class SkinText : public GdiplusTest {};

// The main window's information line: far-aligned in (290, 38, 190, 20).
TEST_F(SkinText, LinesUpWithTheRectangleItIsAlignedTo) {
    struct Case {
        Gdiplus::StringAlignment alignment;
        std::u16string text;
    };
    const Case cases[] = {
        {Gdiplus::StringAlignmentNear, u"QuelmPair 1.0"},
        {Gdiplus::StringAlignmentNear, u"1.0"},
        {Gdiplus::StringAlignmentCenter, u"QuelmPair 1.0"},
        {Gdiplus::StringAlignmentCenter, u"1.0"},
        {Gdiplus::StringAlignmentFar, u"QuelmPair 1.0"},
        {Gdiplus::StringAlignmentFar, u"1.0"},
        {Gdiplus::StringAlignmentFar, u"M"},
    };
    // The rectangle spans x 290 to 480 and y 38 to 58, with its middle at x 385. The canvas is
    // larger on every side, so ink that strays outside still lands on pixels and is noticed.
    const float x = 290, y = 38, width = 190, height = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "alignment " << c.alignment << ", " << c.text.size() << " characters");
        PixelCanvas canvas(486, 100, black);
        ASSERT_TRUE(canvas);
        DrawSkinText(canvas.dc(), instructionTextColor, c.text, 8, c.alignment, x, y, width, height);
        const RECT ink = canvas.differing(black);
        ASSERT_FALSE(IsRectEmpty(&ink));
        // Inside the rectangle, on the first line.
        EXPECT_GE(ink.left, x);
        EXPECT_LE(ink.right, x + width);
        EXPECT_GE(ink.top, y);
        EXPECT_LE(ink.bottom, y + height);
        // Against the edge it is aligned to, allowing GDI+'s padding and the glyphs' side bearings.
        const long slack = 5;
        // With the slack of 5, near-aligned ink has to begin by x 295 and far-aligned ink has to
        // reach at least x 475.
        switch (c.alignment) {
            case Gdiplus::StringAlignmentNear: EXPECT_LE(ink.left, x + slack); break;
            case Gdiplus::StringAlignmentFar: EXPECT_GE(ink.right, x + width - slack); break;
            case Gdiplus::StringAlignmentCenter:
                EXPECT_NEAR((ink.left + ink.right) / 2.0, x + width / 2, 2.0);
                // The middle alone would also be right for text that fills the whole width. Asking
                // for a gap at both edges shows that the text is short and really centred.
                EXPECT_GT(ink.left, x + slack);
                EXPECT_LT(ink.right, x + width - slack);
                break;
        }
    }
}

TEST_F(SkinText, FarAlignedTextsEndTogetherWhateverTheirLength) {
    long rightEdges[2] = {};
    // Both texts end in the same characters, so the last glyph has the same side bearing in each.
    // The exact comparison of the right edges depends on that.
    const std::u16string texts[2] = {u"v 2.40", u"QuelmPair receiver tool 2.40"};
    for (int i = 0; i < 2; ++i) {
        PixelCanvas canvas(486, 100, black);
        ASSERT_TRUE(canvas);
        DrawSkinText(canvas.dc(), titleTextColor, texts[i], 8, Gdiplus::StringAlignmentFar, 290, 38, 190, 20);
        const RECT ink = canvas.differing(black);
        ASSERT_FALSE(IsRectEmpty(&ink));
        rightEdges[i] = ink.right;
    }
    EXPECT_EQ(rightEdges[0], rightEdges[1]);
}

TEST_F(SkinText, EmptyTextDrawsNothing) {
    PixelCanvas canvas(486, 100, black);
    ASSERT_TRUE(canvas);
    // All three alignments draw on one canvas, so a stray pixel from any of them fails the test.
    for (auto alignment : {Gdiplus::StringAlignmentNear, Gdiplus::StringAlignmentCenter, Gdiplus::StringAlignmentFar})
        DrawSkinText(canvas.dc(), instructionTextColor, u"", 8, alignment, 290, 38, 190, 20);
    const RECT ink = canvas.differing(black);
    EXPECT_TRUE(IsRectEmpty(&ink));
}

TEST_F(SkinText, TheRectangleCutsOffWhatWrapsBelowIt) {
    const std::u16string text = u"Plug the receiver in, then hold the mouse's pairing button down for three seconds";
    // Equal canvas sizes let the two drawings be compared at the same coordinates. Only the
    // rectangle's height differs, 100 against 20.
    PixelCanvas tall(486, 200, black), line(486, 200, black);
    ASSERT_TRUE(tall && line);
    DrawSkinText(tall.dc(), instructionTextColor, text, 8, Gdiplus::StringAlignmentNear, 50, 26, 400, 100);
    DrawSkinText(line.dc(), instructionTextColor, text, 8, Gdiplus::StringAlignmentNear, 50, 26, 400, 20);

    // Given room, the text takes a second line that reaches below the 20-pixel rectangle.
    const RECT wrapped = tall.differing(black);
    ASSERT_FALSE(IsRectEmpty(&wrapped));
    EXPECT_GT(wrapped.bottom, 26 + 20);
    EXPECT_LE(wrapped.right, 50 + 400);

    // In 20 pixels the same drawing stops at the rectangle's bottom edge, and above it is unchanged.
    const RECT cut = line.differing(black);
    ASSERT_FALSE(IsRectEmpty(&cut));
    EXPECT_LE(cut.bottom, 26 + 20);
    // Rows 0 to 45 are compared, which is everything above the short rectangle's bottom edge at 26
    // + 20 = 46.
    int differing = 0;
    for (int y = 0; y < 26 + 20; ++y)
        for (int x = 0; x < 486; ++x)
            if (tall.pixel(x, y) != line.pixel(x, y)) ++differing;
    EXPECT_EQ(differing, 0);
}

TEST_F(SkinText, DrawsInTheGenericSansSerifFamily) {
    const std::u16string text = u"Hold the button";
    PixelCanvas skin(300, 40, black), generic(300, 40, black);
    ASSERT_TRUE(skin && generic);
    DrawSkinText(skin.dc(), instructionTextColor, text, 8, Gdiplus::StringAlignmentNear, 10, 10, 280, 20);
    {
        // The enclosing block destroys the Graphics object before the pixels are read, so no
        // drawing is still pending in GDI+.
        Gdiplus::Graphics graphics(generic.dc());
        const Gdiplus::Font font(Gdiplus::FontFamily::GenericSansSerif(), 8, Gdiplus::FontStyleRegular,
                                 Gdiplus::UnitPoint);
        ASSERT_TRUE(font.IsAvailable());
        const Gdiplus::StringFormat format(0, LANG_NEUTRAL);
        // Gdiplus::Color reads its argument as ARGB, so the constant's top byte is its opacity.
        const Gdiplus::SolidBrush white{Gdiplus::Color(instructionTextColor)};
        // The cast relies on wchar_t having 16 bits, as on Windows; the length -1 makes GDI+ read
        // up to the terminating zero.
        graphics.DrawString(reinterpret_cast<const wchar_t*>(text.c_str()), -1, &font, Gdiplus::RectF(10, 10, 280, 20),
                            &format, &white);
    }
    const RECT ink = skin.differing(black);
    ASSERT_FALSE(IsRectEmpty(&ink));
    int differing = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 300; ++x)
            if (skin.pixel(x, y) != generic.pixel(x, y)) ++differing;
    EXPECT_EQ(differing, 0);
}

TEST_F(SkinText, DrawsInItsColour) {
    // Large enough that the strokes have pixels wholly inside them.
    PixelCanvas canvas(300, 80, black);
    ASSERT_TRUE(canvas);
    DrawSkinText(canvas.dc(), titleTextColor, u"IIII", 30, Gdiplus::StringAlignmentNear, 10, 10, 280, 60);
    int inColour = 0, other = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 300; ++x) {
            const uint32_t pixel = canvas.pixel(x, y);
            // The mask drops the alpha byte, because the canvas pixels are compared as plain
            // 24-bit colours. Smoothed edge pixels are blends with black and fall into the other
            // count.
            if (pixel == (titleTextColor & 0xFFFFFF)) ++inColour;
            else if (pixel != black)
                ++other;
        }
    EXPECT_GT(inColour, other);
}

}  // namespace
