// simctl.exe as a harness runs it: its subcommands, output and exit status, and receivers it plugs
// in and out as SetupAPI and the program's windows see them.
#include <gtest/gtest.h>
// clang-format off
#include <windows.h>
#include <dbt.h>
// clang-format on

#include <algorithm>
#include <cstdint>
#include <cwctype>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/Handles.h"
#include "platform/win32/SetupApiHidInterfaces.h"
#include "simulator/ReceiverModel.h"
#include "simulator/client/ReceiverPlugging.h"
#include "tests/simulator/Simctl.h"

namespace {

// Request and reply share one buffer, so an answer overwrites the request bytes. An outputLength
// of 0 passes no output buffer, as for requests that have no reply. Without an OVERLAPPED
// structure the call blocks, and Windows then requires the returned count even though it is
// dropped here.
bool send(HANDLE channel, DWORD code, uint8_t* bytes, DWORD inputLength, DWORD outputLength) {
    DWORD returned = 0;
    return DeviceIoControl(channel, code, bytes, inputLength, outputLength ? bytes : nullptr, outputLength, &returned,
                           nullptr);
}

// What simctl sets outlives the simctl process, so a reset on either side keeps one test's
// settings out of the next. If the first reset fails, its fatal assertion makes GoogleTest skip
// the test body, while TearDown still runs.
class SimctlCommands : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(runSimctl(L"reset").exitCode, 0u); }
    void TearDown() override { runSimctl(L"reset"); }
};

