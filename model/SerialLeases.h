// Where a station's serial numbers come from when it shares a line's store: the leases it holds. Without a
// store the counter alone decides, as it always has.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class SerialLeases {
public:
    // The serial the next write carries, the counter standing where it does (the counter itself when a held
    // lease has it). Empty when the station holds none: refusal then is the operator's message.
    virtual std::optional<uint16_t> SerialFor(uint16_t counter, std::u16string& refusal) = 0;
    // The counter saved for the write that follows: the station may take the next lease ahead of need.
    virtual void CounterAt(uint16_t counter) = 0;

protected:
    ~SerialLeases() = default;
};
