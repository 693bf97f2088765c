// The channel to the receiver driver \\.\qm24msdrv: its four requests and the verified register
// write that the configuration block is built from.
#pragma once

#include <cstdint>

#include "platform/DeviceIo.h"
#include "platform/Pacer.h"
#include "platform/UserPrompts.h"

// CTL_CODE(FILE_DEVICE_UNKNOWN, 0x905..0x908, METHOD_BUFFERED, FILE_ANY_ACCESS)
constexpr uint32_t IOCTL_RECEIVER_COUNT = 0x222414;
constexpr uint32_t IOCTL_PAIR = 0x222418;
constexpr uint32_t IOCTL_REGISTER_COMMAND = 0x22241C;
constexpr uint32_t IOCTL_REGISTER_READ = 0x222420;

constexpr uint8_t REG_CMD_BEGIN = 1;
constexpr uint8_t REG_CMD_READ = 3;
constexpr uint8_t REG_CMD_WRITE = 4;

constexpr char16_t DriverDevicePath[] = u"\\\\.\\qm24msdrv";

struct RegisterBytes {
    uint8_t first = 0;
    uint8_t second = 0;
    bool received = false;  // false when the driver rejected the read: the bytes mean nothing
};

class DriverChannel {
public:
    DriverChannel(DeviceIo& io, Pacer& pacer, UserPrompts& prompts) : io(io), pacer(pacer), prompts(prompts) {}
    DriverChannel(const DriverChannel&) = delete;
    DriverChannel& operator=(const DriverChannel&) = delete;

    struct OpenResult {
        bool open;
        bool openedNow;
    };
    OpenResult Open();
    int Close();
    bool IsOpen() const { return handle != nullptr; }

    uint8_t QueryReceiverCount();
    void SendPairCommand();
    void SendRegisterCommand(uint8_t code, uint8_t address, uint8_t first, uint8_t second);
    RegisterBytes ReadRegisterBytes();
    // Store, select, read back and compare, three attempts in all: 1 when the register holds the
    // two bytes, 0 after the third failure (the user has then been told which register).
    int WriteRegister(uint8_t address, uint8_t first, uint8_t second);

private:
    bool send(uint32_t code, void* input, uint32_t inputLength, void* output, uint32_t outputLength);

    DeviceIo& io;
    Pacer& pacer;
    UserPrompts& prompts;
    DeviceHandle handle = nullptr;
};
