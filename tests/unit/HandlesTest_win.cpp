// The handle owners: what they count, and that each handle is closed exactly once.
#include <gtest/gtest.h>

#include <utility>

#include "platform/win32/GdiplusOwners.h"
#include "platform/win32/Handles.h"

namespace {

// GetObjectType returns 0 for a handle that is no longer a GDI object, so a deleted brush gives
// false.
bool brushExists(HBRUSH brush) { return GetObjectType(brush) == OBJ_BRUSH; }

// The live counts are compared with a starting value throughout, because other owners may exist
// when a test begins.
TEST(HandleOwnersTest, AMoveHandsTheHandleOverAndCountsNothingTwice) {
    const long before = UniqueBrush::live();
    UniqueBrush first(CreateSolidBrush(RGB(1, 2, 3)));
    HBRUSH brush = first.get();
    EXPECT_EQ(UniqueBrush::live(), before + 1);

    UniqueBrush second(std::move(first));
    // The emptied source closes nothing when it is destroyed, so the brush is not deleted twice.
    EXPECT_EQ(first.get(), nullptr);
    EXPECT_EQ(second.get(), brush);
    EXPECT_EQ(UniqueBrush::live(), before + 1);

    // Assigning over a held brush deletes that one.
    second = UniqueBrush(CreateSolidBrush(RGB(4, 5, 6)));
    // The new brush was created while the old one still existed, so it cannot have been given the
    // same handle value, and the check really speaks of the old brush.
    EXPECT_FALSE(brushExists(brush));
    EXPECT_EQ(UniqueBrush::live(), before + 1);
    second.reset();
    EXPECT_EQ(UniqueBrush::live(), before);
}

// The count follows ownership, not the object: it falls on release although the brush still
// exists. Whoever calls release must delete the handle, as the last line does.
TEST(HandleOwnersTest, ReleaseGivesTheHandleUpWithoutClosingIt) {
    const long before = UniqueBrush::live();
    UniqueBrush owner(CreateSolidBrush(RGB(1, 2, 3)));
    HBRUSH brush = owner.release();
    EXPECT_EQ(UniqueBrush::live(), before);
    EXPECT_FALSE(owner);
    EXPECT_TRUE(brushExists(brush));
    DeleteObject(brush);
}

TEST(HandleOwnersTest, EachKindCountsOnlyItsOwnAndNoneCountsNothing) {
    const long brushes = UniqueBrush::live(), fonts = UniqueFont::live(), memory = UniqueGlobalMemory::live();
    {
        UniqueBrush brush(CreateSolidBrush(0));
        UniqueGlobalMemory block(GlobalAlloc(GMEM_MOVEABLE, 16));
        // An owner without a handle, whether default-built or given null by a failed creation,
        // must not raise the count.
        UniqueFont none;
        UniqueFont failed(nullptr);
        EXPECT_EQ(UniqueBrush::live(), brushes + 1);
        EXPECT_EQ(UniqueGlobalMemory::live(), memory + 1);
        EXPECT_EQ(UniqueFont::live(), fonts);
    }
    EXPECT_EQ(UniqueBrush::live(), brushes);
    EXPECT_EQ(UniqueGlobalMemory::live(), memory);
}

// Windows keeps a named mutex until its last handle is closed. If either owner failed to close its
// handle, the creation after the block would again report ERROR_ALREADY_EXISTS.
TEST(HandleOwnersTest, AMutexOwnerLetsGoOfTheNameWithItsLastHandle) {
    const wchar_t* name = L"QuelmHandlesTestMutex";
    {
        UniqueMutex first(CreateMutexW(nullptr, TRUE, name));
        ASSERT_TRUE(first);
        UniqueMutex second(CreateMutexW(nullptr, FALSE, name));
        // The last error has to be read straight after the creation, before another call can
        // overwrite it.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    }
    UniqueMutex again(CreateMutexW(nullptr, FALSE, name));
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
}

// Destruction must lower the count by one and no more, even though the owner may hear of it while
// reset is still running.
TEST(HandleOwnersTest, ADestroyedWindowIsCountedOnceThoughItsOwnerIsToldOfItDuringTheDestruction) {
    const long before = UniqueWindow::live();
    UniqueWindow window(CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(window);
    HWND handle = window.get();
    window.reset();
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_EQ(UniqueWindow::live(), before);
}

TEST(HandleOwnersTest, DeviceContextsAreGivenBackTheWayTheyCame) {
    UniqueWindow window(CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(window);
    const long windowDcs = UniqueWindowDc::live(), createdDcs = UniqueCreatedDc::live();
    // ReleaseDC needs the window as well as the device context, so this owner holds the pair. A
    // context from CreateCompatibleDC is freed with DeleteDC and needs no window.
    UniqueWindowDc screen({window.get(), GetDC(window.get())});
    UniqueCreatedDc memory(CreateCompatibleDC(screen.get().dc));
    ASSERT_TRUE(screen && memory);
    EXPECT_EQ(UniqueWindowDc::live(), windowDcs + 1);
    EXPECT_EQ(UniqueCreatedDc::live(), createdDcs + 1);
    HDC created = memory.get();
    memory.reset();
    EXPECT_EQ(GetObjectType(created), 0u);  // deleted, not merely released
    screen.reset();
    EXPECT_EQ(UniqueWindowDc::live(), windowDcs);
    EXPECT_EQ(UniqueCreatedDc::live(), createdDcs);
}

TEST(HandleOwnersTest, GdiplusImagesAreCountedAndFreedBeforeShutDown) {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    ASSERT_EQ(Gdiplus::GdiplusStartup(&token, &input, nullptr), Gdiplus::Ok);
    // Declared before the image, and therefore destroyed after it: GDI+ objects must be deleted
    // before GdiplusShutdown is called.
    UniqueGdiplusToken session(token);
    const long before = UniqueImage::live();
    {
        UniqueImage image(new Gdiplus::Bitmap(4, 4, PixelFormat32bppARGB));
        EXPECT_EQ(UniqueImage::live(), before + 1);
        EXPECT_EQ(image.get()->GetWidth(), 4u);
    }
    EXPECT_EQ(UniqueImage::live(), before);
}

}  // namespace
