// test-labels: threads
// The main panel once a session is open: the map cache's limits and marks reach the map's data controller with their
// log lines; the first session of a run looks the serving cell up once under the box "LOCPOS"; the dynamic map of the
// start parameter "dmep" is opened by its command, whose reports are a table, also when its painter came before the
// session.
#include <gtest/gtest.h>

#include <algorithm>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "MainPanelFixture.h"
#include "app/UIDMEP.h"
#include "mapengine/MapCanvas.h"
#include "mapengine/MapPainterBase.h"
#include "mapengine/MapTransform.h"
#include "maplet/MapDataController.h"
#include "maplet/PMapDataController.h"
#include "mutil/Request.h"
#include "peloxmc/DataLimiter.h"
#include "peloxmc/UIRequestCommand.h"
#include "platform/phone/Radio.h"
#include "support/PainterFixture.h"
#include "support/ScreenWindow.h"
#include "support/TestClockDriver.h"
#include "support/TrackerPeer.h"
#include "support/Within.h"

namespace {

class PeloxMCPanelSessionTest : public MainPanelFixture {
protected:
    void TearDown() override
    {
        MainPanelFixture::TearDown();
        plat::RadioScript::reset();
    }
    // The map's cache controller, behind the data limiter.
    MapDataController* controller()
    {
        MapPainterBase* entry = canvas()->getMapEntry(0);
        auto* limiter = entry ? dynamic_cast<DataLimiter*>(entry->controller) : nullptr;
        return limiter ? limiter->wrappedController() : nullptr;
    }
    void sessionOpened()
    {
        panel->lock();
        main()->sessionOpened(true);
        panel->unlock();
        pump();
    }
};

// The tracking service in a cell it knows, the radio in that cell.
class PeloxMCPanelLocationTest : public PeloxMCPanelSessionTest {
protected:
    void SetUp() override
    {
        PeloxMCPanelSessionTest::SetUp();
        const std::string key = "HKEY_LOCAL_MACHINE\\Software\\Ostrel\\Tracking\t";
        root.write("registry.txt", key + "ServiceHost\t1\t127.0.0.1:" + std::to_string(tracker.port()) + "\n" + key +
                                       "NamespaceHost\t1\ttracker.test\n");
        plat::RadioScript::setServingCell(plat::CellTowerInfo{262, 1, 4711, 3003});
    }
    // The service's answer: the served map's point (x, y).
    void answerWith(int x, int y)
    {
        VLKPMap* map = mapPanel->maplet->map;
        TrackerPeer::Tower tower;
        std::ostringstream lat, lon;
        lat << std::setprecision(12) << map->yToWorld(y) / 60.0;
        lon << std::setprecision(12) << map->xToWorld(x) / 60.0;
        tower.latitude = lat.str();
        tower.longitude = lon.str();
        tracker.setTower(tower);
    }

    TrackerPeer tracker{"http://tracker.test/Quorrel_WS"};
};

// The dynamic map "city_buses" of the service, a pond.
class PeloxMCPanelDynamicMapTest : public PeloxMCPanelSessionTest {
protected:
    void SetUp() override
    {
        PeloxMCPanelSessionTest::SetUp();
        mapservice::ServedLayer pond{u"pond", 0, {}};
        mapservice::MapObject o;
        o.points = {{1850, 1650}, {2150, 1650}, {2150, 1950}, {1850, 1950}, {1850, 1650}};
        o.label = u"pond";
        pond.objects.push_back(o);
        pond.number = paintertest::WATER;
        service.dynamicMaps.push_back(mapservice::ServedMap{u"city_buses", 9, {pond}});
    }
    // The panel with "dmep" set, the service's map shown (which opens the dynamic map).
    void startWithDmep(const char16_t* name)
    {
        startWith("", 0, 0, {{u"dmep", name}});
        ASSERT_NO_FATAL_FAILURE(showServedMap(MapletPanel::MODE_LIVE));
    }
};

} // namespace

// The map's data controller takes the cache limits when the session opens: a live map's its memory marks; a stored
// map's also its store's marks, which the settings replace; each with its log line, the memory line written before
// the settings apply.
struct LimitsRow {
    const char* name;
    int mode;
    bool withSettings;
    int64_t high, diskHigh;
    const char* diskLine;
};

class CacheLimitsTest : public PeloxMCPanelSessionTest, public ::testing::WithParamInterface<LimitsRow> {};

TEST_P(CacheLimitsTest, TheCacheLimitsReachTheMapsDataController)
{
    const LimitsRow& r = GetParam();
    if (r.withSettings)
        startWith("", 0, 0, {{u"MAPDISK_HIGH", u"6000000"}, {u"MAPMEM_HIGH", u"5000000"}});
    else
        startWith("");
    ASSERT_NO_FATAL_FAILURE(showServedMap(r.mode));
    EXPECT_EQ(0, logged("#mapMem"));
    sessionOpened();
    MapDataController* c = controller();
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(r.high, c->getHighMark());
    EXPECT_EQ(3145728, c->getLowMark());
    EXPECT_EQ(65536, c->getMemoryLimit());
    EXPECT_EQ(1, logged("#mapMem High/Low: 4194304/3145728\n"));
    auto* stored = dynamic_cast<PMapDataController*>(c);
    ASSERT_EQ(r.diskLine != nullptr, stored != nullptr);
    if (!stored) {
        EXPECT_EQ(0, logged("#mapDisk"));
        return;
    }
    EXPECT_EQ(r.diskHigh, stored->getDiskHigh());
    EXPECT_EQ(2097152, stored->getDiskLow());
    EXPECT_EQ(524288, stored->getCompactLimit());
    EXPECT_EQ(1, logged(r.diskLine));
}

