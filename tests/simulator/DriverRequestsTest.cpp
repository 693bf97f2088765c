// The simulated receiver driver under Wine: the channel's four requests through DeviceIoControl on
// \\.\qm24msdrv, the harness's control beside them.
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/Handles.h"
#include "simulator/ReceiverText.h"
#include "simulator/client/SimulatorDriver.h"

namespace {

using Bytes = std::array<uint8_t, 2>;

// The device opened the way the program opens it.
UniqueHandle openChannel() {
    // Prefixing L"" widens the path by literal concatenation, so QM_DEVICE_PATH has to expand to a
    // string literal. A failed open gives an empty owner, which SetUp tests for.
    return UniqueHandle(CreateFileW(L"" QM_DEVICE_PATH, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
}

// Drives the driver from two sides: channel sends the requests under test, while control injects
// faults and reads back the log and the registers. Tests compare what a request returned with what
// control says arrived.
class DriverRequests : public testing::Test {
protected:
    // The control connection comes first because the reset goes through it, and the reset comes
    // before the test body so that no count, fault or log line is left from an earlier test. A
    // failed ASSERT here makes gtest skip the body.
    void SetUp() override {
        ASSERT_TRUE(control.open()) << "error " << control.openError() << ": the driver is not running";
        ASSERT_TRUE(control.reset());
        channel = openChannel();
        ASSERT_TRUE(channel) << "error " << GetLastError();
    }
    // gtest calls this even after SetUp has failed, so the result of the reset is not checked.
    void TearDown() override { control.reset(); }

    // Sends one synchronous request and passes on DeviceIoControl's own success flag. The returned
    // byte count is handed over on failure too.
    bool request(DWORD code, void* input, DWORD inputLength, void* output, DWORD outputLength,
                 DWORD* returned = nullptr) {
        // Starts at a value that none of the requests would return, so a count the driver never
        // filled in cannot pass for a real 1 or 2.
        DWORD count = 0xDEAD;
        const bool done =
            DeviceIoControl(channel.get(), code, input, inputLength, output, outputLength, &count, nullptr);
        if (returned) *returned = count;
        return done;
    }
    // One byte serves as input and output. It is cleared first, which is why the log shows "send:
    // COUNT 00" and why a refused request leaves 0.
    bool count(uint8_t& value) {
        value = 0;
        return request(QM_IOCTL_RECEIVER_COUNT, &value, 1, &value, 1);
    }
    bool pair() {
        uint8_t bytes[4] = {8, 0, 3, 0};
        return request(QM_IOCTL_PAIR, bytes, 4, nullptr, 0);
    }
    // The bytes travel in the order code, address, first, second. A read command carries the two
    // values as well, but they only show up in the log: the answer comes from the register.
    bool command(uint8_t code, uint8_t address, uint8_t first, uint8_t second) {
        uint8_t bytes[4] = {code, address, first, second};
        return request(QM_IOCTL_REGISTER_COMMAND, bytes, 4, nullptr, 0);
    }
    // A failed read leaves the ee ee the buffer held.
    Bytes read() {
        Bytes bytes{0xEE, 0xEE};
        // The outcome is dropped on purpose, since callers recognise a failure by the untouched
        // filler. The filler is also sent as input, so such a read is logged as "send: READ ee
        // ee".
        request(QM_IOCTL_REGISTER_READ, bytes.data(), 2, bytes.data(), 2);
        return bytes;
    }
    // Takes three requests: store, select the register for reading, fetch. The commands' own
    // results are ignored because a failure is meant to show in the bytes returned.
    Bytes writeAndReadBack(uint8_t address, uint8_t first, uint8_t second) {
        command(QM_REG_CMD_WRITE, address, first, second);
        command(QM_REG_CMD_READ, address, first, second);
        return read();
    }
    std::string log() {
        std::vector<QmLogEntry> entries;
        uint32_t dropped = 0;
        // EXPECT is used because gtest's ASSERT macros cannot stand in a function that returns a
        // value.
        EXPECT_TRUE(control.readLog(entries, dropped));
        // With entries dropped, the text would be incomplete and comparing it would mislead.
        EXPECT_EQ(dropped, 0u);
        return formatReceiverLog(entries);
    }
    std::string registers() {
        QmRegisterFile file{};
        EXPECT_TRUE(control.readRegisters(file));
        // Formats just the registers marked as written, so an untouched receiver gives an empty
        // string rather than a table of zeros.
        return formatWrittenRegisters(file.values, file.written);
    }

    SimulatorDriver control;
    UniqueHandle channel;
};

TEST_F(DriverRequests, AnswersTheFourRequestsWithTheirBuffers) {
    uint8_t receivers = 0;
    DWORD returned = 0;
    ASSERT_TRUE(request(QM_IOCTL_RECEIVER_COUNT, &receivers, 1, &receivers, 1, &returned));
    EXPECT_EQ(receivers, 1);
    EXPECT_EQ(returned, 1u);
    EXPECT_TRUE(pair());
    EXPECT_TRUE(command(QM_REG_CMD_BEGIN, 0, 0, 0));
    EXPECT_TRUE(command(QM_REG_CMD_WRITE, 0x1f, 0x5a, 0x4d));
    EXPECT_TRUE(command(QM_REG_CMD_READ, 0x1f, 0x5a, 0x4d));
    // Filler that differs from the stored 5a 4d, so the comparison proves the driver replaced both
    // bytes. It reappears in the log as the input of the read.
    Bytes bytes{0x11, 0x22};
    ASSERT_TRUE(request(QM_IOCTL_REGISTER_READ, bytes.data(), 2, bytes.data(), 2, &returned));
    EXPECT_EQ(bytes, (Bytes{0x5a, 0x4d}));
    EXPECT_EQ(returned, 2u);

    // COUNT and READ have an output buffer and so log a "recv:" line; PAIR and COMMAND log just
    // what was sent.
    EXPECT_EQ(log(),
              "send: COUNT 00\n"
              "recv: COUNT 01\n"
              "send: PAIR 08 00 03 00\n"
              "send: COMMAND 01 00 00 00\n"
              "send: COMMAND 04 1f 5a 4d\n"
              "send: COMMAND 03 1f 5a 4d\n"
              "send: READ 11 22\n"
              "recv: READ 5a 4d\n");
    EXPECT_EQ(registers(), "reg 1f: 5a 4d\n");
}

TEST_F(DriverRequests, ReportsTheReceiverCountItIsGiven) {
    // 0 and 255 are the ends of what the one-byte answer can hold; 2 differs from the 1 that a
    // reset receiver reports.
    for (int wanted : {0, 2, 255}) {
        ASSERT_TRUE(control.setReceiverCount(wanted));
        uint8_t receivers = 0xEE;
        EXPECT_TRUE(count(receivers));
        EXPECT_EQ(receivers, wanted);
    }
}

TEST_F(DriverRequests, FailsTheGivenNumberOfVerificationsInTheSecondByte) {
    struct Case {
        int times;
        const char* outcomes;  // four read-backs of register 0x40 holding 12 34
    };
    // With 2 failures set, the first two read-backs come back wrong and the next two are right;
    // QM_FAIL_ALWAYS never runs out within the four attempts.
    for (const Case& c : {Case{2, "bad bad ok ok "}, Case{QM_FAIL_ALWAYS, "bad bad bad bad "}}) {
        // Clears the fault of the previous case, which would otherwise still be in force.
        ASSERT_TRUE(control.reset());
        ASSERT_TRUE(control.setFailures(0x40, c.times));
        std::string outcomes;
        for (int attempt = 0; attempt < 4; ++attempt) {
            const Bytes bytes = writeAndReadBack(0x40, 0x12, 0x34);
            EXPECT_EQ(bytes[0], 0x12);
            outcomes += bytes[1] == 0x34 ? "ok " : "bad ";
            // This round trip runs between the attempts on 0x40, so it also shows that reading
            // another register does not use up the failures set there.
            EXPECT_EQ(writeAndReadBack(0x41, 0x12, 0x34), (Bytes{0x12, 0x34})) << "other registers verify";
        }
        EXPECT_EQ(outcomes, c.outcomes) << c.times;
    }
}

TEST_F(DriverRequests, RejectModeFailsEveryRequestAndReturnsNothing) {
    // Stored while requests are still accepted, so that a rejected write of 55 66 to the same
    // register could be told from one that took effect.
    ASSERT_TRUE(command(QM_REG_CMD_WRITE, 3, 0x33, 0x44));
    ASSERT_TRUE(control.setRejecting(true));
    uint8_t receivers = 0;
    EXPECT_FALSE(count(receivers));
    EXPECT_EQ(receivers, 0) << "a rejected count leaves the byte at 0";
    EXPECT_FALSE(pair());
    EXPECT_FALSE(command(QM_REG_CMD_WRITE, 3, 0x55, 0x66));
    EXPECT_FALSE(command(QM_REG_CMD_READ, 3, 0, 0));
    EXPECT_EQ(read(), (Bytes{0xEE, 0xEE}));
    ASSERT_TRUE(control.setRejecting(false));

    EXPECT_EQ(registers(), "reg 03: 33 44\n");
    // Rejected requests are still logged as sent; what is absent is a "recv:" line after COUNT and
    // READ.
    EXPECT_EQ(log(),
              "send: COMMAND 04 03 33 44\n"
              "send: COUNT 00\n"
              "send: PAIR 08 00 03 00\n"
              "send: COMMAND 04 03 55 66\n"
              "send: COMMAND 03 03 00 00\n"
              "send: READ ee ee\n");
}

TEST_F(DriverRequests, RefusesWrongLengthsAndUnknownCodesWithoutLoggingThem) {
    struct Case {
        DWORD code;
        DWORD inputLength;
        DWORD outputLength;
        DWORD error;
    };
    // The rows before the last pair a known code with a wrong input or output length, such as a
    // 3-byte PAIR or a COMMAND that asks for output. The last row has the lengths of a valid
    // command, so its code alone is at fault and the error differs.
    const Case cases[] = {
        {QM_IOCTL_RECEIVER_COUNT, 1, 0, ERROR_INVALID_PARAMETER},
        {QM_IOCTL_RECEIVER_COUNT, 2, 1, ERROR_INVALID_PARAMETER},
        {QM_IOCTL_PAIR, 3, 0, ERROR_INVALID_PARAMETER},
        {QM_IOCTL_REGISTER_COMMAND, 4, 2, ERROR_INVALID_PARAMETER},
        {QM_IOCTL_REGISTER_READ, 2, 1, ERROR_INVALID_PARAMETER},
        {QM_IOCTL_REGISTER_READ, 0, 2, ERROR_INVALID_PARAMETER},
        {0x222424, 4, 0, ERROR_INVALID_FUNCTION},
    };
    for (const Case& c : cases) {
        // Larger than any length in the table, and it begins with a well-formed write of 02 03 to
        // register 1. Had the driver acted on the COMMAND row, the register check at the end would
        // show it.
        uint8_t buffer[8] = {QM_REG_CMD_WRITE, 1, 2, 3};
        // Keeps an error left by the previous row from satisfying the check below.
        SetLastError(0);
        EXPECT_FALSE(request(c.code, buffer, c.inputLength, buffer, c.outputLength)) << std::hex << c.code;
        EXPECT_EQ(GetLastError(), c.error) << std::hex << c.code << " " << c.inputLength << "/" << c.outputLength;
    }
    EXPECT_EQ(log(), "");
    EXPECT_EQ(registers(), "");
}

TEST_F(DriverRequests, ResetForgetsRegistersLogAndFaults) {
    writeAndReadBack(0x10, 1, 2);
    ASSERT_TRUE(control.setReceiverCount(5));
    // Each setting would spoil a check below if it outlived the reset: the count would be 5,
    // register 0x10 would fail to verify, and rejection would fail the requests altogether.
    ASSERT_TRUE(control.setFailures(0x10, QM_FAIL_ALWAYS));
    ASSERT_TRUE(control.setRejecting(true));
    ASSERT_TRUE(control.reset());
    EXPECT_EQ(log(), "");
    EXPECT_EQ(registers(), "");
    uint8_t receivers = 0;
    EXPECT_TRUE(count(receivers));
    EXPECT_EQ(receivers, 1);
    // Runs after the empty log and register checks, because it writes to both.
    EXPECT_EQ(writeAndReadBack(0x10, 1, 2), (Bytes{1, 2}));
}

TEST_F(DriverRequests, KeepsStateAcrossHandlesOfOneServer) {
    writeAndReadBack(0x22, 7, 8);
    // The old handle is closed before the next is opened, so the value cannot be living in an open
    // channel handle. The control connection stays open throughout.
    channel.reset();
    channel = openChannel();
    ASSERT_TRUE(channel);
    // Sends zeros as the values, so the 7 and 8 read back must come from the register and not from
    // an echo of this command.
    command(QM_REG_CMD_READ, 0x22, 0, 0);
    EXPECT_EQ(read(), (Bytes{7, 8}));
}

}  // namespace
