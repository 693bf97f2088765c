// The receiver code through its Windows adapters: DriverChannel over Win32DeviceIo against the
// simulated driver, and CHidDevice over SetupAPI with simulated receivers plugged in beside Wine's
// own HID devices. simctl sets the driver's faults and reads back what reached the receiver.
#include <gtest/gtest.h>
#include <windows.h>
#include <winsvc.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32/SetupApiHidInterfaces.h"
#include "platform/win32/Win32DeviceIo.h"
#include "receiver/CodeWriter.h"
#include "receiver/DriverChannel.h"
#include "receiver/HidDevice.h"
#include "simulator/ReceiverModel.h"
#include "tests/simulator/Simctl.h"
#include "tests/support/CountingPacer.h"
#include "tests/support/FullBlockModel.h"
#include "tests/support/RecordingPrompts.h"

namespace {

// A final newline adds no empty element: "a\nb\n" gives two lines and an empty text none. The log
// size checks rely on this.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) result.push_back(line);
    return result;
}

// Runs the real channel and device adapter against the driver, with simctl as the independent
// witness of what arrived. The pacer and the prompts are test doubles, so a test can inspect the
// messages instead of having them shown.
class DriverChannelOnDriver : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(runSimctl(L"reset").exitCode, 0u); }
    // Closes the channel before resetting the driver, so the next test starts with neither an open
    // channel nor leftover faults.
    void TearDown() override {
        channel.Close();
        runSimctl(L"reset");
    }

    std::vector<std::string> logLines() {
        const SimctlRun log = runSimctl(L"log");
        EXPECT_EQ(log.exitCode, 0u) << log.errors;
        return lines(log.output);
    }

    // The channel is built from the three members before it, and members are initialised in
    // declaration order, so it has to stay last.
    Win32DeviceIo io;
    CountingPacer pacer;
    RecordingPrompts prompts;
    DriverChannel channel{io, pacer, prompts};
};

TEST_F(DriverChannelOnDriver, FullBlockLeavesTheModelsRegistersInTheReceiver) {
    const ModelTable table = fullBlockModelTable();
    ASSERT_TRUE(channel.Open().openedNow);
    // The writer shares the fixture's channel and prompts, so the log and the recorded texts cover
    // everything it does.
    CodeWriter writer(table, channel, pacer, prompts);
    ASSERT_EQ(writer.WriteModelCode(nullptr, FullBlockModelId, IdentifierPair::New), CodeWriter::Written);

    const SimctlRun registers = runSimctl(L"registers");
    // Many registers hold a byte and its complement, as 1b e4 does (1b + e4 = ff), but not all: 1f
    // holds 5a 4d. Addresses missing from the list, such as 01 to 06, were never written.
    EXPECT_EQ(registers.output,
              "reg 00: 00 ff\nreg 07: 1b e4\nreg 08: cf 30\nreg 09: 05 fa\nreg 0a: 01 fe\nreg 0b: ff 00\n"
              "reg 0c: 00 ff\nreg 0d: a1 5e\nreg 0e: 07 e8\nreg 0f: 03 05\nreg 10: 12 ed\nreg 11: 34 cb\n"
              "reg 12: 00 ff\nreg 13: ff 00\nreg 14: 00 ff\nreg 15: 00 ff\nreg 16: 00 ff\nreg 17: 00 ff\n"
              "reg 18: 00 ff\nreg 19: 00 00\nreg 1a: 00 00\nreg 1b: 00 00\nreg 1c: 00 00\nreg 1d: 00 00\n"
              "reg 1e: 00 00\nreg 1f: 5a 4d\nreg 20: 0c 03\nreg 21: 41 42\nreg 22: 43 44\nreg 23: 45 00\n"
              "reg 30: 00 ff\nreg 31: 00 ff\nreg 32: 00 ff\nreg 33: 00 ff\nreg 34: 00 ff\nreg 35: 00 ff\n"
              "reg 36: 00 ff\nreg 37: 00 ff\nreg 38: 43 bc\n");
    // The preamble: begin and read (3 lines), store and verify register 0 (4); then 39 verified writes.
    const std::vector<std::string> log = logLines();
    // A verified write logs four lines: the write command, the read command, the read and its
    // answer. That makes 3 + 4 + 39 * 4 = 163, and a single retry would raise it.
    EXPECT_EQ(log.size(), 3u + 4 + FullBlockWrites * 4) << "every read answered, nothing retried";
    EXPECT_EQ(log.front(), "send: COMMAND 01 00 00 00");
    EXPECT_EQ(log.back(), "recv: READ 43 bc");
    // The one text is the question whether to configure the receiver. Comparing the whole list
    // also shows that no error was reported.
    EXPECT_EQ(prompts.texts(), std::vector<std::u16string>{u"您确定将接收器配置成 0310 的接收器吗?  "});
}

