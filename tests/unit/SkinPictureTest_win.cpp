#include <gtest/gtest.h>

// clang-format off
#include <windows.h>
#include <psapi.h>
// clang-format on

#include <cstdint>
#include <vector>

#include "skin/BufferedPaint.h"
#include "skin/SkinPicture.h"
#include "skin/SkinResources.h"
#include "skin/StatePictureSet.h"
#include "tests/support/GdiplusTest.h"
#include "tests/unit/SkinTestResources.h"

namespace {

// The test program links QuelmPair's resources: the pictures are in its own module.
HMODULE Module() { return GetModuleHandleW(nullptr); }

uint32_t PixelOf(const SkinPicture& picture, int x, int y) {
    Gdiplus::Color colour;
    picture.GetBitmap()->GetPixel(x, y, &colour);
    return colour.GetValue();
}

// How many pixels of the rectangle differ between the picture at (sourceX, sourceY) and the copy at (0, 0).
int DifferingPixels(const SkinPicture& source, int sourceX, int sourceY, const SkinPicture& copy, int width,
                    int height) {
    int differing = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (PixelOf(source, sourceX + x, sourceY + y) != PixelOf(copy, x, y)) ++differing;
    return differing;
}

// The process's private memory (its commit charge). PagefileUsage, not PrivateUsage: they are the same
// on Windows, and Wine fills in only the first.
SIZE_T PrivateBytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return counters.PagefileUsage;
}

class SkinPictures : public GdiplusTest {};

TEST_F(SkinPictures, EveryCataloguePictureLoadsInItsSize) {
    struct Case {
        int id, width, height;
    };
    const Case cases[] = {
        {IDP_WINDOW_PRESSED, 486, 360},
        {IDP_WINDOW_NORMAL, 486, 360},
        {IDP_WINDOW_HOVER, 486, 360},
        {IDP_WRITE_PAGE_DISABLED, 486, 296},
        {IDP_WRITE_PAGE_PRESSED, 486, 296},
        {IDP_WRITE_PAGE_NORMAL, 486, 296},
        {IDP_WRITE_PAGE_HOVER, 486, 296},
        {IDP_PAIR_PAGE_DISABLED, 486, 296},
        {IDP_PAIR_PAGE_PRESSED, 486, 296},
        {IDP_PAIR_PAGE_NORMAL, 486, 296},
        {IDP_PAIR_PAGE_HOVER, 486, 296},
        {IDP_LIST_TICK, 16, 16},
        {IDP_STATUS_RECEIVER_READY, 119, 35},
        {IDP_STATUS_KEYBOARD_READY, 119, 35},
        {IDP_STATUS_MOUSE_READY, 119, 35},
        {IDP_STATUS_NO_RECEIVER, 119, 35},
        {IDP_SUCCESS_PRESSED, 280, 145},
        {IDP_SUCCESS_HOVER, 280, 145},
        {IDP_SUCCESS_FACE, 280, 145},
        {IDP_SEVERAL_RECEIVERS_PRESSED, 280, 145},
        {IDP_SEVERAL_RECEIVERS_HOVER, 280, 145},
        {IDP_SEVERAL_RECEIVERS_FACE, 280, 145},
        {IDP_MULTI_WRITE_UNSUPPORTED_PRESSED, 280, 145},
        {IDP_MULTI_WRITE_UNSUPPORTED_HOVER, 280, 145},
        {IDP_MULTI_WRITE_UNSUPPORTED_FACE, 280, 145},
        {IDP_CHOOSE_MODEL_PRESSED, 280, 145},
        {IDP_CHOOSE_MODEL_HOVER, 280, 145},
        {IDP_CHOOSE_MODEL_FACE, 280, 145},
        {IDP_MODEL_UNSUPPORTED_PRESSED, 280, 145},
        {IDP_MODEL_UNSUPPORTED_HOVER, 280, 145},
        {IDP_MODEL_UNSUPPORTED_FACE, 280, 145},
        {IDP_WRITE_ERROR_HOVER, 280, 145},
        {IDP_WRITE_ERROR_FACE, 280, 145},
        {IDP_WRITE_ERROR_PRESSED, 280, 145},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const SkinPicturePtr picture = LoadPngResource(Module(), c.id);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->Width(), c.width);
        EXPECT_EQ(picture->Height(), c.height);
        EXPECT_EQ(picture->LastStatus(), Gdiplus::Ok);
    }
}

TEST_F(SkinPictures, TheUnusedAlternativeSkinIsNotThere) {
    for (int id = 138; id <= 141; ++id) EXPECT_FALSE(LoadPngResource(Module(), id)) << id;
}

