// RAII owners of ODBC handles: one non-copyable owner per handle type, freed in the order ODBC asks
// (statements, then the connection, disconnected first, then the environment).
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

#include <utility>

template <SQLSMALLINT Type>
class OdbcHandle {
public:
    OdbcHandle() = default;
    explicit OdbcHandle(SQLHANDLE handle) : handle(handle) {}
    OdbcHandle(const OdbcHandle&) = delete;
    OdbcHandle& operator=(const OdbcHandle&) = delete;
    OdbcHandle(OdbcHandle&& other) noexcept : handle(std::exchange(other.handle, nullptr)) {}
    OdbcHandle& operator=(OdbcHandle&& other) noexcept {
        if (this != &other) {
            reset();
            handle = std::exchange(other.handle, nullptr);
        }
        return *this;
    }
    ~OdbcHandle() { reset(); }

    SQLHANDLE get() const { return handle; }
    explicit operator bool() const { return handle != SQL_NULL_HANDLE; }
    void reset() {
        if (handle == SQL_NULL_HANDLE) return;
        SQLFreeHandle(Type, handle);
        handle = SQL_NULL_HANDLE;
    }

private:
    SQLHANDLE handle = SQL_NULL_HANDLE;
};

using OdbcEnvironmentHandle = OdbcHandle<SQL_HANDLE_ENV>;
using OdbcStatementHandle = OdbcHandle<SQL_HANDLE_STMT>;

// A connection handle that also remembers whether it is connected: a connected handle must be
// disconnected before it may be freed.
class OdbcConnectionHandle {
public:
    OdbcConnectionHandle() = default;
    explicit OdbcConnectionHandle(SQLHANDLE handle) : handle(handle) {}
    OdbcConnectionHandle(const OdbcConnectionHandle&) = delete;
    OdbcConnectionHandle& operator=(const OdbcConnectionHandle&) = delete;
    OdbcConnectionHandle(OdbcConnectionHandle&& other) noexcept
        : handle(std::move(other.handle)), connected(std::exchange(other.connected, false)) {}
    OdbcConnectionHandle& operator=(OdbcConnectionHandle&& other) noexcept {
        if (this != &other) {
            disconnect();
            handle = std::move(other.handle);
            connected = std::exchange(other.connected, false);
        }
        return *this;
    }
    ~OdbcConnectionHandle() { disconnect(); }

    SQLHANDLE get() const { return handle.get(); }
    explicit operator bool() const { return static_cast<bool>(handle); }
    void markConnected() { connected = true; }
    void disconnect() {
        if (connected) SQLDisconnect(handle.get());
        connected = false;
    }

private:
    OdbcHandle<SQL_HANDLE_DBC> handle;
    bool connected = false;
};
