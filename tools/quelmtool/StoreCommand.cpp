// quelmtool store: creates the serial store on its server, takes a lease from it, shows its status.
#include <cstdio>
#include <optional>
#include <string>

#include "store/ConnectionString.h"
#include "store/SerialStore.h"
#include "tools/quelmtool/Arguments.h"
#include "tools/quelmtool/ConsoleText.h"
#include "tools/quelmtool/Environment.h"
#include "tools/quelmtool/QuelmTool.h"

namespace {

constexpr int DefaultTimeoutSeconds = 10;

// The connection string as given, and with the password from QUELM_STORE_PASSWORD when it names none:
// a password in the environment stays out of the process list.
struct Connection {
    // Kept for error messages, where it is printed masked.
    std::string given;
    // The string to connect with. It may hold a password, so it must not be printed.
    std::string full;
    // Set only when the password came from the environment; failure() needs it to take it out of
    // the driver's text.
    std::string password;
};

// A PWD or PASSWORD attribute in the argument wins, and the environment is then not read. With no
// password in either place, the string is used as given.
Connection connectionOf(const std::u16string& argument) {
    Connection connection{utf8Of(argument), utf8Of(argument), ""};
    if (ConnectionString::hasAttribute(connection.given, "PWD") ||
        ConnectionString::hasAttribute(connection.given, "PASSWORD"))
        return connection;
    if (const std::optional<std::string> password = environmentVariable("QUELM_STORE_PASSWORD")) {
        connection.password = *password;
        connection.full = ConnectionString::withPassword(connection.given, *password);
    }
    return connection;
}

// Which server and why, never the password: the driver's text may echo the connection string.
int failure(const Connection& connection, const StoreError& error, const std::string& secret = "") {
    std::string line = "quelmtool store: " + ConnectionString::masked(connection.given) + ": " + error.text;
    if (!error.state.empty()) line += " (SQLSTATE " + error.state + ")";
    // Both passes run on the finished line, after the driver's text and state have been joined in,
    // so they cover what the driver repeats as well.
    line = ConnectionString::withoutSecret(line, connection.password);
    line = ConnectionString::withoutSecret(line, secret);
    // The line is an argument and not the format, because the driver's text may contain percent
    // signs.
    fprintf(stderr, "%s\n", line.c_str());
    return 1;
}

std::string decimal(double value) {
    char text[64];
    // Keeps one decimal place, so 12.34 gives 12.3.
    snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// The store commands' trailing option: --timeout SECONDS for the login and each statement.
bool takeTimeout(std::vector<std::u16string>& arguments, int& seconds) {
    seconds = DefaultTimeoutSeconds;
    // Only the last two words are looked at: CONNECTION --timeout 30 leaves CONNECTION and 30
    // seconds. Anywhere else the option stays in the list for the command to judge.
    if (arguments.size() >= 2 && arguments[arguments.size() - 2] == u"--timeout") {
        const auto value = numberArgument(arguments.back(), false, 1, 3600);
        if (!value) return false;
        seconds = static_cast<int>(*value);
        // Taken off so that the commands can check the count of their own arguments.
        arguments.resize(arguments.size() - 2);
    }
    return true;
}

// Connects, creates the store or finds it there, then sets the station password if the environment
// has one. Bad arguments give 2, a failing store gives 1, and nothing reaches standard output
// until every step has succeeded.
int init(const std::vector<std::u16string>& arguments, int timeout) {
    std::optional<int64_t> start = 2;
    if (arguments.size() == 3 && arguments[1] == u"--start") start = numberArgument(arguments[2], false, 2, 65532);
    else if (arguments.size() != 1)
        return usageError();
    // start is empty when the text was no number or out of range; that is tested first because an
    // empty optional must not be read. 4 passes, 5 does not.
    if (!start || *start % 2 != 0) {
        fputs("quelmtool store init: --start takes an even serial, 2 to 65532\n", stderr);
        return 2;
    }
    const Connection connection = connectionOf(arguments[0]);
    const std::optional<std::string> stationPassword = environmentVariable("QUELM_STATION_PASSWORD");
    // Handed to every failure() below, so that the station password is removed from error text
    // along with the connection's own.
    const std::string secret = stationPassword.value_or("");
    StoreError error;
    std::optional<SerialStore> store = SerialStore::Connect(connection.full, timeout, error);
    if (!store) return failure(connection, error, secret);
    const std::optional<StoreInit> made = store->Init(static_cast<uint16_t>(*start), error);
    if (!made) return failure(connection, error, secret);
    // Follows Init, so a failure here returns 1 with Init already done.
    if (stationPassword && !store->SetStationPassword(*stationPassword, error))
        return failure(connection, error, secret);
    printLine("store " + made->storeId);
    printLine("next serial " + std::to_string(made->nextSerial));
    printLine("turns " + std::to_string(made->turns));
    // Three arguments mean that --start was given. The store existed, so the value was not used;
    // the note goes to standard error and leaves standard output and the exit code as they are.
    if (!made->created && arguments.size() == 3)
        fprintf(stderr, "quelmtool store init: the store was there already; --start %d leaves its space as it is\n",
                static_cast<int>(*start));
    return 0;
}

// Takes one lease for a station. A count that does not fit in 16 bits is refused before
// connecting, so the cast below is exact; 0 is let through to TakeLease.
int lease(const std::vector<std::u16string>& arguments, int timeout) {
    if (arguments.size() != 3) return usageError();
    const std::optional<int64_t> count = numberArgument(arguments[2], false, 0, 65535);
    if (!count) return usageError();
    const Connection connection = connectionOf(arguments[0]);
    const std::string station = utf8Of(arguments[1]);
    StoreError error;
    std::optional<SerialStore> store = SerialStore::Connect(connection.full, timeout, error);
    if (!store) return failure(connection, error);
    const std::optional<StoreLease> taken = store->TakeLease(station, static_cast<uint16_t>(*count), error);
    if (!taken) return failure(connection, error);
    // The count printed is the one in the lease, not the one asked for on the command line.
    printLine("lease " + station + " " + std::to_string(taken->first) + " " + std::to_string(taken->last) + " " +
              std::to_string(taken->count));
    return 0;
}

// The whole status is fetched before the first line is printed, so a failure leaves standard
// output empty.
int status(const std::vector<std::u16string>& arguments, int timeout) {
    if (arguments.size() != 1) return usageError();
    const Connection connection = connectionOf(arguments[0]);
    StoreError error;
    std::optional<SerialStore> store = SerialStore::Connect(connection.full, timeout, error);
    if (!store) return failure(connection, error);
    const std::optional<StoreStatus> found = store->Status(error);
    if (!found) return failure(connection, error);
    printLine("store " + found->storeId);
    printLine("created " + found->created);
    printLine("next serial " + std::to_string(found->nextSerial));
    printLine("turns " + std::to_string(found->turns));
    printLine("leased per day " + decimal(found->serialsPerDay));
    // daysPerTurn may be empty; the line is printed either way, with words in place of the number.
    printLine(found->daysPerTurn ? "turn lasts " + decimal(*found->daysPerTurn) + " days"
                                 : std::string("turn lasts: no serial leased in the last 7 days"));
    // Station names are held as UTF-8 while quoted() takes UTF-16, hence the conversion. Its
    // escapes keep each station on one line.
    for (const StoreStationStatus& station : found->stations)
        printLine("station " + quoted(utf16Of(station.station)) + " leases " + std::to_string(station.leases) +
                  " serials " + std::to_string(station.serialsLeased) + " written " +
                  std::to_string(station.serialsWritten) + " records " + std::to_string(station.records));
    return 0;
}

}  // namespace

// Splits off the subcommand, takes the timeout from the end, then passes on what is left. A bad
// timeout is refused before the subcommand's name is looked at.
int runStoreCommand(const std::vector<std::u16string>& arguments) {
    if (arguments.empty()) return usageError();
    // A copy that can be changed, because takeTimeout shortens it.
    std::vector<std::u16string> rest(arguments.begin() + 1, arguments.end());
    int timeout = DefaultTimeoutSeconds;
    if (!takeTimeout(rest, timeout)) return usageError();
    if (arguments[0] == u"init") return init(rest, timeout);
    if (arguments[0] == u"lease") return lease(rest, timeout);
    if (arguments[0] == u"status") return status(rest, timeout);
    return usageError();
}
