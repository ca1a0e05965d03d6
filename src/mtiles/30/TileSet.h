// The answer of a tile lookup: the tiles found, finest zoom first, and the keys of the tiles missing.
#pragma once

class Tile;
class TileKey;

class TileSet {
public:
    // Room for capacity tiles and half as many missing keys; lookups use 16.
    explicit TileSet(int capacity);
    // Drops the set's reference of every tile while it owns them; deletes the missing keys.
    ~TileSet();
    TileSet(const TileSet&) = delete;
    TileSet& operator=(const TileSet&) = delete;

    // Adds a reference and puts the tile after every tile of its zoom or finer; a tile already in the set keeps
    // its one entry and reference. Null is ignored.
    void addTile(Tile* tile);
    // addTile for a tile known to be new to the set and of a zoom no finer than the last one (the tiles of one
    // lookup at one zoom): it goes to the end without a walk.
    void appendTile(Tile* tile);
    void addMissing(int x, int y, int z);

    int tileCount() const { return count; }
    int missingCount() const { return missingTotal; }
    // Null-terminated arrays.
    Tile** tiles() const { return tileArray; }
    TileKey** missing() const { return missingArray; }
    int tileCapacity() const { return capacity; }
    int missingCapacity() const { return missingRoom; }
    void setOwnsTiles(bool owns) { ownsTiles = owns; }

    // 100 when nothing is missing, 0 without tiles, else the share of present tiles at the zoom of the first
    // missing key among those tiles and the missing ones, in whole percent.
    int percentLoaded();

private:
    // One more tile is in the array: grow when full.
    void counted();

    Tile** tileArray;
    TileKey** missingArray;
    int count = 0;
    int capacity;
    int missingTotal = 0;
    int missingRoom;
    int cachedPercent = -1;
    bool ownsTiles = true;
};
