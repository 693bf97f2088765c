// A dialog window made from a template, run modally or made a child window of another (a page).
//
// A derived class overrides the hooks it needs: OnInitDialog, OnCommand, PreTranslateMessage,
// WindowProc (any other message; call the base for the default) and DestroyWindow. Notifications of
// controls that are ChildControls reach those controls first (reflection), found by their window
// handle, so controls that share an identifier (every button here has 0) are still told apart.
//
// The object binds itself to its window at WM_INITDIALOG, through the creation parameter, and from
// then on receives the window's messages through a subclass procedure: a real window procedure,
// so a hook answers a message by returning its result, and "the default" is the dialog manager's.
// The window carries a property that leads back to the object (fromHandle).
#pragma once

#include <windows.h>

#include <optional>

#include "platform/win32/Handles.h"

class Dialog {
public:
    // A template among the program's resources.
    explicit Dialog(int templateId, HWND parent = nullptr);
    // A template in memory (DWORD aligned), which must outlive the window's creation.
    explicit Dialog(const DLGTEMPLATE* memoryTemplate, HWND parent = nullptr);
    virtual ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    HWND Handle() const { return window.get(); }
    // The dialog object bound to a window, or null.
    static Dialog* FromHandle(HWND window);

    // Creates the window, runs its own message loop until EndDialog and returns the result given
    // there; -1 when the window could not be made or the loop met WM_QUIT (posted again for the loop
    // outside). The owner (the parent given, or else the application's main window, taken up to its
    // top-level window) is disabled meanwhile. Destroys the window (DestroyWindow) before it returns.
    INT_PTR DoModal();
    // Ends the modal loop with this result once the current message is handled; a child dialog is
    // hidden instead.
    void EndDialog(INT_PTR result);
    // Creates the window as a child of parent (or as a modeless popup it owns); false on failure.
    bool Create(HWND parent);
    // The system's error when the last creation failed (0 when it gave none); nothing when it succeeded.
    std::optional<DWORD> CreationError() const { return creationError; }
    // Destroys the window. The modal loop calls it on the way out; overrides call the base.
    virtual void DestroyWindow();

    // Offers the message to every dialog from its target window up to its top-level window, the
    // innermost first, until one reports it handled. Every message loop of the framework calls it
    // before dispatching; a program's own loop can too.
    static bool PreTranslateTree(MSG& message);

protected:
    // True lets the system set the focus.
    virtual bool OnInitDialog() { return true; }
    // WM_COMMAND that no control consumed; true when handled. The base ends the dialog on IDOK and
    // IDCANCEL from a button or a key.
    virtual bool OnCommand(WPARAM wParam, LPARAM lParam);
    // A message aimed at this dialog or a descendant, before it is dispatched; true swallows it.
    // The base gives keys to the dialog manager (Tab, Enter, Escape) in a top-level dialog.
    virtual bool PreTranslateMessage(MSG& message);
    // Every message after WM_INITDIALOG. The base reflects control notifications, routes
    // WM_COMMAND, ends a modal dialog on WM_CLOSE and passes the rest to DefaultProc.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam);

private:
    HWND Make(HWND parent);
    bool Bind(HWND window);
    static void Unbind(HWND window);
    void CentreInWorkArea();
    bool ReflectMeasureItem(MEASUREITEMSTRUCT& item);
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR object);

    int templateId = 0;
    const DLGTEMPLATE* memoryTemplate = nullptr;
    HWND parent = nullptr;
    UniqueWindow window;
    bool modal = false;
    bool ending = false;
    INT_PTR result = -1;
    std::optional<DWORD> creationError;
};
