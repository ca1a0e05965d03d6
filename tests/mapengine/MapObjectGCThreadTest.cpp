// test-labels: threads
// Pool trimming on the "MAPGC" thread while layers are updated and read, and a map destroyed while it trims.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "mapengine/MapObjectGCThread.h"
#include "mapengine/VLKObject.h"
#include "mapengine/VLKObjectCursor.h"
#include "mapengine/VLKPLayer.h"
#include "mapengine/VLKPMap.h"
#include "mbase/GlobalContext.h"
#include "mbase/MemoryManager.h"
#include "platform/os/Clock.h"
#include "support/TestClockDriver.h"
#include "support/Within.h"
#include "support/LoggedRuntimeTest.h"
#include "MapTestData.h"

using namespace maptest;

namespace {

using Points = std::vector<std::pair<int, int>>;

MapShape roadsOnly() {
    MapShape m;
    m.layers = {{"roads", 5000, 2, {MGenericDescriptor::INT, MGenericDescriptor::STRING}}};
    return m;
}

std::string attributes(int id) {
    std::string a;
    put32(a, id * 7);
    putString(a, "road " + std::to_string(id));
    return a;
}

// Round r of id moves the road so that its box (and often its cell) changes.
Points road(int id, int r) {
    int x = (id * 37 + r * 611) % 4000, y = (id * 53 + r * 97) % 4000;
    return {{x, y}, {x + 10 + r % 7, y + 5}, {x + 3, y + 20 + id % 9}};
}

class MapGCTest : public LoggedRuntimeTest {
protected:
    void load(VLKPMap* map) {
        Reader r(mapInfo(roadsOnly()));
        Exception* err = nullptr;
        map->readMapInfo(&r.io, err);
        ASSERT_EQ(err, nullptr);
    }
    // 3000 roads of round, then every other one moved: each chunk keeps holes for the thread to squeeze out.
    static void addRoadsWithHoles(VLKPMap* map, int round) {
        std::vector<std::string> added;
        for (int id = 1; id <= 3000; ++id)
            added.push_back(lineRecord(id, road(id, round), attributes(id)));
        Lists lists(added, {});
        map->updateLayer(lists.lists, 0);
        std::vector<std::string> moved;
        for (int id = 1; id <= 3000; id += 2)
            moved.push_back(lineRecord(id, road(id, round + 1), attributes(id)));
        Lists again(moved, {});
        map->updateLayer(again.lists, 0);
    }
};

TEST_F(MapGCTest, CompactionKeepsEveryObjectWhileReadersAndWritersRun) {
    VLKPMap* map = VLKPMap::create();
    load(map);
    map->setPoolChunkSize(4096);
    const int ids = 400, rounds = 30;
    std::atomic<bool> done{false};
    std::atomic<int> badReads{0}, walks{0}, round{0};
    int starts = 0;

    std::thread writer([&] {
        for (int r = 0; r < rounds; ++r) {
            std::vector<std::string> added;
            for (int id = 1; id <= ids; ++id)
                added.push_back(lineRecord(id, road(id, r), attributes(id)));
            Lists lists(added, {});
            map->updateLayer(lists.lists, 0);
            // Changes read their base objects from the store while the pool may be compacted.
            std::vector<std::string> changed;
            for (int id = 1; id <= ids; id += 7)
                changed.push_back(lineChange(id, road(id, r)));
            Lists changes({}, changed);
            map->updateLayer(changes.lists, 0);
            if (r % 10 == 9) {
                map->clearLayers(nullptr, 0);
                Lists again(added, {});
                map->updateLayer(again.lists, 0);
            }
            // As the data controllers do after a change.
            map->startGC();
            ++starts;
            ++round;
        }
        done = true;
    });
    // The canvas's way of reading: mapLock for a whole pass, records checked against their attributes.
    std::thread reader([&] {
        VLKObjectCursor* cursor = map->createCursor();
        String name;
        int seenRound = -1, passes = 0;
        while (!done) {
            // A few passes per round of the writer, so that the lock is not held all the time.
            if (round == seenRound && passes >= 3) {
                std::this_thread::yield();
                continue;
            }
            if (round != seenRound) {
                seenRound = round;
                passes = 0;
            }
            ++passes;
            map->mapLock.lock();
            cursor->init(map->layers[0], nullptr, 0, 0);
            while (VLKObject* o = cursor->next()) {
                o->getString(1, name);
                if (o->getInt(0) != o->id * 7 || name.length() < 6)
                    ++badReads;
            }
            map->mapLock.unlock();
            ++walks;
        }
        delete cursor;
    });
    writer.join();
    reader.join();
    map->startGC();
    map->gcThread->join(-1);

    EXPECT_EQ(badReads, 0);
    EXPECT_GT(walks, 0);
    EXPECT_GT(starts, 0);
    // After trimming at most one chunk's worth is free, and every road is where its last round put it.
    int64_t freeBytes = 0;
    map->getPoolSize(&freeBytes);
    EXPECT_LE(freeBytes, 4096);
    std::set<int> seen;
    VLKObjectCursor* cursor = map->createCursor();
    cursor->init(map->layers[0], nullptr, 0, 0);
    while (VLKObject* o = cursor->next()) {
        EXPECT_TRUE(seen.insert(o->id).second);
        Points expected = road(o->id, rounds - 1);
        EXPECT_EQ(o->x, std::min({expected[0].first, expected[1].first, expected[2].first})) << o->id;
    }
    delete cursor;
    EXPECT_EQ(seen.size(), static_cast<size_t>(ids));
    delete map;
}

// Before the mend the map freed its pool and locks while its trimming thread still compacted them.
// A pool smaller than 32 chunks is squeezed until a thirty-second of it is free at most, not a whole chunk.
TEST_F(MapGCTest, ASmallPoolIsSqueezedToAThirtySecondOfItFree) {
    VLKPMap* map = VLKPMap::create();
    load(map);
    addRoadsWithHoles(map, 0);
    int64_t freeBytes = 0;
    int64_t size = map->getPoolSize(&freeBytes);
    ASSERT_LT(size, 32 * int64_t(VLKPMap::POOL_CHUNK));
    ASSERT_GT(freeBytes, size / MapObjectGCThread::FREE_SHARE);
    map->startGC();
    ASSERT_TRUE(map->gcThread->join(5000));
    size = map->getPoolSize(&freeBytes);
    EXPECT_LE(freeBytes, size / MapObjectGCThread::FREE_SHARE);
    delete map;
}

TEST_F(MapGCTest, DestroyingTheMapStopsItsTrimmingThreadFirst) {
    for (int round = 0; round < 5; ++round) {
        VLKPMap* map = VLKPMap::create();
        load(map);
        map->setPoolChunkSize(4096);
        addRoadsWithHoles(map, round);
        int64_t freeBytes = 0;
        map->getPoolSize(&freeBytes);
        ASSERT_GT(freeBytes, 4096);
        map->startGC();
        delete map;
    }
}

TEST_F(MapGCTest, StartingAgainWhileTrimmingRunsDoesNothing) {
    VLKPMap* map = VLKPMap::create();
    load(map);
    map->mapLock.lock();  // holds the thread in its first round
    map->startGC();
    MapObjectGCThread* first = map->gcThread;
    map->startGC();
    EXPECT_EQ(map->gcThread, first);
    map->mapLock.unlock();
    first->join(-1);
    EXPECT_TRUE(first->isStopRequested());
    // A thread that ended by itself is replaced by a new one.
    map->startGC();
    EXPECT_NE(map->gcThread, nullptr);
    map->gcThread->join(-1);
    delete map;
}

// Before the mend a start waited without limit for a thread that had asked for its end but could not leave (here
// the lock of the process thread table is held, as by a thread stuck in a log write): it hung.
TEST_F(MapGCTest, AStartGivesUpOnAThreadThatDoesNotEnd) {
    VLKPMap* map = VLKPMap::create();
    load(map);
    plat::TestClock::set(1700000000000LL, 1000000);
    GlobalContext* global = GlobalContext::getInstance();
    global->globalLock.lock();
    map->startGC();  // nothing to trim: the first round asks for the end
    MapObjectGCThread* held = map->gcThread;
    ASSERT_TRUE(within5s([&] { return held->isStopRequested(); }));
    // The wait runs on the clock the test drives.
    {
        TestClockDriver clock(100, 1);
        map->startGC();
    }
    global->globalLock.unlock();
    EXPECT_EQ(map->gcThread, held);
    EXPECT_NE(logText().find("VLKPMap: the trimming thread did not end; none started"), std::string::npos);
    plat::TestClock::clear();
    EXPECT_TRUE(held->join(5000));
    // Once it has ended a start replaces it without giving up (the new object may take the old one's address).
    map->startGC();
    ASSERT_NE(map->gcThread, nullptr);
    EXPECT_TRUE(map->gcThread->join(5000));
    const std::string log = logText();
    const std::string gaveUp = "VLKPMap: the trimming thread did not end";
    EXPECT_EQ(log.find(gaveUp), log.rfind(gaveUp));
    delete map;
}

}  // namespace
