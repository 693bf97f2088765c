/*
 * Publishes the one current application object and drives its life from start-up through an
 * optional message loop to the exit code. The constructor registers the object and the destructor
 * withdraws it, so Current() is null outside that span. Modal windows and message boxes look up
 * their owner through DefaultOwner().
 */
#include "framework/Application.h"

#include <utility>

#include "framework/Dialog.h"
#include "platform/win32/ExecutablePath.h"
#include "platform/win32/SystemErrorText.h"
#include "platform/win32/WideText.h"

namespace {

Application* currentApplication = nullptr;

std::u16string executableBaseName() {
    std::u16string name = ExecutablePath();
    name.erase(0, name.find_last_of(u"\\/") + 1);  // npos + 1 is 0: no folder
    // A leading dot is kept: ".tool" stays whole, while "a.b.exe" becomes "a.b".
    if (const size_t dot = name.rfind(u'.'); dot != std::u16string::npos && dot > 0) name.erase(dot);
    return name;
}

}  // namespace

Application::Application(std::u16string programName) : name(std::move(programName)) {
    if (name.empty()) name = executableBaseName();
    currentApplication = this;
}

Application::~Application() {
    // If a later object has taken over the registration, destroying this one must not clear it.
    if (currentApplication == this) currentApplication = nullptr;
}

Application* Application::Current() { return currentApplication; }

int Application::Run() {
    if (InitInstance()) quitCode = RunMessageLoop();
    return ExitInstance();
}

int Application::RunMessageLoop() {
    MSG message;
    for (;;) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) return static_cast<int>(message.wParam);
        // Failure is nonzero, so a plain truth test would dispatch a message that was never filled
        // in.
        if (got == -1) {
            ReportFailure(u"GetMessageW", GetLastError());
            return -1;
        }
        if (!Dialog::PreTranslateTree(message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

HWND Application::DefaultOwner() const {
    HWND main = mainDialog ? mainDialog->Handle() : nullptr;
    // The main dialog may be gone or be a child, hence the check and the climb to its top-level
    // window.
    return main && IsWindow(main) ? GetAncestor(main, GA_ROOT) : nullptr;
}

int Application::ShowMessageBox(const std::u16string& text, UINT flags) const {
    HWND owner = DefaultOwner();
    // Owned by a modal window that is open over the main window, which that window keeps disabled.
    if (owner) owner = GetLastActivePopup(owner);
    return MessageBoxW(owner, wide(text), wide(name), flags);
}
