#include "framework/ChildControl.h"

#include <commctrl.h>

#include "platform/win32/SystemErrorText.h"

namespace {

// The object behind a window travels with the window as a property, found again from any handle.
constexpr wchar_t objectProperty[] = L"QuelmChildControl";

}  // namespace

ChildControl::~ChildControl() {
    // Unbound first: destroying the window must not call back into a half-destroyed object.
    if (window) Unbind(window.get());
}

ChildControl* ChildControl::FromHandle(HWND window) {
    return window ? static_cast<ChildControl*>(GetPropW(window, objectProperty)) : nullptr;
}

bool ChildControl::CreateControl(const wchar_t* windowClass, const wchar_t* text, DWORD style, const RECT& rect,
                                 HWND parent, int id) {
    if (window) return false;
    HWND made = CreateWindowExW(0, windowClass, text, style, rect.left, rect.top, rect.right - rect.left,
                                rect.bottom - rect.top, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                GetModuleHandleW(nullptr), nullptr);
    if (!made) {
        ReportFailure(u"CreateWindowExW", GetLastError());
        return false;
    }
    if (Attach(made)) return true;
    ::DestroyWindow(made);
    return false;
}

bool ChildControl::Attach(HWND control) {
    // A window serves one object: a second subclass with our procedure would replace the first's.
    if (window || !control || FromHandle(control)) return false;
    if (!SetWindowSubclass(control, SubclassProc, 0, reinterpret_cast<DWORD_PTR>(this))) {
        ReportFailure(u"SetWindowSubclass (control)", GetLastError());
        return false;
    }
    SetPropW(control, objectProperty, this);
    window.reset(control);
    OnAttached();
    return true;
}

void ChildControl::Unbind(HWND bound) {
    RemoveWindowSubclass(bound, SubclassProc, 0);
    RemovePropW(bound, objectProperty);
}

LRESULT ChildControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefaultProc(message, wParam, lParam);
}

LRESULT ChildControl::DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefSubclassProc(Handle(), message, wParam, lParam);
}

LRESULT CALLBACK ChildControl::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                            DWORD_PTR object) {
    auto* control = reinterpret_cast<ChildControl*>(object);
    if (message == WM_NCDESTROY) {
        // Destroyed with its parent, or by anyone: the object lives on without a window.
        Unbind(window);
        control->window.release();
        return DefSubclassProc(window, message, wParam, lParam);
    }
    return control->WindowProc(message, wParam, lParam);
}
