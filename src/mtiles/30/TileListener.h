// The face of whoever receives tiles: arrivals and the test whether a tile is still wanted.
#pragma once

class Tile;
class TileKey;
class TileSource;

class TileListener {
public:
    // The caller adds one reference to each tile for the listener, which keeps it or drops it. A listener that
    // a memory store calls holds the store's lock meanwhile: it only records what arrived and takes no lock.
    virtual void tilesArrived(TileSource* source, Tile** tiles) = 0;
    virtual bool tileArrived(TileSource* source, Tile* tile) = 0;
    virtual bool wantsTile(TileKey* key) = 0;

protected:
    ~TileListener() = default;
};
