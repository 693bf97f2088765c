#include "pages/Dlg24gMousePair.h"

#include "skin/SkinResources.h"

CDlg24gMousePair::CDlg24gMousePair(PageServices& services, PageHost* host)
    : PairingPage(IDD_MOUSE_PAIR_PAGE, IDP_STATUS_MOUSE_READY,
                  {&TextTable::str_24G_mouse_info1, &TextTable::str_24G_mouse_info2, &TextTable::str_24G_mouse_info3,
                   &TextTable::str_24G_mouse_info4, &TextTable::str_24G_mouse_info5, &TextTable::str_24G_mouse_info6,
                   &TextTable::str_24G_mouse_info7},
                  services, host) {}

void CDlg24gMousePair::StartPairing() {
    markActionStarted();
    const DriverChannel::OpenResult opened = services.channel.Open();
    if (!opened.open) {
        // No driver: the action ends quietly, as if the button had not been pressed.
        markActionEnded();
        return;
    }
    services.channel.SendPairCommand();
    services.pacer.sleep(PairingWaitMs);
    // A channel someone else opened stays theirs.
    if (opened.openedNow) services.channel.Close();
    finishAction();
}
