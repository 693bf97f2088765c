// The system's notices of USB devices that arrive or go (WM_DEVICECHANGE), for a window.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "platform/win32/Handles.h"

// Asks for the notices of every USB device to go to the window; empty (the failure reported) when refused.
UniqueDeviceNotification RegisterUsbDeviceNotice(HWND window);

// The device interface path of a USB device that went, from WM_DEVICECHANGE's event and record; nothing for
// every other notice.
std::optional<std::u16string> RemovedUsbDevicePath(WPARAM event, LPARAM record);
