#include "framework/Dialog.h"

#include <commctrl.h>

#include <algorithm>

#include "framework/Application.h"
#include "framework/ChildControl.h"
#include "platform/win32/SystemErrorText.h"

namespace {

// The object behind a window travels with the window as a property, found again from any handle.
constexpr wchar_t objectProperty[] = L"QuelmDialog";

bool isChild(HWND window) { return (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) != 0; }
}  // namespace

Dialog::Dialog(int templateId, HWND parent) : templateId(templateId), parent(parent) {}

Dialog::Dialog(const DLGTEMPLATE* memoryTemplate, HWND parent) : memoryTemplate(memoryTemplate), parent(parent) {}

Dialog::~Dialog() {
    // Unbound first: destroying the window must not call back into a half-destroyed object.
    if (window) Unbind(window.get());
}

Dialog* Dialog::FromHandle(HWND window) {
    return window ? static_cast<Dialog*>(GetPropW(window, objectProperty)) : nullptr;
}

HWND Dialog::Make(HWND owner) {
    const HINSTANCE module = GetModuleHandleW(nullptr);
    const auto self = reinterpret_cast<LPARAM>(this);
    const HWND made = memoryTemplate
                          ? CreateDialogIndirectParamW(module, memoryTemplate, owner, DialogProc, self)
                          : CreateDialogParamW(module, MAKEINTRESOURCEW(templateId), owner, DialogProc, self);
    creationError.reset();
    if (!made) {
        creationError = GetLastError();
        ReportFailure(u"CreateDialogParamW", *creationError);
    }
    return made;
}

INT_PTR Dialog::DoModal() {
    if (window) return -1;
    HWND owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
    if (!owner) {
        if (const Application* application = Application::Current()) owner = application->DefaultOwner();
    }
    // An owner that is disabled already (by a modal window under this one) stays so afterwards.
    const bool disableOwner = owner && IsWindowEnabled(owner);
    if (disableOwner) EnableWindow(owner, FALSE);

    modal = true;
    ending = false;
    result = -1;
    if (Make(owner) && !ending) {
        if (!IsWindowVisible(Handle())) ShowWindow(Handle(), SW_SHOWNORMAL);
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
                ReportFailure(u"GetMessageW", GetLastError());
                result = -1;
                break;
            }
            if (!PreTranslateTree(message)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
    }

    // The owner is enabled before this window goes, so that the system hands activation back to it
    // rather than to another program's window.
    if (disableOwner) EnableWindow(owner, TRUE);
    if (window) DestroyWindow();
    modal = false;
    return result;
}

void Dialog::EndDialog(INT_PTR value) {
    result = value;
    ending = true;
    if (!modal && window) ShowWindow(Handle(), SW_HIDE);
}

bool Dialog::Create(HWND parentWindow) {
    if (window) return false;
    parent = parentWindow;
    modal = false;
    ending = false;
    return Make(parentWindow) != nullptr;
}

void Dialog::DestroyWindow() { window.reset(); }

bool Dialog::PreTranslateTree(MSG& message) {
    for (HWND target = message.hwnd; target;) {
        if (Dialog* dialog = FromHandle(target); dialog && dialog->PreTranslateMessage(message)) return true;
        if (!isChild(target)) break;
        target = GetParent(target);
    }
    return false;
}

bool Dialog::OnCommand(WPARAM wParam, LPARAM) {
    const UINT id = LOWORD(wParam);
    // BN_CLICKED (0) is also the code of the dialog manager's Enter and Escape. Other codes are a
    // control's own notifications: a list box with identifier 1 (IDOK) sends those too.
    if ((id == IDOK || id == IDCANCEL) && HIWORD(wParam) == BN_CLICKED) {
        EndDialog(id);
        return true;
    }
    return false;
}

bool Dialog::PreTranslateMessage(MSG& message) {
    if (message.message < WM_KEYFIRST || message.message > WM_KEYLAST) return false;
    // Only the top-level dialog: it also walks into child dialogs marked WS_EX_CONTROLPARENT, and a
    // page's own dialog manager would take Enter and Escape as its own IDOK and IDCANCEL.
    if (!window || isChild(Handle())) return false;
    return IsDialogMessageW(Handle(), &message) != FALSE;
}

