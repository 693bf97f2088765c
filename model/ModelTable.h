// The models that can be written into a receiver, and the serial counter carried by every write.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One model's code data, as written into the receiver's configuration block.
struct ST_MODEL_CODE {
    uint16_t id;
    uint16_t oldvid;
    uint16_t oldpid;
    uint16_t newvid;
    uint16_t newpid;
    uint16_t workmode;
    uint16_t cus1;
    uint16_t cus2;
    uint16_t cus3;
    uint16_t cus4;
    uint8_t marker;   // LoadedModelMarker in a slot that holds a model, else 0
    char string[31];  // ANSI code page, NUL-terminated, at most 30 bytes of text
    char name[10];    // ANSI code page, NUL-terminated, at most 9 bytes of text
};
static_assert(sizeof(ST_MODEL_CODE) == 62, "the fields in order, without padding");

// One entry of the model list, as offered to the user.
struct ST_QUELM_DEVICE {
    std::u16string name;    // whole, unlike the slot's
    std::u16string second;  // always empty
    std::u16string oldpid;  // the attribute text as written in the file
    std::u16string oldvid;
};

class ModelTable {
public:
    static constexpr int SlotCount = 100;
    static constexpr uint8_t LoadedModelMarker = 0xBB;
    static constexpr uint16_t FirstRfid = 2;
    static constexpr uint16_t LastRfid = 0xFFFD;

    // The counter's valid range, kept at every moment and required by a block write.
    static bool rfidInRange(uint16_t value) { return value >= FirstRfid && value <= LastRfid; }

    int modelCount() const { return static_cast<int>(modelList.size()); }
    // Puts a model into the next free slot and its entry at the end of the list, so that slot i and
    // entry i stay the same model; false (nothing changed) when all slots are taken.
    bool appendModel(const ST_MODEL_CODE& code, ST_QUELM_DEVICE entry);

    // After each write the receiver accepted: +2, wrapping to FirstRfid outside the valid range.
    void AdvanceRfidCounter();
    // The counter that follows value.
    static uint16_t nextRfid(uint16_t value);
    // Releases the list; the slots stay as they are.
    void FreeModelList();

    std::array<ST_MODEL_CODE, SlotCount> slots{};
    std::vector<ST_QUELM_DEVICE> modelList;
    uint16_t rfidCounter = FirstRfid;
};
