/*
 * Gives the shared pairing page the mouse's template, ready picture and instruction texts, and
 * keeps the channel open through the wait.
 */
#include "pages/Dlg24gMousePair.h"

#include "skin/SkinResources.h"

// Text k is drawn in box k of SkinLayout::InstructionLines, so their order here matters.
CDlg24gMousePair::CDlg24gMousePair(PageServices& services, PageHost* host)
    : PairingPage(IDD_MOUSE_PAIR_PAGE, IDP_STATUS_MOUSE_READY,
                  {&TextTable::str_24G_mouse_info1, &TextTable::str_24G_mouse_info2, &TextTable::str_24G_mouse_info3,
                   &TextTable::str_24G_mouse_info4, &TextTable::str_24G_mouse_info5, &TextTable::str_24G_mouse_info6,
                   &TextTable::str_24G_mouse_info7},
                  services, host) {}

void CDlg24gMousePair::StartPairing() {
    RunPairingAction(services.channel, services.pacer, *this, PairingOrder::CloseAfterWait);
}
