// Page 3: pairs a keyboard with the receiver.
#pragma once

#include "pages/PairingPage.h"

class CDlg24gKeyboardPair : public PairingPage {
public:
    CDlg24gKeyboardPair(PageServices& services, PageHost* host);

protected:
    // The channel is closed right after the command, before the wait.
    void StartPairing() override;
};
