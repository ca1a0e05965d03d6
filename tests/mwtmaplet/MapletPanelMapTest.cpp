// test-labels: threads
// The map panel opening maps against the test service: a live map, a stored map kept in the user folder and the
// same map offline after the service is gone; its painter from the painter files; closing; names and waits that
// must not hurt.
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mapengine/MapPainterBase.h"
#include "mapengine/PMIOThread.h"
#include "mapengine/PointBuffer.h"
#include "mapengine/PersistentPMap.h"
#include "mapengine/VLKObject.h"
#include "mapengine/VLKObjectCursor.h"
#include "mapengine/VLKPLayer.h"
#include "mapengine/VLKPMap.h"
#include "maplet/AutoModeController3D.h"
#include "maplet/MapDataController.h"
#include "maplet/MapletClassIds.h"
#include "maplet/MultiPainter.h"
#include "maplet/ViewAnimator.h"
#include "mbase/System.h"
#include "platform/os/Clock.h"
#include "protocol/MapAreaRequest.h"
#include "protocol/MSession.h"
#include "support/ByteStrings.h"
#include "support/DrawGate.h"
#include "support/MapletPanelFixture.h"
#include "support/TestClockDriver.h"

namespace {

bool exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

class MapletPanelMapTest : public MapletPanelFixture {
protected:
    // The user folder below the device root.
    std::string userFolder() { return root.file("user"); }
    void useUserFolder()
    {
        root.write("user/.keep", "");
        System::setUserDirectory(String(u"\\user\\"));
    }
    // Waits (at most 5 s) until the map holds objects.
    bool waitObjects(VLKPMap* map)
    {
        for (int i = 0; i < 500; ++i) {
            map->storeLock.lock();
            const int64_t bytes = map->getStoredBytes(-1);
            map->storeLock.unlock();
            if (bytes > 0)
                return true;
            pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    MapPainterBase* entry() { return canvas()->getMapEntry(0); }
    // Opens the panel on the served map and waits until the map holds the objects of its first area.
    void showMapWithObjects(VLKPMap*& map, mapservice::AskedArea& area)
    {
        openPanel();
        showServedMap(MapletPanel::MODE_LIVE);
        ASSERT_TRUE(service.waitAreas(1, 5000));
        map = mapPanel->maplet->map;
        ASSERT_TRUE(waitObjects(map));
        area = service.areas()[0];
    }
    // Answers the area again after the panel let go of map; the map, still the protocol's, takes the answer in.
    // Then the panel and the peer go, and the map is freed.
    void lateAnswerFindsTheMap(VLKPMap* map, const mapservice::AskedArea& area)
    {
        map->storeLock.lock();
        const int64_t stored = map->getStoredBytes(-1);
        map->storeLock.unlock();
        peer->answer(service.objectsAnswer(1, area));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        closePanel();
        peer.reset();
        EXPECT_GE(map->getStoredBytes(-1), stored);
        delete map;
    }
    // Objects of a layer of the map that a cursor over the whole raster finds.
    int present(VLKPMap* map, int layer)
    {
        int n = 0;
        Rectangle all(0, 0, map->rasterWidth, map->rasterHeight);
        VLKObjectCursor* cursor = map->createCursor();
        map->mapLock.lock();
        cursor->init(map->layers[layer], &all, 1, 0);
        while (cursor->next())
            ++n;
        map->mapLock.unlock();
        delete cursor;
        return n;
    }
    bool waitPresent(VLKPMap* map, int layer, int n)
    {
        for (int i = 0; i < 500; ++i) {
            if (present(map, layer) >= n)
                return true;
            pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    void TearDown() override
    {
        MapletPanelFixture::TearDown();
        PMIOThread::setGatherPause(50);
    }
};

TEST_F(MapletPanelMapTest, OpensALiveMapAndAsksTheServiceForItsAreas)
{
    openPanel();
    showServedMap(MapletPanel::MODE_LIVE);
    VLKPMap* map = mapPanel->maplet->map;
    ASSERT_NE(nullptr, map);
    EXPECT_FALSE(map->instanceof(PersistentPMap::OID_PERSISTENTPMAP));
    EXPECT_TRUE(map->infoRead);
    EXPECT_EQ(3, map->layerCount);
    EXPECT_EQ(1, service.openCount());
    // The opening carried persistence 0 and undo log size 5.
    std::vector<vorlinkpeer::Frame> frames = peer->frames();
    bool opened = false;
    for (vorlinkpeer::Frame f : frames)
        if (f.id == 20011) {
            opened = true;
            EXPECT_EQ("city_test", f.text);
            EXPECT_EQ(0, f.openValue);
            EXPECT_EQ("5", f.record["MT"].text);
        }
    EXPECT_TRUE(opened);
    // The canvas's entry: the map, its layered painter with its info face, a live data controller.
    ASSERT_NE(nullptr, entry());
    EXPECT_TRUE(entry()->instanceof(OID_MAPLETMAPPAINTER));
    EXPECT_EQ(map, entry()->map);
    EXPECT_EQ(static_cast<Object*>(mapPanel->maplet->painter), entry()->painter);
    EXPECT_TRUE(mapPanel->maplet->painter->instanceof(OID_MULTIPAINTER));
    EXPECT_NE(nullptr, static_cast<MapletMapPainter*>(entry())->infoProvider);
    EXPECT_EQ(nullptr, static_cast<MapletMapPainter*>(entry())->objectHandler);
    ASSERT_NE(nullptr, entry()->controller);
    EXPECT_TRUE(entry()->controller->instanceof(OID_MAPDATACONTROLLER));
    EXPECT_FALSE(entry()->controller->instanceof(OID_PMAPDATACONTROLLER));
    // Drawing the view asked for its area, and the objects came.
    ASSERT_TRUE(service.waitAreas(1, 5000));
    EXPECT_TRUE(waitObjects(map));
    EXPECT_EQ(nullptr, mapPanel->storeThread) << "a live map needs no store thread";
}

TEST_F(MapletPanelMapTest, ALiveMapNeedsASession)
{
    openPanel();
    EXPECT_EQ(-1, open(u"city_test", MapletPanel::MODE_LIVE));
    EXPECT_EQ(-1, open(u"city_test", MapletPanel::MODE_STORED));
    EXPECT_EQ(nullptr, mapPanel->maplet->map);
    size_t first = logText().find("MapletPanel::openMap(): No MCLIENT::MSession");
    ASSERT_NE(std::string::npos, first);
    EXPECT_NE(std::string::npos, logText().find("MapletPanel::openMap(): No MCLIENT::MSession", first + 1));
}

TEST_F(MapletPanelMapTest, APainterIsMadeOnce)
{
    openPanel();
    showServedMap(MapletPanel::MODE_LIVE);
    MapEventListener* painter = mapPanel->maplet->painter;
    EXPECT_TRUE(mapPanel->createPainter(nullptr, nullptr));
    EXPECT_EQ(painter, mapPanel->maplet->painter);
    EXPECT_NE(std::string::npos, logText().find("painter should not be created twice!"));
    MapPainterBase* first = entry();
    EXPECT_TRUE(mapPanel->attachPainter());
    EXPECT_NE(std::string::npos, logText().find("canvas already has a map!"));
    EXPECT_EQ(first, entry());
    EXPECT_EQ(nullptr, canvas()->getMapEntry(1));
}

struct VersionRow {
    const char* name;
    const char* versionLine;
    bool made;
    const char* logged;
};

class MapletPanelVersionTest : public MapletPanelMapTest, public ::testing::WithParamInterface<VersionRow> {};

// The map is of version 3.7: the painter file's "Version" must be 3.
TEST_P(MapletPanelVersionTest, ThePainterFileMustMatchTheMapsVersion)
{
    const VersionRow& row = GetParam();
    openPanel();
    writePainterFiles();
    root.write("app/res/other.prop", std::string(row.versionLine) + "1200=Water|-1|0|0|0|0|-1|1|255|0|Sans|0|10\n");
    startService();
    ASSERT_EQ(0, open(u"city_test", MapletPanel::MODE_LIVE));
    String path(u"res\\other");
    EXPECT_EQ(row.made, mapPanel->createPainter(&path, nullptr));
    EXPECT_EQ(row.made, mapPanel->maplet->painter != nullptr);
    if (row.logged) {
        EXPECT_NE(std::string::npos, logText().find(row.logged)) << logText();
    } else {
        EXPECT_EQ(std::string::npos, logText().find("wrong version"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MapletPanelVersionTest,
    ::testing::Values(VersionRow{"Truncated", "Version=3\n", true, nullptr},
                      VersionRow{"None", "", true, nullptr},
                      VersionRow{"Higher", "Version=4\n", false,
                                 "MapletPanel::openMap properties have wrong version: 4 vs. 3.7"},
                      VersionRow{"Rounded", "Version=3.7\n", true, nullptr}),
    [](const ::testing::TestParamInfo<VersionRow>& info) { return std::string(info.param.name); });

// The service's version number is a real number of any size: one beyond the integers matches no painter file,
// not even one whose version is what converting it to an integer happens to give.
TEST_F(MapletPanelMapTest, AMapVersionBeyondTheIntegersMatchesNoPainterFile)
{
    openPanel();
    writePainterFiles();
    root.write("app/res/other.prop", "Version=-2147483648\n1200=Water|-1|0|0|0|0|-1|1|255|0|Sans|0|10\n");
    service.version = 1e10;
    startService();
    ASSERT_EQ(0, open(u"city_test", MapletPanel::MODE_LIVE));
    String path(u"res\\other");
    EXPECT_FALSE(mapPanel->createPainter(&path, nullptr));
    EXPECT_EQ(nullptr, mapPanel->maplet->painter);
    EXPECT_NE(std::string::npos, logText().find("properties have wrong version: -2147483648 vs. ")) << logText();
}

// A painter file of the same name as a file the application keeps in its cache (here the panel's own skin) comes
// from that cache: the table stays the application's, and the skin keeps reading it.
TEST_F(MapletPanelMapTest, APainterFileTheApplicationHasCachedStaysInItsCache)
{
    openPanel();
    writePainterFiles();
    startService();
    ASSERT_EQ(0, open(u"city_test", MapletPanel::MODE_LIVE));
    String path(u"skins\\test\\mappanel");
    // The panel's skin, cached when the panel was made.
    Properties* skin = app->loadProperties(path, false, false);
    ASSERT_NE(nullptr, skin);
    EXPECT_TRUE(mapPanel->createPainter(&path, nullptr));
    EXPECT_NE(nullptr, mapPanel->maplet->painter);
    ASSERT_EQ(skin, app->loadProperties(path, false, false));
    String* delay = mapPanel->getSkinString(String(u"TTDELAY"));
    ASSERT_NE(nullptr, delay);
    EXPECT_TRUE(delay->equals(u"500"));
}

TEST_F(MapletPanelMapTest, APainterFileThatCannotBeReadIsLogged)
{
    openPanel();
    startService();
    ASSERT_EQ(0, open(u"city_test", MapletPanel::MODE_LIVE));
    EXPECT_FALSE(mapPanel->openPainter(nullptr, nullptr));
    EXPECT_NE(std::string::npos, logText().find("MapletPanel::openMap loading painter properties failed: res\\city"));
    EXPECT_EQ(nullptr, mapPanel->maplet->painter);
    EXPECT_EQ(nullptr, entry());
}

TEST_F(MapletPanelMapTest, ThePainterFilesFollowTheApplicationsParameters)
{
    openPanel();
    writePainterFiles();
    root.write("app/data/town.prop", paintertest::painterPropertyText());
    setParameter(u"res", u"data");
    setParameter(u"pprop", u"town");
    setParameter(u"psym", u"icons");
    startService();
    ASSERT_EQ(0, open(u"city_test", MapletPanel::MODE_LIVE));
    ASSERT_TRUE(mapPanel->createPainter(nullptr, nullptr));
    MultiPainter* painter = static_cast<MultiPainter*>(mapPanel->maplet->painter);
    EXPECT_EQ(std::u16string(u"data\\icons"), std::u16string(painter->symbolPath.c_str()));
    // Without the parameters: the prefix names both.
    String properties(u"res\\city");
    mapPanel->closeMap(nullptr);
    ASSERT_EQ(0, open(u"city_test", MapletPanel::MODE_LIVE));
    app->parameters->setProperty(String(u"psym"), String(u"symcity"));
    ASSERT_TRUE(mapPanel->createPainter(&properties, nullptr));
}

TEST_F(MapletPanelMapTest, TheSkinCanHideLayerNamesInTooltips)
{
    extendSkin("TTDONTSHOWLAYERNAMES=1\n");
    openPanel();
    showServedMap(MapletPanel::MODE_LIVE);
    EXPECT_TRUE(static_cast<MultiPainter*>(mapPanel->maplet->painter)->hideLayerNames);
}

// A map name without a prefix is an error that the panel reports, not a stop of the program.
TEST_F(MapletPanelMapTest, AMapNameWithoutPrefixIsRefused)
{
    openPanel();
    writePainterFiles();
    service.mapName = u"city";
    peer.reset(new vorlinkpeer::Peer(vorlinkpeer::Transport::Compressed, service.script()));
    ASSERT_TRUE(connect(peer->port()));
    ASSERT_EQ(0, open(u"city", MapletPanel::MODE_LIVE));
    EXPECT_FALSE(mapPanel->openPainter(nullptr, nullptr));
    EXPECT_NE(std::string::npos, logText().find("map name without prefix: city"));
    EXPECT_EQ(nullptr, mapPanel->maplet->painter);
}

TEST_F(MapletPanelMapTest, APainterNeedsAnOpenMap)
{
    openPanel();
    EXPECT_FALSE(mapPanel->createPainter(nullptr, nullptr));
    EXPECT_NE(std::string::npos, logText().find("Maplet::openMap for  failed"));
}

TEST_F(MapletPanelMapTest, ClosingTellsTheServiceAndFreesMapAndPainter)
{
    openPanel();
    showServedMap(MapletPanel::MODE_LIVE);
    Request* done = new Request();
    mapPanel->closeMap(done);
    EXPECT_TRUE(done->isProcessed());
    EXPECT_EQ(0, done->status);
    done->release();
    EXPECT_EQ(1, service.closeCount());
    EXPECT_EQ(nullptr, mapPanel->maplet->map);
    EXPECT_EQ(nullptr, mapPanel->maplet->painter);
    EXPECT_EQ(nullptr, entry());
    EXPECT_EQ(0, mapPanel->sessionHolder->getClient()->getOpenMapCount());
    // The same panel opens and paints the map again.
    ASSERT_EQ(0, open(u"city_test", MapletPanel::MODE_LIVE));
    const int64_t before = canvas()->getDrawCount();
    ASSERT_TRUE(mapPanel->openPainter(nullptr, nullptr));
    canvas()->repaint(nullptr);
    EXPECT_TRUE(waitDrawn(before));
    EXPECT_EQ(2, service.openCount());
}

// A view measures with the map it was made for. The close frees the map: no view that the panel keeps may still
// refer to it, and the map opened next is shown, and zoomed, in a view of its own.
TEST_F(MapletPanelMapTest, AMapOpenedAfterACloseIsShownInAViewOfItsOwn)
{
    openPanel();
    showServedMap(MapletPanel::MODE_LIVE);
    const VLKPMap* closed = mapPanel->maplet->map;
    mapPanel->closeMap(nullptr);
    ASSERT_EQ(nullptr, mapPanel->maplet->map);
    MapTransform* left = canvas()->getMapView();
    ASSERT_NE(nullptr, left);
    EXPECT_NE(closed, left->map) << "the canvas's view still measures with the freed map";
    delete left;
    mapPanel->maplet->lock.lock();
    const bool copyOfClosed = mapPanel->maplet->view && mapPanel->maplet->view->map == closed;
    mapPanel->maplet->lock.unlock();
    EXPECT_FALSE(copyOfClosed) << "the maplet's copy of the drawn view still measures with the freed map";

    ASSERT_EQ(0, open(u"city_test", MapletPanel::MODE_LIVE));
    const int64_t before = canvas()->getDrawCount();
    ASSERT_TRUE(mapPanel->openPainter(nullptr, nullptr));
    canvas()->repaint(nullptr);
    ASSERT_TRUE(waitDrawn(before));
    MapTransform* shown = canvas()->getMapView();
    ASSERT_NE(nullptr, shown);
    EXPECT_EQ(mapPanel->maplet->map, shown->map);
    // Zooming measures the ground of the map shown.
    shown->setZoomPercent(50);
    EXPECT_NEAR(50, shown->getZoomPercent(), 1);
    const int64_t zoomed = canvas()->getDrawCount();
    canvas()->setMapView(shown, nullptr, nullptr);
    EXPECT_TRUE(waitDrawn(zoomed));
}

// After a reconnection the service describes the map again, and the description may list other layers: the
// painter follows the new layers, with the attributes of their own numbers, and asks only for layers the map has.
TEST_F(MapletPanelMapTest, AMapDescribedAgainWithOtherLayersIsPaintedByTheNewLayers)
{
    // Areas wait for the test thread to answer them, so the service's layers change while its thread is idle.
    service.holdAreas(true);
    openPanel();
    showServedMap(MapletPanel::MODE_LIVE);
    ASSERT_TRUE(service.waitAreas(1, 5000));
    VLKPMap* map = mapPanel->maplet->map;
    auto generation = [map] {
        map->storeLock.lock();
        const int g = map->generation;
        map->storeLock.unlock();
        return g;
    };
    const int before = generation();
    service.answerHeldAreas();
    // The area's status has come in (it moves the map's generation): nothing of the first area is left in flight.
    for (int i = 0; i < 500 && generation() == before; ++i) {
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(before, generation());
    service.layers = {service.layers[2]};
    const size_t asked = service.areas().size();
    mapPanel->reopenMaps();
    EXPECT_EQ(std::string::npos, logText().find("was not opened again"));
    MultiPainter* painter = static_cast<MultiPainter*>(mapPanel->maplet->painter);
    map->mapLock.lock();
    ASSERT_EQ(1, map->layerCount);
    EXPECT_EQ(paintertest::SIGHTS, painter->attributesOf(map->layers[0])->layerNumber);
    map->mapLock.unlock();
    // The area asked after the reopening names the one layer there is.
    ASSERT_TRUE(service.waitAreas(asked + 1, 5000));
    for (size_t i = asked; i < service.areas().size(); ++i)
        EXPECT_EQ(1u, service.areas()[i].levels.size());
    // The canvas draws the map with its new layer.
    EXPECT_TRUE(settleCanvas());
}

// The protocol keeps a map it was asked to close until the service confirms the close; a map freed earlier
// would take the service's late answers into freed memory.
TEST_F(MapletPanelMapTest, AMapWhoseCloseIsNotConfirmedIsKept)
{
    VLKPMap* map = nullptr;
    mapservice::AskedArea area;
    ASSERT_NO_FATAL_FAILURE(showMapWithObjects(map, area));
    silentCloses = true;
    mapPanel->closeWaitMs = 300;
    mapPanel->closeMap(nullptr);
    EXPECT_NE(std::string::npos, logText().find("no answer to the close, the map is kept"));
    EXPECT_EQ(nullptr, mapPanel->maplet->map);
    // A late answer for the map still finds it.
    lateAnswerFindsTheMap(map, area);
}

// A close the service answers with an error leaves the map open in the protocol, which still takes the map's
// late answers into it: the panel keeps the map as it does for an unanswered close.
TEST_F(MapletPanelMapTest, AMapWhoseCloseIsRefusedIsKept)
{
    VLKPMap* map = nullptr;
    mapservice::AskedArea area;
    ASSERT_NO_FATAL_FAILURE(showMapWithObjects(map, area));
    silentCloses = true;
    std::thread refuse([this] {
        for (int i = 0; i < 500; ++i) {
            for (const vorlinkpeer::Frame& f : peer->frames())
                if (f.id == 20004) {
                    peer->answer(vorlinkpeer::Out().i16(20100).i32(f.requestId).i16(7).str(u"refused").bytes());
                    return;
                }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    Request* done = new Request();
    mapPanel->closeMap(done);
    refuse.join();
    EXPECT_TRUE(done->isProcessed());
    EXPECT_EQ(7, done->status);
    done->release();
    EXPECT_EQ(nullptr, mapPanel->maplet->map);
    EXPECT_EQ(1, mapPanel->sessionHolder->getClient()->getOpenMapCount());
    EXPECT_NE(std::string::npos, logText().find("the close was refused (7), the map is kept")) << logText();
    // A late answer for the map still finds it.
    lateAnswerFindsTheMap(map, area);
}

// A close that does not go to the service (no session, or no map to close) still ends the caller's request, as a
// close that could not be sent; a map the panel had is freed all the same.
struct UnsentCloseRow {
    const char* name;
    enum Setup { NO_MAP, SESSION_GONE, OFFLINE_MAP } setup;
};

class MapletPanelUnsentCloseTest : public MapletPanelMapTest,
                                   public ::testing::WithParamInterface<UnsentCloseRow> {};

TEST_P(MapletPanelUnsentCloseTest, TheCallersRequestEnds)
{
    useUserFolder();
    PMIOThread::setGatherPause(0);
    openPanel();
    const UnsentCloseRow::Setup setup = GetParam().setup;
    if (setup == UnsentCloseRow::SESSION_GONE) {
        showServedMap(MapletPanel::MODE_LIVE);
        mapPanel->sessionHolder->close();
    } else if (setup == UnsentCloseRow::OFFLINE_MAP) {
        // The store is made while the service is there; the map is then opened from it without a session.
        showServedMap(MapletPanel::MODE_STORED);
        mapPanel->closeMap(nullptr);
        peer.reset();
        mapPanel->sessionHolder->close();
        ASSERT_EQ(0, open(u"city_test", MapletPanel::MODE_OFFLINE));
    }
    Request* done = new Request();
    mapPanel->closeMap(done);
    EXPECT_TRUE(done->isProcessed()) << "the close's request was never answered";
    EXPECT_EQ(-1, done->status);
    EXPECT_EQ(nullptr, mapPanel->maplet->map);
    EXPECT_EQ(nullptr, mapPanel->maplet->painter);
    EXPECT_EQ(nullptr, entry());
    // A request goes only once processed: one left open is ended here so that a failure does not hang the test.
    if (!done->isProcessed())
        done->setProcessed(0, nullptr);
    done->release();
}

INSTANTIATE_TEST_SUITE_P(Rows, MapletPanelUnsentCloseTest,
                         ::testing::Values(UnsentCloseRow{"NoMapIsOpen", UnsentCloseRow::NO_MAP},
                                           UnsentCloseRow{"TheSessionIsGone", UnsentCloseRow::SESSION_GONE},
                                           UnsentCloseRow{"AnOfflineMap", UnsentCloseRow::OFFLINE_MAP}),
                         [](const ::testing::TestParamInfo<UnsentCloseRow>& info) {
                             return std::string(info.param.name);
                         });

// Stored maps.

TEST_F(MapletPanelMapTest, AStoredMapComesBackOfflineAfterTheServiceIsGone)
{
    useUserFolder();
    PMIOThread::setGatherPause(0);
    openPanel();
    showServedMap(MapletPanel::MODE_STORED);
    VLKPMap* map = mapPanel->maplet->map;
    ASSERT_TRUE(map->instanceof(PersistentPMap::OID_PERSISTENTPMAP));
    EXPECT_TRUE(exists(userFolder() + "/city_test.nod"));
    EXPECT_TRUE(exists(userFolder() + "/city_test.dat"));
    ASSERT_NE(nullptr, mapPanel->storeThread);
    EXPECT_TRUE(entry()->controller->instanceof(OID_PMAPDATACONTROLLER));
    // The opening carried the application's persistence settings (defaults).
    bool opened = false;
    for (vorlinkpeer::Frame f : peer->frames())
        if (f.id == 20011) {
            opened = true;
            EXPECT_EQ(2592000, f.openValue);
            EXPECT_EQ("5", f.record["MT"].text);
        }
    EXPECT_TRUE(opened);
    ASSERT_TRUE(service.waitAreas(1, 5000));
    // The fitted view shows the whole raster: every road comes.
    ASSERT_TRUE(waitPresent(map, 1, 6));
    // Closing confirms with the service, lets the store thread finish its commits and frees the map.
    mapPanel->closeMap(nullptr);
    EXPECT_EQ(nullptr, mapPanel->storeThread);
    EXPECT_EQ(1, service.closeCount());
    peer.reset();
    mapPanel->sessionHolder->close();

    // Offline, without the service and without a protocol client: the same panel shows the map from the store.
    ASSERT_EQ(0, open(u"city_test", MapletPanel::MODE_OFFLINE));
    map = mapPanel->maplet->map;
    ASSERT_NE(nullptr, map);
    ASSERT_TRUE(map->instanceof(PersistentPMap::OID_PERSISTENTPMAP));
    EXPECT_TRUE(map->infoRead);
    EXPECT_EQ(3, map->layerCount);
    EXPECT_EQ(std::u16string(u"city_test"), std::u16string(map->name.c_str()));
    EXPECT_DOUBLE_EQ(3.7, map->headerValue);
    const int64_t before = canvas()->getDrawCount();
    ASSERT_TRUE(mapPanel->openPainter(nullptr, nullptr));
    canvas()->repaint(nullptr);
    EXPECT_TRUE(waitDrawn(before));
    EXPECT_TRUE(waitPresent(map, 1, 6)) << "the roads are loaded from the device";
    fire(mapPanel);
    EXPECT_EQ(MapletPanel::FRAME_OFFLINE, mapPanel->activityFrame);
}

TEST_F(MapletPanelMapTest, AStoredMapIsCreatedWhenItsStoreIsMissingOrBroken)
{
    useUserFolder();
    root.write("user/city_test.nod", "not a store");
    openPanel();
    startService();
    ASSERT_EQ(0, open(u"city_test", MapletPanel::MODE_STORED));
    EXPECT_TRUE(mapPanel->maplet->map->instanceof(PersistentPMap::OID_PERSISTENTPMAP));
    EXPECT_TRUE(mapPanel->maplet->map->infoRead);
    EXPECT_NE("not a store", root.read("user/city_test.nod"));
}

// The store thread may still load or commit a map that is being closed: the map stays until the thread has
// stopped, and is left alone when it does not stop in time.
TEST_F(MapletPanelMapTest, AMapIsNotFreedWhileItsStoreThreadWorksOnIt)
{
    useUserFolder();
    PMIOThread::setGatherPause(0);
    openPanel();
    showServedMap(MapletPanel::MODE_STORED);
    VLKPMap* map = mapPanel->maplet->map;
    ASSERT_TRUE(waitPresent(map, 1, 6));
    // Drawing asks for nothing more; the next load waits 1.5 s before it touches the map. The wait for the thread
    // to end runs on the real clock.
    plat::TestClock::clear();
    static_cast<MapDataController*>(entry()->controller)->setMode(-1, false);
    settleCanvas();
    PMIOThread::setGatherPause(1500);
    MapAreaRequest* area = new MapAreaRequest(map);
    area->width = map->rasterWidth;
    area->height = map->rasterHeight;
    Request* load = new Request();
    mapPanel->storeThread->load(area, load);
    area->release();
    mapPanel->closeWaitMs = 200;
    mapPanel->closeMap(nullptr);
    EXPECT_NE(std::string::npos, logText().find("MapletPanel: store thread did not stop"));
    EXPECT_EQ(nullptr, mapPanel->maplet->map);
    EXPECT_NE(nullptr, mapPanel->storeThread) << "kept until it stops";
    // The thread finishes its load on the map, which is still there.
    EXPECT_TRUE(load->waitProcessed(10000));
    load->release();
    PMIOThread::setGatherPause(0);
    closePanel();
    peer.reset();
    delete map;
}

// A paint-trigger step that holds the render thread until the panel's teardown is under way (the canvas is told
// to stop, or is shut down), then hands its view to the canvas's data controllers as a view about to be drawn.
class StepDuringTeardown : public Listener {
public:
    StepDuringTeardown(MapCanvas* canvas, MapDataController* controller) : canvas(canvas), controller(controller) {}
    int notification(ListenerSupport*, MWORD, MWORD, MWORD, MWORD, MWORD, MWORD) override
    {
        if (stepped)
            return -1;
        entered = true;
        // The step runs under the canvas's lock, which the teardown may take: it waits without it.
        canvas->lock.unlock();
        for (int i = 0; i < 1000 && !canvas->isStopRequested() && !canvas->stopped; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        canvas->lock.lock();
        controller->forgetView();
        stepped = true;
        return 2;
    }
    MapCanvas* canvas;
    MapDataController* controller;
    std::atomic<bool> entered{false};
    std::atomic<bool> stepped{false};
};

// A panel with its own session goes while the canvas still works on its stored map: the map's data controller
// reaches the store thread, so the canvas lets go of the map before the store thread is freed.
TEST_F(MapletPanelMapTest, APanelGoingWhileTheCanvasWorksKeepsTheStoreThreadUntilTheCanvasLetsGo)
{
    useUserFolder();
    PMIOThread::setGatherPause(0);
    // The panel makes its own session holder.
    openPanel();
    showServedMap(MapletPanel::MODE_STORED);
    ASSERT_TRUE(waitPresent(mapPanel->maplet->map, 1, 6));
    ASSERT_NE(nullptr, mapPanel->storeThread);
    StepDuringTeardown step(canvas(), static_cast<MapDataController*>(entry()->controller));
    canvas()->setPaintTrigger(&step);
    for (int i = 0; i < 500 && !step.entered; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(step.entered.load());
    closePanel();
    EXPECT_TRUE(step.stepped.load());
    peer.reset();
}

// The panel goes while its canvas's thread is held after a draw: the thread keeps the panel's point buffer and
// the map's painter, and the painter asks the gone maplet for nothing more; the map's entry keeps the panel's own
// session holder that its data controller reaches.
TEST_F(MapletPanelMapTest, APanelWhoseCanvasWillNotStopLeavesItThePointBufferAndThePainter)
{
    openPanel();
    showServedMap(MapletPanel::MODE_LIVE);
    MapCanvas* held = canvas();
    DrawGate gate;
    ASSERT_TRUE(gate.holdNextDraw(held));
    PointBuffer* points = mapPanel->pointBuffer;
    SessionHolder* holder = mapPanel->sessionHolder;
    ASSERT_TRUE(mapPanel->maplet->painter->instanceof(OID_MULTIPAINTER));
    MultiPainter* painter = static_cast<MultiPainter*>(mapPanel->maplet->painter);
    VLKPMap* map = mapPanel->maplet->map;
    ViewAnimator* animator = mapPanel->maplet->animator;
    AutoModeController3D* autoMode = mapPanel->maplet->autoMode;
    std::vector<MapPainterBase*> entries;
    held->lock.lock();
    for (int i = 0; i < held->mapEntries.size(); i++)
        entries.push_back(held->mapEntries[i]);
    held->lock.unlock();
    // The waits for the thread run on the test clock: move it on until they give up.
    {
        TestClockDriver clock(1000, 5);
        closePanel();
    }
    EXPECT_NE(std::string::npos, logText().find("can't shutdown canvas"));
    // What the thread may do next, here on the test's thread: under ASan each is a use after free when it was
    // freed.
    points->ensureCapacity(8, false);
    EXPECT_EQ(nullptr, painter->symbolSet(995));
    gate.release();
    ASSERT_TRUE(held->join(5000));
    delete held;
    delete gate.replaced;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        delete *it;
    delete painter;
    delete map;
    delete points;
    delete animator;
    delete autoMode;
    delete holder;
    peer.reset();
}

struct NameRow {
    const char* name;
    const char16_t* mapName;
};

class MapletPanelNameTest : public MapletPanelMapTest, public ::testing::WithParamInterface<NameRow> {};

// A stored map's name becomes a file name in the user folder: a name that would reach outside it, or make a
// hidden file, is refused before any file is touched.
TEST_P(MapletPanelNameTest, NamesOfStoredMapsStayInTheUserFolder)
{
    useUserFolder();
    root.write("victim.nod", "keep me");
    root.write("victim.dat", "keep me");
    openPanel();
    startService();
    for (int mode : {MapletPanel::MODE_STORED, MapletPanel::MODE_OFFLINE}) {
        EXPECT_EQ(-1, open(GetParam().mapName, mode)) << mode;
        EXPECT_EQ(nullptr, mapPanel->maplet->map);
    }
    EXPECT_EQ("keep me", root.read("victim.nod"));
    EXPECT_EQ("keep me", root.read("victim.dat"));
    EXPECT_FALSE(exists(root.file("victim.tlg")));
    EXPECT_FALSE(exists(root.file("evil.nod")));
    EXPECT_FALSE(exists(userFolder() + "/.nod"));
    EXPECT_NE(std::string::npos, logText().find("MapletPanel::openMap(): map name not allowed: "));
    EXPECT_EQ(0, service.openCount());
}

INSTANTIATE_TEST_SUITE_P(Rows, MapletPanelNameTest,
                         ::testing::Values(NameRow{"ParentBackslash", u"..\\victim"},
                                           NameRow{"ParentSlash", u"../victim"},
                                           NameRow{"Absolute", u"\\victim"},
                                           NameRow{"Subfolder", u"maps\\evil"},
                                           NameRow{"Hidden", u".nod_x"},
                                           NameRow{"Empty", u""},
                                           NameRow{"Drive", u"c:evil"},
                                           NameRow{"Wildcard", u"city_*"}),
                         [](const ::testing::TestParamInfo<NameRow>& info) { return std::string(info.param.name); });

TEST_F(MapletPanelMapTest, PlainNamesAreAllowed)
{
    for (const char16_t* name : {u"city_test", u"A-1.map_2", u"x"})
        EXPECT_TRUE(MapletPanel::isSafeMapName(String(name))) << narrow(String(name));
    for (const char16_t* name : {u"a b", u"a\\b", u"a/b", u".a", u"", u"a:b", u"\u00e9t\u00e9"})
        EXPECT_FALSE(MapletPanel::isSafeMapName(String(name))) << narrow(String(name));
}

// The canvas may be drawing the open map: a stored map does not replace it (the open map is closed first).
TEST_F(MapletPanelMapTest, AStoredMapDoesNotReplaceAnOpenMap)
{
    useUserFolder();
    openPanel();
    showServedMap(MapletPanel::MODE_LIVE);
    VLKPMap* live = mapPanel->maplet->map;
    EXPECT_EQ(-1, open(u"city_test", MapletPanel::MODE_STORED));
    EXPECT_EQ(-1, open(u"city_test", MapletPanel::MODE_OFFLINE));
    EXPECT_EQ(live, mapPanel->maplet->map);
    EXPECT_NE(std::string::npos, logText().find("MapletPanel::openMap(): a map is already open"));
    EXPECT_FALSE(exists(userFolder() + "/city_test.nod"));
    mapPanel->closeMap(nullptr);
    EXPECT_EQ(0, open(u"city_test", MapletPanel::MODE_STORED));
}

TEST_F(MapletPanelMapTest, AnOfflineMapNeedsItsStore)
{
    useUserFolder();
    openPanel();
    EXPECT_EQ(-1, open(u"city_test", MapletPanel::MODE_OFFLINE));
    EXPECT_EQ(nullptr, mapPanel->maplet->map);
    EXPECT_FALSE(exists(userFolder() + "/city_test.nod")) << "offline never creates a store";
}

} // namespace
