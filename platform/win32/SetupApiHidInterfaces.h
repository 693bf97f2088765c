// HidInterfaces on Windows: the present HID device interfaces, as SetupAPI lists them.
#pragma once

#include "platform/HidInterfaces.h"

class SetupApiHidInterfaces : public HidInterfaces {
public:
    bool findPath(const std::function<bool(const std::u16string& path)>& visit) override;
};
