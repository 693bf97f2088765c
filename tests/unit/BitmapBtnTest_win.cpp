// The image button as a real window: the image and caption each state paints, read back and compared
// with the crops of the skin's pictures; hover through the capture, clicks, double-clicks and the forwarded
// moves; and no handles or memory left behind by a thousand hover repaints.
#include <gtest/gtest.h>
#include <windowsx.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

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

// Which caption colour the ink on a black canvas is drawn in: its strongest pixel, antialiased, is that
// colour scaled down, and fits it better than it fits the others.
COLORREF InkColour(const PixelCanvas& canvas) {
    uint32_t strongest = 0;
    int strongestSum = 0;
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x) {
            const uint32_t pixel = canvas.pixel(x, y);
            const int sum = ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF);
            if (sum > strongestSum) strongest = pixel, strongestSum = sum;
        }
    const double ink[] = {double((strongest >> 16) & 0xFF), double((strongest >> 8) & 0xFF), double(strongest & 0xFF)};
    COLORREF best = 0;
    double bestResidual = 1e30;
    for (COLORREF candidate : {CBitmapBtn::normalTextColor, CBitmapBtn::hoverTextColor, CBitmapBtn::pressedTextColor}) {
        const double colour[] = {double(GetRValue(candidate)), double(GetGValue(candidate)),
                                 double(GetBValue(candidate))};
        const double scale = (ink[0] * colour[0] + ink[1] * colour[1] + ink[2] * colour[2]) /
                             (colour[0] * colour[0] + colour[1] * colour[1] + colour[2] * colour[2]);
        double residual = 0;
        for (int i = 0; i < 3; ++i) residual += (ink[i] - scale * colour[i]) * (ink[i] - scale * colour[i]);
        if (residual < bestResidual) best = candidate, bestResidual = residual;
    }
    return best;
}

// The caption's extent in the font the button draws it in.
SIZE CaptionExtent(const std::u16string& text) {
    const UniqueFont font(CreateFontW(CBitmapBtn::captionFontHeight, 0, 0, 0, FW_MEDIUM, FALSE, FALSE, FALSE,
                                      DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                      FF_SWISS, L"\u5B8B\u4F53"));
    const UniqueCreatedDc dc(CreateCompatibleDC(nullptr));
    const HGDIOBJ kept = SelectObject(dc.get(), font.get());
    SIZE extent{};
    GetTextExtentPoint32W(dc.get(), wide(text), static_cast<int>(text.size()), &extent);
    SelectObject(dc.get(), kept);
    return extent;
}

// The pixels of a canvas, to compare two drawings.
std::vector<uint32_t> Pixels(const PixelCanvas& canvas) {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x) pixels.push_back(canvas.pixel(x, y));
    return pixels;
}

class BitmapButtons : public GdiplusTest {
protected:
    void SetUp() override {
        GdiplusTest::SetUp();
        ASSERT_TRUE(host.open());
        page = StatePictureSet::Load(Module(), IDP_WRITE_PAGE_NORMAL, IDP_WRITE_PAGE_HOVER, IDP_WRITE_PAGE_PRESSED,
                                     IDP_WRITE_PAGE_DISABLED);
        ASSERT_TRUE(page.Normal() && page.Hover() && page.Pressed() && page.Disabled());
        crops = page.Crop(writeButton.left, writeButtonPictureY, writeButtonWidth, writeButtonHeight);
    }
    void TearDown() override {
        ReleaseCapture();
        PumpMessages();
    }

    std::unique_ptr<CBitmapBtn> MakeButton(const RECT& rect = writeButton) {
        auto button = std::make_unique<CBitmapBtn>();
        EXPECT_TRUE(button->Create(host.Handle(), rect));
        return button;
    }
    void GiveWritePageImages(CBitmapBtn& button) {
        button.SetStateImages(page.Normal(), page.Hover(), page.Pressed(), page.Disabled(), writeButton.left,
                              writeButtonPictureY, writeButtonWidth, writeButtonHeight);
    }
    const SkinPicture* Crop(ButtonImage image) const {
        switch (image) {
            case ButtonImage::Hover: return crops.Hover();
            case ButtonImage::Pressed: return crops.Pressed();
            case ButtonImage::Disabled: return crops.Disabled();
            case ButtonImage::Normal: break;
        }
        return crops.Normal();
    }
    // A move to a point of the button's client area, as the system sends it.
    static void MoveTo(const CBitmapBtn& button, int x, int y, WPARAM keys = 0) {
        SendMessageW(button.Handle(), WM_MOUSEMOVE, keys, MAKELPARAM(x, y));
    }

