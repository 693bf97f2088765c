/*
 * Opens an ODBC connection and runs statements on it, turning the driver's return codes into true
 * or false with a StoreError. Open makes the environment, then the connection handle, sets the
 * login timeout and connects. Execute makes a fresh statement for each call, prepares it, binds
 * the parameters, runs it and, if asked, reads the rows as text. Begin switches autocommit off for
 * the statements that follow, and Commit or Rollback ends the transaction and switches it on
 * again. Failures after the first handle exists are described by diagnostics(), which reads the
 * records from the handle concerned.
 */
#include "store/OdbcConnection.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "text/CodePages.h"
#include "text/Utf16.h"

namespace {

// unixODBC's SQLWCHAR is unsigned short and mingw's is wchar_t: 16 bits on both, so UTF-16 units go
// across as they are.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t));
using OdbcText = std::basic_string<SQLWCHAR>;

OdbcText odbcText(std::string_view utf8) {
    const std::u16string units = CodePages::decode(CodePages::Utf8, utf8).value_or(u"");
    return OdbcText(units.begin(), units.end());
}

// count is in 16-bit units, not bytes, and leaves out a terminating zero.
std::string utf8Of(const SQLWCHAR* units, size_t count) {
    std::u16string text(count, u'\0');
    for (size_t k = 0; k < count; ++k) text[k] = static_cast<char16_t>(units[k]);
    return toUtf8(text);
}

// SQL_SUCCESS_WITH_INFO also comes with a cut-off piece of data or message, which the readers
// below handle. SQL_NO_DATA is not a success here, so callers that expect it test for it
// themselves.
bool succeeded(SQLRETURN result) { return result == SQL_SUCCESS || result == SQL_SUCCESS_WITH_INFO; }

// psqlODBC ends every server error with a line of its own that tells an operator nothing.
void trimDriverBoilerplate(std::string& text) {
    // The order matters: "no table;\nError while executing the query" loses the sentence first,
    // then the line break, then the ';', leaving "no table".
    for (const std::string_view tail : {"Error while executing the query", "\n", ";", " "}) {
        while (text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0)
            text.erase(text.size() - tail.size());
    }
    // The server's own severity word says nothing the failure does not.
    for (const std::string_view head : {"ERROR:  ", "ERROR: ", "FATAL:  ", "FATAL: "}) {
        // The two-blank forms come first in the list; after the one-blank form a blank would be
        // left at the front.
        if (text.compare(0, head.size(), head) == 0) text.erase(0, head.size());
    }
}

// One line: libpq breaks its hints onto indented lines of their own.
std::string oneLine(const std::string& text) {
    std::string line;
    for (size_t k = 0; k < text.size(); ++k) {
        if (text[k] != '\n') {
            line += text[k];
            continue;
        }
        while (k + 1 < text.size() && (text[k + 1] == '\t' || text[k + 1] == ' ')) ++k;
        // The break and the indent after it become one blank: "no host\n\tIs it up?" gives "no
        // host Is it up?". A break at the very start leaves nothing.
        if (!line.empty() && line.back() != ' ') line += ' ';
    }
    return line;
}

// The diagnostic records of a failed call: the first record's state, every record's text.
StoreError diagnostics(SQLSMALLINT type, SQLHANDLE handle, std::string_view call) {
    StoreError error;
    // ODBC numbers the records from 1; the loop ends at the first number that has none. The next
    // call on the same handle discards the records, so this must run right after the failure.
    for (SQLSMALLINT record = 1;; ++record) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR message[2048] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN result = SQLGetDiagRecW(type, handle, record, state, &native, message,
                                                static_cast<SQLSMALLINT>(std::size(message)), &length);
        if (!succeeded(result)) break;
        // For a message that was cut off, length is that of the full text, so it is held to the
        // 2047 units the buffer has beside its zero.
        std::string text = utf8Of(message, std::min<size_t>(static_cast<size_t>(length), std::size(message) - 1));
        trimDriverBoilerplate(text);
        text = oneLine(text);
        // Taken before the empty test, so the state is kept even when trimming leaves no text.
        if (error.state.empty()) error.state = utf8Of(state, 5);
        if (text.empty()) continue;
        if (!error.text.empty()) error.text += "; ";
        error.text += text;
    }
    // Gives the caller a text to show even if the driver reported nothing.
    if (error.text.empty()) error.text = std::string(call) + " failed without a diagnostic record";
    return error;
}

