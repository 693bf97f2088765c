// How the model list draws a row, decided from the draw request: its fills in order, its text colour,
// and the tick on selected tagged rows.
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

TEST(ListRowLook, FillsAndTextColourFollowStateAndAction) {
    using enum RowTextColour;
    struct Case {
        const char* request;
        bool selected, hasFocus, disabled, selectAction, focusAction;
        bool fillSelected, fillBackground, fillSelectedAgain;
        RowTextColour text;
    };
    const Case cases[] = {
        // An unselected row drawn whole is not filled: the list's background shows.
        {"plain row", false, false, false, false, false, false, false, false, Text},
        {"selected row drawn whole", true, false, false, false, false, true, false, false, SelectedText},
        {"row that gains the selection", true, false, false, true, false, true, false, false, SelectedText},
        // Filled in the selected colour, then painted back to the background.
        {"row that loses the selection", false, false, false, true, false, true, true, false, Text},
        {"selected row losing the focus", true, false, false, false, true, true, false, true, SelectedText},
        {"selected row gaining the focus", true, true, false, false, true, true, false, false, SelectedText},
        {"unselected row losing the focus", false, false, false, false, true, false, false, false, Text},
        {"disabled row", false, false, true, false, false, false, false, false, Disabled},
        {"disabled selected row", true, false, true, false, false, true, false, false, Disabled},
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
        EXPECT_EQ(look.fillSelected, c.fillSelected);
        EXPECT_EQ(look.fillBackground, c.fillBackground);
        EXPECT_EQ(look.fillSelectedAgain, c.fillSelectedAgain);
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
