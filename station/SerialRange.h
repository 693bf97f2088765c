// A run of serials in the space's order (2, 4, ... 65532, then 2 again), as a store leases them: from first
// to last, which may lie below first when the run crosses the end of the space.
#pragma once

#include <cstdint>

struct SerialRange {
    uint16_t first = 0;
    uint16_t last = 0;

    // The serials the space holds: the even numbers 2 to 65532.
    static constexpr uint32_t SpaceSize = 32766;
    static bool inSpace(uint16_t value) { return value % 2 == 0 && value >= 2 && value <= 65532; }

    bool contains(uint16_t value) const { return inSpace(value) && steps(first, value) <= steps(first, last); }
    uint32_t count() const { return steps(first, last) + 1; }
    // The serials from value to last, value included; 0 when value is not in the range.
    uint32_t leftFrom(uint16_t value) const { return contains(value) ? steps(value, last) + 1 : 0; }

    friend bool operator==(const SerialRange&, const SerialRange&) = default;

private:
    // How many steps of the space's order lead from one serial to another.
    static uint32_t steps(uint16_t from, uint16_t to) {
        return (static_cast<uint32_t>(to / 2) + SpaceSize - static_cast<uint32_t>(from / 2)) % SpaceSize;
    }
};
