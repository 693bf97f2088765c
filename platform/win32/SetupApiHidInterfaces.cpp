#include "platform/win32/SetupApiHidInterfaces.h"

#include "platform/win32/Handles.h"
#include "platform/win32/WideText.h"

// mingw's hidsdi.h declares its functions without C linkage.
extern "C" {
#include <hidsdi.h>
}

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
        DWORD required = 0;
        SetupDiGetDeviceInterfaceDetailW(list, &interfaceData, nullptr, 0, &required, nullptr);
        std::unique_ptr<SP_DEVICE_INTERFACE_DETAIL_DATA_W, FreeDetail> detail(
            static_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(malloc(required)));
        if (!detail) {
            OutputDebugStringW(L"Error: OpenDeviceInterface: malloc failed\n");
            continue;
        }
        // A size too small for the fixed part means the size query itself failed.
        const bool roomForDetail = required >= sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        if (roomForDetail) detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        if (!roomForDetail ||
            !SetupDiGetDeviceInterfaceDetailW(list, &interfaceData, detail.get(), required, nullptr, nullptr)) {
            OutputDebugStringW(L"Error: SetupDiGetInterfaceDeviceDetail failed\n");
            continue;
        }
        if (visit(fromWide(detail->DevicePath))) return true;
    }
    return false;
}
