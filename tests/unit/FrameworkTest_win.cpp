// The dialog layer with real windows: which hooks see which messages, what reflection delivers to
// which control, and what a modal loop does to its owner, its position and a WM_QUIT.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/Application.h"
#include "framework/ChildControl.h"
#include "framework/Dialog.h"
#include "tests/support/DialogTemplateBuilder.h"

namespace {

// Posted to a test dialog: run its test step.
constexpr UINT WM_TEST_STEP = WM_APP + 1;

// A dialog whose hooks run what the test gives them and note what reached them.
class TestDialog : public Dialog {
public:
    using Dialog::Dialog;

    // PreTranslateTest compares this with a route's swallowedBy, and it also opens each log entry,
    // so the two dialogs of that test need different names.
    std::string name = "dialog";
    std::vector<std::string>* log = nullptr;       // "<name> saw <target>" for every WM_CHAR offered
    // Looked up with operator[], so a window missing from the map is logged with an empty name and
    // gains an empty entry.
    std::map<HWND, std::string>* names = nullptr;  // target names for the log
    std::function<void(TestDialog&)> init;         // in onInitDialog
    std::function<void(TestDialog&)> step;         // on WM_TEST_STEP
    // When set, the hook answers true, which must keep the character both from the dialogs further
    // out and from the control itself.
    bool swallowChars = false;
    // The second value is lParam taken as a window handle, which identifies the control even when
    // several share an identifier.
    std::vector<std::pair<WPARAM, HWND>> commands;  // what reached onCommand
    int destroyCalls = 0;

protected:
    bool OnInitDialog() override {
        if (init) init(*this);
        return true;
    }
    // The character is logged before swallowChars is looked at, so a dialog that swallows it still
    // appears in the log. Whatever is not swallowed goes to the base class, whose answer decides
    // what happens next.
    bool PreTranslateMessage(MSG& message) override {
        if (message.message == WM_CHAR) {
            if (log) log->push_back(name + " saw " + (names ? (*names)[message.hwnd] : std::string("?")));
            if (swallowChars) return true;
        }
        return Dialog::PreTranslateMessage(message);
    }
    bool OnCommand(WPARAM wParam, LPARAM lParam) override {
        commands.emplace_back(wParam, reinterpret_cast<HWND>(lParam));
        return Dialog::OnCommand(wParam, lParam);
    }
    // The step message is consumed here when a step is set; without one it goes to the base class
    // like any other message.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_TEST_STEP && step) {
            step(*this);
            return 0;
        }
        return Dialog::WindowProc(message, wParam, lParam);
    }

public:
    // Overridden to count the calls made through the virtual function, including those from the
    // base class. ModalOwnerTest uses the count to check that DoModal destroys its window exactly
    // once.
    void DestroyWindow() override {
        ++destroyCalls;
        Dialog::DestroyWindow();
    }
};

DialogTemplateBuilder popupTemplate() { return DialogTemplateBuilder(WS_POPUP | WS_CAPTION | WS_SYSMENU, 200, 120); }

// Returns at most 63 characters, since the buffer of 64 includes the terminator. The zeroed buffer
// makes the result empty for a window without text or a call that fails.
std::wstring textOf(HWND window) {
    wchar_t text[64] = {};
    GetWindowTextW(window, text, 64);
    return text;
}

// Messages left behind by a failed case must not reach the next one, nor a quit end its loops.
void drainQueue() {
    MSG message;
    // The null window takes in messages for every window of this thread and for the thread itself.
    // Dispatching matters for WM_PAINT, which PM_REMOVE does not take off the queue while the
    // window still has an area to repaint: unpainted, it would come back for ever.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message != WM_QUIT) DispatchMessageW(&message);
    }
}

// --- Pre-translation: a main dialog with an edit and a button, and a child page with the same ----

struct RouteCase {
    // A key of the test's windows map, such as "page.edit"; the same text is what the log shows as
    // the target.
    const char* target;
    const char* swallowedBy;  // "" when nobody swallows
    std::vector<std::string> offered;
    // An empty string differs from nullptr: it demands that the edit is still empty, which proves
    // that a swallowed character was not typed.
    const wchar_t* editText;  // the target edit's text afterwards (nullptr: the target is no edit)
};

// Modal runs the main dialog through DoModal; Main creates it modeless and lets Application::Run
// pump the messages. The same routes must hold in both.
enum class Loop { Modal, Main };

