// The serial store against a real PostgreSQL server through ODBC: the serial rule on the server, leases
// from stations at once, a lease across the end of the space, records sent twice, the failures an
// operator meets, and what the station role may do.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "model/ModelTable.h"
#include "store/ConnectionString.h"
#include "store/OdbcConnection.h"
#include "store/SerialStore.h"
#include "tests/store/StoreTestServer.h"

namespace {

// Gives each test the server's address and logins, and helpers that make a database, connect a
// store and run plain SQL. Databases are named after the running test, so one test's leases and
// records don't show up in another's counts.
class SerialStoreTest : public testing::Test {
protected:
    void SetUp() override {
        std::string why;
        std::optional<StoreTestServer> found = StoreTestServer::Find(why);
        // A server that can't be found is a failure, not a skip. A fatal failure in SetUp also
        // keeps GoogleTest from running the test body, so the tests can rely on `server` being
        // filled in.
        ASSERT_TRUE(found) << why;
        server = *found;
    }

    // A database named after the test, with a store made in it.
    std::string freshStore(uint16_t firstSerial, StoreInit* made = nullptr) {
        const std::string name = databaseName();
        std::string why;
        const std::optional<StoreInit> init = server.FreshStore(name, firstSerial, why);
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and so don't
        // compile in a function that returns one. After a failure the name still comes back and
        // `*made` keeps what the caller put there.
        EXPECT_TRUE(init) << why;
        if (init && made) *made = *init;
        return name;
    }

    std::string databaseName() const {
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("t_") + test->name();
        // Names of parameterized tests carry a slash, so `LeaseCrossesTheEndAndCountsATurn/0`
        // becomes `t_leasecrossestheendandcountsaturn_0`. Lower case matters because PostgreSQL
        // folds unquoted names in SQL, while the name in a connection string is taken as written.
        // The unsigned casts keep the character functions defined for negative chars.
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        return name;
    }

    SerialStore connect(const std::string& connection) {
        StoreError error;
        std::optional<SerialStore> store = SerialStore::Connect(connection, TestTimeoutSeconds, error);
        if (!store) ADD_FAILURE() << "connect: " << error.text;
        return std::move(*store);
    }

    // Runs one statement on a connection of its own, apart from the store under test. A failure is
    // recorded but doesn't stop the test, and the result is then normally empty, so callers check
    // the row count before they index into it.
    std::vector<OdbcRow> query(const std::string& connection, const std::string& sql,
                               const std::vector<OdbcValue>& parameters = {}) {
        StoreError error;
        std::optional<OdbcConnection> opened = OdbcConnection::Open(connection, TestTimeoutSeconds, error);
        std::vector<OdbcRow> rows;
        if (!opened || !opened->Execute(sql, parameters, error, &rows)) ADD_FAILURE() << sql << ": " << error.text;
        return rows;
    }

