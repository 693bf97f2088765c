#include "framework/ChildControl.h"

#include <commctrl.h>

namespace {

// The object behind a window travels with the window as a property, found again from any handle.
constexpr wchar_t objectProperty[] = L"QuelmChildControl";

}  // namespace

ChildControl::~ChildControl() {
    // Unbound first: destroying the window must not call back into a half-destroyed object.
    if (window) unbind(window.get());
}

ChildControl* ChildControl::fromHandle(HWND window) {
    return window ? static_cast<ChildControl*>(GetPropW(window, objectProperty)) : nullptr;
}

bool ChildControl::create(const wchar_t* windowClass, const wchar_t* text, DWORD style, const RECT& rect, HWND parent,
                          int id) {
    if (window) return false;
    HWND made = CreateWindowExW(0, windowClass, text, style, rect.left, rect.top, rect.right - rect.left,
                                rect.bottom - rect.top, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                GetModuleHandleW(nullptr), nullptr);
    if (!made) return false;
    if (attach(made)) return true;
    DestroyWindow(made);
    return false;
}

bool ChildControl::attach(HWND control) {
    // A window serves one object: a second subclass with our procedure would replace the first's.
    if (window || !control || fromHandle(control)) return false;
    if (!SetWindowSubclass(control, subclassProc, 0, reinterpret_cast<DWORD_PTR>(this))) return false;
    SetPropW(control, objectProperty, this);
    window.reset(control);
    onAttached();
    return true;
}

void ChildControl::unbind(HWND bound) {
    RemoveWindowSubclass(bound, subclassProc, 0);
    RemovePropW(bound, objectProperty);
}

LRESULT ChildControl::windowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return defaultProc(message, wParam, lParam);
}

LRESULT ChildControl::defaultProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefSubclassProc(handle(), message, wParam, lParam);
}

LRESULT CALLBACK ChildControl::subclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                            DWORD_PTR object) {
    auto* control = reinterpret_cast<ChildControl*>(object);
    if (message == WM_NCDESTROY) {
        // Destroyed with its parent, or by anyone: the object lives on without a window.
        unbind(window);
        control->window.release();
        return DefSubclassProc(window, message, wParam, lParam);
    }
    return control->windowProc(message, wParam, lParam);
}
