#include "app/QuelmPairDlg.h"

// clang-format off
#include <windows.h>
#include <dbt.h>
#include <windowsx.h>
// clang-format on

#include <optional>
#include <string_view>

#include "framework/Application.h"
#include "model/ModelTableFile.h"
#include "model/OpenHelpFile.h"
#include "pages/Dlg24gKeyboardPair.h"
#include "pages/Dlg24gMousePair.h"
#include "pages/DlgMultiWriteCode.h"
#include "pages/DlgWriteCode.h"
#include "platform/win32/ShellHelpViewer.h"
#include "platform/win32/WideText.h"
#include "skin/BufferedPaint.h"
#include "skin/SkinResources.h"
#include "skin/SkinText.h"
#include "text/Ascii.h"

namespace {

// The window's size when its background picture is missing: the picture's own.
constexpr SIZE DefaultWindowSize = {486, 360};

struct ButtonPlace {
    RECT rect;   // in the window
    POINT crop;  // where its faces are cut from its surface's pictures
};
constexpr ButtonPlace closePlace = {{433, 0, 485, 28}, {433, 0}};
constexpr ButtonPlace seriesPlace = {{11, 38, 110, 63}, {11, 38}};
// The tabs sit at y 64 of the window and are cut from the top rows of the tab strip pictures; the row
// leaves 11 pixels of background at its right end.
constexpr std::array<ButtonPlace, 5> tabPlaces = {{
    {{0, 64, 98, 98}, {0, 0}},
    {{98, 64, 195, 98}, {98, 0}},
    {{195, 64, 290, 98}, {195, 0}},
    {{290, 64, 386, 98}, {290, 0}},
    {{386, 64, 475, 98}, {386, 0}},
}};

// The information line at the top right.
constexpr float infoPoints = 8;
constexpr float infoBox[4] = {290, 38, 190, 20};

// The receivers whose removal closes the window, as their USB device paths name them.
constexpr std::array<std::u16string_view, 5> receiverFragments = {
    u"USB#Vid_1BCF&Pid_0501", u"USB#Vid_1BCF&Pid_05C2", u"USB#Vid_04FC&Pid_0538",
    u"USB#Vid_04FC&Pid_05DA", u"USB#Vid_04FC&Pid_05D8",
};

constexpr GUID UsbDeviceInterfaceClass = {0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};

bool isKeyTheWindowSwallows(WPARAM key) {
    return key == VK_CANCEL || key == VK_RETURN || key == VK_ESCAPE || key == VK_SPACE;
}

}  // namespace

CQuelmPairDlg::CQuelmPairDlg(PageServices& services, const ProgramFiles& files, StartupTiming* timing)
    : Dialog(IDD_MAIN_WINDOW), services(services), files(files), timing(timing) {
    appIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_QUELMPAIR));
}

CQuelmPairDlg::~CQuelmPairDlg() = default;

bool CQuelmPairDlg::onInitDialog() {
    SendMessageW(handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(appIcon));
    SendMessageW(handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(appIcon));
    SetWindowTextW(handle(), wide(services.texts.str_title));
    BuildLayout();
    RegisterDeviceEvents();
    ShowPage(FirstPage);
    return true;
}