INSTANTIATE_TEST_SUITE_P(
    Maps, CacheLimitsTest,
    ::testing::Values(LimitsRow{"live", MapletPanel::MODE_LIVE, false, 4194304, 0, nullptr},
                      LimitsRow{"stored", MapletPanel::MODE_STORED, false, 4194304, 5242880,
                                "#mapDisk High/Low garbage: 5242880/2097152/524288\n"},
                      LimitsRow{"storedWithSettings", MapletPanel::MODE_STORED, true, 5000000, 6000000,
                                "#mapDisk High/Low garbage: 6000000/2097152/524288\n"}),
    [](const ::testing::TestParamInfo<LimitsRow>& info) { return std::string(info.param.name); });

// The first session of a run shows "LOCPOS" while the serving cell is looked up; the position closes it (after
// a while on the clock) and centres the map inside its circle. A second session asks nothing and shows nothing.
TEST_F(PeloxMCPanelLocationTest, TheFirstSessionLocatesTheCellOnce)
{
    startWith("");
    ASSERT_NO_FATAL_FAILURE(showServedMap(MapletPanel::MODE_LIVE));
    answerWith(700, 550);
    sessionOpened();
    EXPECT_EQ(1, shownBoxes(u"LOCPOS"));
    // Shown last, over the session's other boxes.
    MWTComponent* box = main()->getTopDlg();
    EXPECT_TRUE(main()->isCellLookupRunning());
    ASSERT_TRUE(within5s([&] { return tracker.calls().size() == 1; }));
    {
        // The box stays LOCATION_BOX_MS on the clock once the position has come.
        TestClockDriver clock(500, 20);
        ASSERT_TRUE(within5s([&] {
            pump();
            return main()->isPositionCircleShown();
        })) << logText();
    }
    MWTComponent* below = main()->getTopDlg();
    EXPECT_NE(box, below) << "the box is closed";
    EXPECT_FALSE(main()->isCellLookupRunning());
    std::unique_ptr<MapTransform> view(canvas()->getMapView());
    EXPECT_NEAR(700, view->centerX, 2);
    EXPECT_NEAR(550, view->centerY, 2);

    sessionOpened();
    pump();
    EXPECT_EQ(1, shownBoxes(u"LOCPOS"));
    EXPECT_EQ(1u, tracker.calls().size());
    EXPECT_EQ(below, main()->getTopDlg());
}

// A look-up that the service does not answer closes the box at once: no position comes. (The radio layer that cannot
// be opened tells the panel the same way: the locator's own suite shows it.)
TEST_F(PeloxMCPanelLocationTest, ALookUpThatBringsNoPositionClosesTheBox)
{
    startWith("");
    ASSERT_NO_FATAL_FAILURE(showServedMap(MapletPanel::MODE_LIVE));
    // A cell of its own, so that no earlier look-up of the process answers from its cache.
    plat::RadioScript::setServingCell(plat::CellTowerInfo{262, 1, 4712, 3004});
    tracker.setScript(TrackerPeer::Script::NotFound);
    MWTComponent* below = main()->getTopDlg();
    sessionOpened();
    EXPECT_EQ(1, shownBoxes(u"LOCPOS"));
    ASSERT_TRUE(within5s([&] {
        pump();
        return main()->getTopDlg() == below && !main()->isCellLookupRunning();
    })) << logText();
    EXPECT_FALSE(main()->isPositionCircleShown());
    EXPECT_EQ(1u, tracker.calls().size());
}

