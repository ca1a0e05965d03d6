// test-labels: threads
// Dynamic maps of the map service on the map panel: "DMEPs" opens them on the session (a reopen keeps their
// painter), their layers are drawn by the component's painters by scale range and layer switches, "ControlLayer"
// and "ControlMapObject" switch their layers, "ReopenDMaps" reopens them, and taps on their objects are reported to
// the maplet as hits of map objects (event 101), beside declared objects (event 100).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "mapengine/MapCanvas.h"
#include "mapengine/MapTransform.h"
#include "mapengine/VLKPLayer.h"
#include "mapengine/VLKPMap.h"
#include "maplet/Maplet.h"
#include "maplet/SessionHolder.h"
#include "mbase/Hashtable.h"
#include "mutil/Listener.h"
#include "peloxmrc/MRCPainter.h"
#include "protocol/MSession.h"
#include "MRCPanelFixture.h"

namespace {

using R = DeclarationRecord;

constexpr int POINT_LAYER_ID = 77, LINE_LAYER_ID = 78;

// Channels within the step of a 16-bit screen.
bool sameColour(uint32_t expected, uint32_t actual)
{
    for (int shift : {0, 8, 16}) {
        if (std::abs(static_cast<int>((expected >> shift) & 0xFF) - static_cast<int>((actual >> shift) & 0xFF)) > 8)
            return false;
    }
    return true;
}

// The codes of the canvas's hit reports.
class HitRecorder : public Listener {
public:
    int notification(ListenerSupport*, MWORD code, MWORD, MWORD, MWORD, MWORD, MWORD) override
    {
        std::lock_guard<std::mutex> held(mutex);
        codes.push_back(static_cast<int>(code));
        return 0;
    }
    std::mutex mutex;
    std::vector<int> codes;
};

class MRCDynamicMapTest : public MRCPanelFixture {
protected:
    // The service's dynamic map "traffic_x": a point layer (type id 77, symbol 37 of its record) with two places,
    // a line layer (type id 78, red) with one line; both drawn up to 100000 metres per pixel.
    void serveDynamicMap()
    {
        mapservice::ServedLayer points;
        points.name = u"places";
        points.type = 1;
        points.textFirst = true;
        points.record = {100000, 0, 300, POINT_LAYER_ID, 0, 0, 0, 0, 37};
        points.objects = {{{{2000, 2000}}, 1, u"First place|more"}, {{{2100, 2050}}, 2, u"Second place"}};
        mapservice::ServedLayer lines;
        lines.name = u"jams";
        lines.type = 3;
        lines.textFirst = true;
        lines.record = {100000, 0, 300, LINE_LAYER_ID, 0, 0, 0, 0, 0, 0, 0, static_cast<int>(0xC8000000u)};
        lines.objects = {{{{1950, 2100}, {2150, 2100}}, 3, u"Jam"}};
        service.dynamicMaps = {{u"dyn_city", 9, {points, lines}}};
    }
    void openDynamic(const std::string& skinLines = "")
    {
        openMrcPanel(skinLines);
        writeStrip(3);
        writeHotSpots(3, "6,6,6,6,6,6,6,6,6,6,6,6,6,6,6,6,6,6,6,6");
        serveDynamicMap();
        showBlankMap();
        MapTransform* view = canvas()->getMapView();
        view->setCenter(2048, 2048);
        view->zoomToSize(1000, 800);
        showView(view);
    }
    // Runs an envelope on a thread of its own, as the map-service client's thread delivers it, then steps the
    // component's trigger until the dynamic maps it asked for are open and the commands held meanwhile have run.
    void deliver(MGeneric* record)
    {
        std::thread client([&] { run(record); });
        client.join();
        EXPECT_TRUE(within5s([&] {
            fire(mrc());
            return !mrc()->isOpeningMaps() && mrc()->getPendingCount() == 0;
        }));
        pump();
    }
    // A reopen may start at a later firing of the component than the one that ended the delivery: the component
    // fires until the service has counted opens map opens (bounded).
    bool reopened(int opens)
    {
        const bool counted = within5s([&] {
            fire(mrc());
            return service.openCount() == opens;
        });
        pump();
        return counted;
    }
    MGeneric* dmeps(const std::vector<std::u16string>& names, int add)
    {
        R r;
        r.i32(u"answerCode", 13).i32(u"empty", 0).str(u"componentName", u"MRC").strings(u"DMEPs", names).i32(u"add", add);
        VLKNamedRecord* record = new VLKNamedRecord(String(u"MLC"), r.descriptor(), true);
        r.fill(record);
        return record;
    }
    int entries()
    {
        int n = 0;
        while (canvas()->getMapEntry(n))
            n++;
        return n;
    }
    MRCPainter* dynamicPainter()
    {
        std::vector<MRCPainter*> painters = mrc()->getDynamicPainters();
        return painters.empty() ? nullptr : painters[0];
    }
    int layerIndex(int typeId)
    {
        MRCPainter* p = dynamicPainter();
        for (int i = 0; p && p->map && i < p->map->layerCount; i++)
            if (MRCPainter::getLayerId(p->map->layers[i]) == typeId)
                return i;
        return -1;
    }
    bool forced(int typeId) { return dynamicPainter()->isLayerForced(layerIndex(typeId)); }
    // The canvas point of a raster point in the current view.
    Point screenOf(int mx, int my)
    {
        MapTransform* view = canvas()->getMapView();
        int sx = 0, sy = 0;
        view->mapToScreen(mx, my, 0, sx, sy);
        delete view;
        return Point(sx, sy);
    }
    uint32_t at(const Point& p) { return colourAt(mapPanel->canvasRect.x + p.x, mapPanel->canvasRect.y + p.y); }
    template <class Check>
    bool eventually(Check check)
    {
        return within5s([&] {
            settleCanvas();
            show();
            return check();
        });
    }
};

TEST_F(MRCDynamicMapTest, DMEPsOpensTheMapAndAReopenKeepsItsPainter)
{
    openDynamic();
    const int before = entries();
    deliver(dmeps({u"dyn_city"}, 1));
    ASSERT_NE(nullptr, mrc()->findDynamicMap(String(u"dyn_city")));
    EXPECT_EQ(before + 1, entries());
    EXPECT_TRUE(forced(POINT_LAYER_ID));
    EXPECT_TRUE(forced(LINE_LAYER_ID));
    // The layers are drawn: the places' icons (symbol 37 of the layer record) and the red line.
    const Point place = screenOf(2000, 2000), jam = screenOf(2050, 2100);
    EXPECT_TRUE(eventually([&] { return sameColour(paintertest::symbolColour(3, 7), at(place)); })) << "a place";
    EXPECT_TRUE(eventually([&] { return sameColour(0xC80000, at(jam)); })) << "the line";

    const int opens = service.openCount(), closes = service.closeCount();
    deliver(dmeps({u"dyn_city"}, 1));
    EXPECT_EQ(before + 1, entries()) << "a reopen adds no second painter";
    EXPECT_TRUE(reopened(opens + 1));
    EXPECT_EQ(closes + 1, service.closeCount());
    EXPECT_EQ(1u, mrc()->getDynamicPainters().size());

    // Closing disables the layers and closes the map on the session; a map that is not there is logged.
    deliver(dmeps({u"dyn_city", u"nowhere"}, 0));
    EXPECT_FALSE(forced(POINT_LAYER_ID));
    // A close is not waited for: the service sees it in its own time.
    EXPECT_TRUE(within5s([&] { return service.closeCount() == closes + 2; }));
    EXPECT_NE(std::string::npos, logText().find("cannot remove map: nowhere (because it was not added to the canvas)"));
    EXPECT_TRUE(eventually([&] { return !sameColour(paintertest::symbolColour(3, 7), at(place)); }));
}

// Nothing waits for the service: a "DMEPs" returns at once, even on the UI thread; commands after it wait and run
// in their order once the map is there, or once the trigger has given up on the service after 12 seconds.
TEST_F(MRCDynamicMapTest, NothingWaitsForTheServiceAndCommandsKeepTheirOrder)
{
    openDynamic();
    silentOpens = true;
    run(dmeps({u"dyn_city"}, 1));
    EXPECT_TRUE(mrc()->isOpeningMaps());
    run(u"DeclarePeloxLocation", R().str(u"MapObjectID", u"a").i32(u"SymbolID", 3));
    run(u"RemoveMapObject", R().strings(u"MapObjectIDs", {u"a"}));
    run(u"DeclarePeloxLocation", R().str(u"MapObjectID", u"b").i32(u"SymbolID", 3));
    EXPECT_EQ(3, mrc()->getPendingCount());
    fire(mrc());
    EXPECT_EQ(3, mrc()->getPendingCount());
    plat::TestClock::advance(MRC::DMAP_WAIT_MS + 1);
    fire(mrc());
    EXPECT_FALSE(mrc()->isOpeningMaps());
    EXPECT_NE(std::string::npos, logText().find("Could not open dyn_city"));
    EXPECT_EQ(0, mrc()->getPendingCount());
    EXPECT_EQ(nullptr, mrc()->findMapObject(String(u"a")));
    EXPECT_NE(nullptr, mrc()->findMapObject(String(u"b")));
}

// Maps the service never answers hold the commands after them for DMAP_WAIT_MS in all, not for each map: then the
// commands go on while the maps left are still asked for; one "DMEPs" opens at most MAX_DMEPS_NAMES maps.
TEST_F(MRCDynamicMapTest, SilentMapsHoldLaterCommandsForTheWaitOfOneMapAtMost)
{
    openDynamic();
    silentOpens = true;
    std::vector<std::u16string> names;
    for (int i = 0; i < MRC::MAX_DMEPS_NAMES + 4; i++)
        names.push_back(u"silent_" + std::u16string(1, char16_t(u'a' + i)));
    run(dmeps(names, 1));
    EXPECT_TRUE(logged("DMEPs: 4 map names beyond the first 16 left out"));
    run(u"DeclarePeloxLocation", R().str(u"MapObjectID", u"a").i32(u"SymbolID", 3));
    EXPECT_EQ(1, mrc()->getPendingCount());
    plat::TestClock::advance(MRC::DMAP_WAIT_MS + 1);
    fire(mrc());
    EXPECT_TRUE(mrc()->isOpeningMaps());
    EXPECT_EQ(0, mrc()->getPendingCount());
    EXPECT_NE(nullptr, mrc()->findMapObject(String(u"a")));
    run(u"DeclarePeloxLocation", R().str(u"MapObjectID", u"b").i32(u"SymbolID", 3));
    EXPECT_NE(nullptr, mrc()->findMapObject(String(u"b")));
    for (int i = 0; i < MRC::MAX_DMEPS_NAMES + 4 && mrc()->isOpeningMaps(); i++) {
        plat::TestClock::advance(MRC::DMAP_WAIT_MS + 1);
        fire(mrc());
    }
    EXPECT_FALSE(mrc()->isOpeningMaps());
    const std::string log = logText();
    int givenUp = 0;
    for (size_t at = log.find("Could not open silent_"); at != std::string::npos;
         at = log.find("Could not open silent_", at + 1))
        givenUp++;
    EXPECT_EQ(MRC::MAX_DMEPS_NAMES, givenUp);
}

// Commands beyond MAX_PENDING_COMMANDS waiting for the map are dropped and logged; those that waited run in order.
TEST_F(MRCDynamicMapTest, WaitingCommandsAreCapped)
{
    openDynamic();
    silentOpens = true;
    run(dmeps({u"dyn_city"}, 1));
    auto id = [](int i) { return std::u16string{u'w', char16_t(u'A' + i % 26), char16_t(u'A' + i / 26)}; };
    for (int i = 0; i < MRC::MAX_PENDING_COMMANDS + 6; i++)
        run(u"DeclarePeloxLocation", R().str(u"MapObjectID", id(i).c_str()).i32(u"SymbolID", 3));
    EXPECT_EQ(MRC::MAX_PENDING_COMMANDS, mrc()->getPendingCount());
    EXPECT_TRUE(logged("map command dropped: 64 commands wait for the map already"));
    plat::TestClock::advance(MRC::DMAP_WAIT_MS + 1);
    fire(mrc());
    EXPECT_EQ(0, mrc()->getPendingCount());
    EXPECT_EQ(MRC::MAX_PENDING_COMMANDS, mrc()->getObjectCount());
    EXPECT_NE(nullptr, mrc()->findMapObject(String(id(MRC::MAX_PENDING_COMMANDS - 1).c_str())));
    EXPECT_EQ(nullptr, mrc()->findMapObject(String(id(MRC::MAX_PENDING_COMMANDS).c_str())));
}

// Commands on a client thread (opening a further dynamic map now and then, so that the commands after it wait),
// their replays on the application trigger's thread and paints on the canvas's render thread, all at once.
TEST_F(MRCDynamicMapTest, CommandsReplaysAndPaintsAtOnce)
{
    openDynamic();
    for (int k = 0; k < 5; k++) {
        mapservice::ServedMap further = service.dynamicMaps[0];
        further.name = u"more" + std::u16string(1, char16_t(u'0' + k));
        further.mapId = 10 + k;
        service.dynamicMaps.push_back(further);
    }
    deliver(dmeps({u"dyn_city"}, 1));
    app->getTrigger()->registerClient(mrc(), true);
    VLKPMap* map = mapPanel->maplet->map;
    const int64_t drawn = framesBeside([&] {
        for (int i = 0; i < 30; i++) {
            if (i % 6 == 0)
                run(dmeps({u"more" + std::u16string(1, char16_t(u'0' + i / 6))}, 1));
            std::u16string id = u"o" + std::u16string(1, char16_t(u'0' + i % 3));
            run(envelope({{u"DeclarePeloxLocation", R().str(u"MapObjectID", id.c_str())
                                                        .coordinate(u"Coordinate", map->xToWorld(1990 + i * 5),
                                                                    map->yToWorld(2000))
                                                        .i32(u"SymbolID", 30 + i % 10)},
                          {u"ControlMapObject", R().str(u"command", u"ENABLE").strings(u"MapObjectIDs", {id})},
                          {u"ControlLayer", R().str(u"Control", i % 2 ? u"SHOW" : u"HIDE")
                                                .strings(u"LayerIDs", {u"78"}).i32(u"PeloxLayers", 1)}}));
            if (i % 4 == 3)
                run(u"RemoveMapObject", R().strings(u"MapObjectIDs", {u"o0"}));
        }
    });
    // The trigger replays the last commands in its own time: until the sixth map is there and nothing waits.
    EXPECT_TRUE(within5s([&] {
        return mrc()->getDynamicPainters().size() == 6 && !mrc()->isOpeningMaps() && mrc()->getPendingCount() == 0;
    }));
    app->getTrigger()->registerClient(mrc(), false);
    ASSERT_TRUE(settleCanvas());
    EXPECT_GT(drawn, 0);
    // The last command (number 29, SHOW 78) has run after all the others, on every map.
    for (MRCPainter* p : mrc()->getDynamicPainters()) {
        EXPECT_TRUE(p->isLayerForced(1));
        EXPECT_FALSE(p->isLayerForced(0));
    }
    EXPECT_NE(nullptr, mrc()->findMapObject(String(u"o2")));
}

// A TRAFFIC map follows the component's traffic flag, whatever "add" says; an empty list changes nothing.
TEST_F(MRCDynamicMapTest, TrafficMapsFollowTheTrafficFlag)
{
    openDynamic();
    const int opens = service.openCount();
    deliver(dmeps({}, 1));
    EXPECT_EQ(opens, service.openCount());
    service.dynamicMaps[0].name = u"TRAFFIC_city";
    deliver(dmeps({u"TRAFFIC_city"}, 1));
    EXPECT_EQ(opens, service.openCount());
    EXPECT_NE(std::string::npos, logText().find("cannot remove map: TRAFFIC_city"));
    mrc()->trafficFlag = true;
    deliver(dmeps({u"TRAFFIC_city"}, 0));
    EXPECT_TRUE(reopened(opens + 1));
    EXPECT_NE(nullptr, mrc()->findDynamicMap(String(u"TRAFFIC_city")));
}

// The service's maps are wide and coarse (2^30 units of an arc minute each): seen whole, a pixel spans more metres
// than an int holds, and the dynamic map's painter takes the base map's widest line step, the one above all its
// thresholds.
TEST_F(MRCDynamicMapTest, AResolutionBeyondTheIntRangeTakesTheLevelAboveAllThresholds)
{
    service.rasterWidth = service.rasterHeight = 1 << 30;
    service.scaleX = service.scaleY = 1.0;
    openMrcPanel();
    serveDynamicMap();
    showServedMap(MapletPanel::MODE_LIVE);
    std::unique_ptr<MapTransform> view(canvas()->getMapView());
    ASSERT_GT(view->getMetresPerPixel(), 2147483647.0);
    deliver(dmeps({u"dyn_city"}, 1));
    ASSERT_NE(nullptr, mrc()->findDynamicMap(String(u"dyn_city")));
    EXPECT_TRUE(within5s([&] {
        settleCanvas();
        return mrc()->getZoomLevel() == 3;
    }));
}

// ControlLayer on dynamic maps: SHOW leaves exactly the listed layers shown, HIDE every layer but them.
// ControlMapObject with layer ids shows (SHOW) or hides (HIDE) those layers; single objects stay as they are.
TEST_F(MRCDynamicMapTest, LayerSwitches)
{
    openDynamic();
    deliver(dmeps({u"dyn_city"}, 1));
    ASSERT_NE(nullptr, dynamicPainter());
    auto controlLayer = [&](const char16_t* control, std::vector<std::u16string> ids) {
        deliver(envelope({{u"ControlLayer", R().str(u"Control", control).strings(u"LayerIDs", ids).i32(u"PeloxLayers", 1)}}));
    };
    controlLayer(u"SHOW", {u"78"});
    EXPECT_FALSE(forced(POINT_LAYER_ID));
    EXPECT_TRUE(forced(LINE_LAYER_ID));
    controlLayer(u"hide", {u"78"});
    EXPECT_TRUE(forced(POINT_LAYER_ID));
    EXPECT_FALSE(forced(LINE_LAYER_ID));
    controlLayer(u"ENABLE", {u"78", u"x"});
    EXPECT_TRUE(forced(LINE_LAYER_ID));

    auto controlObjects = [&](const char16_t* control) {
        deliver(envelope({{u"ControlMapObject", R().str(u"command", control).strings(u"LayerIDs", {u"77"})}}));
    };
    controlObjects(u"HIDE");
    EXPECT_FALSE(forced(POINT_LAYER_ID));
    controlObjects(u"SHOW");
    EXPECT_TRUE(forced(POINT_LAYER_ID)) << "SHOW shows the layer";
    EXPECT_TRUE(forced(LINE_LAYER_ID)) << "other layers stay";
    EXPECT_NE(std::string::npos,
              logText().find("SHOW/HIDE DMAP object disabled. Not possible to test because of Mantis 0004341"));
}

// ControlComponent hands "ReopenDMaps" to the component, which reopens each map of the list.
TEST_F(MRCDynamicMapTest, ReopenDMapsReopensTheListedMaps)
{
    openDynamic();
    deliver(dmeps({u"dyn_city"}, 1));
    const int opens = service.openCount();
    R pair = R().str(u"key", u"ReopenDMaps").str(u"value", u"dyn_city|");
    deliver(envelope({{u"ControlComponent", R().str(u"component", u"MRC").str(u"control", u"SET").recs(u"properties", {pair})}}));
    EXPECT_TRUE(reopened(opens + 1));
    EXPECT_EQ(1u, mrc()->getDynamicPainters().size());
}

// A map looked up or switched on one thread while the session reopens it on another, which reads the map's header
// and layers afresh: the names and layers of the map are read only while the map stands still.
TEST_F(MRCDynamicMapTest, AMapIsLookedUpAndSwitchedWhileTheSessionReopensIt)
{
    struct Row {
        const char* name;
        std::function<void(MRC*)> use;
    };
    const Row rows[] = {
        {"looked up by name", [](MRC* c) { c->findDynamicMap(String(u"dyn_city")); }},
        {"a layer's painter looked up", [](MRC* c) { c->findLayerPainter(LINE_LAYER_ID); }},
        {"a layer switched", [](MRC* c) { c->setLayerEnabled(POINT_LAYER_ID, true); }},
        {"all layers switched", [](MRC* c) { c->setAllLayersEnabled(true); }},
        // A type id that is no number: only the map's name is read.
        {"template symbols set by map name",
         [](MRC* c) { c->setTemplateSymbols({String(u"dyn_city")}, {String(u"none")}, {}, nullptr); }},
    };
    openDynamic();
    deliver(dmeps({u"dyn_city"}, 1));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int opens = service.openCount();
        std::atomic<bool> stop{false};
        std::thread user([&] {
            // Bounded: the test stops it, and it gives up by itself after so many uses.
            for (int i = 0; i < 200000 && !stop; i++)
                row.use(mrc());
        });
        deliver(dmeps({u"dyn_city"}, 1));
        const bool reopen = reopened(opens + 1);
        stop = true;
        user.join();
        EXPECT_TRUE(reopen);
        EXPECT_NE(nullptr, mrc()->findDynamicMap(String(u"dyn_city")));
    }
}

