// The "MAPGC" thread: compacts a map's pool chunk by chunk until at most one chunk's worth of it is free.
#pragma once

#include "mbase/Thread.h"

class VLKPMap;

class MapObjectGCThread : public Thread {
public:
    explicit MapObjectGCThread(VLKPMap* map);

    // Each round holds mapLock and storeLock, so no reader sees a block move.
    void run() override;

private:
    VLKPMap* map;
};
