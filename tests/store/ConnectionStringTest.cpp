/*
 * Checks how ConnectionString takes ODBC connection strings apart and puts them together, with
 * tables of inputs and expected results. One quoting rule runs through the cases: a value that
 * opens with a brace ends at its closing brace, a doubled closing brace inside it stands for one,
 * and semicolons inside it belong to the value. Attribute names match in either letter case. The
 * tests work on plain strings and share no state.
 */
#include <gtest/gtest.h>

#include "store/ConnectionString.h"

namespace {

struct MaskCase {
    const char* connection;
    const char* masked;
};

TEST(ConnectionString, MaskedHidesEveryPasswordValue) {
    const MaskCase cases[] = {
        {"Driver={PostgreSQL Unicode};Server=h;Pwd=secret", "Driver={PostgreSQL Unicode};Server=h;Pwd=***"},
        {"Pwd={se;c}}ret};Uid=u", "Pwd=***;Uid=u"},
        {"DSN=line;PASSWORD=x;Server=h", "DSN=line;PASSWORD=***;Server=h"},
        {"Uid=u;pwd={a}} ;b};Port=5", "Uid=u;pwd=***;Port=5"},
        {"Server=h;Pwd=a;Pwd={b}", "Server=h;Pwd=***;Pwd=***"},
        {"Server={Pwd=x};Uid=u", "Server={Pwd=x};Uid=u"},
        {"Server=h", "Server=h"},
    };
    // In `Pwd={se;c}}ret};Uid=u` the value runs over the semicolon and the doubled brace up to the
    // last brace. Ending it at the first semicolon would leave `c}}ret}` readable in the masked
    // text.
    for (const MaskCase& c : cases) EXPECT_EQ(ConnectionString::masked(c.connection), c.masked) << c.connection;
}

TEST(ConnectionString, PasswordIsAppendedInBraces) {
    const struct {
        const char* connection;
        const char* password;
        const char* full;
        const char* masked;
    } cases[] = {
        {"Server=h", "plain", "Server=h;Pwd={plain}", "Server=h;Pwd=***"},
        {"Server=h;", "a;b", "Server=h;Pwd={a;b}", "Server=h;Pwd=***"},
        {"Server=h", "{x}}", "Server=h;Pwd={{x}}}}}", "Server=h;Pwd=***"},
    };
    for (const auto& c : cases) {
        // Each closing brace of the password is doubled and the whole is then wrapped: `{x}}` has
        // two, so four stand before the final one. A semicolon already at the end of the
        // connection is not repeated.
        const std::string full = ConnectionString::withPassword(c.connection, c.password);
        EXPECT_EQ(full, c.full);
        EXPECT_TRUE(ConnectionString::hasAttribute(full, "pwd"));
        EXPECT_EQ(ConnectionString::masked(full), c.masked);
    }
}

TEST(ConnectionString, AttributeInsideBracesIsNoAttribute) {
    EXPECT_FALSE(ConnectionString::hasAttribute("Driver={x;Pwd=y};Server=h", "Pwd"));
    EXPECT_TRUE(ConnectionString::hasAttribute("Driver={x;Pwd=y};Server=h", "SERVER"));
    EXPECT_FALSE(ConnectionString::hasAttribute("Server=h", "Pwd"));
}

TEST(ConnectionString, PasswordIsSplitFromTheRest) {
    const struct {
        const char* connection;
        const char* rest;
        const char* password;
        size_t passwords;
    } cases[] = {
        {"Server=h;Uid=u;Pwd={a;b}}c}", "Server=h;Uid=u", "a;b}c", 1},
        {"Pwd=plain;Server=h", "Server=h", "plain", 1},
        {"Server=h;PASSWORD={x};Uid=u;", "Server=h;Uid=u", "x", 1},
        {"Server=h;pwd={}}} ;Uid=u", "Server=h;Uid=u", "}", 1},
        {"Driver={x;Pwd=y};Server=h", "Driver={x;Pwd=y};Server=h", "", 0},
        {"Server=h;Pwd=a;Password={b}", "Server=h", "b", 2},
        {"Server=h;Pwd=", "Server=h", "", 1},
    };
    for (const auto& c : cases) {
        // The rest loses its trailing semicolon along with the password. The count is kept apart
        // from the value, so a caller can tell that `Pwd=a;Password={b}` held two passwords
        // although only the last, `b`, is returned.
        const ConnectionString::PasswordSplit split = ConnectionString::splitPassword(c.connection);
        EXPECT_EQ(split.rest, c.rest) << c.connection;
        EXPECT_EQ(split.password, c.password) << c.connection;
        EXPECT_EQ(split.passwords, c.passwords) << c.connection;
    }
    // What withPassword puts in, splitPassword takes out again.
    for (const char* password : {"a;b}c", "{x}}", " lead"}) {
        const ConnectionString::PasswordSplit split =
            ConnectionString::splitPassword(ConnectionString::withPassword("Server=h", password));
        EXPECT_EQ(split.rest, "Server=h");
        EXPECT_EQ(split.password, password);
    }
}

TEST(ConnectionString, SecretIsRemovedFromAnyText) {
    EXPECT_EQ(ConnectionString::withoutSecret("login pw failed for pw", "pw"), "login *** failed for ***");
    EXPECT_EQ(ConnectionString::withoutSecret("nothing", ""), "nothing");
}

}  // namespace

namespace {

TEST(ConnectionString, WhereNamesServerPortAndDatabaseOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"Driver={PostgreSQL Unicode(x64)};Server=db1;Port=5432;Database=line;Uid=quelm_station;Pwd={a;b}}c}",
         "db1:5432/line"},
        {"Driver={PostgreSQL Unicode};SERVER=10.0.0.5;database={line;2}", "10.0.0.5/line;2"},
        {"Driver={PostgreSQL Unicode};Servername=db1,db2;Database=line", "db1,db2/line"},
        {"DSN=line;Pwd=secret", "DSN=line;Pwd=***"},
    };
    // Without a server attribute there is no host to show, so the DSN case falls back to the whole
    // string, with its password masked.
    for (const auto& [connection, shown] : cases) EXPECT_EQ(ConnectionString::where(connection), shown) << connection;
}

}  // namespace
