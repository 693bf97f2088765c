// The model list as a real window on a dialog, set up as the write pages set it up: its rows' heights,
// tags and selection, the rows it paints read back (fills, text, the tick against the tick picture), its
// colours when disabled, and the notifications it keeps from its parent.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "skin/ListBoxEx.h"
#include "skin/SkinResources.h"
#include "tests/support/WidgetHost.h"

namespace {

constexpr RECT listRect{74, 25, 409, 161};
constexpr int listId = 1;
constexpr DWORD singleSelection =
    WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS;
constexpr DWORD multipleSelection = singleSelection | LBS_MULTIPLESEL;
constexpr COLORREF selectedBack = RGB(0x3B, 0x66, 0x45), back = RGB(0x2D, 0x52, 0x3E);
constexpr COLORREF text = RGB(0, 0, 0), selectedText = RGB(0x39, 0xB5, 0x4A);
constexpr int rowHeight = 17;

uint32_t Rgb(COLORREF colour) { return (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour); }

double Distance(uint32_t a, uint32_t b) {
    double sum = 0;
    for (int shift : {0, 8, 16}) {
        const double d = double((a >> shift) & 0xFF) - double((b >> shift) & 0xFF);
        sum += d * d;
    }
    return std::sqrt(sum);
}

// The pixel of the rectangle farthest from the fill: the core of the text drawn over it.
uint32_t StrongestInk(const PixelCanvas& canvas, const RECT& area, uint32_t fill) {
    uint32_t strongest = fill;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (Distance(canvas.pixel(x, y), fill) > Distance(strongest, fill)) strongest = canvas.pixel(x, y);
    return strongest;
}

// Pixels of the rectangle that are not the colour.
int NotOfColour(const PixelCanvas& canvas, const RECT& area, uint32_t colour) {
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (canvas.pixel(x, y) != colour) ++count;
    return count;
}

class ModelList : public GdiplusTest {
protected:
    void SetUp() override {
        GdiplusTest::SetUp();
        ASSERT_TRUE(host.open());
    }
    void TearDown() override { PumpMessages(); }

    // As a write page makes its list.
    void Make(CListBoxEx& list, DWORD style, int rows) {
        ASSERT_TRUE(list.Create(host.Handle(), listRect, style, listId));
        list.SetBackColors(selectedBack, back);
        list.SetTextColors(text, selectedText);
        list.SetItemHeight(rowHeight);
        for (int i = 0; i < rows; ++i) list.AddItem(u"Model " + std::u16string(1, char16_t(u'A' + i)));
    }
    static LRESULT Send(const CListBoxEx& list, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        return SendMessageW(list.Handle(), message, wParam, lParam);
    }