TEST_F(DriverChannelOnDriver, RegisterThatFailsIsRetriedThreeTimesAtMost) {
    struct Case {
        const wchar_t* fault;
        int result;
        size_t requests;
    };
    // An attempt costs three requests: write, read command, read. One failure therefore takes 2 *
    // 3 = 6 and two take 3 * 3 = 9; a lasting fault also stops at 9, but with result 0. The last
    // case names the same register in decimal, 31 being 0x1f.
    for (const Case& c : {Case{L"fail 0x1f 1", 1, 6}, Case{L"fail 0x1f 2", 1, 9}, Case{L"fail 31 -1", 0, 9}}) {
        SCOPED_TRACE(std::string(c.fault, c.fault + wcslen(c.fault)));
        // The log and the recorded prompts must both start empty for each case, or the totals
        // would include the case before.
        ASSERT_EQ(runSimctl(L"reset").exitCode, 0u);
        ASSERT_EQ(runSimctl(c.fault).exitCode, 0u);
        prompts.events.clear();
        channel.Open();
        EXPECT_EQ(channel.WriteRegister(0x1F, 0x5A, 0x4D), c.result);

        size_t requests = 0;
        // rfind with position 0 tests for the prefix, and the bool adds 0 or 1, so answers are not
        // counted.
        for (const std::string& line : logLines()) requests += line.rfind("send:", 0) == 0;
        EXPECT_EQ(requests, c.requests);
        if (c.result == 1) {
            EXPECT_TRUE(prompts.events.empty());
        } else {
            ASSERT_EQ(prompts.events.size(), 1u);
            EXPECT_EQ(prompts.events[0].caption, u"警告");
            // The message gives the read command 03, the register and the two bytes that were
            // expected, not those received.
            EXPECT_EQ(prompts.events[0].text, u"Error: 03 1f 5a 4d\n");
        }
    }
}

TEST_F(DriverChannelOnDriver, RejectedRequestsNeitherCountNorVerify) {
    // 2 can be told apart both from the default of 1 and from the 0 that a refused query gives.
    ASSERT_EQ(runSimctl(L"count 2").exitCode, 0u);
    ASSERT_TRUE(channel.Open().open);
    EXPECT_EQ(channel.QueryReceiverCount(), 2);

    ASSERT_EQ(runSimctl(L"reject on").exitCode, 0u);
    EXPECT_EQ(channel.QueryReceiverCount(), 0);
    EXPECT_EQ(channel.WriteRegister(0, 0, 0), 0) << "a refused read proves nothing, even of zeros";
    // One message for the whole write, not one per attempt.
    EXPECT_EQ(prompts.texts(), std::vector<std::u16string>{u"Error: 03 00 00 00\n"});

    ASSERT_EQ(runSimctl(L"reject off").exitCode, 0u);
    // The same open channel works again, without being reopened.
    EXPECT_EQ(channel.QueryReceiverCount(), 2);
}

// Stops the driver's service for the scope, so that its device is gone, and starts it again.
class DriverStopped {
public:
    DriverStopped() {
        manager_ = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
        if (manager_)
            service_ = OpenServiceW(manager_, L"" QM_DRIVER_NAME, SERVICE_START | SERVICE_STOP | SERVICE_QUERY_STATUS);
        SERVICE_STATUS status{};
        // The stop request can return while the service is still stopping, so the state is polled.
        // Any failed step leaves stopped_ false, and the test must check it before relying on the
        // device being absent.
        stopped_ = service_ && ControlService(service_, SERVICE_CONTROL_STOP, &status) && waitFor(SERVICE_STOPPED);
    }
    // Tries the start even when the stop did not succeed, and waits for the running state so that
    // the code after the scope can open the device at once.
    ~DriverStopped() {
        if (service_) {
            StartServiceW(service_, 0, nullptr);
            waitFor(SERVICE_RUNNING);
            CloseServiceHandle(service_);
        }
        if (manager_) CloseServiceHandle(manager_);
    }
    // A copy would restart the service and close both handles a second time.
    DriverStopped(const DriverStopped&) = delete;
    DriverStopped& operator=(const DriverStopped&) = delete;

