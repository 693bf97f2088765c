// Page 0: writes one model's code into the receiver. The list selects one model; the last of the table is
// selected when the page opens.
#pragma once

#include "pages/WritePage.h"

class CDlgWriteCode : public WritePage {
public:
    CDlgWriteCode(PageServices& services, PageHost* host);

protected:
    void StartWrite(WriteServices& write) override;
};