// A map asked for while the trigger hands the previous one to the canvas (the opening's lock let go meanwhile) is
// opened once: the trigger, back from the canvas, takes up the request already sent instead of sending another, and
// nothing of the first request is left behind.
TEST_F(MRCDynamicMapTest, AMapAskedForWhileTheLastOneIsAddedOpensOnce)
{
    openDynamic();
    mapservice::ServedMap town = service.dynamicMaps[0];
    town.name = u"dyn_town";
    town.mapId = 10;
    service.dynamicMaps.push_back(town);
    const int opens = service.openCount();
    run(dmeps({u"dyn_city"}, 1));
    // The session has read the first map's answer before the canvas is held.
    ASSERT_TRUE(within5s([&] {
        SessionHolder* holder = mapPanel->sessionHolder;
        holder->lock.lock();
        MCLIENT::MSession* session = holder->getClient();
        const bool read = session && session->getPendingMapCount() == 0;
        holder->lock.unlock();
        return read;
    }));
    // The component's step on a thread of its own stops at the canvas (held here) once it has made the first map's
    // painter. It is called without the trigger's lock: other clients of the trigger may wait for the held canvas.
    canvas()->lock.lock();
    std::thread trigger([&] {
        within5s([&] {
            mrc()->onTrigger();
            return !mrc()->getDynamicPainters().empty();
        });
    });
    const bool adding = within5s([&] { return !mrc()->getDynamicPainters().empty(); });
    if (adding)
        mrc()->processDMEPs({String(u"dyn_town")}, true);
    canvas()->lock.unlock();
    trigger.join();
    ASSERT_TRUE(adding);
    EXPECT_TRUE(within5s([&] {
        fire(mrc());
        return !mrc()->isOpeningMaps();
    }));
    pump();
    EXPECT_NE(nullptr, mrc()->findDynamicMap(String(u"dyn_city")));
    EXPECT_NE(nullptr, mrc()->findDynamicMap(String(u"dyn_town")));
    EXPECT_EQ(2u, mrc()->getDynamicPainters().size());
    EXPECT_EQ(opens + 2, service.openCount());
}

