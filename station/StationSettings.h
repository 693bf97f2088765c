// QuelmPair-station.xml beside the program: which serial store the station draws its serials from, its name
// there and how many serials it leases at a time. Without the file the station counts on its own; with one
// that cannot be used it writes nothing, and says why, rather than count on its own and repeat the line's serials.
#pragma once

#include <cstdint>
#include <string>

#include "platform/SecretProtector.h"
#include "xml/FileSystem.h"

inline constexpr char16_t StationFileName[] = u"QuelmPair-station.xml";
inline constexpr uint16_t DefaultLeaseSize = 100;
inline constexpr uint16_t MaxLeaseSize = 32766;  // one turn of the serial space

struct StationSettings {
    // The ODBC connection string, with Pwd={...} put back when the file keeps a password.
    std::string connection;
    // UTF-8; the computer's name when the file names none.
    std::string station;
    uint16_t leaseSize = DefaultLeaseSize;
};

enum class StationFileState {
    Absent,      // no file: the station counts on its own
    Loaded,      // settings holds the file's settings
    Unreadable,  // the file is there, but its bytes cannot be read, or its password not opened on this computer
    Malformed,   // the file is read, but what it says is not settings
};

struct StationSettingsLoad {
    StationFileState state = StationFileState::Absent;
    StationSettings settings;
    // For the operator and the administrator: what is wrong with the file, never the password. Empty when
    // Absent or Loaded.
    std::u16string reason;
};

// Reads the file at path; computerName (UTF-8) is the station's name when the file names none.
StationSettingsLoad LoadStationSettings(const std::u16string& path, const std::string& computerName,
                                        const SecretProtector& secrets, FilePort& files = FileSystem::systemFiles());

// Writes the file at path in one step (a failure leaves an earlier file whole): the connection string's
// Pwd (or Password) attribute sealed by secrets into <Password>, the rest in <Store>, <Station> only when
// settings names one. False with the reason, which never holds the password, when the settings cannot be
// written (no connection string, two passwords, a lease outside 1 to 32766) or the system refuses.
bool SaveStationSettings(const std::u16string& path, const StationSettings& settings, const SecretProtector& secrets,
                         FilePort& files, std::u16string& reason);
