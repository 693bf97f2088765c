// The image button as a real window: the image and caption each state paints, read back and compared
// with the crops of the skin's pictures; hover through the capture, clicks and the forwarded moves; and no
// handles or memory left behind by a thousand hover repaints.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "platform/win32/WideText.h"
#include "skin/BitmapBtn.h"
#include "skin/SkinResources.h"
#include "skin/StatePictureSet.h"
#include "tests/support/WidgetHost.h"

namespace {

HMODULE Module() { return GetModuleHandleW(nullptr); }

// The write pages' action button, cut from the page pictures (its body place plus the tab strip's 34 rows).
constexpr RECT writeButton{320, 209, 453, 239};
constexpr int writeButtonWidth = 133, writeButtonHeight = 30, writeButtonPictureY = 209 + 34;

// A pixel of ink: not the canvas colour.
RECT InkBox(const PixelCanvas& canvas, uint32_t fill) { return canvas.differing(fill); }

int CountColour(const PixelCanvas& canvas, uint32_t colour) {
    int count = 0;
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x)
            if (canvas.pixel(x, y) == colour) ++count;
    return count;
}

uint32_t Rgb(COLORREF colour) { return (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour); }

class BitmapButtons : public GdiplusTest {
protected:
    void SetUp() override {
        GdiplusTest::SetUp();
        ASSERT_TRUE(host.open());
        page = StatePictureSet::Load(Module(), IDP_WRITE_PAGE_NORMAL, IDP_WRITE_PAGE_HOVER, IDP_WRITE_PAGE_PRESSED,
                                     IDP_WRITE_PAGE_DISABLED);
        ASSERT_TRUE(page.normal() && page.hover() && page.pressed() && page.disabled());
        crops = page.Crop(writeButton.left, writeButtonPictureY, writeButtonWidth, writeButtonHeight);
    }
    void TearDown() override {
        ReleaseCapture();
        PumpMessages();
    }

    std::unique_ptr<CBitmapBtn> MakeButton(const RECT& rect = writeButton) {
        auto button = std::make_unique<CBitmapBtn>();
        EXPECT_TRUE(button->Create(host.handle(), rect));
        return button;
    }
    void GiveWritePageImages(CBitmapBtn& button) {
        button.SetStateImages(page.normal(), page.hover(), page.pressed(), page.disabled(), writeButton.left,
                              writeButtonPictureY, writeButtonWidth, writeButtonHeight);
    }
    const SkinPicture* Crop(ButtonImage image) const {
        switch (image) {
            case ButtonImage::Hover: return crops.hover();
            case ButtonImage::Pressed: return crops.pressed();
            case ButtonImage::Disabled: return crops.disabled();
            case ButtonImage::Normal: break;
        }
        return crops.normal();
    }
    // A move to a point of the button's client area, as the system sends it.
    static void MoveTo(const CBitmapBtn& button, int x, int y, WPARAM keys = 0) {
        SendMessageW(button.handle(), WM_MOUSEMOVE, keys, MAKELPARAM(x, y));
    }

    HostDialog host{600, 400};
    StatePictureSet page, crops;
};

TEST_F(BitmapButtons, CreatesAnOwnerDrawnChildWithIdentifierZeroOutsideTabNavigation) {
    auto button = MakeButton();
    const HWND window = button->handle();
    ASSERT_TRUE(window);
    EXPECT_EQ(GetDlgCtrlID(window), 0);
    EXPECT_EQ(GetParent(window), host.handle());
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    EXPECT_EQ(style & BS_TYPEMASK, BS_OWNERDRAW);
    EXPECT_EQ(style & WS_TABSTOP, 0);
    EXPECT_TRUE(style & WS_VISIBLE);
    RECT placed{};
    GetWindowRect(window, &placed);
    MapWindowPoints(nullptr, host.handle(), reinterpret_cast<POINT*>(&placed), 2);
    EXPECT_TRUE(EqualRect(&placed, &writeButton));

    // A border or tab stop given later goes with the images.
    SetWindowLongPtrW(window, GWL_STYLE, style | WS_BORDER | WS_TABSTOP);
    GiveWritePageImages(*button);
    EXPECT_EQ(GetWindowLongPtrW(window, GWL_STYLE) & (WS_BORDER | WS_TABSTOP), 0);
}

