#include "pages/WritePage.h"

#include "skin/SkinResources.h"

WritePage::WritePage(int templateId, PageServices& services, PageHost* host)
    : SkinPage(templateId,
               PageLook{IDP_WRITE_PAGE_NORMAL, IDP_WRITE_PAGE_HOVER, IDP_WRITE_PAGE_PRESSED, IDP_WRITE_PAGE_DISABLED,
                        IDP_STATUS_RECEIVER_READY},
               services, host) {}
