// The memory tile store: a hash table of tiles under one lock, duplicate refusal and the least-recently-used trim.
#include "mtiles/30/MemoryTileStore.h"

#include <algorithm>
#include <vector>

#include "mbase/HashtableEnumeration.h"
#include "mbase/Log.h"
#include "mbase/String.h"
#include "mbase/System.h"
#include "mtiles/30/AnswerTileSet.h"
#include "mtiles/30/Tile.h"
#include "mtiles/30/TileKey.h"
#include "mtiles/30/TileSet.h"

// Keeps tiles in a hash table under the text each tile owns, with one lock around table access. An
// arriving tile brings its caller's reference, which becomes the store's own, and getTile adds one
// for whoever receives the tile; trim therefore reads a count of one as unused. The keys live
// inside the tiles, so an entry must leave the table before its tile is deleted. Listeners run
// with the lock held and hold up other callers.
MemoryTileStore::MemoryTileStore() : table(50, 1.5) {}

// Reference counts are not looked at here, so other holders must be done with their tiles by now.
MemoryTileStore::~MemoryTileStore() {
    lock.lock();
    HashtableEnumeration e;
    table.elements(e);
    std::vector<Tile*> tiles;
    while (e.hasMoreElements())
        tiles.push_back(static_cast<Tile*>(e.nextElement()));
    // The keys are the tiles' own texts: the table lets go of them before the tiles go.
    table.clear(false, false);
    lock.unlock();
    for (Tile* tile : tiles)
        delete tile;
}

void MemoryTileStore::tilesArrived(TileSource* source, Tile** tiles) {
    for (; tiles && *tiles; tiles++)
        tileArrived(source, *tiles);
}

bool MemoryTileStore::tileArrived(TileSource* source, Tile* tile) {
    if (!tile)
        return false;
    lock.lock();
    const String& text = tile->keyText();
    if (table.containsKey(&text)) {
        // True when the very same object came in twice: the table still points to it, so it must
        // survive whatever the count.
        bool stored = table.get(&text) == tile;
        lock.unlock();
        // Logged before the reference goes, as text belongs to the tile and may be deleted with
        // it.
        Log::getLog()->log(String("Duplicated tile: ") + text, 4);
        if (tile->addRef(false) <= 0 && !stored)
            delete tile;
        return false;
    }
    table.put(const_cast<String*>(&text), tile, false, false);
    // Coming in is a use: a tile never shown yet would otherwise be the trim's first victim, dropped before the
    // update that shows it and ordered again.
    tile->setLastUse(System::currentTimeMillis());
    // The listener gets a reference of its own; dropping it would otherwise take away the store's.
    if (listener) {
        tile->addRef(true);
        listener->tileArrived(nullptr, tile);
    }
    lock.unlock();
    return true;
}

bool MemoryTileStore::wantsTile(TileKey* key) {
    lock.lock();
    bool wanted = !table.containsKey(&key->keyText());
    lock.unlock();
    return wanted;
}

void MemoryTileStore::setSizeLimit(int64_t bytes) {
    // 512000 itself is refused and the old limit stays; an accepted one takes effect at the next
    // trim.
    if (bytes <= SMALLEST_LIMIT)
        return;
    lock.lock();
    sizeLimit = bytes;
    lock.unlock();
}

void MemoryTileStore::addListener(TileListener* l) {
    lock.lock();
    listener = l;
    lock.unlock();
}

int MemoryTileStore::tileCount() {
    lock.lock();
    int n = table.size();
    lock.unlock();
    return n;
}

Tile* MemoryTileStore::lookUp(const String& text, int64_t now) {
    Tile* tile = static_cast<Tile*>(table.get(&text));
    if (tile) {
        tile->addRef(true);
        // A hit is a use: the trim keeps what was asked for lately.
        tile->setLastUse(now);
    }
    return tile;
}

