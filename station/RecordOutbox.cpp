/*
 * Keeps the records waiting for the store both in memory and in a file, one line each with escaped
 * fields between tabs. Load fills the queue from the file, Add appends to both, Oldest hands out
 * copies from the front, and DropUpTo removes records there and has the file rewritten. These
 * methods take guard themselves; rewrite relies on its caller holding it.
 */
#include "station/RecordOutbox.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "text/CodePages.h"
#include "xml/XmlDocument.h"

namespace {

// A new field changes this count, the array in FormatOutboxLine and the indexes in ParseOutboxLine
// together; a line with any other count is refused.
constexpr size_t FieldCount = 13;

// Leaves no raw tab or line break in a field, so those can only be separators. The backslash is
// doubled as well, or a field holding a backslash and a t would come back as a tab.
std::string escaped(const std::string& field) {
    std::string out;
    for (const char c : field) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out;
}

// Undoes escaped. A backslash at the very end, or before a character that escaped never puts
// there, makes the whole field invalid.
std::optional<std::string> unescaped(std::string_view field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            out += field[i];
            continue;
        }
        if (++i == field.size()) return std::nullopt;
        switch (field[i]) {
            case '\\': out += '\\'; break;
            case 't': out += '\t'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            default: return std::nullopt;
        }
    }
    return out;
}

// The whole text must be one number that fits: "12x" leaves a rest unread, and "256" is out of
// range for a uint8_t.
template <typename Number>
bool readNumber(const std::string& text, Number& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::string FormatOutboxLine(const StoreRecord& r) {
    const std::string fields[FieldCount] = {std::to_string(r.sequence),
                                            r.time,
                                            r.computer,
                                            r.page,
                                            r.models,
                                            r.modelIds,
                                            std::to_string(r.serial),
                                            r.dateWritten,
                                            r.pair,
                                            r.receiver,
                                            r.outcome,
                                            r.failedRegister ? std::to_string(*r.failedRegister) : std::string(),
                                            r.station};
    std::string line;
    for (size_t i = 0; i < FieldCount; ++i) line += (i ? "\t" : "") + escaped(fields[i]);
    return line + "\n";
}

// Expects the line without its newline, as getline gives it. It is split at raw tabs before
// unescaping, so an escaped tab stays inside its field.
std::optional<StoreRecord> ParseOutboxLine(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        const auto field =
            unescaped(std::string_view(line).substr(start, tab == std::string::npos ? tab : tab - start));
        if (!field) return std::nullopt;
        fields.push_back(*field);
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    if (fields.size() != FieldCount) return std::nullopt;
    StoreRecord r;
    if (!readNumber(fields[0], r.sequence) || !readNumber(fields[6], r.serial)) return std::nullopt;
    r.time = fields[1];
    r.computer = fields[2];
    r.page = fields[3];
    r.models = fields[4];
    r.modelIds = fields[5];
    r.dateWritten = fields[7];
    r.pair = fields[8];
    r.receiver = fields[9];
    r.outcome = fields[10];
    // An empty field means no failed register; register 0 is written as "0" and so stays distinct.
    if (!fields[11].empty()) {
        uint8_t reg = 0;
        if (!readNumber(fields[11], reg)) return std::nullopt;
        r.failedRegister = reg;
    }
    r.station = fields[12];
    return r;
}

RecordOutbox::RecordOutbox(std::u16string path) : path(std::move(path)) {}

bool RecordOutbox::Load(std::u16string& report) {
    const std::lock_guard lock(guard);
    // Cleared first, so a file that cannot be opened leaves the queue empty rather than stale.
    waiting.clear();
    std::error_code error;
    // No file is simply an empty outbox. When the check itself fails, the attempt to open the file
    // decides.
    if (!std::filesystem::exists(std::filesystem::path(path), error) && !error) return true;
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    if (!in) {
        report = FileSystem::systemErrorText();
        return false;
    }
    std::string line;
    // A line that a power cut left unfinished is no record; those after it are.
    while (std::getline(in, line)) {
        if (auto record = ParseOutboxLine(line)) waiting.push_back(std::move(*record));
    }
    return true;
}

bool RecordOutbox::Add(const StoreRecord& record) {
    const std::lock_guard lock(guard);
    std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::app);
    const std::string line = FormatOutboxLine(record);
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    out.flush();
    // Checked after the flush, so that a failure to pass on buffered bytes counts too. Only then
    // does the record join the queue.
    if (!out) return false;
    waiting.push_back(record);
    return true;
}

std::vector<StoreRecord> RecordOutbox::Oldest(size_t count) const {
    const std::lock_guard lock(guard);
    // The count is capped, since one beyond the queue's size would run past its end.
    return {waiting.begin(), waiting.begin() + static_cast<std::ptrdiff_t>(std::min(count, waiting.size()))};
}

// Relies on sequences rising from front to back, as it stops at the first larger one: with 5, 6
// and 9 waiting, 7 drops 5 and 6.
bool RecordOutbox::DropUpTo(uint64_t sequence) {
    const std::lock_guard lock(guard);
    const size_t before = waiting.size();
    while (!waiting.empty() && waiting.front().sequence <= sequence) waiting.pop_front();
    // An unchanged queue spares the rewrite. On a failed rewrite the records have already left
    // memory, though the file may still hold them.
    return waiting.size() == before || rewrite();
}

size_t RecordOutbox::size() const {
    const std::lock_guard lock(guard);
    return waiting.size();
}

bool RecordOutbox::rewrite() {
    std::string bytes;
    for (const StoreRecord& record : waiting) bytes += FormatOutboxLine(record);
    // writeDocumentFile is given text, not bytes, so the lines are decoded first; if that fails,
    // the file is not touched.
    const auto text = CodePages::decode(CodePages::Utf8, bytes);
    uint32_t flags = FileUtf8Detected;
    return text && XmlDocument::writeDocumentFile(path, *text, nullptr, &flags);
}
