/*
 * Enlarges the record storage so that a record's number alone locates it: number / 65,536 picks
 * the block, the remainder the place in it. Growth rebuilds a partly filled last block, copying
 * its records, and starts at most one block behind it; full blocks stay where they are.
 */
#include "xml/ElementIndex.h"

#include <algorithm>

void ElementIndex::grow(int32_t recordsInUse, int32_t requested) {
    int64_t wanted = requested > 0 ? requested : int64_t(recordsInUse) + recordsInUse / 2;
    if (indexCapacity >= wanted) return;

    const int32_t lastBlock = indexCapacity > 0 ? (indexCapacity - 1) / BlockSize : 0;
    int32_t newBlock = static_cast<int32_t>((wanted - 1) / BlockSize);
    if (newBlock > lastBlock + 1) {
        // With capacity 1,000 and 200,000 requested, block 3 becomes block 1 and wanted 131,072.
        newBlock = lastBlock + 1;
        wanted = int64_t(lastBlock + 2) * BlockSize;
    }
    const int32_t capacity = static_cast<int32_t>(std::min<int64_t>(wanted, INT32_MAX));

    if (newBlock >= blockTableCapacity) {
        const int32_t slots = 2 * newBlock + 4;
        auto table = std::make_unique<std::unique_ptr<ElementRecord[]>[]>(static_cast<size_t>(slots));
        for (int32_t b = 0; b < blockTableCapacity; ++b) table[b] = std::move(blocks[b]);
        blocks = std::move(table);
        blockTableCapacity = slots;
    }

    const int32_t recordsInLastBlock = indexCapacity - lastBlock * BlockSize;
    auto reallocate = [&](int32_t block, int32_t size, int32_t keep) {
        auto storage = std::make_unique_for_overwrite<ElementRecord[]>(static_cast<size_t>(size));
        if (keep > 0) std::copy_n(blocks[block].get(), keep, storage.get());
        blocks[block] = std::move(storage);
    };
    // The old last block must be full-sized first, since numbers up to its end are addressed in
    // it.
    if (newBlock > lastBlock && indexCapacity > 0 && recordsInLastBlock < BlockSize)
        reallocate(lastBlock, BlockSize, recordsInLastBlock);
    reallocate(newBlock, capacity - newBlock * BlockSize, newBlock == lastBlock ? recordsInLastBlock : 0);
    indexCapacity = capacity;
}
