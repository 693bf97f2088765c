// devicenotice: tells every top-level window that a device came or went, naming it as given, the way the
// system does (WM_DEVICECHANGE with a device-interface record). The window tests use it for device names
// that simctl does not make: another kind of USB device, a receiver's path in lower case.
//
//   devicenotice arrive|remove DEVICE-PATH
//
// Exit status: 0 when at least one window took the message, 1 when none did, 2 wrong usage.
// clang-format off
#include <windows.h>
#include <dbt.h>
// clang-format on

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <vector>

namespace {

constexpr GUID usbDeviceClass = {0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};

struct Notice {
    UINT event;
    const DEV_BROADCAST_DEVICEINTERFACE_W* record;
    int delivered;
};

BOOL CALLBACK tell(HWND window, LPARAM parameter) {
    auto* notice = reinterpret_cast<Notice*>(parameter);
    DWORD_PTR result = 0;
    if (SendMessageTimeoutW(window, WM_DEVICECHANGE, notice->event, reinterpret_cast<LPARAM>(notice->record),
                            SMTO_ABORTIFHUNG, 5000, &result))
        ++notice->delivered;
    return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3 || (std::wcscmp(argv[1], L"arrive") != 0 && std::wcscmp(argv[1], L"remove") != 0)) {
        std::fputs("usage: devicenotice arrive|remove DEVICE-PATH\n", stderr);
        return 2;
    }
    const size_t nameBytes = (std::wcslen(argv[2]) + 1) * sizeof(wchar_t);
    // The record ends in the name, which starts where the structure's one-character array does.
    std::vector<unsigned char> storage(offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name) + nameBytes);
    auto* record = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(storage.data());
    record->dbcc_size = static_cast<DWORD>(storage.size());
    record->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    record->dbcc_classguid = usbDeviceClass;
    std::memcpy(storage.data() + offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name), argv[2], nameBytes);

    const UINT event = std::wcscmp(argv[1], L"arrive") == 0 ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE;
    Notice notice{event, record, 0};
    EnumWindows(tell, reinterpret_cast<LPARAM>(&notice));
    return notice.delivered > 0 ? 0 : 1;
}
