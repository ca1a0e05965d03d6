// test-labels: threads
// The data controller of a stored map against the scripted map service and a store in memory: areas from the
// service and the device together, trimming of the cache and of the device, compaction.
#include "mapengine/CanvasTestSupport.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mapengine/CrashMedium.h"
#include "mapengine/MapView.h"
#include "mapengine/PMIOThread.h"
#include "mapengine/PersistentPMap.h"
#include "mapengine/StoreFileSet.h"
#include "maplet/MapletClassIds.h"
#include "maplet/PMapDataController.h"
#include "maplet/SessionHolder.h"
#include "mnet/MNET.h"
#include "platform/os/Clock.h"
#include "protocol/MSession.h"
#include "protocol/Session.h"
#include "support/AllLayersPainter.h"
#include "support/MapServiceScript.h"
#include "support/VorlinkPeer.h"
#include "support/Within.h"

using namespace canvastest;
using mapservice::MapServiceScript;
using vorlinkpeer::Peer;
using vorlinkpeer::Transport;

namespace {

// Counts the loads the PMIO thread finished (map event 0 with layer -1).
class LoadCounter : public Listener {
public:
    int notification(ListenerSupport*, MWORD code, MWORD, MWORD, MWORD layer, MWORD, MWORD) override
    {
        if (code == 0 && static_cast<int>(layer) == -1)
            ++loads;
        return 0;
    }
    std::atomic<int> loads{0};
};

// A controller whose memory probe the test sets.
class ProbedController : public PMapDataController {
public:
    using PMapDataController::PMapDataController;
    ~ProbedController() override { detach(); }
    int64_t available = 0;

protected:
    int64_t availableMemory() override { return available; }
};

class PMapDataControllerTest : public CanvasRuntimeTest {
protected:
    void startPackages() override
    {
        CanvasRuntimeTest::startPackages();
        MNET::init();
        StoreMedium::setCurrent(&medium);
        StoreFileSet::setCommitWait(0);
        PMIOThread::setGatherPause(0);
    }
    void stopPackages() override
    {
        StoreMedium::setCurrent(nullptr);
        StoreFileSet::setCommitWait(200);
        PMIOThread::setGatherPause(50);
        MNET::deinit();
        CanvasRuntimeTest::stopPackages();
    }
    void TearDown() override
    {
        holder.close();
        // The entry owns the controller, which leaves its pending requests.
        dropCanvas();
        delete pmio;
        if (map)
            map->setListener(&loads, false);
        CanvasRuntimeTest::TearDown();
        peer.reset();
    }

    // Connects, opens the service's map as a stored map (a fresh store "city") and attaches it to a canvas with a
    // controller of the given limits.
    void openStoredMap(int64_t highMark, int64_t lowMark, int64_t diskHigh, int64_t diskLow, int64_t compactLimit,
                       int64_t memoryLimit = 0, int64_t available = 0)
    {
        peer = std::make_unique<Peer>(Transport::Compressed, service.script());
        Request* connect = nullptr;
        holder.open(String("127.0.0.1"), peer->port(), String("user"), String("pw"), false, nullptr, nullptr,
                    connect);
        ASSERT_TRUE(connect->waitProcessed(5000));
        connect->release();
        pmap = new PersistentPMap();
        pmap->storeName = String("city");
        map = pmap;
        Request* open = nullptr;
        holder.getClient()->openMap(String("city"), open, pmap, 0, nullptr, 0);
        ASSERT_TRUE(open->waitProcessed(5000));
        ASSERT_EQ(0, open->status);
        open->release();
        ASSERT_EQ(nullptr, pmap->getStoreError());
        pmap->setListener(&loads, true);
        painter.map = map;
        pmio = new PMIOThread();
        controller = new ProbedController(&holder, pmio, highMark, lowMark, memoryLimit, diskHigh, diskLow,
                                          compactLimit);
        controller->available = available;
        canvas = new MapCanvas(nullptr);
        canvas->setSize(W, H, 0x7FFFFFFF, 0x7FFFFFFF);
        entry = new MapPainterBase(map, &painter, controller);
        canvas->addMap(entry);
        // The controller learns its entry from a first event that asks for nothing.
        controller->setMode(-1, false);
        std::unique_ptr<MapTransform> view(new MapTransform(canvas));
        controller->notification(canvas, 27, reinterpret_cast<MWORD>(view.get()), reinterpret_cast<MWORD>(entry), 0,
                                 0, 0);
        controller->setMode(0, false);
        whole.reset(new MapTransform(canvas));
    }

