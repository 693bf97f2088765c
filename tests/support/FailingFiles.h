// A FilePort double over the system's files that fails one step the way a disk or the system does:
// a write that stops after some bytes (a full disk, a failing device), a flush, a close, the
// replacement, the creation of the new file, or a read. Until then every call goes to the real
// files, so what a failed save leaves on the disk is what the engine itself left there.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>

#include "tests/support/SystemError.h"
#include "xml/FileSystem.h"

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

    // From now on the step fails with the error; Step::Nothing: every call goes to the real files.
    void failFrom(Step newStep, SystemError::Code newError) {
        step = newStep;
        error = newError;
    }
    void mend() { step = Step::Nothing; }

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
