// The QuelmPair main window in the test process, where its owners' counts and the process's memory can be
// read: no growth over a thousand tab switches, a skin module without pictures, a close that waits for a
// page's operation, and the second click of a double-click as a press of every button. (The window as an
// operator sees it is tested from outside, in tests/gui.)
#include <gtest/gtest.h>
// clang-format off
#include <windows.h>
#include <winternl.h>
// clang-format on

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/QuelmPairDlg.h"
#include "model/ModelTable.h"
#include "model/TextTable.h"
#include "pages/WritePage.h"
#include "platform/HidInterfaces.h"
#include "receiver/DriverChannel.h"
#include "simulator/SimulatedDriverIo.h"
#include "skin/MessageBoxDlg.h"
#include "tests/support/CountingPacer.h"
#include "tests/support/RecordingPrompts.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/WidgetHost.h"

namespace {

// No HID device is present.
class NoHidInterfaces : public HidInterfaces {
public:
    bool findPath(const std::function<bool(const std::u16string&)>&) override { return false; }
};

// Bytes of the process's heaps in use: every block handed out and not yet freed, whatever the heaps keep
// committed around them, so that a leak of a few bytes a switch shows.
SIZE_T HeapBytesInUse() {
    std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr) + 16);
    heaps.resize(GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data()));
    SIZE_T inUse = 0;
    for (const HANDLE heap : heaps) {
        if (!HeapLock(heap)) continue;
        PROCESS_HEAP_ENTRY entry{};
        while (HeapWalk(heap, &entry)) {
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) inUse += entry.cbData;
        }
        HeapUnlock(heap);
    }
    return inUse;
}

// Live GDI objects of the process. Wine answers 0 to GetGuiResources; its GDI handle table, which the
// process block points to where Windows keeps its own (GdiSharedHandleTable), is the process's own there,
// and an entry with a type is a live object.
long LiveGdiObjects() {
    if (const DWORD counted = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS)) return static_cast<long>(counted);
    struct HandleEntry {
        unsigned long long object;
        unsigned int owner;
        unsigned char count, typeUpper, type, flags;
        unsigned long long userPointer;
    };
    static_assert(sizeof(HandleEntry) == 24);
    constexpr size_t handleTableOffset = 0xF8;  // in the x86_64 process block
    constexpr int handleCount = 0x10000;
    // GCC's bounds check takes the 32-bit segment read behind NtCurrentTeb for an array of size 0.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
    const auto* block = reinterpret_cast<const unsigned char*>(NtCurrentTeb()->ProcessEnvironmentBlock);
#pragma GCC diagnostic pop
    const auto* table = *reinterpret_cast<const HandleEntry* const*>(block + handleTableOffset);
    if (!table) return -1;
    long live = 0;
    for (int index = 0; index < handleCount; ++index)
        if (table[index].type) ++live;
    return live;
}

// Windows of this thread, top-level and children. The callbacks are CALLBACK functions, not
// lambdas: the 32-bit build needs their calling convention.
BOOL CALLBACK countWindow(HWND, LPARAM counter) {
    ++*reinterpret_cast<long*>(counter);
    return TRUE;
}

BOOL CALLBACK countWindowAndChildren(HWND window, LPARAM counter) {
    countWindow(window, counter);
    EnumChildWindows(window, countWindow, counter);
    return TRUE;
}

long LiveWindows() {
    long count = 0;
    EnumThreadWindows(GetCurrentThreadId(), countWindowAndChildren, reinterpret_cast<LPARAM>(&count));
    return count;
}

// A thread timer's procedure that closes the message face showing, if one is active, and counts it.
int facesClosed = 0;
void CALLBACK closeActiveFace(HWND, UINT, UINT_PTR, DWORD) {
    const HWND active = GetActiveWindow();
    if (!dynamic_cast<CMessageBoxDlg*>(Dialog::FromHandle(active))) return;
    ++facesClosed;
    PostMessageW(active, WM_CLOSE, 0, 0);
}