Tile* MemoryTileStore::getTile(TileListener* l, int x, int y, int z) {
    String text;
    TileKey::buildKeyText(text, x, y, z);
    lock.lock();
    Tile* tile = lookUp(text, System::currentTimeMillis());
    // The lookup's reference passes to the listener, so the caller gets null and has nothing to
    // release.
    if (tile && l) {
        l->tileArrived(this, tile);
        tile = nullptr;
    }
    lock.unlock();
    return tile;
}

TileSet* MemoryTileStore::getTilesInArea(TileListener* l, int x0, int y0, int x1, int y1, int z) {
    lock.lock();
    if (table.isEmpty()) {
        lock.unlock();
        return nullptr;
    }
    TileSet* set = new TileSet(16);
    String text;
    int64_t now = System::currentTimeMillis();
    // The upper bounds are exclusive: x 2 to 4 with y 5 to 6 visits (2, 5) and (3, 5).
    for (int x = x0; x < x1; x++) {
        for (int y = y0; y < y1; y++) {
            TileKey::buildKeyText(text, x, y, z);
            Tile* tile = static_cast<Tile*>(table.get(&text));
            if (!tile) {
                set->addMissing(x, y, z);
                continue;
            }
            // One zoom, each position once: the set takes it at its end.
            tile->setLastUse(now);
            set->appendTile(tile);
        }
    }
    set = answerTileSet(this, l, set);
    lock.unlock();
    return set;
}

TileSet* MemoryTileStore::getTiles(TileListener* l, TileKey** keys) {
    lock.lock();
    if (table.isEmpty()) {
        lock.unlock();
        return nullptr;
    }
    TileSet* set = new TileSet(16);
    int64_t now = System::currentTimeMillis();
    for (; keys && *keys; keys++) {
        TileKey* key = *keys;
        Tile* tile = lookUp(key->keyText(), now);
        if (!tile) {
            set->addMissing(key->x, key->y, key->z);
            continue;
        }
        set->addTile(tile);
        // Gives back the lookup's reference; left in place, it would make the tile look in use to
        // every later trim.
        tile->addRef(false);
    }
    set = answerTileSet(this, l, set);
    lock.unlock();
    return set;
}

void MemoryTileStore::trim(double fraction) {
    lock.lock();
    if (table.isEmpty()) {
        lock.unlock();
        return;
    }
    double wanted = static_cast<double>(sizeLimit) * fraction;
    // A fraction of 0.5 of the default 4194304 gives 2097152. The cap keeps the cast within
    // int64_t, and a negative product becomes 0.
    int64_t goal = wanted > 0 ? static_cast<int64_t>(std::min(wanted, 9.0e18)) : 0;
    HashtableEnumeration e;
    table.elements(e);
    int64_t total = 0;
    std::vector<Tile*> candidates;
    while (e.hasMoreElements()) {
        Tile* tile = static_cast<Tile*>(e.nextElement());
        total += tile->memorySize();
        // A tile that anyone besides the store holds is in use.
        if (tile->refCount() <= 1)
            candidates.push_back(tile);
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Tile* a, const Tile* b) { return a->getLastUse() < b->getLastUse(); });
    // Images go first because they can be decoded again from the bytes kept: a 20000-byte tile
    // with a 256 by 256 image shrinks from 151072 to 20000.
    for (size_t i = 0; i < candidates.size() && total > goal; i++) {
        int before = candidates[i]->memorySize();
        candidates[i]->releaseImage();
        total -= before - candidates[i]->memorySize();
    }
    // Reached with total above goal only after every candidate lost its image, so each deletion
    // now frees just encoded bytes. Tiles in use count in total but stay, so the goal may be
    // missed.
    for (size_t i = 0; i < candidates.size() && total > goal; i++) {
        Tile* tile = candidates[i];
        total -= tile->memorySize();
        table.remove(&tile->keyText(), false, false);
        delete tile;
    }
    lock.unlock();
}
