// The memory tile cache: area lookups through the store and the sources, orders, and the listeners of new tiles.
#include "mtiles/30/MemoryTileCache.h"

#include "mbase/Log.h"

#include "mtiles/30/Tile.h"
#include "mtiles/30/TileKey.h"
#include "mtiles/30/TileSet.h"

MemoryTileCache::MemoryTileCache(TileListener* firstListener) {
    append(listeners, firstListener);
    store.addListener(firstListener);
}

MemoryTileCache::~MemoryTileCache() = default;

template <typename T> void MemoryTileCache::append(StdVector<T*>& list, T* item) {
    if (item)
        list.resize(list.size() + 1, item);
}

void MemoryTileCache::addSource(TileSource* source) {
    append(sources, source);
}

void MemoryTileCache::addListener(TileListener* listener) {
    append(listeners, listener);
}

void MemoryTileCache::release(Tile* tile) {
    if (tile->addRef(false) > 0)
        return;
    // Nobody holds it, the store included (it holds one reference for as long as it keeps a tile).
    delete tile;
}

void MemoryTileCache::tilesArrived(TileSource* source, Tile** tiles) {
    for (; tiles && *tiles; tiles++)
        tileArrived(source, *tiles);
}

bool MemoryTileCache::tileArrived(TileSource* source, Tile* tile) {
    if (!tile)
        return false;
    if (source == static_cast<TileSource*>(&store)) {
        tile->addRef(false);
        return false;
    }
    // Bytes that are no image would stay in memory, and in the file cache behind it, in place of the tile: refused,
    // the tile stays missing and is fetched again.
    if (!tile->hasImageSignature()) {
        Log::getLog()->log(String("Tile is no image: ") + tile->keyText(), 4);
        release(tile);
        return false;
    }
    // Held across the whole delivery: once stored with only the store's reference, a trim on another thread
    // could delete the tile before the listeners have theirs.
    tile->addRef(true);
    bool stored = store.tileArrived(source, tile);
    if (stored) {
        for (int i = 0; i < listeners.size(); i++) {
            tile->addRef(true);
            listeners[i]->tileArrived(this, tile);
        }
    }
    release(tile);
    return stored;
}

bool MemoryTileCache::wantsTile(TileKey* key) {
    return store.wantsTile(key);
}

void MemoryTileCache::setSizeLimit(int64_t bytes) {
    store.setSizeLimit(bytes);
}

void MemoryTileCache::trim(double fraction) {
    store.trim(fraction);
}

TileSet* MemoryTileCache::getTiles(TileListener* listener, TileKey** keys) {
    return store.getTiles(listener, keys);
}

int MemoryTileCache::tileCount() {
    return store.tileCount();
}

Tile* MemoryTileCache::getTile(TileListener* listener, int x, int y, int z) {
    Tile* tile = store.getTile(nullptr, x, y, z);
    for (int i = 0; !tile && i < sources.size(); i++) {
        tile = sources[i]->getTile(nullptr, x, y, z);
        if (!tile)
            continue;
        tile->addRef(true);
        if (!tileArrived(this, tile)) {
            // Another thread stored the same tile meanwhile: the stored one is the answer.
            release(tile);
            tile = store.getTile(nullptr, x, y, z);
        }
    }
    if (tile && listener) {
        listener->tileArrived(this, tile);
        return nullptr;
    }
    return tile;
}

TileSet* MemoryTileCache::getTilesInArea(TileListener* listener, int x0, int y0, int x1, int y1, int z) {
    TileSet* set = store.getTilesInArea(nullptr, x0, y0, x1, y1, z);
    if (!set || set->missingCount() > 0) {
        for (int i = 0; i < sources.size(); i++) {
            int before = store.tileCount();
            if (set && before > 0)
                sources[i]->getTiles(&store, set->missing());
            else
                sources[i]->getTilesInArea(&store, x0, y0, x1, y1, z);
            if (store.tileCount() > before) {
                delete set;
                set = store.getTilesInArea(nullptr, x0, y0, x1, y1, z);
            }
        }
        for (int i = 0; i < sources.size(); i++) {
            if (!sources[i]->isAvailable())
                continue;
            if (!set) {
                sources[i]->orderTilesInArea(this, x0, y0, x1, y1, z);
            } else if (set->missingCount() > 0) {
                sources[i]->orderTiles(this, set->missing());
            }
        }
    }
    if (listener && set) {
        set->setOwnsTiles(false);
        listener->tilesArrived(this, set->tiles());
        delete set;
        return nullptr;
    }
    return set;
}