class PreTranslateTest : public ::testing::TestWithParam<std::tuple<Loop, RouteCase>> {};

// The page is a child dialog of main, so a character for page.edit is offered to page first and
// then to main. If page swallows it, the log holds just "page saw page.edit" and the edit stays
// empty; if main does, both entries are there and the edit is still empty.
TEST_P(PreTranslateTest, ACharacterIsOfferedFromItsTargetUpToTheTopLevelDialog) {
    const auto& [loop, route] = GetParam();
    const auto mainTemplate = popupTemplate()
                                  .control(L"EDIT", 10, WS_CHILD | WS_VISIBLE | WS_BORDER, 5, 5, 80, 12)
                                  .control(L"BUTTON", 0, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 5, 20, 40, 12);
    const auto pageTemplate = DialogTemplateBuilder(WS_CHILD | WS_VISIBLE | DS_CONTROL, 180, 60)
                                  .control(L"EDIT", 20, WS_CHILD | WS_VISIBLE | WS_BORDER, 5, 5, 80, 12)
                                  .control(L"BUTTON", 0, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 5, 20, 40, 12);
    std::vector<std::string> log;
    std::map<HWND, std::string> names;
    std::map<std::string, HWND> windows;
    std::wstring editText;

    // The templates are declared before the dialogs, so they are destroyed after them and the
    // pointers from get() stay valid for the dialogs' whole life.
    TestDialog main(mainTemplate.get());
    TestDialog page(pageTemplate.get());
    main.name = "main";
    page.name = "page";
    for (TestDialog* dialog : {&main, &page}) {
        dialog->log = &log;
        dialog->names = &names;
        // A std::string compared with a const char* compares the text, so the empty swallowedBy
        // matches neither "main" nor "page".
        dialog->swallowChars = dialog->name == route.swallowedBy;
    }
    // The page can be created only now, because it needs main's window as its parent. The window
    // maps are filled before the character is posted, so the log can name its target.
    main.init = [&](TestDialog& self) {
        ASSERT_TRUE(page.Create(self.Handle()));
        SetWindowPos(page.Handle(), nullptr, 0, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        // The edits have identifiers of their own, but both buttons have 0 and are found by class
        // instead. FindWindowExW searches direct children, so the search in main does not return
        // the page's button.
        windows = {{"main", self.Handle()},
                   {"main.edit", GetDlgItem(self.Handle(), 10)},
                   {"main.button", FindWindowExW(self.Handle(), nullptr, L"Button", nullptr)},
                   {"page", page.Handle()},
                   {"page.edit", GetDlgItem(page.Handle(), 20)},
                   {"page.button", FindWindowExW(page.Handle(), nullptr, L"Button", nullptr)}};
        for (const auto& [name, window] : windows) names[window] = name;
        // Posted rather than sent: a sent message would go straight to the window procedure and
        // bypass the loop's pre-translation. The step is posted second, and posted messages keep
        // their order, so the character has been dealt with when the step reads the edit.
        PostMessageW(windows[route.target], WM_CHAR, L'x', 0);
        PostMessageW(self.Handle(), WM_TEST_STEP, 0, 0);
    };
    main.step = [&](TestDialog& self) {
        // The text has to be read here, while the edit still exists; once DoModal has returned,
        // the dialog's windows are gone.
        editText = textOf(windows[route.target]);
        if (loop == Loop::Modal) {
            self.EndDialog(IDOK);
        } else {
            PostQuitMessage(5);
        }
    };

    if (loop == Loop::Modal) {
        EXPECT_EQ(main.DoModal(), IDOK);
    } else {
        // Holds a pointer to a dialog that it does not own. If the dialog cannot be created,
        // InitInstance answers false and Run does not enter its loop, as the Application tests
        // below show.
        struct MainLoopApplication : Application {
            TestDialog* dialog;
            bool InitInstance() override { return dialog->Create(nullptr); }
        } application;
        application.dialog = &main;
        EXPECT_EQ(application.Run(), 5);
        // Quitting the main loop ends Run but does not destroy the modeless dialog, so the test
        // does that itself. DoModal does it on its own in the other branch.
        main.DestroyWindow();
    }
    drainQueue();

    EXPECT_EQ(log, route.offered);
    if (route.editText) {
        EXPECT_EQ(editText, route.editText);
    }
}

// The first six rows send a character to each window with nobody swallowing. The order of the
// offered entries matters, since the logs are compared as vectors.
const RouteCase routeCases[] = {
    {"main", "", {"main saw main"}, nullptr},
    {"main.edit", "", {"main saw main.edit"}, L"x"},
    {"main.button", "", {"main saw main.button"}, nullptr},
    {"page", "", {"page saw page", "main saw page"}, nullptr},
    {"page.edit", "", {"page saw page.edit", "main saw page.edit"}, L"x"},
    {"page.button", "", {"page saw page.button", "main saw page.button"}, nullptr},
    // Swallowed: the dialogs further out never see it, and the control never gets it.
    {"page.edit", "page", {"page saw page.edit"}, L""},
    {"page.edit", "main", {"page saw page.edit", "main saw page.edit"}, L""},
    {"main.edit", "main", {"main saw main.edit"}, L""},
};

// Runs the 9 routes under both loops, which makes 18 tests.
INSTANTIATE_TEST_SUITE_P(Loops, PreTranslateTest,
                         ::testing::Combine(::testing::Values(Loop::Modal, Loop::Main),
                                            ::testing::ValuesIn(routeCases)));

// --- Reflection --------------------------------------------------------------------------------

// An owner-drawn button that notes what came back to it.
class TestButton : public ChildControl {
public:
    std::vector<HWND> drawnItems;
    std::vector<UINT> notifications;

protected:
    // Records which window the draw request was for, so the test can tell whether a request went
    // to the wrong button object.
    bool OnDrawItem(DRAWITEMSTRUCT& item) override {
        drawnItems.push_back(item.hwndItem);
        FillRect(item.hDC, &item.rcItem, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        return true;
    }
    bool OnNotify(UINT code) override {
        notifications.push_back(code);
        return false;  // a click goes on to the parent
    }
};

// An owner-drawn list box that measures its rows, paints its own background and keeps its
// selection notifications to itself when told to.
class TestList : public ChildControl {
public:
    // The answer given for the recorded codes: true stops a notification at the list, false lets
    // it go on to the dialog's OnCommand.
    bool consume = true;
    int measured = 0;
    std::vector<UINT> notifications;
    std::vector<UINT> colourMessages;
    // Owned by the list and merely lent out by OnColor. A brush created here has a handle of its
    // own, so comparing handles shows whether the answer came from this list.
    UniqueBrush background{CreateSolidBrush(RGB(0x2D, 0x52, 0x3E))};

protected:
    // The height set here is what the mouse positions in the selection test rely on: with rows of
    // 20, y = 25 falls in row 1 and y = 45 in row 2.
    bool OnMeasureItem(MEASUREITEMSTRUCT& item) override {
        ++measured;
        item.itemHeight = 20;
        return true;
    }
    // Claims the item as drawn without painting anything, since the list tests look at messages
    // and not at pixels.
    bool OnDrawItem(DRAWITEMSTRUCT&) override { return true; }
    HBRUSH OnColor(UINT message, HDC) override {
        colourMessages.push_back(message);
        return background.get();
    }
    // Selection changes and double clicks; focus notifications go on to the parent.
    bool OnNotify(UINT code) override {
        // Other codes are neither recorded nor consumed, so LBN_SETFOCUS, for instance, can turn
        // up among the dialog's commands.
        if (code != LBN_SELCHANGE && code != LBN_DBLCLK) return false;
        notifications.push_back(code);
        return consume;
    }
};

class ReflectionTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes googletest skip the test body, so the tests can use
    // dialog.Handle() without checking it.
    void SetUp() override { ASSERT_TRUE(dialog.Create(nullptr)); }
    void TearDown() override {
        // The test that destroys the dialog itself gets here with the handle already null, so
        // DestroyWindow must accept a dialog without a window.
        dialog.DestroyWindow();
        drainQueue();
    }

    // Must stay declared before the dialog: members are initialised in order of declaration, and
    // the dialog's initialiser calls get() on this builder.
    DialogTemplateBuilder dialogTemplate =
        DialogTemplateBuilder(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 300, 200);
    TestDialog dialog{dialogTemplate.get()};
};

// Windows sends WM_DRAWITEM and WM_COMMAND to the parent, which has to hand them back to the right
// object. With identifier 0 on both buttons, the window handle alone can tell them apart.
TEST_F(ReflectionTest, OwnerDrawAndClicksReachTheButtonOfTheirWindowThoughEveryButtonHasIdentifierZero) {
    TestButton left, right;
    const DWORD style = WS_CHILD | WS_VISIBLE | BS_OWNERDRAW;
    ASSERT_TRUE(left.CreateControl(L"BUTTON", L"", style, RECT{10, 10, 60, 30}, dialog.Handle(), 0));
    ASSERT_TRUE(right.CreateControl(L"BUTTON", L"", style, RECT{70, 10, 120, 30}, dialog.Handle(), 0));

    // RDW_UPDATENOW makes the button paint before the call returns, so the draw request has
    // arrived without a message loop running.
    RedrawWindow(right.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    ASSERT_FALSE(right.drawnItems.empty());
    for (HWND drawn : right.drawnItems) EXPECT_EQ(drawn, right.Handle());
    // Taken after the right button was redrawn, because the left one may already have been painted
    // when it was created.
    const size_t leftDraws = left.drawnItems.size();

    // BM_CLICK plays a press and a release on the button, and its parent gets BN_CLICKED before
    // SendMessageW returns.
    SendMessageW(right.Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(right.notifications, std::vector<UINT>{BN_CLICKED});
    EXPECT_TRUE(left.notifications.empty());
    EXPECT_EQ(left.drawnItems.size(), leftDraws);  // pressing the right button redraws only that one
    // Not consumed by the button: the dialog's own handler runs after it, told which button it was.
    ASSERT_EQ(dialog.commands.size(), 1u);
    // BN_CLICKED is 0 and so is the identifier, which makes the whole wParam 0: the handle in the
    // next check is what names the button.
    EXPECT_EQ(dialog.commands[0].first, MAKEWPARAM(0, BN_CLICKED));
    EXPECT_EQ(dialog.commands[0].second, right.Handle());
}

// With LBS_OWNERDRAWVARIABLE the list box asks for a height for each row as it is added, not once
// at creation, so three rows give three measurements.
TEST_F(ReflectionTest, AListMeasuresItsOwnRowsAndAnswersItsBackgroundBrush) {
    TestList list;
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS;
    ASSERT_TRUE(list.CreateControl(L"LISTBOX", L"", style, RECT{10, 40, 200, 150}, dialog.Handle(), 1));
    for (const wchar_t* row : {L"A1", L"B2", L"C3"}) SendMessageW(list.Handle(), LB_ADDSTRING, 0, (LPARAM)row);

    EXPECT_EQ(list.measured, 3);
    // Proves that the 20 set in OnMeasureItem travelled back through the dialog to the list box.
    EXPECT_EQ(SendMessageW(list.Handle(), LB_GETITEMHEIGHT, 1, 0), 20);
    RedrawWindow(list.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    EXPECT_NE(std::find(list.colourMessages.begin(), list.colourMessages.end(), WM_CTLCOLORLISTBOX),
              list.colourMessages.end());

    // The dialog answers a list's colour question with the list's brush, and another control's with
    // the default one.
    HDC dc = GetDC(list.Handle());
    EXPECT_EQ(SendMessageW(dialog.Handle(), WM_CTLCOLORLISTBOX, (WPARAM)dc, (LPARAM)list.Handle()),
              (LRESULT)list.background.get());
    // A list box with no ChildControl object behind it. It is a child of the dialog, so TearDown
    // destroys it along with the dialog.
    HWND plain = CreateWindowExW(0, L"LISTBOX", L"", WS_CHILD | WS_VISIBLE, 210, 40, 80, 80, dialog.Handle(), nullptr,
                                 nullptr, nullptr);
    EXPECT_NE(SendMessageW(dialog.Handle(), WM_CTLCOLORLISTBOX, (WPARAM)dc, (LPARAM)plain),
              (LRESULT)list.background.get());
    ReleaseDC(list.Handle(), dc);
}

struct SelectionCase {
    bool consume;
    std::vector<UINT> parentSees;  // notification codes that reach the dialog's onCommand
};

// ReflectionTest is already a googletest fixture, so the parameter comes from WithParamInterface;
// deriving from TestWithParam as well would bring in a second Test base.
class ListSelectionTest : public ReflectionTest, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(ListSelectionTest, SelectionChangeAndDoubleClickReachTheListFirst) {
    TestList list;
    list.consume = GetParam().consume;
    const DWORD style = WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS;
    ASSERT_TRUE(list.CreateControl(L"LISTBOX", L"", style, RECT{10, 40, 200, 150}, dialog.Handle(), 1));
    for (const wchar_t* row : {L"A1", L"B2", L"C3"}) SendMessageW(list.Handle(), LB_ADDSTRING, 0, (LPARAM)row);

    // A click on the second row (rows are 20 high), then a double click on the third.
    SendMessageW(list.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 25));
    SendMessageW(list.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 25));
    EXPECT_EQ(SendMessageW(list.Handle(), LB_GETCURSEL, 0, 0), 1);
    // A double click arrives as press, release, double-click message, release. The first press
    // moves the selection from row 1 to row 2 (45 / 20 = 2), which gives the second LBN_SELCHANGE,
    // and the double-click message gives LBN_DBLCLK.
    SendMessageW(list.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 45));
    SendMessageW(list.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 45));
    SendMessageW(list.Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 45));
    SendMessageW(list.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 45));

    const std::vector<UINT> expected{LBN_SELCHANGE, LBN_SELCHANGE, LBN_DBLCLK};
    EXPECT_EQ(list.notifications, expected);
    std::vector<UINT> parentSaw;
    // Every command must come from the list, but just the two selection codes are compared,
    // because focus notifications pass through as well. The high word of wParam is the
    // notification code, the low word the identifier.
    for (const auto& [wParam, control] : dialog.commands) {
        EXPECT_EQ(control, list.Handle());
        if (HIWORD(wParam) == LBN_SELCHANGE || HIWORD(wParam) == LBN_DBLCLK) parentSaw.push_back(HIWORD(wParam));
    }
    EXPECT_EQ(parentSaw, GetParam().parentSees);
    // Identifier 1 is IDOK's: a list's notifications must not end the dialog as Enter does.
    EXPECT_TRUE(IsWindowVisible(dialog.Handle()));
}

