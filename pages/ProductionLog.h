// QuelmPair-log.csv, the factory's production record: one line appended for every write attempt that reached
// the driver. A record that cannot be written never stops production: the operator is told once per run.
#pragma once

#include <string>

#include "platform/UserPrompts.h"
#include "receiver/ProductionRecord.h"

class ProductionLog {
public:
    explicit ProductionLog(std::u16string path);

    // Stamps the attempt with the local time and the computer's name and appends its line, on the disk
    // before this returns. False when it could not (the operator has then been told, once per run).
    bool Append(WriteAttempt attempt, UserPrompts& prompts, OwnerWindow owner);

    const std::u16string& path() const { return file; }

private:
    std::u16string file;
    bool reported = false;
};
