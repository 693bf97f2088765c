#include "pages/Dlg24gKeyboardPair.h"

#include "skin/SkinResources.h"

CDlg24gKeyboardPair::CDlg24gKeyboardPair(PageServices& services, PageHost* host)
    : PairingPage(
          IDD_KEYBOARD_PAIR_PAGE, IDP_STATUS_KEYBOARD_READY,
          {&TextTable::str_24G_keyboard_info1, &TextTable::str_24G_keyboard_info2, &TextTable::str_24G_keyboard_info3,
           &TextTable::str_24G_keyboard_info4, &TextTable::str_24G_keyboard_info5, &TextTable::str_24G_keyboard_info6,
           &TextTable::str_24G_keyboard_info7},
          services, host) {}

void CDlg24gKeyboardPair::StartPairing() {
    markActionStarted();
    const DriverChannel::OpenResult opened = services.channel.Open();
    if (!opened.open) {
        // No driver: the action ends quietly, as if the button had not been pressed.
        markActionEnded();
        return;
    }
    services.channel.SendPairCommand();
    // A channel someone else opened stays theirs.
    if (opened.openedNow) services.channel.Close();
    services.pacer.sleep(PairingWaitMs);
    finishAction();
}
