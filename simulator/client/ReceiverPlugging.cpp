/*
 * Makes a simulated HID receiver appear to and vanish from Windows programs through the registry
 * and a device-change message. For each collection, plug writes a device instance and an interface
 * that refers to it, and unplug deletes both. All key names are computed from the vendor and
 * product ids, so the two calls must use the same ids to meet the same keys. The registry is
 * changed before the broadcast, so that a window which looks for devices on receiving the message
 * finds the new state.
 */
#include "simulator/client/ReceiverPlugging.h"

// clang-format off
#include <windows.h>
#include <dbt.h>
// clang-format on

#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/win32/Handles.h"
#include "platform/win32/WideText.h"

namespace {

constexpr char16_t HidInterfaceClass[] = u"{4d1e55b2-f16f-11cf-88cb-001111000030}";
constexpr char16_t UsbDeviceClass[] = u"{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
// The binary form of UsbDeviceClass; the two must stay equal, as one goes into the path and the
// other into the broadcast record.
constexpr GUID UsbDeviceClassGuid = {0xa5dcbf10, 0x6530, 0x11d2, {0x90, 0x1f, 0x00, 0xc0, 0x4f, 0xb9, 0x51, 0xed}};
constexpr char16_t DeviceClassesKey[] =
    u"System\\CurrentControlSet\\Control\\DeviceClasses\\{4d1e55b2-f16f-11cf-88cb-001111000030}";
constexpr char16_t HidEnumKey[] = u"System\\CurrentControlSet\\Enum\\HID";
// Collections are numbered from 1. Both plug and unplug loop up to this number, so keys written
// with a higher one would outlive an unplug.
constexpr int Collections = 2;

std::u16string lowerCase(std::u16string text) {
    for (char16_t& c : text)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + (u'a' - u'A'));
    return text;
}

// Four hexadecimal digits.
std::u16string hex4(uint16_t value, bool upperCase) {
    const char16_t* digits = upperCase ? u"0123456789ABCDEF" : u"0123456789abcdef";
    std::u16string text;
    // Takes the highest digit first and keeps leading zeros: 0x00ab gives "00ab".
    for (int shift = 12; shift >= 0; shift -= 4) text += digits[(value >> shift) & 0xF];
    return text;
}

// At least width decimal digits.
std::u16string decimal(int value, size_t width) {
    const std::string digits = std::to_string(value);
    // Pads but never cuts: 1 at width 2 gives "01", while 123 at width 2 stays "123".
    return std::u16string(width > digits.size() ? width - digits.size() : 0, u'0') +
           std::u16string(digits.begin(), digits.end());
}

// Opens a key below HKEY_LOCAL_MACHINE, creating it if it is absent. A failure is not reported by
// the constructor; the key stays empty and each set call returns false, so callers need to check
// only those.
class RegistryKey {
public:
    explicit RegistryKey(const std::u16string& path) {
        HKEY created = nullptr;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, wide(path), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created,
                            nullptr) == ERROR_SUCCESS)
            key = UniqueRegistryKey(created);
    }

    bool setString(const char16_t* name, const std::u16string& value) const {
        // The registry counts bytes, and the size of a string value includes its terminating zero.
        return set(name, REG_SZ, value.c_str(), (value.size() + 1) * sizeof(char16_t));
    }
    // Strings separated by zeros, with one more zero at the end.
    bool setMultiString(const char16_t* name, const std::vector<std::u16string>& values) const {
        std::u16string data;
        // The values "a" and "b" become a, 0, b, 0, and the zero added after the loop ends the
        // list.
        for (const std::u16string& value : values) data += value + u'\0';
        data += u'\0';
        return set(name, REG_MULTI_SZ, data.data(), data.size() * sizeof(char16_t));
    }
    bool setNumber(const char16_t* name, DWORD value) const { return set(name, REG_DWORD, &value, sizeof value); }

private:
    bool set(const char16_t* name, DWORD type, const void* data, size_t size) const {
        return key && RegSetValueExW(key.get(), reinterpret_cast<const wchar_t*>(name), 0, type,
                                     static_cast<const BYTE*>(data), static_cast<DWORD>(size)) == ERROR_SUCCESS;
    }

    UniqueRegistryKey key;
};

bool deleteTree(const std::u16string& path) {
    const LSTATUS status = RegDeleteTreeW(HKEY_LOCAL_MACHINE, wide(path));
    // A key that is already gone counts as deleted, so an unplug without an earlier plug succeeds.
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return false;
    // RegDeleteTreeW leaves the key itself.
    const LSTATUS removed = RegDeleteKeyW(HKEY_LOCAL_MACHINE, wide(path));
    return removed == ERROR_SUCCESS || removed == ERROR_FILE_NOT_FOUND;
}

// "\\?\hid#..." names the key "##?#hid#...".
std::u16string interfaceKeyName(const std::u16string& path) { return u"##?#" + path.substr(4); }

// Carries the message to sendToWindow and the count back through the single LPARAM of EnumWindows.
// The record is borrowed and must outlive the enumeration.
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
    // Returned after a failed send too, because FALSE would end the enumeration and leave the
    // remaining windows without the message.
    return TRUE;
}

}  // namespace