    HostDialog host{486, 262};
};

TEST_F(ModelList, FillingSelectsTheLastRowOnlyInASingleSelectionList) {
    struct Case {
        const char* list;
        DWORD style;
        LRESULT current, selected;
    };
    const Case cases[] = {
        {"single selection", singleSelection, 2, 1},
        {"multiple selection", multipleSelection, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        CListBoxEx list;
        Make(list, c.style, 3);
        ASSERT_EQ(Send(list, LB_GETCOUNT), 3);
        // A multiple-selection list answers how many rows are selected; a single-selection one which.
        if (c.style == multipleSelection) {
            EXPECT_EQ(Send(list, LB_GETSELCOUNT), c.selected);
        } else {
            EXPECT_EQ(Send(list, LB_GETCURSEL), c.current);
        }
        for (int row = 0; row < 3; ++row) {
            EXPECT_EQ(Send(list, LB_GETITEMDATA, row), static_cast<LRESULT>(taggedRowData)) << row;
            EXPECT_EQ(Send(list, LB_GETSEL, row) > 0, c.style == singleSelection && row == 2) << row;
        }
        wchar_t name[16] = {};
        Send(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(name));
        EXPECT_STREQ(name, L"Model B");
    }
}

TEST_F(ModelList, RowsKeepTheHeightTheyWereAddedWith) {
    CListBoxEx list;
    ASSERT_TRUE(list.Create(host.Handle(), listRect, singleSelection, listId));
    list.AddItem(u"first");  // before any height is set: the list's own 20
    list.SetItemHeight(rowHeight);
    list.AddItem(u"second");
    list.SetItemHeight(25);
    list.AddItem(u"third");
    const int heights[] = {20, rowHeight, 25};
    for (int row = 0; row < 3; ++row) EXPECT_EQ(Send(list, LB_GETITEMHEIGHT, row), heights[row]) << row;
}

TEST_F(ModelList, PaintsRowsInTheirColoursWithTheTickOnTheSelectedTaggedRow) {
    CListBoxEx list;
    Make(list, singleSelection, 4);
    // Row 3 is selected and tagged; row 1 is made plain.
    Send(list, LB_SETITEMDATA, 1, 1);
    RECT client{};
    GetClientRect(list.Handle(), &client);
    const int width = client.right, height = client.bottom;
    // No scroll bar for four rows: a row spans the client width.
    RECT row3{};
    Send(list, LB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&row3));
    EXPECT_EQ(row3.left, 0);
    EXPECT_EQ(row3.right, width);
    EXPECT_EQ(row3.bottom - row3.top, rowHeight);

    // The tick as it should look on the selected row: the picture drawn over the selected colour.
    const SkinPicturePtr tick = LoadPngResource(GetModuleHandleW(nullptr), IDP_LIST_TICK);
    ASSERT_TRUE(tick);
    PixelCanvas expectedTick(16, 16, Rgb(selectedBack));
    Gdiplus::Graphics(expectedTick.dc()).DrawImage(tick->GetBitmap(), 0, 0, 16, 16);
    const RECT tickArea{width - CListBoxEx::tickFromRight, 3 * rowHeight, width - CListBoxEx::tickFromRight + 16,
                        3 * rowHeight + 16};

    struct Case {
        const char* state;
        int selectedRow;  // -1: none
        int tickRow;      // -1: no tick anywhere
    };
    const Case cases[] = {
        {"tagged row selected", 3, 3},
        {"plain row selected", 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        Send(list, LB_SETCURSEL, c.selectedRow);
        PixelCanvas canvas(width, height, 0xFF00FF);
        PrintClient(list.Handle(), canvas);
        for (int row = 0; row < 4; ++row) {
            SCOPED_TRACE(testing::Message() << "row " << row);
            const bool selected = row == c.selectedRow;
            const uint32_t fill = Rgb(selected ? selectedBack : back);
            const RECT textArea{CListBoxEx::textLeft, row * rowHeight + CListBoxEx::textTop, width / 2,
                                (row + 1) * rowHeight};
            const RECT rowTick{tickArea.left, row * rowHeight, tickArea.right, row * rowHeight + 16};
            // The row's fill everywhere but its text and, where it shows, the tick.
            int stray = 0;
            for (int y = row * rowHeight; y < (row + 1) * rowHeight; ++y)
                for (int x = 0; x < width; ++x) {
                    const POINT at{x, y};
                    if (PtInRect(&textArea, at) || (row == c.tickRow && PtInRect(&rowTick, at))) continue;
                    if (canvas.pixel(x, y) != fill) ++stray;
                }
            EXPECT_EQ(stray, 0);
            // Text in its colour: the strongest ink is nearer it than the other text colour.
            const uint32_t ink = StrongestInk(canvas, textArea, fill);
            EXPECT_NE(ink, fill);
            const uint32_t want = Rgb(selected ? selectedText : text), other = Rgb(selected ? text : selectedText);
            EXPECT_LT(Distance(ink, want), Distance(ink, other));
            // The text starts 5 pixels in.
            RECT inkBox{width, height, 0, 0};
            for (int y = textArea.top; y < textArea.bottom; ++y)
                for (int x = 0; x < textArea.right; ++x)
                    if (canvas.pixel(x, y) != fill) inkBox.left = std::min<LONG>(inkBox.left, x);
            EXPECT_GE(inkBox.left, CListBoxEx::textLeft);
            EXPECT_LE(inkBox.left, CListBoxEx::textLeft + 2);
        }
        if (c.tickRow >= 0) {
            int wrong = 0;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    if (canvas.pixel(tickArea.left + x, tickArea.top + y) != expectedTick.pixel(x, y)) ++wrong;
            EXPECT_EQ(wrong, 0);
        }
    }
}

// Whatever the platform asks to be redrawn, a row comes out as it looks drawn whole on its state's colour:
// filled, then its text once. Each request is made twice on the same pixels, as the platform makes a
// selection change and then a focus change of one row; text drawn again unfilled would come out heavier.
TEST_F(ModelList, EveryDrawingOfARowPaintsItOnceOverItsFill) {
    CListBoxEx list;
    Make(list, multipleSelection, 3);
    RECT row{};
    Send(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row));
    const int width = row.right, height = row.bottom;
    const auto draw = [&](const PixelCanvas& canvas, UINT action, UINT state) {
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_LISTBOX;
        item.CtlID = listId;
        item.itemID = 1;
        item.itemAction = action;
        item.itemState = state;
        item.hwndItem = list.Handle();
        item.hDC = canvas.dc();
        item.rcItem = row;
        item.itemData = taggedRowData;
        SendMessageW(host.Handle(), WM_DRAWITEM, listId, reinterpret_cast<LPARAM>(&item));
        GdiFlush();
    };
    struct Case {
        const char* request;
        UINT action, state;
    };
    const Case cases[] = {
        {"unselected row drawn whole", ODA_DRAWENTIRE, 0},
        {"unselected row drawn whole with the focus", ODA_DRAWENTIRE, ODS_FOCUS},
        {"row toggled off", ODA_SELECT, ODS_FOCUS},
        {"unselected row gaining the focus", ODA_FOCUS, ODS_FOCUS},
        {"unselected row losing the focus", ODA_FOCUS, 0},
        {"selected row drawn whole", ODA_DRAWENTIRE, ODS_SELECTED},
        {"row toggled on", ODA_SELECT, ODS_SELECTED | ODS_FOCUS},
        {"selected row gaining the focus", ODA_FOCUS, ODS_SELECTED | ODS_FOCUS},
        {"selected row losing the focus", ODA_FOCUS, ODS_SELECTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        const bool selected = (c.state & ODS_SELECTED) != 0;
        // The row as it should look: drawn whole, once, over its state's colour.
        PixelCanvas expected(width, height, Rgb(selected ? selectedBack : back));
        draw(expected, ODA_DRAWENTIRE, c.state);
        // Over a colour no row has: whatever the drawing leaves unfilled shows.
        PixelCanvas canvas(width, height, 0xFF00FF);
        draw(canvas, c.action, c.state);
        draw(canvas, c.action, c.state);
        int differing = 0;
        for (int y = row.top; y < row.bottom; ++y)
            for (int x = 0; x < width; ++x) differing += canvas.pixel(x, y) != expected.pixel(x, y);
        EXPECT_EQ(differing, 0);
        // The text is there at all.
        EXPECT_GT(NotOfColour(expected, RECT{0, row.top, width / 2, row.bottom}, Rgb(selected ? selectedBack : back)),
                  0);
    }
}

TEST_F(ModelList, DisabledListShowsItsRowsInTheSystemsDimColours) {
    CListBoxEx list;
    Make(list, singleSelection, 2);
    Send(list, LB_SETCURSEL, static_cast<WPARAM>(-1));
    RECT client{};
    GetClientRect(list.Handle(), &client);

    const struct {
        bool enabled;
        uint32_t fill, text;
    } cases[] = {
        {false, Rgb(GetSysColor(COLOR_INACTIVEBORDER)), Rgb(GetSysColor(COLOR_BTNSHADOW))},
        {true, Rgb(back), Rgb(text)},
    };
    const long brushes = UniqueBrush::live();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.enabled ? "enabled" : "disabled");
        ValidateRect(list.Handle(), nullptr);
        EnableWindow(list.Handle(), c.enabled);
        // Every row again, in the new state's colours.
        RECT update{};
        GetUpdateRect(list.Handle(), &update, FALSE);
        EXPECT_TRUE(EqualRect(&update, &client));

        PixelCanvas canvas(client.right, client.bottom, 0xFF00FF);
        PrintClient(list.Handle(), canvas);
        // Below the rows, the list's background.
        const RECT empty{0, 2 * rowHeight, client.right, client.bottom};
        EXPECT_EQ(NotOfColour(canvas, empty, c.fill), 0);
        const RECT textArea{0, 0, client.right / 2, rowHeight};
        const uint32_t ink = StrongestInk(canvas, textArea, c.fill);
        EXPECT_LT(Distance(ink, c.text), Distance(ink, c.enabled ? Rgb(GetSysColor(COLOR_BTNSHADOW)) : Rgb(text)));
    }
    // The disabled brush is made once and kept with the list.
    EXPECT_EQ(UniqueBrush::live(), brushes + 1);
}

