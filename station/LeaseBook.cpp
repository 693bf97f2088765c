/*
 * Decides which serial a write carries and records that in the state file. Each method that
 * changes something locks guard, edits a copy of held and passes it to save, which replaces held
 * only once the file is written, so a failed save leaves memory as it was.
 */
#include "station/LeaseBook.h"

LeaseBook::LeaseBook(std::u16string path, StationState state, FilePort& files)
    : path(std::move(path)), files(files), held(std::move(state)) {}

// Callers hold guard already; it is not recursive, so it must not be locked again here.
bool LeaseBook::save(const StationState& changed, std::u16string* failure) {
    const auto report = SaveStationState(path, changed, files);
    if (report) {
        if (failure) *failure = *report;
        return false;
    }
    held = changed;
    return true;
}

// Does not move the counter: the caller must bring it to the returned serial before asking again,
// since a begun lease that does not hold the counter counts as used up. With 100 to 199 begun and
// the counter at 200, a spare of 500 to 599 becomes current and gives 500.
std::optional<uint16_t> LeaseBook::SerialFor(uint16_t counter, std::u16string& failure) {
    const std::lock_guard lock(guard);
    StationState changed = held;
    if (changed.current && changed.current->begun && !changed.current->serials.contains(counter)) {
        changed.current = changed.spare;  // used up
        changed.spare.reset();
    }
    if (!changed.current) {
        // An empty failure tells "no serial held" apart from a failed save.
        failure.clear();
        if (!(changed == held)) save(changed, nullptr);  // a used-up lease forgotten; no harm if it stays
        return std::nullopt;
    }
    const SerialRange serials = changed.current->serials;
    const uint16_t serial = serials.contains(counter) ? counter : serials.first;
    changed.current->begun = true;
    // Further writes inside a begun lease change nothing, so they need no save.
    if (!(changed == held) && !save(changed, &failure)) return std::nullopt;
    return serial;
}

bool LeaseBook::NeedsLease(uint16_t counter, uint16_t leaseSize) const {
    const std::lock_guard lock(guard);
    if (held.spare) return false;
    uint32_t left = 0;
    if (held.current)
        left = held.current->begun ? held.current->serials.leftFrom(counter) : held.current->serials.count();
    // With leaseSize 100, 25 left gives 100 <= 100 and asks for a lease; 26 gives 104 and does
    // not.
    return left * 4 <= leaseSize;
}

bool LeaseBook::Add(const std::string& storeId, SerialRange serials, std::u16string& failure) {
    // The id comes from the server and goes into the state file's lines: a uuid's characters only.
    if (storeId.empty() || storeId.find_first_not_of("0123456789abcdefABCDEF-") != std::string::npos) {
        failure = u"the store's id is not one";
        return false;
    }
    const std::lock_guard lock(guard);
    StationState changed = held;
    if (changed.storeId != storeId) {
        changed.storeId = storeId;
        changed.current.reset();
        changed.spare.reset();
    }
    if (!changed.current) {
        changed.current = HeldLease{serials, false};
    } else if (!changed.spare) {
        changed.spare = HeldLease{serials, false};
    } else {
        failure = u"two leases are held already";
        return false;
    }
    return save(changed, &failure);
}

std::optional<uint64_t> LeaseBook::TakeSequence() {
    const std::lock_guard lock(guard);
    StationState changed = held;
    const uint64_t sequence = changed.nextSequence++;
    // After a failed save held keeps the old number, so the next call tries it again.
    if (!save(changed, nullptr)) return std::nullopt;
    return sequence;
}

bool LeaseBook::MarkSent(uint64_t upTo) {
    const std::lock_guard lock(guard);
    // The mark never moves back; a repeated or older number needs no save.
    if (upTo <= held.sentUpTo) return true;
    StationState changed = held;
    changed.sentUpTo = upTo;
    return save(changed, nullptr);
}

StationState LeaseBook::state() const {
    const std::lock_guard lock(guard);
    return held;
}