// The visible child of parent at a point of its client area.
HWND childAt(HWND parent, LONG x, LONG y) {
    return ChildWindowFromPointEx(parent, POINT{x, y}, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
}

// Less than 64 bytes left behind by each of a thousand switches.
constexpr SIZE_T HeapLeakLimit = 64 * 1000;
// Less than one off-screen bitmap of a page (486 x 262 x 4 bytes) in all.
constexpr SIZE_T PrivateLeakLimit = 486 * 262 * 4;

class QuelmPairWindow : public GdiplusTest {
protected:
    QuelmPairWindow() {
        // Texts in every place the window and its pages draw one, so painting draws text too.
        texts.str_title = u"QuelmPair";
        texts.str_info = u"版本 1.0";
        for (const TextTable::Key& key : TextTable::keys) {
            if (std::u16string(key.name).find(u"_info") != std::u16string::npos) texts.*key.text = u"说明 line";
        }
        folder.write(u"QuelmPair.xml", "<QuelmPair><RFID>100</RFID></QuelmPair>");
        models.rfidCounter = 1234;
        files = ProgramFiles{folder.file(u"QuelmPair.xml"),
                             folder.file(u"language.xml"),
                             folder.file(u"help.chm"),
                             folder.file(u"QuelmPair-log.csv"),
                             folder.file(u"QuelmPair-station.xml"),
                             folder.file(u"QuelmPair-station-state.txt"),
                             folder.file(u"QuelmPair-store-outbox.txt")};
    }

    void clickTab(CQuelmPairDlg& window, int tab) {
        SendMessageW(window.Handle(), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED),
                     reinterpret_cast<LPARAM>(window.TabButton(tab)));
        // Painted now, the window and the page shown, as the screen would have them.
        RedrawWindow(window.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        PumpMessages();
    }

    TempDirectory folder;
    TextTable texts;
    ModelTable models;
    NoHidInterfaces hidInterfaces;
    ProgramFiles files;
    SimulatedDriverIo driverIo{[](const std::string&) {}};
    CountingPacer pacer;
    RecordingPrompts prompts;
    DriverChannel channel{driverIo, pacer, prompts};
    MessageTexts messages;
    ProductionLog productionLog{u"", messages};
    CounterStore counter{folder.file(u"QuelmPair.xml"), models, messages, {true, true}};
    // The same services with other pictures.
    PageServices servicesWith(PictureCache& cache) {
        return PageServices{texts,   models,        hidInterfaces, channel, pacer,
                            prompts, productionLog, cache,         counter, messages};
    }

    PictureCache pictures{GetModuleHandleW(nullptr)};
    PageServices services = servicesWith(pictures);
};

TEST_F(QuelmPairWindow, AThousandTabSwitchesLeaveNoObjectsAndNoMemoryBehind) {
    const LiveObjects before;
    {
        // The window's pictures are its cache's, and go with it.
        PictureCache windowPictures(GetModuleHandleW(nullptr));
        PageServices windowServices = servicesWith(windowPictures);
        CQuelmPairDlg window(windowServices, files);
        ASSERT_TRUE(window.Create(nullptr));
        ShowWindow(window.Handle(), SW_SHOW);
        PumpMessages();
        // The counts see what the window holds: its pictures, its buttons' images and its windows.
        EXPECT_GT(UniqueImage::live(), before.images);
        EXPECT_GT(UniqueWindow::live(), before.windows);

        // Every path once, so that what the system caches on first use is in the baseline.
        for (int round = 0; round < 20; ++round) clickTab(window, round % CQuelmPairDlg::PageCount);
        const LiveObjects settled;
        const long settledGdi = LiveGdiObjects(), settledWindows = LiveWindows();
        const SIZE_T settledPrivate = PrivateBytes();
        const SIZE_T settledHeap = HeapBytesInUse();
        for (int round = 0; round < 1000; ++round) clickTab(window, round % CQuelmPairDlg::PageCount);
        EXPECT_EQ(window.ShownPage(), 3);
        EXPECT_TRUE(LiveObjects() == settled)
            << "images " << settled.images << " -> " << UniqueImage::live() << ", bitmaps " << settled.bitmaps << " -> "
            << UniqueBitmap::live() << ", DCs " << settled.dcs << " -> " << UniqueCreatedDc::live() << ", windows "
            << settled.windows << " -> " << UniqueWindow::live();
        EXPECT_EQ(LiveGdiObjects(), settledGdi) << "GDI objects of the process";
        EXPECT_EQ(LiveWindows(), settledWindows) << "windows of the thread";
        const SIZE_T heapGrowth = HeapBytesInUse() > settledHeap ? HeapBytesInUse() - settledHeap : 0;
        EXPECT_LT(heapGrowth, HeapLeakLimit) << "heap bytes in use grew by " << heapGrowth;
        const SIZE_T privateGrowth = PrivateBytes() > settledPrivate ? PrivateBytes() - settledPrivate : 0;
        EXPECT_LT(privateGrowth, PrivateLeakLimit) << "private bytes grew by " << privateGrowth;
        window.DestroyWindow();
    }
    EXPECT_TRUE(LiveObjects() == before);
}

// The measures see leaks below those limits: 64 bytes kept a thousand times, one page bitmap's worth of
// memory committed.
TEST_F(QuelmPairWindow, TheMeasuresSeeLeaksBelowTheirLimits) {
    const long gdiBefore = LiveGdiObjects();
    {
        const UniqueBrush kept(CreateSolidBrush(RGB(1, 2, 3)));
        EXPECT_EQ(LiveGdiObjects(), gdiBefore + 1) << "a GDI object of the process";
    }
    EXPECT_EQ(LiveGdiObjects(), gdiBefore);

    const SIZE_T heapBefore = HeapBytesInUse();
    std::vector<std::unique_ptr<char[]>> kept;
    for (int round = 0; round < 1000; ++round) kept.emplace_back(new char[64]);
    EXPECT_GE(HeapBytesInUse() - heapBefore, HeapLeakLimit);

    const SIZE_T privateBefore = PrivateBytes();
    void* committed = VirtualAlloc(nullptr, PrivateLeakLimit, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_TRUE(committed);
    // Written, as a leaked bitmap would have been.
    std::memset(committed, 0x5A, PrivateLeakLimit);
    EXPECT_GE(PrivateBytes() - privateBefore, PrivateLeakLimit);
    VirtualFree(committed, 0, MEM_RELEASE);
}

TEST_F(QuelmPairWindow, WithoutPicturesDrawsNothingAndRaisesNothing) {
    // A module without PNG resources stands in for a skin whose pictures are all missing.
    PictureCache noPictures(GetModuleHandleW(L"kernel32.dll"));
    PageServices withoutPictures = servicesWith(noPictures);
    const long imagesBefore = UniqueImage::live();
    CQuelmPairDlg window(withoutPictures, files);
    ASSERT_TRUE(window.Create(nullptr));
    ShowWindow(window.Handle(), SW_SHOW);
    PumpMessages();
    EXPECT_EQ(UniqueImage::live(), imagesBefore);
    RECT frame{};
    GetWindowRect(window.Handle(), &frame);
    EXPECT_EQ(frame.right - frame.left, 486);
    EXPECT_EQ(frame.bottom - frame.top, 360);
    for (int tab = 0; tab < CQuelmPairDlg::PageCount; ++tab) {
        clickTab(window, tab);
        EXPECT_EQ(window.ShownPage(), tab);
    }
    window.DestroyWindow();
}

TEST_F(QuelmPairWindow, ACloseDuringAPageOperationWaitsForItsEnd) {
    CQuelmPairDlg window(services, files);
    ASSERT_TRUE(window.Create(nullptr));
    ShowWindow(window.Handle(), SW_SHOW);
    PumpMessages();
    {
        const PageOperation operation(&window);
        PostMessageW(window.Handle(), WM_CLOSE, 0, 0);
        PumpMessages();
        // Nothing released, nothing saved while the operation runs.
        EXPECT_EQ(window.ShownPage(), CQuelmPairDlg::FirstPage);
        EXPECT_EQ(folder.read(u"QuelmPair.xml"), "<QuelmPair><RFID>100</RFID></QuelmPair>");
    }
    PumpMessages();
    EXPECT_EQ(window.ShownPage(), -1) << "the pages outlived the close";
    EXPECT_EQ(folder.read(u"QuelmPair.xml"), "<QuelmPair><RFID>1234</RFID></QuelmPair>");
    // A later request finds the close done and changes nothing.
    models.rfidCounter = 4321;
    SendMessageW(window.Handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(folder.read(u"QuelmPair.xml"), "<QuelmPair><RFID>1234</RFID></QuelmPair>");
    window.DestroyWindow();
}

// An owner-drawn button tells the second click of a double-click as BN_DOUBLECLICKED: sent alone, it does what
// a click does on every button of the window and its write pages.
TEST_F(QuelmPairWindow, TheSecondClickOfADoubleClickPressesEveryButton) {
    struct Case {
        const char* button;
        std::function<HWND(CQuelmPairDlg&)> sender;  // after getting the window ready
        std::function<bool(CQuelmPairDlg&)> pressed;
    };
    const Case cases[] = {
        {"a tab", [](CQuelmPairDlg& window) { return window.TabButton(0); },
         [](CQuelmPairDlg& window) { return window.ShownPage() == 0; }},
        {"the write button",
         [](CQuelmPairDlg& window) {
             window.ShowPage(0);
             const RECT& button = WritePage::ActionButtonRect;
             const HWND page = childAt(window.Handle(), button.left + 5, SkinPage::Area.top + button.top + 5);
             return childAt(page, button.left + 5, button.top + 5);
         },
         // Without a receiver the action ends with its face.
         [](CQuelmPairDlg&) { return facesClosed == 1; }},
        {"the close button", [](CQuelmPairDlg& window) { return window.CloseButtonHandle(); },
         [](CQuelmPairDlg& window) { return window.ShownPage() == -1; }},
    };
    // A face is closed as soon as it shows.
    facesClosed = 0;
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, closeActiveFace);
    for (const Case& c : cases) {
        CQuelmPairDlg window(services, files);
        ASSERT_TRUE(window.Create(nullptr));
        ShowWindow(window.Handle(), SW_SHOW);
        SetActiveWindow(window.Handle());
        PumpMessages();
        const HWND sender = c.sender(window);
        ASSERT_TRUE(sender) << c.button;
        SendMessageW(GetParent(sender), WM_COMMAND, MAKEWPARAM(0, BN_DOUBLECLICKED), reinterpret_cast<LPARAM>(sender));
        PumpMessages();
        EXPECT_TRUE(c.pressed(window)) << c.button;
        window.DestroyWindow();
    }
    KillTimer(nullptr, timer);
}

}  // namespace
