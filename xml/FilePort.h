// The way of a document's reads and saves to the disk; a test may put a failing one in its place.
// Every call leaves the reason of a failure in the system's last error, where the report finds it.
#pragma once

#include <cstdio>
#include <string>

class FilePort {
public:
    virtual FILE* openFile(const std::u16string& path, bool forWriting) = 0;
    virtual size_t read(FILE* file, void* data, size_t size) = 0;
    virtual size_t write(FILE* file, const void* data, size_t size) = 0;
    virtual bool flushToDisk(FILE* file) = 0;
    virtual bool closeFile(FILE* file) = 0;
    // Replaces target by source in one step, source taking target's mode, or attributes and access
    // list; false leaves both as they were.
    virtual bool replaceFile(const std::u16string& source, const std::u16string& target) = 0;
    virtual void removeFile(const std::u16string& path) = 0;

protected:
    ~FilePort() = default;
};
