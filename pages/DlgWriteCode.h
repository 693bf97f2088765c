// Page 0: writes one model's code into the receiver.
#pragma once

#include "pages/WritePage.h"

class CDlgWriteCode : public WritePage {
public:
    CDlgWriteCode(PageServices& services, PageHost* host);
};
