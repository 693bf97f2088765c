// The device paths of the HID interfaces present: SetupAPI enumeration on Windows.
#pragma once

#include <functional>
#include <string>

class HidInterfaces {
public:
    virtual ~HidInterfaces() = default;
    // Calls visit with each present interface's device path until it returns true. Returns
    // whether visit returned true; false also when the enumeration itself failed.
    virtual bool findPath(const std::function<bool(const std::u16string& path)>& visit) = 0;
};