// Buffers that must stay in place from SQLBindParameter until the statement has run.
struct BoundParameter {
    // The driver keeps the addresses of these fields. A parameter uses the one value field of its
    // type, and indicator holds the byte length of a text or the NULL mark.
    int32_t small = 0;
    int64_t large = 0;
    OdbcText text;
    SQLLEN indicator = 0;
};

bool bindParameters(SQLHANDLE statement, const std::vector<OdbcValue>& values, std::vector<BoundParameter>& bound,
                    StoreError& error) {
    // Sized once, before an address is taken: growing the vector inside the loop would move the
    // slots and leave the driver with dangling pointers.
    bound.resize(values.size());
    for (size_t k = 0; k < values.size(); ++k) {
        BoundParameter& slot = bound[k];
        // ODBC counts parameters from 1.
        const auto number = static_cast<SQLUSMALLINT>(k + 1);
        SQLRETURN result = SQL_SUCCESS;
        if (const auto* text = std::get_if<std::string>(&values[k])) {
            slot.text = odbcText(*text);
            // In bytes: "abc" is 3 units, so 6.
            slot.indicator = static_cast<SQLLEN>(slot.text.size() * sizeof(SQLWCHAR));
            // The declared column size is at least 1, as a driver may refuse 0; for an empty text
            // the indicator still says 0 bytes.
            result = SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                                      std::max<SQLULEN>(slot.text.size(), 1), 0, slot.text.data(), slot.indicator,
                                      &slot.indicator);
        } else if (const auto* value = std::get_if<int32_t>(&values[k])) {
            slot.small = *value;
            result = SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &slot.small,
                                      0, &slot.indicator);
        } else if (const auto* value = std::get_if<int64_t>(&values[k])) {
            slot.large = *value;
            result = SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &slot.large,
                                      0, &slot.indicator);
        } else {
            // The monostate case: the indicator alone makes the parameter NULL, and the text
            // buffer stays empty.
            slot.indicator = SQL_NULL_DATA;
            result = SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 1, 0,
                                      slot.text.data(), 0, &slot.indicator);
        }
        if (!succeeded(result)) {
            error = diagnostics(SQL_HANDLE_STMT, statement, "SQLBindParameter");
            return false;
        }
    }
    return true;
}

// One column of the current row as text, read in pieces for as long as the driver has more.
bool readColumn(SQLHANDLE statement, SQLUSMALLINT column, std::optional<std::string>& value, StoreError& error) {
    OdbcText text;
    SQLWCHAR piece[512];
    for (;;) {
        // SQLGetData reports the bytes that were left before this call, not those it copied.
        SQLLEN length = 0;
        const SQLRETURN result = SQLGetData(statement, column, SQL_C_WCHAR, piece, sizeof piece, &length);
        // The previous piece was taken for an incomplete one, but nothing was left after it.
        if (result == SQL_NO_DATA) break;
        if (!succeeded(result)) {
            error = diagnostics(SQL_HANDLE_STMT, statement, "SQLGetData");
            return false;
        }
        // NULL becomes an empty optional, while an empty text has length 0 and ends up as "".
        if (length == SQL_NULL_DATA) {
            value.reset();
            return true;
        }
        // One unit of each piece goes to the terminating zero, which must not get into the text.
        const size_t room = std::size(piece) - 1;
        // A text of 1200 units reports 2400 bytes, then 1378, then 356: two full pieces of 511
        // units and a last one of 178. SQL_NO_TOTAL means the driver cannot tell the length, so
        // the piece counts as full and the loop asks again.
        const bool more = length == SQL_NO_TOTAL || static_cast<size_t>(length) / sizeof(SQLWCHAR) > room;
        text.append(piece, more ? room : static_cast<size_t>(length) / sizeof(SQLWCHAR));
        if (!more) break;
    }
    // Converted only once the pieces are joined, since a surrogate pair may be split between two
    // of them.
    value = utf8Of(text.data(), text.size());
    return true;
}

