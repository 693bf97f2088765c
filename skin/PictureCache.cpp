/*
 * Hands out decoded pictures by resource id and keeps them in a map until the cache goes. Prepare
 * can start a thread that decodes a list of them in order. Get looks in the map first, then takes
 * the picture from that list, waiting if need be, and otherwise decodes it itself. The lock guards
 * the progress count and the two flags, not the pictures.
 */
#include "skin/PictureCache.h"

#include <utility>

PictureCache::PictureCache(HMODULE module) : source(module) {}

// Closing the thread's handle would not end it, and it works on members about to be destroyed, so
// it is waited for first.
PictureCache::~PictureCache() { StopAhead(); }

void PictureCache::Prepare(std::span<const int> ids) {
    // The thread walks the list without the lock, so the list must not grow once it runs.
    if (thread || !ahead.empty()) return;
    for (const int id : ids) ahead.push_back({id, nullptr});
    thread.reset(CreateThread(nullptr, 0, DecodeAhead, this, 0, nullptr));
    // Without the thread every picture is decoded when it is asked for.
    if (!thread) ahead.clear();
}

DWORD WINAPI PictureCache::DecodeAhead(void* parameter) {
    auto* cache = static_cast<PictureCache*>(parameter);
    for (size_t k = 0; k < cache->ahead.size(); ++k) {
        AcquireSRWLockShared(&cache->lock);
        const bool stop = cache->stopping;
        ReleaseSRWLockShared(&cache->lock);
        if (stop) break;
        // ahead[k] is this thread's until it is counted.
        cache->ahead[k].picture = LoadPngResource(cache->source, cache->ahead[k].id);
        AcquireSRWLockExclusive(&cache->lock);
        // A count, not an index: 1 means ahead[0] is ready.
        cache->decodedAhead = k + 1;
        ReleaseSRWLockExclusive(&cache->lock);
        WakeAllConditionVariable(&cache->decoded);
    }
    AcquireSRWLockExclusive(&cache->lock);
    // Ends the wait for a picture the thread never reached.
    cache->aheadEnded = true;
    ReleaseSRWLockExclusive(&cache->lock);
    WakeAllConditionVariable(&cache->decoded);
    return 0;
}

void PictureCache::WaitForAhead(size_t index) {
    // Sleeping releases the lock, and every finished picture wakes the waiter, hence the loop:
    // index 2 waits until decodedAhead is 3.
    AcquireSRWLockExclusive(&lock);
    while (decodedAhead <= index && !aheadEnded) SleepConditionVariableSRW(&decoded, &lock, INFINITE, 0);
    ReleaseSRWLockExclusive(&lock);
}

void PictureCache::StopAhead() {
    if (!thread) return;
    AcquireSRWLockExclusive(&lock);
    stopping = true;
    ReleaseSRWLockExclusive(&lock);
    WaitForSingleObject(thread.get(), INFINITE);
    thread.reset();
}

const SkinPicture* PictureCache::Get(int id) {
    if (const auto found = pictures.find(id); found != pictures.end()) return found->second.get();
    SkinPicturePtr picture;
    for (size_t k = 0; k < ahead.size(); ++k) {
        if (ahead[k].id != id || ahead[k].taken) continue;
        WaitForAhead(k);
        // Counted, or never decoded because the thread stopped first: then it is decoded here.
        AcquireSRWLockShared(&lock);
        const bool counted = decodedAhead > k;
        ReleaseSRWLockShared(&lock);
        if (counted) {
            picture = std::move(ahead[k].picture);
            ahead[k].taken = true;
        }
        break;
    }
    if (!picture) picture = LoadPngResource(source, id);
    // A null is stored too, so later requests for a missing resource do not load again.
    return pictures.emplace(id, std::move(picture)).first->second.get();
}

StatePictureSet PictureCache::Set(int normalId, int hoverId, int pressedId, int disabledId) {
    return StatePictureSet::Borrow(Get(normalId), Get(hoverId), Get(pressedId), disabledId ? Get(disabledId) : nullptr);
}
