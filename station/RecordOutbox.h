// The production records on their way to the store, in order, kept on the station's disk until the store
// has them: a station that is offline keeps its backlog across restarts and sends it when the server is
// back. The window thread adds records; the store's worker reads and drops them.
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "store/SerialStore.h"

class RecordOutbox {
public:
    explicit RecordOutbox(std::u16string path);

    // Reads what an earlier run left. False (with the report) when the file is there and cannot be read.
    bool Load(std::u16string& report);
    // Appends one record, whole, to the file. False when it could not be kept.
    bool Add(const StoreRecord& record);
    // The oldest records, at most count.
    std::vector<StoreRecord> Oldest(size_t count) const;
    // Forgets the records up to this sequence number, which the store has.
    bool DropUpTo(uint64_t sequence);
    size_t size() const;

private:
    bool rewrite();

    const std::u16string path;
    mutable std::mutex guard;
    std::deque<StoreRecord> waiting;
};

// One record as a line of the outbox and back: tab-separated fields, tab, line breaks and backslash escaped.
std::string FormatOutboxLine(const StoreRecord& record);
std::optional<StoreRecord> ParseOutboxLine(const std::string& line);
