#include "pages/DlgWriteCode.h"

#include "skin/SkinResources.h"

CDlgWriteCode::CDlgWriteCode(PageServices& services, PageHost* host) : WritePage(IDD_WRITE_PAGE, services, host) {}
