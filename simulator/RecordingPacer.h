// A Pacer that records every wait as a line instead of sleeping, beside the simulated driver's
// requests, and gives a fixed date.
#pragma once

#include <utility>

#include "platform/Pacer.h"
#include "simulator/RecordLine.h"

class RecordingPacer : public Pacer {
public:
    // Lines: "sleep: MS". No time passes.
    RecordingPacer(RecordLine record, LocalDate date) : record(std::move(record)), date(date) {}
    void sleep(uint32_t milliseconds) override;
    LocalDate today() override { return date; }

private:
    RecordLine record;
    LocalDate date;
};