void CQuelmPairDlg::BuildLayout() {
    const HMODULE module = services.skinModule;
    backgroundImages = StatePictureSet::Load(module, IDP_WINDOW_NORMAL, IDP_WINDOW_HOVER, IDP_WINDOW_PRESSED);
    tabStripImages = StatePictureSet::Load(module, IDP_WRITE_PAGE_NORMAL, IDP_WRITE_PAGE_HOVER, IDP_WRITE_PAGE_PRESSED);

    // Top-left at the screen's origin, so that the dialog layer centres the window in the work area
    // before it is first shown.
    const SkinPicture* background = backgroundImages.normal();
    SIZE size = DefaultWindowSize;
    if (background && background->width() > 0 && background->height() > 0)
        size = {background->width(), background->height()};
    SetWindowPos(handle(), nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);

    const auto makeButton = [&](CBitmapBtn& button, const ButtonPlace& place, const StatePictureSet& surface) {
        button.Create(handle(), place.rect);
        button.SetStateImages(surface.normal(), surface.hover(), surface.pressed(), surface.disabled(), place.crop.x,
                              place.crop.y, place.rect.right - place.rect.left, place.rect.bottom - place.rect.top);
    };
    makeButton(closeButton, closePlace, backgroundImages);
    makeButton(seriesButton, seriesPlace, backgroundImages);
    for (size_t k = 0; k < tabButtons.size(); ++k) makeButton(tabButtons[k], tabPlaces[k], tabStripImages);

    PageHost* host = this;
    pages[0] = std::make_unique<CDlgWriteCode>(services, host);
    pages[1] = std::make_unique<CDlgMultiWriteCode>(services, host);
    pages[2] = std::make_unique<CDlg24gMousePair>(services, host);
    pages[3] = std::make_unique<CDlg24gKeyboardPair>(services, host);
    // The page shown at start now; the others once the window has been painted (BuildRemainingPages), so the
    // operator does not wait for pages that are hidden.
    createPage(FirstPage);
}

void CQuelmPairDlg::createPage(int index) {
    SkinPage* page = pages[index].get();
    if (!page || page->handle() || closeSequence.closing()) return;
    if (!page->create(handle())) return;
    ShowWindow(page->handle(), SW_HIDE);
    const RECT& area = SkinPage::Area;
    MoveWindow(page->handle(), area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
}

void CQuelmPairDlg::RegisterDeviceEvents() {
    DEV_BROADCAST_DEVICEINTERFACE_W filter{};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = UsbDeviceInterfaceClass;
    deviceNotification.reset(RegisterDeviceNotificationW(handle(), &filter, DEVICE_NOTIFY_WINDOW_HANDLE));
}

void CQuelmPairDlg::ShowPage(int index) {
    if (index < 0 || index >= PageCount || closeSequence.closing()) return;
    createPage(index);
    for (int k = 0; k < PageCount; ++k) {
        if (pages[k] && pages[k]->handle()) ShowWindow(pages[k]->handle(), k == index ? SW_SHOW : SW_HIDE);
    }
    for (CBitmapBtn& tab : tabButtons) ShowWindow(tab.handle(), SW_SHOW);
    // Never the help tab: it opens a file, it shows no page.
    for (int k = 0; k < PageCount; ++k) tabButtons[k].SetChecked(k == index);
    seriesButton.SetChecked(true);
}

int CQuelmPairDlg::shownPage() const {
    for (int k = 0; k < PageCount; ++k) {
        if (pages[k] && pages[k]->handle() && IsWindowVisible(pages[k]->handle())) return k;
    }
    return -1;
}

bool CQuelmPairDlg::onCommand(WPARAM wParam, LPARAM lParam) {
    // Every button has identifier 0: the sender is told by its window.
    const HWND sender = reinterpret_cast<HWND>(lParam);
    if (sender && CBitmapBtn::IsPress(HIWORD(wParam))) {
        if (sender == closeButton.handle()) {
            // Posted: the close runs after this click's handling has returned.
            PostMessageW(handle(), WM_CLOSE, 0, 0);
        } else if (sender == tabButtons[HelpTab].handle()) {
            openHelp();
        } else {
            for (int k = 0; k < PageCount; ++k) {
                if (sender == tabButtons[k].handle()) ShowPage(k);
            }
        }
    }
    return Dialog::onCommand(wParam, lParam);
}

void CQuelmPairDlg::openHelp() const {
    ShellHelpViewer viewer;
    OpenHelpFile(files.help, viewer, services.prompts, services.messages, handle());
}

bool CQuelmPairDlg::preTranslateMessage(MSG& message) {
    // Escape and Enter must not end the window, nor the space bar press a focused button.
    if ((message.message == WM_KEYDOWN || message.message == WM_KEYUP) && isKeyTheWindowSwallows(message.wParam))
        return true;
    return Dialog::preTranslateMessage(message);
}

LRESULT CQuelmPairDlg::windowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_DEVICECHANGE: onDeviceChange(wParam, lParam); return 0;
        case WM_PAINT: paint(); return 0;
        case WM_ERASEBKGND: return TRUE;  // the paint covers the whole window
        case WM_QUERYDRAGICON: return reinterpret_cast<LRESULT>(appIcon);
        case WM_LBUTTONDOWN: {
            // A press on the background drags the window as its caption would.
            POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ClientToScreen(handle(), &point);
            PostMessageW(handle(), WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
            break;
        }
        case WM_CLOSE: close(); return 0;
        case BuildRemainingPages:
            for (int k = 0; k < PageCount; ++k) createPage(k);
            return 0;
    }
    return Dialog::windowProc(message, wParam, lParam);
}

