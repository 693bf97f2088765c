// The tests' PostgreSQL server (pg-server.sh, started by ctest's fixture): its connection strings, and a
// database of its own for each test, so that tests running at once never share a store.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "store/SerialStore.h"

struct StoreTestServer {
    std::string server;  // Driver=...;Server=127.0.0.1;Port=...
    std::string port;
    std::string adminUser;
    std::string adminPassword;
    std::string stationPassword;

    // Read from $QUELM_TEST_STORE_DIR/store.env; nothing when it is not there (the test then fails).
    static std::optional<StoreTestServer> Find(std::string& why);

    std::string admin(const std::string& database) const;
    std::string station(const std::string& database) const;

    // Drops the database if it is there and makes it again, empty.
    bool FreshDatabase(const std::string& database, std::string& why) const;
    // A fresh database with the store made in it from firstSerial, and the station role's password set.
    std::optional<StoreInit> FreshStore(const std::string& database, uint16_t firstSerial, std::string& why) const;
};

// Seconds for the login and each statement in the tests: generous, a loaded machine may be slow.
inline constexpr int TestTimeoutSeconds = 30;
