/*
 * Forwards each request to Windows as a blocking call, with no overlapped I/O.
 */
#include <windows.h>

#include "platform/Win32DeviceIo.h"

DeviceHandle Win32DeviceIo::open(const std::u16string& path) {
    HANDLE device = CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // CreateFileW reports failure as INVALID_HANDLE_VALUE, which is not null, so it is turned into
    // the port's nullptr.
    return device == INVALID_HANDLE_VALUE ? nullptr : device;
}

bool Win32DeviceIo::control(DeviceHandle device, uint32_t code, void* input, uint32_t inputLength, void* output,
                            uint32_t outputLength) {
    // Required when no OVERLAPPED is passed; the count itself is dropped.
    DWORD returned = 0;
    return DeviceIoControl(device, code, input, inputLength, output, outputLength, &returned, nullptr) != FALSE;
}

void Win32DeviceIo::close(DeviceHandle device) { CloseHandle(device); }
