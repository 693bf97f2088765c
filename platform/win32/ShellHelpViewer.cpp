#include "platform/win32/ShellHelpViewer.h"

// clang-format off
#include <windows.h>
#include <exdisp.h>
#include <servprov.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>
#include <shellapi.h>
#include <wrl/client.h>
// clang-format on

// shellapi.h's macro would rename Shell.Application's own ShellExecute method.
#undef ShellExecute

#include "platform/win32/Handles.h"
#include "platform/win32/TokenElevation.h"
#include "platform/win32/WideText.h"

using Microsoft::WRL::ComPtr;

namespace {

// COM on this thread for as long as it lives; a thread that has it already keeps its own.
class ComApartment {
public:
    ComApartment() : started(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
    ~ComApartment() {
        if (started) CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    bool started;
};

// The desktop's Shell.Application: ShellWindows finds the desktop's browser, whose view's background object
// belongs to Explorer. Null wherever that chain breaks: no Explorer (another shell, a service's desktop).
ComPtr<IShellDispatch2> desktopShell() {
    ComPtr<IShellWindows> windows;
    if (FAILED(CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_ALL, IID_PPV_ARGS(&windows)))) return nullptr;
    VARIANT desktop{};
    V_VT(&desktop) = VT_I4;
    V_I4(&desktop) = CSIDL_DESKTOP;
    VARIANT noRoot{};
    LONG window = 0;
    ComPtr<IDispatch> found;
    // S_FALSE and no object when there is no desktop window.
    if (windows->FindWindowSW(&desktop, &noRoot, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH, &found) != S_OK || !found)
        return nullptr;
    ComPtr<IServiceProvider> services;
    ComPtr<IShellBrowser> browser;
    ComPtr<IShellView> view;
    ComPtr<IDispatch> background;
    ComPtr<IShellFolderViewDual> folderView;
    ComPtr<IDispatch> application;
    ComPtr<IShellDispatch2> shell;
    if (FAILED(found.As(&services)) || FAILED(services->QueryService(SID_STopLevelBrowser, IID_PPV_ARGS(&browser))) ||
        FAILED(browser->QueryActiveShellView(&view)) || !view ||
        FAILED(view->GetItemObject(SVGIO_BACKGROUND, IID_PPV_ARGS(&background))) ||
        FAILED(background.As(&folderView)) || FAILED(folderView->get_Application(&application)) || !application ||
        FAILED(application.As(&shell)))
        return nullptr;
    return shell;
}

bool openThroughDesktopShell(const std::u16string& file) {
    const ComApartment apartment;
    const ComPtr<IShellDispatch2> shell = desktopShell();
    if (!shell) return false;
    BSTR path = SysAllocString(wide(file));
    VARIANT verb{};
    V_VT(&verb) = VT_BSTR;
    V_BSTR(&verb) = SysAllocString(L"open");
    VARIANT show{};
    V_VT(&show) = VT_I4;
    V_I4(&show) = SW_SHOWNORMAL;
    VARIANT none{};
    const bool opened = path && V_BSTR(&verb) && SUCCEEDED(shell->ShellExecute(path, none, none, verb, show));
    VariantClear(&verb);
    SysFreeString(path);
    return opened;
}

}  // namespace

bool ShellHelpViewer::runsElevated() {
    // A token that cannot be read counts as elevated: the desktop's shell opens the help either way.
    return ProcessTokenElevated().value_or(true);
}

bool ShellHelpViewer::open(HelpRoute route, const std::u16string& file) {
    if (route == HelpRoute::DesktopShell) return openThroughDesktopShell(file);
    // Above 32 when the shell took the request.
    return reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", wide(file), nullptr, nullptr, SW_SHOWNORMAL)) > 32;
}
