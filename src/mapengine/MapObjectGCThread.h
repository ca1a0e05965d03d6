// The "MAPGC" thread: compacts a map's pool chunk by chunk until at most one chunk's worth of it is free, and no
// more than a small share of a small pool.
#pragma once

#include <cstdint>

#include "mbase/Thread.h"

class VLKPMap;

class MapObjectGCThread : public Thread {
public:
    explicit MapObjectGCThread(VLKPMap* map);

    // Each round holds mapLock and storeLock, so no reader sees a block move.
    void run() override;

    // The share of a pool left free at most when that is less than a chunk: a chunk's worth left free in a small
    // map's pool would be a tenth of what it holds.
    static constexpr int64_t FREE_SHARE = 32;

private:
    VLKPMap* map;
};