TEST_F(BitmapButtons, PaintsTheImageOfTheFirstRuleThatApplies) {
    // The four crops must differ for the comparison to tell the states apart.
    const std::array<ButtonImage, 4> all{ButtonImage::Normal, ButtonImage::Hover, ButtonImage::Pressed,
                                         ButtonImage::Disabled};
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = i + 1; j < all.size(); ++j) {
            PixelCanvas drawn(writeButtonWidth, writeButtonHeight, 0);
            Gdiplus::Graphics(drawn.dc()).DrawImage(Crop(all[i])->bitmap(), 0, 0);
            ASSERT_GT(DifferingFrom(drawn, 0, 0, Crop(all[j])), 0) << i << " and " << j << " look alike";
        }

    struct Case {
        const char* state;
        bool disable, hover, holdDown, check;
        ButtonImage image;
    };
    const Case cases[] = {
        {"at rest", false, false, false, false, ButtonImage::Normal},
        {"disabled", true, false, false, false, ButtonImage::Disabled},
        {"hovered", false, true, false, false, ButtonImage::Hover},
        {"hovered while disabled", true, true, false, false, ButtonImage::Hover},
        {"held down", false, true, true, false, ButtonImage::Pressed},
        {"checked", false, false, false, true, ButtonImage::Pressed},
        {"checked and hovered", false, true, false, true, ButtonImage::Pressed},
        {"checked and disabled", true, false, false, true, ButtonImage::Pressed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        auto button = MakeButton();
        GiveWritePageImages(*button);
        if (c.disable) EnableWindow(button->handle(), FALSE);
        if (c.hover) MoveTo(*button, 10, 10);
        if (c.holdDown) SendMessageW(button->handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
        if (c.check) button->SetChecked(true);
        EXPECT_EQ(button->IsHovering(), c.hover);
        EXPECT_EQ(button->IsChecked(), c.check);

        PixelCanvas canvas(writeButtonWidth, writeButtonHeight, 0xFF00FF);
        ASSERT_TRUE(canvas);
        PrintClient(button->handle(), canvas);
        EXPECT_EQ(DifferingFrom(canvas, 0, 0, Crop(c.image)), 0);
        if (c.holdDown) SendMessageW(button->handle(), WM_LBUTTONUP, 0, MAKELPARAM(200, 200));
        ReleaseCapture();
    }
}

TEST_F(BitmapButtons, CaptionColourAndTextFollowTheState) {
    // No images: the caption is all that is drawn over the canvas.
    const uint32_t fill = 0x000000;
    const std::u16string caption = u"II", alternative = u"WWWWWWWWWW";
    struct Case {
        const char* state;
        bool disable, hover, holdDown, check, withCaption;
        COLORREF colour;  // 0: no ink at all
        bool alternativeText;
    };
    const Case cases[] = {
        {"at rest", false, false, false, false, true, CBitmapBtn::normalTextColor, false},
        {"hovered", false, true, false, false, true, CBitmapBtn::hoverTextColor, false},
        {"held down", false, true, true, false, true, CBitmapBtn::pressedTextColor, true},
        {"checked", false, false, false, true, true, CBitmapBtn::pressedTextColor, true},
        {"checked and hovered", false, true, false, true, true, CBitmapBtn::pressedTextColor, true},
        {"disabled", true, false, false, false, true, 0, false},
        {"checked and disabled", true, false, false, true, true, 0, false},
        {"checked, only an alternative caption", false, false, false, true, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        auto button = MakeButton();
        if (c.withCaption) button->SetCaption(caption, 0, 0, CaptionOrientation::Horizontal);
        button->SetAltCaption(alternative);
        if (c.disable) EnableWindow(button->handle(), FALSE);
        if (c.hover) MoveTo(*button, 10, 10);
        if (c.holdDown) SendMessageW(button->handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
        if (c.check) button->SetChecked(true);

        PixelCanvas canvas(writeButtonWidth, writeButtonHeight, fill);
        ASSERT_TRUE(canvas);
        PrintClient(button->handle(), canvas);
        const RECT ink = InkBox(canvas, fill);
        if (c.colour == 0) {
            EXPECT_TRUE(IsRectEmpty(&ink));
        } else {
            ASSERT_FALSE(IsRectEmpty(&ink));
            EXPECT_GT(CountColour(canvas, Rgb(c.colour)), 0);
            // Ten wide letters against two narrow ones.
            EXPECT_EQ(ink.right - ink.left > 40, c.alternativeText) << ink.left << " to " << ink.right;
        }
        if (c.holdDown) SendMessageW(button->handle(), WM_LBUTTONUP, 0, MAKELPARAM(200, 200));
        ReleaseCapture();
    }
}

TEST_F(BitmapButtons, AMissingPictureDrawsNothingInItsState) {
    auto button = MakeButton();
    button->SetStateImages(page.normal(), nullptr, page.pressed(), page.disabled(), writeButton.left,
                           writeButtonPictureY, writeButtonWidth, writeButtonHeight);
    MoveTo(*button, 10, 10);
    ASSERT_TRUE(button->IsHovering());
    const uint32_t fill = 0x123456;
    PixelCanvas canvas(writeButtonWidth, writeButtonHeight, fill);
    PrintClient(button->handle(), canvas);
    const RECT drawn = canvas.differing(fill);
    EXPECT_TRUE(IsRectEmpty(&drawn));

    // A crop that reaches past the pictures leaves every state without an image.
    const long images = UniqueImage::live();
    button->SetStateImages(page.normal(), page.hover(), page.pressed(), page.disabled(), 400, 0, 87, 30);
    EXPECT_EQ(UniqueImage::live(), images - 3);
    PrintClient(button->handle(), canvas);
    const RECT stillNothing = canvas.differing(fill);
    EXPECT_TRUE(IsRectEmpty(&stillNothing));
}

TEST_F(BitmapButtons, SetStateImagesTwiceKeepsOnlyTheSecondCrops) {
    const StatePictureSet window =
        StatePictureSet::Load(Module(), IDP_WINDOW_NORMAL, IDP_WINDOW_HOVER, IDP_WINDOW_PRESSED);
    ASSERT_TRUE(window.normal());
    const long images = UniqueImage::live();
    {
        auto button = MakeButton({433, 0, 485, 28});
        button->SetStateImages(page.normal(), page.hover(), page.pressed(), page.disabled(), 0, 34, 52, 28);
        EXPECT_EQ(UniqueImage::live(), images + 4);
        button->SetStateImages(window.normal(), window.hover(), window.pressed(), window.disabled(), 433, 0, 52, 28);
        EXPECT_EQ(UniqueImage::live(), images + 4);

        const StatePictureSet closeButton = window.Crop(433, 0, 52, 28);
        PixelCanvas canvas(52, 28, 0xFF00FF);
        PrintClient(button->handle(), canvas);
        EXPECT_EQ(DifferingFrom(canvas, 0, 0, closeButton.normal()), 0);
        button->SetChecked(true);
        PrintClient(button->handle(), canvas);
        EXPECT_EQ(DifferingFrom(canvas, 0, 0, closeButton.pressed()), 0);
    }
    EXPECT_EQ(UniqueImage::live(), images);
}

}  // namespace
