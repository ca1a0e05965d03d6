// test-labels: threads
// The "PMIO" thread: stored maps load in passes, coarse detail first; queued commits of one map make one commit.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "CrashMedium.h"
#include "MapTestData.h"
#include "mapengine/PMIOThread.h"
#include "mapengine/PersistentObjectStore.h"
#include "mapengine/PersistentPMap.h"
#include "mapengine/StoreFileSet.h"
#include "mapengine/StoreMedium.h"
#include "mapengine/VLKObjectCursor.h"
#include "mapengine/VLKPLayer.h"
#include "mutil/Listener.h"
#include "mutil/Request.h"
#include "mutil/UtilContext.h"
#include "protocol/MapAreaRequest.h"
#include "support/LoggedRuntimeTest.h"

using namespace maptest;

namespace {

// After each load pass (code 0 with layer -1): the objects of layer 0 then in memory.
class PassRecorder : public Listener {
public:
    explicit PassRecorder(PersistentPMap* map) : map(map) {}
    int notification(ListenerSupport*, MWORD w1, MWORD, MWORD, MWORD w4, MWORD, MWORD) override {
        if (w1 != 0 || static_cast<int>(w4) != -1)
            return 0;
        map->storeLock.lock();
        int loaded = map->getStore()->getObjectCount(0);
        map->storeLock.unlock();
        std::lock_guard<std::mutex> hold(lock);
        passes.push_back(loaded);
        return 0;
    }
    PersistentPMap* map;
    std::mutex lock;
    std::vector<int> passes;
};

class PMIOThreadTest : public LoggedRuntimeTest {
protected:
    void startPackages() override {
        UtilContext::create();
        StoreMedium::setCurrent(&medium);
        StoreFileSet::setCommitWait(0);
        PMIOThread::setGatherPause(0);
    }
    void stopPackages() override {
        delete map;
        StoreMedium::setCurrent(nullptr);
        StoreFileSet::setCommitWait(200);
        PMIOThread::setGatherPause(50);
        UtilContext::destroy();
    }
    void feedNewMap() {
        map = new PersistentPMap;
        map->storeName = "m";
        MapShape m;
        m.rasterWidth = m.rasterHeight = 65536;
        m.layers = {{"pois", 5000, 1, {}}};
        Reader r(mapInfo(m));
        Exception* err = nullptr;
        map->readMapInfo(&r.io, err);
        ASSERT_EQ(err, nullptr);
    }
    void addPoints(int from, int to) {
        std::vector<std::string> records;
        for (int id = from; id < to; ++id)
            records.push_back(pointRecord(id, id * 7919 % 65536, id * 104729 % 65536));
        Lists lists(records, {});
        map->updateLayer(lists.lists, 0);
    }
    // A load of the whole map whose layer 0 asks for cells down to levels x metresPerPixel.
    Request* queueLoad(PMIOThread& pmio, int levels, int metresPerPixel) {
        MapAreaRequest* area = new MapAreaRequest(map);
        area->width = 65536;
        area->height = 65536;
        area->wanted[0] = 1;
        area->levels[0] = levels;
        area->metresPerPixel = metresPerPixel;
        Request* request = new Request;
        pmio.load(area, request);
        area->release();
        return request;
    }