    HostDialog host{600, 400};
    StatePictureSet page, crops;
};

TEST_F(BitmapButtons, CreatesAnOwnerDrawnChildWithIdentifierZeroOutsideTabNavigation) {
    auto button = MakeButton();
    const HWND window = button->Handle();
    ASSERT_TRUE(window);
    EXPECT_EQ(GetDlgCtrlID(window), 0);
    EXPECT_EQ(GetParent(window), host.Handle());
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    EXPECT_EQ(style & BS_TYPEMASK, BS_OWNERDRAW);
    EXPECT_EQ(style & WS_TABSTOP, 0);
    EXPECT_TRUE(style & WS_VISIBLE);
    RECT placed{};
    GetWindowRect(window, &placed);
    MapWindowPoints(nullptr, host.Handle(), reinterpret_cast<POINT*>(&placed), 2);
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
            Gdiplus::Graphics(drawn.dc()).DrawImage(Crop(all[i])->GetBitmap(), 0, 0);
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
        if (c.disable) EnableWindow(button->Handle(), FALSE);
        if (c.hover) MoveTo(*button, 10, 10);
        if (c.holdDown) SendMessageW(button->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
        if (c.check) button->SetChecked(true);
        EXPECT_EQ(button->IsHovering(), c.hover);
        EXPECT_EQ(button->IsChecked(), c.check);

        PixelCanvas canvas(writeButtonWidth, writeButtonHeight, 0xFF00FF);
        ASSERT_TRUE(canvas);
        PrintClient(button->Handle(), canvas);
        EXPECT_EQ(DifferingFrom(canvas, 0, 0, Crop(c.image)), 0);
        if (c.holdDown) SendMessageW(button->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(200, 200));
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
        if (c.disable) EnableWindow(button->Handle(), FALSE);
        if (c.hover) MoveTo(*button, 10, 10);
        if (c.holdDown) SendMessageW(button->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
        if (c.check) button->SetChecked(true);

        PixelCanvas canvas(writeButtonWidth, writeButtonHeight, fill);
        ASSERT_TRUE(canvas);
        PrintClient(button->Handle(), canvas);
        const RECT ink = InkBox(canvas, fill);
        if (c.colour == 0) {
            EXPECT_TRUE(IsRectEmpty(&ink));
        } else {
            ASSERT_FALSE(IsRectEmpty(&ink));
            EXPECT_EQ(InkColour(canvas), c.colour);
            // Ten wide letters against two narrow ones.
            EXPECT_EQ(ink.right - ink.left > 40, c.alternativeText) << ink.left << " to " << ink.right;
        }
        if (c.holdDown) SendMessageW(button->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(200, 200));
        ReleaseCapture();
    }
}

TEST_F(BitmapButtons, AMissingPictureDrawsNothingInItsState) {
    auto button = MakeButton();
    button->SetStateImages(page.Normal(), nullptr, page.Pressed(), page.Disabled(), writeButton.left,
                           writeButtonPictureY, writeButtonWidth, writeButtonHeight);
    MoveTo(*button, 10, 10);
    ASSERT_TRUE(button->IsHovering());
    const uint32_t fill = 0x123456;
    PixelCanvas canvas(writeButtonWidth, writeButtonHeight, fill);
    PrintClient(button->Handle(), canvas);
    const RECT drawn = canvas.differing(fill);
    EXPECT_TRUE(IsRectEmpty(&drawn));

    // A crop that reaches past the pictures leaves every state without an image.
    const long images = UniqueImage::live();
    button->SetStateImages(page.Normal(), page.Hover(), page.Pressed(), page.Disabled(), 400, 0, 87, 30);
    EXPECT_EQ(UniqueImage::live(), images - 3);
    PrintClient(button->Handle(), canvas);
    const RECT stillNothing = canvas.differing(fill);
    EXPECT_TRUE(IsRectEmpty(&stillNothing));
}

TEST_F(BitmapButtons, SetStateImagesTwiceKeepsOnlyTheSecondCrops) {
    const StatePictureSet window =
        StatePictureSet::Load(Module(), IDP_WINDOW_NORMAL, IDP_WINDOW_HOVER, IDP_WINDOW_PRESSED);
    ASSERT_TRUE(window.Normal());
    const long images = UniqueImage::live();
    {
        auto button = MakeButton({433, 0, 485, 28});
        button->SetStateImages(page.Normal(), page.Hover(), page.Pressed(), page.Disabled(), 0, 34, 52, 28);
        EXPECT_EQ(UniqueImage::live(), images + 4);
        button->SetStateImages(window.Normal(), window.Hover(), window.Pressed(), window.Disabled(), 433, 0, 52, 28);
        EXPECT_EQ(UniqueImage::live(), images + 4);

        const StatePictureSet closeButton = window.Crop(433, 0, 52, 28);
        PixelCanvas canvas(52, 28, 0xFF00FF);
        PrintClient(button->Handle(), canvas);
        EXPECT_EQ(DifferingFrom(canvas, 0, 0, closeButton.Normal()), 0);
        button->SetChecked(true);
        PrintClient(button->Handle(), canvas);
        EXPECT_EQ(DifferingFrom(canvas, 0, 0, closeButton.Pressed()), 0);
    }
    EXPECT_EQ(UniqueImage::live(), images);
}

TEST_F(BitmapButtons, CaptionCellIsCentredInEachOrientation) {
    const std::u16string caption = u"\u5F00\u59CBAB";
    const SIZE extent = CaptionExtent(caption);
    ASSERT_GT(extent.cx, 0);
    ASSERT_GT(extent.cy, 0);
    const int side = 90;
    const uint32_t fill = 0x000000;
    struct Case {
        int orientation, dx, dy;
    };
    const Case cases[] = {{1, 0, 0}, {1, 3, -2}, {2, 0, 0}, {2, 3, -2}, {3, 0, 0}, {3, -3, 2}, {0, 0, 0}, {4, 3, -2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << ", offset " << c.dx << ", " << c.dy);
        const auto orientation = static_cast<CaptionOrientation>(c.orientation);
        auto button = MakeButton({0, 0, side, side});
        button->SetCaption(caption, c.dx, c.dy, orientation);
        PixelCanvas canvas(side, side, fill);
        PrintClient(button->Handle(), canvas);
        const RECT ink = InkBox(canvas, fill);
        ASSERT_FALSE(IsRectEmpty(&ink));

        // The text's cell, turned about the point the text starts from.
        const CaptionPoint at = CaptionOrigin(orientation, side, side, extent.cx, extent.cy);
        const int x = at.x + c.dx, y = at.y + c.dy;
        RECT cell{x, y, x + extent.cx, y + extent.cy};
        if (orientation == CaptionOrientation::Rotated90) cell = {x, y - extent.cx, x + extent.cy, y};
        if (orientation == CaptionOrientation::Rotated270) cell = {x - extent.cy, y, x, y + extent.cx};
        InflateRect(&cell, 1, 1);
        RECT outside{};
        EXPECT_FALSE(SubtractRect(&outside, &ink, &cell) && !IsRectEmpty(&outside))
            << "ink " << ink.left << "," << ink.top << " to " << ink.right << "," << ink.bottom << "; cell "
            << cell.left << "," << cell.top << " to " << cell.right << "," << cell.bottom;
        // The text runs along the cell's long side, not across it.
        const bool upright =
            orientation != CaptionOrientation::Rotated90 && orientation != CaptionOrientation::Rotated270;
        EXPECT_GT(upright ? ink.right - ink.left : ink.bottom - ink.top, extent.cx / 2);
    }
}

TEST_F(BitmapButtons, CaptionInItsRectangleIgnoresTheOffset) {
    const uint32_t fill = 0x000000;
    auto button = MakeButton();
    button->SetTextRect({0, 2, 133, 30});
    button->SetCaption(u"\u5F00\u59CB\u5199\u7801", 20, 9, CaptionOrientation::Horizontal);
    PixelCanvas canvas(writeButtonWidth, writeButtonHeight, fill);
    PrintClient(button->Handle(), canvas);
    const RECT ink = InkBox(canvas, fill);
    ASSERT_FALSE(IsRectEmpty(&ink));
    // Centred in (0, 2)-(133, 30), give or take the glyphs' own margins.
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 133 / 2.0, 2.0);
    EXPECT_NEAR((ink.top + ink.bottom) / 2.0, (2 + 30) / 2.0, 3.0);
}

