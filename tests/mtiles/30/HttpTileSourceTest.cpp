// test-labels: threads
// The HTTP tile source against the loopback tile server: batches, the newest batch only, retries, fallbacks, the
// fall-through over base URLs, whole-entry "already ordered", and stopping or disabling during a stalled send.
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TileFakes.h"
#include "TileRuntime.h"
#include "mbase/Thread.h"
#include "mtiles/30/HttpTileSource.h"
#include "mtiles/30/MemoryTileCache.h"
#include "mtiles/30/TileListener.h"
#include "platform/os/Clock.h"
#include "platform/os/Threads.h"
#include "platform/text/Utf8.h"
#include "support/HttpPeer.h"
#include "support/RunningThreads.h"
#include "support/TestClockDriver.h"
#include "support/TileServerPeer.h"
#include "support/Within.h"

namespace {

std::string keyOf(int x, int y, int z) {
    return std::to_string(z) + "_" + std::to_string(x) + "_" + std::to_string(y);
}

// Keeps the bytes of each tile that arrives (and the worker's name), and wants every tile it has not got yet.
class Orderer : public TileListener {
public:
    void tilesArrived(TileSource* source, Tile** tiles) override {
        for (; tiles && *tiles; tiles++)
            tileArrived(source, *tiles);
    }
    bool tileArrived(TileSource*, Tile* tile) override {
        {
            std::lock_guard<std::mutex> g(lock);
            got[plat::toUtf8(tile->keyText().c_str())] =
                std::string(reinterpret_cast<const char*>(tile->getData()), tile->getDataLength());
            if (Thread* t = Thread::currentThread())
                thread = plat::toUtf8(t->getName().c_str());
        }
        if (tile->addRef(false) == 0)
            delete tile;
        return true;
    }
    bool wantsTile(TileKey* key) override {
        std::lock_guard<std::mutex> g(lock);
        return got.count(keyOf(key->x, key->y, key->z)) == 0;
    }
    size_t count() {
        std::lock_guard<std::mutex> g(lock);
        return got.size();
    }
    std::string bytes(const std::string& key) {
        std::lock_guard<std::mutex> g(lock);
        return got.count(key) ? got[key] : std::string("(none)");
    }

    std::mutex lock;
    std::map<std::string, std::string> got;
    std::string thread;
};

// An orderer whose first arrival holds the worker until the test opens the gate (or 20 s have passed).
class HeldOrderer : public TileListener {
public:
    ~HeldOrderer() { open(); }
    void tilesArrived(TileSource* source, Tile** tiles) override {
        for (; tiles && *tiles; tiles++)
            tileArrived(source, *tiles);
    }
    bool tileArrived(TileSource*, Tile* tile) override {
        if (tile->addRef(false) == 0)
            delete tile;
        std::unique_lock<std::mutex> g(lock);
        if (++arrivals == 1) {
            changed.notify_all();
            changed.wait_for(g, std::chrono::seconds(20), [&] { return opened; });
        }
        return true;
    }
    bool wantsTile(TileKey*) override { return true; }
    bool entered() {
        std::unique_lock<std::mutex> g(lock);
        return changed.wait_for(g, std::chrono::seconds(5), [&] { return arrivals > 0; });
    }
    void open() {
        std::lock_guard<std::mutex> g(lock);
        opened = true;
        changed.notify_all();
    }
    int arrivalCount() {
        std::lock_guard<std::mutex> g(lock);
        return arrivals;
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    int arrivals = 0;
    bool opened = false;
};

std::vector<std::string> targets(TileServerPeer& peer) {
    std::vector<std::string> out;
    for (const auto& r : peer.requests())
        out.push_back(r.target.substr(r.target.find("&z=")));
    return out;
}

} // namespace

class HttpTileSourceTest : public TileRuntimeTest {
protected:
    void SetUp() override {
        TileRuntimeTest::SetUp();
        source.reset(new HttpTileSource(nullptr));
    }
    void stopTiles() override { source.reset(); }

    void setBaseUrls(const std::vector<std::string>& urls) {
        std::vector<String> texts;
        for (const auto& u : urls)
            texts.emplace_back(u.c_str());
        std::vector<String*> list;
        for (auto& t : texts)
            list.push_back(&t);
        list.push_back(nullptr);
        source->setBaseUrls(list.data());
    }
    // Nothing queued or being sent.
    bool settled() { return source->queuedCount() == 0 && source->sentCount() == 0; }

