// Writing a model's configuration block into the receiver: the model lookups, the questions put
// to the user, and the block itself as a fixed sequence of verified register writes.
#pragma once

#include <cstdint>

#include "model/ModelTable.h"
#include "platform/Pacer.h"
#include "platform/UserPrompts.h"
#include "receiver/DriverChannel.h"

// Which identifiers of a model the receiver is to report.
enum class IdentifierPair { Old, New };

// A model id for a list entry whose name is in no slot: no slot can match it.
constexpr int32_t UnknownModelId = -1;

class CodeWriter {
public:
    // Results of the entry points.
    static constexpr int Written = 1, Declined = 0, Failed = -1;

    CodeWriter(const ModelTable& table, DriverChannel& channel, Pacer& pacer, UserPrompts& prompts)
        : table(table), channel(channel), pacer(pacer), prompts(prompts) {}

    // Needs an open channel. 1 when every register was written and verified, else 0.
    int WriteConfigBlock(uint16_t serial, uint16_t vid, uint16_t pid, uint16_t cus1, uint16_t cus2, uint16_t cus3,
                         uint16_t cus4, uint8_t workmode, const char* string, int stringLength);
    int WriteModelCode(OwnerWindow owner, int32_t id, IdentifierPair pair);
    int WriteModelGroup(OwnerWindow owner, const int32_t* ids, int count);

    // Slot index, or -1 after telling the user.
    int FindModelById(int32_t id);
    int FindModelByName(const char16_t* name);
    unsigned WorkModeClass(int32_t id);
    bool ConfirmModelWrite(OwnerWindow owner, int32_t id);
    bool ConfirmGroupWrite(OwnerWindow owner, const int32_t* ids, int count);

    // What the last entry point's block did, for the production record.
    struct BlockReport {
        bool started = false;     // the serial was in range and the date taken: requests went out
        LocalDate date{};         // the date the block carries
        int failedRegister = -1;  // the register that never verified, or -1
    };
    const BlockReport& lastBlock() const { return block; }

private:
    void invalidDeviceId(OwnerWindow owner);

    const ModelTable& table;
    DriverChannel& channel;
    Pacer& pacer;
    UserPrompts& prompts;
    BlockReport block;
};
