// Page 1: writes one block for a group of models that share a receiver.
#pragma once

#include "pages/WritePage.h"

class CDlgMultiWriteCode : public WritePage {
public:
    CDlgMultiWriteCode(PageServices& services, PageHost* host);
};
