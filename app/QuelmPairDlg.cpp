#include "app/QuelmPairDlg.h"

// clang-format off
#include <windows.h>
#include <windowsx.h>
// clang-format on

#include <functional>
#include <optional>

#include "framework/Application.h"
#include "model/ModelTableFile.h"
#include "model/OpenHelpFile.h"
#include "pages/Dlg24gKeyboardPair.h"
#include "pages/Dlg24gMousePair.h"
#include "pages/DlgMultiWriteCode.h"
#include "pages/DlgWriteCode.h"
#include "platform/win32/ShellHelpViewer.h"
#include "platform/win32/SystemErrorText.h"
#include "platform/win32/UsbDeviceNotice.h"
#include "platform/win32/WideText.h"
#include "receiver/HidDevice.h"
#include "skin/BufferedPaint.h"
#include "skin/SkinLayout.h"
#include "skin/SkinResources.h"
#include "skin/SkinText.h"

namespace {

constexpr POINT topLeft(const RECT& rect) { return {rect.left, rect.top}; }

bool isKeyTheWindowSwallows(WPARAM key) {
    return key == VK_CANCEL || key == VK_RETURN || key == VK_ESCAPE || key == VK_SPACE;
}

}  // namespace

CQuelmPairDlg::CQuelmPairDlg(PageServices& services, const ProgramFiles& files, StartupTiming* timing)
    : Dialog(IDD_MAIN_WINDOW), services(services), files(files), timing(timing) {
    appIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_QUELMPAIR));
}

CQuelmPairDlg::~CQuelmPairDlg() = default;

bool CQuelmPairDlg::OnInitDialog() {
    SendMessageW(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(appIcon));
    SendMessageW(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(appIcon));
    SetWindowTextW(Handle(), wide(services.texts.str_title));
    BuildLayout();
    deviceNotification = RegisterUsbDeviceNotice(Handle());
    ShowPage(FirstPage);
    return true;
}

void CQuelmPairDlg::BuildLayout() {
    backgroundImages = services.pictures.Set(IDP_WINDOW_NORMAL, IDP_WINDOW_HOVER, IDP_WINDOW_PRESSED);
    tabStripImages = services.pictures.Set(IDP_WRITE_PAGE_NORMAL, IDP_WRITE_PAGE_HOVER, IDP_WRITE_PAGE_PRESSED);

    // Top-left at the screen's origin, so that the dialog layer centres the window in the work area
    // before it is first shown.
    const SkinPicture* background = backgroundImages.Normal();
    // Without the picture, the size the skin gives it.
    SIZE size = SkinLayout::WindowSize;
    if (background && background->Width() > 0 && background->Height() > 0)
        size = {background->Width(), background->Height()};
    SetWindowPos(Handle(), nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);

    // Each button's faces are cut from its surface's pictures at crop.
    const auto makeButton = [&](CBitmapBtn& button, const RECT& place, const StatePictureSet& surface, POINT crop,
                                std::function<void()> onClick) {
        if (!button.Create(Handle(), place, surface, crop))
            ReportFailure(u"CreateWindowExW (window button)", GetLastError());
        button.SetOnClick(std::move(onClick));
    };
    // Posted: the close runs after this click's handling has returned.
    makeButton(closeButton, SkinLayout::CloseButton, backgroundImages, topLeft(SkinLayout::CloseButton),
               [this] { PostMessageW(Handle(), WM_CLOSE, 0, 0); });
    makeButton(seriesButton, SkinLayout::SeriesButton, backgroundImages, topLeft(SkinLayout::SeriesButton), nullptr);
    // The tabs are cut from the top rows of the tab strip pictures.
    static_assert(std::tuple_size_v<decltype(tabButtons)> == SkinLayout::TabButtons.size() &&
                  SkinLayout::TabButtons.size() == SkinLayout::TabStripButtons.size());
    const auto makeTab = [&](int k, std::function<void()> onClick) {
        makeButton(tabButtons[k], SkinLayout::TabButtons[k], tabStripImages, topLeft(SkinLayout::TabStripButtons[k]),
                   std::move(onClick));
    };
    for (int k = 0; k < PageCount; ++k) makeTab(k, [this, k] { ShowPage(k); });
    makeTab(HelpTab, [this] { OpenHelp(); });

    PageHost* host = this;
    pages[0] = std::make_unique<CDlgWriteCode>(services, host);
    pages[1] = std::make_unique<CDlgMultiWriteCode>(services, host);
    pages[2] = std::make_unique<CDlg24gMousePair>(services, host);
    pages[3] = std::make_unique<CDlg24gKeyboardPair>(services, host);
    // The page shown at start now; the others once the window has been painted (BuildRemainingPages), so the
    // operator does not wait for pages that are hidden.
    CreatePage(FirstPage);
}

