// The harness's side of the simulated receiver driver: its control request, on the driver's device.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32/Handles.h"
#include "simulator/ReceiverModel.h"

class SimulatorDriver {
public:
    // False when the device does not open (driver not installed or not started); the error code is
    // GetLastError's.
    bool open();
    unsigned long openError() const { return openErrorCode; }

    bool reset();
    bool setReceiverCount(int count);
    bool setFailures(int address, int times);  // times: QM_FAIL_ALWAYS for every verification
    bool setRejecting(bool rejecting);
    // The logged requests in order; dropped counts the requests that came after a full log.
    bool readLog(std::vector<QmLogEntry>& entries, uint32_t& dropped);
    // Forgets the oldest entries and dropped requests, those a readLog returned; later ones stay.
    bool forgetLog(uint32_t entries, uint32_t dropped);
    bool readRegisters(QmRegisterFile& registers);

private:
    bool control(QmControlCommand command, int32_t first, int32_t second, void* output = nullptr,
                 uint32_t outputLength = 0, uint32_t* returned = nullptr);

    UniqueHandle device;
    unsigned long openErrorCode = 0;
};