TEST_F(BitmapButtons, ChineseCaptionsDrawTheirOwnGlyphs) {
    // Missing glyphs would draw the same empty box for every character.
    const uint32_t fill = 0x000000;
    std::vector<std::vector<uint32_t>> drawings;
    for (const std::u16string& text : {std::u16string(u"\u5F00\u59CB"), std::u16string(u"\u5199\u7801")}) {
        auto button = MakeButton({0, 0, 60, 20});
        button->SetCaption(text, 0, 0, CaptionOrientation::Horizontal);
        PixelCanvas canvas(60, 20, fill);
        PrintClient(button->Handle(), canvas);
        const RECT ink = InkBox(canvas, fill);
        EXPECT_FALSE(IsRectEmpty(&ink));
        drawings.push_back(Pixels(canvas));
    }
    EXPECT_NE(drawings[0], drawings[1]);
}

TEST_F(BitmapButtons, HoverFollowsTheCaptureAndMovesGoOnToTheParent) {
    auto first = MakeButton({10, 10, 60, 40});
    auto second = MakeButton({60, 10, 110, 40});
    const auto forwardedMoves = [&] {
        PumpMessages();
        std::vector<POINT> moves;
        for (const HostDialog::Note& note : host.notes)
            if (note.message == WM_MOUSEMOVE) moves.push_back({GET_X_LPARAM(note.lParam), GET_Y_LPARAM(note.lParam)});
        host.notes.clear();
        return moves;
    };

    // Onto the first button: it hovers and holds the capture; the parent gets the move in screen pixels.
    MoveTo(*first, 5, 6);
    EXPECT_TRUE(first->IsHovering());
    EXPECT_EQ(GetCapture(), first->Handle());
    std::vector<POINT> moves = forwardedMoves();
    ASSERT_EQ(moves.size(), 1u);
    const POINT expected = host.screenPoint(15, 16);
    EXPECT_EQ(moves[0].x, expected.x);
    EXPECT_EQ(moves[0].y, expected.y);

    // Straight onto the neighbour: the first lets go, the neighbour hovers with its own next move.
    MoveTo(*first, 55, 6);
    EXPECT_FALSE(first->IsHovering());
    EXPECT_EQ(GetCapture(), nullptr);
    MoveTo(*second, 5, 6);
    EXPECT_TRUE(second->IsHovering());
    EXPECT_EQ(GetCapture(), second->Handle());
    EXPECT_EQ(forwardedMoves().size(), 2u);

    // Off onto the dialog.
    MoveTo(*second, 5, 100);
    EXPECT_FALSE(second->IsHovering());
    EXPECT_EQ(GetCapture(), nullptr);
    forwardedMoves();

    // Dragged in from outside with the button down: no hover, nothing forwarded.
    MoveTo(*first, 5, 6, MK_LBUTTON);
    EXPECT_FALSE(first->IsHovering());
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_TRUE(forwardedMoves().empty());

    // A click: the parent hears of it by the button's handle, identifier 0; the button still shows its
    // hover once the platform's capture has ended.
    MoveTo(*first, 5, 6);
    SendMessageW(first->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6));
    SendMessageW(first->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 6));
    PumpMessages();
    std::vector<HostDialog::Note> clicks;
    for (const HostDialog::Note& note : host.notes)
        if (note.message == WM_COMMAND) clicks.push_back(note);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].wParam, MAKEWPARAM(0, BN_CLICKED));
    EXPECT_EQ(reinterpret_cast<HWND>(clicks[0].lParam), first->Handle());
    EXPECT_TRUE(first->IsHovering());
    EXPECT_NE(GetCapture(), first->Handle());
    PixelCanvas canvas(50, 30, 0);
    first->SetStateImages(page.Normal(), page.Hover(), page.Pressed(), page.Disabled(), writeButton.left,
                          writeButtonPictureY, 50, 30);
    PrintClient(first->Handle(), canvas);
    const SkinPicturePtr hover = CropImage(page.Hover(), writeButton.left, writeButtonPictureY, 50, 30);
    EXPECT_EQ(DifferingFrom(canvas, 0, 0, hover.get()), 0);

    // Losing the focus (the click gave it to the button) ends hovering.
    ASSERT_EQ(GetFocus(), first->Handle());
    SetFocus(host.Handle());
    EXPECT_FALSE(first->IsHovering());
}