// Rows are appended to what the caller's vector already holds, and those read before a failure
// stay in it.
bool readRows(SQLHANDLE statement, std::vector<OdbcRow>& rows, StoreError& error) {
    SQLSMALLINT columns = 0;
    if (!succeeded(SQLNumResultCols(statement, &columns))) {
        error = diagnostics(SQL_HANDLE_STMT, statement, "SQLNumResultCols");
        return false;
    }
    for (;;) {
        const SQLRETURN result = SQLFetch(statement);
        if (result == SQL_NO_DATA) return true;
        if (!succeeded(result)) {
            error = diagnostics(SQL_HANDLE_STMT, statement, "SQLFetch");
            return false;
        }
        OdbcRow row(static_cast<size_t>(columns));
        // Columns are read in ascending order, which many drivers require of SQLGetData; they
        // count from 1, the row's elements from 0.
        for (SQLSMALLINT column = 1; column <= columns; ++column)
            if (!readColumn(statement, static_cast<SQLUSMALLINT>(column), row[static_cast<size_t>(column - 1)], error))
                return false;
        rows.push_back(std::move(row));
    }
}

// For integer attributes ODBC takes the number itself in the pointer argument; it is never
// dereferenced.
SQLPOINTER integerAttribute(uintptr_t value) { return reinterpret_cast<SQLPOINTER>(value); }

}  // namespace

std::optional<OdbcConnection> OdbcConnection::Open(const std::string& connection, int timeoutSeconds,
                                                   StoreError& error) {
    OdbcConnection opened;
    opened.timeoutSeconds = timeoutSeconds;
    SQLHANDLE handle = SQL_NULL_HANDLE;
    // Without an environment there is no handle to read a diagnostic record from, hence the fixed
    // text.
    if (!succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &handle))) {
        error = {"", "the ODBC driver manager cannot make an environment"};
        return std::nullopt;
    }
    opened.environment = OdbcEnvironmentHandle(handle);
    // The version must be declared before a connection handle is allocated; the driver manager
    // refuses the allocation otherwise.
    if (!succeeded(SQLSetEnvAttr(handle, SQL_ATTR_ODBC_VERSION, integerAttribute(SQL_OV_ODBC3), 0))) {
        error = diagnostics(SQL_HANDLE_ENV, handle, "SQLSetEnvAttr");
        return std::nullopt;
    }
    if (!succeeded(SQLAllocHandle(SQL_HANDLE_DBC, opened.environment.get(), &handle))) {
        // The connection handle does not exist yet, so the records are on its parent, the
        // environment.
        error = diagnostics(SQL_HANDLE_ENV, opened.environment.get(), "SQLAllocHandle");
        return std::nullopt;
    }
    opened.connection = OdbcConnectionHandle(handle);
    // Zero or a negative timeout becomes 0, which in ODBC means no limit.
    const auto seconds = static_cast<uintptr_t>(timeoutSeconds > 0 ? timeoutSeconds : 0);
    // Has to come before the connect call, the one it bounds.
    if (!succeeded(SQLSetConnectAttrW(handle, SQL_ATTR_LOGIN_TIMEOUT, integerAttribute(seconds), 0))) {
        error = diagnostics(SQL_HANDLE_DBC, handle, "SQLSetConnectAttr");
        return std::nullopt;
    }
    OdbcText text = odbcText(connection);
    // The return code decides, not the state: an unknown driver name gives only a 01000 record.
    const SQLRETURN result = SQLDriverConnectW(handle, nullptr, text.data(), static_cast<SQLSMALLINT>(text.size()),
                                               nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    if (!succeeded(result)) {
        error = diagnostics(SQL_HANDLE_DBC, handle, "SQLDriverConnect");
        return std::nullopt;
    }
    // Reached only after a successful login; the returns above leave the handle unmarked.
    opened.connection.markConnected();
    return opened;
}

