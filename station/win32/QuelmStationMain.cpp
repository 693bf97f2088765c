// QuelmStation.exe, shipped beside QuelmPair.exe: writes the station file QuelmPair-station.xml (the installer
// runs it for /STORE=) and checks it as QuelmPair will read it. The values come from the environment, so no
// password stands on a command line, in the process list or in the installer's log:
//
//   QUELM_STATION_STORE   the store's ODBC connection string, its Pwd={...} included (sealed into the file)
//   QUELM_STATION_NAME    the station's name in the store (optional: the computer's name when QuelmPair reads it)
//   QUELM_STATION_LEASE   serials taken at a time, 1 to 32766 (optional: 100)
//
//   QuelmStation.exe --write [FILE]   writes FILE (default: QuelmPair-station.xml beside this program) in one step
//   QuelmStation.exe --check [FILE]   reads it as QuelmPair does and prints what it found, the password masked;
//                                     with QUELM_STATION_STORE set, also whether the file gives back that store
//
// Exit status: 0 done, 1 the file could not be written or is not usable, 2 wrong usage or a value out of range,
// 3 the file gives back another store than QUELM_STATION_STORE.
#include <windows.h>

#include <cstdio>
#include <optional>
#include <string>

#include "platform/win32/DpapiSecretProtector.h"
#include "platform/win32/WideText.h"
#include "station/StationSettings.h"
#include "store/ConnectionString.h"
#include "text/Utf16.h"

namespace {

constexpr char StoreVariable[] = "QUELM_STATION_STORE";
constexpr char NameVariable[] = "QUELM_STATION_NAME";
constexpr char LeaseVariable[] = "QUELM_STATION_LEASE";

// The wide environment: getenv would give the value in the ANSI code page, losing what it cannot hold.
std::optional<std::string> environmentVariable(const char* name) {
    std::wstring wideName;
    for (const char* c = name; *c; ++c) wideName += static_cast<wchar_t>(static_cast<unsigned char>(*c));
    const wchar_t* value = _wgetenv(wideName.c_str());
    if (!value) return std::nullopt;
    return toUtf8(fromWide(value));
}

void say(const std::string& line) {
    fputs(("QuelmStation: " + line + "\n").c_str(), stdout);
    fflush(stdout);
}

int usage() {
    fputs(
        "usage: QuelmStation.exe --write [FILE] | --check [FILE]\n"
        "  values from QUELM_STATION_STORE, QUELM_STATION_NAME, QUELM_STATION_LEASE\n",
        stderr);
    return 2;
}

std::u16string besideProgram(const char16_t* name) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return name;
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    std::u16string folder = fromWide(path.c_str());
    folder.erase(folder.find_last_of(u"\\/") + 1);
    return folder + name;
}

std::string computerName() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(name, &length)) return "";
    return toUtf8(std::u16string(reinterpret_cast<const char16_t*>(name), length));
}

std::optional<uint16_t> leaseOf(const std::string& text) {
    if (text.empty() || text.size() > 5) return std::nullopt;
    unsigned value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value < 1 || value > MaxLeaseSize) return std::nullopt;
    return static_cast<uint16_t>(value);
}

int write(const std::u16string& path) {
    const std::optional<std::string> store = environmentVariable(StoreVariable);
    if (!store || store->empty()) {
        say("no store: QUELM_STATION_STORE is not set");
        return 2;
    }
    StationSettings settings;
    settings.connection = *store;
    settings.station = environmentVariable(NameVariable).value_or("");
    if (const std::optional<std::string> lease = environmentVariable(LeaseVariable); lease && !lease->empty()) {
        const std::optional<uint16_t> size = leaseOf(*lease);
        if (!size) {
            say("QUELM_STATION_LEASE is \"" + *lease + "\", not a number from 1 to 32766");
            return 2;
        }
        settings.leaseSize = *size;
    }
    const DpapiSecretProtector secrets;
    std::u16string reason;
    if (!SaveStationSettings(path, settings, secrets, FileSystem::systemFiles(), reason)) {
        say(toUtf8(path) + ": " + toUtf8(reason));
        return 1;
    }
    say("wrote " + toUtf8(path) + " for the store " + ConnectionString::masked(*store));
    return 0;
}

// The same store: the same attributes outside the password, and the same password.
bool sameStore(const std::string& a, const std::string& b) {
    const ConnectionString::PasswordSplit first = ConnectionString::splitPassword(a);
    const ConnectionString::PasswordSplit second = ConnectionString::splitPassword(b);
    auto trimmed = [](std::string text) {
        text.erase(0, text.find_first_not_of(' '));
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    };
    return trimmed(first.rest) == trimmed(second.rest) && first.password == second.password;
}

int check(const std::u16string& path) {
    const DpapiSecretProtector secrets;
    const StationSettingsLoad load = LoadStationSettings(path, computerName(), secrets);
    const std::string file = toUtf8(path);
    switch (load.state) {
        case StationFileState::Absent: say(file + ": no station file"); return 1;
        case StationFileState::Unreadable: say(file + ": unreadable: " + toUtf8(load.reason)); return 1;
        case StationFileState::Malformed: say(file + ": malformed: " + toUtf8(load.reason)); return 1;
        case StationFileState::Loaded: break;
    }
    const StationSettings& settings = load.settings;
    say(file + ": station " + settings.station + ", lease " + std::to_string(settings.leaseSize) + ", store " +
        ConnectionString::masked(settings.connection));
    if (const std::optional<std::string> expected = environmentVariable(StoreVariable)) {
        if (!sameStore(settings.connection, *expected)) {
            say("the file gives back another store than QUELM_STATION_STORE");
            return 3;
        }
        say("the file gives back the store of QUELM_STATION_STORE");
    }
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2 || argc > 3) return usage();
    const std::u16string command = fromWide(argv[1]);
    const std::u16string path = argc == 3 ? fromWide(argv[2]) : besideProgram(StationFileName);
    if (command == u"--write") return write(path);
    if (command == u"--check") return check(path);
    return usage();
}
