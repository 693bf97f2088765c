// Owners of Windows handles: each closes its handle when it goes, can be moved and never copied, so
// a handle cannot outlive its owner or be closed twice. Every Windows part of the tool set takes its
// owners from here.
#pragma once

// clang-format off
#include <windows.h>
#include <setupapi.h>
// clang-format on

#include <utility>

// A handle type's "none" value and how it is released.
template <typename Traits>
class UniqueOwner {
public:
    using Handle = typename Traits::Handle;

    UniqueOwner() = default;
    explicit UniqueOwner(Handle handle) : handle(handle) {}
    ~UniqueOwner() { reset(); }
    UniqueOwner(UniqueOwner&& other) noexcept : handle(std::exchange(other.handle, Traits::none())) {}
    UniqueOwner& operator=(UniqueOwner&& other) noexcept {
        if (this != &other) {
            reset();
            handle = std::exchange(other.handle, Traits::none());
        }
        return *this;
    }
    UniqueOwner(const UniqueOwner&) = delete;
    UniqueOwner& operator=(const UniqueOwner&) = delete;

    Handle get() const { return handle; }
    explicit operator bool() const { return Traits::valid(handle); }
    void reset() {
        if (Traits::valid(handle)) Traits::release(handle);
        handle = Traits::none();
    }

private:
    Handle handle = Traits::none();
};

// Null and INVALID_HANDLE_VALUE both mean "none", because CreateFileW and the other creators
// disagree on which one they return on failure.
struct KernelHandleTraits {
    using Handle = HANDLE;
    static Handle none() { return nullptr; }
    static bool valid(Handle handle) { return handle && handle != INVALID_HANDLE_VALUE; }
    static void release(Handle handle) { CloseHandle(handle); }
};
using UniqueHandle = UniqueOwner<KernelHandleTraits>;

// A SetupAPI device information list, as SetupDiGetClassDevsW returns it.
struct DeviceInfoListTraits {
    using Handle = HDEVINFO;
    static Handle none() { return INVALID_HANDLE_VALUE; }
    static bool valid(Handle handle) { return handle && handle != INVALID_HANDLE_VALUE; }
    static void release(Handle handle) { SetupDiDestroyDeviceInfoList(handle); }
};
using DeviceInfoList = UniqueOwner<DeviceInfoListTraits>;

// An open registry key.
struct RegistryKeyTraits {
    using Handle = HKEY;
    static Handle none() { return nullptr; }
    static bool valid(Handle handle) { return handle != nullptr; }
    static void release(Handle handle) { RegCloseKey(handle); }
};
using UniqueRegistryKey = UniqueOwner<RegistryKeyTraits>;