void CQuelmPairDlg::CreatePage(int index) {
    SkinPage* page = pages[index].get();
    if (!page || page->Handle() || closeSequence.Closing()) return;
    if (!page->Create(Handle())) return;
    ShowWindow(page->Handle(), SW_HIDE);
    const RECT& area = SkinPage::Area;
    MoveWindow(page->Handle(), area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
}

void CQuelmPairDlg::ShowPage(int index) {
    if (index < 0 || index >= PageCount || closeSequence.Closing()) return;
    CreatePage(index);
    for (int k = 0; k < PageCount; ++k) {
        if (pages[k] && pages[k]->Handle()) ShowWindow(pages[k]->Handle(), k == index ? SW_SHOW : SW_HIDE);
    }
    for (CBitmapBtn& tab : tabButtons) ShowWindow(tab.Handle(), SW_SHOW);
    // Never the help tab: it opens a file, it shows no page.
    for (int k = 0; k < PageCount; ++k) tabButtons[k].SetChecked(k == index);
    seriesButton.SetChecked(true);
}

int CQuelmPairDlg::ShownPage() const {
    for (int k = 0; k < PageCount; ++k) {
        if (pages[k] && pages[k]->Handle() && IsWindowVisible(pages[k]->Handle())) return k;
    }
    return -1;
}

void CQuelmPairDlg::OpenHelp() const {
    ShellHelpViewer viewer;
    OpenHelpFile(files.help, viewer, services.prompts, services.messages, Handle());
}

bool CQuelmPairDlg::PreTranslateMessage(MSG& message) {
    // Escape and Enter must not end the window, nor the space bar press a focused button.
    if ((message.message == WM_KEYDOWN || message.message == WM_KEYUP) && isKeyTheWindowSwallows(message.wParam))
        return true;
    return Dialog::PreTranslateMessage(message);
}

LRESULT CQuelmPairDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_DEVICECHANGE: OnDeviceChange(wParam, lParam); return 0;
        case WM_PAINT: Paint(); return 0;
        case WM_ERASEBKGND: return TRUE;  // the paint covers the whole window
        case WM_QUERYDRAGICON: return reinterpret_cast<LRESULT>(appIcon);
        case WM_LBUTTONDOWN: {
            // A press on the background drags the window as its caption would.
            POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ClientToScreen(Handle(), &point);
            PostMessageW(Handle(), WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
            break;
        }
        case WM_CLOSE: Close(); return 0;
        case BuildRemainingPages:
            for (int k = 0; k < PageCount; ++k) CreatePage(k);
            return 0;
    }
    return Dialog::WindowProc(message, wParam, lParam);
}

void CQuelmPairDlg::OnDeviceChange(WPARAM event, LPARAM record) {
    // The pages' signal that the set of devices changed: each looks for a receiver again.
    for (const int index : {1, 0, 2, 3}) {
        if (pages[index] && pages[index]->Handle()) PostMessageW(pages[index]->Handle(), WM_DEVICECHANGE, 0, 0);
    }
    // A supported receiver that goes takes the window with it.
    const std::optional<std::u16string> removed = RemovedUsbDevicePath(event, record);
    if (removed && IsSupportedReceiverUsbPath(*removed)) PostMessageW(Handle(), WM_CLOSE, 0, 0);
}

void CQuelmPairDlg::Close() {
    if (closeSequence.Request() != CloseSequence::Step::Run) return;
    SaveCounter();
    ReleasePages();
    backgroundImages = StatePictureSet();
    tabStripImages = StatePictureSet();
    Dialog::WindowProc(WM_CLOSE, 0, 0);
}

void CQuelmPairDlg::SaveCounter() {
    // Saved only when the run left it other than the file holds it (a write that failed and could not give
    // its serial number back); the operator is told once a spell of failures.
    const std::optional<std::u16string> text = services.counter.SaveAtClose();
    if (!text) return;
    if (const Application* application = Application::Current())
        application->ShowMessageBox(*text, MB_OK | MB_ICONWARNING);
}

void CQuelmPairDlg::ReleasePages() {
    for (std::unique_ptr<SkinPage>& page : pages) {
        if (!page) continue;
        page->DestroyWindow();
        page.reset();
    }
}

void CQuelmPairDlg::OperationStarted() { closeSequence.OperationStarted(); }

void CQuelmPairDlg::OperationEnded() {
    if (closeSequence.OperationEnded() && Handle()) PostMessageW(Handle(), WM_CLOSE, 0, 0);
}

void CQuelmPairDlg::Paint() {
    PAINTSTRUCT paintStruct;
    const HDC dc = BeginPaint(Handle(), &paintStruct);
    if (IsIconic(Handle())) {
        SendMessageW(Handle(), WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        RECT client{};
        GetClientRect(Handle(), &client);
        const int x = (client.right - GetSystemMetrics(SM_CXICON) + 1) / 2;
        const int y = (client.bottom - GetSystemMetrics(SM_CYICON) + 1) / 2;
        DrawIcon(dc, x, y, appIcon);
    } else {
        PaintBuffered(Handle(), dc, backgroundImages.Normal(), [&](Gdiplus::Graphics&, HDC offscreen, SIZE) {
            const RECT& box = SkinLayout::InfoText;
            DrawSkinText(offscreen, titleTextColor, services.texts.str_info, SkinLayout::InfoPoints,
                         Gdiplus::StringAlignmentFar, static_cast<float>(box.left), static_cast<float>(box.top),
                         static_cast<float>(box.right - box.left), static_cast<float>(box.bottom - box.top));
        });
    }
    EndPaint(Handle(), &paintStruct);
    if (timing) timing->FirstPaintDone();
    if (!remainingPagesRequested) {
        remainingPagesRequested = true;
        PostMessageW(Handle(), BuildRemainingPages, 0, 0);
    }
}

void CQuelmPairDlg::DestroyWindow() {
    deviceNotification.reset();
    Dialog::DestroyWindow();
}