    TileServerPeer peer;
    Orderer orderer;
    std::unique_ptr<HttpTileSource> source;
};

TEST_F(HttpTileSourceTest, OneRequestPerBatchAndTheTilesReachTheOrderer) {
    std::string red = TileServerPeer::fixture("red.jpg");
    std::string gif = TileServerPeer::fixture("yellow.gif");
    peer.setData(5, 12, 7, red, "Sample Maps");
    peer.setData(5, 12, 8, gif);
    peer.setData(5, 13, 7, red);
    peer.setData(5, 13, 8, gif);
    source->setEnabled(true);
    setBaseUrls({peer.baseUrl()});
    EXPECT_TRUE(source->isAvailable());
    source->orderTilesInArea(&orderer, 12, 7, 14, 9, 5);
    ASSERT_TRUE(within5s([&] { return orderer.count() == 4; }));
    EXPECT_EQ(orderer.bytes("5_12_7"), red);
    EXPECT_EQ(orderer.bytes("5_13_8"), gif);
    EXPECT_EQ(orderer.thread, "HttpSourceThread: 1");
    ASSERT_TRUE(within5s([&] { return settled(); }));
    // Column by column, each column from its first row upward.
    EXPECT_EQ(targets(peer), std::vector<std::string>({"&z=5&t=12_7;12_8;13_7;13_8;"}));
    EXPECT_EQ(peer.requests()[0].path, "/tiles");
}

TEST_F(HttpTileSourceTest, OrdersWaitForBaseUrlsAndOnlyTheNewestBatchIsSent) {
    source->setEnabled(true);
    source->orderTile(&orderer, 1, 1, 5);
    source->orderTile(&orderer, 2, 1, 5);
    source->orderTile(&orderer, 4, 2, 6);
    EXPECT_EQ(source->queuedCount(), 1) << "without base URLs only the newest batch is kept";
    EXPECT_TRUE(peer.requests().empty());
    peer.setData(6, 4, 2, "six");
    setBaseUrls({peer.baseUrl()});
    ASSERT_TRUE(within5s([&] { return orderer.count() == 1; }));
    ASSERT_TRUE(within5s([&] { return settled(); }));
    EXPECT_EQ(targets(peer), std::vector<std::string>({"&z=6&t=4_2;"}));
    EXPECT_EQ(orderer.bytes("6_4_2"), "six");
}

TEST_F(HttpTileSourceTest, ANewerBatchOfTheSameZoomReplacesTheQueuedOne) {
    source->setEnabled(true);
    source->orderTile(&orderer, 1, 1, 5);
    source->orderTile(&orderer, 2, 1, 5);
    peer.setData(5, 2, 1, "two");
    setBaseUrls({peer.baseUrl()});
    ASSERT_TRUE(within5s([&] { return orderer.count() == 1; }));
    ASSERT_TRUE(within5s([&] { return settled(); }));
    EXPECT_EQ(targets(peer), std::vector<std::string>({"&z=5&t=2_1;"}));
}

TEST_F(HttpTileSourceTest, OrdersWithoutBaseUrlsDoNotPileUp) {
    source->setEnabled(true);
    for (int i = 0; i < 50; i++)
        source->orderTile(&orderer, i, 1, 5);
    EXPECT_EQ(source->queuedCount(), 1);
}

TEST_F(HttpTileSourceTest, DisabledSourceSendsNothing) {
    setBaseUrls({peer.baseUrl()});
    source->orderTile(&orderer, 1, 1, 5);
    source->onTrigger();
    EXPECT_EQ(source->queuedCount(), 1);
    EXPECT_TRUE(peer.requests().empty());
    peer.setData(5, 1, 1, "one");
    source->setEnabled(true);
    ASSERT_TRUE(within5s([&] { return orderer.count() == 1; }));
}

// Against a server that always cuts its answer, a failed tile orders no parent (no fallback down to zoom 0) and is
// not ordered again before its retry time; then it is.
TEST_F(HttpTileSourceTest, AFailedTileOrdersNoParentsAndWaitsForItsRetryTime) {
    plat::TestClock::set(1000000, 1000000);
    std::string red = TileServerPeer::fixture("red.jpg");
    peer.setData(5, 12, 7, red);
    peer.setCutBody("/tiles", static_cast<int>(red.size()) / 2);
    source->setEnabled(true);
    setBaseUrls({peer.baseUrl()});
    source->orderTile(&orderer, 12, 7, 5);
    ASSERT_TRUE(within5s([&] { return peer.requests().size() == 1 && settled(); }));
    EXPECT_EQ(source->waitingCount(), 0) << "no fallback request for the parent";
    // Every view update orders it again: nothing goes out until its retry time.
    plat::TestClock::advance(HttpTileSource::FAILED_RETRY_MS - 1);
    source->orderTile(&orderer, 12, 7, 5);
    source->onTrigger();
    EXPECT_EQ(source->queuedCount(), 0);
    plat::TestClock::advance(1);
    source->orderTile(&orderer, 12, 7, 5);
    ASSERT_TRUE(within5s([&] { return peer.requests().size() == 2 && settled(); }));
    EXPECT_EQ(targets(peer), std::vector<std::string>({"&z=5&t=12_7;", "&z=5&t=12_7;"}));
    EXPECT_EQ(orderer.count(), 0u);
}

// A server that trickles a tile's bytes, each well within the read time-out, holds the worker no longer than the
// exchange time-out (the default, on the test clock): the tile is a failed one.
TEST_F(HttpTileSourceTest, ATricklingServerHoldsTheWorkerNoLongerThanTheExchangeTimeout) {
    plat::TestClock::set(1000000, 1000000);
    HttpPeer trickling([](const std::string&) {
        return "HTTP/1.0 200 OK\r\nX-tile0: x1y1z5i1o0l2000\r\nContent-Length: 2000\r\n\r\n" +
               tiletest::gifBytes(std::string(1994, 't'));
    });
    trickling.trickle(20, HttpPeer::HEAD);
    source->setEnabled(true);
    setBaseUrls({"http://127.0.0.1:" + std::to_string(trickling.port()) + "/tiles?m=a&s=b&l=c"});
    source->orderTile(&orderer, 1, 1, 5);
    {
        TestClockDriver driver(1000, 5);
        ASSERT_TRUE(within5s([&] { return countOf(logText(), "Tile cut short: 5_1_1") == 1 && settled(); }));
    }
    trickling.release();
    EXPECT_EQ(orderer.count(), 0u);
}

// A chunked answer (as a proxy may send to a client that asked in HTTP/1.0) is refused: no tile, chunk header and
// all, reaches anybody.
TEST_F(HttpTileSourceTest, AnAnswerInATransferCodingBringsNoTile) {
    std::string red = TileServerPeer::fixture("red.jpg");
    std::string hex;
    for (size_t n = red.size(); n; n /= 16)
        hex.insert(hex.begin(), "0123456789abcdef"[n % 16]);
    peer.setRawAnswer("/tiles", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nX-tile0: x1y1z5i1o0l" +
                                    std::to_string(red.size()) + "\r\n\r\n" + hex + "\r\n" + red + "\r\n0\r\n\r\n");
    source->setEnabled(true);
    setBaseUrls({peer.baseUrl()});
    source->orderTile(&orderer, 1, 1, 5);
    ASSERT_TRUE(within5s([&] { return countOf(logText(), "(2)Connection failed") == 1 && settled(); }));
    EXPECT_EQ(orderer.count(), 0u);
    EXPECT_NE(logText().find("transfer coding not supported: chunked"), std::string::npos);
}

// Bytes that are no image (an error page, say) are handed to the orderer; when it refuses them, as the memory
// cache does, the tile waits for its retry time instead of being asked for at once again.
TEST_F(HttpTileSourceTest, BytesTheMemoryCacheRefusesAreNotOrderedAgainAtOnce) {
    plat::TestClock::set(1000000, 1000000);
    peer.setData(7, 40, 20, "<html>busy</html>");
    tiletest::FlagListener service;
    MemoryTileCache cache(&service);
    cache.addSource(source.get());
    source->setEnabled(true);
    setBaseUrls({peer.baseUrl()});
    delete cache.getTilesInArea(nullptr, 40, 20, 41, 21, 7);
    ASSERT_TRUE(within5s([&] { return peer.requests().size() == 1 && settled(); }));
    EXPECT_EQ(cache.tileCount(), 0);
    EXPECT_NE(logText().find("Tile is no image: 7_40_20"), std::string::npos);
    delete cache.getTilesInArea(nullptr, 40, 20, 41, 21, 7);
    source->onTrigger();
    EXPECT_EQ(source->queuedCount(), 0);
    EXPECT_EQ(peer.requests().size(), 1u);
    // The source stops before the cache it delivers to goes.
    source.reset();
}

TEST_F(HttpTileSourceTest, ATileThatStaysNotReadyIsAskedForFiveTimesInAll) {
    plat::TestClock::set(1000000, 1000000);
    peer.setNotReady(5, 1, 1, 3000);
    source->setEnabled(true);
    setBaseUrls({peer.baseUrl()});
    source->orderTile(&orderer, 1, 1, 5);
    ASSERT_TRUE(within5s([&] { return peer.sendsOf(5, 1, 1) == 1 && settled() && source->waitingCount() == 1; }));
    for (int n = 2; n <= 5; n++) {
        // Not yet due at an age of exactly the delay.
        plat::TestClock::advance(3000);
        source->onTrigger();
        plat::TestClock::advance(1);
        source->onTrigger();
        ASSERT_TRUE(within5s([&] { return peer.sendsOf(5, 1, 1) == n && settled() && source->waitingCount() == 1; }))
            << "send " << n;
        auto requests = peer.requests();
        EXPECT_EQ(requests[n - 1].tick - requests[n - 2].tick, 3001u) << "send " << n;
        EXPECT_EQ(requests[n - 1].zoom, 5);
    }
    // The retry request with count 5 is dropped unsent.
    plat::TestClock::advance(3001);
    source->onTrigger();
    ASSERT_TRUE(within5s([&] { return source->waitingCount() == 0 && settled(); }));
    EXPECT_EQ(peer.sendsOf(5, 1, 1), 5);
    EXPECT_EQ(orderer.count(), 0u);
}

TEST_F(HttpTileSourceTest, NoTileOrdersTheParentsInFallbackRequests) {
    struct Row {
        const char* name;
        std::vector<std::pair<int, int>> tiles;
        int zoom;
        std::vector<std::string> targets;
    } rows[] = {
        {"down to zoom 0",
         {{3, 1}},
         2,
         {"&z=2&t=3_1;", "&z=1_-1&t=1_0;", "&z=0_-2&t=0_0;"}},
        {"two children share one parent entry",
         {{12, 7}, {13, 7}},
         5,
         {"&z=5&t=12_7;13_7;", "&z=4_2&t=6_3;", "&z=3_1&t=3_1;", "&z=2_0&t=1_0;", "&z=1_-1&t=0_0;", "&z=0_-2&t=0_0;"}},
    };
    source->setEnabled(true);
    for (const Row& row : rows) {
        TileServerPeer fresh;
        setBaseUrls({fresh.baseUrl()});
        Orderer wanting;
        std::vector<std::unique_ptr<TileKey>> keys;
        std::vector<TileKey*> list;
        for (const auto& t : row.tiles) {
            keys.emplace_back(new TileKey(t.first, t.second, row.zoom));
            list.push_back(keys.back().get());
        }
        list.push_back(nullptr);
        source->orderTiles(&wanting, list.data());
        ASSERT_TRUE(within5s([&] { return fresh.requests().size() == row.targets.size() && settled() &&
                                          source->waitingCount() == 0; }))
            << row.name;
        EXPECT_EQ(targets(fresh), row.targets) << row.name;
    }
}

TEST_F(HttpTileSourceTest, FallsThroughTheBaseUrlsInOrder) {
    peer.setData(5, 1, 1, "one");
    peer.setStatus("/fail", 500);
    source->setEnabled(true);
    setBaseUrls({TileServerPeer::refusedBaseUrl(), peer.baseUrl("/fail"), peer.baseUrl("/tiles")});
    source->orderTile(&orderer, 1, 1, 5);
    ASSERT_TRUE(within5s([&] { return orderer.count() == 1; }));
    auto requests = peer.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/fail");
    EXPECT_EQ(requests[1].path, "/tiles");
    EXPECT_EQ(countOf(logText(), "Connection failed"), 2u);
    EXPECT_EQ(countOf(logText(), "(2)Connection failed"), 0u);
}

TEST_F(HttpTileSourceTest, ASilentServerIsLeftAfterTheReadTimeOutForTheNextBaseUrl) {
    // The peer serves one exchange at a time: the silent server is a second one.
    TileServerPeer silent;
    silent.setStall("/tiles", true);
    peer.setData(5, 1, 1, "one");
    source->setTimeouts(1000, 200);
    source->setEnabled(true);
    setBaseUrls({silent.baseUrl(), peer.baseUrl()});
    source->orderTile(&orderer, 1, 1, 5);
    ASSERT_TRUE(within5s([&] { return orderer.bytes("5_1_1") == "one"; })) << "the silent server held the worker";
    EXPECT_EQ(countOf(logText(), "Connection failed"), 1u);
    silent.releaseStall();
}

TEST_F(HttpTileSourceTest, TriesAtMostFourBaseUrlsThenDropsTheRequest) {
    peer.setData(5, 1, 1, "one");
    for (const char* p : {"/a", "/b", "/c", "/d"})
        peer.setStatus(p, 503);
    source->setEnabled(true);
    setBaseUrls({peer.baseUrl("/a"), peer.baseUrl("/b"), peer.baseUrl("/c"), peer.baseUrl("/d"), peer.baseUrl()});
    source->orderTile(&orderer, 1, 1, 5);
    ASSERT_TRUE(within5s([&] { return countOf(logText(), "(2)Connection failed") == 1 && settled(); }));
    EXPECT_EQ(peer.requests().size(), 4u);
    EXPECT_EQ(orderer.count(), 0u);
}

TEST_F(HttpTileSourceTest, APreferredBaseUrlIsTriedAlone) {
    peer.setData(5, 1, 1, "one");
    source->setEnabled(true);
    source->setPreferredIndex(1);
    setBaseUrls({peer.baseUrl("/a"), peer.baseUrl("/b")});
    source->orderTile(&orderer, 1, 1, 5);
    ASSERT_TRUE(within5s([&] { return orderer.count() == 1; }));
    ASSERT_EQ(peer.requests().size(), 1u);
    EXPECT_EQ(peer.requests()[0].path, "/b");
}

TEST_F(HttpTileSourceTest, ATileInASentRequestIsNotOrderedAgainButAnotherEntryIs) {
    peer.setData(5, 11, 2, "eleven");
    peer.setData(5, 1, 2, "one");
    peer.setStall("/tiles", true);
    source->setEnabled(true);
    setBaseUrls({peer.baseUrl()});
    source->orderTile(&orderer, 11, 2, 5);
    ASSERT_TRUE(within5s([&] { return peer.stalling(); }));
    source->orderTile(&orderer, 11, 2, 5);
    EXPECT_EQ(source->queuedCount(), 0);
    source->orderTile(&orderer, 1, 2, 5);
    EXPECT_EQ(source->queuedCount(), 1) << "1_2; is not the entry 11_2;";
    peer.releaseStall();
    ASSERT_TRUE(within5s([&] { return orderer.count() == 2; }));
    EXPECT_EQ(targets(peer), std::vector<std::string>({"&z=5&t=11_2;", "&z=5&t=1_2;"}));
}

TEST_F(HttpTileSourceTest, DisablingDuringAStalledSendEndsItAndDropsTheWork) {
    peer.setStall("/tiles", true);
    source->setEnabled(true);
    setBaseUrls({peer.baseUrl()});
    source->orderTile(&orderer, 1, 1, 5);
    ASSERT_TRUE(within5s([&] { return peer.stalling(); }));
    source->orderTile(&orderer, 2, 1, 5);
    source->setEnabled(false);
    EXPECT_EQ(source->queuedCount(), 0);
    ASSERT_TRUE(within5s([&] { return source->sentCount() == 0; })) << "the aborted send ends";
    EXPECT_EQ(orderer.count(), 0u);
    // Enabled again, the source sends new orders with a new worker.
    peer.releaseStall();
    peer.setData(5, 3, 1, "three");
    source->setEnabled(true);
    source->orderTile(&orderer, 3, 1, 5);
    ASSERT_TRUE(within5s([&] { return orderer.bytes("5_3_1") == "three"; }));
}

TEST_F(HttpTileSourceTest, DestroyingDuringAStalledSendStopsTheWorker) {
    peer.setStall("/tiles", true);
    source->setEnabled(true);
    setBaseUrls({peer.baseUrl()});
    source->orderTile(&orderer, 1, 1, 5);
    ASSERT_TRUE(within5s([&] { return peer.stalling(); }));
    source.reset();
    EXPECT_EQ(countOf(logText(), "did not stop"), 0u);
    EXPECT_EQ(orderer.count(), 0u);
}

// An orderer that does not return holds the worker past the stop wait of the source being deleted. Once let go the
// worker touches nothing of the deleted source, tells nobody of the rest of the answer, and ends, freeing what it
// alone still held (the sanitizers see both).
TEST_F(HttpTileSourceTest, AWorkerHeldPastTheStopWaitEndsAloneOnceTheSourceIsGone) {
    peer.setData(5, 1, 1, "one");
    peer.setData(5, 2, 1, "two");
    HeldOrderer held;
    source->setEnabled(true);
    setBaseUrls({peer.baseUrl()});
    source->orderTilesInArea(&held, 1, 1, 3, 2, 5);
    ASSERT_TRUE(held.entered());
    source.reset();
    EXPECT_EQ(countOf(logText(), "HttpTileSource: worker did not stop: HttpSourceThread: 1"), 1u);
    held.open();
    ASSERT_TRUE(within5s([] { return runningThreadsNamed("HttpSourceThread: 1") == 0; }));
    EXPECT_EQ(held.arrivalCount(), 1);
}

TEST_F(HttpTileSourceTest, AnUndecodableBlobStillArrivesAsBytes) {
    // Decoding is the painter's business: the source hands on what the server sent.
    std::string blob = TileServerPeer::fixture("blob.bin");
    peer.setData(5, 1, 1, blob);
    source->setEnabled(true);
    setBaseUrls({peer.baseUrl()});
    source->orderTile(&orderer, 1, 1, 5);
    ASSERT_TRUE(within5s([&] { return orderer.count() == 1; }));
    EXPECT_EQ(orderer.bytes("5_1_1"), blob);
}

TEST_F(HttpTileSourceTest, TheMemoryCacheOrdersWhatItMissesAndStoresWhatArrives) {
    std::string red = TileServerPeer::fixture("red.jpg");
    std::string gif = TileServerPeer::fixture("blue.gif");
    peer.setData(7, 40, 20, red, "Sample Maps");
    peer.setData(7, 41, 20, gif);
    tiletest::FlagListener service;
    MemoryTileCache cache(&service);
    cache.addSource(source.get());
    source->setEnabled(true);
    setBaseUrls({peer.baseUrl()});
    TileSet* first = cache.getTilesInArea(nullptr, 40, 20, 42, 21, 7);
    delete first;
    ASSERT_TRUE(within5s([&] { return cache.tileCount() == 2; }));
    EXPECT_GE(service.arrived.load(), 2);
    TileSet* second = cache.getTilesInArea(nullptr, 40, 20, 42, 21, 7);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->tileCount(), 2);
    EXPECT_EQ(second->missingCount(), 0);
    Tile* t = second->tiles()[0];
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(t->getData()), t->getDataLength()),
              t->getX() == 40 ? red : gif);
    delete second;
    ASSERT_TRUE(within5s([&] { return settled(); }));
    EXPECT_EQ(targets(peer), std::vector<std::string>({"&z=7&t=40_20;41_20;"}));
    // The source stops before the cache it delivers to goes.
    source.reset();
}

// A worker whose thread cannot be made stays idle, so the next kick starts it; it was taken for running, and the
// source sent nothing any more.
TEST_F(HttpTileSourceTest, AWorkerWhoseThreadCannotBeMadeIsStartedByTheNextKick) {
    peer.setData(5, 1, 1, "one");
    source->setEnabled(true);
    setBaseUrls({peer.baseUrl()});
    plat::failNextThreadCreation(11);
    source->orderTile(&orderer, 1, 1, 5);
    EXPECT_EQ(1, source->queuedCount());
    EXPECT_TRUE(peer.requests().empty());
    source->onTrigger();
    ASSERT_TRUE(within5s([&] { return orderer.count() == 1; }));
    EXPECT_EQ("one", orderer.bytes("5_1_1"));
}
