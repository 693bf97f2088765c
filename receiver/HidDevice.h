// Yes/no questions about the receivers attached, answered from the HID interfaces present.
#pragma once

#include <initializer_list>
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

private:
    HidInterfaces& interfaces;
};
