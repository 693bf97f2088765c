/*
 * Turns each harness call into one synchronous control request on the device handle that open
 * stores. Every method except open goes through control, so open has to succeed first. The bool
 * results report the request's outcome, and the two readers also check that the answer's length
 * fits what was asked.
 */
#include "simulator/client/SimulatorDriver.h"

#include <cstring>

bool SimulatorDriver::open() {
    // The empty wide literal joins QM_DEVICE_PATH and makes the whole path wide. Sharing read and
    // write lets other handles to the device be open at the same time.
    device = UniqueHandle(CreateFileW(L"" QM_DEVICE_PATH, GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    openErrorCode = device ? 0 : GetLastError();
    return static_cast<bool>(device);
}

bool SimulatorDriver::control(QmControlCommand command, int32_t first, int32_t second, void* output,
                              uint32_t outputLength, uint32_t* returned) {
    QmControlRequest request{static_cast<uint32_t>(command), first, second};
    DWORD count = 0;
    const bool done = DeviceIoControl(device.get(), QM_IOCTL_SIMULATOR_CONTROL, &request, sizeof request, output,
                                      outputLength, &count, nullptr);
    // Copied on failure too; count starts at 0, so the caller never sees an unset value.
    if (returned) *returned = count;
    return done;
}

bool SimulatorDriver::reset() { return control(QM_CONTROL_RESET, 0, 0); }

bool SimulatorDriver::setReceiverCount(int count) { return control(QM_CONTROL_SET_COUNT, count, 0); }

bool SimulatorDriver::setFailures(int address, int times) { return control(QM_CONTROL_SET_FAIL, address, times); }

bool SimulatorDriver::setRejecting(bool rejecting) { return control(QM_CONTROL_SET_REJECT, rejecting ? 1 : 0, 0); }

bool SimulatorDriver::readLog(std::vector<QmLogEntry>& entries, uint32_t& dropped) {
    // A whole log fits one answer; the loop only matters if that ever changes.
    std::vector<uint8_t> answer(sizeof(QmLogHeader) + QM_LOG_CAPACITY * sizeof(QmLogEntry));
    entries.clear();
    for (;;) {
        uint32_t returned = 0;
        // The first argument is the index to read from: 0 at first, then the number of entries
        // already gathered.
        if (!control(QM_CONTROL_READ_LOG, static_cast<int32_t>(entries.size()), 0, answer.data(),
                     static_cast<uint32_t>(answer.size()), &returned) ||
            returned < sizeof(QmLogHeader))
            return false;
        QmLogHeader header;
        std::memcpy(&header, answer.data(), sizeof header);
        // The length must match the count exactly: a count of 2 needs the header plus two entries.
        // As returned cannot exceed the answer buffer, this also bounds the copy below.
        if (returned != sizeof header + header.count * sizeof(QmLogEntry)) return false;
        const size_t before = entries.size();
        entries.resize(before + header.count);
        std::memcpy(entries.data() + before, answer.data() + sizeof header, header.count * sizeof(QmLogEntry));
        dropped = header.dropped;
        // An empty answer ends the loop as well, since asking again from the same index would make
        // no progress.
        if (header.count == 0 || entries.size() >= header.length) return true;
    }
}

bool SimulatorDriver::forgetLog(uint32_t entries, uint32_t dropped) {
    return control(QM_CONTROL_FORGET_LOG, static_cast<int32_t>(entries), static_cast<int32_t>(dropped));
}

// An answer of any other size counts as failure, even when the request itself succeeded.
bool SimulatorDriver::readRegisters(QmRegisterFile& registers) {
    uint32_t returned = 0;
    return control(QM_CONTROL_READ_REGISTERS, 0, 0, &registers, sizeof registers, &returned) &&
           returned == sizeof registers;
}
