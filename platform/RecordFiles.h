// The production record's two files: the record itself, and the side file that carries the lines a run could
// not write into it over to the next run. Files beside the program on Windows, kept in memory in tests.
#pragma once

#include <cstddef>
#include <span>
#include <string>

enum class RecordFile { Record, Side };

struct RecordFileResult {
    size_t lines = 0;        // how many of the lines went in
    std::u16string failure;  // the system's reason, empty when all went well
};

class RecordFiles {
public:
    virtual ~RecordFiles() = default;
    virtual std::u16string path(RecordFile file) const = 0;
    // Appends the lines in their order, each whole: a line cut short is taken back. On the disk when it returns.
    virtual RecordFileResult append(RecordFile file, std::span<const std::string> lines) = 0;
    // The file's last bytes, at most count of them; a missing file reads as empty. The failure, or empty.
    virtual std::u16string readEnd(RecordFile file, size_t count, std::string& bytes) = 0;
    // A missing file counts as removed. The failure, or empty.
    virtual std::u16string remove(RecordFile file) = 0;
};
