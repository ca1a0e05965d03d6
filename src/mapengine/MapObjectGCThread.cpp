// The "MAPGC" thread: compacts a map's pool chunk by chunk until at most one chunk's worth of it is free, and no
// more than a small share of a small pool.
#include "mapengine/MapObjectGCThread.h"

#include "mapengine/VLKPMap.h"
#include "mbase/MemoryManager.h"

MapObjectGCThread::MapObjectGCThread(VLKPMap* map) : Thread(String("MAPGC")), map(map) {}

void MapObjectGCThread::run() {
    while (!isStopRequested()) {
        map->mapLock.lock();
        map->storeLock.lock();
        intptr_t freeBytes = 0;
        int64_t size = map->pool->getSize(&freeBytes);
        if (freeBytes <= map->poolChunkSize && freeBytes <= size / FREE_SHARE)
            requestStop();
        else
            map->pool->compact();
        map->storeLock.unlock();
        map->mapLock.unlock();
    }
}
