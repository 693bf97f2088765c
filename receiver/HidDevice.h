// Yes/no questions about the receivers attached, answered from the HID interfaces present.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/HidInterfaces.h"

class CHidDevice {
public:
    explicit CHidDevice(HidInterfaces& interfaces) : interfaces(interfaces) {}

    bool HasAnyReceiver();
    bool HasReceiver05D8();
    bool HasReceiver0538();
    bool HasReceiver05DA();
    bool HasVid04FCReceiver();

    // True when a present interface's device path holds one of the fragments, case ignored.
    bool FindInterface(std::initializer_list<std::u16string_view> fragments);

    // The vendor and product of the first present interface that is a supported receiver's, as
    // "1BCF:05C2"; empty when there is none. For the production record: which receiver took a write.
    std::u16string SupportedReceiverId();

private:
    HidInterfaces& interfaces;
};

// "VVVV:PPPP" (upper case) when the device path names a supported receiver, the fragments tried in
// HasAnyReceiver's order; empty otherwise.
std::u16string SupportedReceiverIdInPath(std::u16string_view path);

// Whether a USB device's interface path (the system's notice of a device that went names it so) is a
// supported receiver's own: "USB#VID_vvvv&PID_pppp", case ignored. Its HID interfaces do not count.
bool IsSupportedReceiverUsbPath(std::u16string_view usbDevicePath);