// The dynamic map's command as a table of reports: an opening that succeeds shows the map and leaves one "not
// implemented" line; a report of state 0 opens the map again with a new request; a failed opening is logged once
// and not tried again; without a session the panel only logs.
TEST_F(PeloxMCPanelDynamicMapTest, TheCommandsReports)
{
    ASSERT_NO_FATAL_FAILURE(startWithDmep(u"city_buses"));
    ASSERT_TRUE(within5s([&] {
        pump();
        return main()->isDynamicMapShown();
    })) << logText();
    EXPECT_EQ(1, logged("not implemented"));
    EXPECT_EQ(0, logged("UIDMEP: open map failed"));

    const struct {
        const char* row;
        int code, value;
        bool failed;
        bool reopens;
        int notImplemented, failures;
        bool ends;
    } rows[] = {
        {"state 0: opened again", UIDMEP::CODE_STATE, 0, false, true, 0, 0, false},
        {"failed", UIDMEP::CODE_COMPLETED, 0, true, false, 0, 1, true},
        {"state 1", UIDMEP::CODE_STATE, 1, false, false, 1, 0, false},
        {"completed", UIDMEP::CODE_COMPLETED, 0, false, false, 1, 0, true},
    };
    // The service leaves the commands' own openings unanswered: each row's report is the only one.
    silentOpens = true;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        panel->lock();
        auto* command = new UIDMEP(main());
        panel->unlock();
        const MUWORD key = command->getKey();
        const int opening = command->getRequest()->getId();
        const int notImplemented = logged("not implemented"), failures = logged("UIDMEP: open map failed");
        command->report(r.code, r.value, r.failed);
        pump();
        EXPECT_EQ(r.ends, !UIRequestCommand::isLiveKey(key));
        if (!r.ends)
            EXPECT_EQ(r.reopens, command->getRequest()->getId() != opening);
        EXPECT_EQ(notImplemented + r.notImplemented, logged("not implemented"));
        EXPECT_EQ(failures + r.failures, logged("UIDMEP: open map failed"));
        UIRequestCommand::deleteLive(key);
    }
    // The last opening answered, so that the dynamic map goes with the panel.
    silentOpens = false;
    Request* last = new Request();
    panel->lock();
    main()->openDMAP(last);
    panel->unlock();
    ASSERT_TRUE(last->waitProcessed(5000));
    last->release();

    mapPanel->sessionHolder->close();
    Request* request = new Request();
    panel->lock();
    main()->openDMAP(request);
    panel->unlock();
    EXPECT_EQ(1, logged("PeloxMCPanel::openDMAP(): No MSession"));
    EXPECT_FALSE(request->isProcessed());
    request->setProcessed(-1, nullptr);
    request->release();
}

// Started from "dmep", the dynamic map is drawn over the served map: its pond shows in the water's colour where the
// served map has none, and drawing it reads no attribute its objects lack.
TEST_F(PeloxMCPanelDynamicMapTest, TheDynamicMapIsDrawnOverTheMap)
{
    ASSERT_NO_FATAL_FAILURE(startWithDmep(u"city_buses"));
    ASSERT_TRUE(within5s([&] {
        pump();
        return main()->isDynamicMapShown();
    })) << logText();
    std::unique_ptr<MapTransform> view(canvas()->getMapView());
    view->setCenter(2000, 1800);
    showView(view.release());
    // Inside the pond, away from the served map's road across its middle; the served map has no water there. The
    // dynamic map's objects of the new view come on the session's thread: the frames are drawn until they show.
    std::unique_ptr<MapTransform> shown(canvas()->getMapView());
    int x = 0, y = 0;
    shown->mapToScreen(1900, 1700, 0, x, y);
    const uint32_t water = paintertest::layerColour(paintertest::WATER, 0);
    within5s([&] {
        if (!settleCanvas())
            return false;
        show();
        return canvasColour(x, y) == water;
    });
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_DYNAMIC_MAP_PNG", root.file("dynamic-map.png")));
    EXPECT_EQ(water, canvasColour(x, y)) << x << ", " << y;
    EXPECT_EQ(0, logged("IllegalArgumentException")) << logText();
}

// The painter of a map shown before the session opened (a stored map at the start) asks for the dynamic map without a
// session: the session, once opened, opens it and it is drawn.
TEST_F(PeloxMCPanelDynamicMapTest, TheDynamicMapAskedForBeforeTheSessionOpensWithIt)
{
    startWith("", 0, 0, {{u"dmep", u"city_buses"}});
    writePainterFiles();
    ASSERT_NO_FATAL_FAILURE(startService());
    ASSERT_EQ(0, open(u"city_test", MapletPanel::MODE_LIVE));
    mapPanel->sessionHolder->close();
    ASSERT_TRUE(mapPanel->openPainter(nullptr, nullptr));
    pump();
    EXPECT_EQ(1, logged("PeloxMCPanel::openDMAP(): No MSession"));
    EXPECT_FALSE(main()->isDynamicMapShown());
    // A new session, on a new connection, with the map open on it.
    ASSERT_NO_FATAL_FAILURE(startService());
    ASSERT_EQ(0, open(u"city_test", MapletPanel::MODE_LIVE));
    sessionOpened();
    EXPECT_TRUE(within5s([&] {
        pump();
        return main()->isDynamicMapShown();
    })) << logText();
    const std::vector<std::u16string> opened = service.openedNames();
    EXPECT_EQ(1, std::count(opened.begin(), opened.end(), std::u16string(u"city_buses")));
}

// Without "dmep" no dynamic map is opened.
TEST_F(PeloxMCPanelDynamicMapTest, WithoutDmepNothingIsOpened)
{
    startWith("");
    ASSERT_NO_FATAL_FAILURE(showServedMap(MapletPanel::MODE_LIVE));
    pump();
    EXPECT_EQ(nullptr, main()->getDynamicMap());
    const std::vector<std::u16string> opened = service.openedNames();
    EXPECT_EQ(0, std::count(opened.begin(), opened.end(), std::u16string(u"city_buses")));
}
