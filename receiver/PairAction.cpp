/*
 * Sends one pairing command and blocks the calling thread for the wait, closing the channel only
 * if this call opened it.
 */
#include "receiver/PairAction.h"

void RunPairingAction(DriverChannel& channel, Pacer& pacer, PairPageSide& page, PairingOrder order) {
    page.MarkActionStarted();
    const DriverChannel::OpenResult opened = channel.Open();
    if (!opened.open) {
        page.MarkActionEnded();
        return;
    }
    channel.SendPairCommand();
    if (order == PairingOrder::CloseBeforeWait && opened.openedNow) channel.Close();
    pacer.sleep(PairingWaitMs);
    if (order == PairingOrder::CloseAfterWait && opened.openedNow) channel.Close();
    // Reached whatever the driver answered: SendPairCommand returns no result.
    page.FinishAction();
}
