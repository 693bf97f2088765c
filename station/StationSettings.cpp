/*
 * Turns the station's XML file into settings and back, keeping the store's password sealed in its
 * own element. Loading goes from the file's bytes through the parse to one child element at a
 * time, and the first thing that does not fit ends it with a state and a reason. The password is
 * unsealed last and put back into the connection string. Saving takes the reverse path: it splits
 * the password off, checks the values, builds the text and hands it to the document to be written.
 */
#include "station/StationSettings.h"

#include <optional>
#include <string_view>

#include "station/Base64.h"
#include "station/MissingFile.h"
#include "store/ConnectionString.h"
#include "text/Ascii.h"
#include "text/CodePages.h"
#include "text/Utf16.h"
#include "xml/XmlDocument.h"

namespace {

constexpr char16_t RootName[] = u"QuelmStation";
constexpr char16_t MachineProtection[] = u"dpapi-machine";
// A value echoed in a reason is cut here, so a line pasted into the wrong element does not fill the message.
constexpr size_t EchoedLength = 24;

bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Text of blanks alone moves begin up to end, so the result is empty and callers can test for
// that.
std::u16string trimmed(const std::u16string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// A value of 30 characters shows its first 24 and an ellipsis; one of 24 or fewer is shown whole.
std::u16string echoed(const std::u16string& text) {
    return u"\"" + (text.size() > EchoedLength ? text.substr(0, EchoedLength) + u"\u2026" : text) + u"\"";
}

// One child of the root: how many there are, and the first one's text and index.
struct Child {
    int count = 0;
    int32_t index = 0;
    std::u16string text;
};

// Starts again from the root on each call, so the children may stand in any order in the file. It
// goes on counting after the first match, because callers refuse an element that occurs twice;
// text and index stay those of the first.
Child childOf(XmlDocument& doc, const char16_t* name) {
    Child child;
    doc.rewindLevel();
    doc.findNext(RootName);
    while (doc.findNextChild(name)) {
        if (child.count++ == 0) {
            child.index = doc.childIndex;
            child.text = trimmed(doc.childText());
        }
    }
    return child;
}

// The lease as the file gives it: decimal digits only, 1 to 32766.
std::optional<uint16_t> leaseOf(const std::u16string& text) {
    // Five digits hold the largest lease and keep the sum at 99999 or less, far from overflow.
    // "00100" passes as 100, while "+5", "1.5" and "40000" are refused.
    if (text.empty() || text.size() > 5) return std::nullopt;
    uint32_t value = 0;
    for (const char16_t c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + static_cast<uint32_t>(c - u'0');
    }
    if (value < 1 || value > MaxLeaseSize) return std::nullopt;
    return static_cast<uint16_t>(value);
}

std::u16string leaseRange() { return u"1 to " + decimalText(MaxLeaseSize); }

// The settings returned are fresh defaults, so nothing read before the failure, such as a
// connection string, reaches the caller.
StationSettingsLoad failed(StationFileState state, std::u16string reason) {
    return {state, StationSettings{}, std::move(reason)};
}

// Tabs and line breaks count too. Callers trim first, so those at the ends are gone and only ones
// inside the value are found.
bool hasControlCharacter(std::u16string_view text) {
    for (const char16_t c : text)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

// Meant for element text, not for attribute values: quotes stay as they are. "a&b<c" becomes
// "a&amp;b&lt;c".
std::u16string escaped(std::u16string_view text) {
    std::u16string result;
    for (const char16_t c : text) {
        if (c == u'&') result += u"&amp;";
        else if (c == u'<')
            result += u"&lt;";
        else if (c == u'>')
            result += u"&gt;";
        else
            result += c;
    }
    return result;
}

// Empty input gives an empty string, so a result without a value means the bytes could not be
// decoded.
std::optional<std::u16string> fromUtf8(std::string_view text) {
    if (text.empty()) return std::u16string();
    return CodePages::decode(CodePages::Utf8, text);
}

// Sets the reason and gives the false that SaveStationSettings returns, so each check there fits
// in one statement.
bool refused(std::u16string& reason, std::u16string why) {
    reason = std::move(why);
    return false;
}

}  // namespace

StationSettingsLoad LoadStationSettings(const std::u16string& path, const std::string& computerName,
                                        const SecretProtector& secrets, FilePort& files) {
    using State = StationFileState;
    // Opened just to tell a missing file from one that cannot be opened: the first lets the
    // station count on its own, the second must stop it. The document reads the file separately
    // below.
    if (FILE* probe = files.openFile(path, false)) {
        files.closeFile(probe);
    } else {
        // The last system error is looked at straight after the failed open, before another call
        // can replace it. The empty result has the state Absent.
        if (lastErrorIsMissingFile()) return {};
        return failed(State::Unreadable, u"The station file cannot be opened: " + FileSystem::systemErrorText());
    }
    XmlDocument doc;
    if (!XmlDocument::readDocumentFile(path, doc.text, &doc.report, &doc.docFlags, files))
        return failed(State::Unreadable, u"The station file cannot be read: " + doc.report);
    // The parse's report names places and tags, never content: the password is Base64 and has no tag in it.
    if (!doc.parse()) return failed(State::Malformed, u"The station file is not well-formed XML: " + doc.report);
    doc.rewindLevel();
    if (!doc.findNext(RootName)) return failed(State::Malformed, u"The station file's root is not <QuelmStation>");

    // Marked Loaded from the start; the failures below return a separate result through failed and
    // leave this one behind.
    StationSettingsLoad load{State::Loaded, {}, {}};
    const Child store = childOf(doc, u"Store");
    if (store.count != 1)
        return failed(State::Malformed, store.count == 0
                                            ? u"The station file has no <Store> (the store's connection string)"
                                            : u"The station file has more than one <Store>");
    if (store.text.empty()) return failed(State::Malformed, u"The station file's <Store> is empty");
    if (hasControlCharacter(store.text))
        return failed(State::Malformed, u"The station file's <Store> holds a control character");
    load.settings.connection = toUtf8(store.text);
    // A password in clear is refused, not used: the file is meant to hold it sealed, and it would show.
    if (ConnectionString::hasAttribute(load.settings.connection, "PWD") ||
        ConnectionString::hasAttribute(load.settings.connection, "PASSWORD"))
        return failed(State::Malformed,
                      u"The station file's <Store> holds a password in clear: write the file again "
                      u"with QuelmStation.exe, which seals it into <Password>");

    const Child station = childOf(doc, u"Station");
    if (station.count > 1) return failed(State::Malformed, u"The station file has more than one <Station>");
    if (station.count == 1 && station.text.empty())
        return failed(State::Malformed, u"The station file's <Station> is empty");
    // A missing element falls back to the computer's name, while one that is present but blank was
    // refused above.
    load.settings.station = station.count == 1 ? toUtf8(station.text) : computerName;
    if (load.settings.station.empty())
        return failed(State::Malformed, u"The station file names no <Station>, and the computer's name is unknown");

    const Child lease = childOf(doc, u"Lease");
    if (lease.count > 1) return failed(State::Malformed, u"The station file has more than one <Lease>");
    if (lease.count == 1) {
        const std::optional<uint16_t> size = leaseOf(lease.text);
        if (!size)
            return failed(State::Malformed, u"The station file's <Lease> is " + echoed(lease.text) +
                                                u", not a number from " + leaseRange());
        // Without a lease element the default of 100 from StationSettings stays.
        load.settings.leaseSize = *size;
    }

    const Child password = childOf(doc, u"Password");
    if (password.count > 1) return failed(State::Malformed, u"The station file has more than one <Password>");
    if (password.count == 1) {
        // The index childOf kept leads back to the element, whose attribute says how the password
        // was sealed. Another protection is refused before any attempt to open it.
        const std::u16string protection = doc.attribute(password.index, u"protection");
        if (protection != MachineProtection)
            return failed(State::Malformed, u"The station file's <Password> has the protection " + echoed(protection) +
                                                u", not " + MachineProtection);
        const std::optional<std::string> sealed = base64Decoded(password.text);
        // Text that decodes to no bytes is refused as well, so Unprotect is not called with
        // nothing to open.
        if (!sealed || sealed->empty()) return failed(State::Malformed, u"The station file's <Password> is not Base64");
        const std::optional<std::string> secret = secrets.Unprotect(*sealed);
        // Unreadable rather than Malformed: the element is in order, but this computer cannot open
        // what it holds.
        if (!secret)
            return failed(State::Unreadable,
                          u"The station file's password cannot be opened on this computer: it was "
                          u"sealed on another one, or changed since. Write the file again with "
                          u"QuelmStation.exe");
        // From here the connection string holds the password in clear, so it must not be shown or
        // logged.
        load.settings.connection = ConnectionString::withPassword(load.settings.connection, *secret);
    }
    return load;
}

// The checks and the sealing come before the write, so refused settings leave the file on disk
// untouched. The reason is filled on each false return and cleared on success.
bool SaveStationSettings(const std::u16string& path, const StationSettings& settings, const SecretProtector& secrets,
                         FilePort& files, std::u16string& reason) {
    // The password is taken out first; what the later checks see and <Store> receives is the rest.
    const ConnectionString::PasswordSplit split = ConnectionString::splitPassword(settings.connection);
    if (split.passwords > 1) return refused(reason, u"The connection string names more than one password");
    const std::optional<std::u16string> store = fromUtf8(split.rest);
    if (!store) return refused(reason, u"The connection string is not UTF-8");
    const std::u16string connection = trimmed(*store);
    if (connection.empty()) return refused(reason, u"No connection string for the store");
    if (hasControlCharacter(connection)) return refused(reason, u"The connection string holds a control character");
    const std::optional<std::u16string> station = fromUtf8(settings.station);
    if (!station) return refused(reason, u"The station's name is not UTF-8");
    const std::u16string stationName = trimmed(*station);
    if (hasControlCharacter(stationName)) return refused(reason, u"The station's name holds a control character");
    if (settings.leaseSize < 1 || settings.leaseSize > MaxLeaseSize)
        return refused(reason, u"The lease is " + decimalText(settings.leaseSize) + u"; it must be " + leaseRange());

    std::u16string text = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<QuelmStation>\r\n";
    text += u"  <Store>" + escaped(connection) + u"</Store>\r\n";
    // Without a password the element is left out, since LoadStationSettings refuses an empty one.
    if (!split.password.empty()) {
        const std::optional<std::string> sealed = secrets.Protect(split.password);
        if (!sealed) return refused(reason, u"The system would not seal the password");
        // Base64 has no character that XML reserves, so this text goes in without escaping.
        text += u"  <Password protection=\"" + std::u16string(MachineProtection) + u"\">" +
                asciiText(base64Encoded(*sealed).c_str()) + u"</Password>\r\n";
    }
    // A blank name is allowed and leaves the element out; on loading, the computer's name then
    // takes its place.
    if (!stationName.empty()) text += u"  <Station>" + escaped(stationName) + u"</Station>\r\n";
    text += u"  <Lease>" + decimalText(settings.leaseSize) + u"</Lease>\r\n</QuelmStation>\r\n";

    XmlDocument doc;
    doc.text = std::move(text);
    if (!doc.save(path, files)) return refused(reason, u"The station file cannot be written: " + doc.report);
    reason.clear();
    return true;
}
