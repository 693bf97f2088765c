// The picture cache: every picture decoded once and shared, the pictures decoded ahead on a thread the
// same as those decoded on request, and an end while the thread decodes that waits for it and leaves
// nothing behind.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <vector>

#include "skin/PictureCache.h"
#include "skin/SkinResources.h"
#include "tests/support/GdiplusTest.h"
#include "tests/unit/SkinTestResources.h"

namespace {

// The test program links QuelmPair's resources: the pictures are in its own module.
HMODULE Module() { return GetModuleHandleW(nullptr); }

// Whether the two pictures have the same size and pixels.
bool SamePixels(const SkinPicture& one, const SkinPicture& other) {
    if (one.Width() != other.Width() || one.Height() != other.Height()) return false;
    for (int y = 0; y < one.Height(); ++y) {
        for (int x = 0; x < one.Width(); ++x) {
            Gdiplus::Color a, b;
            one.GetBitmap()->GetPixel(x, y, &a);
            other.GetBitmap()->GetPixel(x, y, &b);
            if (a.GetValue() != b.GetValue()) return false;
        }
    }
    return true;
}

class PictureCaches : public GdiplusTest {};

TEST_F(PictureCaches, EachPictureIsDecodedOnceAndSharedByItsSets) {
    const long images = UniqueImage::live(), memory = UniqueGlobalMemory::live();
    {
        PictureCache cache(Module());
        EXPECT_EQ(cache.Module(), Module());
        const SkinPicture* normal = cache.Get(IDP_WRITE_PAGE_NORMAL);
        ASSERT_TRUE(normal);
        EXPECT_EQ(cache.Get(IDP_WRITE_PAGE_NORMAL), normal);
        EXPECT_EQ(UniqueImage::live(), images + 1);

        // The tab strip and the write pages' surface: one set of pictures, one disabled picture more.
        const StatePictureSet tabs = cache.Set(IDP_WRITE_PAGE_NORMAL, IDP_WRITE_PAGE_HOVER, IDP_WRITE_PAGE_PRESSED);
        const StatePictureSet page =
            cache.Set(IDP_WRITE_PAGE_NORMAL, IDP_WRITE_PAGE_HOVER, IDP_WRITE_PAGE_PRESSED, IDP_WRITE_PAGE_DISABLED);
        EXPECT_EQ(UniqueImage::live(), images + 4);
        EXPECT_EQ(UniqueGlobalMemory::live(), memory + 4);
        EXPECT_EQ(tabs.Normal(), normal);
        EXPECT_EQ(page.Normal(), normal);
        EXPECT_EQ(page.Hover(), tabs.Hover());
        EXPECT_EQ(page.Pressed(), tabs.Pressed());
        EXPECT_EQ(tabs.Disabled(), normal) << "a set without a disabled picture shows the normal one";
        EXPECT_EQ(page.Disabled(), cache.Get(IDP_WRITE_PAGE_DISABLED));
        EXPECT_NE(page.Disabled(), normal);

        // A crop of a borrowed set is the set's own, and goes with it.
        {
            const StatePictureSet body = page.Crop(0, 34, 486, 262);
            ASSERT_TRUE(body.Normal() && body.Disabled());
            EXPECT_EQ(UniqueImage::live(), images + 8);
        }
        EXPECT_EQ(UniqueImage::live(), images + 4);

        // What is not there leaves its place empty.
        EXPECT_FALSE(cache.Get(IDP_TEST_MISSING));
        EXPECT_FALSE(cache.Set(IDP_WINDOW_NORMAL, IDP_TEST_MISSING, IDP_WINDOW_PRESSED).Hover());
        EXPECT_EQ(UniqueImage::live(), images + 6);
    }
    EXPECT_EQ(UniqueImage::live(), images);
    EXPECT_EQ(UniqueGlobalMemory::live(), memory);
}

TEST_F(PictureCaches, PicturesDecodedAheadAreThoseDecodedOnRequest) {
    // Asked for in another order than decoded, so that some are waited for and some are there already;
    // one is missing and one is no picture.
    const int ahead[] = {IDP_WINDOW_NORMAL,      IDP_WINDOW_HOVER,       IDP_TEST_MISSING,       IDP_PAIR_PAGE_NORMAL,
                         IDP_PAIR_PAGE_DISABLED, IDP_TEST_NOT_A_PICTURE, IDP_STATUS_NO_RECEIVER, IDP_LIST_TICK};
    const int asked[] = {IDP_LIST_TICK,          IDP_WINDOW_NORMAL,      IDP_PAIR_PAGE_DISABLED,
                         IDP_TEST_MISSING,       IDP_STATUS_NO_RECEIVER, IDP_WINDOW_HOVER,
                         IDP_TEST_NOT_A_PICTURE, IDP_PAIR_PAGE_NORMAL,   IDP_SUCCESS_FACE};
    const long images = UniqueImage::live();
    {
        PictureCache prepared(Module());
        prepared.Prepare(ahead);
        PictureCache onRequest(Module());
        for (const int id : asked) {
            const SkinPicture* early = prepared.Get(id);
            const SkinPicture* late = onRequest.Get(id);
            ASSERT_EQ(early != nullptr, late != nullptr) << id;
            if (!early) continue;
            EXPECT_TRUE(SamePixels(*early, *late)) << id;
            EXPECT_EQ(prepared.Get(id), early) << id;
        }
        EXPECT_FALSE(prepared.Get(IDP_TEST_MISSING));
        ASSERT_TRUE(prepared.Get(IDP_TEST_NOT_A_PICTURE));
        EXPECT_EQ(prepared.Get(IDP_TEST_NOT_A_PICTURE)->Width(), 0);
        // The eight pictures there are, each once in each cache.
        EXPECT_EQ(UniqueImage::live(), images + 2 * 8);
    }
    EXPECT_EQ(UniqueImage::live(), images);
}

TEST_F(PictureCaches, AnEndWhileDecodingAheadWaitsAndLeavesNothingBehind) {
    const std::vector<int> many(64, IDP_WRITE_PAGE_PRESSED);
    const long images = UniqueImage::live(), memory = UniqueGlobalMemory::live();
    for (const int asked : {0, 1, 3}) {
        {
            PictureCache cache(Module());
            cache.Prepare(many);
            // The first pictures taken, the rest ended with the cache, decoded or not.
            for (int k = 0; k < asked; ++k) ASSERT_TRUE(cache.Get(IDP_WRITE_PAGE_PRESSED)) << asked;
        }
        EXPECT_EQ(UniqueImage::live(), images) << asked;
        EXPECT_EQ(UniqueGlobalMemory::live(), memory) << asked;
    }
}

TEST_F(PictureCaches, AModuleWithoutPicturesGivesNone) {
    PictureCache cache(GetModuleHandleW(L"kernel32.dll"));
    const int ahead[] = {IDP_WINDOW_NORMAL, IDP_WINDOW_HOVER};
    cache.Prepare(ahead);
    const StatePictureSet window = cache.Set(IDP_WINDOW_NORMAL, IDP_WINDOW_HOVER, IDP_WINDOW_PRESSED);
    EXPECT_FALSE(window.Normal() || window.Hover() || window.Pressed() || window.Disabled());
    EXPECT_FALSE(cache.Get(IDP_STATUS_NO_RECEIVER));
}

}  // namespace