// An owner-drawn button tells the second click of a double-click as BN_DOUBLECLICKED, not BN_CLICKED: the
// two clicks are two presses for the button's owner, and the parent sees none of them.
TEST_F(BitmapButtons, ADoubleClickIsTwoPresses) {
    auto button = MakeButton();
    int presses = 0;
    button->SetOnClick([&] { ++presses; });
    for (const UINT message : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}) {
        const WPARAM keys = message == WM_LBUTTONUP ? 0 : MK_LBUTTON;
        SendMessageW(button->Handle(), message, keys, MAKELPARAM(5, 6));
    }
    PumpMessages();
    EXPECT_EQ(presses, 2);
    // What a button with BS_NOTIFY would add is no press, and goes on to the parent.
    for (const WORD code : {BN_SETFOCUS, BN_KILLFOCUS})
        SendMessageW(host.Handle(), WM_COMMAND, MAKEWPARAM(0, code), reinterpret_cast<LPARAM>(button->Handle()));
    EXPECT_EQ(presses, 2);
    std::vector<WORD> codes;
    for (const HostDialog::Note& note : host.notes)
        if (note.message == WM_COMMAND && reinterpret_cast<HWND>(note.lParam) == button->Handle())
            codes.push_back(HIWORD(note.wParam));
    EXPECT_EQ(codes, (std::vector<WORD>{BN_SETFOCUS, BN_KILLFOCUS}));
}

