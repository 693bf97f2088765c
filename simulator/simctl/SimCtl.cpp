// simctl: controls the simulated receiver of the Wine prefix it runs in.
//
//   simctl reset                 registers zero, log empty, faults off, receiver count 1
//   simctl count N               the receiver count the driver reports (0..255)
//   simctl fail REG TIMES        the next TIMES read-backs of register REG differ in their second byte;
//                                TIMES -1: every one, 0: none. REG is decimal or 0x-prefixed hex.
//   simctl reject on|off         every channel request fails as a refusing driver's does
//   simctl log                   the requests since reset, as `quelmtool block` prints them
//   simctl log --clear           the same, since reset or the last log --clear, and forgets them; registers,
//                                faults, count and reject mode stay (a harness that reads as it goes)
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

#include "platform/win32/WideText.h"
#include "simulator/ReceiverText.h"
#include "simulator/client/ReceiverPlugging.h"
#include "simulator/client/SimulatorDriver.h"

namespace {

constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;
constexpr int ExitLogIncomplete = 3;

int usage() {
    std::fputs(
        "usage: simctl reset | count N | fail REG TIMES | reject on|off | log [--clear] | registers"
        " | plug VID PID | unplug VID PID\n",
        stderr);
    return ExitUsage;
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
    return ExitFailed;
}

int plugCommand(const std::u16string& command, const wchar_t* vendor, const wchar_t* product) {
    long vendorId, productId;
    if (!parseNumber(vendor, 16, 0, 0xFFFF, vendorId) || !parseNumber(product, 16, 0, 0xFFFF, productId))
        return usage();
    const ReceiverPlugging receiver(static_cast<uint16_t>(vendorId), static_cast<uint16_t>(productId));
    if (command == u"plug" ? receiver.plug() : receiver.unplug()) return 0;
    std::fprintf(stderr, "simctl: could not change the registry for %04lX:%04lX\n", vendorId, productId);
    return ExitFailed;
}

int driverCommand(const std::u16string& command, int argc, wchar_t** argv) {
    SimulatorDriver driver;
    if (!driver.open()) {
        std::fprintf(stderr,
                     "simctl: cannot open " QM_DEVICE_PATH
                     " (error %lu): is the simulated receiver driver installed "
                     "and started in this Wine prefix? (simulator/setup-prefix.sh)\n",
                     driver.openError());
        return ExitFailed;
    }
    long first = 0, second = 0;
    if (command == u"reset" && argc == 2) return driver.reset() ? 0 : failed("reset");
    if (command == u"count" && argc == 3) {
        if (!parseNumber(argv[2], 10, 0, 255, first)) return usage();
        return driver.setReceiverCount(static_cast<int>(first)) ? 0 : failed("count");
    }
    if (command == u"fail" && argc == 4) {
        if (!parseNumber(argv[2], 10, 0, QM_REGISTER_COUNT - 1, first) ||
            !parseNumber(argv[3], 10, QM_FAIL_ALWAYS, 0x7FFFFFFF, second))
            return usage();
        return driver.setFailures(static_cast<int>(first), static_cast<int>(second)) ? 0 : failed("fail");
    }
    if (command == u"reject" && argc == 3) {
        const std::u16string state = fromWide(argv[2]);
        if (state != u"on" && state != u"off") return usage();
        return driver.setRejecting(state == u"on") ? 0 : failed("reject");
    }
    if (command == u"log") {
        const bool clear = argc == 3;
        if (clear && fromWide(argv[2]) != u"--clear") return usage();
        std::vector<QmLogEntry> entries;
        uint32_t dropped = 0;
        if (!driver.readLog(entries, dropped)) return failed("log");
        // What was read, no more: requests that come meanwhile are there for the next read.
        if (clear && !driver.forgetLog(static_cast<uint32_t>(entries.size()), dropped)) return failed("log --clear");
        std::fputs(formatReceiverLog(entries).c_str(), stdout);
        if (dropped == 0) return 0;
        std::fprintf(stderr, "simctl: the log is full; %lu later requests are missing\n",
                     static_cast<unsigned long>(dropped));
        return ExitLogIncomplete;
    }
    if (command == u"registers" && argc == 2) {
        QmRegisterFile registers;
        if (!driver.readRegisters(registers)) return failed("registers");
        std::fputs(formatWrittenRegisters(registers.values, registers.written).c_str(), stdout);
        return 0;
    }
    return usage();
}

struct CommandShape {
    const char16_t* name;
    int argc;          // with the program name
    int optionalArgs;  // arguments that may follow
};
constexpr CommandShape Commands[] = {{u"reset", 2, 0}, {u"count", 3, 0},     {u"fail", 4, 0}, {u"reject", 3, 0},
                                     {u"log", 2, 1},   {u"registers", 2, 0}, {u"plug", 4, 0}, {u"unplug", 4, 0}};

bool knownCommand(const std::u16string& command, int argc) {
    for (const CommandShape& shape : Commands)
        if (command == shape.name) return argc >= shape.argc && argc <= shape.argc + shape.optionalArgs;
    return false;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // Bare LF line ends, whatever the console or pipe.
    _setmode(_fileno(stdout), _O_BINARY);
    if (argc < 2 || !knownCommand(fromWide(argv[1]), argc)) return usage();
    const std::u16string command = fromWide(argv[1]);
    if (command == u"plug" || command == u"unplug") return plugCommand(command, argv[2], argv[3]);
    return driverCommand(command, argc, argv);
}