// The list records the same three codes in both cases; what differs is whether the dialog gets
// none of them or all three, in the same order.
INSTANTIATE_TEST_SUITE_P(Consuming, ListSelectionTest,
                         ::testing::Values(SelectionCase{true, {}},
                                           SelectionCase{false, {LBN_SELCHANGE, LBN_SELCHANGE, LBN_DBLCLK}}));

// The count taken first already includes the dialog's own window. If it is 1, it rises to 2 with
// the button and must fall to 0 once the dialog is destroyed, since Windows destroys the child
// window along with its parent.
TEST_F(ReflectionTest, AControlDestroyedWithItsParentLeavesItsObjectWithoutAWindow) {
    const long windowsBefore = UniqueWindow::live();
    TestButton button;
    ASSERT_TRUE(button.CreateControl(L"BUTTON", L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, RECT{0, 0, 10, 10},
                                     dialog.Handle(), 0));
    // The way from a window handle back to its object, which reflection depends on.
    EXPECT_EQ(ChildControl::FromHandle(button.Handle()), &button);
    EXPECT_EQ(UniqueWindow::live(), windowsBefore + 1);
    dialog.DestroyWindow();
    EXPECT_EQ(button.Handle(), nullptr);
    EXPECT_EQ(dialog.Handle(), nullptr);
    EXPECT_EQ(UniqueWindow::live(), windowsBefore - 1);  // the dialog's window went too
}