TEST_F(BitmapButtons, CheckedOnlyRepaintsOnAChange) {
    auto button = MakeButton();
    EXPECT_FALSE(button->IsChecked());
    const struct {
        bool check;
        bool repaints;
    } steps[] = {{false, false}, {true, true}, {true, false}, {false, true}};
    for (const auto& step : steps) {
        ValidateRect(button->Handle(), nullptr);
        button->SetChecked(step.check);
        EXPECT_EQ(button->IsChecked(), step.check);
        EXPECT_EQ(GetUpdateRect(button->Handle(), nullptr, FALSE) != FALSE, step.repaints) << step.check;
    }
}

TEST_F(BitmapButtons, AThousandHoverRepaintsLeaveNothingBehind) {
    auto first = MakeButton({10, 10, 143, 40});
    auto second = MakeButton({143, 10, 276, 40});
    for (CBitmapBtn* button : {first.get(), second.get()}) {
        GiveWritePageImages(*button);
        button->SetCaption(u"\u5F00\u59CB\u5199\u7801", 0, 0, CaptionOrientation::Horizontal);
    }
    const auto hoverRound = [&] {
        for (CBitmapBtn* button : {first.get(), second.get()}) {
            MoveTo(*button, 5, 5);
            UpdateWindow(button->Handle());
            MoveTo(*button, 5, 100);
            UpdateWindow(button->Handle());
        }
        PumpMessages();
        // The host's own notes of the forwarded moves would grow with every round.
        host.notes.clear();
    };
    // The first paints make the font and set up GDI+'s and the system's caches.
    for (int i = 0; i < 20; ++i) hoverRound();

    const LeakBaseline baseline;
    host.drawItems = 0;
    for (int i = 0; i < 500; ++i) hoverRound();
    EXPECT_GE(host.drawItems, 2000);
    // Anything left behind by a paint, a font or a graphics object, would be some ten bytes a time or more.
    baseline.expectNothingLeft(64 * 1024);
}

}  // namespace