std::u16string ReceiverPlugging::collectionName(int collection) const {
    // Vendor 0x1234, product 0x00ab and collection 1 give "VID_1234&PID_00AB&COL01".
    return u"VID_" + hex4(vendorId, true) + u"&PID_" + hex4(productId, true) + u"&COL" + decimal(collection, 2);
}

// Stable for one vendor/product pair, so an unplug finds what the plug wrote.
std::u16string ReceiverPlugging::instanceId(int collection) const {
    // The last part counts from zero. With the same ids, collection 1 gives "7&123400ab&0&0000"
    // and collection 2 ends in 0001.
    return u"7&" + hex4(vendorId, false) + hex4(productId, false) + u"&0&" + decimal(collection - 1, 4);
}

std::vector<std::u16string> ReceiverPlugging::hidInterfacePaths() const {
    std::vector<std::u16string> paths;
    // Pushed in collection order, so paths[collection - 1] belongs to that collection; plug and
    // unplug rely on it.
    for (int collection = 1; collection <= Collections; ++collection)
        paths.push_back(lowerCase(u"\\\\?\\hid#" + collectionName(collection) + u"#" + instanceId(collection) + u"#" +
                                  HidInterfaceClass));
    return paths;
}

std::u16string ReceiverPlugging::usbDevicePath() const {
    // Unlike the HID paths this one keeps its upper-case letters, and neither plug nor unplug
    // writes it to the registry.
    return u"\\\\?\\USB#VID_" + hex4(vendorId, true) + u"&PID_" + hex4(productId, true) + u"#5&" +
           hex4(vendorId, false) + hex4(productId, false) + u"&0&1#" + UsbDeviceClass;
}

bool ReceiverPlugging::plug() const {
    const std::vector<std::u16string> paths = hidInterfacePaths();
    bool written = true;
    for (int collection = 1; collection <= Collections; ++collection) {
        const std::u16string hardwareId = u"HID\\" + collectionName(collection);
        const std::u16string instance = hardwareId + u"\\" + instanceId(collection);
        const std::u16string& path = paths[collection - 1];

        // Wine lists the interface only while its device instance names a setup class (ClassGUID);
        // the other values are what Wine's own HID devices carry.
        const RegistryKey device(std::u16string(HidEnumKey) + u"\\" + collectionName(collection) + u"\\" +
                                 instanceId(collection));
        // The first failure skips all later values, in the next collection too, but the keys
        // themselves are still created by the constructors. After a false result an unplug clears
        // what was left behind.
        written = written && device.setString(u"Class", u"HIDClass") &&
                  device.setString(u"ClassGUID", u"{745A17A0-74D3-11D0-B6FE-00A0C90F57DA}") &&
                  device.setString(u"DeviceDesc", u"Simulated 2.4 GHz receiver") &&
                  device.setMultiString(u"HardwareID", {instance, hardwareId, u"HID"}) &&
                  device.setNumber(u"ConfigFlags", 0);

        const std::u16string interfaceKey = std::u16string(DeviceClassesKey) + u"\\" + interfaceKeyName(path);
        const RegistryKey deviceInterface(interfaceKey);
        const RegistryKey reference(interfaceKey + u"\\#");
        const RegistryKey control(interfaceKey + u"\\#\\Control");
        // DeviceInstance ties the interface to the device key written above, so it must spell out
        // the same instance: "HID", the collection name and the instance id.
        written = written && deviceInterface.setString(u"DeviceInstance", instance) &&
                  reference.setString(u"SymbolicLink", path) && control.setNumber(u"Linked", 1);
    }
    // Sent even when a value could not be written; only the return value tells of that.
    broadcast(DBT_DEVICEARRIVAL);
    return written;
}

bool ReceiverPlugging::unplug() const {
    const std::vector<std::u16string> paths = hidInterfacePaths();
    bool removed = true;
    for (int collection = 1; collection <= Collections; ++collection) {
        // deleteTree stands before "&& removed" so that it runs even after an earlier failure. The
        // other way round, one failed deletion would leave all the later keys in place.
        removed =
            deleteTree(std::u16string(DeviceClassesKey) + u"\\" + interfaceKeyName(paths[collection - 1])) && removed;
        // Deletes the whole collection key, with every instance below it and not just the one that
        // plug names.
        removed = deleteTree(std::u16string(HidEnumKey) + u"\\" + collectionName(collection)) && removed;
    }
    broadcast(DBT_DEVICEREMOVECOMPLETE);
    return removed;
}

int BroadcastDeviceChange(unsigned event, const std::u16string& devicePath) {
    // The record ends in the name, with its terminating zero, where the structure's one-character
    // array begins.
    const size_t nameBytes = (devicePath.size() + 1) * sizeof(char16_t);
    const size_t size = offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name) + nameBytes;
    std::vector<unsigned char> storage(size);
    auto* record = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(storage.data());
    record->dbcc_size = static_cast<DWORD>(size);
    record->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    record->dbcc_reserved = 0;
    // Fixed to the USB device class, whatever devicePath says, so callers should pass a path of
    // that class.
    record->dbcc_classguid = UsbDeviceClassGuid;
    std::memcpy(storage.data() + offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name), devicePath.c_str(), nameBytes);

    BroadcastContext context{event, record, 0};
    // EnumWindows visits top-level windows and returns when the last callback is done, so the
    // context and the record's storage can live on this stack frame.
    EnumWindows(sendToWindow, reinterpret_cast<LPARAM>(&context));
    return context.delivered;
}