    StoreTestServer server;
};

TEST_F(SerialStoreTest, ServerRuleIsTheStationCounterForEvery16BitValue) {
    const std::string database = freshStore(2);
    std::string expected;
    // The counter is wider than the values it walks: a uint16_t would wrap from 65535 to 0 and the
    // loop would never end.
    for (uint32_t v = 0; v <= 0xFFFF; ++v) {
        if (v) expected += ',';
        expected += std::to_string(ModelTable::nextRfid(static_cast<uint16_t>(v)));
    }
    const std::vector<OdbcRow> rows =
        query(server.admin(database),
              "SELECT string_agg(quelm.next_serial(v)::text, ',' ORDER BY v) FROM generate_series(0, 65535) AS v");
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_TRUE(rows[0][0]);
    const std::string& actual = *rows[0][0];
    // Both iterators must reach their ends, so a string that is merely a prefix of the other fails
    // too. The message then shows 30 characters of each side, starting up to 12 before the first
    // difference, rather than the whole lists.
    const auto [e, a] = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
    EXPECT_TRUE(e == expected.end() && a == actual.end())
        << "first difference at character " << (e - expected.begin()) << ": expected \""
        << expected.substr(static_cast<size_t>(std::max<ptrdiff_t>(0, e - expected.begin() - 12)), 30)
        << "\", server \"" << actual.substr(static_cast<size_t>(std::max<ptrdiff_t>(0, a - actual.begin() - 12)), 30)
        << "\"";
}

// Eight station processes take 200 leases of 10 each, all at once, each on its own connection; the leases
// must tile the first 16,000 serials of the space without overlap or gap.
TEST_F(SerialStoreTest, StationsLeasingAtOnceNeitherOverlapNorLeaveGaps) {
    // The stations take 8 * 200 * 10 = 16000 serials, two apart from 2, which leaves the next
    // serial at 32002. That stays short of the end of the space, and the sort by first serial
    // below depends on it: after a wrap, the order of the numbers would no longer be the order of
    // the leases.
    constexpr int Stations = 8, LeasesEach = 200, Count = 10;
    const std::string database = freshStore(2);
    const std::string connection = server.station(database);

    struct Taken {
        uint16_t first, last, count;
    };
    // The start signal is this pipe's end of file: nothing is ever written to it, and the
    // children's reads return 0 once no process holds the write end any more.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::array<int, Stations> results{};
    std::array<pid_t, Stations> children{};
    for (int s = 0; s < Stations; ++s) {
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child connects, waits for the start, and reports each lease; _exit skips the parent's
            // objects' destructors and the leak check of memory the parent owns.
            close(go[1]);
            // The child's own copy of the start pipe's write end had to go as well, or its read
            // would wait for itself forever.
            close(out[0]);
            StoreError error;
            std::optional<SerialStore> store = SerialStore::Connect(connection, TestTimeoutSeconds, error);
            char start;
            // Exit code 3 means no connection or no start, 4 a lease that was not granted, 5 a
            // report that could not be written. The parent prints the status, so the code tells
            // which step failed.
            if (!store || read(go[0], &start, 1) != 0) _exit(3);
            const std::string station = "station-" + std::to_string(s);
            for (int k = 0; k < LeasesEach; ++k) {
                const std::optional<StoreLease> lease = store->TakeLease(station, Count, error);
                if (!lease) {
                    fprintf(stderr, "%s: %s\n", station.c_str(), error.text.c_str());
                    _exit(4);
                }
                const Taken taken{lease->first, lease->last, lease->count};
                // One Taken is six bytes, far below the size up to which a pipe write is atomic,
                // so the parent reads whole structs. Raw bytes will do because both ends are the
                // same program after a fork.
                if (write(out[1], &taken, sizeof taken) != sizeof taken) _exit(5);
            }
            // _exit runs no destructors, so the store has to be destroyed by hand.
            store.reset();
            _exit(0);
        }
        // Closed before the next fork, so later children don't inherit it. While a write end stays
        // open in the parent or a sibling, the loop that reads this child's leases would never see
        // the end.
        close(out[1]);
        results[static_cast<size_t>(s)] = out[0];
        children[static_cast<size_t>(s)] = child;
    }
    close(go[0]);
    close(go[1]);  // every child starts now

    std::vector<Taken> leases;
    // The pipes are read to their ends before the children are waited for. The other way round, a
    // child blocked on a full pipe would never exit and both sides would hang.
    for (const int result : results) {
        Taken taken;
        while (read(result, &taken, sizeof taken) == sizeof taken) leases.push_back(taken);
        close(result);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "station process status " << status;
    }
    ASSERT_EQ(leases.size(), size_t{Stations * LeasesEach});
    std::sort(leases.begin(), leases.end(), [](const Taken& a, const Taken& b) { return a.first < b.first; });
    uint16_t expectedFirst = 2;
    for (const Taken& lease : leases) {
        ASSERT_EQ(lease.first, expectedFirst) << "overlap or gap before " << lease.first;
        ASSERT_EQ(lease.count, Count);
        // A lease of ten that starts at 2 ends at 2 + 2 * 9 = 20, and the next must start at 22.
        // An overlap makes the next first serial too low, a gap too high, and either stops the
        // test at that lease.
        ASSERT_EQ(lease.last, lease.first + 2 * (Count - 1));
        expectedFirst = static_cast<uint16_t>(lease.last + 2);
    }
    EXPECT_EQ(expectedFirst, 2 + 2 * Stations * LeasesEach * Count);

    StoreError error;
    const std::optional<StoreStatus> status = connect(server.admin(database)).Status(error);
    ASSERT_TRUE(status) << error.text;
    EXPECT_EQ(status->nextSerial, expectedFirst);
    EXPECT_EQ(status->turns, 0);
    ASSERT_EQ(status->stations.size(), size_t{Stations});
    for (const StoreStationStatus& station : status->stations) {
        EXPECT_EQ(station.leases, LeasesEach) << station.station;
        EXPECT_EQ(station.serialsLeased, LeasesEach * Count) << station.station;
    }
}

