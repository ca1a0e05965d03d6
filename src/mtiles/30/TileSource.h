// The face of whoever can be asked for tiles: lookups answered at once, orders answered later, and wiring.
#pragma once

class Tile;
class TileKey;
class TileListener;
class TileSet;

class TileSource {
public:
    // Lookups answer from what the source holds. With a listener each tile found goes to its tileArrived with a
    // reference added and the answer is null; without one getTiles and getTilesInArea answer a new TileSet of
    // the tiles found and the keys missing (null when the source holds nothing), and getTile the tile with one
    // reference for the caller. keys is null-terminated; areas are the half-open ranges x0 <= x < x1,
    // y0 <= y < y1, walked column by column, each from y0 upward.
    virtual TileSet* getTiles(TileListener* listener, TileKey** keys) = 0;
    virtual TileSet* getTilesInArea(TileListener* listener, int x0, int y0, int x1, int y1, int z) = 0;
    virtual Tile* getTile(TileListener* listener, int x, int y, int z) = 0;
    // Orders start a load; every tile loaded goes to the orderer's tileArrived.
    virtual void orderTiles(TileListener* orderer, TileKey** keys) = 0;
    virtual void orderTilesInArea(TileListener* orderer, int x0, int y0, int x1, int y1, int z) = 0;
    virtual void orderTile(TileListener* orderer, int x, int y, int z) = 0;
    // Whether the source takes orders now.
    virtual bool isAvailable() = 0;
    virtual void addSource(TileSource* source) = 0;
    virtual void addListener(TileListener* listener) = 0;
    // The number of tiles held, -1 when the source cannot tell.
    virtual int tileCount() = 0;

protected:
    ~TileSource() = default;
};
