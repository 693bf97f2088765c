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

#include <cstdio>
#include <cwchar>
#include <string>

#include "simulator/client/ReceiverPlugging.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 3 || (std::wcscmp(argv[1], L"arrive") != 0 && std::wcscmp(argv[1], L"remove") != 0)) {
        std::fputs("usage: devicenotice arrive|remove DEVICE-PATH\n", stderr);
        return 2;
    }
    const UINT event = std::wcscmp(argv[1], L"arrive") == 0 ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE;
    const std::u16string path(reinterpret_cast<const char16_t*>(argv[2]));
    return BroadcastDeviceChange(event, path) > 0 ? 0 : 1;
}
