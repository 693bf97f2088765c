/*
 * Passes each call to the system and blocks until it is done; a failed open gives null, a failed
 * control false.
 */
#include "platform/win32/Win32DeviceIo.h"

#include <windows.h>

#include "platform/win32/WideText.h"

DeviceHandle Win32DeviceIo::open(const std::u16string& path) {
    HANDLE device =
        CreateFileW(wide(path), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // CreateFileW marks failure with INVALID_HANDLE_VALUE, while DriverChannel tests for null.
    return device == INVALID_HANDLE_VALUE ? nullptr : device;
}

bool Win32DeviceIo::control(DeviceHandle device, uint32_t code, void* input, uint32_t inputLength, void* output,
                            uint32_t outputLength) {
    // Must be supplied because no OVERLAPPED is given.
    DWORD returned = 0;
    return DeviceIoControl(device, code, input, inputLength, output, outputLength, &returned, nullptr) != FALSE;
}

void Win32DeviceIo::close(DeviceHandle device) { CloseHandle(device); }
