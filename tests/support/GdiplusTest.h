// A fixture for tests that draw with GDI+, and a canvas to draw on and read back. Windows only.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "platform/win32/GdiplusOwners.h"

// GDI+ starts with the first test that needs it and stays up until the test program ends, as it does in
// the program: text drawing keeps GDI+'s generic font family for the life of the process, which a
// shutdown between suites would leave dangling.
class GdiplusTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(runningGdiplus()) << "GdiplusStartup failed"; }

private:
    static const UniqueGdiplusToken& runningGdiplus() {
        static const UniqueGdiplusToken token = [] {
            const Gdiplus::GdiplusStartupInput input;
            ULONG_PTR started = 0;
            return UniqueGdiplusToken(Gdiplus::GdiplusStartup(&started, &input, nullptr) == Gdiplus::Ok ? started : 0);
        }();
        return token;
    }
};

// A 32-bit top-down DIB section in a memory device context, filled with one colour, whose pixels are
// read straight from its memory. Colours are 0xRRGGBB; the unused top byte is ignored.
class PixelCanvas {
public:
    PixelCanvas(int width, int height, uint32_t fill) : width(width), height(height) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* memory = nullptr;
        bitmap.reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &memory, nullptr, 0));
        memoryDc.reset(CreateCompatibleDC(nullptr));
        bits = static_cast<uint32_t*>(memory);
        if (bitmap && memoryDc) kept = SelectObject(memoryDc.get(), bitmap.get());
        if (bits)
            for (int i = 0; i < width * height; ++i) bits[i] = fill;
    }
    ~PixelCanvas() {
        if (kept) SelectObject(memoryDc.get(), kept);
    }
    PixelCanvas(const PixelCanvas&) = delete;
    PixelCanvas& operator=(const PixelCanvas&) = delete;

    explicit operator bool() const { return bits && kept; }
    HDC dc() const { return memoryDc.get(); }
    uint32_t pixel(int x, int y) const {
        GdiFlush();
        return raw(x, y);
    }
    // The smallest rectangle holding every pixel not of the colour; empty (all zero) when there is none.
    RECT differing(uint32_t colour) const {
        GdiFlush();
        RECT box{width, height, 0, 0};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (raw(x, y) != colour) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        return box.right ? box : RECT{};
    }

    const int width, height;

private:
    uint32_t raw(int x, int y) const { return bits[y * width + x] & 0xFFFFFF; }

    UniqueCreatedDc memoryDc;
    UniqueBitmap bitmap;
    HGDIOBJ kept = nullptr;
    uint32_t* bits = nullptr;
};