// Two leases in a row from a store made at start: the second begins where the first ended, in the turn
// after when the first crossed the end of the space.
struct AcrossTheEndCase {
    uint16_t start, count;
    // A lease that crosses the end has a last serial below its first, so the size of a lease can't
    // be worked out by plain subtraction; that is why the count travels with it.
    uint16_t first, last;
    uint16_t nextFirst;
    int64_t turnsAfter;
};

class AcrossTheEnd : public SerialStoreTest, public testing::WithParamInterface<AcrossTheEndCase> {};

TEST_P(AcrossTheEnd, LeaseCrossesTheEndAndCountsATurn) {
    const AcrossTheEndCase& c = GetParam();
    const std::string database = freshStore(c.start);
    SerialStore store = connect(server.station(database));
    StoreError error;
    const std::optional<StoreLease> lease = store.TakeLease("line-1", c.count, error);
    ASSERT_TRUE(lease) << error.text;
    EXPECT_EQ(lease->first, c.first);
    EXPECT_EQ(lease->last, c.last);
    EXPECT_EQ(lease->count, c.count);
    // The lease carries the turn in which it starts, even when it crosses the end itself. Only the
    // following lease shows the new turn.
    EXPECT_EQ(lease->turn, 0);
    const std::optional<StoreLease> next = store.TakeLease("line-2", 1, error);
    ASSERT_TRUE(next) << error.text;
    EXPECT_EQ(next->first, c.nextFirst);
    EXPECT_EQ(next->turn, c.turnsAfter);
    EXPECT_EQ(next->storeId, lease->storeId);
}

// The space is the 32766 even numbers from 2 to 65532. From 65500, 17 serials reach 65532 and the
// other three of the 20 are 2, 4 and 6, so the next is 8 in turn 1. A lease that ends exactly on
// 65532 also counts the turn, as the next serial is then 2, but one that ends on 65530 does not.
// The last case takes the whole space from 4 round to 2 and arrives at 4 again.
INSTANTIATE_TEST_SUITE_P(Space, AcrossTheEnd,
                         testing::Values(AcrossTheEndCase{65500, 20, 65500, 6, 8, 1},
                                         AcrossTheEndCase{65530, 2, 65530, 65532, 2, 1},
                                         AcrossTheEndCase{65532, 1, 65532, 65532, 2, 1},
                                         AcrossTheEndCase{65528, 2, 65528, 65530, 65532, 0},
                                         AcrossTheEndCase{4, 32766, 4, 2, 4, 1}));

TEST_F(SerialStoreTest, InitAgainLeavesTheSpaceWhereItStands) {
    StoreInit first{};
    const std::string database = freshStore(65500, &first);
    EXPECT_TRUE(first.created);
    EXPECT_EQ(first.nextSerial, 65500);
    StoreError error;
    ASSERT_TRUE(connect(server.station(database)).TakeLease("line-1", 20, error)) << error.text;

    // The 100 must have no effect: the store exists, and moving it back or ahead would hand out
    // serials twice or skip some. The lease of 20 from 65500 has left it at 8, in turn 1.
    const std::optional<StoreInit> again = connect(server.admin(database)).Init(100, error);
    ASSERT_TRUE(again) << error.text;
    EXPECT_FALSE(again->created);
    EXPECT_EQ(again->storeId, first.storeId);
    EXPECT_EQ(again->nextSerial, 8);
    EXPECT_EQ(again->turns, 1);
    // The grants made again: the station still leases.
    const std::optional<StoreLease> lease = connect(server.station(database)).TakeLease("line-1", 1, error);
    ASSERT_TRUE(lease) << error.text;
    EXPECT_EQ(lease->first, 8);
}

StoreRecord record(const std::string& storeId, const std::string& station, uint64_t sequence, uint16_t serial,
                   const std::string& outcome, std::optional<uint8_t> failedRegister = std::nullopt) {
    // The fields are filled by position, so this list must follow the order of StoreRecord's
    // members; two strings swapped would still compile. The fixed texts mix Chinese characters, a
    // plus and an equals sign to show that they reach the database unchanged.
    return {storeId,
            station,
            sequence,
            "2024-03-05 14:07:09",
            "工位电脑-3",
            "T6",
            "鼠标 + =SUM(A1)",
            "0x1E05 + not found",
            serial,
            "2024-03-05",
            "new",
            "1BCF:05C2",
            outcome,
            failedRegister};
}

