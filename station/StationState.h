// What a station keeps of the store on its own disk, beside QuelmPair.xml (whose RFID element stays the next
// serial to write): the leases it holds, and the numbering of its production records with how far they have
// reached the store. Saved whole and in one step, so a crash leaves the old state or the new one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "station/SerialRange.h"
#include "xml/FileSystem.h"

struct HeldLease {
    SerialRange serials;
    // A serial of it has been handed to a write. A lease that has begun and no longer holds the counter is
    // used up; one that has not begun is used from its first serial.
    bool begun = false;
    friend bool operator==(const HeldLease&, const HeldLease&) = default;
};

struct StationState {
    std::string storeId;  // the store the leases came from
    std::optional<HeldLease> current;
    std::optional<HeldLease> spare;  // taken ahead, used when current is used up
    uint64_t nextSequence = 1;       // the number the next production record gets
    uint64_t sentUpTo = 0;           // every record up to this number has reached the store
    friend bool operator==(const StationState&, const StationState&) = default;
};

std::string FormatStationState(const StationState& state);
// Empty when the text is not a whole state.
std::optional<StationState> ParseStationState(const std::string& text);

struct StationStateLoad {
    std::optional<StationState> state;  // an absent file is an empty state
    std::u16string reason;              // why there is none
};
StationStateLoad LoadStationState(const std::u16string& path, FilePort& files = FileSystem::systemFiles());
// Empty when saved; else the document's report, for the operator.
std::optional<std::u16string> SaveStationState(const std::u16string& path, const StationState& state,
                                               FilePort& files = FileSystem::systemFiles());
