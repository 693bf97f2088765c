// The simulated receiver's log and registers as text, the way simctl prints them.
#pragma once

#include <string>
#include <vector>

#include "simulator/ReceiverModel.h"

// One LF-terminated line per event, as `quelmtool block` prints them (without its sleeps).
inline std::string formatReceiverLog(const QmLogEntry* entries, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        char send[QM_LINE_CAPACITY], receive[QM_LINE_CAPACITY];
        const int lines = QmLogEntry_Format(&entries[i], send, receive);
        text += send;
        text += '\n';
        if (lines == 2) text += std::string(receive) + '\n';
    }
    return text;
}

inline std::string formatReceiverLog(const std::vector<QmLogEntry>& entries) {
    return formatReceiverLog(entries.data(), entries.size());
}

// "reg NN: AA BB" for each written register, in address order.
inline std::string formatWrittenRegisters(const uint8_t (&values)[QM_REGISTER_COUNT][2],
                                          const uint8_t (&written)[QM_REGISTER_COUNT]) {
    std::string text;
    for (int address = 0; address < QM_REGISTER_COUNT; ++address) {
        if (!written[address]) continue;
        char line[QM_LINE_CAPACITY];
        QmRegister_Format(static_cast<uint8_t>(address), values[address], line);
        text += line;
        text += '\n';
    }
    return text;
}