TEST_F(SerialStoreTest, RecordsSentTwiceAreStoredOnce) {
    StoreInit init{};
    const std::string database = freshStore(2, &init);
    // Both stations use sequence 1, and both records must be kept: a sequence number identifies a
    // record only together with its station.
    const std::vector<StoreRecord> batch = {
        record(init.storeId, "line-1", 1, 2, "done"),
        record(init.storeId, "line-1", 2, 4, "failed", 0x31),
        record(init.storeId, "line-2", 1, 6, "done"),
    };
    StoreError error;
    SerialStore store = connect(server.station(database));
    ASSERT_TRUE(store.AddRecords(batch, error)) << error.text;
    // The resend overlaps the first batch and brings one new line; a resent line that differs is still the
    // one already stored.
    std::vector<StoreRecord> resend = {batch[1], batch[2], record(init.storeId, "line-1", 3, 8, "declined")};
    resend[0].serial = 9999;
    ASSERT_TRUE(store.AddRecords(resend, error)) << error.text;

    const std::vector<OdbcRow> rows =
        query(server.admin(database),
              "SELECT station, sequence, time, computer, page, models, model_ids, serial, date_written, pair, "
              "receiver, outcome, failed_register FROM quelm.records ORDER BY station, sequence");
    const std::vector<std::vector<std::string>> expected = {
        {"line-1", "1", "2024-03-05 14:07:09", "工位电脑-3", "T6", "鼠标 + =SUM(A1)", "0x1E05 + not found", "2",
         "2024-03-05", "new", "1BCF:05C2", "done", "(null)"},
        {"line-1", "2", "2024-03-05 14:07:09", "工位电脑-3", "T6", "鼠标 + =SUM(A1)", "0x1E05 + not found", "4",
         "2024-03-05", "new", "1BCF:05C2", "failed", "49"},
        {"line-1", "3", "2024-03-05 14:07:09", "工位电脑-3", "T6", "鼠标 + =SUM(A1)", "0x1E05 + not found", "8",
         "2024-03-05", "new", "1BCF:05C2", "declined", "(null)"},
        {"line-2", "1", "2024-03-05 14:07:09", "工位电脑-3", "T6", "鼠标 + =SUM(A1)", "0x1E05 + not found", "6",
         "2024-03-05", "new", "1BCF:05C2", "done", "(null)"},
    };
    std::vector<std::vector<std::string>> actual;
    for (const OdbcRow& row : rows) {
        std::vector<std::string> fields;
        // NULL gets a text of its own so that it can't be mistaken for an empty field. A failed
        // register is stored as a number, so 0x31 is expected back as 49.
        for (const auto& field : row) fields.push_back(field.value_or("(null)"));
        actual.push_back(fields);
    }
    EXPECT_EQ(actual, expected);
}

TEST_F(SerialStoreTest, BatchWithABadRecordStoresNone) {
    StoreInit init{};
    const std::string database = freshStore(2, &init);
    StoreError error;
    SerialStore store = connect(server.station(database));
    const std::vector<StoreRecord> batch = {record(init.storeId, "line-1", 1, 2, "done"),
                                            record(init.storeId, "line-1", 2, 4, "exploded")};
    EXPECT_FALSE(store.AddRecords(batch, error));
    EXPECT_EQ(error.state, "23514");  // the outcome's check
    // Sent through the same store object as the refused batch. PostgreSQL refuses further
    // statements in a failed transaction, so this works only if that transaction was ended.
    ASSERT_TRUE(store.AddRecords({batch[0]}, error)) << error.text;
    const std::vector<OdbcRow> rows = query(server.admin(database), "SELECT count(*) FROM quelm.records");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "1");
}

