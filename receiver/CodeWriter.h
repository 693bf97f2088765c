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

// Asked by the entry points once the user has said Yes, before the block's first request. False refuses the
// write (the gate has told the user why): nothing is sent, and the entry point answers Declined.
class BlockGate {
public:
    virtual bool MayWriteBlock() = 0;

protected:
    ~BlockGate() = default;
};

class CodeWriter {
public:
    // Results of the entry points.
    static constexpr int Written = 1, Declined = 0, Failed = -1;

    CodeWriter(const ModelTable& table, DriverChannel& channel, Pacer& pacer, UserPrompts& prompts,
               BlockGate* gate = nullptr)
        : table(table), channel(channel), pacer(pacer), prompts(prompts), gate(gate) {}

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
        bool refused = false;     // Declined after the user's Yes: by the program, not by the user
    };
    const BlockReport& lastBlock() const { return block; }

private:
    void invalidDeviceId(OwnerWindow owner);
    // False when the gate refuses the write.
    bool passGate();

    const ModelTable& table;
    DriverChannel& channel;
    Pacer& pacer;
    UserPrompts& prompts;
    BlockGate* gate;
    BlockReport block;
};