// A tap on a place of a forced point layer is reported to the maplet as a hit of a map object (101) and gives the
// maplet the place's description up to its first "|"; a declared object under the point is a hit of a canvas
// object (100).
TEST_F(MRCDynamicMapTest, HitsOfLayerObjectsAndDeclaredObjects)
{
    openDynamic();
    deliver(dmeps({u"dyn_city"}, 1));
    const Point place = screenOf(2100, 2050);
    ASSERT_TRUE(eventually([&] { return sameColour(paintertest::symbolColour(3, 7), at(place)); }));
    HitRecorder layerHits;
    canvas()->findObjectsAt(place.x, place.y, 0, &layerHits);
    EXPECT_EQ(std::vector<int>{101}, layerHits.codes);

    VLKPMap* map = mapPanel->maplet->map;
    deliver(envelope({{u"DeclarePeloxLocation", R().str(u"MapObjectID", u"here")
                                                     .coordinate(u"Coordinate", map->xToWorld(2100), map->yToWorld(2050))
                                                     .i32(u"SymbolID", 34)},
                      {u"ControlMapObject", R().str(u"command", u"SHOW").strings(u"MapObjectIDs", {u"here"})}}));
    ASSERT_TRUE(eventually([&] { return sameColour(paintertest::symbolColour(3, 4), at(place)); }));
    HitRecorder hits;
    canvas()->findObjectsAt(place.x, place.y, 0, &hits);
    EXPECT_NE(hits.codes.end(), std::find(hits.codes.begin(), hits.codes.end(), 100));
    EXPECT_NE(hits.codes.end(), std::find(hits.codes.begin(), hits.codes.end(), 101));

    // A tap there: the maplet takes the hits; the place's description up to its first "|" is its selection.
    run(u"RemoveMapObject", R().strings(u"MapObjectIDs", {u"here"}));
    const Point first = screenOf(2000, 2000);
    ASSERT_TRUE(eventually([&] { return sameColour(paintertest::symbolColour(3, 7), at(first)); }));
    stylus(plat::InputEvent::STYLUS_DOWN, mapPanel->canvasRect.x + first.x, mapPanel->canvasRect.y + first.y);
    std::string text;
    const String& selection = mapPanel->maplet->selectionText;
    for (int i = 0; i < selection.length(); i++)
        text += static_cast<char>(selection[i]);
    EXPECT_EQ("First place", text);
    stylus(plat::InputEvent::STYLUS_UP, mapPanel->canvasRect.x + first.x, mapPanel->canvasRect.y + first.y);
}

