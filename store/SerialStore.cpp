/*
 * Runs the schema's statements over one ODBC connection and turns the rows of text that come back
 * into typed results. The constructor is private, so a store is obtained through Connect, and Init
 * must have made the space before leases or status can be had. Bad arguments are refused here
 * before any statement is sent. Answers are then checked for row count, width and readable numbers
 * before their columns are used. Init and AddRecords each group several statements in a
 * transaction, while a lease relies on one server function to do its work in a single statement.
 */
#include "store/SerialStore.h"

#include <charconv>
#include <limits>

#include "store/StoreSchema.h"

namespace {

// These bounds match the CHECK on next_serial in quelm.space; change them together.
constexpr uint16_t FirstSerial = 2;
constexpr uint16_t LastSerial = 65532;

// The store's own refusals carry no state: nothing reached the server.
StoreError refusal(std::string text) { return {"", std::move(text)}; }

// Succeeds only when the whole text is one number that fits Number: a null column, an empty text,
// "12 " or 65536 read into a uint16_t all fail. On failure value may already be set, so callers
// drop the result.
template <typename Number>
bool parsed(const std::optional<std::string>& text, Number& value) {
    if (!text) return false;
    const char* end = text->data() + text->size();
    const auto [stop, failure] = std::from_chars(text->data(), end, value);
    return failure == std::errc() && stop == end;
}

StoreError unexpectedAnswer(const char* what) {
    return refusal(std::string("the server's answer to ") + what + " is not what the store expects");
}

}  // namespace

std::optional<SerialStore> SerialStore::Connect(const std::string& connection, int timeoutSeconds, StoreError& error) {
    std::optional<OdbcConnection> opened = OdbcConnection::Open(connection, timeoutSeconds, error);
    if (!opened) return std::nullopt;
    return SerialStore(std::move(*opened));
}

std::optional<StoreInit> SerialStore::Init(uint16_t firstSerial, StoreError& error) {
    if (firstSerial < FirstSerial || firstSerial > LastSerial || firstSerial % 2 != 0) {
        error = refusal("the first serial must be even, 2 to 65532, not " + std::to_string(firstSerial));
        return std::nullopt;
    }
    if (!connection.Begin(error)) return std::nullopt;
    // Rollback is not handed error, so the caller still reads what made the step fail.
    auto failed = [&] {
        connection.Rollback();
        return std::nullopt;
    };
    for (const char* statement : StoreSchema::CreateStatements())
        if (!connection.Execute(statement, {}, error)) return failed();
    std::vector<OdbcRow> made;
    // The insert returns an id only when it made the row; on a store that already has its space,
    // made stays empty and created becomes false.
    if (!connection.Execute(StoreSchema::CreateSpace, {int32_t{firstSerial}}, error, &made)) return failed();
    std::vector<OdbcRow> space;
    // Read back rather than assumed: an existing space gives no row above, and its next serial may
    // differ from firstSerial.
    if (!connection.Execute(StoreSchema::ReadSpace, {}, error, &space)) return failed();
    StoreInit init{};
    if (space.size() != 1 || space[0].size() != 3 || !space[0][0] || !parsed(space[0][1], init.nextSerial) ||
        !parsed(space[0][2], init.turns)) {
        error = unexpectedAnswer("reading the space");
        return failed();
    }
    init.storeId = *space[0][0];
    init.created = !made.empty();
    // These must follow the create statements, since the grants name the schema, the records table
    // and take_serials. PostgreSQL lets PUBLIC execute a new function by default, so revoking in
    // the same transaction leaves no moment when others could call it.
    for (const char* statement : StoreSchema::RoleStatements())
        if (!connection.Execute(statement, {}, error)) return failed();
    if (!connection.Commit(error)) return std::nullopt;
    return init;
}

bool SerialStore::SetStationPassword(const std::string& password, StoreError& error) {
    if (password.empty()) {
        error = refusal("the station role's password must not be empty");
        return false;
    }
    // The server quotes the password into the statement: nothing of it is pasted into SQL here.
    std::vector<OdbcRow> statement;
    // Two steps: the server first returns the finished ALTER ROLE text, which is then run as a
    // statement of its own.
    if (!connection.Execute(StoreSchema::StationPasswordStatement, {password}, error, &statement)) return false;
    if (statement.size() != 1 || statement[0].size() != 1 || !statement[0][0]) {
        error = unexpectedAnswer("quoting the password");
        return false;
    }
    return connection.Execute(*statement[0][0], {}, error);
}

