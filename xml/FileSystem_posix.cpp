// File port on native builds: UTF-8 paths, rename for replacement, errno for the last error.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "text/CodePages.h"
#include "xml/FileSystem.h"

namespace {

std::string utf8(const std::u16string& text) { return CodePages::encode(CodePages::Utf8, text).value_or(""); }

}  // namespace

FILE* FileSystem::openFile(const std::u16string& path, bool forWriting) {
    return std::fopen(utf8(path).c_str(), forWriting ? "wb" : "rb");
}

bool FileSystem::flushToDisk(FILE* file) { return std::fflush(file) == 0 && fsync(fileno(file)) == 0; }

bool FileSystem::replaceFile(const std::u16string& source, const std::u16string& target) {
    const std::string from = utf8(source), to = utf8(target);
    struct stat old;
    if (stat(to.c_str(), &old) == 0) {
        // rename only asks the folder, and root passes every mode check: a file that its mode
        // keeps from being written is refused here, for every user alike.
        if ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(to.c_str(), W_OK) != 0) {
            errno = EACCES;
            return false;
        }
        if (chmod(from.c_str(), old.st_mode & 07777) != 0) return false;
    }
    return std::rename(from.c_str(), to.c_str()) == 0;
}

void FileSystem::removeFile(const std::u16string& path) { std::remove(utf8(path).c_str()); }

std::u16string FileSystem::systemErrorText() {
    const int error = errno;
    const char* message = std::strerror(error);
    const size_t length = std::strlen(message);
    std::u16string text;
    // The same limit as the Windows build's 100-character message buffer.
    if (length > 0 && length < 100) {
        char16_t units[100];
        text.assign(units, static_cast<size_t>(CodePages::toWide(CodePages::Utf8, message, int(length), units, 100)));
    }
    errno = error;
    return text.substr(0, text.find_first_of(u"\r\n"));
}

void FileSystem::setLastErrorInvalidData() { errno = EINVAL; }

FileSystem::FileFailure FileSystem::lastFailure(const std::u16string& path) {
    const int error = errno;
    switch (error) {
        case ENOSPC:
        case EDQUOT: return FileFailure::DiskFull;
        case EBUSY:
        case ETXTBSY: return FileFailure::InUse;
        case EROFS: return FileFailure::ReadOnly;
        case EACCES:
        case EPERM: {
            struct stat file;
            // Without a write bit for anyone, as replaceFile judges it.
            const bool readOnly =
                stat(utf8(path).c_str(), &file) == 0 && (file.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
            errno = error;
            return readOnly ? FileFailure::ReadOnly : FileFailure::NoRights;
        }
        default: return FileFailure::Other;
    }
}

FileSystem::KeptLastError::KeptLastError() : code(static_cast<unsigned long>(errno)) {}
FileSystem::KeptLastError::~KeptLastError() { errno = static_cast<int>(code); }
