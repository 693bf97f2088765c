// The leases a station holds and the rule by which its writes use them, shared by the window thread (which
// hands serials to writes) and the store's worker (which adds the leases it took). Every change is saved
// before it is used, so after a crash at any moment the station never writes a serial outside a lease it
// keeps, and never one twice: the counter in QuelmPair.xml is trusted only inside the current lease.
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "station/StationState.h"

class LeaseBook {
public:
    LeaseBook(std::u16string path, StationState state, FilePort& files = FileSystem::systemFiles());

    // The serial the next write carries, the counter standing where it does: the counter itself inside the
    // current lease, else the first serial of the lease that follows (a current lease that has begun and
    // no longer holds the counter is used up). Empty when the station holds no serial, or when the change
    // could not be saved; failure then says why.
    std::optional<uint16_t> SerialFor(uint16_t counter, std::u16string& failure);
    // Whether the worker should take the next lease, the counter standing where it does: no lease is held
    // ahead and a quarter or less of leaseSize is left.
    bool NeedsLease(uint16_t counter, uint16_t leaseSize) const;
    // A lease the store committed. A lease from another store (one made anew, or moved) replaces what is
    // held. False when it could not be saved: then it is not used, and the serials are skipped.
    bool Add(const std::string& storeId, SerialRange serials, std::u16string& failure);

    // The number for the next production record, saved before it is used: empty when it could not be.
    std::optional<uint64_t> TakeSequence();
    // Records up to this number reached the store.
    bool MarkSent(uint64_t upTo);

    StationState state() const;
    const std::u16string& file() const { return path; }

private:
    bool save(const StationState& changed, std::u16string* failure);

    const std::u16string path;
    FilePort& files;
    mutable std::mutex guard;
    StationState held;
};