// With templates in the skin, a declared object whose id is "$$TEMPLATE-" map ~ type id styles that map's layers
// of the type by its paint rules, until it is removed; without them such an object is an object like any other.
TEST_F(MRCDynamicMapTest, TemplatesStyleTheLayersTheyName)
{
    openDynamic("MRC_SUPPORT_DMAP_TEMPLATES=1\n");
    deliver(dmeps({u"dyn_city"}, 1));
    const Point jam = screenOf(2050, 2100);
    ASSERT_TRUE(eventually([&] { return sameColour(0xC80000, at(jam)); }));
    deliver(envelope({{u"DeclarePeloxPolyline", R().str(u"MapObjectID", u"$$TEMPLATE-dyn_city~78").recs(
                                                    u"StrokePaintRules",
                                                    {R::lineRule(u"AREAS", 2000000000,
                                                                 {R::strokeDetail(0, 5, R::color(0, 0, 200, 255), 0)})})}}));
    EXPECT_TRUE(dynamicPainter()->hasLayerTemplate(dynamicPainter()->map->layers[layerIndex(LINE_LAYER_ID)]));
    EXPECT_FALSE(dynamicPainter()->hasLayerTemplate(dynamicPainter()->map->layers[layerIndex(POINT_LAYER_ID)]));
    EXPECT_TRUE(eventually([&] { return sameColour(0x0000C8, at(jam)); })) << "the template's stroke";
    deliver(envelope({{u"RemoveMapObject", R().strings(u"MapObjectIDs", {u"$$TEMPLATE-dyn_city~78"})}}));
    EXPECT_FALSE(dynamicPainter()->hasLayerTemplate(dynamicPainter()->map->layers[layerIndex(LINE_LAYER_ID)]));
    EXPECT_TRUE(eventually([&] { return sameColour(0xC80000, at(jam)); })) << "the layer's own colour again";
    // A rule without a colour takes the layer's colour attribute.
    deliver(envelope({{u"DeclarePeloxPolyline", R().str(u"MapObjectID", u"$$TEMPLATE-dyn_city~78").recs(
                                                    u"StrokePaintRules",
                                                    {R::lineRule(u"AREAS", 2000000000,
                                                                 {R::strokeDetail(0, 7, R::color(0, 0, 0, 0), 0)})})}}));
    const Point beside = screenOf(2050, 2100);
    EXPECT_TRUE(eventually([&] { return sameColour(0xC80000, at(Point(beside.x, beside.y + 3))); }))
        << "seven pixels wide in the layer's red";
    // "-" separates when there is no "~": map, type ids, and no symbols.
    deliver(envelope({{u"DeclarePeloxPolyline", R().str(u"MapObjectID", u"$$TEMPLATE-dyn_city-77")}}));
    EXPECT_TRUE(dynamicPainter()->hasLayerTemplate(dynamicPainter()->map->layers[layerIndex(POINT_LAYER_ID)]));
}

