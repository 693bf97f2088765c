#include "pages/DlgMultiWriteCode.h"

#include "skin/SkinResources.h"

CDlgMultiWriteCode::CDlgMultiWriteCode(PageServices& services, PageHost* host)
    : WritePage(IDD_MULTI_WRITE_PAGE, services, host) {}
