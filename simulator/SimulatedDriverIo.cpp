/*
 * Passes device calls to an in-memory receiver model and reports each as text. A request is
 * copied, handled by the model, then formatted and recorded, so its lines are out before control
 * returns to the caller.
 */
#include "simulator/SimulatedDriverIo.h"

namespace {

// Only its address matters, as a handle that is not null; the value is never used.
int deviceToken;  // the one handle the simulated driver hands out

uint8_t kindOf(uint32_t code) {
    switch (code) {
        case QM_IOCTL_RECEIVER_COUNT: return QM_REQUEST_COUNT;
        case QM_IOCTL_PAIR: return QM_REQUEST_PAIR;
        case QM_IOCTL_REGISTER_COMMAND: return QM_REQUEST_COMMAND;
        default: return QM_REQUEST_READ;
    }
}

}  // namespace

SimulatedDriverIo::SimulatedDriverIo(RecordLine record)
    : record(std::move(record)), model(std::make_unique<QmReceiver>()) {
    // Needed although make_unique zeroes the model: a reset receiver has a count of 1, not 0.
    QmReceiver_Reset(model.get());
}

DeviceHandle SimulatedDriverIo::open(const std::u16string& path) {
    if (!installed || path != u"" QM_DEVICE_PATH) return nullptr;
    ++openHandles;
    return &deviceToken;
}

void SimulatedDriverIo::close(DeviceHandle device) {
    // Foreign or null handles leave the count alone, so openHandles matches the successful opens
    // not yet closed.
    if (device == &deviceToken) --openHandles;
}

bool SimulatedDriverIo::control(DeviceHandle device, uint32_t code, void* input, uint32_t inputLength, void* output,
                                uint32_t outputLength) {
    if (device != &deviceToken) return false;
    // Built here and not taken from the model's log, so requests that the model refuses to log, or
    // has no room for, still produce a line.
    QmLogEntry entry{};
    entry.kind = kindOf(code);
    entry.inputLength = static_cast<uint8_t>(inputLength < 4 ? inputLength : 4);
    // Copied before the model runs, as the answer may overwrite a shared buffer.
    for (uint32_t k = 0; k < entry.inputLength; ++k) entry.input[k] = static_cast<const uint8_t*>(input)[k];
    uint32_t returned = 0;
    const QmStatus status = QmReceiver_Handle(model.get(), code, static_cast<const uint8_t*>(input), inputLength,
                                              static_cast<uint8_t*>(output), outputLength, &returned);
    // Control answers can be far longer than the entry's two bytes, hence the cap.
    entry.outputLength = static_cast<uint8_t>(returned < 2 ? returned : 2);
    for (uint32_t k = 0; k < entry.outputLength; ++k) entry.output[k] = static_cast<const uint8_t*>(output)[k];
    char send[QM_LINE_CAPACITY], receive[QM_LINE_CAPACITY];
    const int lines = QmLogEntry_Format(&entry, send, receive);
    record(send);
    if (lines == 2) record(receive);
    return status == QM_STATUS_OK;
}
