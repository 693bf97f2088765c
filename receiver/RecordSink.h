// Where production records go besides QuelmPair-log.csv: the line's store, when the station has one.
#pragma once

#include <cstdint>
#include <optional>

#include "receiver/ProductionRecord.h"

class RecordSink {
public:
    // The record's number in the station's sequence, kept before it is used: the store tells a resend from a
    // new record by it. Empty when no number could be kept: the record then stays in the local file alone.
    virtual std::optional<uint64_t> Number() = 0;
    // The attempt, stamped and numbered, on its way to the store.
    virtual void Send(const WriteAttempt& attempt, uint64_t number) = 0;

protected:
    ~RecordSink() = default;
};