    // After the canvas is gone: ends the loading thread, the stored map and the service, for the next row.
    void closeStoredMap()
    {
        delete pmio;
        pmio = nullptr;
        pmap->setListener(&loads, false);
        delete map;
        map = nullptr;
        peer.reset();
    }
    // Schedules the whole map and answers the request's status (-99: not completed within 5 s).
    int scheduleWhole()
    {
        Request* r = new Request();
        controller->scheduleRequests(whole.get(), true, r);
        if (!r->waitProcessed(5000))
            r->setProcessed(-99, nullptr);
        int status = r->status;
        r->release();
        return status;
    }

    int64_t storeInUse()
    {
        pmap->storeLock.lock();
        int64_t n = pmap->storeSize - pmap->storeFreeBytes;
        pmap->storeLock.unlock();
        return n;
    }

    CrashMedium medium;
    MapServiceScript service;
    std::unique_ptr<Peer> peer;
    SessionHolder holder;
    // Every layer, 4 pixels and detail 10 each.
    AllLayersPainter painter{4, 10};
    LoadCounter loads;
    PersistentPMap* pmap = nullptr;
    PMIOThread* pmio = nullptr;
    ProbedController* controller = nullptr;
    std::unique_ptr<MapTransform> whole;
};

TEST_F(PMapDataControllerTest, AnAreaCompletesOnlyAfterTheServiceAndTheDeviceWithTheSumOfTheirStatuses)
{
    for (int status : {0, 110}) {
        SCOPED_TRACE(status);
        openStoredMap(1048576, 524288, 5242880, 2621440, 524288);
        EXPECT_TRUE(controller->instanceof(OID_PMAPDATACONTROLLER));
        EXPECT_TRUE(controller->instanceof(OID_MAPDATACONTROLLER));
        service.areaStatus = status;
        service.holdAreas(true);
        size_t before = service.areas().size();
        int loadsBefore = loads.loads;
        Request* r = new Request();
        controller->scheduleRequests(whole.get(), true, r);
        ASSERT_TRUE(service.waitAreas(before + 1, 5000));
        // The device has answered; the service has not.
        ASSERT_TRUE(within5s([&] { return loads.loads > loadsBefore; }));
        EXPECT_FALSE(r->waitProcessed(100));
        service.answerHeldAreas();
        ASSERT_TRUE(r->waitProcessed(5000));
        EXPECT_EQ(status, r->status);
        r->release();
        service.holdAreas(false);
        holder.close();
        dropCanvas();
        closeStoredMap();
    }
}

TEST_F(PMapDataControllerTest, EveryBandOfATiltedViewIsJoinedAndTheNearestCompletesTheCaller)
{
    openStoredMap(1048576, 524288, 5242880, 2621440, 524288);
    int bands = 0;
    std::unique_ptr<MapView> view(tiltedView(canvas, bands));
    ASSERT_GE(bands, 2);
    controller->setMode(1, false);
    Request* r = new Request();
    controller->scheduleRequests(view.get(), true, r);
    ASSERT_TRUE(r->waitProcessed(5000));
    EXPECT_EQ(0, r->status);
    r->release();
    ASSERT_TRUE(service.waitAreas(bands, 5000));
}

TEST_F(PMapDataControllerTest, AControllerDeletedWhileItsAnswersArriveLeavesNothingBehind)
{
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        openStoredMap(1048576, 524288, 5242880, 2621440, 524288);
        std::vector<Request*> asked;
        for (int i = 0; i < 4; ++i) {
            asked.push_back(new Request());
            controller->scheduleRequests(whole.get(), true, asked.back());
        }
        dropCanvas();
        // Each completes once: with the sum of its halves, or with -1 when the controller went first.
        for (Request* r : asked) {
            EXPECT_TRUE(r->waitProcessed(5000));
            EXPECT_TRUE(r->status == 0 || r->status == -1) << r->status;
            r->release();
        }
        holder.close();
        closeStoredMap();
    }
}

