/*
 * Gives the shared pairing page the keyboard's template, ready picture and seven instruction
 * texts, and chooses when the channel closes.
 */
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
    // The page passes itself as the action's page side, so the action marks this page's button.
    RunPairingAction(services.channel, services.pacer, *this, PairingOrder::CloseBeforeWait);
}
