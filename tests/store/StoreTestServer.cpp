/*
 * Turns the settings that the server's start script left on disk into connection strings and
 * freshly made databases for the store tests. Find must succeed first, since the other methods
 * build on the fields it fills. FreshStore goes through FreshDatabase, then makes the store over
 * an administrator connection. Failures come back as an empty result or false, with the reason in
 * why.
 */
#include "tests/store/StoreTestServer.h"

#include <cstdlib>
#include <fstream>
#include <map>

#include "store/ConnectionString.h"
#include "store/OdbcConnection.h"

namespace {

// NAME='value' lines, as pg-server.sh writes them.
std::map<std::string, std::string> readAssignments(const std::string& path) {
    std::map<std::string, std::string> values;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        const size_t equals = line.find('=');
        // The shortest line accepted is NAME=''. Without the length test, the single quote in
        // NAME=' would count as both the opening and the closing one.
        if (equals == std::string::npos || line.size() < equals + 3 || line[equals + 1] != '\'' || line.back() != '\'')
            continue;
        // For PORT='5432', equals is 4 and the size 11, so 4 characters are taken from position 6.
        // A repeated name keeps its last value.
        values[line.substr(0, equals)] = line.substr(equals + 2, line.size() - equals - 3);
    }
    return values;
}

}  // namespace

std::optional<StoreTestServer> StoreTestServer::Find(std::string& why) {
    const char* dir = std::getenv("QUELM_TEST_STORE_DIR");
    if (!dir) {
        why = "QUELM_TEST_STORE_DIR is not set: run the tests through ctest, which starts the server";
        return std::nullopt;
    }
    // A file that cannot be opened gives an empty map, so it is reported below as lacking the
    // first name.
    const std::map<std::string, std::string> values = readAssignments(std::string(dir) + "/store.env");
    StoreTestServer found;
    const std::pair<const char*, std::string*> fields[] = {
        {"QUELM_TEST_STORE_SERVER", &found.server},
        {"QUELM_TEST_STORE_PORT", &found.port},
        {"QUELM_TEST_STORE_ADMIN", &found.adminUser},
        {"QUELM_TEST_STORE_ADMIN_PASSWORD", &found.adminPassword},
        {"QUELM_TEST_STORE_STATION_PASSWORD", &found.stationPassword},
    };
    for (const auto& [name, field] : fields) {
        const auto value = values.find(name);
        if (value == values.end()) {
            why = std::string(dir) + "/store.env lacks " + name;
            return std::nullopt;
        }
        *field = value->second;
    }
    return found;
}

std::string StoreTestServer::admin(const std::string& database) const {
    return ConnectionString::withPassword(server + ";Database=" + database + ";Uid=" + adminUser, adminPassword);
}

std::string StoreTestServer::station(const std::string& database) const {
    return ConnectionString::withPassword(server + ";Database=" + database + ";Uid=quelm_station", stationPassword);
}

bool StoreTestServer::FreshDatabase(const std::string& database, std::string& why) const {
    StoreError error;
    // PostgreSQL refuses to drop the database a session is connected to, hence the connection to
    // postgres. FORCE ends other sessions still using the old database, which would otherwise
    // block the drop.
    std::optional<OdbcConnection> connection = OdbcConnection::Open(admin("postgres"), TestTimeoutSeconds, error);
    // Database names cannot be parameters; the tests' own names are plain words.
    if (!connection || !connection->Execute("DROP DATABASE IF EXISTS " + database + " WITH (FORCE)", {}, error) ||
        !connection->Execute("CREATE DATABASE " + database, {}, error)) {
        why = "database " + database + ": " + error.text;
        return false;
    }
    return true;
}

std::optional<StoreInit> StoreTestServer::FreshStore(const std::string& database, uint16_t firstSerial,
                                                     std::string& why) const {
    if (!FreshDatabase(database, why)) return std::nullopt;
    StoreError error;
    std::optional<SerialStore> store = SerialStore::Connect(admin(database), TestTimeoutSeconds, error);
    std::optional<StoreInit> init;
    if (store) init = store->Init(firstSerial, error);
    // The store is handed out only once the station password is set too; otherwise error holds the
    // text of the step that failed.
    if (init && store->SetStationPassword(stationPassword, error)) return init;
    why = "store in " + database + ": " + error.text;
    return std::nullopt;
}
