/*
 * Blocks the calling thread for waits and reads the date in local time.
 */
#include <windows.h>

#include "platform/Win32Pacer.h"

void Win32Pacer::sleep(uint32_t milliseconds) { Sleep(milliseconds); }

LocalDate Win32Pacer::today() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay};
}
