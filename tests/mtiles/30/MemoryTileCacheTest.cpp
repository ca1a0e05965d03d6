// test-labels: threads
// The memory store and cache: the limit rule, duplicates, area lookups through the sources and orders, the trim
// (images before tiles, least recently used first, tiles in use kept) and the listener called under the lock.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "TileFakes.h"
#include "TileRuntime.h"
#include "mawt/Image.h"
#include "mbase/GlobalContext.h"
#include "mtiles/30/MemoryTileCache.h"
#include "mtiles/30/MemoryTileStore.h"
#include "mtiles/30/TileSet.h"
#include "mtiles/30/TilesLayer.h"
#include "platform/os/Clock.h"
#include "support/Within.h"

using tiletest::FakeSource;
using tiletest::FlagListener;
using tiletest::imageFixture;
using tiletest::makeTile;

namespace {

// A tile as a source hands it over: one reference for the receiver.
Tile* delivered(int x, int y, int z, const std::string& bytes) {
    Tile* tile = makeTile(x, y, z, bytes);
    tile->addRef(true);
    return tile;
}

Tile* delivered(int x, int y, int z, const std::vector<uint8_t>& bytes) {
    Tile* tile = makeTile(x, y, z, bytes);
    tile->addRef(true);
    return tile;
}

} // namespace

class MemoryTileCacheTest : public TileRuntimeTest {};

TEST_F(MemoryTileCacheTest, SizeLimitTakesOnlyValuesAbove512000) {
    MemoryTileStore store;
    EXPECT_EQ(4194304, store.getSizeLimit());
    store.setSizeLimit(512000);
    EXPECT_EQ(4194304, store.getSizeLimit());
    store.setSizeLimit(-5);
    EXPECT_EQ(4194304, store.getSizeLimit());
    store.setSizeLimit(512001);
    EXPECT_EQ(512001, store.getSizeLimit());
    MemoryTileCache cache(nullptr);
    cache.setSizeLimit(600000);
    EXPECT_EQ(600000, cache.getStore()->getSizeLimit());
}

// Before the mend the refused tile was only released: nobody deleted it (a leak, and its bytes stayed on the
// account of the monitor).
TEST_F(MemoryTileCacheTest, DuplicateIsLoggedRefusedAndDeletedWhenNobodyHoldsIt) {
    TileMemoryMonitor monitor;
    MemoryTileStore store;
    EXPECT_TRUE(store.tileArrived(nullptr, delivered(2, 3, 1, "first")));
    Tile* again = delivered(2, 3, 1, "second copy");
    again->setMonitor(&monitor);
    EXPECT_EQ(11, monitor.getAccounted());
    EXPECT_FALSE(store.tileArrived(nullptr, again));
    EXPECT_EQ(0, monitor.getAccounted()) << "the refused copy is deleted";
    EXPECT_EQ(1u, countOf(logText(), "Duplicated tile: 1_2_3")) << logText();
    EXPECT_EQ(1, store.tileCount());
    // The stored tile delivered once more keeps its place and its one reference.
    Tile* stored = store.getTile(nullptr, 2, 3, 1);
    ASSERT_NE(nullptr, stored);
    EXPECT_EQ(2, stored->refCount());
    EXPECT_FALSE(store.tileArrived(nullptr, stored));
    EXPECT_EQ(1, stored->refCount());
    EXPECT_EQ(1, store.tileCount());
    TileKey key(2, 3, 1), other(3, 3, 1);
    EXPECT_FALSE(store.wantsTile(&key));
    EXPECT_TRUE(store.wantsTile(&other));
}