TEST_F(SimctlCommands, PrintsTheLogAndTheWrittenRegisters) {
    UniqueHandle channel(CreateFileW(L"" QM_DEVICE_PATH, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(channel);
    uint8_t count[1] = {0};
    // A command is four bytes: operation, register and two value bytes. The write puts 0b c0 into
    // register a0, and the select names the register whose value the following READ returns.
    uint8_t write[4] = {QM_REG_CMD_WRITE, 0xa0, 0x0b, 0xc0};
    uint8_t select[4] = {QM_REG_CMD_READ, 0xa0, 0x0b, 0xc0};
    uint8_t read[2] = {0, 0};
    ASSERT_TRUE(send(channel.get(), QM_IOCTL_RECEIVER_COUNT, count, 1, 1));
    ASSERT_TRUE(send(channel.get(), QM_IOCTL_REGISTER_COMMAND, write, 4, 0));
    ASSERT_TRUE(send(channel.get(), QM_IOCTL_REGISTER_COMMAND, select, 4, 0));
    ASSERT_TRUE(send(channel.get(), QM_IOCTL_REGISTER_READ, read, 2, 2));

    // Requests with an output buffer leave a send and a recv line, COMMAND only a send line. The
    // send line shows the buffer as it went in, hence READ 00 00 before READ 0b c0.
    const SimctlRun log = runSimctl(L"log");
    EXPECT_EQ(log.exitCode, 0u);
    EXPECT_EQ(log.output,
              "send: COUNT 00\n"
              "recv: COUNT 01\n"
              "send: COMMAND 04 a0 0b c0\n"
              "send: COMMAND 03 a0 0b c0\n"
              "send: READ 00 00\n"
              "recv: READ 0b c0\n");
    const SimctlRun registers = runSimctl(L"registers");
    EXPECT_EQ(registers.exitCode, 0u);
    EXPECT_EQ(registers.output, "reg a0: 0b c0\n");
}

TEST_F(SimctlCommands, SetsCountFaultsAndRejectModeOfTheDriver) {
    UniqueHandle channel(CreateFileW(L"" QM_DEVICE_PATH, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(channel);
    ASSERT_EQ(runSimctl(L"count 3").exitCode, 0u);
    ASSERT_EQ(runSimctl(L"fail 0x1f 1").exitCode, 0u);
    uint8_t count[1] = {0};
    EXPECT_TRUE(send(channel.get(), QM_IOCTL_RECEIVER_COUNT, count, 1, 1));
    EXPECT_EQ(count[0], 3);

    uint8_t write[4] = {QM_REG_CMD_WRITE, 31, 0x5a, 0x4d};
    uint8_t select[4] = {QM_REG_CMD_READ, 31, 0x5a, 0x4d};
    std::string secondBytes;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Zeroed anew in each round, so a byte left from the round before cannot count as ok. The
        // first round uses up the single fault and the second reads the true value.
        uint8_t read[2] = {0, 0};
        send(channel.get(), QM_IOCTL_REGISTER_COMMAND, write, 4, 0);
        send(channel.get(), QM_IOCTL_REGISTER_COMMAND, select, 4, 0);
        send(channel.get(), QM_IOCTL_REGISTER_READ, read, 2, 2);
        secondBytes += read[1] == 0x4d ? "ok " : "bad ";
    }
    EXPECT_EQ(secondBytes, "bad ok ") << "register 31, given as 0x1f, fails once";

    ASSERT_EQ(runSimctl(L"reject on").exitCode, 0u);
    // Back to 0, so the check below shows that a refused request leaves the buffer alone; the
    // earlier 3 would hide it.
    count[0] = 0;
    EXPECT_FALSE(send(channel.get(), QM_IOCTL_RECEIVER_COUNT, count, 1, 1));
    EXPECT_EQ(count[0], 0);
    ASSERT_EQ(runSimctl(L"reject off").exitCode, 0u);
    EXPECT_TRUE(send(channel.get(), QM_IOCTL_RECEIVER_COUNT, count, 1, 1));
    EXPECT_EQ(count[0], 3);
}

TEST_F(SimctlCommands, ClearsTheLogItPrintsAndKeepsFaultsAndCount) {
    UniqueHandle channel(CreateFileW(L"" QM_DEVICE_PATH, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(channel);
    ASSERT_EQ(runSimctl(L"count 2").exitCode, 0u);
    ASSERT_EQ(runSimctl(L"fail 0x1f -1").exitCode, 0u);
    uint8_t count[1] = {0};
    ASSERT_TRUE(send(channel.get(), QM_IOCTL_RECEIVER_COUNT, count, 1, 1));

    const SimctlRun first = runSimctl(L"log --clear");
    EXPECT_EQ(first.exitCode, 0u);
    EXPECT_EQ(first.output, "send: COUNT 00\nrecv: COUNT 02\n");
    EXPECT_EQ(runSimctl(L"log --clear").output, "") << "what was printed is forgotten";

    uint8_t write[4] = {QM_REG_CMD_WRITE, 31, 0x5a, 0x4d};
    uint8_t select[4] = {QM_REG_CMD_READ, 31, 0x5a, 0x4d};
    uint8_t read[2] = {0, 0};
    ASSERT_TRUE(send(channel.get(), QM_IOCTL_REGISTER_COMMAND, write, 4, 0));
    ASSERT_TRUE(send(channel.get(), QM_IOCTL_REGISTER_COMMAND, select, 4, 0));
    ASSERT_TRUE(send(channel.get(), QM_IOCTL_REGISTER_READ, read, 2, 2));
    // The fault inverts the second byte on its way out (0x4d ^ 0xff = 0xb2), while the register
    // keeps 5a 4d, as its own listing shows next. Clearing once more leaves only the COUNT lines
    // for the last check.
    EXPECT_EQ(runSimctl(L"log --clear").output,
              "send: COMMAND 04 1f 5a 4d\n"
              "send: COMMAND 03 1f 5a 4d\n"
              "send: READ 00 00\n"
              "recv: READ 5a b2\n")
        << "the fault stays";
    EXPECT_EQ(runSimctl(L"registers").output, "reg 1f: 5a 4d\n") << "the registers stay";
    count[0] = 0;
    ASSERT_TRUE(send(channel.get(), QM_IOCTL_RECEIVER_COUNT, count, 1, 1));
    EXPECT_EQ(count[0], 2) << "the count stays";
    EXPECT_EQ(runSimctl(L"log").output, "send: COUNT 00\nrecv: COUNT 02\n");
}

TEST_F(SimctlCommands, RefusesWrongUsageWithoutTouchingTheDriver) {
    // These are missing, surplus, unknown and out-of-range arguments. Count and register have to
    // fit a byte, so 256 is refused for both. Plug ids are hexadecimal without a prefix, so 10000
    // is above FFFF and refused.
    const wchar_t* wrong[] = {L"",         L"bogus",       L"reset now",   L"count",     L"count 256",
                              L"count -1", L"count 3x",    L"fail 256 1",  L"fail 1 -2", L"fail 1",
                              L"reject",   L"reject yes",  L"log all",     L"plug 1BCF", L"plug 1BCF 10000",
                              L"plug x 1", L"unplug 1BCF", L"registers 1", L"log clear", L"log --clear 1"};
    // 7 differs from the count after a reset and from the numbers in the refused calls, so "reset
    // now" acting as a reset or "count 3x" setting 3 would show in the final check.
    ASSERT_EQ(runSimctl(L"count 7").exitCode, 0u);
    for (const wchar_t* arguments : wrong) {
        const SimctlRun run = runSimctl(arguments);
        EXPECT_EQ(run.exitCode, 2u) << "simctl " << std::string(arguments, arguments + wcslen(arguments));
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.errors.rfind("usage: simctl", 0), 0u) << run.errors;
    }
    UniqueHandle channel(CreateFileW(L"" QM_DEVICE_PATH, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, 0, nullptr));
    uint8_t count[1] = {0};
    EXPECT_TRUE(send(channel.get(), QM_IOCTL_RECEIVER_COUNT, count, 1, 1));
    EXPECT_EQ(count[0], 7);
}

TEST_F(SimctlCommands, ReportsAFullLogAsIncomplete) {
    UniqueHandle channel(CreateFileW(L"" QM_DEVICE_PATH, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(channel);
    // Without an output buffer each PAIR request takes a single log entry. One request more than
    // the capacity therefore leaves exactly one out, which is the 1 in the expected message.
    for (int i = 0; i < QM_LOG_CAPACITY + 1; ++i) {
        uint8_t pair[4] = {8, 0, 3, 0};
        ASSERT_TRUE(send(channel.get(), QM_IOCTL_PAIR, pair, 4, 0));
    }
    const SimctlRun log = runSimctl(L"log");
    // Status 3 sets an incomplete log apart from success (0) and wrong usage (2). The notice goes
    // to standard error, so the newlines of standard output count log lines alone.
    EXPECT_EQ(log.exitCode, 3u);
    EXPECT_NE(log.errors.find("log is full; 1 later requests are missing"), std::string::npos) << log.errors;
    EXPECT_EQ(std::count(log.output.begin(), log.output.end(), '\n'), QM_LOG_CAPACITY)
        << "the kept requests are printed";
}

// Present HID interface paths, as the program's receiver discovery enumerates them.
std::set<std::u16string> presentHidInterfaces() {
    std::set<std::u16string> paths;
    // Returning false says that this path is not the one sought, so the search runs on to the end
    // and every path is collected. The set makes comparisons independent of the order found.
    SetupApiHidInterfaces().findPath([&](const std::u16string& path) {
        paths.insert(path);
        return false;
    });
    return paths;
}

std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// A top-level window of this process with a message loop on its own thread, recording the
// device-change records it receives. simctl sends synchronously, so once simctl has exited every
// record it sent has been handled.
class DeviceChangeWindow {
public:
    struct Record {
        WPARAM event;
        DWORD deviceType;
        std::wstring name;
    };

    // Returns only after the thread has tried to create the window, so window_ is settled before
    // created() or the destructor reads it. The event is set on failure too; otherwise this wait
    // would never end.
    DeviceChangeWindow() {
        ready_ = UniqueHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        thread_ = std::thread([this] { run(); });
        WaitForSingleObject(ready_.get(), INFINITE);
    }
    // A window can be destroyed only by the thread that created it, so the close is posted.
    // DefWindowProcW then destroys the window, WM_DESTROY posts the quit message, the loop in run
    // ends and join returns. Without a window, run ends by itself.
    ~DeviceChangeWindow() {
        if (window_) PostMessageW(window_, WM_CLOSE, 0, 0);
        thread_.join();
    }
    DeviceChangeWindow(const DeviceChangeWindow&) = delete;
    DeviceChangeWindow& operator=(const DeviceChangeWindow&) = delete;

    bool created() const { return window_ != nullptr; }
    // Empties the list, so each call gives only the records since the one before. That is how a
    // test tells the arrival from the removal.
    std::vector<Record> takeRecords() {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::exchange(records_, {});
    }

private:
    // Runs on the window's thread. During window creation self is still null, and some
    // device-change events carry no data, so their lParam is 0; both go to the default handling
    // and leave no record.
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<DeviceChangeWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == WM_DEVICECHANGE && self && lParam) {
            const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
            Record record{wParam, header->dbch_devicetype, L""};
            // Only the device-interface structure has this name, so the type in the common header
            // is checked before the cast. The text is copied because the message data is valid
            // only during the call.
            if (header->dbch_devicetype == DBT_DEVTYP_DEVICEINTERFACE)
                record.name = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(lParam)->dbcc_name;
            std::lock_guard<std::mutex> lock(self->mutex_);
            self->records_.push_back(record);
            return TRUE;
        }
        if (message == WM_DESTROY) PostQuitMessage(0);
        return DefWindowProcW(window, message, wParam, lParam);
    }

    void run() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"QuelmSimulatorDeviceChangeWindow";
        // When a second window is made in the same process the class already exists; this call
        // then fails and CreateWindowExW uses the class registered earlier.
        RegisterClassW(&windowClass);
        // A null parent makes this a top-level window, which broadcasts reach; a message-only
        // window would not receive them.
        window_ = CreateWindowExW(0, windowClass.lpszClassName, L"device change", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                  nullptr, nullptr, windowClass.hInstance, nullptr);
        if (window_) SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        SetEvent(ready_.get());
        if (!window_) return;
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

    UniqueHandle ready_;
    std::thread thread_;
    HWND window_ = nullptr;
    std::mutex mutex_;
    std::vector<Record> records_;
};

// arguments is the whole plug command, and "un" put in front of it gives the matching unplug. It
// repeats both ids in hexadecimal, so the fields of a case have to agree.
struct PlugCase {
    uint16_t vendorId;
    uint16_t productId;
    const wchar_t* arguments;
    const char* usbPath;
};

class SimctlPlugging : public testing::TestWithParam<PlugCase> {
protected:
    // Whatever a failed case left behind is unplugged again.
    void TearDown() override { runSimctl(std::wstring(L"un") + GetParam().arguments); }
};

TEST_P(SimctlPlugging, ShowsTheReceiversHidInterfacesUntilItIsUnplugged) {
    const ReceiverPlugging receiver(GetParam().vendorId, GetParam().productId);
    const std::set<std::u16string> before = presentHidInterfaces();
    ASSERT_FALSE(before.empty()) << "Wine's own HID devices are listed";

    ASSERT_EQ(runSimctl(GetParam().arguments).exitCode, 0u);
    std::set<std::u16string> expected = before;
    for (const std::u16string& path : receiver.hidInterfacePaths()) {
        EXPECT_TRUE(std::none_of(path.begin(), path.end(), [](char16_t c) { return c >= u'A' && c <= u'Z'; }));
        expected.insert(path);
    }
    // A set ignores duplicates, so growing by two proves that the receiver's two paths differ and
    // that neither was listed before plugging.
    EXPECT_EQ(expected.size(), before.size() + 2);
    EXPECT_EQ(presentHidInterfaces(), expected);

    ASSERT_EQ(runSimctl(std::wstring(L"un") + GetParam().arguments).exitCode, 0u);
    EXPECT_EQ(presentHidInterfaces(), before);
}

TEST_P(SimctlPlugging, TellsOpenWindowsWhichReceiverArrivedAndLeft) {
    DeviceChangeWindow window;
    ASSERT_TRUE(window.created()) << "no window: the prefix needs a display or Wine's null graphics driver";

    ASSERT_EQ(runSimctl(GetParam().arguments).exitCode, 0u);
    std::vector<DeviceChangeWindow::Record> records = window.takeRecords();
    // Plugging adds two HID interfaces but sends a single record, which names the receiver's USB
    // device.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].event, static_cast<WPARAM>(DBT_DEVICEARRIVAL));
    EXPECT_EQ(records[0].deviceType, static_cast<DWORD>(DBT_DEVTYP_DEVICEINTERFACE));
    EXPECT_EQ(narrow(records[0].name), GetParam().usbPath);

    ASSERT_EQ(runSimctl(std::wstring(L"un") + GetParam().arguments).exitCode, 0u);
    records = window.takeRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].event, static_cast<WPARAM>(DBT_DEVICEREMOVECOMPLETE));
    EXPECT_EQ(narrow(records[0].name), GetParam().usbPath);
}

// The second case types its ids in lower case, yet the expected path has capitals after VID_ and
// PID_, so the path cannot simply repeat the typed text.
INSTANTIATE_TEST_SUITE_P(
    Receivers, SimctlPlugging,
    testing::Values(PlugCase{0x1BCF, 0x0501, L"plug 1BCF 0501",
                             "\\\\?\\USB#VID_1BCF&PID_0501#5&1bcf0501&0&1#{a5dcbf10-6530-11d2-901f-00c04fb951ed}"},
                    PlugCase{0x04FC, 0x05D8, L"plug 04fc 05d8",
                             "\\\\?\\USB#VID_04FC&PID_05D8#5&04fc05d8&0&1#{a5dcbf10-6530-11d2-901f-00c04fb951ed}"}));

}  // namespace
