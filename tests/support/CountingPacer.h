// A Pacer for tests and benchmarks about what reaches the receiver: it adds up the waits instead of
// sleeping.
#pragma once

#include <cstdint>

#include "platform/Pacer.h"

class CountingPacer : public Pacer {
public:
    void sleep(uint32_t milliseconds) override { waitedMs += milliseconds; }
    LocalDate today() override { return {2024, 3, 5}; }
    uint64_t waitedMs = 0;
};
