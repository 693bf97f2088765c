// A RecordFiles double: the record and the side file as bytes in memory, each failing as the test sets it
// (held locked, a full disk, a side file that cannot be removed), and every request added to a transcript:
// "append record 2 -> 1", "read side", "remove side".
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/RecordFiles.h"

class MemoryRecordFiles : public RecordFiles {
public:
    struct File {
        std::string bytes;
        bool exists = false;
        std::u16string failure;        // while set, every request fails with it
        size_t room = SIZE_MAX;        // bytes it may still grow by
        std::u16string removeFailure;  // while set, removing it fails with it

        void put(const std::string& text) {
            bytes = text;
            exists = true;
        }
    };

    std::u16string path(RecordFile file) const override {
        return file == RecordFile::Record ? u"C:\\Line\\QuelmPair-log.csv" : u"C:\\Line\\QuelmPair-log.pending.csv";
    }

    RecordFileResult append(RecordFile file, std::span<const std::string> lines) override {
        File& f = of(file);
        RecordFileResult result;
        if (f.failure.empty()) {
            for (const std::string& line : lines) {
                if (line.size() > f.room) {
                    result.failure = u"the disk is full";
                    break;
                }
                f.bytes += line;
                f.room -= line.size();
                f.exists = true;
                ++result.lines;
            }
        } else {
            result.failure = f.failure;
        }
        transcript.push_back("append " + name(file) + " " + std::to_string(lines.size()) + " -> " +
                             std::to_string(result.lines));
        return result;
    }

    std::u16string readEnd(RecordFile file, size_t count, std::string& bytes) override {
        const File& f = of(file);
        transcript.push_back("read " + name(file));
        if (!f.failure.empty()) return f.failure;
        bytes = f.bytes.substr(f.bytes.size() - std::min(count, f.bytes.size()));
        return {};
    }

    std::u16string remove(RecordFile file) override {
        File& f = of(file);
        transcript.push_back("remove " + name(file));
        if (!f.failure.empty()) return f.failure;
        if (!f.removeFailure.empty()) return f.removeFailure;
        f.bytes.clear();
        f.exists = false;
        return {};
    }

    File& of(RecordFile file) { return file == RecordFile::Record ? record : side; }
    const File& of(RecordFile file) const { return file == RecordFile::Record ? record : side; }

    File record, side;
    std::vector<std::string> transcript;

private:
    static std::string name(RecordFile file) { return file == RecordFile::Record ? "record" : "side"; }
};
