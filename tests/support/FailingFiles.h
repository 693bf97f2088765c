// A FilePort double over the system's files that fails one step the way a disk or the system does:
// a write that stops after some bytes (a full disk, a failing device), a flush, a close, the
// replacement, the creation of the new file, or a read. Until then every call goes to the real
// files, so what a failed save leaves on the disk is what the engine itself left there.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>

#include "xml/FileSystem.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#endif

// The system's codes for the faults, as its last error holds them.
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

class FailingFiles final : public FilePort {
public:
    enum class Step { Nothing, Write, Flush, Close, Replace, CreateNew, Read };

    FailingFiles(Step step, SystemError::Code error, size_t bytesBeforeFailing = 0)
        : step(step), error(error), bytesLeft(bytesBeforeFailing) {}

    FILE* openFile(const std::u16string& path, bool forWriting) override {
        if (forWriting && step == Step::CreateNew) return fail<FILE*>(nullptr);
        return real.openFile(path, forWriting);
    }
    size_t read(FILE* file, void* data, size_t size) override {
        if (step != Step::Read) return real.read(file, data, size);
        const size_t done = real.read(file, data, std::min(size, bytesLeft));
        bytesLeft -= done;
        return done < size ? fail(done) : done;
    }
    size_t write(FILE* file, const void* data, size_t size) override {
        if (step != Step::Write) return real.write(file, data, size);
        const size_t done = real.write(file, data, std::min(size, bytesLeft));
        bytesLeft -= done;
        return done < size ? fail(done) : done;
    }
    bool flushToDisk(FILE* file) override { return step == Step::Flush ? fail(false) : real.flushToDisk(file); }
    // Closed all the same, as a close that reports a late write error closes.
    bool closeFile(FILE* file) override {
        const bool closed = real.closeFile(file);
        return step == Step::Close ? fail(false) : closed;
    }
    bool replaceFile(const std::u16string& source, const std::u16string& target) override {
        return step == Step::Replace ? fail(false) : real.replaceFile(source, target);
    }
    void removeFile(const std::u16string& path) override { real.removeFile(path); }

    int failures = 0;

private:
    template <typename T>
    T fail(T result) {
        ++failures;
        SystemError::set(error);
        return result;
    }

    FilePort& real = FileSystem::systemFiles();
    Step step;
    SystemError::Code error;
    size_t bytesLeft;
};