    bool stopped() const { return stopped_; }

private:
    // Gives up after 200 polls of 50 ms, about 10 seconds. A failed query counts as a poll and is
    // tried again.
    bool waitFor(DWORD state) {
        for (int attempt = 0; attempt < 200; ++attempt) {
            SERVICE_STATUS status{};
            if (QueryServiceStatus(service_, &status) && status.dwCurrentState == state) return true;
            Sleep(50);
        }
        return false;
    }

    SC_HANDLE manager_ = nullptr;
    SC_HANDLE service_ = nullptr;
    bool stopped_ = false;
};

TEST_F(DriverChannelOnDriver, WithoutTheDriverNothingOpensAndNothingIsSent) {
    {
        // Lives in an inner block because its destructor brings the driver back, which the checks
        // after the block depend on.
        const DriverStopped absent;
        ASSERT_TRUE(absent.stopped());
        EXPECT_FALSE(channel.Open().open);
        EXPECT_FALSE(channel.IsOpen());
        EXPECT_EQ(channel.QueryReceiverCount(), 0);
        EXPECT_EQ(channel.WriteRegister(0x1F, 0x5A, 0x4D), 0);
        // Closing a channel that never opened still reports 1.
        EXPECT_EQ(channel.Close(), 1);
    }
    EXPECT_TRUE(channel.Open().openedNow) << "the driver is back";
    EXPECT_EQ(channel.QueryReceiverCount(), 1);
}

// The five questions, in the order HasAnyReceiver, 05D8, 0538, 05DA, Vid04FC.
std::string answers(CHidDevice& device) {
    std::string text;
    // A braced list is evaluated from left to right, so the questions are asked in the order of
    // the digits.
    for (bool answer : {device.HasAnyReceiver(), device.HasReceiver05D8(), device.HasReceiver0538(),
                        device.HasReceiver05DA(), device.HasVid04FCReceiver()})
        text += answer ? '1' : '0';
    return text;
}

struct PluggedReceiver {
    const wchar_t* identifiers;  // "VID PID" as simctl takes them
    const char* answers;
};

class HidDeviceWithReceivers : public testing::TestWithParam<PluggedReceiver> {
protected:
    // Also covers a test that an ASSERT ended while the receiver was plugged in. After a full run
    // it is a second unplug, so its result is ignored.
    void TearDown() override { runSimctl(std::wstring(L"unplug ") + GetParam().identifiers); }

    SetupApiHidInterfaces interfaces;
    CHidDevice device{interfaces};
};

TEST_P(HidDeviceWithReceivers, AnswersFromTheInterfacesPresent) {
    size_t wineDevices = 0;
    // The callback counts each path and accepts none, so the search goes on through the list and
    // finds nothing.
    EXPECT_FALSE(interfaces.findPath([&](const std::u16string&) { return ++wineDevices, false; }));
    // Without this, the "00000" below could merely mean that the list was empty.
    ASSERT_GT(wineDevices, 0u) << "Wine's own HID devices are listed";
    EXPECT_EQ(answers(device), "00000") << "Wine's own devices are no receivers";

    ASSERT_EQ(runSimctl(std::wstring(L"plug ") + GetParam().identifiers).exitCode, 0u);
    EXPECT_EQ(answers(device), GetParam().answers);

    ASSERT_EQ(runSimctl(std::wstring(L"unplug ") + GetParam().identifiers).exitCode, 0u);
    EXPECT_EQ(answers(device), "00000");
}

// 04FC 05D8 gives "11001": any receiver, its own question and the 04FC one. The 1BCF receivers set
// the first digit alone. 04FC 05DB gives "00000", so the vendor is not enough even for the last
// question.
INSTANTIATE_TEST_SUITE_P(Receivers, HidDeviceWithReceivers,
                         testing::Values(PluggedReceiver{L"1BCF 0501", "10000"}, PluggedReceiver{L"1bcf 05c2", "10000"},
                                         PluggedReceiver{L"04FC 05D8", "11001"}, PluggedReceiver{L"04FC 0538", "10101"},
                                         PluggedReceiver{L"04FC 05DA", "10011"}, PluggedReceiver{L"04FC 05DB", "00000"},
                                         PluggedReceiver{L"1BCF 0502", "00000"}));

}  // namespace
