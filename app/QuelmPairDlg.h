// The program's only top-level window: fixed size, borderless, drawn from the skin. A close button, the
// series label, five tabs (four pages and the help file) and the four pages, one shown at a time. The
// window is dragged by its background, closes itself when a supported receiver is removed, and has the
// serial counter written back when it closes.
#pragma once

#include <array>
#include <memory>

#include "app/CloseSequence.h"
#include "app/ProgramFiles.h"
#include "app/StartupTiming.h"
#include "framework/Dialog.h"
#include "pages/PageServices.h"
#include "pages/SkinPage.h"
#include "platform/win32/Handles.h"
#include "skin/BitmapBtn.h"
#include "skin/StatePictureSet.h"

class CQuelmPairDlg : public Dialog, public PageHost {
public:
    static constexpr int PageCount = 4;
    static constexpr int HelpTab = 4;
    // The page shown at start: mouse pairing.
    static constexpr int FirstPage = 2;

    CQuelmPairDlg(PageServices& services, const ProgramFiles& files, StartupTiming* timing = nullptr);
    ~CQuelmPairDlg() override;

    // Shows page index (0 to 3) and marks its tab.
    void ShowPage(int index);
    // The page shown now, or -1 (before the window exists, or after the pages were released).
    int shownPage() const;
    HWND tabButton(int index) const { return tabButtons[index].handle(); }
    HWND closeButtonHandle() const { return closeButton.handle(); }

    // Ends the device registration with the window.
    void destroyWindow() override;

    // A page's operation; a close requested meanwhile waits for its end.
    void operationStarted() override;
    void operationEnded() override;
    bool operationRunning() const override { return closeSequence.operationRunning(); }

protected:
    bool onInitDialog() override;
    bool onCommand(WPARAM wParam, LPARAM lParam) override;
    bool preTranslateMessage(MSG& message) override;
    LRESULT windowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void BuildLayout();
    // Makes the page's window, if it has none yet.
    void createPage(int index);
    void RegisterDeviceEvents();
    void openHelp() const;
    void paint();
    void onDeviceChange(WPARAM event, LPARAM record);
    void close();
    void saveCounter();
    void releasePages();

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