TEST_F(PMapDataControllerTest, WithoutASessionTheStoreStillLoadsAndTheAreaCompletesWithMinusOne)
{
    openStoredMap(1048576, 524288, 5242880, 2621440, 524288);
    holder.close();
    int loadsBefore = loads.loads;
    EXPECT_EQ(-1, scheduleWhole());
    EXPECT_GT(loads.loads, loadsBefore);
    EXPECT_EQ(0u, service.areas().size());
}

TEST_F(PMapDataControllerTest, AControllerDeletedWithAnAreaPendingCompletesTheCallersRequest)
{
    openStoredMap(1048576, 524288, 5242880, 2621440, 524288);
    service.holdAreas(true);
    Request* r = new Request();
    controller->scheduleRequests(whole.get(), true, r);
    ASSERT_TRUE(service.waitAreas(1, 5000));
    dropCanvas();
    ASSERT_TRUE(r->waitProcessed(5000));
    EXPECT_EQ(-1, r->status);
    r->release();
    // The answer that comes later reaches no controller.
    service.answerHeldAreas();
    Request* probe = nullptr;
    holder.getClient()->closeMap(map, probe);
    ASSERT_TRUE(probe->waitProcessed(5000));
    probe->release();
}

// Five layers of 320 lines, 172160 bytes each in memory and in the store (whose files hold them compressed, in
// about 36 KB); benchmarks rank the layers 3, 0, 4, 1, 2.
class StoredLayersTest : public PMapDataControllerTest {
protected:
    void SetUp() override
    {
        PMapDataControllerTest::SetUp();
        plat::TestClock::set(1700000000000LL, 1000000);
        service.layers.clear();
        for (int i = 0; i < 5; ++i)
            service.layers.push_back(mapservice::heavyLayer(u"l" + std::u16string(1, u'0' + i), 320, 250));
    }
    void TearDown() override
    {
        PMapDataControllerTest::TearDown();
        plat::TestClock::clear();
    }
    // Fetches the whole map, waits for its commit and ranks the layers.
    void fill()
    {
        ASSERT_EQ(0, scheduleWhole());
        // The service's answer has the PMIO thread commit the objects to the store files.
        ASSERT_TRUE(within5s([&] { return storeInUse() > 30000; }));
        const double rates[] = {0.2, 0.5, 0.6, 0.1, 0.3};
        for (int i = 0; i < 5; ++i) {
            ASSERT_EQ(172160, map->VLKPMap::getStoredBytes(i));
            map->visitedBytes[i] = static_cast<int>(rates[i] * 172160);
        }
        plat::TestClock::advance(40000);
    }
};

TEST_F(StoredLayersTest, ALargeCacheDropsTheLeastUsedLayersFromMemoryOnly)
{
    // Pool about 960 KB with about 115 KB free: cache about 865 KB; less two layers about 521 KB.
    openStoredMap(500000, 600000, 5242880, 2621440, 0);
    fill();
    int64_t inUse = storeInUse();
    EXPECT_FALSE(controller->trimCache(map));
    std::vector<int64_t> cached, stored;
    for (int i = 0; i < 5; ++i) {
        cached.push_back(map->VLKPMap::getStoredBytes(i));
        stored.push_back(pmap->getStoredBytes(i));
    }
    EXPECT_EQ(std::vector<int64_t>({0, 172160, 172160, 0, 172160}), cached);
    EXPECT_EQ(std::vector<int64_t>(5, 172160), stored);
    EXPECT_EQ(inUse, storeInUse());
    EXPECT_EQ(0u, service.releases().size());
}

