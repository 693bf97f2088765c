// QuelmPair-log.csv, the factory's production record: one line appended for every write attempt that reached
// the driver. A record that cannot be written never stops production, and loses no line: the lines are kept
// and written later in order, and those still kept at the close wait in QuelmPair-log.pending.csv beside it for
// the next start (RecordQueue holds the rules).
#pragma once

#include <string>

#include "model/MessageTexts.h"
#include "platform/RecordFiles.h"
#include "platform/UserPrompts.h"
#include "receiver/ProductionRecord.h"
#include "receiver/RecordQueue.h"
#include "receiver/RecordSink.h"

// The two files on the disk. A new file starts with UTF-8's byte-order mark and the header; a line always
// starts a line of its own, after a last line cut off by a power cut too.
class RecordFilesOnDisk : public RecordFiles {
public:
    // numbered: the lines carry a sequence number, and a new file's header names its column.
    RecordFilesOnDisk(std::u16string recordPath, bool numbered = false);

    std::u16string path(RecordFile file) const override;
    RecordFileResult append(RecordFile file, std::span<const std::string> lines) override;
    std::u16string readEnd(RecordFile file, size_t count, std::string& bytes) override;
    std::u16string remove(RecordFile file) override;

private:
    std::u16string recordPath, sidePath;
    bool numbered;
};

class ProductionLog {
public:
    // The texts are the operator's messages; they must outlive the log.
    // store, when the station has a line's store: every record is numbered and sent there too.
    ProductionLog(std::u16string path, const MessageTexts& texts, RecordSink* store = nullptr);

    // At start: the lines that the last run left in the side file go into the record.
    void Start(UserPrompts& prompts, OwnerWindow owner);
    // Stamps the attempt with the local time and the computer's name and appends its line after the kept ones,
    // on the disk before this returns. False when the line is kept (the operator is told once a failure spell).
    bool Append(WriteAttempt attempt, UserPrompts& prompts, OwnerWindow owner);
    // At the close: the lines still kept go to the side file.
    void Close(UserPrompts& prompts, OwnerWindow owner);

    const std::u16string& path() const { return recordPath; }

private:
    std::u16string recordPath;
    RecordFilesOnDisk files;
    RecordQueue queue;
    RecordSink* store;
};
