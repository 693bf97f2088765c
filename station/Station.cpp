/*
 * Joins the station's saved state, outbox and store link into one object that hands out serials
 * and takes in production records. Open reads both files before it builds anything, and a file it
 * cannot use yields a station without book, outbox or link. The other methods test those pointers:
 * such a station gives no serial and no number. A record goes to the outbox first, and the link's
 * worker is woken once it is kept there.
 */
#include "station/Station.h"

#include "text/CodePages.h"

namespace {

std::u16string shown(const std::string& utf8) { return CodePages::decode(CodePages::Utf8, utf8).value_or(u"?"); }

}  // namespace

std::unique_ptr<Station> Station::Open(const Setting& setting, const Files& files, const MessageTexts& texts) {
    const StationStateLoad state = LoadStationState(files.state);
    if (!state.state) return Refusing(files.state, state.reason, texts);
    auto outbox = std::make_unique<RecordOutbox>(files.outbox);
    std::u16string report;
    if (!outbox->Load(report)) return Refusing(files.outbox, report, texts);

    // Built only after both files were read, so a failure above leaves no worker running on half a
    // station.
    std::unique_ptr<Station> station(new Station(texts));
    station->stationName = setting.name;
    station->book = std::make_unique<LeaseBook>(files.state, *state.state);
    station->outbox = std::move(outbox);
    // Made last: the link holds references to the book and the outbox, and its constructor starts
    // the worker that uses them.
    station->link = std::make_unique<StoreLink>(
        StoreLink::Setting{setting.connection, setting.name, setting.leaseSize, setting.deadline}, *station->book,
        *station->outbox);
    return station;
}

std::unique_ptr<Station> Station::Refusing(std::u16string file, std::u16string why, const MessageTexts& texts) {
    std::unique_ptr<Station> station(new Station(texts));
    station->unusableFile = std::move(file);
    station->unusableWhy = std::move(why);
    return station;
}

// Ending the link joins its worker while book and outbox still exist.
Station::~Station() { link.reset(); }

std::optional<uint16_t> Station::SerialFor(uint16_t counter, std::u16string& refusal) {
    if (!book) {
        refusal = FillIn(texts.msg_station_file_bad, {unusableFile, unusableWhy});
        return std::nullopt;
    }
    std::u16string failure;
    const std::optional<uint16_t> serial = book->SerialFor(counter, failure);
    if (serial) return serial;
    // None held: the worker is asked again, and the operator told what the store last said.
    link->CounterAt(counter);
    const std::string said = link->lastFailure();
    // The book's own failure comes first, then the link's last one; the general text serves when
    // neither has said anything.
    const std::u16string why = !failure.empty() ? failure : !said.empty() ? shown(said) : texts.msg_store_not_answered;
    refusal = FillIn(texts.msg_store_no_serials, {shown(link->store()), why});
    return std::nullopt;
}

void Station::CounterAt(uint16_t counter) {
    if (link) link->CounterAt(counter);
}

std::optional<uint64_t> Station::Number() { return book ? book->TakeSequence() : std::nullopt; }

void Station::Send(const WriteAttempt& attempt, uint64_t number) {
    if (!outbox) return;
    // A record that cannot be kept for the store is still in the station's own file.
    if (outbox->Add(RecordOf(attempt, stationName, number))) link->RecordQueued();
}

StoreRecord Station::RecordOf(const WriteAttempt& attempt, const std::string& station, uint64_t number) {
    const ProductionFields fields = FieldsOf(attempt);
    StoreRecord record;
    record.station = station;
    record.sequence = number;
    record.time = fields.time;
    record.computer = fields.computer;
    record.page = fields.page;
    record.models = fields.models;
    record.modelIds = fields.modelIds;
    record.serial = attempt.serial;
    record.dateWritten = fields.dateWritten;
    record.pair = fields.pair;
    record.receiver = fields.receiver;
    record.outcome = fields.outcome;
    // A negative register means none is known, so the field then keeps its default instead of a
    // wrapped value.
    if (attempt.outcome == WriteOutcome::Failed && attempt.failedRegister >= 0)
        record.failedRegister = static_cast<uint8_t>(attempt.failedRegister);
    return record;
}