TEST_F(SerialStoreTest, StatusCountsEachStationAndTheSpace) {
    StoreInit init{};
    const std::string database = freshStore(100, &init);
    StoreError error;
    SerialStore station = connect(server.station(database));
    ASSERT_TRUE(station.TakeLease("line-1", 10, error)) << error.text;
    ASSERT_TRUE(station.TakeLease("line-1", 5, error)) << error.text;
    ASSERT_TRUE(station.TakeLease("线-2", 7, error)) << error.text;
    ASSERT_TRUE(station.AddRecords(
        {record(init.storeId, "line-1", 1, 100, "done"), record(init.storeId, "line-1", 2, 102, "failed", 7),
         record(init.storeId, "line-1", 3, 102, "done"), record(init.storeId, "line-3", 1, 500, "refused")},
        error))
        << error.text;

    const std::optional<StoreStatus> status = connect(server.admin(database)).Status(error);
    ASSERT_TRUE(status) << error.text;
    EXPECT_EQ(status->storeId, init.storeId);
    // The three leases took 10 + 5 + 7 = 22 serials, each two apart, so the space moves from 100
    // to 144.
    EXPECT_EQ(status->nextSerial, 100 + 2 * 22);
    EXPECT_EQ(status->turns, 0);
    // A store younger than an hour counts an hour: 22 serials in an hour.
    EXPECT_NEAR(status->serialsPerDay, 22 * 24, 0.01);
    ASSERT_TRUE(status->daysPerTurn);
    // At 22 serials an hour, or 528 a day, the 32766 serials of one turn last about 62 days.
    EXPECT_NEAR(*status->daysPerTurn, 32766.0 / (22 * 24), 0.01);
    ASSERT_EQ(status->stations.size(), 3u);
    // The numbers are leases, serials leased, serials written and records. Serial 102 failed once
    // and was then done, so line-1 has three records but two serials written. line-3 never took a
    // lease and is listed for its record alone; its refused serial doesn't count as written.
    const std::vector<std::tuple<std::string, int64_t, int64_t, int64_t, int64_t>> expected = {
        {"line-1", 2, 15, 2, 3}, {"line-3", 0, 0, 0, 1}, {"线-2", 1, 7, 0, 0}};
    for (size_t k = 0; k < expected.size(); ++k) {
        const StoreStationStatus& s = status->stations[k];
        EXPECT_EQ(std::make_tuple(s.station, s.leases, s.serialsLeased, s.serialsWritten, s.records), expected[k]);
    }
}

// Counts the store refuses before it asks the server, and the same counts sent to the server's function
// by the station login directly: refused there too, and nothing is taken either way.
TEST_F(SerialStoreTest, CountOutsideTheSpaceTakesNothing) {
    const std::string database = freshStore(2);
    SerialStore store = connect(server.station(database));
    // 32766 is the whole space, so one more would put the same serial into a lease twice. The
    // values sit just outside both limits and at the top of uint16_t.
    for (const uint16_t count : {0, 32767, 65535}) {
        StoreError error;
        EXPECT_FALSE(store.TakeLease("line-1", count, error)) << count;
        EXPECT_NE(error.text.find("1 to 32766 serials, not " + std::to_string(count)), std::string::npos) << error.text;
    }
    StoreError error;
    std::optional<OdbcConnection> direct = OdbcConnection::Open(server.station(database), TestTimeoutSeconds, error);
    ASSERT_TRUE(direct) << error.text;
    // -1 can be tried only here, because TakeLease's count is unsigned. The state 22023 is
    // PostgreSQL's code for an invalid parameter value, which shows that the function itself
    // turned the count down.
    for (const int32_t count : {0, 32767, -1}) {
        EXPECT_FALSE(direct->Execute("SELECT * FROM quelm.take_serials('line-1', CAST(? AS integer))", {count}, error));
        EXPECT_EQ(error.state, "22023") << count;
        EXPECT_NE(error.text.find("1 to 32766 serials"), std::string::npos) << error.text;
    }
    const std::vector<OdbcRow> rows = query(
        server.admin(database), "SELECT s.next_serial, (SELECT count(*) FROM quelm.leases) FROM quelm.space AS s");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (OdbcRow{"2", "0"}));
}

