// The memory store of tiles by key text, with a size limit and a trim that gives back decoded images before tiles
// and the least recently used first.
#pragma once

#include <cstdint>

#include "mbase/Hashtable.h"
#include "mbase/Mutex.h"
#include "mtiles/30/TileStore.h"

class String;

class MemoryTileStore : public TileStore {
public:
    static constexpr int64_t DEFAULT_LIMIT = 4194304;
    // Limits at or below this are refused.
    static constexpr int64_t SMALLEST_LIMIT = 512000;

    MemoryTileStore();
    // Deletes every stored tile.
    ~MemoryTileStore() override;
    MemoryTileStore(const MemoryTileStore&) = delete;
    MemoryTileStore& operator=(const MemoryTileStore&) = delete;

    void tilesArrived(TileSource* source, Tile** tiles) override;
    // Stores the tile with the caller's reference and tells the listener (under the lock). A tile whose key text
    // is stored already is refused with "Duplicated tile: " and the caller's reference dropped; a refused tile
    // that nobody holds any more is deleted.
    bool tileArrived(TileSource* source, Tile* tile) override;
    bool wantsTile(TileKey* key) override;
    void setSizeLimit(int64_t bytes) override;
    // Down to fraction x the limit: decoded images of tiles nobody else holds first, oldest use first, then
    // those tiles themselves in the same order.
    void trim(double fraction) override;

    TileSet* getTiles(TileListener* listener, TileKey** keys) override;
    TileSet* getTilesInArea(TileListener* listener, int x0, int y0, int x1, int y1, int z) override;
    Tile* getTile(TileListener* listener, int x, int y, int z) override;
    bool isAvailable() override { return false; }
    void addSource(TileSource* source) override {}
    // Replaces the one listener.
    void addListener(TileListener* listener) override;
    int tileCount() override;

    int64_t getSizeLimit() const { return sizeLimit; }

private:
    // Under the lock: the stored tile of that text with a reference added and its use set to now, or null.
    Tile* lookUp(const String& text, int64_t now);

    Hashtable table;
    int64_t sizeLimit = DEFAULT_LIMIT;
    Mutex lock;
    TileListener* listener = nullptr;
};
