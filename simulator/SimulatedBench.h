// The simulated receiver on the bench: DeviceIo and Pacer that talk to the receiver model in
// memory and record every request, answer and wait as a line, in the order they happen. Used by
// quelmtool and by the native tests as the receiver's stand-in.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/DeviceIo.h"
#include "platform/Pacer.h"
#include "simulator/ReceiverModel.h"

using RecordLine = std::function<void(const std::string& line)>;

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

class RecordingPacer : public Pacer {
public:
    // Lines: "sleep: MS". No time passes.
    RecordingPacer(RecordLine record, LocalDate date) : record(std::move(record)), date(date) {}
    void sleep(uint32_t milliseconds) override;
    LocalDate today() override { return date; }

private:
    RecordLine record;
    LocalDate date;
};

// Adds up the waits instead of sleeping, for tests and benchmarks about what reaches the receiver.
class CountingPacer : public Pacer {
public:
    void sleep(uint32_t milliseconds) override { waitedMs += milliseconds; }
    LocalDate today() override { return {2024, 3, 5}; }
    uint64_t waitedMs = 0;
};
