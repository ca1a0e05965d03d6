// test-labels: threads
// Tiles shared by the memory cache, a layer's current set and the worker that delivers them, each on its own
// thread: references, decoded images and the memory account stay consistent and every tile is deleted once.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "TileFakes.h"
#include "TileRuntime.h"
#include "mtiles/30/MemoryTileCache.h"
#include "mtiles/30/TileMemoryMonitor.h"
#include "mtiles/30/TileSet.h"

using tiletest::FakeSource;
using tiletest::FlagListener;
using tiletest::imageFixture;
using tiletest::makeTile;

class TileSharingTest : public TileRuntimeTest {};

TEST_F(TileSharingTest, CachesLayerAndWorkerShareTiles) {
    const std::vector<uint8_t> gif = imageFixture("gif_sequential.gif");
    ASSERT_FALSE(gif.empty());
    TileMemoryMonitor monitor;
    FlagListener service(&monitor), files;
    MemoryTileCache cache(&service);
    cache.addListener(&files);
    FakeSource http(true);
    cache.addSource(&http);

    std::mutex layerLock;
    TileSet* layerSet = nullptr;
    std::atomic<bool> done{false};
    std::atomic<bool> handedOver{false};
    std::atomic<int> painted{0};

    // The worker delivers tiles as the HTTP source does, repeats included.
    std::thread worker([&] {
        for (int i = 0; i < 3000; i++) {
            Tile* tile = makeTile(i % 30, (i / 30) % 2, 3, gif);
            tile->addRef(true);
            cache.tileArrived(&http, tile);
        }
        done = true;
    });
    // The trigger thread looks the area up, hands the set to the layer and trims. It starts once a tile is
    // stored: the set it hands over then holds that tile, a trim keeps what a set holds, so every later set holds
    // tiles too.
    std::thread trigger([&] {
        while (!service.arrived && !done)
            std::this_thread::yield();
        int round = 0;
        while (!done || round < 50) {
            TileSet* set = cache.getTilesInArea(nullptr, 0, 0, 30, 2, 3);
            TileSet* old;
            {
                std::lock_guard<std::mutex> guard(layerLock);
                old = layerSet;
                layerSet = set;
            }
            delete old;
            cache.trim(round++ % 2 ? 0.0 : 0.01);
        }
        handedOver = true;
    });
    // The painting decodes what the layer's set holds, up to and including the last set handed over: on a loaded
    // machine the worker may be done before the painting ever ran.
    std::thread painter([&] {
        int64_t now = 0;
        for (bool last = false; !last;) {
            last = handedOver;
            std::lock_guard<std::mutex> guard(layerLock);
            if (!layerSet)
                continue;
            for (Tile** t = layerSet->tiles(); *t; t++) {
                if ((*t)->getImage(++now))
                    painted++;
            }
        }
    });
    worker.join();
    trigger.join();
    painter.join();

    {
        std::lock_guard<std::mutex> guard(layerLock);
        if (layerSet) {
            for (Tile** t = layerSet->tiles(); *t; t++)
                EXPECT_GE((*t)->refCount(), 2) << "the store's and the set's";
        }
        delete layerSet;
        layerSet = nullptr;
    }
    cache.trim(0.0);
    EXPECT_EQ(0, cache.tileCount());
    EXPECT_EQ(0, monitor.getAccounted()) << "every tile the service saw was deleted once";
    EXPECT_GT(service.arrived.load(), 0);
    EXPECT_GT(painted.load(), 0);
}
