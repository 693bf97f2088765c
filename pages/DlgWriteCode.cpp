/*
 * Takes the first selected name from the list and starts a write for that one model.
 */
#include "pages/DlgWriteCode.h"

#include "skin/SkinResources.h"

CDlgWriteCode::CDlgWriteCode(PageServices& services, PageHost* host)
    : WritePage(IDD_WRITE_PAGE, services, host,
                WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS) {}

void CDlgWriteCode::StartWrite(WriteServices& write) {
    const std::vector<std::u16string> chosen = modelList.SelectedTexts();
    // front() on an empty vector is undefined, so no selection becomes an empty name.
    StartSingleWrite(write, *this, ReceiverPresent() == 1, chosen.empty() ? std::u16string() : chosen.front());
}
