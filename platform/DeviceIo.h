// Device I/O on the receiver driver's path: CreateFileW, DeviceIoControl and CloseHandle on Windows.
#pragma once

#include <cstdint>
#include <string>

// An open device, or nullptr for none.
using DeviceHandle = void*;

class DeviceIo {
public:
    virtual ~DeviceIo() = default;
    // Opens for reading and writing, shared for reading; nullptr when the device cannot be opened.
    virtual DeviceHandle open(const std::u16string& path) = 0;
    // One buffered I/O-control request; false when the driver rejects it.
    virtual bool control(DeviceHandle device, uint32_t code, void* input, uint32_t inputLength, void* output,
                         uint32_t outputLength) = 0;
    virtual void close(DeviceHandle device) = 0;
};
