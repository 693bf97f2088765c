/*
 * Registers a window for USB device notices and picks the device path out of the removal ones. The
 * caller owns the returned registration and passes on the window's WM_DEVICECHANGE parameters.
 */
#include "platform/win32/UsbDeviceNotice.h"

#include <dbt.h>

#include "platform/win32/SystemErrorText.h"
#include "platform/win32/WideText.h"

namespace {

// GUID_DEVINTERFACE_USB_DEVICE.
constexpr GUID UsbDeviceInterfaceClass = {0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};

}  // namespace

UniqueDeviceNotification RegisterUsbDeviceNotice(HWND window) {
    DEV_BROADCAST_DEVICEINTERFACE_W filter{};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = UsbDeviceInterfaceClass;
    UniqueDeviceNotification notification(RegisterDeviceNotificationW(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE));
    if (!notification) ReportFailure(u"RegisterDeviceNotificationW", GetLastError());
    return notification;
}

std::optional<std::u16string> RemovedUsbDevicePath(WPARAM event, LPARAM record) {
    if (event != DBT_DEVICEREMOVECOMPLETE || !record) return std::nullopt;
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(record);
    // Other device types lay out their record differently after the common header, so the type is
    // checked before the cast below reads the name.
    if (header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE) return std::nullopt;
    return fromWide(reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(record)->dbcc_name);
}
