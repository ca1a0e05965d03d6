// A tile store: a listener that keeps what it is handed (in memory or on disk) and a source that answers from it.
#pragma once

#include <cstdint>

#include "mtiles/30/TileListener.h"
#include "mtiles/30/TileSource.h"

class TileStore : public TileListener, public TileSource {
public:
    virtual ~TileStore() = default;
    virtual void setSizeLimit(int64_t bytes) = 0;
    virtual void trim(double fraction) = 0;

    // A store answers from what it keeps and takes no orders.
    void orderTiles(TileListener* orderer, TileKey** keys) override {}
    void orderTilesInArea(TileListener* orderer, int x0, int y0, int x1, int y1, int z) override {}
    void orderTile(TileListener* orderer, int x, int y, int z) override {}
};
