// How the model list draws one row, decided from the draw request alone: what it fills the row with,
// the colour of its text, whether the text is drawn and whether the tick shows. Portable, so the rules
// are tested natively as well as in the drawn list.
#pragma once

#include <cstdint>

// A row's item data: 0 and 1 are plain rows, anything else is tagged (AddItem tags with 3).
constexpr uintptr_t taggedRowData = 3;

constexpr bool IsTaggedRow(uintptr_t itemData) { return itemData != 0 && itemData != 1; }

enum class RowTextColour { Text, SelectedText, Disabled };

// The draw request: the row's state (ODS_*) and what the platform asks to be redrawn (ODA_*).
struct ListRowRequest {
    bool selected = false;      // ODS_SELECTED
    bool hasFocus = false;      // ODS_FOCUS
    bool disabled = false;      // ODS_DISABLED
    bool selectAction = false;  // ODA_SELECT
    bool focusAction = false;   // ODA_FOCUS
    bool hasRow = true;         // false for index -1: an empty list showing its focus
    uintptr_t itemData = 0;
};

enum class RowFill { Selected, Background };

// Every request draws the whole row, its fill and then its text, whatever the platform asks to be redrawn:
// text drawn again over itself, as a focus change after a selection change would, comes out heavier.
struct ListRowLook {
    RowFill fill = RowFill::Background;
    RowTextColour text = RowTextColour::Text;
    bool drawsText = false;
    bool showsTick = false;
};

constexpr ListRowLook ChooseListRowLook(const ListRowRequest& request) {
    ListRowLook look;
    if (request.selected) {
        look.fill = RowFill::Selected;
        look.text = RowTextColour::SelectedText;
    }
    if (request.disabled) look.text = RowTextColour::Disabled;
    look.drawsText = request.hasRow;
    look.showsTick = request.hasRow && request.selected && IsTaggedRow(request.itemData);
    return look;
}
