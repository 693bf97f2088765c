// How the model list draws a row, decided from the draw request: its fill, its text colour, and the tick
// on selected tagged rows.
#include <gtest/gtest.h>

#include "skin/ListRowLook.h"

namespace {

const char* name(RowTextColour colour) {
    switch (colour) {
        case RowTextColour::Text: return "text";
        case RowTextColour::SelectedText: return "selected text";
        case RowTextColour::Disabled: return "disabled";
    }
    return "?";
}

const char* name(RowFill fill) { return fill == RowFill::Selected ? "selected" : "background"; }

// Whatever the platform asks to be redrawn, the row is filled once in its state's colour before its text is
// drawn: text drawn again over itself, unfilled, comes out heavier than its neighbours.
TEST(ListRowLook, EveryActionFillsTheWholeRowInItsStatesColour) {
    using enum RowTextColour;
    struct Case {
        const char* request;
        bool selected, hasFocus, disabled, selectAction, focusAction;
        RowFill fill;
        RowTextColour text;
    };
    const Case cases[] = {
        {"plain row drawn whole", false, false, false, false, false, RowFill::Background, Text},
        {"selected row drawn whole", true, false, false, false, false, RowFill::Selected, SelectedText},
        {"row that gains the selection", true, true, false, true, false, RowFill::Selected, SelectedText},
        {"row that loses the selection", false, true, false, true, false, RowFill::Background, Text},
        {"selected row losing the focus", true, false, false, false, true, RowFill::Selected, SelectedText},
        {"selected row gaining the focus", true, true, false, false, true, RowFill::Selected, SelectedText},
        // A row toggled off in a multiple-selection list keeps the caret: the platform asks for its focus
        // after its selection.
        {"unselected row gaining the focus", false, true, false, false, true, RowFill::Background, Text},
        {"unselected row losing the focus", false, false, false, false, true, RowFill::Background, Text},
        {"focus drawn whole with the row", false, true, false, false, false, RowFill::Background, Text},
        {"disabled row", false, false, true, false, false, RowFill::Background, Disabled},
        {"disabled selected row", true, false, true, false, false, RowFill::Selected, Disabled},
        {"disabled row losing the focus", false, false, true, false, true, RowFill::Background, Disabled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        ListRowRequest request;
        request.selected = c.selected;
        request.hasFocus = c.hasFocus;
        request.disabled = c.disabled;
        request.selectAction = c.selectAction;
        request.focusAction = c.focusAction;
        request.itemData = taggedRowData;
        const ListRowLook look = ChooseListRowLook(request);
        EXPECT_STREQ(name(look.fill), name(c.fill));
        EXPECT_STREQ(name(look.text), name(c.text));
        EXPECT_TRUE(look.drawsText);
    }
}

TEST(ListRowLook, TickOnlyOnSelectedTaggedRows) {
    struct Case {
        uintptr_t itemData;
        bool selected, hasRow;
        bool tick, text;
    };
    const Case cases[] = {
        {taggedRowData, true, true, true, true},
        {taggedRowData, false, true, false, true},
        {0, true, true, false, true},
        {1, true, true, false, true},
        {2, true, true, true, true},
        {0xFFFFFFFF, true, true, true, true},
        // An empty list showing its focus: no text, no tick.
        {taggedRowData, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "data " << c.itemData << ", selected " << c.selected << ", row "
                                        << c.hasRow);
        ListRowRequest request;
        request.itemData = c.itemData;
        request.selected = c.selected;
        request.hasRow = c.hasRow;
        const ListRowLook look = ChooseListRowLook(request);
        EXPECT_EQ(look.showsTick, c.tick);
        EXPECT_EQ(look.drawsText, c.text);
    }
}

}  // namespace