TEST_F(SkinPictures, MissingOrUndecodablePicturesDrawNothing) {
    EXPECT_FALSE(LoadPngResource(Module(), IDP_TEST_MISSING));
    EXPECT_FALSE(LoadPngResource(nullptr, IDP_TEST_MISSING));

    const SkinPicturePtr damaged = LoadPngResource(Module(), IDP_TEST_NOT_A_PICTURE);
    ASSERT_TRUE(damaged);
    EXPECT_NE(damaged->LastStatus(), Gdiplus::Ok);
    EXPECT_EQ(damaged->Width(), 0);
    EXPECT_EQ(damaged->Height(), 0);
    EXPECT_FALSE(CropImage(damaged.get(), 0, 0, 1, 1));

    const uint32_t fill = 0x123456;
    PixelCanvas canvas(64, 64, fill);
    ASSERT_TRUE(canvas);
    {
        Gdiplus::Graphics graphics(canvas.dc());
        DrawPicture(graphics, damaged.get(), 0, 0, 64, 64);
        DrawPicture(graphics, nullptr, 0, 0, 64, 64);
    }
    const RECT drawn = canvas.differing(fill);
    EXPECT_TRUE(IsRectEmpty(&drawn));
}

TEST_F(SkinPictures, CropsOnlyRectanglesInsideTheSource) {
    const SkinPicturePtr source = LoadPngResource(Module(), IDP_STATUS_NO_RECEIVER);  // 119 x 35
    ASSERT_TRUE(source);
    struct Case {
        int x, y, width, height;
        bool made;
    };
    const Case cases[] = {
        {10, 5, 20, 10, true},          // inside
        {0, 0, 119, 35, true},          // the whole picture
        {99, 15, 20, 20, true},         // touching the right and bottom edges
        {100, 15, 20, 20, false},       // one column past the right edge
        {99, 16, 20, 20, false},        // one row past the bottom
        {119, 0, 1, 1, false},          // starting past the right edge
        {-1, 0, 10, 10, false},         // negative x
        {0, -1, 10, 10, false},         // negative y
        {0, 0, -5, 10, false},          // negative width
        {0, 0, 0, 10, false},           // zero width
        {0, 0, 10, 0, false},           // zero height
        {10, 0, 0x7FFFFFFF, 1, false},  // a width whose right edge overflows 32 bits
        {0, 10, 1, 0x7FFFFFFF, false},  // the same downwards
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << ", " << c.width << " x " << c.height);
        const SkinPicture clean(source->GetBitmap()->Clone(0, 0, 119, 35, PixelFormatDontCare));
        const SkinPicturePtr crop = CropImage(&clean, c.x, c.y, c.width, c.height);
        EXPECT_EQ(static_cast<bool>(crop), c.made);
        if (crop) {
            EXPECT_EQ(crop->Width(), c.width);
            EXPECT_EQ(crop->Height(), c.height);
            EXPECT_EQ(crop->LastStatus(), Gdiplus::Ok);
            EXPECT_EQ(clean.LastStatus(), Gdiplus::Ok);
        } else {
            // The failure is the source's to report.
            EXPECT_EQ(clean.LastStatus(), Gdiplus::InvalidParameter);
        }
    }
    EXPECT_FALSE(CropImage(nullptr, 0, 0, 1, 1));
}

