// The pairing pages' action: one pairing command, then the time the receiver listens for the device to be
// switched on. The mouse and keyboard pages differ only in when the channel is closed.
#pragma once

#include <cstdint>

#include "platform/Pacer.h"
#include "receiver/DriverChannel.h"

// The receiver's listening time the operator has to switch the device on.
constexpr uint32_t PairingWaitMs = 3000;

enum class PairingOrder {
    CloseAfterWait,   // the mouse: the channel stays open through the wait
    CloseBeforeWait,  // the keyboard: the channel is closed right after the command
};

// What the action asks of its page.
class PairPageSide {
public:
    virtual ~PairPageSide() = default;
    // The button checked and painted at once: the wait blocks the thread, and the operator must see that the
    // receiver is listening.
    virtual void MarkActionStarted() = 0;
    // The button back to normal, the action having done nothing.
    virtual void MarkActionEnded() = 0;
    // The button back to normal and the whole page repainted.
    virtual void FinishAction() = 0;
};

// Without a driver the action ends quietly, as if the button had not been pressed. A channel someone else
// opened stays theirs.
void RunPairingAction(DriverChannel& channel, Pacer& pacer, PairPageSide& page, PairingOrder order);