TEST_F(MemoryTileCacheTest, StoredTilesGoToTheListenersWithAReferenceEach) {
    FlagListener service, files;
    MemoryTileCache cache(&service);
    cache.addListener(&files);
    FakeSource http(true);
    Tile* tile = delivered(5, 6, 7, tiletest::gifBytes("bytes"));
    EXPECT_TRUE(cache.tileArrived(&http, tile));
    EXPECT_EQ(1, service.fromStore.load()) << "the store tells its listener";
    EXPECT_EQ(2, service.arrived.load()) << "and the cache tells it again";
    EXPECT_EQ(1, files.arrived.load());
    EXPECT_EQ(1, tile->refCount()) << "only the store's reference is left";
    // A tile that comes from the cache's own store is not stored again; it loses the reference it came with.
    Tile* fromStore = cache.getStore()->getTile(nullptr, 5, 6, 7);
    EXPECT_FALSE(cache.tileArrived(cache.getStore(), fromStore));
    EXPECT_EQ(1, tile->refCount());
    EXPECT_FALSE(cache.tileArrived(&http, nullptr));
    // A refused duplicate through the cache is deleted as well (leak checker).
    EXPECT_FALSE(cache.tileArrived(&http, delivered(5, 6, 7, tiletest::gifBytes("again"))));
    EXPECT_EQ(1, tile->refCount());
}

TEST_F(MemoryTileCacheTest, EmptyStoreAsksTheSourcesForTheAreaThenOrdersItFromTheAvailableOnes) {
    FlagListener service;
    MemoryTileCache cache(&service);
    FakeSource http(true), files(false);
    cache.addSource(&http);
    cache.addSource(&files);
    EXPECT_EQ(nullptr, cache.getTilesInArea(nullptr, 10, 20, 12, 21, 5));
    EXPECT_EQ((std::vector<std::string>{"getTilesInArea 10,20,12,21,5", "orderTilesInArea 10,20,12,21,5"}),
              http.calls);
    EXPECT_EQ((std::vector<std::string>{"getTilesInArea 10,20,12,21,5"}), files.calls);
    EXPECT_EQ(&cache, http.lastOrderer);
}

TEST_F(MemoryTileCacheTest, SourcesFillWhatTheStoreMissesAndTheRestIsOrdered) {
    FlagListener service;
    MemoryTileCache cache(&service);
    FakeSource http(true), files(false);
    cache.addSource(&http);
    cache.addSource(&files);
    files.hold(0, 1, 4);
    EXPECT_TRUE(cache.tileArrived(&http, delivered(0, 0, 4, tiletest::gifBytes("in memory"))));
    // Columns 0 and 1, rows 0 and 1: (0,0) in memory, (0,1) on disk, (1,0) and (1,1) nowhere.
    std::unique_ptr<TileSet> set(cache.getTilesInArea(nullptr, 0, 0, 2, 2, 4));
    ASSERT_NE(nullptr, set);
    EXPECT_EQ(2, set->tileCount());
    EXPECT_EQ(2, set->missingCount());
    EXPECT_EQ(2, cache.tileCount()) << "the file tile went into the store";
    EXPECT_EQ((std::vector<std::string>{"getTiles 4_0_1 4_1_0 4_1_1"}), files.calls);
    EXPECT_EQ((std::vector<std::string>{"getTiles 4_0_1 4_1_0 4_1_1", "orderTiles 4_1_0 4_1_1"}), http.calls);
    for (Tile** t = set->tiles(); *t; t++)
        EXPECT_EQ(2, (*t)->refCount()) << "the store's and the set's";
    set.reset();
    // With a listener the tiles go to it and nothing is answered.
    FlagListener layer;
    EXPECT_EQ(nullptr, cache.getTilesInArea(&layer, 0, 0, 1, 2, 4));
    EXPECT_EQ(2, layer.arrived.load());
    Tile* stored = cache.getStore()->getTile(nullptr, 0, 1, 4);
    ASSERT_NE(nullptr, stored);
    EXPECT_EQ(2, stored->refCount());
    stored->addRef(false);
}

TEST_F(MemoryTileCacheTest, GetTileTakesTheStoreThenTheSourcesInOrder) {
    FlagListener service;
    MemoryTileCache cache(&service);
    FakeSource http(true), files(false);
    cache.addSource(&http);
    cache.addSource(&files);
    files.hold(3, 3, 3);
    Tile* tile = cache.getTile(nullptr, 3, 3, 3);
    ASSERT_NE(nullptr, tile);
    EXPECT_EQ(2, tile->refCount()) << "the store's and the caller's";
    EXPECT_EQ(2, service.arrived.load());
    EXPECT_EQ(1, cache.tileCount());
    Tile* again = cache.getTile(nullptr, 3, 3, 3);
    EXPECT_EQ(tile, again);
    EXPECT_EQ((std::vector<std::string>{"getTile 3_3_3"}), files.calls) << "the second answer came from memory";
    tile->addRef(false);
    again->addRef(false);
    EXPECT_EQ(nullptr, cache.getTile(nullptr, 9, 9, 3));
}

