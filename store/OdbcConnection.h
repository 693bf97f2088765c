// One ODBC connection through the wide API, with parameters always bound: the store's statements and
// the tests' own checks go through it. Text is UTF-8 on this side and UTF-16 towards the driver.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "store/OdbcHandles.h"
#include "store/StoreError.h"

// A bound parameter: NULL, a 32- or 64-bit integer, or text.
using OdbcValue = std::variant<std::monostate, int32_t, int64_t, std::string>;
// A result row's columns as text (NULL as nothing), in the order the query names them.
using OdbcRow = std::vector<std::optional<std::string>>;

class OdbcConnection {
public:
    // Connects without prompting. timeoutSeconds bounds the login (a silent host would otherwise hold
    // the call for ever) and each statement afterwards.
    static std::optional<OdbcConnection> Open(const std::string& connection, int timeoutSeconds, StoreError& error);

    // Runs one statement; rows (may be null) receives what it returns.
    bool Execute(const std::string& sql, const std::vector<OdbcValue>& parameters, StoreError& error,
                 std::vector<OdbcRow>* rows = nullptr);

    // A transaction of several statements: Begin turns autocommit off until Commit or Rollback.
    bool Begin(StoreError& error);
    bool Commit(StoreError& error);
    void Rollback();

private:
    OdbcConnection() = default;

    OdbcEnvironmentHandle environment;
    OdbcConnectionHandle connection;
    int timeoutSeconds = 0;
};
