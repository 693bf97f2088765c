// DeviceIo on Windows: CreateFileW, DeviceIoControl and CloseHandle.
#pragma once

#include "platform/DeviceIo.h"

// Holds no state: the caller keeps the handle from open and passes it to each control call and to
// close.
class Win32DeviceIo : public DeviceIo {
public:
    DeviceHandle open(const std::u16string& path) override;
    bool control(DeviceHandle device, uint32_t code, void* input, uint32_t inputLength, void* output,
                 uint32_t outputLength) override;
    void close(DeviceHandle device) override;
};
