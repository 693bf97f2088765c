// The program's driver channel and the simulated driver each define the device path, request codes
// and register commands on their own side; these must be the same numbers, or every simulated test
// would pass against a driver that the real one is not.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "receiver/DriverChannel.h"
#include "simulator/ReceiverModel.h"

namespace {

// CTL_CODE(FILE_DEVICE_UNKNOWN, function, METHOD_BUFFERED, FILE_ANY_ACCESS)
constexpr uint32_t bufferedUnknownDeviceCode(uint32_t function) { return 0x22u << 16 | function << 2; }

TEST(DriverContract, BothSidesUseTheSameDevicePath) {
    EXPECT_EQ(std::u16string(DriverDevicePath), std::u16string(u"" QM_DEVICE_PATH));
    EXPECT_EQ(std::u16string(DriverDevicePath), u"\\\\.\\qm24msdrv");
}

TEST(DriverContract, BothSidesUseTheSameRequestCodes) {
    struct Case {
        const char* request;
        uint32_t program;
        uint32_t simulator;
        uint32_t function;
    };
    const Case cases[] = {
        {"receiver count", IOCTL_RECEIVER_COUNT, QM_IOCTL_RECEIVER_COUNT, 0x905},
        {"pair", IOCTL_PAIR, QM_IOCTL_PAIR, 0x906},
        {"register command", IOCTL_REGISTER_COMMAND, QM_IOCTL_REGISTER_COMMAND, 0x907},
        {"register read", IOCTL_REGISTER_READ, QM_IOCTL_REGISTER_READ, 0x908},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.program, c.simulator) << c.request;
        EXPECT_EQ(c.program, bufferedUnknownDeviceCode(c.function)) << c.request;
    }
    // The harness's own request must not be one of the program's.
    EXPECT_EQ(QM_IOCTL_SIMULATOR_CONTROL, bufferedUnknownDeviceCode(0x90F));
}

TEST(DriverContract, BothSidesUseTheSameRegisterCommands) {
    EXPECT_EQ(REG_CMD_BEGIN, QM_REG_CMD_BEGIN);
    EXPECT_EQ(REG_CMD_READ, QM_REG_CMD_READ);
    EXPECT_EQ(REG_CMD_WRITE, QM_REG_CMD_WRITE);
}

}  // namespace
