#include "platform/win32/SetupApiHidInterfaces.h"

#include "platform/win32/Handles.h"

// mingw's hidsdi.h declares its functions without C linkage.
extern "C" {
#include <hidsdi.h>
}

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

struct FreeDetail {
    void operator()(SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail) const { free(detail); }
};

}  // namespace

bool SetupApiHidInterfaces::findPath(const std::function<bool(const std::u16string& path)>& visit) {
    GUID hidClass;
    HidD_GetHidGuid(&hidClass);
    const DeviceInfoList owner(
        SetupDiGetClassDevsW(&hidClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE));
    if (!owner) {
        printf("SetupDiGetClassDevs failed: %lx\n", GetLastError());
        return false;
    }
    HDEVINFO list = owner.get();

    SP_DEVICE_INTERFACE_DATA interfaceData;
    interfaceData.cbSize = sizeof interfaceData;
    for (DWORD index = 0; SetupDiEnumDeviceInterfaces(list, nullptr, &hidClass, index, &interfaceData); ++index) {
        // The size query answers "insufficient buffer" with the size; any other answer (success included)
        // leaves the size unknown, and the interface is passed over.
        DWORD required = 0;
        if (SetupDiGetDeviceInterfaceDetailW(list, &interfaceData, nullptr, 0, &required, nullptr) ||
            GetLastError() != ERROR_INSUFFICIENT_BUFFER || required < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) {
            OutputDebugStringW(L"Error: SetupDiGetInterfaceDeviceDetail failed\n");
            continue;
        }
        std::unique_ptr<SP_DEVICE_INTERFACE_DETAIL_DATA_W, FreeDetail> detail(
            static_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(malloc(required)));
        if (!detail) {
            OutputDebugStringW(L"Error: OpenDeviceInterface: malloc failed\n");
            continue;
        }
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        if (!SetupDiGetDeviceInterfaceDetailW(list, &interfaceData, detail.get(), required, nullptr, nullptr)) {
            OutputDebugStringW(L"Error: SetupDiGetInterfaceDeviceDetail failed\n");
            continue;
        }
        // The path ends at its zero, or at the buffer's end should the zero be missing.
        const size_t room = (required - offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath)) / sizeof(wchar_t);
        const auto* path = reinterpret_cast<const char16_t*>(detail->DevicePath);
        size_t length = 0;
        while (length < room && path[length] != u'\0') ++length;
        if (visit(std::u16string(path, length))) return true;
    }
    return false;
}