// Five decoded tiles of one size, used at times 1 to 5, in a store of the default limit.
class MemoryTrimTest : public MemoryTileCacheTest {
protected:
    void fill() {
        jpeg = imageFixture("jpeg_640x480.jpg");
        ASSERT_GT(jpeg.size(), 1000u);
        for (int i = 0; i < 5; i++) {
            Tile* t = delivered(i, 0, 9, jpeg);
            ASSERT_TRUE(store.tileArrived(nullptr, t));
            ASSERT_NE(nullptr, t->getImage(i + 1));
            tiles.push_back(t);
        }
        imageSize = tiles[0]->memorySize() - static_cast<int>(jpeg.size());
        ASSERT_EQ(640 * 480 * 2, imageSize);
    }
    int stored() { return store.tileCount(); }
    bool has(int i) {
        Tile* t = store.getTile(nullptr, i, 0, 9);
        if (t)
            t->addRef(false);
        return t != nullptr;
    }

    MemoryTileStore store;
    std::vector<uint8_t> jpeg;
    std::vector<Tile*> tiles;
    int imageSize = 0;
};

TEST_F(MemoryTrimTest, DecodedImagesGoFirstOldestUseFirst) {
    fill();
    int64_t total = 5 * (static_cast<int64_t>(jpeg.size()) + imageSize);
    int64_t goal = static_cast<int64_t>(4194304 * 0.7);
    ASSERT_GT(total, goal);
    store.trim(0.7);
    // Images are given back oldest first until the total is within the goal; no tile goes.
    int released = 0;
    int64_t left = total;
    while (left > goal) {
        left -= imageSize;
        released++;
    }
    EXPECT_EQ(5, stored());
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(i >= released, tiles[i]->hasImage()) << i;
}

TEST_F(MemoryTrimTest, TilesGoOnlyWhenTheImagesWereNotEnough) {
    fill();
    // Room for two tiles without images.
    store.setSizeLimit(1000000);
    double fraction = (2.5 * jpeg.size()) / 1000000.0;
    store.trim(fraction);
    EXPECT_EQ(2, stored());
    EXPECT_FALSE(has(0));
    EXPECT_FALSE(has(2));
    EXPECT_TRUE(has(3));
    EXPECT_TRUE(has(4));
}

TEST_F(MemoryTrimTest, TileHeldByTheLayersSetIsNeverTrimmed) {
    fill();
    TileSet layerSet(16);
    layerSet.addTile(tiles[0]);
    store.trim(0.0);
    EXPECT_EQ(1, stored());
    EXPECT_TRUE(tiles[0]->hasImage()) << "its image is in use too";
    EXPECT_EQ(2, tiles[0]->refCount());
}

// A hit is a use: after hits on C, B, A (in that order) the least recently used is C. A cache that drops tiles in
// the order they came (A first) fails.
TEST_F(MemoryTileCacheTest, AHitRefreshesRecency) {
    plat::TestClock::set(1700000000000LL, 500000);
    MemoryTileStore store;
    store.setSizeLimit(600000);
    for (int x = 0; x < 3; x++)
        ASSERT_TRUE(store.tileArrived(nullptr, delivered(x, 0, 2, std::string(1000, 'x'))));
    for (int x : {2, 1, 0}) {
        plat::TestClock::advance(100);
        store.getTile(nullptr, x, 0, 2)->addRef(false);
    }
    // Room for two of the three tiles.
    store.trim(2500.0 / 600000.0);
    EXPECT_EQ(2, store.tileCount());
    TileKey a(0, 0, 2), c(2, 0, 2);
    EXPECT_FALSE(store.wantsTile(&a)) << "the tile used last stays";
    EXPECT_TRUE(store.wantsTile(&c)) << "the tile used longest ago goes";
}

