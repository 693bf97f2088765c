// simctl: controls the simulated receiver of the Wine prefix it runs in.
//
//   simctl reset                 registers zero, log empty, faults off, receiver count 1
//   simctl count N               the receiver count the driver reports (0..255)
//   simctl fail REG TIMES        the next TIMES read-backs of register REG differ in their second byte;
//                                TIMES -1: every one, 0: none. REG is decimal or 0x-prefixed hex.
//   simctl reject on|off         every channel request fails as a refusing driver's does
//   simctl log                   the requests since reset, as `quelmtool block` prints them
//   simctl registers             the written registers, "reg NN: AA BB"
//   simctl plug VID PID          a receiver appears (hex identifiers, e.g. 1BCF 0501)
//   simctl unplug VID PID        it vanishes
//
// Output is ASCII with bare LF line ends. Exit status: 0 done, 1 the driver could not be reached or
// refused, 2 wrong usage, 3 the log overflowed and is incomplete.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "simulator/ReceiverText.h"
#include "simulator/client/ReceiverPlugging.h"
#include "simulator/client/SimulatorDriver.h"

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;
constexpr int kLogIncomplete = 3;

int usage() {
    std::fputs(
        "usage: simctl reset | count N | fail REG TIMES | reject on|off | log | registers"
        " | plug VID PID | unplug VID PID\n",
        stderr);
    return kUsage;
}

// Whole-argument numbers only: "12x" is an error, not 12.
bool parseNumber(const wchar_t* text, int base, long low, long high, long& value) {
    if (base == 10 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X')) {
        text += 2;
        base = 16;
    }
    wchar_t* end = nullptr;
    value = std::wcstol(text, &end, base);
    return *text && *end == 0 && value >= low && value <= high;
}

int failed(const char* what) {
    std::fprintf(stderr, "simctl: the driver refused %s (error %lu)\n", what, GetLastError());
    return kFailed;
}

int plugCommand(const std::wstring& command, const wchar_t* vendor, const wchar_t* product) {
    long vendorId, productId;
    if (!parseNumber(vendor, 16, 0, 0xFFFF, vendorId) || !parseNumber(product, 16, 0, 0xFFFF, productId))
        return usage();
    const ReceiverPlugging receiver(static_cast<uint16_t>(vendorId), static_cast<uint16_t>(productId));
    if (command == L"plug" ? receiver.plug() : receiver.unplug()) return 0;
    std::fprintf(stderr, "simctl: could not change the registry for %04lX:%04lX\n", vendorId, productId);
    return kFailed;
}

int driverCommand(const std::wstring& command, int argc, wchar_t** argv) {
    SimulatorDriver driver;
    if (!driver.open()) {
        std::fprintf(stderr,
                     "simctl: cannot open \\\\.\\qm24msdrv (error %lu): is the simulated receiver driver installed "
                     "and started in this Wine prefix? (simulator/setup-prefix.sh)\n",
                     driver.openError());
        return kFailed;
    }
    long first = 0, second = 0;
    if (command == L"reset" && argc == 2) return driver.reset() ? 0 : failed("reset");
    if (command == L"count" && argc == 3) {
        if (!parseNumber(argv[2], 10, 0, 255, first)) return usage();
        return driver.setReceiverCount(static_cast<int>(first)) ? 0 : failed("count");
    }
    if (command == L"fail" && argc == 4) {
        if (!parseNumber(argv[2], 10, 0, QM_REGISTER_COUNT - 1, first) ||
            !parseNumber(argv[3], 10, QM_FAIL_ALWAYS, 0x7FFFFFFF, second))
            return usage();
        return driver.setFailures(static_cast<int>(first), static_cast<int>(second)) ? 0 : failed("fail");
    }
    if (command == L"reject" && argc == 3) {
        const std::wstring state = argv[2];
        if (state != L"on" && state != L"off") return usage();
        return driver.setRejecting(state == L"on") ? 0 : failed("reject");
    }
    if (command == L"log" && argc == 2) {
        std::vector<QmLogEntry> entries;
        uint32_t dropped = 0;
        if (!driver.readLog(entries, dropped)) return failed("log");
        std::fputs(formatReceiverLog(entries).c_str(), stdout);
        if (dropped == 0) return 0;
        std::fprintf(stderr, "simctl: the log is full; %lu later requests are missing\n",
                     static_cast<unsigned long>(dropped));
        return kLogIncomplete;
    }
    if (command == L"registers" && argc == 2) {
        QmRegisterFile registers;
        if (!driver.readRegisters(registers)) return failed("registers");
        std::fputs(formatWrittenRegisters(registers.values, registers.written).c_str(), stdout);
        return 0;
    }
    return usage();
}

struct CommandShape {
    const wchar_t* name;
    int argc;  // with the program name
};
constexpr CommandShape kCommands[] = {{L"reset", 2}, {L"count", 3},     {L"fail", 4}, {L"reject", 3},
                                      {L"log", 2},   {L"registers", 2}, {L"plug", 4}, {L"unplug", 4}};

bool knownCommand(const std::wstring& command, int argc) {
    for (const CommandShape& shape : kCommands)
        if (command == shape.name) return argc == shape.argc;
    return false;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // Bare LF line ends, whatever the console or pipe.
    _setmode(_fileno(stdout), _O_BINARY);
    if (argc < 2 || !knownCommand(argv[1], argc)) return usage();
    const std::wstring command = argv[1];
    if (command == L"plug" || command == L"unplug") return plugCommand(command, argv[2], argv[3]);
    return driverCommand(command, argc, argv);
}
