// What the skinned widgets' tests share: a visible, active dialog to put a control on that notes what its
// controls tell it, the queue pumped between steps, a control's painting read back, and the counts that
// show leaks. Windows only.
#pragma once

// clang-format off
#include <windows.h>
#include <psapi.h>
// clang-format on

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/Dialog.h"
#include "platform/win32/GdiplusOwners.h"
#include "skin/SkinPicture.h"
#include "tests/support/DialogTemplateBuilder.h"
#include "tests/support/GdiplusTest.h"

// Messages left behind by one step reach their windows before the next (a quit is dropped: none of these
// tests ends a loop with one).
inline void PumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message != WM_QUIT) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

// A top-level dialog, shown and active at a fixed place of the screen, that notes the commands and the
// messages of its own (WM_MOUSEMOVE, WM_USER and above) that reach it.
class HostDialog : public Dialog {
public:
    struct Note {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };

    HostDialog(int width, int height) : Dialog(layout()), width(width), height(height) {}

    // False when the window could not be made or did not become the active one.
    bool open() {
        if (!Create(nullptr)) return false;
        SetWindowPos(Handle(), HWND_TOP, left, top, width, height, SWP_SHOWWINDOW);
        SetForegroundWindow(Handle());
        SetActiveWindow(Handle());
        PumpMessages();
        return GetActiveWindow() == Handle();
    }

    // A point of the host's client area on the screen.
    POINT screenPoint(int x, int y) const { return {left + x, top + y}; }

    std::vector<Note> notes;
    int drawItems = 0;
    // Run when WM_HOST_STEP reaches the host: posted before a modal loop starts, it runs inside the loop.
    std::function<void()> step;

    static constexpr UINT WM_HOST_STEP = WM_APP + 1;

    static constexpr int left = 40, top = 30;

protected:
    bool OnCommand(WPARAM wParam, LPARAM lParam) override {
        notes.push_back({WM_COMMAND, wParam, lParam});
        return Dialog::OnCommand(wParam, lParam);
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_MOUSEMOVE || message >= WM_USER) notes.push_back({message, wParam, lParam});
        if (message == WM_DRAWITEM) ++drawItems;
        if (message == WM_HOST_STEP && step) {
            // A copy: the step may set the next one.
            const std::function<void()> current = step;
            current();
            return 0;
        }
        return Dialog::WindowProc(message, wParam, lParam);
    }

private:
    static const DLGTEMPLATE* layout() {
        static const DialogTemplateBuilder popup(WS_POPUP, 100, 100);
        return popup.get();
    }

    int width, height;
};

// A control's client area as a paint draws it, onto a canvas: its background erased (WM_ERASEBKGND), then
// its client drawn (WM_PRINTCLIENT) the way WM_PAINT draws it. An owner-drawn control asks its parent to
// draw, which reflects the request back to it.
inline void PrintClient(HWND control, const PixelCanvas& canvas) {
    SendMessageW(control, WM_PRINT, reinterpret_cast<WPARAM>(canvas.dc()), PRF_CLIENT | PRF_ERASEBKGND);
    GdiFlush();
}

inline uint32_t PixelOf(const SkinPicture& picture, int x, int y) {
    Gdiplus::Color colour;
    picture.GetBitmap()->GetPixel(x, y, &colour);
    return colour.GetValue() & 0xFFFFFF;
}

// Pixels of the canvas's rectangle at (x, y) that differ from the picture; every pixel of a null picture.
inline int DifferingFrom(const PixelCanvas& canvas, int x, int y, const SkinPicture* picture) {
    if (!picture) return canvas.width * canvas.height;
    int differing = 0;
    for (int row = 0; row < picture->Height(); ++row)
        for (int column = 0; column < picture->Width(); ++column)
            if (canvas.pixel(x + column, y + row) != PixelOf(*picture, column, row)) ++differing;
    return differing;
}

// The process's private memory (its commit charge). PagefileUsage, not PrivateUsage: they are the same on
// Windows, and Wine fills in only the first.
inline SIZE_T PrivateBytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return counters.PagefileUsage;
}

// Every kind of handle the widgets make, as their owners count them.
struct LiveObjects {
    long windows = UniqueWindow::live(), fonts = UniqueFont::live(), brushes = UniqueBrush::live(),
         bitmaps = UniqueBitmap::live(), dcs = UniqueCreatedDc::live(), images = UniqueImage::live(),
         memory = UniqueGlobalMemory::live();
    bool operator==(const LiveObjects&) const = default;
};

// A baseline of live objects and private bytes, taken once what the system caches on first use is in:
// expectNothingLeft checks that the rounds since left no object of ours behind and grew the private bytes
// by less than the bound (recorded as the test's private_bytes_growth).
class LeakBaseline {
public:
    void expectNothingLeft(SIZE_T bound) const {
        EXPECT_EQ(LiveObjects(), objects);
        const SIZE_T privateNow = PrivateBytes();
        ::testing::Test::RecordProperty("private_bytes_growth",
                                        std::to_string(static_cast<long long>(privateNow - privateBytes)));
        EXPECT_LT(privateNow, privateBytes + bound)
            << "private bytes " << privateBytes << " before, " << privateNow << " after";
    }

private:
    LiveObjects objects;
    SIZE_T privateBytes = PrivateBytes();
};
