// The skin's pictures, each decoded at most once for the whole program: the main window and its pages
// share surfaces (the tab strip is the write pages' surface, the two pairing pages have one), and a
// decode costs milliseconds where the window is waiting to be shown. The pictures of the first paint can
// be decoded ahead, on a thread of their own, while the main window is being made (its font takes Wine
// longer than the decodes); asking for one waits until it is there.
//
// Made after GDI+ has started and gone before it stops; its pictures live as long as it does. Used from
// one thread, the interface thread; only the decoding ahead runs on another.
#pragma once

#include <windows.h>

#include <map>
#include <span>
#include <vector>

#include "platform/win32/Handles.h"
#include "skin/SkinPicture.h"
#include "skin/StatePictureSet.h"

class PictureCache {
public:
    // The pictures of the module's PNG resources (LoadPngResource).
    explicit PictureCache(HMODULE module);
    // Waits for the decoding ahead, which stops after the picture it is decoding.
    ~PictureCache();
    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;

    // Starts decoding these pictures, in this order, on a thread of its own. Once, before the first Get;
    // without the thread they are decoded when first asked for.
    void Prepare(std::span<const int> ids);

    // The picture of the resource id, decoded at the first request (or waited for, if it is being decoded
    // ahead). Null when there is no such resource, as LoadPngResource. Stays the cache's.
    const SkinPicture* Get(int id);
    // A set of the cache's pictures, borrowed from it; disabledId 0 for a surface without one.
    StatePictureSet Set(int normalId, int hoverId, int pressedId, int disabledId = 0);

    HMODULE Module() const { return source; }

private:
    static DWORD WINAPI DecodeAhead(void* cache);
    void WaitForAhead(size_t index);
    void StopAhead();

    HMODULE source;
    std::map<int, SkinPicturePtr> pictures;

    // Decoding ahead: the thread fills ahead[k] and then counts it in decodedAhead, under the lock; the
    // interface thread takes ahead[k] only once it is counted.
    struct Ahead {
        int id;
        SkinPicturePtr picture;
        bool taken = false;
    };
    std::vector<Ahead> ahead;
    SRWLOCK lock = SRWLOCK_INIT;
    CONDITION_VARIABLE decoded = CONDITION_VARIABLE_INIT;
    size_t decodedAhead = 0;
    bool aheadEnded = false;
    bool stopping = false;
    UniqueHandle thread;
};
