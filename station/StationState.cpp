/*
 * Keeps a station's leases and record numbering as a small text file: a heading, then one
 * key=value line for each field. Saving formats the state and writes it through the XML document's
 * file routines, and loading reads it back through them and parses it. The parser takes a
 * complete, consistent state or nothing, so a damaged file is reported instead of being half used.
 * A file that does not exist counts as a fresh state.
 */
#include "station/StationState.h"

#include <charconv>
#include <filesystem>
#include <sstream>

#include "text/CodePages.h"
#include "xml/XmlDocument.h"

namespace {

constexpr char Heading[] = "QuelmPair station state 1";

// A lease from 2 to 200 that has begun is written "2 200 begun"; readLease takes the same form.
std::string leaseText(const std::optional<HeldLease>& lease) {
    if (!lease) return "none";
    return std::to_string(lease->serials.first) + " " + std::to_string(lease->serials.last) +
           (lease->begun ? " begun" : " new");
}

// The digits must fill the whole text and fit the type: "12x", "" and, for a 16-bit serial,
// "70000" fail.
template <typename Number>
bool readNumber(std::string_view text, Number& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

bool readLease(const std::string& text, std::optional<HeldLease>& lease) {
    if (text == "none") {
        lease.reset();
        return true;
    }
    std::istringstream words(text);
    std::string first, last, mark, extra;
    HeldLease read;
    // Exactly three words: a missing one or a fourth refuses the line.
    if (!(words >> first >> last >> mark) || (words >> extra)) return false;
    if (!readNumber(first, read.serials.first) || !readNumber(last, read.serials.last)) return false;
    // A first serial above the last is accepted, because a lease may cross the end of the space:
    // "65000 100 new" holds 317 serials.
    if (!SerialRange::inSpace(read.serials.first) || !SerialRange::inSpace(read.serials.last)) return false;
    if (mark != "begun" && mark != "new") return false;
    read.begun = mark == "begun";
    lease = read;
    return true;
}

}  // namespace

std::string FormatStationState(const StationState& state) {
    return std::string(Heading) + "\r\nstore=" + state.storeId + "\r\ncurrent=" + leaseText(state.current) +
           "\r\nspare=" + leaseText(state.spare) + "\r\nsequence=" + std::to_string(state.nextSequence) +
           "\r\nsent=" + std::to_string(state.sentUpTo) + "\r\n";
}

std::optional<StationState> ParseStationState(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    // The heading is compared without its carriage return, so files with either kind of line end
    // are read.
    if (!std::getline(lines, line) || line.substr(0, line.find('\r')) != Heading) return std::nullopt;
    StationState state;
    // Every key once, all of them: a state cut short or edited by hand is no state.
    unsigned seen = 0;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        // Split at the first equals sign, so a store id may contain others.
        const size_t equals = line.find('=');
        if (equals == std::string::npos) return std::nullopt;
        const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
        unsigned bit = 0;
        bool read = false;
        if (key == "store") {
            bit = 1;
            state.storeId = value;
            read = true;
        } else if (key == "current") {
            bit = 2;
            read = readLease(value, state.current);
        } else if (key == "spare") {
            bit = 4;
            read = readLease(value, state.spare);
        } else if (key == "sequence") {
            bit = 8;
            read = readNumber(value, state.nextSequence) && state.nextSequence >= 1;
        } else if (key == "sent") {
            bit = 16;
            read = readNumber(value, state.sentUpTo);
        }
        // An unknown key leaves read false, and a repeated one finds its bit already set; both
        // refuse the file.
        if (!read || (seen & bit)) return std::nullopt;
        seen |= bit;
    }
    // 31 is 1+2+4+8+16, one bit for each key. The sent mark must lie below the next number: with
    // sequence=8, sent=7 is possible and sent=8 is not.
    if (seen != 31 || state.sentUpTo >= state.nextSequence) return std::nullopt;
    return state;
}

StationStateLoad LoadStationState(const std::u16string& path, FilePort& files) {
    std::error_code error;
    // Only a certain absence gives the empty state. If the check itself fails, the read below is
    // tried, so leases on disk are not mistaken for none.
    if (!std::filesystem::exists(std::filesystem::path(path), error) && !error) return {StationState{}, {}};
    std::u16string text, report;
    uint32_t flags = 0;
    if (!XmlDocument::readDocumentFile(path, text, &report, &flags, files)) return {std::nullopt, report};
    const auto bytes = CodePages::encode(CodePages::Utf8, text);
    auto state = bytes ? ParseStationState(*bytes) : std::nullopt;
    if (!state) return {std::nullopt, u"the file is not a whole station state"};
    return {std::move(state), {}};
}

// Callers must test whether a value came back, not whether it is empty: if the state's text cannot
// be decoded, nothing is written and the report returned is blank.
std::optional<std::u16string> SaveStationState(const std::u16string& path, const StationState& state, FilePort& files) {
    const auto text = CodePages::decode(CodePages::Utf8, FormatStationState(state));
    std::u16string report;
    uint32_t flags = FileUtf8Detected;
    if (text && XmlDocument::writeDocumentFile(path, *text, &report, &flags, files)) return std::nullopt;
    return report;
}
