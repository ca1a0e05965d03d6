// Tile sets: arrays kept null-terminated, grown by 1.3, tiles ordered by descending zoom.
#include "mtiles/30/TileSet.h"

#include <cstdint>
#include <cstring>

#include "mbase/Memory.h"
#include "mtiles/30/Tile.h"
#include "mtiles/30/TileKey.h"

namespace {

// Grows by 1.3 (16 gives 20), and always by one at least so that small sets grow too.
int grown(int n) {
    int next = static_cast<int>(n * 1.3);
    return next > n ? next : n + 1;
}

template <typename T> T** newArray(int room) {
    T** a = static_cast<T**>(mbaseMallocArray(static_cast<size_t>(room) + 1, sizeof(T*)));
    std::memset(a, 0, (static_cast<size_t>(room) + 1) * sizeof(T*));
    return a;
}

template <typename T> T** grownArray(T** old, int used, int room) {
    T** a = newArray<T>(room);
    std::memcpy(a, old, static_cast<size_t>(used) * sizeof(T*));
    mbaseFree(old);
    return a;
}

} // namespace

TileSet::TileSet(int initialCapacity)
    : capacity(initialCapacity > 0 ? initialCapacity : 1), missingRoom(capacity / 2 > 0 ? capacity / 2 : 1) {
    tileArray = newArray<Tile>(capacity);
    missingArray = newArray<TileKey>(missingRoom);
}

TileSet::~TileSet() {
    if (ownsTiles) {
        for (int i = 0; i < count; i++)
            tileArray[i]->addRef(false);
    }
    for (int i = 0; i < missingTotal; i++)
        delete missingArray[i];
    mbaseFree(tileArray);
    mbaseFree(missingArray);
}

void TileSet::addTile(Tile* tile) {
    if (!tile)
        return;
    tile->addRef(true);
    int z = tile->getZ();
    int at = 0;
    // Every tile of the same zoom comes before the first coarser one, so a repeated tile is met on the way.
    for (; at < count; at++) {
        if (tileArray[at] == tile) {
            tile->addRef(false);
            return;
        }
        if (tileArray[at]->getZ() < z)
            break;
    }
    std::memmove(tileArray + at + 1, tileArray + at, static_cast<size_t>(count - at) * sizeof(Tile*));
    tileArray[at] = tile;
    counted();
}

void TileSet::appendTile(Tile* tile) {
    tile->addRef(true);
    tileArray[count] = tile;
    counted();
}

void TileSet::counted() {
    count++;
    if (count >= capacity) {
        capacity = grown(capacity);
        tileArray = grownArray(tileArray, count, capacity);
    }
    cachedPercent = -1;
}

void TileSet::addMissing(int x, int y, int z) {
    missingArray[missingTotal++] = new TileKey(x, y, z);
    if (missingTotal >= missingRoom) {
        missingRoom = grown(missingRoom);
        missingArray = grownArray(missingArray, missingTotal, missingRoom);
    }
    cachedPercent = -1;
}

int TileSet::percentLoaded() {
    if (cachedPercent >= 0)
        return cachedPercent;
    if (missingTotal == 0)
        return 100;
    if (count == 0)
        return 0;
    int z = missingArray[0]->z;
    int k = 0;
    for (int i = 0; i < count; i++) {
        if (tileArray[i]->getZ() == z)
            k++;
    }
    // In integers: 29 of 100 is 29, where 0.29 x 100 in doubles truncates to 28.
    cachedPercent = static_cast<int>(static_cast<int64_t>(k) * 100 / (missingTotal + k));
    return cachedPercent;
}
