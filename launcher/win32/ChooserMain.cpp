// chooser's entry point and its system: SetupAPI's HID interfaces, the debugger, the message box and
// the shell. Everything it decides is in launcher/ChooserRun.
// clang-format off
#include <windows.h>
#include <setupapi.h>
#include <shellapi.h>
// clang-format on

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "launcher/ChooserRun.h"

namespace {

const wchar_t* Wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

struct DestroyDeviceInfoList {
    void operator()(HDEVINFO list) const { SetupDiDestroyDeviceInfoList(list); }
};
using DeviceInfoListOwner = std::unique_ptr<std::remove_pointer_t<HDEVINFO>, DestroyDeviceInfoList>;

// The HID interface class. hid.dll is no known DLL, so a static import would be looked for first beside
// chooser.exe, where one planted would run with administrator rights: it comes from the system folder.
bool GetHidClass(GUID& hidClass) {
    const HMODULE hid = LoadLibraryExW(L"hid.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!hid) return false;
    using GetHidGuid = void(WINAPI*)(GUID*);
    const auto getHidGuid =
        reinterpret_cast<GetHidGuid>(reinterpret_cast<void*>(GetProcAddress(hid, "HidD_GetHidGuid")));
    if (getHidGuid) getHidGuid(&hidClass);
    FreeLibrary(hid);
    return getHidGuid != nullptr;
}

struct FreeMemory {
    void operator()(void* memory) const { free(memory); }
};

class Win32ChooserSystem : public ChooserSystem {
public:
    void Wait(uint32_t milliseconds) override { Sleep(milliseconds); }

    void EnumerateHidInterfaces(const std::function<void(std::u16string_view devicePath)>& visit) override {
        GUID hidClass;
        if (!GetHidClass(hidClass)) return;
        HDEVINFO list = SetupDiGetClassDevsW(&hidClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
        if (list == INVALID_HANDLE_VALUE) {
            printf("SetupDiGetClassDevs failed: %lx\n", GetLastError());
            return;
        }
        const DeviceInfoListOwner owner(list);
        SP_DEVICE_INTERFACE_DATA interfaceData;
        interfaceData.cbSize = sizeof interfaceData;
        for (DWORD index = 0; SetupDiEnumDeviceInterfaces(list, nullptr, &hidClass, index, &interfaceData); ++index)
            VisitInterface(list, interfaceData, visit);
    }

    void DebugOutputW(std::u16string_view line) override { OutputDebugStringW(Wide(std::u16string(line))); }
    void DebugOutputA(std::string_view line) override { OutputDebugStringA(std::string(line).c_str()); }

    void ShowMessage(std::u16string_view caption, std::u16string_view text) override {
        MessageBoxW(nullptr, Wide(std::u16string(text)), Wide(std::u16string(caption)), MB_OK);
    }

    void Open(const std::u16string& path) override {
        ShellExecuteW(nullptr, L"open", Wide(path), nullptr, nullptr, SW_SHOWNORMAL);
    }

private:
    // The buffer is sized only by a size query that failed for lack of room: any other answer leaves
    // the size meaningless, and one below the record's fixed part would not even hold its cbSize.
    static void VisitInterface(HDEVINFO list, SP_DEVICE_INTERFACE_DATA& interfaceData,
                               const std::function<void(std::u16string_view devicePath)>& visit) {
        DWORD required = 0;
        if (SetupDiGetDeviceInterfaceDetailW(list, &interfaceData, nullptr, 0, &required, nullptr) ||
            GetLastError() != ERROR_INSUFFICIENT_BUFFER || required < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W))
            return;
        const std::unique_ptr<SP_DEVICE_INTERFACE_DETAIL_DATA_W, FreeMemory> detail(
            static_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(malloc(required)));
        if (!detail) return;
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        if (!SetupDiGetDeviceInterfaceDetailW(list, &interfaceData, detail.get(), required, nullptr, nullptr)) return;
        // The path ends at its zero, or at the buffer's end should the zero be missing.
        const size_t room = (required - offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath)) / sizeof(wchar_t);
        const auto* path = reinterpret_cast<const char16_t*>(detail->DevicePath);
        size_t length = 0;
        while (length < room && path[length] != u'\0') ++length;
        visit(std::u16string_view(path, length));
    }
};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // DLLs that the system loads for us later (the shell's among them) come from the system folder too.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    wchar_t modulePath[ModulePathBuffer];
    const DWORD length = GetModuleFileNameW(nullptr, modulePath, ModulePathBuffer);
    std::optional<std::u16string> folder;
    // A path that filled the buffer may have been cut.
    if (length > 0 && length < ModulePathBuffer)
        folder = LauncherFolder(std::u16string_view(reinterpret_cast<const char16_t*>(modulePath), length));
    Win32ChooserSystem system;
    RunChooser(system, folder, GetSystemDefaultLangID());
    return 0;
}
