// The system's codes for the faults a test plays, as the calling thread's last error holds them
// (errno natively), and the text the engine's reports give for them.
#pragma once

#include <string>

#include "xml/FileSystem.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#endif

struct SystemError {
#ifdef _WIN32
    using Code = unsigned long;
    static constexpr Code diskFull = ERROR_DISK_FULL;
    static constexpr Code deviceFault = ERROR_WRITE_FAULT;
    static constexpr Code readFault = ERROR_READ_FAULT;
    static constexpr Code inUse = ERROR_SHARING_VIOLATION;
    static constexpr Code accessDenied = ERROR_ACCESS_DENIED;
    static void set(Code code) { SetLastError(code); }
#else
    using Code = int;
    static constexpr Code diskFull = ENOSPC;
    static constexpr Code deviceFault = EIO;
    static constexpr Code readFault = EIO;
    static constexpr Code inUse = EBUSY;
    static constexpr Code accessDenied = EACCES;
    static void set(Code code) { errno = code; }
#endif
    // The text the engine's report gives for the code.
    static std::u16string text(Code code) {
        set(code);
        return FileSystem::systemErrorText();
    }
};
