// The system's files as a FilePort: the C streams and the functions of FileSystem.
#include "xml/FileSystem.h"

namespace {

// Holds no state of its own, so one instance can serve all documents.
class SystemFiles final : public FilePort {
public:
    FILE* openFile(const std::u16string& path, bool forWriting) override {
        return FileSystem::openFile(path, forWriting);
    }
    // An item size of 1 makes the result a byte count, exact even for a short read.
    size_t read(FILE* file, void* data, size_t size) override { return std::fread(data, 1, size, file); }
    size_t write(FILE* file, const void* data, size_t size) override { return std::fwrite(data, 1, size, file); }
    bool flushToDisk(FILE* file) override { return FileSystem::flushToDisk(file); }
    // fclose writes out what is still buffered, so a false here can mean lost data.
    bool closeFile(FILE* file) override { return std::fclose(file) == 0; }
    bool replaceFile(const std::u16string& source, const std::u16string& target) override {
        return FileSystem::replaceFile(source, target);
    }
    void removeFile(const std::u16string& path) override { FileSystem::removeFile(path); }
};

}  // namespace

// Built on the first call; the reference stays valid until the program ends.
FilePort& FileSystem::systemFiles() {
    static SystemFiles files;
    return files;
}