// --- Modal loop --------------------------------------------------------------------------------

struct OwnerCase {
    // Becomes the suffix of the test's name, so it may hold letters and digits but no spaces.
    const char* name;
    bool ownerAsParent;   // the owner given as parent; otherwise found as the application's main window
    // Read only when ownerAsParent is set.
    bool parentIsAChild;  // the parent given is a child of the owner (a page asks)
    bool ownerDisabledBefore;
};

class ModalOwnerTest : public ::testing::TestWithParam<OwnerCase> {};

// The modal dialog's owner must come out as the same top-level window whether it is given
// directly, through one of its child dialogs, or not at all, in which case the application's main
// window stands in. Its enabled state afterwards must be the one it had before.
TEST_P(ModalOwnerTest, TheOwnerIsDisabledWhileTheLoopRunsAndComesBackAsItWas) {
    const OwnerCase& scenario = GetParam();
    const auto ownerTemplate = DialogTemplateBuilder(WS_POPUP | WS_VISIBLE | WS_CAPTION, 200, 120);
    const auto childTemplate = DialogTemplateBuilder(WS_CHILD | WS_VISIBLE | DS_CONTROL, 100, 60);
    const auto modalTemplate = popupTemplate();
    Application application(u"Test");
    TestDialog owner(ownerTemplate.get());
    TestDialog child(childTemplate.get());
    ASSERT_TRUE(owner.Create(nullptr));
    ASSERT_TRUE(child.Create(owner.Handle()));
    if (scenario.ownerDisabledBefore) EnableWindow(owner.Handle(), FALSE);
    HWND parent = nullptr;
    if (scenario.ownerAsParent) {
        // With the page as parent, the checks below still expect the owner: the top-level window
        // is the one to be disabled and to own the modal dialog.
        parent = scenario.parentIsAChild ? child.Handle() : owner.Handle();
    } else {
        application.SetMainWindow(&owner);
    }

    TestDialog modal(modalTemplate.get(), parent);
    // Starts at the value that fails the test, so a step that never ran cannot pass for a disabled
    // owner.
    bool ownerEnabledDuring = true;
    HWND ownerSeen = nullptr;
    // The look at the owner is put off to a posted step, so that it happens inside the running
    // loop and not during initialisation.
    modal.init = [](TestDialog& self) { PostMessageW(self.Handle(), WM_TEST_STEP, 0, 0); };
    modal.step = [&](TestDialog& self) {
        ownerEnabledDuring = IsWindowEnabled(owner.Handle());
        ownerSeen = GetWindow(self.Handle(), GW_OWNER);
        self.EndDialog(42);
    };

    EXPECT_EQ(modal.DoModal(), 42);
    EXPECT_FALSE(ownerEnabledDuring);
    EXPECT_EQ(ownerSeen, owner.Handle());
    // In the AlreadyDisabled case the owner must still be disabled here: enabling it regardless
    // would undo a state that DoModal did not set.
    EXPECT_EQ(IsWindowEnabled(owner.Handle()) != FALSE, !scenario.ownerDisabledBefore);
    EXPECT_EQ(modal.destroyCalls, 1);
    EXPECT_EQ(modal.Handle(), nullptr);
    owner.DestroyWindow();
    drainQueue();
}

