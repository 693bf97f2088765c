// The serial store: the line's one serial space on a PostgreSQL server, reached through ODBC. Stations
// take leases of serials from it and send it their production records; an engineer creates it and
// reads its status. One object holds one connection; failures come back as StoreError.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/OdbcConnection.h"
#include "store/StoreError.h"

// What Init found or made. A store that was there already keeps its space: created is false and
// nextSerial is where it stands, whatever first serial was asked for.
struct StoreInit {
    std::string storeId;  // a uuid made by the server
    uint16_t nextSerial;
    int64_t turns;
    bool created;
};

// count serials from first to last in the space's order (2, 4, ... 65532, 2, ...): a lease may cross the
// end of the space, so last may be below first.
struct StoreLease {
    std::string storeId;
    uint16_t first;
    uint16_t last;
    uint16_t count;
    int64_t turn;  // the space's turns when the lease began
};

// One production record line as the station keeps it (receiver/ProductionRecord.h: WriteAttempt), raw:
// no spreadsheet guard. (storeId, station, sequence) names it: a resend of the same line is harmless.
struct StoreRecord {
    std::string storeId;
    std::string station;
    uint64_t sequence = 0;  // up to INT64_MAX
    std::string time;       // "YYYY-MM-DD HH:MM:SS", the station's local time
    std::string computer;
    std::string page;      // "2.4G" or "T6"
    std::string models;    // names joined by " + "
    std::string modelIds;  // "0x1E05 + 0x0310"; "not found" for a name in no slot
    uint16_t serial = 0;
    std::string dateWritten;  // "YYYY-MM-DD"
    std::string pair;         // "old" or "new"
    std::string receiver;     // "1BCF:05C2"
    std::string outcome;      // done, declined, failed or refused
    std::optional<uint8_t> failedRegister;
};

struct StoreStationStatus {
    std::string station;
    int64_t leases = 0;
    int64_t serialsLeased = 0;
    int64_t serialsWritten = 0;  // records with outcome done
    int64_t records = 0;
};

struct StoreStatus {
    std::string storeId;
    std::string created;  // the server's time, "YYYY-MM-DD HH:MM:SS+ZZ"
    uint16_t nextSerial = 0;
    int64_t turns = 0;
    // Serials leased per day over the last 7 days (or since the store was made, when that is less), and
    // how many days a whole turn of the space lasts at that rate: nothing while no serial was leased.
    double serialsPerDay = 0;
    std::optional<double> daysPerTurn;
    std::vector<StoreStationStatus> stations;  // by name
};

class SerialStore {
public:
    // The serials a space holds: the even numbers 2 to 65532.
    static constexpr uint16_t SpaceSize = 32766;

    // timeoutSeconds bounds the login and every statement.
    static std::optional<SerialStore> Connect(const std::string& connection, int timeoutSeconds, StoreError& error);

    // Creates the schema, the rule, the station role and the space if they are missing (an admin login's
    // work); run again it replaces the functions and grants and leaves the space where it stands.
    // firstSerial must be even, 2 to 65532. The station role is the server's, shared by its databases: two
    // inits at once in different databases may collide on it (the server says "tuple concurrently updated");
    // the one that failed may simply run again.
    std::optional<StoreInit> Init(uint16_t firstSerial, StoreError& error);
    // The password the station role (quelm_station) logs in with.
    bool SetStationPassword(const std::string& password, StoreError& error);

    // count is 1 to SpaceSize; outside it nothing is taken.
    std::optional<StoreLease> TakeLease(const std::string& station, uint16_t count, StoreError& error);
    // All records or none, in one transaction; a record already there is left as it is.
    bool AddRecords(const std::vector<StoreRecord>& records, StoreError& error);

    std::optional<StoreStatus> Status(StoreError& error);

private:
    explicit SerialStore(OdbcConnection connection) : connection(std::move(connection)) {}

    OdbcConnection connection;
};
