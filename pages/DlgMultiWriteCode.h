// Page 1: writes one block for a group of models that share a receiver. Each click on the list toggles one
// model; nothing is selected when the page opens, and the selection stays after a write.
#pragma once

#include "pages/WritePage.h"

class CDlgMultiWriteCode : public WritePage {
public:
    CDlgMultiWriteCode(PageServices& services, PageHost* host);

protected:
    void StartWrite(WriteServices& write) override;
};