INSTANTIATE_TEST_SUITE_P(Owners, ModalOwnerTest,
                         ::testing::Values(OwnerCase{"Parent", true, false, false},
                                           OwnerCase{"PageAsParent", true, true, false},
                                           OwnerCase{"MainWindow", false, false, false},
                                           OwnerCase{"AlreadyDisabled", true, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// PM_NOREMOVE leaves the quit in the queue, so the loop that is due to meet it still can.
bool quitPending() {
    MSG message;
    return PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE;
}

// The quit is posted during initialisation, so it is already waiting when the loop starts. DoModal
// must destroy its window, return -1 and put the quit back with its exit code 7, so that a loop
// further out ends too.
TEST(ModalLoopTest, ALoopThatMeetsAQuitEndsAndPostsItAgain) {
    const auto dialogTemplate = popupTemplate();
    TestDialog dialog(dialogTemplate.get());
    dialog.init = [](TestDialog&) { PostQuitMessage(7); };
    EXPECT_EQ(dialog.DoModal(), -1);
    EXPECT_EQ(dialog.Handle(), nullptr);
    MSG message;
    ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(message.wParam, 7u);
    drainQueue();
}

// A window that cannot be made is told apart from a loop that met a quit: the caller can say why there is no
// window instead of ending as if all went well.
TEST(ModalLoopTest, AWindowThatCannotBeMadeLeavesItsCreationError) {
    Dialog missing(0x7FFF);  // no such template among the resources
    // A loop ended by a quit returns -1 as well, so the result alone cannot tell the two apart;
    // CreationError can.
    EXPECT_EQ(missing.DoModal(), -1);
    EXPECT_TRUE(missing.CreationError().has_value());

    const auto dialogTemplate = popupTemplate();
    TestDialog made(dialogTemplate.get());
    // Ends the dialog before its loop has begun, and DoModal must still return the value given
    // here.
    made.init = [](TestDialog& self) { self.EndDialog(IDOK); };
    EXPECT_EQ(made.DoModal(), IDOK);
    EXPECT_FALSE(made.CreationError().has_value());
    drainQueue();
}

// The quit makes two hops: the inner loop meets it, returns -1 and posts it again, then the outer
// loop does the same. Afterwards it must still be in the queue with exit code 7.
TEST(ModalLoopTest, ANestedLoopPassesTheQuitItMetOnToTheLoopOutside) {
    const auto dialogTemplate = popupTemplate();
    TestDialog outer(dialogTemplate.get());
    TestDialog inner(dialogTemplate.get());
    INT_PTR innerResult = 0;
    outer.init = [](TestDialog& self) { PostMessageW(self.Handle(), WM_TEST_STEP, 0, 0); };
    outer.step = [&](TestDialog& self) {
        innerResult = inner.DoModal();
        // Without the quit the outer loop would wait for ever: end it here, and fail below.
        if (!quitPending()) self.EndDialog(99);
    };
    inner.init = [](TestDialog&) { PostQuitMessage(7); };

    EXPECT_EQ(outer.DoModal(), -1);
    EXPECT_EQ(innerResult, -1);
    EXPECT_EQ(outer.Handle(), nullptr);
    MSG message;
    ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(message.wParam, 7u);
    drainQueue();
}

TEST(ModalLoopTest, EnterAndEscapeEndTheDialogWithOkAndCancelAndACloseWithCancel) {
    const auto dialogTemplate = popupTemplate().control(L"EDIT", 10, WS_CHILD | WS_VISIBLE, 5, 5, 80, 12);
    // The 99 that the fallback step passes to EndDialog is none of the expected results, so a key
    // that did nothing shows up as a mismatch.
    const struct {
        UINT message;
        WPARAM key;
        INT_PTR result;
    } cases[] = {{WM_KEYDOWN, VK_RETURN, IDOK}, {WM_KEYDOWN, VK_ESCAPE, IDCANCEL}, {WM_CLOSE, 0, IDCANCEL}};
    for (const auto& item : cases) {
        TestDialog dialog(dialogTemplate.get());
        dialog.init = [&](TestDialog& self) {
            // Keys are posted to the edit, where they would arrive with the focus on it, so the
            // loop has to recognise them for a child control. WM_CLOSE is addressed to the dialog
            // itself.
            HWND target = item.message == WM_CLOSE ? self.Handle() : GetDlgItem(self.Handle(), 10);
            PostMessageW(target, item.message, item.key, 0);
            // Comes after the key: ends a dialog that the key left open, which then fails below.
            PostMessageW(self.Handle(), WM_TEST_STEP, 0, 0);
        };
        dialog.step = [](TestDialog& self) { self.EndDialog(99); };
        EXPECT_EQ(dialog.DoModal(), item.result) << item.message << " " << item.key;
        drainQueue();
    }
}

struct PlacementCase {
    const char* name;
    bool move;    // the dialog moves itself during its initialisation
    bool resize;  // the dialog changes its size during its initialisation
};

class ModalPlacementTest : public ::testing::TestWithParam<PlacementCase> {};

// Centring must use the size the dialog has after its initialisation, and must leave alone a
// dialog that chose its own position. A change of size by itself does not count as a move.
TEST_P(ModalPlacementTest, ADialogThatDidNotMoveDuringInitialisationIsCentredInTheWorkArea) {
    const PlacementCase& scenario = GetParam();
    const auto dialogTemplate = popupTemplate();
    TestDialog dialog(dialogTemplate.get());
    RECT shown{};
    dialog.init = [&](TestDialog& self) {
        if (scenario.move) SetWindowPos(self.Handle(), nullptr, 13, 17, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        // An odd size cannot always be centred exactly. In a work area 1920 wide, a width of 301
        // leaves 1619, which splits into 809 and 810; the checks below therefore allow a
        // difference of 1.
        if (scenario.resize) SetWindowPos(self.Handle(), nullptr, 0, 0, 301, 203, SWP_NOMOVE | SWP_NOZORDER);
        PostMessageW(self.Handle(), WM_TEST_STEP, 0, 0);
    };
    dialog.step = [&](TestDialog& self) {
        // Measured in a posted step, after initialisation has finished and the loop is running, so
        // the rectangle includes whatever placement DoModal made.
        GetWindowRect(self.Handle(), &shown);
        self.EndDialog(IDOK);
    };
    ASSERT_EQ(dialog.DoModal(), IDOK);
    drainQueue();

    if (scenario.resize) {
        EXPECT_EQ(shown.right - shown.left, 301);
        EXPECT_EQ(shown.bottom - shown.top, 203);
    }
    if (scenario.move) {
        EXPECT_EQ(shown.left, 13);
        EXPECT_EQ(shown.top, 17);
        // A dialog that moved itself is done here, as the centring checks do not apply to it.
        return;
    }
    MONITORINFO monitor{};
    // GetMonitorInfoW fails unless the size is filled in beforehand.
    monitor.cbSize = sizeof monitor;
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromRect(&shown, MONITOR_DEFAULTTONEAREST), &monitor));
    const RECT& area = monitor.rcWork;
    // Centred: equal room on either side, give or take the odd pixel.
    EXPECT_LE(std::abs((shown.left - area.left) - (area.right - shown.right)), 1);
    EXPECT_LE(std::abs((shown.top - area.top) - (area.bottom - shown.bottom)), 1);
}

INSTANTIATE_TEST_SUITE_P(Placements, ModalPlacementTest,
                         ::testing::Values(PlacementCase{"Untouched", false, false},
                                           PlacementCase{"Resized", false, true}, PlacementCase{"Moved", true, false},
                                           PlacementCase{"MovedAndResized", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Application ---------------------------------------------------------------------------------

TEST(ApplicationTest, RunCallsTheHooksInOrderAndAnswersTheShutDownResult) {
    // Answers false from InitInstance in the first round, so Run skips its loop but must still
    // call ExitInstance. In the second round a quit is already waiting when the loop begins, so it
    // ends at once.
    struct Recording : Application {
        bool loop = false;
        std::vector<std::string> calls;
        bool InitInstance() override {
            calls.push_back("start");
            if (loop) PostQuitMessage(9);
            return loop;
        }
        int ExitInstance() override {
            calls.push_back("finish");
            // Adding 100 shows that Run returns this hook's answer: the base class gives the
            // quit's code, so 9 becomes 109, and 0 without a loop becomes 100.
            return Application::ExitInstance() + 100;
        }
    };
    for (bool loop : {false, true}) {
        Recording application;
        application.loop = loop;
        EXPECT_EQ(Application::Current(), &application);
        EXPECT_EQ(application.Run(), loop ? 109 : 100);
        EXPECT_EQ(application.calls, (std::vector<std::string>{"start", "finish"}));
    }
    // Each application was registered as the current one while it existed; its destructor must
    // have cleared that again.
    EXPECT_EQ(Application::Current(), nullptr);
}

TEST(ApplicationTest, TheProgramNameIsTheExecutablesWithoutAnotherGiven) {
    // Holds as long as the test executable is called unit_tests; renaming the build target breaks
    // this line.
    EXPECT_EQ(Application().ProgramName(), u"unit_tests");
    EXPECT_EQ(Application(u"QuelmPair").ProgramName(), u"QuelmPair");
}

TEST(ApplicationTest, TheMessageBoxIsCaptionedWithTheProgramNameAndOwnedByTheMainWindow) {
    const auto mainTemplate = DialogTemplateBuilder(WS_POPUP | WS_VISIBLE | WS_CAPTION, 200, 120);
    Application application(u"QuelmPair");
    TestDialog main(mainTemplate.get());
    ASSERT_TRUE(main.Create(nullptr));
    application.SetMainWindow(&main);

    // The box's own loop delivers this step, while the box is open.
    std::wstring caption, text;
    HWND owner = nullptr;
    // Starts as true, the value that fails, so the test cannot pass without the step having run.
    bool mainEnabled = true;
    main.step = [&](TestDialog& self) {
        // GetLastActivePopup returns the window itself when it has no popup, so the next check
        // proves that the box is really open.
        HWND box = GetLastActivePopup(self.Handle());
        ASSERT_NE(box, self.Handle());
        caption = textOf(box);
        owner = GetWindow(box, GW_OWNER);
        mainEnabled = IsWindowEnabled(self.Handle());
        // Presses OK by posting the command the button would send. Without it the box would stay
        // open and ShowMessageBox would not return.
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    };
    // Has to be posted before the box is opened, because ShowMessageBox blocks until the box is
    // closed.
    PostMessageW(main.Handle(), WM_TEST_STEP, 0, 0);
    EXPECT_EQ(application.ShowMessageBox(u"Load file failed!", MB_OK), IDOK);
    EXPECT_EQ(caption, L"QuelmPair");
    EXPECT_EQ(owner, main.Handle());
    EXPECT_FALSE(mainEnabled);
    main.DestroyWindow();
    drainQueue();
}

}  // namespace