std::optional<StoreLease> SerialStore::TakeLease(const std::string& station, uint16_t count, StoreError& error) {
    // One serial more than the space holds would repeat within the lease: 32767 serials starting
    // at 2 would end on 2 again.
    if (count < 1 || count > SpaceSize) {
        error = refusal("a lease takes 1 to " + std::to_string(SpaceSize) + " serials, not " + std::to_string(count));
        return std::nullopt;
    }
    if (station.empty()) {
        error = refusal("a lease needs the station's name");
        return std::nullopt;
    }
    std::vector<OdbcRow> rows;
    if (!connection.Execute(StoreSchema::TakeLease, {station, int32_t{count}}, error, &rows)) return std::nullopt;
    StoreLease lease{};
    lease.count = count;
    // No check that last is at least first: three serials from 65530 are 65530, 65532 and 2, so
    // last is 2. The turn is the one before that wrap.
    if (rows.size() != 1 || rows[0].size() != 4 || !rows[0][0] || !parsed(rows[0][1], lease.first) ||
        !parsed(rows[0][2], lease.last) || !parsed(rows[0][3], lease.turn)) {
        error = unexpectedAnswer("a lease");
        return std::nullopt;
    }
    lease.storeId = *rows[0][0];
    return lease;
}

bool SerialStore::AddRecords(const std::vector<StoreRecord>& records, StoreError& error) {
    if (records.empty()) return true;
    // The whole batch is checked before Begin. The column is a signed bigint, so a larger sequence
    // would turn negative in the cast below.
    for (const StoreRecord& record : records) {
        if (record.sequence > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            error = refusal("a record's sequence number is past the store's range: " + std::to_string(record.sequence));
            return false;
        }
    }
    if (!connection.Begin(error)) return false;
    for (const StoreRecord& record : records) {
        // The order must match the parameters of AddRecord. The failed register has to stay last,
        // because it is filled in through fields.back().
        std::vector<OdbcValue> fields = {
            record.storeId,     record.station,  static_cast<int64_t>(record.sequence),
            record.time,        record.computer, record.page,
            record.models,      record.modelIds, int32_t{record.serial},
            record.dateWritten, record.pair,     record.receiver,
            record.outcome,     std::monostate{},
        };
        // Set in place, not copied in: GCC 12 at -O2 takes a copied variant's string for uninitialized.
        if (record.failedRegister) fields.back().emplace<int32_t>(*record.failedRegister);
        if (!connection.Execute(StoreSchema::AddRecord, fields, error)) {
            connection.Rollback();
            return false;
        }
    }
    return connection.Commit(error);
}

std::optional<StoreStatus> SerialStore::Status(StoreError& error) {
    std::vector<OdbcRow> space;
    if (!connection.Execute(StoreSchema::SpaceStatus, {}, error, &space)) return std::nullopt;
    if (space.empty()) {
        error = refusal("the store has no serial space yet: run quelmtool store init");
        return std::nullopt;
    }
    StoreStatus status;
    int64_t recentSerials = 0;
    double seconds = 0;
    // Seconds is read as a double because the server's epoch value can carry a fraction. It is the
    // divisor below, so zero or less is rejected.
    if (space.size() != 1 || space[0].size() != 6 || !space[0][0] || !space[0][1] ||
        !parsed(space[0][2], status.nextSerial) || !parsed(space[0][3], status.turns) ||
        !parsed(space[0][4], recentSerials) || !parsed(space[0][5], seconds) || seconds <= 0) {
        error = unexpectedAnswer("the space's status");
        return std::nullopt;
    }
    status.storeId = *space[0][0];
    status.created = *space[0][1];
    // 7000 serials over 604800 seconds give 1000 a day, and 32766 / 1000 is about 32.8 days per
    // turn. With no recent lease the rate is 0 and daysPerTurn stays empty instead of dividing by
    // it.
    status.serialsPerDay = static_cast<double>(recentSerials) * 86400.0 / seconds;
    if (recentSerials > 0) status.daysPerTurn = SpaceSize / status.serialsPerDay;

    std::vector<OdbcRow> stations;
    if (!connection.Execute(StoreSchema::StationStatus, {}, error, &stations)) return std::nullopt;
    for (const OdbcRow& row : stations) {
        StoreStationStatus station;
        // A station with only leases or only records still has a row, its other counts sent as 0,
        // so a null here is an error. One bad row discards the whole status.
        if (row.size() != 5 || !row[0] || !parsed(row[1], station.leases) || !parsed(row[2], station.serialsLeased) ||
            !parsed(row[3], station.serialsWritten) || !parsed(row[4], station.records)) {
            error = unexpectedAnswer("the stations' status");
            return std::nullopt;
        }
        station.station = *row[0];
        status.stations.push_back(std::move(station));
    }
    return status;
}
