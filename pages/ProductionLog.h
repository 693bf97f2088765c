// QuelmPair-log.csv, the factory's production record: one line appended for every write attempt that reached
// the driver. A record that cannot be written never stops production, and loses no line: the lines are kept
// and written later in order, and those still kept at the close wait in QuelmPair-log.pending.csv beside it for
// the next start (RecordQueue holds the rules).
#pragma once

#include <string>

#include "model/MessageTexts.h"
#include "platform/UserPrompts.h"
#include "platform/win32/Win32RecordFiles.h"
#include "receiver/ProductionRecord.h"
#include "receiver/RecordQueue.h"
#include "receiver/RecordSink.h"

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
    Win32RecordFiles files;
    RecordQueue queue;
    RecordSink* store;
};
