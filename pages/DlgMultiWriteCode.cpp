/*
 * Collects the names selected in a multiple-selection list and starts one group write with them.
 */
#include "pages/DlgMultiWriteCode.h"

#include <vector>

#include "skin/SkinResources.h"

CDlgMultiWriteCode::CDlgMultiWriteCode(PageServices& services, PageHost* host)
    : WritePage(
          IDD_MULTI_WRITE_PAGE, services, host,
          WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY | LBS_MULTIPLESEL | LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS) {}

void CDlgMultiWriteCode::StartWrite(WriteServices& write) {
    // An empty selection is passed on unfiltered.
    StartGroupWrite(write, *this, ReceiverPresent() == 1, modelList.SelectedTexts());
}
