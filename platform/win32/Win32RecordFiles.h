// The production record's two files on the disk. A new file starts with the header it is given; a line
// always starts a line of its own, after a last line cut off by a power cut too.
#pragma once

#include <string>

#include "platform/RecordFiles.h"

class Win32RecordFiles : public RecordFiles {
public:
    Win32RecordFiles(std::u16string recordPath, std::u16string sidePath, std::string header);

    std::u16string path(RecordFile file) const override;
    RecordFileResult append(RecordFile file, std::span<const std::string> lines) override;
    std::u16string readEnd(RecordFile file, size_t count, std::string& bytes) override;
    std::u16string remove(RecordFile file) override;

private:
    std::u16string recordPath, sidePath;
    std::string header;
};
