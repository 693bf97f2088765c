#include "skin/ListBoxEx.h"

#include <vector>

#include "platform/win32/WideText.h"
#include "skin/SkinResources.h"

CListBoxEx::CListBoxEx()
    : font(CreateFontW(fontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, L"MS Shell Dlg")) {}

bool CListBoxEx::Create(HWND parent, const RECT& rect, DWORD style, int id) {
    return create(L"LISTBOX", L"", style, rect, parent, id);
}

void CListBoxEx::onAttached() {
    // The defaults hold from the window's creation; owners set their own after it.
    itemHeight = 20;
    textColor = GetSysColor(COLOR_WINDOWTEXT);
    selectedTextColor = GetSysColor(COLOR_HIGHLIGHTTEXT);
    selectedBackColor = GetSysColor(COLOR_HIGHLIGHT);
    tickWidth = 16;
    tickHeight = 16;
}

void CListBoxEx::AddItem(const std::u16string& text) {
    const HWND list = handle();
    const LRESULT index = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide(text)));
    if (index != LB_ERR && index != LB_ERRSPACE) {
        SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(taggedRowData));
    }
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void CListBoxEx::SetBackColors(COLORREF selectedBack, COLORREF back) {
    selectedBackColor = selectedBack;
    backBrush.reset(CreateSolidBrush(back));
    repaint();
}

void CListBoxEx::SetTextColors(COLORREF text, COLORREF selectedText) {
    textColor = text;
    selectedTextColor = selectedText;
    repaint();
}

void CListBoxEx::SetItemHeight(short height) {
    itemHeight = height;
    repaint();
}

void CListBoxEx::repaint() {
    if (handle()) InvalidateRect(handle(), nullptr, TRUE);
}

const SkinPicture* CListBoxEx::tickPicture() {
    // Loaded once, when a tick is first shown, and kept with the list.
    if (!tickLoaded) {
        tick = LoadPngResource(GetModuleHandleW(nullptr), IDP_LIST_TICK);
        tickLoaded = true;
    }
    return tick.get();
}

bool CListBoxEx::onMeasureItem(MEASUREITEMSTRUCT& item) {
    // Sign-extended, as the platform reads a height.
    item.itemHeight = static_cast<UINT>(static_cast<int>(itemHeight));
    return true;
}

bool CListBoxEx::onDrawItem(DRAWITEMSTRUCT& item) {
    const HDC dc = item.hDC;
    RECT& row = item.rcItem;
    ListRowRequest request;
    request.selected = (item.itemState & ODS_SELECTED) != 0;
    request.hasFocus = (item.itemState & ODS_FOCUS) != 0;
    request.disabled = (item.itemState & ODS_DISABLED) != 0;
    request.selectAction = (item.itemAction & ODA_SELECT) != 0;
    request.focusAction = (item.itemAction & ODA_FOCUS) != 0;
    request.hasRow = item.itemID != static_cast<UINT>(-1);
    request.itemData = static_cast<uintptr_t>(item.itemData);
    const ListRowLook look = ChooseListRowLook(request);

    if (look.fill == RowFill::Selected) {
        const UniqueBrush selectedBrush(CreateSolidBrush(selectedBackColor));
        FillRect(dc, &row, selectedBrush.get());
    } else if (const HBRUSH back = onColor(WM_CTLCOLORLISTBOX, dc)) {
        // The brush the list paints its background with, enabled or not.
        FillRect(dc, &row, back);
    }
    if (!look.drawsText) return true;

    const COLORREF colours[] = {textColor, selectedTextColor, GetSysColor(COLOR_BTNSHADOW)};
    const LRESULT length = SendMessageW(handle(), LB_GETTEXTLEN, item.itemID, 0);
    std::vector<wchar_t> text(length > 0 ? static_cast<size_t>(length) + 1 : 1, L'\0');
    if (length <= 0 || SendMessageW(handle(), LB_GETTEXT, item.itemID, reinterpret_cast<LPARAM>(text.data())) < 0) {
        text.assign(1, L'\0');
    }
    SetTextColor(dc, colours[static_cast<int>(look.text)]);
    SetBkMode(dc, TRANSPARENT);
    const HGDIOBJ keptFont = SelectObject(dc, font.get());
    if (look.showsTick) {
        if (const SkinPicture* picture = tickPicture()) {
            Gdiplus::Graphics graphics(dc);
            const Gdiplus::Rect target(row.right - tickFromRight, row.top, tickWidth, tickHeight);
            graphics.DrawImage(picture->bitmap(), target, 0, 0, picture->width(), picture->height(),
                               Gdiplus::UnitPixel);
        }
    }
    TextOutW(dc, row.left + textLeft, row.top + textTop, text.data(), static_cast<int>(wcslen(text.data())));
    // The font must not stay selected: it is deleted with the list.
    SelectObject(dc, keptFont);
    return true;
}

HBRUSH CListBoxEx::onColor(UINT, HDC) {
    if (IsWindowEnabled(handle())) return backBrush.get();
    if (!disabledBrush) disabledBrush.reset(CreateSolidBrush(GetSysColor(COLOR_INACTIVEBORDER)));
    return disabledBrush.get();
}

bool CListBoxEx::onNotify(UINT code) {
    switch (code) {
        case LBN_SELCHANGE:
            PostMessageW(GetParent(handle()), WM_LBX_SELCHANGE, static_cast<WPARAM>(GetDlgCtrlID(handle())), 0);
            return true;
        case LBN_DBLCLK: return true;
    }
    return false;
}

LRESULT CListBoxEx::windowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_KILLFOCUS: return 0;
        case WM_ENABLE: {
            const LRESULT result = defaultProc(message, wParam, lParam);
            // Every row again, in the colours of the new state.
            repaint();
            return result;
        }
    }
    return ChildControl::windowProc(message, wParam, lParam);
}