    CrashMedium medium;
    PersistentPMap* map = nullptr;
};

TEST_F(PMIOThreadTest, AStoredMapLoadsInPassesCoarseDetailFirst) {
    feedNewMap();
    addPoints(1, 3000);
    map->commit();
    ASSERT_EQ(map->getStoreError(), nullptr);
    delete map;
    map = new PersistentPMap;
    ASSERT_TRUE(map->openStore("m"));
    PassRecorder recorder(map);
    map->setListener(&recorder, true);
    {
        PMIOThread pmio;
        Request* request = queueLoad(pmio, 1, 1);
        ASSERT_TRUE(request->waitProcessed(20000));
        EXPECT_EQ(request->status, 0);
        request->release();
    }
    map->setListener(&recorder, false);
    // 65536, 16384, ... down to 1: a pass per tree level at least, each loading more, the last everything.
    ASSERT_GE(recorder.passes.size(), 3u);
    EXPECT_TRUE(std::is_sorted(recorder.passes.begin(), recorder.passes.end()));
    EXPECT_LT(recorder.passes.front(), recorder.passes.back());
    EXPECT_EQ(recorder.passes.back(), 2999);
}

TEST_F(PMIOThreadTest, ALoadAskingForNoFinerDetailThanTheRasterIsOnePass) {
    feedNewMap();
    addPoints(1, 100);
    map->commit();
    PassRecorder recorder(map);
    map->setListener(&recorder, true);
    {
        PMIOThread pmio;
        Request* request = queueLoad(pmio, 1, 1 << 20);
        ASSERT_TRUE(request->waitProcessed(20000));
        request->release();
    }
    map->setListener(&recorder, false);
    EXPECT_EQ(recorder.passes.size(), 1u);
}

TEST_F(PMIOThreadTest, CommitCommandsQueuedTogetherMakeOneCommit) {
    feedNewMap();
    addPoints(1, 50);
    long before = medium.syncs;
    map->commit();
    long oneCommit = medium.syncs - before;
    ASSERT_GT(oneCommit, 0);
    addPoints(50, 100);

    PMIOThread pmio;
    Request* requests[3];
    // Held store lock: the thread waits in the load while three commit requests are processed.
    map->storeLock.lock();
    Request* load = queueLoad(pmio, 1, 1 << 20);
    for (int i = 0; i < 3; ++i) {
        requests[i] = new Request;
        requests[i]->userData[0] = reinterpret_cast<MWORD>(map);
        if (i == 1)
            pmio.watchRequest(requests[i]);
        else
            pmio.addRequest(requests[i]);
    }
    EXPECT_EQ(pmio.getPendingCommits(), 2);
    before = medium.syncs;
    for (Request* r : requests)
        r->setProcessed(0, nullptr);
    map->storeLock.unlock();
    // A load queued behind the commits is served after them.
    Request* after = queueLoad(pmio, 1, 1 << 20);
    ASSERT_TRUE(after->waitProcessed(20000));
    EXPECT_EQ(medium.syncs - before, oneCommit);
    EXPECT_EQ(pmio.getPendingCommits(), 0);
    for (Request* r : requests)
        r->release();
    load->release();
    after->release();
}

// No commit comes for a failed request: were it still counted, the store would never be compacted or trimmed again.
TEST_F(PMIOThreadTest, AFailedRequestIsNotCommittedAndNoLongerCounted) {
    feedNewMap();
    addPoints(1, 20);
    PMIOThread pmio;
    Request* request = new Request;
    request->userData[0] = reinterpret_cast<MWORD>(map);
    pmio.addRequest(request);
    long before = medium.syncs;
    request->setProcessed(-1, nullptr);
    Request* after = queueLoad(pmio, 1, 1 << 20);
    ASSERT_TRUE(after->waitProcessed(20000));
    EXPECT_EQ(medium.syncs, before);
    EXPECT_EQ(pmio.getPendingCommits(), 0);
    request->release();
    after->release();
}

// A panel may end its store thread while a map request is still out (a close the service never answered): the
// request must neither call the ended thread when it is processed nor keep the reference the thread took on it.
TEST_F(PMIOThreadTest, ARequestProcessedAfterTheThreadEndedNoLongerReachesIt) {
    feedNewMap();
    addPoints(1, 20);
    Request* watched = new Request;
    Request* counted = new Request;
    PMIOThread* pmio = new PMIOThread;
    for (Request* r : {watched, counted})
        r->userData[0] = reinterpret_cast<MWORD>(map);
    pmio->watchRequest(watched);
    pmio->addRequest(counted);
    delete pmio;
    long before = medium.syncs;
    watched->setProcessed(0, nullptr);
    counted->setProcessed(-1, nullptr);
    EXPECT_EQ(medium.syncs, before);
    // The creator's reference is the last: a reference kept by the ended thread would leak the request.
    watched->release();
    counted->release();
}

// An answer told while the thread goes is taken either by the thread or by its end, never by both: the thread's
// reference is dropped exactly once.
TEST_F(PMIOThreadTest, ARequestAnsweredWhileTheThreadGoesIsLeftExactlyOnce) {
    feedNewMap();
    addPoints(1, 20);
    for (int round = 0; round < 20; ++round) {
        Request* request = new Request;
        request->userData[0] = reinterpret_cast<MWORD>(map);
        PMIOThread* pmio = new PMIOThread;
        pmio->addRequest(request);
        std::thread answer([request, round] { request->setProcessed(round % 2 == 0 ? 0 : -1, nullptr); });
        delete pmio;
        answer.join();
        request->release();
    }
    EXPECT_EQ(map->getStoreError(), nullptr);
}

// A load queued after the thread ended is never served: its waiters learn it when the thread goes, and the
// request may then be freed (an unprocessed request must not be).
TEST_F(PMIOThreadTest, ALoadLeftUnservedIsProcessedAsFailedWhenTheThreadGoes) {
    feedNewMap();
    PMIOThread* pmio = new PMIOThread;
    ASSERT_TRUE(pmio->stop(5000));
    Request* late = queueLoad(*pmio, 1, 1 << 20);
    delete pmio;
    ASSERT_TRUE(late->isProcessed());
    EXPECT_NE(late->status, 0);
    late->release();
}

TEST_F(PMIOThreadTest, StoppingAnEndedThreadAnswersTrueAtOnce) {
    PMIOThread pmio;
    EXPECT_TRUE(pmio.stop(5000));
    EXPECT_TRUE(pmio.stop(0));
}

TEST_F(PMIOThreadTest, CommitsAndCompactionTogetherLoseNoObject) {
    feedNewMap();
    addPoints(1, 400);
    map->commit();
    PMIOThread pmio;
    std::thread compactor([this] {
        for (int i = 0; i < 6; ++i)
            map->compact(3000);
    });
    for (int round = 0; round < 6; ++round) {
        addPoints(400 + round * 50, 450 + round * 50);
        Request* r = new Request;
        r->userData[0] = reinterpret_cast<MWORD>(map);
        pmio.addRequest(r);
        r->setProcessed(0, nullptr);
        r->release();
    }
    compactor.join();
    Request* after = queueLoad(pmio, 1, 1 << 20);
    ASSERT_TRUE(after->waitProcessed(20000));
    after->release();
    ASSERT_EQ(map->getStoreError(), nullptr);
    EXPECT_EQ(pmio.getPendingCommits(), 0);
    delete map;
    map = new PersistentPMap;
    ASSERT_TRUE(map->openStore("m"));
    EXPECT_EQ(map->getStore()->getStoredLayer(0), map->getStoredBytes(0));
    map->getStore()->queueAreaLookup(0, 0, 65536, 65536, std::vector<int>{0, 0}.data(), 1);
    map->loadQueued();
    EXPECT_EQ(map->getStore()->getObjectCount(0), 699);
}

}  // namespace

