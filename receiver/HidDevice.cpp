/*
 * Matches device paths against one table of vendor and product fragments, ignoring ASCII case. The
 * class's questions each pass a predicate to findPath and store no answer between calls. The free
 * functions judge a single path and need no interface list.
 */
#include "receiver/HidDevice.h"

#include <algorithm>
#include <array>

#include "text/Ascii.h"

namespace {

// The supported receivers, in the order HasAnyReceiver tries them.
constexpr std::array<std::u16string_view, 5> supportedReceivers = {
    u"VID_04FC&PID_05DA", u"VID_04FC&PID_05D8", u"VID_04FC&PID_0538", u"VID_1BCF&PID_0501", u"VID_1BCF&PID_05C2",
};

}  // namespace

std::u16string SupportedReceiverIdInPath(std::u16string_view path) {
    for (const std::u16string_view fragment : supportedReceivers) {
        if (!containsIgnoringAsciiCase(path, fragment)) continue;
        // "VID_" vvvv "&PID_" pppp
        std::u16string id;
        // Fixed offsets, so a table entry needs four-digit ids: VID_04FC&PID_05DA gives 04FC from
        // 4 and 05DA from 13, hence 04FC:05DA. Taken from the table, not the path, the result is
        // upper case.
        id += fragment.substr(4, 4);
        id += u':';
        id += fragment.substr(13, 4);
        return id;
    }
    return {};
}

bool IsSupportedReceiverUsbPath(std::u16string_view usbDevicePath) {
    return std::any_of(supportedReceivers.begin(), supportedReceivers.end(), [&](std::u16string_view fragment) {
        // The prefix must touch the fragment: a path with HID#VID_04FC&PID_05DA holds the fragment
        // but fails here.
        return containsIgnoringAsciiCase(usbDevicePath, std::u16string(u"USB#") + std::u16string(fragment));
    });
}

std::u16string CHidDevice::SupportedReceiverId() {
    std::u16string found;
    interfaces.findPath([&](const std::u16string& path) {
        // Overwritten for each path tried, so a search without a match leaves it empty.
        found = SupportedReceiverIdInPath(path);
        return !found.empty();
    });
    return found;
}

bool CHidDevice::FindInterface(std::initializer_list<std::u16string_view> fragments) {
    return interfaces.findPath([&](const std::u16string& path) {
        // An empty list matches no path.
        return std::any_of(fragments.begin(), fragments.end(),
                           [&](std::u16string_view fragment) { return containsIgnoringAsciiCase(path, fragment); });
    });
}

bool CHidDevice::HasAnyReceiver() {
    return interfaces.findPath([](const std::u16string& path) { return !SupportedReceiverIdInPath(path).empty(); });
}

bool CHidDevice::HasReceiver05D8() { return FindInterface({u"VID_04FC&PID_05D8"}); }

bool CHidDevice::HasReceiver0538() { return FindInterface({u"VID_04FC&PID_0538"}); }

bool CHidDevice::HasReceiver05DA() { return FindInterface({u"VID_04FC&PID_05DA"}); }

bool CHidDevice::HasVid04FCReceiver() {
    return FindInterface({u"VID_04FC&PID_05DA", u"VID_04FC&PID_05D8", u"VID_04FC&PID_0538"});
}
