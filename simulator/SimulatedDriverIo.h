// The simulated receiver in memory as the driver's DeviceIo: every request and answer goes to the
// receiver model and is recorded as a line, in the order they happen. Used by quelmtool and by the
// native tests as the receiver's stand-in; with RecordingPacer the lines show the waits too.
#pragma once

#include <memory>
#include <string>

#include "platform/DeviceIo.h"
#include "simulator/ReceiverModel.h"
#include "simulator/RecordLine.h"

class SimulatedDriverIo : public DeviceIo {
public:
    // Lines: "send: KIND HH ..." per request, then "recv: KIND HH ..." when it returned bytes.
    explicit SimulatedDriverIo(RecordLine record);

    QmReceiver& receiver() { return *model; }
    // Whether the driver is installed: open fails while it is not.
    bool installed = true;
    int openHandles = 0;

    DeviceHandle open(const std::u16string& path) override;
    bool control(DeviceHandle device, uint32_t code, void* input, uint32_t inputLength, void* output,
                 uint32_t outputLength) override;
    void close(DeviceHandle device) override;

private:
    RecordLine record;
    std::unique_ptr<QmReceiver> model;
};
