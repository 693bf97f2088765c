// File port on native builds: UTF-8 paths, rename for replacement, errno for the last error.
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
    return std::rename(utf8(source).c_str(), utf8(target).c_str()) == 0;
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
