// File port for the document files: C streams opened from UTF-16 paths, atomic replacement,
// and the system's text for the last error.
#pragma once

#include <cstdio>
#include <string>

#include "xml/FilePort.h"

namespace FileSystem {

// The system's files, through the functions below; what documents use unless told otherwise.
FilePort& systemFiles();

// Binary mode, no sharing restriction. Null on failure.
FILE* openFile(const std::u16string& path, bool forWriting);
// Flushes the stream's buffers and the system's to the disk.
bool flushToDisk(FILE* file);
// Replaces target by source in one step (the target may exist), source taking target's mode
// (natively) or attributes and access list (Windows) first; false leaves both as they were. A
// read-only target is refused with "access denied" by this function itself, since the system lets
// root replace it; so is a target whose access list cannot be copied, with the system's reason.
bool replaceFile(const std::u16string& source, const std::u16string& target);
void removeFile(const std::u16string& path);
// The system's message for the calling thread's last error, cut at its first line break;
// empty when there is none.
std::u16string systemErrorText();
// Sets the last error to "invalid data" (EINVAL natively), for failures the C library does not
// report itself, such as a file too large to read in one piece.
void setLastErrorInvalidData();

// What the calling thread's last error means to someone who has to mend it, for the file at path (a write
// refused because the file is read-only is told apart from one the account has no right to).
enum class FileFailure { DiskFull, InUse, ReadOnly, NoRights, Other };
FileFailure lastFailure(const std::u16string& path);

// Keeps the calling thread's last error across the clean-up after a failure, so that whoever reads the
// failure finds its reason, not the clean-up's.
class KeptLastError {
public:
    KeptLastError();
    ~KeptLastError();
    KeptLastError(const KeptLastError&) = delete;
    KeptLastError& operator=(const KeptLastError&) = delete;

private:
    unsigned long code;
};

}  // namespace FileSystem
