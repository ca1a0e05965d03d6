// Test doubles of the tile faces: a source that holds tiles by position and records every call, and a listener
// that records arrivals and keeps nothing, as the tile service does.
#pragma once

#include <atomic>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "TileRuntime.h"
#include "mtiles/30/Tile.h"
#include "mtiles/30/TileKey.h"
#include "mtiles/30/TileListener.h"
#include "mtiles/30/TileMemoryMonitor.h"
#include "mtiles/30/TileSet.h"
#include "mtiles/30/TileSource.h"

namespace tiletest {

// Delivers synchronously, inside the call and on the caller's thread. Neither the call list nor
// the held positions have a lock, so calls from several threads at once would race.
class FakeSource : public TileSource {
public:
    explicit FakeSource(bool available) : available(available) {}

    // Only the presence of the key matters, the mapped 1 is not read; holding a position twice
    // changes nothing.
    void hold(int x, int y, int z) { held.insert({std::make_tuple(x, y, z), 1}); }

    // Walks the keys up to the terminating null and hands over the held ones through the listener,
    // never through the result. The call is recorded after its deliveries, so calls a listener
    // makes from within tileArrived come first in the list.
    TileSet* getTiles(TileListener* listener, TileKey** keys) override {
        std::string call = "getTiles";
        for (; keys && *keys; keys++) {
            call += " " + std::string(keyOf((*keys)->x, (*keys)->y, (*keys)->z));
            deliver(listener, (*keys)->x, (*keys)->y, (*keys)->z);
        }
        calls.push_back(call);
        return nullptr;
    }
    // x1 and y1 are exclusive: the area 0,0,2,1 delivers (0,0) and (1,0). Unlike getTiles, this
    // records the call before delivering.
    TileSet* getTilesInArea(TileListener* listener, int x0, int y0, int x1, int y1, int z) override {
        calls.push_back("getTilesInArea " + area(x0, y0, x1, y1, z));
        for (int x = x0; x < x1; x++)
            for (int y = y0; y < y1; y++)
                deliver(listener, x, y, z);
        return nullptr;
    }
    // Ignores the listener and returns the tile itself, with one reference added that the caller
    // has to drop; a position not held gives null.
    Tile* getTile(TileListener* listener, int x, int y, int z) override {
        calls.push_back("getTile " + keyOf(x, y, z));
        if (!held.count(std::make_tuple(x, y, z)))
            return nullptr;
        Tile* tile = makeTile(x, y, z, gifBytes("tile " + keyOf(x, y, z)));
        tile->addRef(true);
        return tile;
    }
    // Records the order but delivers nothing; the orderer is kept as a plain pointer, so a test
    // can answer it later as long as it still exists.
    void orderTiles(TileListener* orderer, TileKey** keys) override {
        std::string call = "orderTiles";
        for (; keys && *keys; keys++)
            call += " " + keyOf((*keys)->x, (*keys)->y, (*keys)->z);
        calls.push_back(call);
        lastOrderer = orderer;
    }
    void orderTilesInArea(TileListener* orderer, int x0, int y0, int x1, int y1, int z) override {
        calls.push_back("orderTilesInArea " + area(x0, y0, x1, y1, z));
        lastOrderer = orderer;
    }
    void orderTile(TileListener* orderer, int x, int y, int z) override {}
    bool isAvailable() override { return available; }
    void addSource(TileSource*) override {}
    void addListener(TileListener*) override {}
    int tileCount() override { return -1; }

    // The zoom goes first although it is the last argument: (2051, 1200, 12) gives "12_2051_1200".
    static std::string keyOf(int x, int y, int z) {
        return std::to_string(z) + "_" + std::to_string(x) + "_" + std::to_string(y);
    }

    std::vector<std::string> calls;
    TileListener* lastOrderer = nullptr;

private:
    static std::string area(int x0, int y0, int x1, int y1, int z) {
        return std::to_string(x0) + "," + std::to_string(y0) + "," + std::to_string(x1) + "," + std::to_string(y1) +
               "," + std::to_string(z);
    }
    // Makes a new tile for each delivery and adds the reference that passes to the listener, which
    // must drop it. Without a listener no tile is made, so nothing is left over.
    void deliver(TileListener* listener, int x, int y, int z) {
        if (!listener || !held.count(std::make_tuple(x, y, z)))
            return;
        Tile* tile = makeTile(x, y, z, gifBytes("tile " + keyOf(x, y, z)));
        tile->addRef(true);
        listener->tileArrived(this, tile);
    }

    bool available;
    std::map<std::tuple<int, int, int>, int> held;
};

// Records what arrives and drops the reference that came with it; with a monitor it attaches every tile to it.
class FlagListener : public TileListener {
public:
    explicit FlagListener(TileMemoryMonitor* monitor = nullptr) : monitor(monitor) {}

    void tilesArrived(TileSource* source, Tile** tiles) override {
        for (; tiles && *tiles; tiles++)
            tileArrived(source, *tiles);
    }
    bool tileArrived(TileSource* source, Tile* tile) override {
        // The monitor has to be attached before the reference is dropped, since the tile may be
        // gone after that.
        if (monitor)
            tile->setMonitor(monitor);
        tile->addRef(false);
        arrived++;
        // A null source marks a tile that came from the store; it counts in both counters.
        if (!source)
            fromStore++;
        return true;
    }
    bool wantsTile(TileKey*) override { return true; }

    TileMemoryMonitor* monitor;
    // Atomic, so that a test can read the counts while another thread delivers.
    std::atomic<int> arrived{0};
    std::atomic<int> fromStore{0};
};

} // namespace tiletest