namespace {

// Drawing reads the store under the map lock alone; loads and unloads change what it reads.
TEST_F(PMIOThreadTest, DrawingUnderTheMapLockWhileAreasLoadAndUnload) {
    feedNewMap();
    addPoints(1, 1500);
    map->commit();
    std::atomic<bool> done{false};
    std::thread reader([this, &done] {
        while (!done.load()) {
            map->mapLock.lock();
            VLKObjectCursor* cursor = map->createCursor();
            cursor->init(map->layers[0], nullptr, 0, -1);
            while (cursor->next()) {
            }
            delete cursor;
            map->mapLock.unlock();
            // The lock is not fair, and a yield alone starved the loads under a loaded ThreadSanitizer run: back
            // off a moment so the loading thread can take it.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    {
        PMIOThread pmio;
        for (int round = 0; round < 4; ++round) {
            map->clearCache(round % 2 ? 0 : -1);
            Request* request = queueLoad(pmio, 1, 1);
            ASSERT_TRUE(request->waitProcessed(20000));
            request->release();
        }
    }
    done = true;
    reader.join();
    map->mapLock.lock();
    int count = 0;
    VLKObjectCursor* cursor = map->createCursor();
    cursor->init(map->layers[0], nullptr, 0, -1);
    while (cursor->next())
        ++count;
    delete cursor;
    map->mapLock.unlock();
    EXPECT_EQ(count, 1499);
}

}  // namespace
