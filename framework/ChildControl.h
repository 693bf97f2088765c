// A control window (a system button, list box, ...) with an object of ours behind it: its messages
// pass through WindowProc first (subclassing, the object as reference data), and the notifications it
// sends its parent dialog come back to it (reflection): owner drawing, measuring, colours and
// WM_COMMAND notifications. A notification it does not consume goes on to the parent's handlers.
#pragma once

#include <windows.h>

#include "platform/win32/Handles.h"

class ChildControl {
public:
    ChildControl() = default;
    // Destroys the window, if it still exists, without calling back into the object.
    virtual ~ChildControl();
    ChildControl(const ChildControl&) = delete;
    ChildControl& operator=(const ChildControl&) = delete;

    HWND Handle() const { return window.get(); }
    // The control object bound to a window, or null.
    static ChildControl* FromHandle(HWND window);

    // Creates a control of a system window class (L"BUTTON", L"LISTBOX", ...) at a rectangle of the
    // parent's client area, and binds it; false when the window could not be made.
    bool CreateControl(const wchar_t* windowClass, const wchar_t* text, DWORD style, const RECT& rect, HWND parent,
                       int id);
    // Binds an existing control, such as one from a dialog template, which this object then owns.
    bool Attach(HWND control);

protected:
    // Runs once the object is bound, before the owner goes on: the place for a control's settings
    // that must hold from its creation (styles, colours, sizes).
    virtual void OnAttached() {}
    // Every message of the window; the base passes it on to the control's own procedure.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam);

    // Reflected from the parent. Each answers whether it consumed the message; one not consumed
    // goes on to the parent's own handling.
    virtual bool OnDrawItem(DRAWITEMSTRUCT&) { return false; }
    virtual bool OnMeasureItem(MEASUREITEMSTRUCT&) { return false; }
    // WM_CTLCOLOR*: the brush to paint the control's background with, or null for the parent's.
    virtual HBRUSH OnColor(UINT /*message*/, HDC) { return nullptr; }
    // A WM_COMMAND notification code (BN_CLICKED, LBN_SELCHANGE, LBN_DBLCLK, ...).
    virtual bool OnNotify(UINT /*code*/) { return false; }

private:
    friend class Dialog;  // delivers the reflected notifications
    static void Unbind(HWND window);
    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR object);

    UniqueWindow window;
};
