// The harness's side of the simulated receiver driver: its control request, on \\.\qm24msdrv.
#pragma once

#include <cstdint>
#include <vector>

#include "simulator/ReceiverModel.h"
#include "simulator/client/UniqueHandle.h"

class SimulatorDriver {
public:
    static constexpr const wchar_t* kDevicePath = L"\\\\.\\qm24msdrv";

    // False when the device does not open (driver not installed or not started); the error code is
    // GetLastError's.
    bool open();
    unsigned long openError() const { return openError_; }

    bool reset();
    bool setReceiverCount(int count);
    bool setFailures(int address, int times);  // times: QM_FAIL_ALWAYS for every verification
    bool setRejecting(bool rejecting);
    // The logged requests in order; dropped counts the requests that came after a full log.
    bool readLog(std::vector<QmLogEntry>& entries, uint32_t& dropped);
    bool readRegisters(QmRegisterFile& registers);

private:
    bool control(QmControlCommand command, int32_t first, int32_t second, void* output = nullptr,
                 uint32_t outputLength = 0, uint32_t* returned = nullptr);

    UniqueHandle device_;
    unsigned long openError_ = 0;
};
