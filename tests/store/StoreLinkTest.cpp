// A station's worker against a real server: the lease taken in the background and the records sent in
// order, and a network that stalls in the middle of a lease (a relay that stops passing the server's
// answers on): the call ends by the station's own deadline, the lease it never saw committed is never used,
// and the other stations go on.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "station/StoreLink.h"
#include "store/OdbcConnection.h"
#include "tests/store/StoreTestServer.h"
#include "tests/support/TempDirectory.h"

namespace {

using namespace std::chrono_literals;

// Passes TCP connections on to the server's port until told to stall: then the server's answers are read
// and dropped, as a network that went silent on the way back would.
class StallingRelay {
public:
    explicit StallingRelay(int serverPort) : serverPort(serverPort) {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(listener, 8) != 0 ||
            getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        port = ntohs(address.sin_port);
        std::thread([this] { accepting(); }).detach();
    }
    int port = 0;
    std::atomic<bool> stalled{false};

private:
    void accepting() {
        for (;;) {
            const int client = accept(listener, nullptr, nullptr);
            if (client < 0) return;
            const int server = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<uint16_t>(serverPort));
            if (connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                close(client);
                continue;
            }
            std::thread([this, client, server] { pump(client, server, false); }).detach();
            std::thread([this, client, server] { pump(server, client, true); }).detach();
        }
    }
    void pump(int from, int to, bool answers) {
        char buffer[8192];
        for (;;) {
            const ssize_t got = recv(from, buffer, sizeof buffer, 0);
            if (got <= 0) return;
            if (answers && stalled) continue;
            if (send(to, buffer, static_cast<size_t>(got), MSG_NOSIGNAL) != got) return;
        }
    }
    int serverPort;
    int listener = -1;
};

class StoreLinkTest : public testing::Test {
protected:
    void SetUp() override {
        std::string why;
        auto found = StoreTestServer::Find(why);
        ASSERT_TRUE(found) << why;
        server = *found;
        const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        database = "t_link_" + std::to_string(std::hash<std::string>()(name) % 100000);
        ASSERT_TRUE(server.FreshStore(database, 1024, why)) << why;
    }

    std::vector<OdbcRow> query(const std::string& sql) {
        StoreError error;
        auto opened = OdbcConnection::Open(server.admin(database), TestTimeoutSeconds, error);
        std::vector<OdbcRow> rows;
        if (!opened || !opened->Execute(sql, {}, error, &rows)) ADD_FAILURE() << sql << ": " << error.text;
        return rows;
    }

    template <typename Condition>
    static bool eventually(Condition condition) {
        for (auto until = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < until;
             std::this_thread::sleep_for(20ms))
            if (condition()) return true;
        return false;
    }

    static StoreRecord record(uint64_t sequence) {
        StoreRecord r;
        r.station = "line-1";
        r.sequence = sequence;
        r.time = "2026-12-17 08:00:0" + std::to_string(sequence % 10);
        r.computer = "PC1";
        r.page = "2.4G";
        r.models = "Q310\tnew";  // a tab survives the outbox
        r.modelIds = "0x0310";
        r.serial = static_cast<uint16_t>(1000 + 2 * sequence);
        r.dateWritten = "2026-12-17";
        r.pair = "new";
        r.receiver = "1BCF:05C2";
        r.outcome = "done";
        return r;
    }

    StoreTestServer server;
    std::string database;
    TempDirectory dir;
};

TEST_F(StoreLinkTest, TakesLeasesAheadAndSendsRecordsOnceInOrder) {
    LeaseBook book(dir.file(u"state"), StationState{});
    RecordOutbox outbox(dir.file(u"outbox"));
    const auto queue = [&] {
        const auto sequence = book.TakeSequence();
        ASSERT_TRUE(sequence);
        ASSERT_TRUE(outbox.Add(record(*sequence)));
    };
    for (int k = 0; k < 3; ++k) queue();
    {
        StoreLink link({server.station(database), "line-1", 10, 10s, 50ms}, book, outbox);
        link.CounterAt(1024);
        ASSERT_TRUE(eventually([&] { return book.state().current.has_value() && outbox.size() == 0; }))
            << link.lastFailure();
        std::u16string failure;
        EXPECT_EQ(book.SerialFor(1024, failure), 1024) << "the store's space starts at 1024";
        // Eight of ten used: the next lease comes ahead of need.
        link.CounterAt(1040);
        ASSERT_TRUE(eventually([&] { return book.state().spare.has_value(); })) << link.lastFailure();
        EXPECT_EQ(book.state().spare->serials, (SerialRange{1044, 1062}));
        for (int k = 0; k < 2; ++k) queue();
        link.RecordQueued();
        ASSERT_TRUE(eventually([&] { return outbox.size() == 0; })) << link.lastFailure();
        EXPECT_EQ(link.lastFailure(), "");
    }
    EXPECT_EQ(book.state().sentUpTo, 5u);
    const auto rows = query("SELECT sequence, models FROM quelm.records ORDER BY sequence");
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[4][0], "5");
    EXPECT_EQ(rows[0][1], "Q310\tnew");
    // What a new run finds: the records are gone from the outbox, the leases are in the state.
    RecordOutbox reopened(dir.file(u"outbox"));
    std::u16string report;
    ASSERT_TRUE(reopened.Load(report));
    EXPECT_EQ(reopened.size(), 0u);
    EXPECT_EQ(LoadStationState(dir.file(u"state")).state, book.state());
}

TEST_F(StoreLinkTest, AStalledNetworkEndsByTheDeadlineAndItsLeaseIsNeverUsed) {
    StallingRelay relay(std::stoi(server.port));
    ASSERT_NE(relay.port, 0);
    std::string viaRelay = server.station(database);
    viaRelay.replace(viaRelay.find("Port=" + server.port), 5 + server.port.size(), "Port=" + std::to_string(relay.port));
    // The statement goes to the server in one message, so the server runs and commits the lease whose answer
    // the relay then drops: the case where a station must not use what the store gave it.
    viaRelay += ";UseServerSidePrepare=0";

    LeaseBook book(dir.file(u"state"), StationState{});
    RecordOutbox outbox(dir.file(u"outbox"));
    {
        StoreLink link({viaRelay, "line-1", 10, 2s, 50ms}, book, outbox);
        link.CounterAt(1024);
        ASSERT_TRUE(eventually([&] { return book.state().current.has_value(); })) << link.lastFailure();
        relay.stalled = true;
        std::u16string failure;
        ASSERT_EQ(book.SerialFor(1042, failure), 1042);
        link.CounterAt(1042);  // one left: the next lease is due, and its answer never comes back
        ASSERT_TRUE(eventually([&] { return !link.lastFailure().empty(); }));
        EXPECT_NE(link.lastFailure().find("no answer"), std::string::npos) << link.lastFailure();
        // The server committed the lease: the station never saw it, so never holds it.
        ASSERT_TRUE(eventually([&] { return query("SELECT 1 FROM quelm.leases").size() == 2; }));
        EXPECT_FALSE(book.state().spare);
        EXPECT_EQ(book.state().current->serials, (SerialRange{1024, 1042}));

        // Another station goes on meanwhile, past the stalled one's lease.
        StoreError error;
        auto other = SerialStore::Connect(server.station(database), TestTimeoutSeconds, error);
        ASSERT_TRUE(other) << error.text;
        const auto lease = other->TakeLease("line-2", 10, error);
        ASSERT_TRUE(lease) << error.text;
        EXPECT_EQ(lease->first, 1064);
    }  // the link closes while its calls stall: a close waits one deadline at most
}

}  // namespace
