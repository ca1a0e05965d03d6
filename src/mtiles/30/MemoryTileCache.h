// The front of the memory store that the tile service talks to: it fills the store from its sources, orders what
// none of them holds, and tells its listeners of every tile stored.
#pragma once

#include <cstdint>

#include "mtiles/30/MemoryTileStore.h"
#include "pelox/stdvector"

class MemoryTileCache : public TileStore {
public:
    // The first listener is also the store's one listener.
    explicit MemoryTileCache(TileListener* firstListener);
    ~MemoryTileCache() override;
    MemoryTileCache(const MemoryTileCache&) = delete;
    MemoryTileCache& operator=(const MemoryTileCache&) = delete;

    void tilesArrived(TileSource* source, Tile** tiles) override;
    // Stores the tile (with the caller's reference) and tells every listener; false when the store refused it or
    // it came from the store itself.
    bool tileArrived(TileSource* source, Tile* tile) override;
    bool wantsTile(TileKey* key) override;
    void setSizeLimit(int64_t bytes) override;
    void trim(double fraction) override;

    TileSet* getTiles(TileListener* listener, TileKey** keys) override;
    // The store's tiles of the area; the sources are asked for what is missing (delivering into the store), and
    // what is still missing is ordered from the available sources.
    TileSet* getTilesInArea(TileListener* listener, int x0, int y0, int x1, int y1, int z) override;
    // The store's tile, else the first source's, stored and told to the listeners.
    Tile* getTile(TileListener* listener, int x, int y, int z) override;
    bool isAvailable() override { return true; }
    // The lists are filled once, before the cache is used from other threads.
    void addSource(TileSource* source) override;
    void addListener(TileListener* listener) override;
    int tileCount() override;

    MemoryTileStore* getStore() { return &store; }

private:
    template <typename T> static void append(StdVector<T*>& list, T* item);
    // Drops one reference; deletes the tile when that was the last and the store does not hold it.
    void release(Tile* tile);

    MemoryTileStore store;
    StdVector<TileSource*> sources;
    StdVector<TileListener*> listeners;
};
