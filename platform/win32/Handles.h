// Owners of Windows handles: each closes its handle when it goes, can be moved and never copied, so
// a handle cannot outlive its owner or be closed twice. Every Windows part of the tool set takes its
// owners from here (the GDI+ ones from GdiplusOwners.h).
#pragma once

// clang-format off
#include <windows.h>
#include <setupapi.h>
// clang-format on

#include <atomic>
#include <utility>

// A handle type's "none" value and how it is released.
//
// Each kind of owner counts the handles its owners hold. The system's own counts are no help under
// Wine (GetGuiResources answers 0 there), so leak tests compare these before and after.
template <typename Traits>
class UniqueOwner {
public:
    using Handle = typename Traits::Handle;

    UniqueOwner() = default;
    explicit UniqueOwner(Handle handle) : handle(handle) {
        if (Traits::valid(handle)) count(+1);
    }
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
    // The owner lets go before it closes: closing a window calls back into code that may ask this
    // owner to release() what it is closing.
    void reset() {
        const Handle old = std::exchange(handle, Traits::none());
        if (Traits::valid(old)) {
            count(-1);
            Traits::release(old);
        }
    }
    void reset(Handle replacement) {
        reset();
        handle = replacement;
        if (Traits::valid(handle)) count(+1);
    }
    // Gives the handle up without closing it: the system has closed it already (a window that was
    // destroyed with its parent), or something else now owns it.
    Handle release() {
        const Handle old = std::exchange(handle, Traits::none());
        if (Traits::valid(old)) count(-1);
        return old;
    }

    // Handles held by owners of this kind right now.
    static long live() { return liveCount.load(std::memory_order_relaxed); }

private:
    static void count(long change) { liveCount.fetch_add(change, std::memory_order_relaxed); }

    Handle handle = Traits::none();
    static inline std::atomic<long> liveCount{0};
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

// A mutex this process created or opened. Releasing it first is harmless when this thread does not
// own it, and lets go of it when it does, before the handle (and with the last one, the name) goes.
struct MutexTraits {
    using Handle = HANDLE;
    static Handle none() { return nullptr; }
    static bool valid(Handle handle) { return handle != nullptr; }
    static void release(Handle handle) {
        ReleaseMutex(handle);
        CloseHandle(handle);
    }
};
using UniqueMutex = UniqueOwner<MutexTraits>;

// A window made with CreateWindowExW or CreateDialog*; an owner whose window the system destroyed
// (with its parent) must let go of it with release() when the window reports WM_NCDESTROY.
struct WindowTraits {
    using Handle = HWND;
    static Handle none() { return nullptr; }
    static bool valid(Handle handle) { return handle != nullptr; }
    static void release(Handle handle) { DestroyWindow(handle); }
};
using UniqueWindow = UniqueOwner<WindowTraits>;

// A window's device context from GetDC or GetWindowDC: given back with ReleaseDC, which needs the
// window too.
struct WindowDc {
    HWND window;
    HDC dc;
};
struct WindowDcTraits {
    using Handle = WindowDc;
    static Handle none() { return {nullptr, nullptr}; }
    static bool valid(Handle handle) { return handle.dc != nullptr; }
    static void release(Handle handle) { ReleaseDC(handle.window, handle.dc); }
};
using UniqueWindowDc = UniqueOwner<WindowDcTraits>;

// A device context of our own making (CreateCompatibleDC, CreateDCW): deleted, not released.
struct CreatedDcTraits {
    using Handle = HDC;
    static Handle none() { return nullptr; }
    static bool valid(Handle handle) { return handle != nullptr; }
    static void release(Handle handle) { DeleteDC(handle); }
};
using UniqueCreatedDc = UniqueOwner<CreatedDcTraits>;

// A GDI object of one kind; each kind keeps its own count. It must not be selected into a device
// context when its owner goes (DeleteObject then fails and the object leaks).
template <typename Object>
struct GdiObjectTraits {
    using Handle = Object;
    static Handle none() { return nullptr; }
    static bool valid(Handle handle) { return handle != nullptr; }
    static void release(Handle handle) { DeleteObject(handle); }
};
using UniqueBitmap = UniqueOwner<GdiObjectTraits<HBITMAP>>;
using UniqueFont = UniqueOwner<GdiObjectTraits<HFONT>>;
using UniqueBrush = UniqueOwner<GdiObjectTraits<HBRUSH>>;

// A GDI object selected into a device context for one scope: the object that was selected before is put
// back when this goes, so an owner above can delete its own object. Declared after that owner.
class ScopedSelect {
public:
    ScopedSelect(HDC dc, HGDIOBJ object) : dc(dc), previous(object ? SelectObject(dc, object) : nullptr) {}
    ~ScopedSelect() {
        if (previous && previous != HGDI_ERROR) SelectObject(dc, previous);
    }
    ScopedSelect(const ScopedSelect&) = delete;
    ScopedSelect& operator=(const ScopedSelect&) = delete;

private:
    HDC dc;
    HGDIOBJ previous;
};

// Memory from GlobalAlloc. Memory handed to a stream that frees it itself (CreateStreamOnHGlobal
// with fDeleteOnRelease) is given up with release().
struct GlobalMemoryTraits {
    using Handle = HGLOBAL;
    static Handle none() { return nullptr; }
    static bool valid(Handle handle) { return handle != nullptr; }
    static void release(Handle handle) { GlobalFree(handle); }
};
using UniqueGlobalMemory = UniqueOwner<GlobalMemoryTraits>;

// A registration from RegisterDeviceNotificationW.
struct DeviceNotificationTraits {
    using Handle = HDEVNOTIFY;
    static Handle none() { return nullptr; }
    static bool valid(Handle handle) { return handle != nullptr; }
    static void release(Handle handle) { UnregisterDeviceNotification(handle); }
};
using UniqueDeviceNotification = UniqueOwner<DeviceNotificationTraits>;
