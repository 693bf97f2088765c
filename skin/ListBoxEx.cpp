/*
 * Wraps a platform list box that holds the rows and the selection, while this object holds the
 * font, colours, brushes and tick they are drawn with. Filling and reading go through list
 * messages. A draw request becomes a ListRowRequest, ChooseListRowLook settles fill, text colour
 * and tick from it, and OnDrawItem carries that out in the current colours. The colour setters
 * therefore only store their values and invalidate the window.
 */
#include "skin/ListBoxEx.h"

#include <algorithm>
#include <vector>

#include "platform/win32/WideText.h"
#include "skin/SkinResources.h"

CListBoxEx::CListBoxEx()
    : font(CreateFontW(fontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, L"MS Shell Dlg")) {}

bool CListBoxEx::Create(HWND parent, const RECT& rect, DWORD style, int id) {
    return CreateControl(L"LISTBOX", L"", style, rect, parent, id);
}

void CListBoxEx::OnAttached() {
    // The defaults hold from the window's creation; owners set their own after it.
    itemHeight = 20;
    textColor = GetSysColor(COLOR_WINDOWTEXT);
    selectedTextColor = GetSysColor(COLOR_HIGHLIGHTTEXT);
    selectedBackColor = GetSysColor(COLOR_HIGHLIGHT);
}

void CListBoxEx::AddItem(const std::u16string& text) {
    const HWND list = Handle();
    const LRESULT index = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide(text)));
    if (index != LB_ERR && index != LB_ERRSPACE) {
        // Tagged before it is selected, so the drawing that follows the selection already finds
        // the data that brings up the tick.
        SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(taggedRowData));
    }
    Select(static_cast<int>(index));
}

void CListBoxEx::ResetContent() { SendMessageW(Handle(), LB_RESETCONTENT, 0, 0); }

int CListBoxEx::Count() const {
    const LRESULT count = SendMessageW(Handle(), LB_GETCOUNT, 0, 0);
    // LB_ERR is negative, so a failed request counts as an empty list.
    return count > 0 ? static_cast<int>(count) : 0;
}