TEST_F(ModelList, SelectionChangesArePostedAndTheParentHearsNoListNotifications) {
    CListBoxEx list;
    Make(list, singleSelection, 3);
    PumpMessages();
    host.notes.clear();

    const auto clickRow = [&](int row, bool twice) {
        const LPARAM at = MAKELPARAM(20, row * rowHeight + 5);
        Send(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
        Send(list, WM_LBUTTONUP, 0, at);
        if (twice) {
            Send(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
            Send(list, WM_LBUTTONUP, 0, at);
        }
    };
    clickRow(0, false);
    // Posted: nothing has arrived while the click is handled.
    int arrived = 0;
    for (const HostDialog::Note& note : host.notes) arrived += note.message == WM_LBX_SELCHANGE;
    EXPECT_EQ(arrived, 0);
    PumpMessages();
    clickRow(1, true);
    SetFocus(host.Handle());
    PumpMessages();

    int selectionChanges = 0;
    for (const HostDialog::Note& note : host.notes) {
        if (note.message == WM_LBX_SELCHANGE) {
            ++selectionChanges;
            EXPECT_EQ(note.wParam, static_cast<WPARAM>(listId));
            EXPECT_EQ(note.lParam, 0);
        }
        if (note.message == WM_COMMAND && reinterpret_cast<HWND>(note.lParam) == list.Handle()) {
            const UINT code = HIWORD(note.wParam);
            EXPECT_NE(code, static_cast<UINT>(LBN_SELCHANGE));
            EXPECT_NE(code, static_cast<UINT>(LBN_DBLCLK));
            // The loss of focus is kept from the list's own handling too.
            EXPECT_NE(code, static_cast<UINT>(LBN_KILLFOCUS));
        }
    }
    EXPECT_EQ(selectionChanges, 2);
    EXPECT_EQ(Send(list, LB_GETCURSEL), 1);
}

TEST_F(ModelList, RepaintingLeavesNothingBehind) {
    CListBoxEx list;
    Make(list, singleSelection, 6);
    const auto paintRound = [&](int i) {
        Send(list, LB_SETCURSEL, i % 6);
        InvalidateRect(list.Handle(), nullptr, TRUE);
        UpdateWindow(list.Handle());
    };
    for (int i = 0; i < 12; ++i) paintRound(i);
    PumpMessages();

    const LeakBaseline baseline;
    host.drawItems = 0;
    for (int i = 0; i < 1000; ++i) paintRound(i);
    PumpMessages();
    EXPECT_GE(host.drawItems, 6000);
    baseline.expectNothingLeft(64 * 1024);
}

}  // namespace
