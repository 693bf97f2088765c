#include "pages/DlgMultiWriteCode.h"

#include <vector>

#include "skin/SkinResources.h"

CDlgMultiWriteCode::CDlgMultiWriteCode(PageServices& services, PageHost* host)
    : WritePage(
          IDD_MULTI_WRITE_PAGE, services, host,
          WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY | LBS_MULTIPLESEL | LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS) {}

void CDlgMultiWriteCode::StartWrite(WriteServices& write) {
    // In ascending order, which is the list's order.
    const LRESULT count = SendMessageW(modelList.handle(), LB_GETSELCOUNT, 0, 0);
    std::vector<int> indexes(count > 0 ? static_cast<size_t>(count) : 0);
    if (!indexes.empty()) {
        const LRESULT got = SendMessageW(modelList.handle(), LB_GETSELITEMS, static_cast<WPARAM>(indexes.size()),
                                         reinterpret_cast<LPARAM>(indexes.data()));
        indexes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    }
    std::vector<std::u16string> selected;
    for (const int index : indexes) selected.push_back(entryText(index));
    StartGroupWrite(write, *this, receiverPresent() == 1, selected);
}
