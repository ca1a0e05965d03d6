// The file tile source: the tile store face of one registered cache folder.
#include "mtiles/30/FileTileSource.h"

#include "mbase/String.h"
#include "mtiles/30/AnswerTileSet.h"
#include "mtiles/30/FileCache.h"
#include "mtiles/30/FileCacheDirectory.h"
#include "mtiles/30/Tile.h"
#include "mtiles/30/TileKey.h"
#include "mtiles/30/TileSet.h"

void FileTileSource::init(const String& path, int64_t limit) {
    // A limit of 0 or less leaves directory null, and the store then acts as empty: wantsTile is
    // false, tileCount is 0 and the lookups answer null.
    if (limit <= 0)
        return;
    cache = FileCache::getInstance();
    if (!cache)
        return;
    directory = cache->registerDirectory(path);
    // A new record starts with limit 0, under which a single used byte is already over, so the
    // real limit is set before the job starts.
    directory->setLimit(limit);
    cache->startJob(directory, FileCache::JOB_MEASURE);
}

// The array ends at a null entry. Each tile in it loses one reference through tileArrived, written
// or not; the array itself stays the caller's.
void FileTileSource::tilesArrived(TileSource* source, Tile** tiles) {
    for (; tiles && *tiles; tiles++)
        tileArrived(source, *tiles);
}

bool FileTileSource::tileArrived(TileSource* source, Tile* tile) {
    if (!tile)
        return false;
    // Bytes that are no image would be kept for good: a file is never replaced.
    bool written = directory && tile->hasImageSignature() && cache->storeTile(directory, tile);
    // Dropped on every path, also when nothing was written, and only after the store has finished
    // with the tile.
    tile->addRef(false);
    return written;
}

bool FileTileSource::wantsTile(TileKey* key) {
    return directory && !cache->containsTile(directory, key);
}

void FileTileSource::setSizeLimit(int64_t bytes) {
    if (directory)
        directory->setLimit(bytes);
}

void FileTileSource::trim(double fraction) {
    if (directory && directory->overLimit())
        cache->checkFileCacheSize(directory);
}

int FileTileSource::tileCount() {
    return directory ? directory->getFileCount() : 0;
}

Tile* FileTileSource::deliver(TileListener* listener, Tile* tile) {
    // loadTile answers with reference count 0; the one added here passes to the listener, or to
    // the caller when there is none.
    tile->addRef(true);
    if (!listener)
        return tile;
    listener->tileArrived(this, tile);
    return nullptr;
}

Tile* FileTileSource::getTile(TileListener* listener, int x, int y, int z) {
    if (!directory)
        return nullptr;
    // The last argument makes a file without image data count as damaged: it is deleted and the
    // lookup answers null.
    Tile* tile = cache->loadTile(directory, x, y, z, true);
    return tile ? deliver(listener, tile) : nullptr;
}

TileSet* FileTileSource::getTiles(TileListener* listener, TileKey** keys) {
    if (!directory)
        return nullptr;
    TileSet* set = new TileSet(16);
    for (; keys && *keys; keys++) {
        TileKey* key = *keys;
        Tile* tile = cache->loadTile(directory, key->x, key->y, key->z, true);
        if (!tile) {
            set->addMissing(key->x, key->y, key->z);
            continue;
        }
        set->addTile(tile);
    }
    return answerTileSet(this, listener, set);
}

TileSet* FileTileSource::getTilesInArea(TileListener* listener, int x0, int y0, int x1, int y1, int z) {
    if (!directory)
        return nullptr;
    TileSet* set = new TileSet(16);
    // The upper bounds are exclusive: x0=2, x1=4, y0=5, y1=6 reads (2,5) and (3,5). An empty area
    // still yields a set, with nothing in it.
    for (int x = x0; x < x1; x++) {
        for (int y = y0; y < y1; y++) {
            Tile* tile = cache->loadTile(directory, x, y, z, true);
            if (!tile) {
                set->addMissing(x, y, z);
                continue;
            }
            set->addTile(tile);
        }
    }
    return answerTileSet(this, listener, set);
}
