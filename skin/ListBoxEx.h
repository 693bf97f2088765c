// The list of model names on the write pages: a platform list box whose rows it draws itself, in its own
// font and colours, a tick on selected tagged rows, its background in its owner's colour. It tells its
// parent about selection changes with a posted message of its own (WM_LBX_SELCHANGE) instead of the
// platform's notification, and keeps double clicks to itself.
//
// The parent must be a Dialog, which reflects drawing, measuring, colour and command notifications back to
// the list. Owners fill and read it through its own calls; the platform's list messages stay inside it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "framework/ChildControl.h"
#include "platform/win32/Handles.h"
#include "skin/ListRowLook.h"
#include "skin/SkinLayout.h"
#include "skin/SkinPicture.h"

// Posted to the parent on every selection change: wParam the list's control identifier, lParam 0.
constexpr UINT WM_LBX_SELCHANGE = WM_USER + 101;

class CListBoxEx : public ChildControl {
public:
    CListBoxEx();

    // The window, of the platform's LISTBOX class; the owners give it LBS_OWNERDRAWVARIABLE |
    // LBS_HASSTRINGS | LBS_NOTIFY (and LBS_MULTIPLESEL for a group).
    bool Create(HWND parent, const RECT& rect, DWORD style, int id);

    // Appends a tagged row and selects it (in a single-selection list; a failed append clears the
    // selection there, and a multiple-selection list ignores the request).
    void AddItem(const std::u16string& text);
    // Removes every row.
    void ResetContent();
    int Count() const;
    // The row's text; empty for a row that is not there.
    std::u16string ItemText(int index) const;
    // The texts of the selected rows, in the list's order: one at most in a single-selection list.
    std::vector<std::u16string> SelectedTexts() const;
    // Selects the row in a single-selection list; -1 selects none.
    void Select(int index);
    // The fill of selected rows, and the list's background; repaints.
    void SetBackColors(COLORREF selectedBack, COLORREF back);
    // Text of unselected and of selected rows; repaints.
    void SetTextColors(COLORREF text, COLORREF selectedText);
    // The height of rows added from now on; rows already there keep theirs.
    void SetItemHeight(short height);

    static constexpr int fontHeight = SkinLayout::ListFontHeight;
    // The tick's left edge from the row's right edge, and where the text starts in the row.
    static constexpr int tickFromRight = SkinLayout::TickFromRowRight;
    static constexpr int textLeft = SkinLayout::ListTextAt.x, textTop = SkinLayout::ListTextAt.y;

protected:
    void OnAttached() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool OnDrawItem(DRAWITEMSTRUCT& item) override;
    bool OnMeasureItem(MEASUREITEMSTRUCT& item) override;
    HBRUSH OnColor(UINT message, HDC dc) override;
    bool OnNotify(UINT code) override;

private:
    void Repaint();
    const SkinPicture* TickPicture();

    UniqueFont font;
    short itemHeight = 20;
    COLORREF textColor = 0, selectedTextColor = 0, selectedBackColor = 0;
    UniqueBrush backBrush;
    // Made the first time the list is drawn disabled; lives as long as the list.
    UniqueBrush disabledBrush;
    SkinPicturePtr tick;
    bool tickLoaded = false;
};