// A tile that has just come in is the newest use, not the oldest: the trim that runs before the next view update
// would otherwise drop it before it was ever shown, and the update would order it from the server again.
TEST_F(MemoryTileCacheTest, ATileJustStoredIsTheLastToGo) {
    plat::TestClock::set(1700000000000LL, 500000);
    MemoryTileStore store;
    store.setSizeLimit(600000);
    for (int x = 0; x < 2; x++) {
        ASSERT_TRUE(store.tileArrived(nullptr, delivered(x, 0, 2, std::string(1000, 'x'))));
        plat::TestClock::advance(100);
        store.getTile(nullptr, x, 0, 2)->addRef(false);
    }
    plat::TestClock::advance(100);
    ASSERT_TRUE(store.tileArrived(nullptr, delivered(2, 0, 2, std::string(1000, 'x'))));
    store.trim(2500.0 / 600000.0);
    EXPECT_EQ(2, store.tileCount());
    TileKey first(0, 0, 2), newest(2, 0, 2);
    EXPECT_FALSE(store.wantsTile(&newest)) << "the tile just stored stays";
    EXPECT_TRUE(store.wantsTile(&first)) << "the tile used longest ago goes";
}

// Shown by the layer counts as a use on the store's clock: a tile on screen a moment ago outlives one that came in
// earlier and was never shown.
TEST_F(MemoryTileCacheTest, ATileShownLatelyOutlivesOneStoredEarlier) {
    plat::TestClock::set(1700000000000LL, 500000);
    std::vector<uint8_t> jpeg = imageFixture("jpeg_640x480.jpg");
    ASSERT_GT(jpeg.size(), 1000u);
    MemoryTileStore store;
    store.setSizeLimit(600000);
    ASSERT_TRUE(store.tileArrived(nullptr, delivered(0, 0, 2, jpeg)));
    plat::TestClock::advance(100);
    ASSERT_TRUE(store.tileArrived(nullptr, delivered(1, 0, 2, jpeg)));
    plat::TestClock::advance(100);
    {
        TilesLayer layer;
        TileSet* shown = new TileSet(16);
        Tile* tile = store.getTile(nullptr, 0, 0, 2);
        shown->addTile(tile);
        tile->addRef(false);
        plat::TestClock::advance(100);
        layer.setTiles(shown);
        plat::TestClock::advance(100);
        layer.setTiles(nullptr);
    }
    // Room for one of the two tiles without its image.
    store.trim((1.5 * jpeg.size()) / 600000.0);
    EXPECT_EQ(1, store.tileCount());
    TileKey shownKey(0, 0, 2), unseen(1, 0, 2);
    EXPECT_FALSE(store.wantsTile(&shownKey)) << "the tile shown last stays";
    EXPECT_TRUE(store.wantsTile(&unseen));
}

// The store calls its listener with its lock held. The listener of the tile service only sets flags and
// attaches the memory monitor: a delivery completes while another thread holds the global lock (the lock every
// log line and registry lookup takes).
TEST_F(MemoryTileCacheTest, ListenerCalledUnderTheStoreLockTakesNoOtherLock) {
    TileMemoryMonitor monitor;
    FlagListener service(&monitor);
    MemoryTileCache cache(&service);
    FakeSource http(true);
    std::atomic<bool> holding{false}, delivered{false};
    std::thread holder([&] {
        GlobalContext::getInstance()->globalLock.lock();
        holding = true;
        within5s([&] { return delivered.load(); });
        GlobalContext::getInstance()->globalLock.unlock();
    });
    ASSERT_TRUE(within5s([&] { return holding.load(); }));
    auto start = std::chrono::steady_clock::now();
    Tile* tile = makeTile(1, 1, 1, tiletest::gifBytes("abc"));
    tile->addRef(true);
    EXPECT_TRUE(cache.tileArrived(&http, tile));
    delivered = true;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    holder.join();
    EXPECT_EQ(9, monitor.getAccounted());
}
