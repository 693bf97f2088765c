// Page 2, shown at start: pairs a mouse with the receiver.
#pragma once

#include "pages/PairingPage.h"

class CDlg24gMousePair : public PairingPage {
public:
    CDlg24gMousePair(PageServices& services, PageHost* host);

protected:
    // The channel stays open through the wait and is closed after it.
    void StartPairing() override;
};
