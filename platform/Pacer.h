// Waits and the calendar: Sleep and GetLocalTime on Windows; tests record the waits instead of
// sleeping, so the protocol's pacing is checked rather than slept through.
#pragma once

#include <cstdint>

struct LocalDate {
    uint16_t year;
    uint16_t month;  // 1 to 12
    uint16_t day;    // 1 to 31
};

class Pacer {
public:
    virtual ~Pacer() = default;
    virtual void sleep(uint32_t milliseconds) = 0;
    virtual LocalDate today() = 0;
};