TEST_F(SkinPictures, CropsKeepTheSourcePixelsAndFormat) {
    struct Case {
        int id, x, y, width, height;
    };
    const Case cases[] = {
        {IDP_WRITE_PAGE_NORMAL, 0, 34, 486, 262},    // a page's body
        {IDP_PAIR_PAGE_PRESSED, 321, 243, 128, 29},  // the pairing button, in the page picture
        {IDP_WINDOW_HOVER, 433, 0, 52, 28},          // the close button
        {IDP_LIST_TICK, 3, 2, 11, 13},               // a picture with transparency
        {IDP_STATUS_MOUSE_READY, 0, 0, 119, 35},     // a whole picture with transparency
        {IDP_SEVERAL_RECEIVERS_FACE, 208, 112, 44, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const SkinPicturePtr source = LoadPngResource(Module(), c.id);
        ASSERT_TRUE(source);
        const SkinPicturePtr crop = CropImage(source.get(), c.x, c.y, c.width, c.height);
        ASSERT_TRUE(crop);
        EXPECT_EQ(crop->GetBitmap()->GetPixelFormat(), source->GetBitmap()->GetPixelFormat());
        EXPECT_EQ(DifferingPixels(*source, c.x, c.y, *crop, c.width, c.height), 0);
        // The comparison would see a crop taken one row off.
        if (c.y > 0) {
            EXPECT_GT(DifferingPixels(*source, c.x, c.y - 1, *crop, c.width, c.height), 0);
        }
    }
}

TEST_F(SkinPictures, StateSetsShowTheNormalPictureWhenDisabledHasNone) {
    const StatePictureSet window =
        StatePictureSet::Load(Module(), IDP_WINDOW_NORMAL, IDP_WINDOW_HOVER, IDP_WINDOW_PRESSED);
    ASSERT_TRUE(window.Normal() && window.Hover() && window.Pressed());
    EXPECT_EQ(window.Disabled(), window.Normal());
    EXPECT_NE(window.Hover(), window.Normal());

    const StatePictureSet page = StatePictureSet::Load(Module(), IDP_PAIR_PAGE_NORMAL, IDP_PAIR_PAGE_HOVER,
                                                       IDP_PAIR_PAGE_PRESSED, IDP_PAIR_PAGE_DISABLED);
    ASSERT_TRUE(page.Disabled());
    EXPECT_NE(page.Disabled(), page.Normal());

    // A button cut out of each set: the states come from the matching pictures, and the window's button
    // still shows its normal face when disabled.
    const StatePictureSet closeButton = window.Crop(433, 0, 52, 28);
    ASSERT_TRUE(closeButton.Normal() && closeButton.Hover() && closeButton.Pressed());
    EXPECT_EQ(closeButton.Disabled(), closeButton.Normal());
    EXPECT_EQ(DifferingPixels(*window.Hover(), 433, 0, *closeButton.Hover(), 52, 28), 0);
    EXPECT_EQ(DifferingPixels(*window.Pressed(), 433, 0, *closeButton.Pressed(), 52, 28), 0);
    EXPECT_GT(DifferingPixels(*window.Hover(), 433, 0, *closeButton.Normal(), 52, 28), 0);

    const StatePictureSet body = page.Crop(0, 34, 486, 262);
    ASSERT_TRUE(body.Disabled());
    EXPECT_NE(body.Disabled(), body.Normal());
    EXPECT_EQ(DifferingPixels(*page.Disabled(), 0, 34, *body.Disabled(), 486, 262), 0);
    // The pairing button at (321, 209) of the body is the same place in the page pictures.
    const StatePictureSet button = body.Crop(321, 209, 128, 29);
    ASSERT_TRUE(button.Pressed());
    EXPECT_EQ(DifferingPixels(*page.Pressed(), 321, 243, *button.Pressed(), 128, 29), 0);

    // A picture that is not there leaves its state empty, and so do its crops.
    const StatePictureSet partial =
        StatePictureSet::Load(Module(), IDP_WINDOW_NORMAL, IDP_TEST_MISSING, IDP_WINDOW_PRESSED);
    EXPECT_FALSE(partial.Hover());
    EXPECT_FALSE(partial.Crop(0, 0, 10, 10).Hover());
    EXPECT_TRUE(partial.Crop(0, 0, 10, 10).Pressed());
}

// A borderless window that is never shown: painting needs only its rectangle.
class Popup {
public:
    Popup(int width, int height)
        : window(
              CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, width, height, nullptr, nullptr, nullptr, nullptr)) {}
    HWND get() const { return window.get(); }

private:
    UniqueWindow window;
};