bool OdbcConnection::Execute(const std::string& sql, const std::vector<OdbcValue>& parameters, StoreError& error,
                             std::vector<OdbcRow>* rows) {
    SQLHANDLE handle = SQL_NULL_HANDLE;
    if (!succeeded(SQLAllocHandle(SQL_HANDLE_STMT, connection.get(), &handle))) {
        error = diagnostics(SQL_HANDLE_DBC, connection.get(), "SQLAllocHandle");
        return false;
    }
    const OdbcStatementHandle statement(handle);
    const auto seconds = static_cast<uintptr_t>(timeoutSeconds > 0 ? timeoutSeconds : 0);
    if (!succeeded(SQLSetStmtAttrW(handle, SQL_ATTR_QUERY_TIMEOUT, integerAttribute(seconds), 0))) {
        error = diagnostics(SQL_HANDLE_STMT, handle, "SQLSetStmtAttr");
        return false;
    }
    OdbcText text = odbcText(sql);
    if (!succeeded(SQLPrepareW(handle, text.data(), static_cast<SQLINTEGER>(text.size())))) {
        error = diagnostics(SQL_HANDLE_STMT, handle, "SQLPrepare");
        return false;
    }
    // Declared here, outside bindParameters, so that the buffers outlive SQLExecute, which reads
    // the values through the bound addresses.
    std::vector<BoundParameter> bound;
    if (!bindParameters(handle, parameters, bound, error)) return false;
    const SQLRETURN result = SQLExecute(handle);
    // SQL_NO_DATA: a statement that touched no row, which is no failure.
    if (!succeeded(result) && result != SQL_NO_DATA) {
        error = diagnostics(SQL_HANDLE_STMT, handle, "SQLExecute");
        return false;
    }
    // After SQL_NO_DATA there is nothing to fetch, and the caller's rows stay as they were.
    if (rows && result != SQL_NO_DATA) return readRows(handle, *rows, error);
    return true;
}

bool OdbcConnection::Begin(StoreError& error) {
    // No statement is sent to open the transaction; with autocommit off, the next one executed
    // starts it.
    if (!succeeded(
            SQLSetConnectAttrW(connection.get(), SQL_ATTR_AUTOCOMMIT, integerAttribute(SQL_AUTOCOMMIT_OFF), 0))) {
        error = diagnostics(SQL_HANDLE_DBC, connection.get(), "SQLSetConnectAttr");
        return false;
    }
    return true;
}

bool OdbcConnection::Commit(StoreError& error) {
    const SQLRETURN result = SQLEndTran(SQL_HANDLE_DBC, connection.get(), SQL_COMMIT);
    if (!succeeded(result)) {
        // Read before Rollback, whose calls on the same handle would replace the records of the
        // failed commit.
        error = diagnostics(SQL_HANDLE_DBC, connection.get(), "SQLEndTran");
        Rollback();
        return false;
    }
    SQLSetConnectAttrW(connection.get(), SQL_ATTR_AUTOCOMMIT, integerAttribute(SQL_AUTOCOMMIT_ON), 0);
    return true;
}

void OdbcConnection::Rollback() {
    // The transaction is ended first: switching autocommit on while one is open would commit it.
    SQLEndTran(SQL_HANDLE_DBC, connection.get(), SQL_ROLLBACK);
    SQLSetConnectAttrW(connection.get(), SQL_ATTR_AUTOCOMMIT, integerAttribute(SQL_AUTOCOMMIT_ON), 0);
}
