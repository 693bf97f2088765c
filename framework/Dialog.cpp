#include "framework/Dialog.h"

#include <commctrl.h>

#include <algorithm>

#include "framework/Application.h"
#include "framework/ChildControl.h"

namespace {

// The object behind a window travels with the window as a property, found again from any handle.
constexpr wchar_t objectProperty[] = L"QuelmDialog";

bool isChild(HWND window) { return (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) != 0; }
}  // namespace

Dialog::Dialog(int templateId, HWND parent) : templateId(templateId), parent(parent) {}

Dialog::Dialog(const DLGTEMPLATE* memoryTemplate, HWND parent) : memoryTemplate(memoryTemplate), parent(parent) {}

Dialog::~Dialog() {
    // Unbound first: destroying the window must not call back into a half-destroyed object.
    if (window) unbind(window.get());
}

Dialog* Dialog::fromHandle(HWND window) {
    return window ? static_cast<Dialog*>(GetPropW(window, objectProperty)) : nullptr;
}

HWND Dialog::make(HWND owner) {
    const HINSTANCE module = GetModuleHandleW(nullptr);
    const auto self = reinterpret_cast<LPARAM>(this);
    if (memoryTemplate) return CreateDialogIndirectParamW(module, memoryTemplate, owner, dialogProc, self);
    return CreateDialogParamW(module, MAKEINTRESOURCEW(templateId), owner, dialogProc, self);
}

INT_PTR Dialog::runModal() {
    if (window) return -1;
    HWND owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
    if (!owner) {
        if (const Application* application = Application::current()) owner = application->defaultOwner();
    }
    // An owner that is disabled already (by a modal window under this one) stays so afterwards.
    const bool disableOwner = owner && IsWindowEnabled(owner);
    if (disableOwner) EnableWindow(owner, FALSE);

    modal = true;
    ending = false;
    result = -1;
    if (make(owner) && !ending) {
        if (!IsWindowVisible(handle())) ShowWindow(handle(), SW_SHOWNORMAL);
        MSG message;
        while (!ending) {
            const BOOL got = GetMessageW(&message, nullptr, 0, 0);
            if (got == 0) {
                // The quit is meant for the program's outermost loop: this one only ends.
                PostQuitMessage(static_cast<int>(message.wParam));
                result = -1;
                break;
            }
            if (got == -1) {
                result = -1;
                break;
            }
            if (!preTranslateTree(message)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
    }

    // The owner is enabled before this window goes, so that the system hands activation back to it
    // rather than to another program's window.
    if (disableOwner) EnableWindow(owner, TRUE);
    if (window) destroyWindow();
    modal = false;
    return result;
}

void Dialog::endDialog(INT_PTR value) {
    result = value;
    ending = true;
    if (!modal && window) ShowWindow(handle(), SW_HIDE);
}

bool Dialog::create(HWND parentWindow) {
    if (window) return false;
    parent = parentWindow;
    modal = false;
    ending = false;
    return make(parentWindow) != nullptr;
}

void Dialog::destroyWindow() { window.reset(); }

bool Dialog::preTranslateTree(MSG& message) {
    for (HWND target = message.hwnd; target;) {
        if (Dialog* dialog = fromHandle(target); dialog && dialog->preTranslateMessage(message)) return true;
        if (!isChild(target)) break;
        target = GetParent(target);
    }
    return false;
}

bool Dialog::onCommand(WPARAM wParam, LPARAM) {
    const UINT id = LOWORD(wParam);
    // BN_CLICKED (0) is also the code of the dialog manager's Enter and Escape. Other codes are a
    // control's own notifications: a list box with identifier 1 (IDOK) sends those too.
    if ((id == IDOK || id == IDCANCEL) && HIWORD(wParam) == BN_CLICKED) {
        endDialog(id);
        return true;
    }
    return false;
}

bool Dialog::preTranslateMessage(MSG& message) {
    if (message.message < WM_KEYFIRST || message.message > WM_KEYLAST) return false;
    // Only the top-level dialog: it also walks into child dialogs marked WS_EX_CONTROLPARENT, and a
    // page's own dialog manager would take Enter and Escape as its own IDOK and IDCANCEL.
    if (!window || isChild(handle())) return false;
    return IsDialogMessageW(handle(), &message) != FALSE;
}

LRESULT Dialog::windowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND: {
            // A control's notification reaches the control first; one it consumes stops there.
            ChildControl* control = lParam ? ChildControl::fromHandle(reinterpret_cast<HWND>(lParam)) : nullptr;
            if (control && control->onNotify(HIWORD(wParam))) return 0;
            if (onCommand(wParam, lParam)) return 0;
            break;
        }
        case WM_DRAWITEM: {
            auto& item = *reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
            if (item.CtlType == ODT_MENU) break;
            if (ChildControl* control = ChildControl::fromHandle(item.hwndItem); control && control->onDrawItem(item)) {
                return TRUE;
            }
            break;
        }
        case WM_MEASUREITEM: {
            auto& item = *reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            if (item.CtlType != ODT_MENU && reflectMeasureItem(item)) return TRUE;
            break;
        }
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
            if (ChildControl* control = ChildControl::fromHandle(reinterpret_cast<HWND>(lParam))) {
                if (HBRUSH brush = control->onColor(message, reinterpret_cast<HDC>(wParam))) {
                    return reinterpret_cast<LRESULT>(brush);
                }
            }
            break;
        case WM_CLOSE:
            if (modal) {
                endDialog(IDCANCEL);
                return 0;
            }
            break;
    }
    return defaultProc(message, wParam, lParam);
}

