/*
 * Blocks the calling thread for a pause and gives the date in local time.
 */
#include "platform/win32/Win32Pacer.h"

#include <windows.h>

void Win32Pacer::sleep(uint32_t milliseconds) { Sleep(milliseconds); }

LocalDate Win32Pacer::today() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay};
}
