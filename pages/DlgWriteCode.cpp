#include "pages/DlgWriteCode.h"

#include "skin/SkinResources.h"

CDlgWriteCode::CDlgWriteCode(PageServices& services, PageHost* host)
    : WritePage(IDD_WRITE_PAGE, services, host,
                WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS) {}

void CDlgWriteCode::StartWrite(WriteServices& write) {
    const LRESULT current = SendMessageW(modelList.handle(), LB_GETCURSEL, 0, 0);
    StartSingleWrite(write, *this, receiverPresent() == 1, current == LB_ERR ? std::u16string() : entryText(current));
}