// WM_MEASUREITEM names its control by identifier alone, and identifiers may be shared (0 for every
// button), so each bound child with that identifier is asked in turn.
bool Dialog::reflectMeasureItem(MEASUREITEMSTRUCT& item) {
    for (HWND child = GetWindow(handle(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (static_cast<UINT>(GetDlgCtrlID(child)) != item.CtlID) continue;
        if (ChildControl* control = ChildControl::fromHandle(child); control && control->onMeasureItem(item)) {
            return true;
        }
    }
    return false;
}

LRESULT Dialog::defaultProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefSubclassProc(handle(), message, wParam, lParam);
}

void Dialog::bind(HWND made) {
    window.reset(made);
    SetPropW(made, objectProperty, this);
    SetWindowSubclass(made, subclassProc, 0, reinterpret_cast<DWORD_PTR>(this));
}

void Dialog::unbind(HWND bound) {
    RemoveWindowSubclass(bound, subclassProc, 0);
    RemovePropW(bound, objectProperty);
}

void Dialog::centreInWorkArea() {
    HWND self = handle();
    HWND reference = GetWindow(self, GW_OWNER);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromWindow(reference ? reference : self, MONITOR_DEFAULTTONEAREST), &monitor)) {
        return;
    }
    RECT frame{};
    GetWindowRect(self, &frame);
    const RECT& area = monitor.rcWork;
    // A window larger than the area keeps its top-left corner inside it.
    const int x = std::max(area.left, area.left + ((area.right - area.left) - (frame.right - frame.left)) / 2);
    const int y = std::max(area.top, area.top + ((area.bottom - area.top) - (frame.bottom - frame.top)) / 2);
    SetWindowPos(self, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK Dialog::dialogProc(HWND window, UINT message, WPARAM, LPARAM lParam) {
    // Everything after WM_INITDIALOG goes through subclassProc; this procedure answers "not handled"
    // to the dialog manager's calls, which are then its default processing.
    if (message != WM_INITDIALOG) return FALSE;
    auto* dialog = reinterpret_cast<Dialog*>(lParam);
    if (!dialog) return TRUE;
    dialog->bind(window);
    RECT before{};
    GetWindowRect(window, &before);
    const bool setFocus = dialog->onInitDialog();
    if (dialog->modal && IsWindow(window) && !isChild(window)) {
        RECT after{};
        GetWindowRect(window, &after);
        // A dialog that placed itself keeps its place; one that only changed its size is centred.
        if (after.left == before.left && after.top == before.top) dialog->centreInWorkArea();
    }
    return setFocus;
}

LRESULT CALLBACK Dialog::subclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                      DWORD_PTR object) {
    auto* dialog = reinterpret_cast<Dialog*>(object);
    if (message == WM_NCDESTROY) {
        unbind(window);
        dialog->window.release();
        dialog->ending = true;
        return DefSubclassProc(window, message, wParam, lParam);
    }
    return dialog->windowProc(message, wParam, lParam);
}
