// Simulated receivers appearing and vanishing. Wine's SetupAPI lists a HID interface while the
// prefix's registry holds its DeviceClasses and Enum keys, so plugging writes them and unplugging
// deletes them; the program's windows then hear of it through WM_DEVICECHANGE, as they would from
// the system.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Sends WM_DEVICECHANGE with a DEV_BROADCAST_DEVICEINTERFACE_W naming the device path (of the USB device
// interface class) to every top-level window of the desktop, as the system does; returns how many windows
// took it.
int BroadcastDeviceChange(unsigned event, const std::u16string& devicePath);

class ReceiverPlugging {
public:
    ReceiverPlugging(uint16_t vendorId, uint16_t productId) : vendorId(vendorId), productId(productId) {}

    // A receiver shows two HID interfaces (COL01, COL02); these are their device paths, in the
    // lower case Wine's enumeration reports whatever the registry's case.
    std::vector<std::u16string> hidInterfacePaths() const;
    // The receiver's USB device interface, the name a device-change record carries.
    std::u16string usbDevicePath() const;

    // Registry first, then the notification: a window that enumerates on the message finds the new
    // state. Plugging twice or unplugging what is not plugged still notifies and succeeds.
    bool plug() const;
    bool unplug() const;

    // BroadcastDeviceChange with the USB device path.
    int broadcast(unsigned event) const { return BroadcastDeviceChange(event, usbDevicePath()); }

private:
    std::u16string collectionName(int collection) const;  // "VID_1BCF&PID_0501&COL01"
    std::u16string instanceId(int collection) const;

    uint16_t vendorId;
    uint16_t productId;
};
