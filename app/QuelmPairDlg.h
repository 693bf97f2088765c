// The program's only top-level window: fixed size, borderless, drawn from the skin. A close button, the
// series label, five tabs (four pages and the help file) and the four pages, one shown at a time. The
// window is dragged by its background, closes itself when a supported receiver is removed, and has the
// serial counter written back when it closes.
#pragma once

#include <array>
#include <memory>

#include "app/CloseSequence.h"
#include "app/ProgramFiles.h"
#include "bench/hooks/StartupTiming.h"
#include "framework/Dialog.h"
#include "pages/PageServices.h"
#include "pages/SkinPage.h"
#include "platform/win32/Handles.h"
#include "skin/BitmapBtn.h"
#include "skin/SkinResources.h"
#include "skin/StatePictureSet.h"

class CQuelmPairDlg : public Dialog, public PageHost {
public:
    static constexpr int PageCount = 4;
    static constexpr int HelpTab = 4;
    // The page shown at start: mouse pairing.
    static constexpr int FirstPage = 2;
    // The pictures of the first paint, in the order the window asks for them: its own two surfaces, then
    // the first page's surface and its two status pictures. Worth decoding ahead (PictureCache::Prepare).
    static constexpr int FirstPaintPictures[] = {
        IDP_WINDOW_NORMAL,     IDP_WINDOW_HOVER,       IDP_WINDOW_PRESSED,     IDP_WRITE_PAGE_NORMAL,
        IDP_WRITE_PAGE_HOVER,  IDP_WRITE_PAGE_PRESSED, IDP_PAIR_PAGE_NORMAL,   IDP_PAIR_PAGE_HOVER,
        IDP_PAIR_PAGE_PRESSED, IDP_PAIR_PAGE_DISABLED, IDP_STATUS_NO_RECEIVER, IDP_STATUS_MOUSE_READY,
    };

    CQuelmPairDlg(PageServices& services, const ProgramFiles& files, StartupTiming* timing = nullptr);
    ~CQuelmPairDlg() override;

    // Shows page index (0 to 3) and marks its tab.
    void ShowPage(int index);
    // The page shown now, or -1 (before the window exists, or after the pages were released).
    int ShownPage() const;
    HWND TabButton(int index) const { return tabButtons[index].Handle(); }
    HWND CloseButtonHandle() const { return closeButton.Handle(); }

    // Ends the device registration with the window.
    void DestroyWindow() override;

    // A page's operation; a close requested meanwhile waits for its end.
    void OperationStarted() override;
    void OperationEnded() override;
    bool OperationRunning() const override { return closeSequence.OperationRunning(); }

protected:
    bool OnInitDialog() override;
    bool PreTranslateMessage(MSG& message) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void BuildLayout();
    // Makes the page's window, if it has none yet.
    void CreatePage(int index);
    void OpenHelp() const;
    void Paint();
    void OnDeviceChange(WPARAM event, LPARAM record);
    void Close();
    void SaveCounter();
    void ReleasePages();

    PageServices& services;
    ProgramFiles files;
    StartupTiming* timing;
    CloseSequence closeSequence;

    CBitmapBtn seriesButton;
    CBitmapBtn closeButton;
    std::array<CBitmapBtn, 5> tabButtons;
    std::array<std::unique_ptr<SkinPage>, PageCount> pages;
    StatePictureSet backgroundImages;
    StatePictureSet tabStripImages;
    UniqueDeviceNotification deviceNotification;
    HICON appIcon = nullptr;
    // Posted by the first paint: the pages not shown are made then.
    static constexpr UINT BuildRemainingPages = WM_APP + 1;
    bool remainingPagesRequested = false;
};
