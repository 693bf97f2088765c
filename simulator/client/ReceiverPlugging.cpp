#include "simulator/client/ReceiverPlugging.h"

// clang-format off
#include <windows.h>
#include <dbt.h>
// clang-format on

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <vector>

namespace {

constexpr const wchar_t* kHidInterfaceClass = L"{4d1e55b2-f16f-11cf-88cb-001111000030}";
constexpr const wchar_t* kUsbDeviceClass = L"{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
constexpr GUID kUsbDeviceClassGuid = {0xa5dcbf10, 0x6530, 0x11d2, {0x90, 0x1f, 0x00, 0xc0, 0x4f, 0xb9, 0x51, 0xed}};
constexpr const wchar_t* kDeviceClassesKey =
    L"System\\CurrentControlSet\\Control\\DeviceClasses\\{4d1e55b2-f16f-11cf-88cb-001111000030}";
constexpr const wchar_t* kHidEnumKey = L"System\\CurrentControlSet\\Enum\\HID";
constexpr int kCollections = 2;

std::wstring lowerCase(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

class RegistryKey {
public:
    explicit RegistryKey(const std::wstring& path) {
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr) !=
            ERROR_SUCCESS)
            key_ = nullptr;
    }
    ~RegistryKey() {
        if (key_) RegCloseKey(key_);
    }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    bool setString(const wchar_t* name, const std::wstring& value) const {
        return key_ && RegSetValueExW(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                      static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }
    // Strings separated by zeros, with one more zero at the end.
    bool setMultiString(const wchar_t* name, const std::vector<std::wstring>& values) const {
        std::wstring data;
        for (const std::wstring& value : values) data += value + L'\0';
        data += L'\0';
        return key_ && RegSetValueExW(key_, name, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                                      static_cast<DWORD>(data.size() * sizeof(wchar_t))) == ERROR_SUCCESS;
    }
    bool setNumber(const wchar_t* name, DWORD value) const {
        return key_ && RegSetValueExW(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
                           ERROR_SUCCESS;
    }

private:
    HKEY key_ = nullptr;
};

bool deleteTree(const std::wstring& path) {
    const LSTATUS status = RegDeleteTreeW(HKEY_LOCAL_MACHINE, path.c_str());
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return false;
    // RegDeleteTreeW leaves the key itself.
    const LSTATUS removed = RegDeleteKeyW(HKEY_LOCAL_MACHINE, path.c_str());
    return removed == ERROR_SUCCESS || removed == ERROR_FILE_NOT_FOUND;
}

// "\\?\hid#..." names the key "##?#hid#...".
std::wstring interfaceKeyName(const std::wstring& path) { return L"##?#" + path.substr(4); }

struct BroadcastContext {
    UINT event;
    DEV_BROADCAST_DEVICEINTERFACE_W* record;
    int delivered;
};

BOOL CALLBACK sendToWindow(HWND window, LPARAM parameter) {
    auto* context = reinterpret_cast<BroadcastContext*>(parameter);
    DWORD_PTR result = 0;
    // A hung window must not hold up the others for long.
    if (SendMessageTimeoutW(window, WM_DEVICECHANGE, context->event, reinterpret_cast<LPARAM>(context->record),
                            SMTO_ABORTIFHUNG, 5000, &result))
        ++context->delivered;
    return TRUE;
}

}  // namespace

std::wstring ReceiverPlugging::collectionName(int collection) const {
    wchar_t name[64];
    std::swprintf(name, 64, L"VID_%04X&PID_%04X&COL%02d", vendorId_, productId_, collection);
    return name;
}

// Stable for one vendor/product pair, so an unplug finds what the plug wrote.
std::wstring ReceiverPlugging::instanceId(int collection) const {
    wchar_t id[64];
    std::swprintf(id, 64, L"7&%04x%04x&0&%04d", vendorId_, productId_, collection - 1);
    return id;
}

std::vector<std::wstring> ReceiverPlugging::hidInterfacePaths() const {
    std::vector<std::wstring> paths;
    for (int collection = 1; collection <= kCollections; ++collection)
        paths.push_back(lowerCase(L"\\\\?\\hid#" + collectionName(collection) + L"#" + instanceId(collection) + L"#" +
                                  kHidInterfaceClass));
    return paths;
}

std::wstring ReceiverPlugging::usbDevicePath() const {
    wchar_t path[128];
    std::swprintf(path, 128, L"\\\\?\\USB#VID_%04X&PID_%04X#5&%04x%04x&0&1#%ls", vendorId_, productId_, vendorId_,
                  productId_, kUsbDeviceClass);
    return path;
}

bool ReceiverPlugging::plug() const {
    const std::vector<std::wstring> paths = hidInterfacePaths();
    bool written = true;
    for (int collection = 1; collection <= kCollections; ++collection) {
        const std::wstring hardwareId = L"HID\\" + collectionName(collection);
        const std::wstring instance = hardwareId + L"\\" + instanceId(collection);
        const std::wstring& path = paths[collection - 1];

        // Wine lists the interface only while its device instance names a setup class (ClassGUID);
        // the other values are what Wine's own HID devices carry.
        const RegistryKey device(std::wstring(kHidEnumKey) + L"\\" + collectionName(collection) + L"\\" +
                                 instanceId(collection));
        written = written && device.setString(L"Class", L"HIDClass") &&
                  device.setString(L"ClassGUID", L"{745A17A0-74D3-11D0-B6FE-00A0C90F57DA}") &&
                  device.setString(L"DeviceDesc", L"Simulated 2.4 GHz receiver") &&
                  device.setMultiString(L"HardwareID", {instance, hardwareId, L"HID"}) &&
                  device.setNumber(L"ConfigFlags", 0);

        const std::wstring interfaceKey = std::wstring(kDeviceClassesKey) + L"\\" + interfaceKeyName(path);
        const RegistryKey deviceInterface(interfaceKey);
        const RegistryKey reference(interfaceKey + L"\\#");
        const RegistryKey control(interfaceKey + L"\\#\\Control");
        written = written && deviceInterface.setString(L"DeviceInstance", instance) &&
                  reference.setString(L"SymbolicLink", path) && control.setNumber(L"Linked", 1);
    }
    broadcast(DBT_DEVICEARRIVAL);
    return written;
}

bool ReceiverPlugging::unplug() const {
    const std::vector<std::wstring> paths = hidInterfacePaths();
    bool removed = true;
    for (int collection = 1; collection <= kCollections; ++collection) {
        removed =
            deleteTree(std::wstring(kDeviceClassesKey) + L"\\" + interfaceKeyName(paths[collection - 1])) && removed;
        removed = deleteTree(std::wstring(kHidEnumKey) + L"\\" + collectionName(collection)) && removed;
    }
    broadcast(DBT_DEVICEREMOVECOMPLETE);
    return removed;
}

int ReceiverPlugging::broadcast(unsigned event) const {
    const std::wstring name = usbDevicePath();
    // The record ends in the name, with its terminating zero, where the structure's one-character
    // array begins.
    const size_t size = offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name) + (name.size() + 1) * sizeof(wchar_t);
    std::vector<unsigned char> storage(size);
    auto* record = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(storage.data());
    record->dbcc_size = static_cast<DWORD>(size);
    record->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    record->dbcc_reserved = 0;
    record->dbcc_classguid = kUsbDeviceClassGuid;
    std::memcpy(storage.data() + offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name), name.c_str(),
                (name.size() + 1) * sizeof(wchar_t));

    BroadcastContext context{event, record, 0};
    EnumWindows(sendToWindow, reinterpret_cast<LPARAM>(&context));
    return context.delivered;
}