// A type id beyond the int range names no layer: 4294967374 is not type 78 (2^32 more), whatever the arithmetic.
TEST_F(MRCDynamicMapTest, TemplateTypeIdsBeyondTheIntRangeNameNoLayer)
{
    openDynamic("MRC_SUPPORT_DMAP_TEMPLATES=1\n");
    deliver(dmeps({u"dyn_city"}, 1));
    deliver(envelope({{u"DeclarePeloxPolyline", R().str(u"MapObjectID", u"$$TEMPLATE-dyn_city~4294967374")}}));
    EXPECT_EQ(1, mrc()->getObjectCount());
    EXPECT_FALSE(dynamicPainter()->hasLayerTemplate(dynamicPainter()->map->layers[layerIndex(LINE_LAYER_ID)]));
}

TEST_F(MRCDynamicMapTest, WithoutTemplatesInTheSkinTemplateIdsAreOrdinaryObjects)
{
    openDynamic();
    deliver(dmeps({u"dyn_city"}, 1));
    deliver(envelope({{u"DeclarePeloxPolyline", R().str(u"MapObjectID", u"$$TEMPLATE-dyn_city~78")}}));
    EXPECT_EQ(1, mrc()->getObjectCount());
    EXPECT_FALSE(dynamicPainter()->hasLayerTemplate(dynamicPainter()->map->layers[layerIndex(LINE_LAYER_ID)]));
}

}  // namespace
