// The production record: one line of QuelmPair-log.csv for every write attempt that reached the driver,
// so a factory can trace each serial number to its receiver, model and outcome.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Pacer.h"
#include "receiver/CodeWriter.h"

struct RecordedModel {
    std::u16string name;         // as listed
    std::optional<uint16_t> id;  // empty when the name is in no slot
};

// Declined: the operator answered No. Refused: the operator said Yes, and the program would not write after
// all (a group holding model 0x2600; a serial counter that could not be saved first).
enum class WriteOutcome { Done, Declined, Failed, Refused };

struct LocalTime {
    uint16_t year, month, day, hour, minute, second;
};

struct WriteAttempt {
    LocalTime time{};                   // filled in by the record when the line is appended
    std::u16string computer;            // likewise
    std::u16string page;                // the page's tab: u"2.4G" or u"T6"
    std::vector<RecordedModel> models;  // in the order they were written
    uint16_t serial = 0;                // the serial number the block carried
    LocalDate dateWritten{};
    IdentifierPair pair = IdentifierPair::New;
    std::u16string receiver;  // vendor and product as discovered, e.g. u"1BCF:05C2"
    WriteOutcome outcome = WriteOutcome::Failed;
    int failedRegister = -1;  // the register that never verified, when known
};

// The file's first line, and one attempt as a line: UTF-8, ending in CRLF, fields quoted where they must be.
// Ids and the register are hex text with "0x", and a field that a spreadsheet would take for a formula starts
// with an apostrophe, so that the file opens in a spreadsheet as it was written.
// A station of a line's store numbers its records: the number stands in a last column, "sequence".
std::string ProductionHeaderLine(bool withSequence = false);
std::string FormatProductionLine(const WriteAttempt& attempt, std::optional<uint64_t> sequence = std::nullopt);

// The attempt's fields as text, raw: what its line holds before the spreadsheet's guard and quoting, and what
// the line's store keeps.
struct ProductionFields {
    std::string time, computer, page, models, modelIds, serial, dateWritten, pair, receiver, outcome, failedRegister;
};
ProductionFields FieldsOf(const WriteAttempt& attempt);
