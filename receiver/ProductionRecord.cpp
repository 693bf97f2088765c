#include "receiver/ProductionRecord.h"

#include <cstdio>
#include <initializer_list>
#include <string_view>

#include "text/Utf16.h"

namespace {

constexpr char LineEnd[] = "\r\n";
// Several models share one receiver on the T6 page; their names and ids share one field each, in order.
constexpr char16_t ModelSeparator[] = u" + ";

std::string utf8(std::u16string_view text) { return toUtf8(text); }

// A spreadsheet takes a field that begins with one of these for a formula (a model named "=HYPERLINK(...)"
// would run as one); the apostrophe in front makes it text.
bool looksLikeFormula(const std::string& text) {
    return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

// Guarded against formulas, and quoted only where a spreadsheet would otherwise split or end the field.
std::string csvField(const std::string& field) {
    const std::string text = looksLikeFormula(field) ? "'" + field : field;
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string isoTime(const LocalTime& time) {
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", time.year, time.month, time.day, time.hour,
                  time.minute, time.second);
    return text;
}

std::string isoDate(const LocalDate& date) {
    char text[24];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

// "0x" in front: a bare 1E05 opens in a spreadsheet as 100000, and 0026 as 26.
std::string hexText(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

std::string modelId(const std::optional<uint16_t>& id) { return id ? hexText(*id, 4) : "not found"; }

std::string outcome(const WriteAttempt& attempt) {
    switch (attempt.outcome) {
        case WriteOutcome::Done: return "done";
        case WriteOutcome::Declined: return "declined";
        case WriteOutcome::Refused: return "refused";
        case WriteOutcome::Failed: break;
    }
    return "failed";
}

std::string line(std::initializer_list<std::string> fields) {
    std::string text;
    for (const std::string& field : fields) {
        if (&field != fields.begin()) text += ',';
        text += csvField(field);
    }
    return text + LineEnd;
}

}  // namespace

std::string ProductionHeaderLine(bool withSequence) {
    std::string header = line({"time", "computer", "page", "models", "model ids", "serial", "date written", "pair",
                               "receiver", "result", "failed register"});
    return withSequence ? header.insert(header.size() - 2, ",sequence") : header;
}

ProductionFields FieldsOf(const WriteAttempt& attempt) {
    std::u16string names;
    std::string ids;
    for (const RecordedModel& model : attempt.models) {
        if (&model != &attempt.models.front()) {
            names += ModelSeparator;
            ids += utf8(ModelSeparator);
        }
        names += model.name;
        ids += modelId(model.id);
    }
    const bool registerKnown = attempt.outcome == WriteOutcome::Failed && attempt.failedRegister >= 0;
    return {isoTime(attempt.time),
            utf8(attempt.computer),
            utf8(attempt.page),
            utf8(names),
            ids,
            std::to_string(attempt.serial),
            isoDate(attempt.dateWritten),
            attempt.pair == IdentifierPair::Old ? "old" : "new",
            utf8(attempt.receiver),
            outcome(attempt),
            registerKnown ? hexText(static_cast<unsigned>(attempt.failedRegister), 2) : std::string()};
}

std::string FormatProductionLine(const WriteAttempt& attempt, std::optional<uint64_t> sequence) {
    const ProductionFields f = FieldsOf(attempt);
    std::string text = line({f.time, f.computer, f.page, f.models, f.modelIds, f.serial, f.dateWritten, f.pair,
                             f.receiver, f.outcome, f.failedRegister});
    return sequence ? text.insert(text.size() - 2, "," + std::to_string(*sequence)) : text;
}
