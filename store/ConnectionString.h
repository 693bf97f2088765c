// ODBC connection strings: KEY=VALUE pairs split by ';', where a value in braces may hold ';', '{' and
// '}' (a '}' inside doubled). The password is the one attribute that must never be shown.
#pragma once

#include <string>
#include <string_view>

namespace ConnectionString {

// Where the store is, as an operator is shown it: "server:port/database"; the masked string when it names
// neither server nor database.
std::string where(std::string_view connection);
// Whether the string has the attribute, keys compared without regard to ASCII case ("PWD", "pwd").
bool hasAttribute(std::string_view connection, std::string_view key);

// The value in braces, so that any character may stand in it: "a}b" gives "{a}}b}".
std::string braced(std::string_view value);

// The string with Pwd={password} appended.
std::string withPassword(std::string_view connection, std::string_view password);

// The string as it may be shown: the value of Pwd (or Password) replaced by ***.
std::string masked(std::string_view connection);

// The string split into its password, unbraced (a doubled '}' made one), and the rest: every Pwd (or Password)
// attribute taken out, the other attributes as they stood, in their order.
struct PasswordSplit {
    std::string rest;
    std::string password;
    size_t passwords = 0;  // how many password attributes there were: 0, 1, or a string to refuse
};
PasswordSplit splitPassword(std::string_view connection);

// Text as it may be shown when it may echo the connection string or the password itself: every
// occurrence of the password replaced by ***.
std::string withoutSecret(std::string text, std::string_view password);

}  // namespace ConnectionString