void CQuelmPairDlg::onDeviceChange(WPARAM event, LPARAM record) {
    // The pages' signal that the set of devices changed: each looks for a receiver again.
    for (const int index : {1, 0, 2, 3}) {
        if (pages[index] && pages[index]->handle()) PostMessageW(pages[index]->handle(), WM_DEVICECHANGE, 0, 0);
    }
    if (event != DBT_DEVICEREMOVECOMPLETE || !record) return;
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(record);
    if (header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE) return;
    const std::u16string name = fromWide(reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(record)->dbcc_name);
    for (const std::u16string_view fragment : receiverFragments) {
        if (containsIgnoringAsciiCase(name, fragment)) {
            PostMessageW(handle(), WM_CLOSE, 0, 0);
            return;
        }
    }
}

void CQuelmPairDlg::close() {
    if (closeSequence.request() != CloseSequence::Step::Run) return;
    saveCounter();
    releasePages();
    backgroundImages = StatePictureSet();
    tabStripImages = StatePictureSet();
    Dialog::windowProc(WM_CLOSE, 0, 0);
}

void CQuelmPairDlg::saveCounter() {
    // Saved only when the run left it other than the file holds it (a write that failed and could not give
    // its serial number back); the operator is told once a spell of failures.
    const std::optional<std::u16string> text = services.counter.SaveAtClose();
    if (!text) return;
    if (const Application* application = Application::current()) application->messageBox(*text, MB_OK | MB_ICONWARNING);
}

void CQuelmPairDlg::releasePages() {
    for (std::unique_ptr<SkinPage>& page : pages) {
        if (!page) continue;
        page->destroyWindow();
        page.reset();
    }
}

void CQuelmPairDlg::operationStarted() { closeSequence.operationStarted(); }

void CQuelmPairDlg::operationEnded() {
    if (closeSequence.operationEnded() && handle()) PostMessageW(handle(), WM_CLOSE, 0, 0);
}

void CQuelmPairDlg::paint() {
    PAINTSTRUCT paintStruct;
    const HDC dc = BeginPaint(handle(), &paintStruct);
    if (IsIconic(handle())) {
        SendMessageW(handle(), WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        RECT client{};
        GetClientRect(handle(), &client);
        const int x = (client.right - GetSystemMetrics(SM_CXICON) + 1) / 2;
        const int y = (client.bottom - GetSystemMetrics(SM_CYICON) + 1) / 2;
        DrawIcon(dc, x, y, appIcon);
    } else {
        PaintBuffered(handle(), dc, backgroundImages.normal(), [&](Gdiplus::Graphics&, HDC offscreen, SIZE) {
            DrawSkinText(offscreen, titleTextColor, services.texts.str_info, infoPoints, Gdiplus::StringAlignmentFar,
                         infoBox[0], infoBox[1], infoBox[2], infoBox[3]);
        });
    }
    EndPaint(handle(), &paintStruct);
    if (timing) timing->firstPaintDone();
    if (!remainingPagesRequested) {
        remainingPagesRequested = true;
        PostMessageW(handle(), BuildRemainingPages, 0, 0);
    }
}

void CQuelmPairDlg::destroyWindow() {
    deviceNotification.reset();
    Dialog::destroyWindow();
}