// What an operator sees when the store cannot be reached. Each connection names a failure; the call returns
// (within the login timeout), says why, and never shows the password.
TEST_F(SerialStoreTest, ConnectFailuresSayWhy) {
    const std::string database = freshStore(2);
    // A port nothing listens on: a socket's port taken and given back at once, as for a stopped server.
    const std::string freePort = [] {
        FILE* pipe = popen(
            "/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind((\"127.0.0.1\", 0)); "
            "print(s.getsockname()[1])'",
            "r");
        char text[16] = {};
        if (pipe) {
            if (!fgets(text, sizeof text, pipe)) text[0] = '\0';
            pclose(pipe);
        }
        // Port 0 lets the system choose a free port, and Python prints it with a newline that is
        // cut off here. If Python can't run, the text stays empty and the check below stops the
        // test.
        return std::string(text, strcspn(text, "\n"));
    }();
    ASSERT_FALSE(freePort.empty());
    // Holds a semicolon and both braces, so the connection string is read correctly only if
    // withPassword quotes it.
    const std::string secret = "pass;w{o}rd";
    struct Case {
        const char* name;
        std::string connection;
        const char* state;
        const char* says;
    };
    const Case cases[] = {
        {"server stopped",
         ConnectionString::withPassword("Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=" + freePort +
                                            ";Database=" + database + ";Uid=quelm_station",
                                        server.stationPassword),
         "08001", "Connection refused"},
        {"wrong password",
         ConnectionString::withPassword(server.server + ";Database=" + database + ";Uid=quelm_station", secret),
         "08001", "password authentication failed"},
        {"unknown database",
         ConnectionString::withPassword(server.server + ";Database=no_such_store;Uid=" + server.adminUser,
                                        server.adminPassword),
         "08001", "database \"no_such_store\" does not exist"},
        {"unknown driver",
         ConnectionString::withPassword("Driver={PostgreSQL Nowhere};Server=127.0.0.1;Port=" + server.port +
                                            ";Database=" + database + ";Uid=quelm_station",
                                        secret),
         "01000", "PostgreSQL Nowhere"},
    };
    for (const Case& c : cases) {
        StoreError error;
        // A refused password or database is reported by the server and a closed port by the
        // network, all under 08001. The unknown driver fails earlier, in the ODBC driver manager
        // before a server is contacted, and so has a state of its own.
        EXPECT_FALSE(SerialStore::Connect(c.connection, 5, error)) << c.name;
        EXPECT_EQ(error.state, c.state) << c.name << ": " << error.text;
        EXPECT_NE(error.text.find(c.says), std::string::npos) << c.name << ": " << error.text;
        EXPECT_EQ(error.text.find("Error while executing"), std::string::npos) << c.name << ": " << error.text;
        EXPECT_EQ(error.text.find(secret), std::string::npos) << c.name;
        EXPECT_EQ(error.text.find(server.stationPassword), std::string::npos) << c.name;
    }
}

// The station login may take leases and add records, and nothing else: every other touch of the store's
// tables and functions is refused by the server.
TEST_F(SerialStoreTest, StationRoleMayOnlyLeaseAndAddRecords) {
    StoreInit init{};
    const std::string database = freshStore(2, &init);
    StoreError error;
    // Uses a bare connection with the station's login, since SerialStore would send only its own
    // statements. The limits have to hold for whatever SQL is run with that login.
    std::optional<OdbcConnection> station = OdbcConnection::Open(server.station(database), TestTimeoutSeconds, error);
    ASSERT_TRUE(station) << error.text;
    const char* refused[] = {
        "UPDATE quelm.space SET next_serial = 2",
        "SELECT * FROM quelm.space",
        "DELETE FROM quelm.space",
        "SELECT * FROM quelm.leases",
        "INSERT INTO quelm.leases (store_id, station, first_serial, last_serial, count, turn) "
        "SELECT id, 'x', 2, 2, 1, 0 FROM quelm.space",
        "DELETE FROM quelm.leases",
        "SELECT * FROM quelm.records",
        "UPDATE quelm.records SET serial = 0",
        "DELETE FROM quelm.records",
        "TRUNCATE quelm.records",
        "ALTER TABLE quelm.records ADD COLUMN x integer",
        "DROP TABLE quelm.leases",
        "CREATE TABLE quelm.extra (x integer)",
        "SELECT quelm.next_serial(2)",
        "CREATE OR REPLACE FUNCTION quelm.next_serial(v integer) RETURNS integer LANGUAGE sql RETURN 2",
    };
    for (const char* sql : refused) {
        EXPECT_FALSE(station->Execute(sql, {}, error)) << sql;
        // 42501 is PostgreSQL's code for missing privilege. Checking it matters because a
        // misspelled table or a syntax error would make Execute fail as well, and the statement
        // would seem to be refused.
        EXPECT_EQ(error.state, "42501") << sql << ": " << error.text;
    }
    std::vector<OdbcRow> settings;
    // The server ends a session that sits idle in an open transaction for this long, which rolls
    // the transaction back and frees its locks. A station that goes silent halfway through can't
    // hold up the others for good.
    ASSERT_TRUE(station->Execute("SELECT current_setting('idle_in_transaction_session_timeout')", {}, error, &settings))
        << error.text;
    EXPECT_EQ(settings, (std::vector<OdbcRow>{{"10s"}}));

    // The other half of the rule: a login with no rights at all would pass the whole list of
    // refusals above.
    SerialStore store = connect(server.station(database));
    ASSERT_TRUE(store.TakeLease("line-1", 3, error)) << error.text;
    ASSERT_TRUE(store.AddRecords({record(init.storeId, "line-1", 1, 2, "done")}, error)) << error.text;
}

}  // namespace