TEST_F(SkinPictures, PaintBufferedCopiesBackgroundAndContentInOneStep) {
    const SkinPicturePtr background = LoadPngResource(Module(), IDP_WINDOW_NORMAL);
    const SkinPicturePtr face = LoadPngResource(Module(), IDP_SUCCESS_FACE);
    ASSERT_TRUE(background && face);
    Popup popup(486, 360);
    ASSERT_TRUE(popup.get());
    PixelCanvas target(486, 360, 0xFF00FF);
    ASSERT_TRUE(target);

    const long dcs = UniqueCreatedDc::live(), bitmaps = UniqueBitmap::live();
    const POINT at{100, 120};
    bool drew = false;
    const bool painted = PaintBuffered(popup.get(), target.dc(), background.get(),
                                       [&](Gdiplus::Graphics& graphics, HDC offscreen, SIZE size) {
                                           drew = true;
                                           EXPECT_EQ(size.cx, 486);
                                           EXPECT_EQ(size.cy, 360);
                                           EXPECT_NE(offscreen, target.dc());
                                           // Nothing reaches the target before the copy.
                                           EXPECT_EQ(target.pixel(0, 0), 0xFF00FFu);
                                           // The off-screen context and bitmap are counted while they live.
                                           EXPECT_EQ(UniqueCreatedDc::live(), dcs + 1);
                                           EXPECT_EQ(UniqueBitmap::live(), bitmaps + 1);
                                           DrawPicture(graphics, face.get(), at.x, at.y, 280, 145);
                                       });
    EXPECT_TRUE(painted);
    EXPECT_TRUE(drew);
    EXPECT_EQ(UniqueCreatedDc::live(), dcs);
    EXPECT_EQ(UniqueBitmap::live(), bitmaps);

    int wrong = 0;
    for (int y = 0; y < 360; ++y)
        for (int x = 0; x < 486; ++x) {
            const bool onFace = x >= at.x && x < at.x + 280 && y >= at.y && y < at.y + 145;
            const uint32_t expected =
                (onFace ? PixelOf(*face, x - at.x, y - at.y) : PixelOf(*background, x, y)) & 0xFFFFFF;
            if (target.pixel(x, y) != expected) ++wrong;
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(SkinPictures, PaintBufferedWithoutPicturesOrWindowDrawsNoPicture) {
    PixelCanvas target(200, 100, 0x00FF00);
    ASSERT_TRUE(target);
    Popup popup(200, 100);
    ASSERT_TRUE(popup.get());
    // No background: the content alone is drawn over the off-screen bitmap, which is copied whole.
    const SkinPicturePtr tick = LoadPngResource(Module(), IDP_LIST_TICK);
    EXPECT_TRUE(PaintBuffered(popup.get(), target.dc(), nullptr, [&](Gdiplus::Graphics& graphics, HDC, SIZE) {
        const Gdiplus::SolidBrush white(Gdiplus::Color(0xFFFFFFFF));
        graphics.FillRectangle(&white, 0, 0, 200, 100);
        DrawPicture(graphics, nullptr, 0, 0, 200, 100);
    }));
    const RECT notWhite = target.differing(0xFFFFFF);
    EXPECT_TRUE(IsRectEmpty(&notWhite));

    PixelCanvas untouched(20, 20, 0x00FF00);
    EXPECT_FALSE(PaintBuffered(nullptr, untouched.dc(), tick.get()));
    Popup empty(0, 0);
    EXPECT_FALSE(PaintBuffered(empty.get(), untouched.dc(), tick.get()));
    const RECT drawn = untouched.differing(0x00FF00);
    EXPECT_TRUE(IsRectEmpty(&drawn));
}

// A window too large for an off-screen bitmap (here 40000 x 40000 at 32 bits, 6.4 GB) is drawn straight onto
// the target rather than left blank.
TEST_F(SkinPictures, PaintBufferedWithoutMemoryForTheCopyDrawsDirectly) {
    Popup huge(40000, 40000);
    ASSERT_TRUE(huge.get());
    RECT frame{};
    GetWindowRect(huge.get(), &frame);
    PixelCanvas target(50, 40, 0x00FF00);
    ASSERT_TRUE(target);
    const UniqueBitmap probe(CreateCompatibleBitmap(target.dc(), frame.right - frame.left, frame.bottom - frame.top));
    if (probe) GTEST_SKIP() << "this system gives a bitmap of the window's size";
    bool drew = false;
    EXPECT_TRUE(PaintBuffered(huge.get(), target.dc(), nullptr, [&](Gdiplus::Graphics& graphics, HDC dc, SIZE) {
        drew = dc == target.dc();
        const Gdiplus::SolidBrush white(Gdiplus::Color(0xFFFFFFFF));
        graphics.FillRectangle(&white, 0, 0, 50, 40);
    }));
    EXPECT_TRUE(drew) << "the content was not drawn on the target";
    const RECT notWhite = target.differing(0xFFFFFF);
    EXPECT_TRUE(IsRectEmpty(&notWhite));
}

TEST_F(SkinPictures, LoadingAndDroppingLeavesNothingBehind) {
    // GDI+ and the PNG decoder set themselves up on first use.
    for (int i = 0; i < 20; ++i) LoadPngResource(Module(), IDP_WRITE_PAGE_PRESSED);

    const long images = UniqueImage::live(), memory = UniqueGlobalMemory::live();
    const SIZE_T privateBefore = PrivateBytes();
    for (int i = 0; i < 1000; ++i) {
        const SkinPicturePtr picture = LoadPngResource(Module(), IDP_WRITE_PAGE_PRESSED);
        ASSERT_TRUE(picture);
        // The picture holds the memory its stream reads, and only while it lives.
        ASSERT_EQ(UniqueGlobalMemory::live(), memory + 1);
        const SkinPicturePtr body = CropImage(picture.get(), 0, 34, 486, 262);
        ASSERT_TRUE(body);
        ASSERT_EQ(UniqueImage::live(), images + 2);
    }
    EXPECT_EQ(UniqueImage::live(), images);
    EXPECT_EQ(UniqueGlobalMemory::live(), memory);
    // The picture's bytes are about 16 KB: kept after each load, a thousand loads would hold 16 MB.
    const SIZE_T privateAfter = PrivateBytes();
    EXPECT_LT(privateAfter, privateBefore + 4 * 1024 * 1024)
        << "private bytes " << privateBefore << " before, " << privateAfter << " after";
}

}  // namespace
