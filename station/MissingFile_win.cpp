/*
 * Tests GetLastError, so it must run before another call changes it.
 */
#include <windows.h>

#include "station/MissingFile.h"

bool lastErrorIsMissingFile() {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}