TEST_F(StoredLayersTest, ShortMemoryDropsEveryCachedLayer)
{
    openStoredMap(100 * 1048576, 524288, 5242880, 2621440, 0, 5242880, 1048576);
    fill();
    size_t logStart = logText().size();
    EXPECT_FALSE(controller->trimCache(map));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(0, map->VLKPMap::getStoredBytes(i)) << i;
        EXPECT_EQ(172160, pmap->getStoredBytes(i)) << i;
    }
    // The pool also holds bytes that no layer accounts for.
    EXPECT_NE(std::string::npos, logText().find("MAPLET: error clearing map cache. layerIdx=-1", logStart));
    EXPECT_EQ(0u, service.releases().size());
}

TEST_F(StoredLayersTest, AFullDeviceReleasesTheLeastStoredLayersThenCompacts)
{
    openStoredMap(100 * 1048576, 100 * 1048576, 20000, 10000, 1);
    fill();
    int64_t inUse = storeInUse();
    ASSERT_GT(inUse, 20000);
    EXPECT_TRUE(controller->trimCache(map));
    ASSERT_TRUE(service.waitReleases(1, 5000));
    EXPECT_EQ(std::vector<int>({3}), service.releases()[0].layers);
    // The release's commit is counted until it has run; then the layer is gone from the device.
    ASSERT_TRUE(within5s([&] { return pmio->getPendingCommits() == 0; }));
    EXPECT_EQ(0, pmap->getStoredBytes(3));
    EXPECT_EQ(172160, pmap->getStoredBytes(0));
    pmap->storeLock.lock();
    int64_t freeAfterRelease = pmap->storeFreeBytes;
    pmap->storeLock.unlock();
    ASSERT_GT(freeAfterRelease, 1);

    // More than 1 byte free and nothing pending: the store is compacted; the device is still above its mark,
    // and layer 3, which stores nothing now, ranks last.
    plat::TestClock::advance(40000);
    EXPECT_TRUE(controller->trimCache(map));
    pmap->storeLock.lock();
    int64_t freeAfterCompact = pmap->storeFreeBytes;
    pmap->storeLock.unlock();
    EXPECT_LT(freeAfterCompact, freeAfterRelease);
    ASSERT_TRUE(service.waitReleases(2, 5000));
    EXPECT_EQ(std::vector<int>({0}), service.releases()[1].layers);
    ASSERT_TRUE(within5s([&] { return pmio->getPendingCommits() == 0; }));
}

// The overview's controller of the main map has every mark at -1: no limit, so it neither drops layers from memory
// or from the device nor compacts the store.
TEST_F(StoredLayersTest, NegativeMarksDropNothingAndCompactNothing)
{
    openStoredMap(-1, -1, -1, -1, -1, -1, 1048576);
    fill();
    pmap->storeLock.lock();
    const int64_t freeBefore = pmap->storeFreeBytes;
    pmap->storeLock.unlock();
    EXPECT_FALSE(controller->trimCache(map));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(172160, map->VLKPMap::getStoredBytes(i)) << i;
        EXPECT_EQ(172160, pmap->getStoredBytes(i)) << i;
    }
    pmap->storeLock.lock();
    EXPECT_EQ(freeBefore, pmap->storeFreeBytes);
    pmap->storeLock.unlock();
    EXPECT_EQ(0, pmio->getPendingCommits());
    EXPECT_EQ(0u, service.releases().size());
}

TEST_F(StoredLayersTest, NoLayerIsReleasedFromTheDeviceWithoutAUsableSession)
{
    openStoredMap(100 * 1048576, 100 * 1048576, 20000, 10000, 0);
    fill();
    holder.getSession()->stop();
    EXPECT_FALSE(controller->trimCache(map));
    EXPECT_EQ(0, pmio->getPendingCommits());
    EXPECT_EQ(0u, service.releases().size());
}

}  // namespace