LRESULT Dialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND: {
            // A control's notification reaches the control first; one it consumes stops there.
            ChildControl* control = lParam ? ChildControl::FromHandle(reinterpret_cast<HWND>(lParam)) : nullptr;
            if (control && control->OnNotify(HIWORD(wParam))) return 0;
            if (OnCommand(wParam, lParam)) return 0;
            break;
        }
        case WM_DRAWITEM: {
            auto& item = *reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
            if (item.CtlType == ODT_MENU) break;
            if (ChildControl* control = ChildControl::FromHandle(item.hwndItem); control && control->OnDrawItem(item)) {
                return TRUE;
            }
            break;
        }
        case WM_MEASUREITEM: {
            auto& item = *reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            if (item.CtlType != ODT_MENU && ReflectMeasureItem(item)) return TRUE;
            break;
        }
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
            if (ChildControl* control = ChildControl::FromHandle(reinterpret_cast<HWND>(lParam))) {
                if (HBRUSH brush = control->OnColor(message, reinterpret_cast<HDC>(wParam))) {
                    return reinterpret_cast<LRESULT>(brush);
                }
            }
            break;
        case WM_CLOSE:
            if (modal) {
                EndDialog(IDCANCEL);
                return 0;
            }
            break;
    }
    return DefaultProc(message, wParam, lParam);
}

// WM_MEASUREITEM names its control by identifier alone, and identifiers may be shared (0 for every
// button), so each bound child with that identifier is asked in turn.
bool Dialog::ReflectMeasureItem(MEASUREITEMSTRUCT& item) {
    for (HWND child = GetWindow(Handle(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (static_cast<UINT>(GetDlgCtrlID(child)) != item.CtlID) continue;
        if (ChildControl* control = ChildControl::FromHandle(child); control && control->OnMeasureItem(item)) {
            return true;
        }
    }
    return false;
}

LRESULT Dialog::DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefSubclassProc(Handle(), message, wParam, lParam);
}

bool Dialog::Bind(HWND made) {
    if (!SetWindowSubclass(made, SubclassProc, 0, reinterpret_cast<DWORD_PTR>(this))) {
        ReportFailure(u"SetWindowSubclass (dialog)", GetLastError());
        return false;
    }
    window.reset(made);
    SetPropW(made, objectProperty, this);
    return true;
}

void Dialog::Unbind(HWND bound) {
    RemoveWindowSubclass(bound, SubclassProc, 0);
    RemovePropW(bound, objectProperty);
}

void Dialog::CentreInWorkArea() {
    HWND self = Handle();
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

INT_PTR CALLBACK Dialog::DialogProc(HWND window, UINT message, WPARAM, LPARAM lParam) {
    // Everything after WM_INITDIALOG goes through SubclassProc; this procedure answers "not handled"
    // to the dialog manager's calls, which are then its default processing.
    if (message != WM_INITDIALOG) return FALSE;
    auto* dialog = reinterpret_cast<Dialog*>(lParam);
    if (!dialog) return TRUE;
    if (!dialog->Bind(window)) {
        // A window the object cannot hear would run without it: it goes, and its creation fails.
        ::DestroyWindow(window);
        return FALSE;
    }
    RECT before{};
    GetWindowRect(window, &before);
    const bool setFocus = dialog->OnInitDialog();
    if (dialog->modal && IsWindow(window) && !isChild(window)) {
        RECT after{};
        GetWindowRect(window, &after);
        // A dialog that placed itself keeps its place; one that only changed its size is centred.
        if (after.left == before.left && after.top == before.top) dialog->CentreInWorkArea();
    }
    return setFocus;
}

LRESULT CALLBACK Dialog::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                      DWORD_PTR object) {
    auto* dialog = reinterpret_cast<Dialog*>(object);
    if (message == WM_NCDESTROY) {
        Unbind(window);
        dialog->window.release();
        dialog->ending = true;
        return DefSubclassProc(window, message, wParam, lParam);
    }
    return dialog->WindowProc(message, wParam, lParam);
}
