/*
 * Blocks the calling thread for waits and converts the current time to a local date.
 */
#include "platform/posix/PosixPacer.h"

#include <chrono>
#include <ctime>
#include <thread>

void PosixPacer::sleep(uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

LocalDate PosixPacer::today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become 2024 and 1.
    return {static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint16_t>(local.tm_mon + 1),
            static_cast<uint16_t>(local.tm_mday)};
}