std::u16string CListBoxEx::ItemText(int index) const {
    const LRESULT length = SendMessageW(Handle(), LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == LB_ERR || length <= 0) return {};
    // LB_GETTEXT writes its terminating zero too.
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    const LRESULT copied =
        SendMessageW(Handle(), LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    // The reported length may exceed the real one, so the copied count decides. For "abc" the
    // buffer holds 4 and 3 are copied, which cuts off the terminating zero.
    text.resize(copied == LB_ERR || copied < 0 ? 0 : std::min(static_cast<size_t>(copied), text.size() - 1));
    return text;
}

std::vector<std::u16string> CListBoxEx::SelectedTexts() const {
    std::vector<std::u16string> texts;
    // The style picks the message: LB_GETSELCOUNT fails on a single-selection list, and on a
    // multiple-selection one LB_GETCURSEL gives the focused row, selected or not.
    if ((GetWindowLongPtrW(Handle(), GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) == 0) {
        const LRESULT current = SendMessageW(Handle(), LB_GETCURSEL, 0, 0);
        if (current != LB_ERR) texts.push_back(ItemText(static_cast<int>(current)));
        return texts;
    }
    const LRESULT count = SendMessageW(Handle(), LB_GETSELCOUNT, 0, 0);
    std::vector<int> indexes(count > 0 ? static_cast<size_t>(count) : 0);
    if (!indexes.empty()) {
        const LRESULT got = SendMessageW(Handle(), LB_GETSELITEMS, static_cast<WPARAM>(indexes.size()),
                                         reinterpret_cast<LPARAM>(indexes.data()));
        indexes.resize(got > 0 ? std::min(static_cast<size_t>(got), indexes.size()) : 0);
    }
    for (const int index : indexes) texts.push_back(ItemText(index));
    return texts;
}

void CListBoxEx::Select(int index) { SendMessageW(Handle(), LB_SETCURSEL, static_cast<WPARAM>(index), 0); }

void CListBoxEx::SetBackColors(COLORREF selectedBack, COLORREF back) {
    selectedBackColor = selectedBack;
    // Deletes the previous brush. Drawing asks OnColor for the brush each time, so the next
    // repaint uses the new one.
    backBrush.reset(CreateSolidBrush(back));
    Repaint();
}

void CListBoxEx::SetTextColors(COLORREF text, COLORREF selectedText) {
    textColor = text;
    selectedTextColor = selectedText;
    Repaint();
}

void CListBoxEx::SetItemHeight(short height) {
    itemHeight = height;
    Repaint();
}

void CListBoxEx::Repaint() {
    // Without a window nothing may be invalidated: InvalidateRect with a null handle would redraw
    // every window on the screen.
    if (Handle()) InvalidateRect(Handle(), nullptr, TRUE);
}

const SkinPicture* CListBoxEx::TickPicture() {
    // Loaded once, when a tick is first shown, and kept with the list.
    if (!tickLoaded) {
        tick = LoadPngResource(GetModuleHandleW(nullptr), IDP_LIST_TICK);
        // Set even when the load gave null, so a missing picture is not looked for again at every
        // draw.
        tickLoaded = true;
    }
    return tick.get();
}

// With LBS_OWNERDRAWVARIABLE the platform asks once for each row, as it is added. A row added at
// height 20 stays at 20 when the height is set to 24 afterwards.
bool CListBoxEx::OnMeasureItem(MEASUREITEMSTRUCT& item) {
    // Sign-extended, as the platform reads a height.
    item.itemHeight = static_cast<UINT>(static_cast<int>(itemHeight));
    return true;
}

bool CListBoxEx::OnDrawItem(DRAWITEMSTRUCT& item) {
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

    // A selected row keeps its selection fill in a disabled list too; only its text colour
    // changes.
    if (look.fill == RowFill::Selected) {
        const UniqueBrush selectedBrush(CreateSolidBrush(selectedBackColor));
        FillRect(dc, &row, selectedBrush.get());
    } else if (const HBRUSH back = OnColor(WM_CTLCOLORLISTBOX, dc)) {
        // The brush the list paints its background with, enabled or not.
        FillRect(dc, &row, back);
    }
    // An empty list showing its focus has no row to read, so only the background is filled.
    if (!look.drawsText) return true;

    // In the order of RowTextColour, whose value is the index: a row both selected and disabled
    // gets Disabled, 2, and so the button shadow colour.
    const COLORREF colours[] = {textColor, selectedTextColor, GetSysColor(COLOR_BTNSHADOW)};
    const std::u16string text = ItemText(static_cast<int>(item.itemID));
    SetTextColor(dc, colours[static_cast<int>(look.text)]);
    // Keeps the fill and the tick visible behind the letters.
    SetBkMode(dc, TRANSPARENT);
    // The font must not stay selected: it is deleted with the list.
    const ScopedSelect selectedFont(dc, font.get());
    if (look.showsTick) {
        if (const SkinPicture* picture = TickPicture()) {
            // Ends with this block, so GDI+ has finished with the device context before TextOutW
            // draws on it.
            Gdiplus::Graphics graphics(dc);
            const Gdiplus::Rect target(row.right - tickFromRight, row.top, SkinLayout::TickSize.cx,
                                       SkinLayout::TickSize.cy);
            graphics.DrawImage(picture->GetBitmap(), target, 0, 0, picture->Width(), picture->Height(),
                               Gdiplus::UnitPixel);
        }
    }
    TextOutW(dc, row.left + textLeft, row.top + textTop, wide(text), static_cast<int>(text.size()));
    return true;
}

HBRUSH CListBoxEx::OnColor(UINT, HDC) {
    // Null until SetBackColors has been called; OnDrawItem then fills no unselected row. The
    // brushes stay the list's own, so whoever receives one must not delete it.
    if (IsWindowEnabled(Handle())) return backBrush.get();
    if (!disabledBrush) disabledBrush.reset(CreateSolidBrush(GetSysColor(COLOR_INACTIVEBORDER)));
    return disabledBrush.get();
}

bool CListBoxEx::OnNotify(UINT code) {
    switch (code) {
        case LBN_SELCHANGE:
            // Posted, so the parent acts on it after the list has finished handling the selection.
            PostMessageW(GetParent(Handle()), WM_LBX_SELCHANGE, static_cast<WPARAM>(GetDlgCtrlID(Handle())), 0);
            return true;
        // Reported as handled without telling the parent anything.
        case LBN_DBLCLK: return true;
    }
    return false;
}

LRESULT CListBoxEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        // Kept from the platform's list box, which therefore neither redraws its focus row nor
        // sends LBN_KILLFOCUS.
        case WM_KILLFOCUS: return 0;
        case WM_ENABLE: {
            const LRESULT result = DefaultProc(message, wParam, lParam);
            // Every row again, in the colours of the new state.
            Repaint();
            return result;
        }
    }
    return ChildControl::WindowProc(message, wParam, lParam);
}
