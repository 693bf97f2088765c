// The program's application object: one per process, reachable from anywhere as Current(). Run()
// calls InitInstance, runs the main message loop if InitInstance asks for it, then calls
// ExitInstance, whose result is the process's exit code. A dialog-based program does its whole
// work inside InitInstance() (its main dialog runs modally there) and answers false.
#pragma once

#include <windows.h>

#include <string>

class Dialog;

class Application {
public:
    // An empty program name is taken from the executable's file name, without its extension.
    explicit Application(std::u16string programName = {});
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The application object alive now, or null.
    static Application* Current();

    int Run();

    const std::u16string& ProgramName() const { return name; }
    // The window that owns modal dialogs and message boxes that are given no owner of their own.
    void SetMainWindow(Dialog* dialog) { mainDialog = dialog; }
    Dialog* MainWindow() const { return mainDialog; }
    // The top-level window to own a modal window that names none: the main window's, if it exists.
    HWND DefaultOwner() const;

    // MessageBoxW captioned with the program name, owned by the main window's active popup (or by
    // nothing before a window exists).
    int ShowMessageBox(const std::u16string& text, UINT flags = MB_OK) const;

protected:
    // Start-up; true runs the main message loop.
    virtual bool InitInstance() { return false; }
    // Shut-down; returns the exit code. The base answers the WM_QUIT code of the main loop (0 when
    // it did not run).
    virtual int ExitInstance() { return quitCode; }

private:
    int RunMessageLoop();

    std::u16string name;
    Dialog* mainDialog = nullptr;
    int quitCode = 0;
};
