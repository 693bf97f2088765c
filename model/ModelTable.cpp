/*
 * The list's length doubles as the next free slot, so after FreeModelList the next append starts
 * again at slot 0.
 */
#include "model/ModelTable.h"

#include <utility>

bool ModelTable::appendModel(const ST_MODEL_CODE& code, ST_QUELM_DEVICE entry) {
    const int slot = modelCount();
    if (slot >= SlotCount) return false;
    slots[static_cast<size_t>(slot)] = code;
    modelList.push_back(std::move(entry));
    return true;
}

uint16_t ModelTable::nextRfid(uint16_t value) {
    // 0xFFFC gives 0xFFFE, past LastRfid, so 2 follows; 0xFFFF overflows to 1, below FirstRfid,
    // and also gives 2.
    const auto next = static_cast<uint16_t>(value + 2);
    return rfidInRange(next) ? next : FirstRfid;
}

void ModelTable::AdvanceRfidCounter() { rfidCounter = nextRfid(rfidCounter); }

void ModelTable::FreeModelList() {
    // swap, not clear: the storage itself goes too.
    std::vector<ST_QUELM_DEVICE>().swap(modelList);
}
