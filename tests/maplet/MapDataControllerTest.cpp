// test-labels: threads
// The map data controllers against the scripted map service: what is asked for which view, memory trimming, the
// persistent map's two halves, and draws that a silent service cannot hold up.
#include "mapengine/CanvasTestSupport.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mapengine/MapView.h"
#include "mapengine/MapViewClassIds.h"
#include "maplet/MapDataController.h"
#include "maplet/MapletClassIds.h"
#include "maplet/SessionHolder.h"
#include "mnet/MNET.h"
#include "platform/os/Clock.h"
#include "protocol/MSession.h"
#include "protocol/Session.h"
#include "support/MapServiceScript.h"
#include "support/VorlinkPeer.h"
#include "support/Within.h"

using namespace canvastest;
using mapservice::MapServiceScript;
using vorlinkpeer::Peer;
using vorlinkpeer::Transport;

namespace {

// Asks for every layer that is not hidden, with per-layer pixel sizes 4 + i and detail levels 10 + i; records
// the band of each call (-1 for a flat view).
class RequestingPainter : public MapEventListener {
public:
    void getVisibleLayers(MapTransform*, unsigned char* flags) override
    {
        for (int i = 0; i < layers(); ++i)
            flags[i] = shown(i) ? 1 : 0;
    }
    bool getLayerRequest(MapTransform* view, unsigned char* flags, int* minPixels, int* minDetail) override
    {
        int band = view->instanceof(OID_MAPVIEW3D) ? static_cast<MapView*>(view)->selectedBand : -1;
        std::lock_guard<std::mutex> hold(mutex);
        bands.push_back(band);
        bool any = false;
        for (int i = 0; i < layers(); ++i) {
            flags[i] = shown(i) && band != emptyBand ? 1 : 0;
            minPixels[i] = 4 + i;
            minDetail[i] = 10 + i;
            any = any || flags[i];
        }
        return any;
    }
    int layers() const { return map ? map->layerCount : 0; }
    bool shown(int i) const { return i >= static_cast<int>(hidden.size()) || !hidden[i]; }
    std::vector<int> seenBands()
    {
        std::lock_guard<std::mutex> hold(mutex);
        return bands;
    }

    VLKPMap* map = nullptr;
    std::vector<bool> hidden;
    // A band for which no layer is visible.
    int emptyBand = -99;
    std::mutex mutex;
    std::vector<int> bands;
};

// A controller whose memory probe the test sets.
class ProbedController : public MapDataController {
public:
    using MapDataController::MapDataController;
    int64_t available = 0;

protected:
    int64_t availableMemory() override { return available; }
};

class MapDataControllerTest : public CanvasRuntimeTest {
protected:
    void startPackages() override
    {
        CanvasRuntimeTest::startPackages();
        MNET::init();
    }
    void stopPackages() override
    {
        MNET::deinit();
        CanvasRuntimeTest::stopPackages();
    }
    void TearDown() override
    {
        holder.close();
        delete canvas;
        canvas = nullptr;
        delete baseEntry;
        delete baseMap;
        CanvasRuntimeTest::TearDown();
        peer.reset();
    }

    // Connects the holder to the service and opens its map (waiting for the description unless it is held).
    void openService(bool waitDescription = true)
    {
        peer = std::make_unique<Peer>(Transport::Compressed, service.script());
        Request* connect = nullptr;
        holder.open(String("127.0.0.1"), peer->port(), String("user"), String("pw"), false, nullptr, nullptr,
                    connect);
        ASSERT_TRUE(connect->waitProcessed(5000));
        ASSERT_EQ(0, connect->status);
        connect->release();
        Request* open = nullptr;
        map = holder.getClient()->openMap(String("city"), open, nullptr, 0, nullptr, 0);
        if (waitDescription) {
            ASSERT_TRUE(open->waitProcessed(5000));
            ASSERT_EQ(0, open->status);
        }
        open->release();
        painter.map = map;
    }

    // Ends what openService and attach made, for the next row.
    void closeService()
    {
        holder.close();
        dropCanvas();
        delete map;
        map = nullptr;
        peer.reset();
    }

    // A canvas of W x H with the map's entry, which owns controller; not started. The controller learns the
    // entry from a first event that asks for nothing.
    void attach(MapDataController* c)
    {
        controller = c;
        if (!canvas) {
            canvas = new MapCanvas(nullptr);
            canvas->repaintListener = &repaints;
            canvas->setSize(W, H, 0x7FFFFFFF, 0x7FFFFFFF);
        }
        entry = new MapPainterBase(map, &painter, c);
        canvas->addMap(entry);
        int mode = c->setMode(-1, false);
        std::unique_ptr<MapTransform> view(new MapTransform(canvas));
        announce(view.get());
        c->setMode(mode, false);
    }

    // A view of a quarter of the map's width around its middle; the caller owns it.
    MapTransform* quarterView()
    {
        MapTransform* v = new MapTransform(canvas);
        v->zoomBy(25);
        return v;
    }

    // What the canvas does before it draws view.
    void announce(MapTransform* view)
    {
        controller->notification(canvas, 27, reinterpret_cast<MWORD>(view), reinterpret_cast<MWORD>(entry), 0, 0, 0);
    }

    // Schedules for view and answers the request's status (-99: not completed within 5 s).
    int schedule(MapTransform* view, bool force)
    {
        Request* r = new Request();
        controller->scheduleRequests(view, force, r);
        // A request left hanging is ended here, so the test fails instead of hanging.
        if (!r->waitProcessed(5000))
            r->setProcessed(-99, nullptr);
        int status = r->status;
        r->release();
        return status;
    }

    MapServiceScript service;
    std::unique_ptr<Peer> peer;
    // A map that the canvas shows before the service's (its views are made from the first map).
    VLKPMap* baseMap = nullptr;
    MapPainterBase* baseEntry = nullptr;
    SessionHolder holder;
    RequestingPainter painter;
    MapDataController* controller = nullptr;
};

TEST_F(MapDataControllerTest, TheFirstViewAsksForItsRectangleAndScaleWithThePainterLevels)
{
    openService();
    attach(new MapDataController(&holder, 1048576, 524288, 0));
    painter.hidden = {false, true, false};
    std::unique_ptr<MapTransform> view(quarterView());
    announce(view.get());
    ASSERT_TRUE(service.waitAreas(1, 5000));
    mapservice::AskedArea a = service.areas()[0];
    const Rectangle* r = view->getVisibleRect();
    EXPECT_EQ(map->mapId, a.mapId);
    EXPECT_EQ(r->x, a.left);
    EXPECT_EQ(r->y, a.top);
    EXPECT_EQ(r->x + r->width, a.right);
    EXPECT_EQ(r->y + r->height, a.bottom);
    // A quarter of the raster's 4096 units across, around its middle.
    EXPECT_NEAR(1024, r->width, 64);
    EXPECT_NEAR(2048, r->x + r->width / 2, 64);
    EXPECT_EQ(static_cast<int>(view->getMetresPerPixel()), a.metresPerPixel);
    EXPECT_GT(a.metresPerPixel, 0);
    EXPECT_TRUE(a.withScale);
    // Hidden layers are not wanted; the option byte goes without its lowest bit.
    EXPECT_EQ(std::vector<int>({4, -2, 6}), a.levels);
    EXPECT_EQ(std::vector<int>({10, 10, 12}), a.options);
    EXPECT_EQ(std::vector<int>({-1}), painter.seenBands());
}

// The service's map is wide and coarse (2^30 units of an arc minute each): seen whole, a pixel spans more metres
// than an int holds, and the request carries the int range's end.
TEST_F(MapDataControllerTest, AScaleBeyondTheIntRangeIsAskedForAtItsEnd)
{
    service.rasterWidth = service.rasterHeight = 1 << 30;
    service.scaleX = service.scaleY = 1.0;
    openService();
    attach(new MapDataController(&holder, 1048576, 524288, 0));
    std::unique_ptr<MapTransform> view(new MapTransform(canvas));
    ASSERT_GT(view->getMetresPerPixel(), 2147483647.0);
    announce(view.get());
    ASSERT_TRUE(service.waitAreas(1, 5000));
    EXPECT_EQ(2147483647, service.areas()[0].metresPerPixel);
    EXPECT_TRUE(service.areas()[0].withScale);
}

// Each row asks for a first view, then for a second one made from it, and says whether the second is asked for.
TEST_F(MapDataControllerTest, ASecondViewIsAskedForOnlyWhenItShowsSomethingNew)
{
    openService();
    attach(new MapDataController(&holder, 1048576, 524288, 0));
    struct Row {
        const char* name;
        void (*change)(MapTransform*);
        bool asked;
    } rows[] = {
        {"the same view", [](MapTransform*) {}, false},
        {"panned by 3 % of the screen",
         [](MapTransform* v) { v->setCenter(v->centerX + v->screenToMapLength(W) * 3 / 100, v->centerY); }, false},
        {"panned by 10 % of the screen",
         [](MapTransform* v) { v->setCenter(v->centerX + v->screenToMapLength(W) * 10 / 100, v->centerY); }, true},
        {"zoomed in by 3 %", [](MapTransform* v) { v->zoomBy(97); }, true},
        {"zoomed in by half", [](MapTransform* v) { v->zoomBy(50); }, true},
        {"zoomed out by 3 %", [](MapTransform* v) { v->zoomBy(103); }, false},
        {"zoomed out by a fifth", [](MapTransform* v) { v->zoomBy(120); }, true},
    };
    for (const Row& row : rows) {
        controller->forgetView();
        std::unique_ptr<MapTransform> first(quarterView());
        std::unique_ptr<MapTransform> second(first->clone());
        row.change(second.get());
        ASSERT_EQ(0, schedule(first.get(), false)) << row.name;
        size_t before = service.areas().size();
        int status = schedule(second.get(), false);
        EXPECT_EQ(row.asked ? 0 : -1, status) << row.name;
        EXPECT_EQ(before + (row.asked ? 1 : 0), service.areas().size()) << row.name;
    }
}

TEST_F(MapDataControllerTest, ForcedAndForgottenViewsAreAskedForAgain)
{
    openService();
    attach(new MapDataController(&holder, 1048576, 524288, 0));
    std::unique_ptr<MapTransform> view(quarterView());
    EXPECT_EQ(0, schedule(view.get(), false));
    EXPECT_EQ(-1, schedule(view.get(), false));
    EXPECT_EQ(0, schedule(view.get(), true));
    controller->forgetView();
    EXPECT_EQ(0, schedule(view.get(), false));
    EXPECT_EQ(3u, service.areas().size());
}

// A painter that showed no layer (tiles only) asked for nothing: once it shows its layers, the same view asks.
TEST_F(MapDataControllerTest, AViewWithoutWantedLayersIsAskedForOnceLayersShow)
{
    openService();
    attach(new MapDataController(&holder, 1048576, 524288, 0));
    painter.hidden = {true, true, true};
    std::unique_ptr<MapTransform> view(quarterView());
    EXPECT_EQ(-1, schedule(view.get(), false));
    EXPECT_EQ(0u, service.areas().size());
    painter.hidden = {};
    EXPECT_EQ(0, schedule(view.get(), false));
    EXPECT_EQ(1u, service.areas().size());
    EXPECT_EQ(-1, schedule(view.get(), false)) << "asked once it was sent";
    EXPECT_EQ(1u, service.areas().size());
}

TEST_F(MapDataControllerTest, AfterTheCanvasShutsDownTheSameViewIsAskedForAgain)
{
    openService();
    attach(new MapDataController(&holder, 1048576, 524288, 0));
    std::unique_ptr<MapTransform> view(quarterView());
    EXPECT_EQ(0, schedule(view.get(), false));
    EXPECT_EQ(-1, schedule(view.get(), false));
    // The canvas tells its listeners (code 6) once it has let go of its maps.
    canvas->setListener(controller, true);
    canvas->shutdown();
    canvas->setListener(controller, false);
    EXPECT_EQ(0, schedule(view.get(), false));
    EXPECT_EQ(2u, service.areas().size());
}

TEST_F(MapDataControllerTest, ModeMinusOneAsksNothingAndCompletesTheRequestAtOnce)
{
    openService();
    attach(new MapDataController(&holder, 1048576, 524288, 0));
    std::unique_ptr<MapTransform> view(quarterView());
    EXPECT_EQ(0, controller->setMode(-1, false));
    Request* r = new Request();
    controller->scheduleRequests(view.get(), true, r);
    EXPECT_TRUE(r->isProcessed());
    EXPECT_EQ(-1, r->status);
    r->release();
    announce(view.get());
    EXPECT_EQ(-1, controller->setMode(0, false));
    // Frames arrive in order: the one request seen is the one made after the mode came back.
    EXPECT_EQ(0, schedule(view.get(), true));
    EXPECT_EQ(1u, service.areas().size());
}

TEST_F(MapDataControllerTest, SettingTheModeWithRepaintAsksForTheSameViewAgain)
{
    openService();
    attach(new MapDataController(&holder, 1048576, 524288, 0));
    std::unique_ptr<MapTransform> view(quarterView());
    announce(view.get());
    EXPECT_EQ(-1, schedule(view.get(), false));
    // The canvas is known from the event; it is not running, so the repaint itself is dropped.
    EXPECT_EQ(0, controller->setMode(1, true));
    EXPECT_EQ(0, schedule(view.get(), false));
    EXPECT_EQ(2u, service.areas().size());
}

TEST_F(MapDataControllerTest, AMapWithoutItsDescriptionIsNotAskedForUntilItArrives)
{
    // The canvas's first map gives the views; the second waits for its description.
    service.holdDescriptions(true);
    openService(false);
    baseMap = makeMap();
    canvas = new MapCanvas(nullptr);
    canvas->setSize(W, H, 0x7FFFFFFF, 0x7FFFFFFF);
    baseEntry = new MapPainterBase(baseMap, &painter, nullptr);
    canvas->addMap(baseEntry);
    attach(new MapDataController(&holder, 1048576, 524288, 0));
    std::unique_ptr<MapTransform> view(quarterView());
    EXPECT_FALSE(map->infoRead);
    EXPECT_EQ(-1, schedule(view.get(), false));

    ASSERT_TRUE(within5s([&] { return service.openCount() == 1; }));
    service.answerHeldDescriptions();
    ASSERT_TRUE(within5s([&] { return holder.getClient()->getOpenMapCount() == 1; }));
    EXPECT_TRUE(map->infoRead);
    // The same view again: it was never asked for, so it is now.
    EXPECT_EQ(0, schedule(view.get(), false));
    ASSERT_EQ(1u, service.areas().size());
}

// A map whose close is on its way is not asked for: the service would answer after the close with objects of a map
// the client no longer knows, which would break the session.
TEST_F(MapDataControllerTest, AMapBeingClosedIsNotAskedForAndTheSessionStays)
{
    openService();
    attach(new MapDataController(&holder, 1048576, 524288, 0));
    std::unique_ptr<MapTransform> view(quarterView());
    Request* close = nullptr;
    holder.lock.lock();
    holder.getClient()->closeMap(map, close);
    holder.lock.unlock();
    EXPECT_EQ(-1, schedule(view.get(), true));
    ASSERT_TRUE(close->waitProcessed(5000));
    EXPECT_EQ(0, close->status);
    close->release();
    EXPECT_EQ(0u, service.areas().size());
    EXPECT_EQ(0, holder.getSession()->getState());
}

TEST_F(MapDataControllerTest, WithoutAUsableSessionTheRequestCompletesWithMinusOne)
{
    struct Row {
        const char* name;
        void (*spoil)(SessionHolder&, Peer&);
    } rows[] = {
        {"no session", [](SessionHolder& h, Peer&) { h.close(); }},
        {"a stopped session", [](SessionHolder& h, Peer&) { h.getSession()->stop(); }},
        {"a broken session",
         [](SessionHolder& h, Peer& p) {
             p.closeConnection();
             within5s([&] { return h.getSession()->getState() != 0; });
         }},
    };
    for (const Row& row : rows) {
        openService();
        attach(new MapDataController(&holder, 1048576, 524288, 0));
        std::unique_ptr<MapTransform> view(quarterView());
        row.spoil(holder, *peer);
        EXPECT_EQ(-1, schedule(view.get(), true)) << row.name;
        EXPECT_EQ(0u, service.areas().size()) << row.name;
        closeService();
    }
}

TEST_F(MapDataControllerTest, EachBandOfATiltedViewIsAskedForFromTheFarthestToTheNearest)
{
    openService();
    attach(new MapDataController(&holder, 1048576, 524288, 0));
    int bands = 0;
    std::unique_ptr<MapView> view(tiltedView(canvas, bands));
    ASSERT_GE(bands, 2);
    Request* r = new Request();
    service.holdAreas(true);
    controller->scheduleRequests(view.get(), false, r);
    ASSERT_TRUE(service.waitAreas(bands, 5000));
    std::vector<int> expected;
    for (int b = bands - 1; b >= 0; --b)
        expected.push_back(b);
    EXPECT_EQ(expected, painter.seenBands());
    // Each band's own rectangle and scale; the nearest band is asked for last and carries the caller's request.
    std::vector<mapservice::AskedArea> asked = service.areas();
    for (int i = 0; i < bands; ++i) {
        int band = bands - 1 - i;
        view->selectBand(band);
        EXPECT_EQ(view->getVisibleRect()->y, asked[i].top) << band;
        EXPECT_EQ(static_cast<int>(view->getMetresPerPixel()), asked[i].metresPerPixel) << band;
    }
    view->selectBand(-1);
    EXPECT_EQ(r->getId(), asked[bands - 1].requestId);
    EXPECT_FALSE(r->isProcessed());
    service.answerHeldAreas();
    ASSERT_TRUE(r->waitProcessed(5000));
    EXPECT_EQ(0, r->status);
    r->release();
}

TEST_F(MapDataControllerTest, WhenOnlyFartherBandsHaveLayersTheCallersRequestDoesNotHang)
{
    openService();
    attach(new MapDataController(&holder, 1048576, 524288, 0));
    int bands = 0;
    std::unique_ptr<MapView> view(tiltedView(canvas, bands));
    ASSERT_GE(bands, 2);
    painter.emptyBand = 0;
    EXPECT_EQ(-1, schedule(view.get(), false));
    ASSERT_TRUE(service.waitAreas(bands - 1, 5000));
}

TEST_F(MapDataControllerTest, ARunningCanvasAsksBeforeItDrawsANewView)
{
    openService();
    attach(new MapDataController(&holder, 1048576, 524288, 0));
    // Draws wait for the answers, so each count below is settled when the draw is done.
    controller->setMode(1, false);
    canvas->start();
    EXPECT_EQ(0, showView([](MapTransform* v) { v->zoomBy(25); }));
    size_t first = service.areas().size();
    ASSERT_GE(first, 1u);
    EXPECT_GT(map->getStoredBytes(-1), 0);
    EXPECT_EQ(0, showView([](MapTransform* v) { v->pan(3); }));
    EXPECT_EQ(first + 1, service.areas().size());
    EXPECT_EQ(0, redraw());
    EXPECT_EQ(first + 1, service.areas().size());
    EXPECT_EQ(0, showView([](MapTransform* v) { v->zoomBy(50); }));
    EXPECT_EQ(first + 2, service.areas().size());
}

TEST_F(MapDataControllerTest, ModeChangesAndForcedRequestsFromTheUiThreadRaceTheDraws)
{
    openService();
    attach(new MapDataController(&holder, 1048576, 524288, 0));
    canvas->start();
    std::atomic<bool> drawing{true};
    std::thread ui([&] {
        for (int i = 0; drawing; ++i) {
            controller->setMode(i % 2, i % 3 == 0);
            controller->forgetView();
            MapTransform* v = canvas->getMapView();
            if (v) {
                Request* r = new Request();
                controller->scheduleRequests(v, true, r);
                r->waitProcessed(5000);
                r->release();
                delete v;
            }
        }
    });
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(0, showView([i](MapTransform* v) { v->pan(i % 8); })) << i;
    drawing = false;
    ui.join();
    // Still in step afterwards: once a forced request is answered every earlier one has reached the service, and
    // a waiting draw of a new view gets its answer.
    std::unique_ptr<MapTransform> current(canvas->getMapView());
    ASSERT_EQ(0, schedule(current.get(), true));
    controller->setMode(1, false);
    size_t before = service.areas().size();
    EXPECT_EQ(0, showView([](MapTransform* v) { v->zoomBy(50); }));
    EXPECT_EQ(before + 1, service.areas().size());
    EXPECT_EQ("", peer->parseError());
}

TEST_F(MapDataControllerTest, ADrawWaitsForASilentServiceNoLongerThanTheAnswerWait)
{
    openService();
    attach(new MapDataController(&holder, 1048576, 524288, 0));
    controller->answerWait = 200;
    controller->setMode(1, false);
    service.holdAreas(true);
    std::unique_ptr<MapTransform> view(quarterView());
    auto draw = std::async(std::launch::async, [&] { announce(view.get()); });
    bool returned = draw.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    // Unblock a draw that waits without limit before judging, so the test ends either way.
    service.answerHeldAreas();
    draw.wait();
    EXPECT_TRUE(returned);
    EXPECT_EQ(1u, service.areas().size());
}

// With the default answer wait, a draw held by a silent service must not hold up the canvas's owner: shutting the
// canvas down (as closing the map does on the UI thread) or stopping its thread ends the wait at once.
TEST_F(MapDataControllerTest, ACanvasThatStopsEndsADrawsWaitForASilentServiceAtOnce)
{
    struct Row {
        const char* name;
        bool shutdown;
    };
    for (Row row : {Row{"shutdown", true}, Row{"thread stop", false}}) {
        SCOPED_TRACE(row.name);
        openService();
        attach(new MapDataController(&holder, 1048576, 524288, 0));
        ASSERT_EQ(MapDataController::DEFAULT_ANSWER_WAIT, controller->answerWait);
        controller->setMode(1, false);
        service.holdAreas(true);
        canvas->start();
        size_t before = service.areas().size();
        canvas->setMapView(quarterView(), nullptr, nullptr);
        // The render thread now waits for the area it asked for.
        ASSERT_TRUE(within5s([&] { return service.areas().size() > before; }));
        auto stop = std::async(std::launch::async, [&] {
            if (row.shutdown) {
                canvas->shutdown();
                return true;
            }
            canvas->requestStop();
            return canvas->join(5000);
        });
        bool returned = stop.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
        // Unblock a wait that the stop did not end before judging, so the test ends either way.
        service.answerHeldAreas();
        EXPECT_TRUE(stop.get());
        EXPECT_TRUE(returned) << "the stop waited for the silent service";
        service.holdAreas(false);
        closeService();
    }
}

}  // namespace

namespace {

// Five layers of 320 lines (172160 stored bytes each) and a sixth of 1000 lines that is then dropped again: a
// pool of about 1.5 MiB with about 650 KiB free. Benchmarks (visited / stored bytes) rank the layers 3, 0, 4, 1,
// 2, then the empty sixth (1.0).
TEST_F(MapDataControllerTest, TrimmingReleasesTheLeastUsedLayersDownToTheLowMark)
{
    constexpr int64_t KiB = 1024, MiB = 1024 * 1024;
    struct Row {
        const char* name;
        int64_t highMark, lowMark, memoryLimit, available;
        std::vector<int> released;
    } rows[] = {
        // Cache 885576: less two layers 541256 is still above 512 KiB, less three 369096 is not.
        {"the panel's marks", 1 * MiB, 512 * KiB, 0, 0, {0, 3, 4}},
        {"a pool below the high mark", 2 * MiB, 512 * KiB, 0, 0, {}},
        {"a cache below the low mark", 1 * MiB, 900 * KiB, 0, 0, {}},
        // Less four layers: 196936.
        {"a lower low mark", 1 * MiB, 256 * KiB, 0, 0, {0, 1, 3, 4}},
        {"memory short of the limit", 2 * MiB, 512 * KiB, 5 * MiB, 1 * MiB, {0, 1, 2, 3, 4, 5}},
        {"memory above the limit", 2 * MiB, 512 * KiB, 5 * MiB, 1024 * MiB, {}},
        {"memory of unknown size", 2 * MiB, 512 * KiB, 5 * MiB, 0, {}},
        // The overview's controller of the main map: negative marks set no limit.
        {"no marks", -1, -1, -1, 1 * MiB, {}},
    };
    const double rates[] = {0.2, 0.5, 0.6, 0.1, 0.3};
    plat::TestClock::set(1700000000000LL, 1000000);
    service.layers.clear();
    for (int i = 0; i < 5; ++i)
        service.layers.push_back(mapservice::heavyLayer(u"l" + std::u16string(1, u'0' + i), 320, 250));
    service.layers.push_back(mapservice::heavyLayer(u"spare", 1000, 250));
    for (const Row& row : rows) {
        size_t logStart = logText().size();
        openService();
        ProbedController* c = new ProbedController(&holder, row.highMark, row.lowMark, row.memoryLimit);
        c->available = row.available;
        attach(c);
        std::unique_ptr<MapTransform> whole(new MapTransform(canvas));
        ASSERT_EQ(0, schedule(whole.get(), true)) << row.name;
        unsigned char spare[6] = {0, 0, 0, 0, 0, 1};
        map->clearLayers(spare, 6);
        int64_t free = 0;
        int64_t used = map->getPoolSize(&free);
        EXPECT_NEAR(1.5 * MiB, used, 100 * KiB) << row.name;
        EXPECT_NEAR(650 * KiB, free, 100 * KiB) << row.name;
        for (int i = 0; i < 5; ++i) {
            ASSERT_EQ(172160, map->getStoredBytes(i));
            map->visitedBytes[i] = static_cast<int>(rates[i] * 172160);
        }
        // Long enough since the last ranking that only the new rates count.
        plat::TestClock::advance(40000);
        size_t before = service.releases().size();
        ASSERT_EQ(0, schedule(whole.get(), true)) << row.name;
        if (row.released.empty()) {
            EXPECT_EQ(before, service.releases().size()) << row.name;
        } else {
            ASSERT_TRUE(service.waitReleases(before + 1, 5000)) << row.name;
            EXPECT_EQ(row.released, service.releases()[before].layers) << row.name;
        }
        // Every layer chosen and still above the target: the pool holds more than the layers account for.
        bool exhausted = row.released.size() == 6;
        EXPECT_EQ(exhausted, logText().find("MAPLET: error clearing map cache. layerIdx=-1", logStart) !=
                                 std::string::npos)
            << row.name;
        closeService();
    }
    plat::TestClock::clear();
}

}  // namespace

namespace {

// A controller that tells when a trim has started to rank the layers (its memory probe runs under the map's lock,
// before the layers are counted).
class RankingController : public ProbedController {
public:
    using ProbedController::ProbedController;
    std::atomic<bool> ranking{false};

protected:
    int64_t availableMemory() override
    {
        ranking = true;
        return ProbedController::availableMemory();
    }
};

// The panel opens the map again (after a reconnect) while a trim that has ranked the map's layers waits for the
// session: the new description has more layers than the trim's flags.
TEST_F(MapDataControllerTest, ALayerReleaseNamesOnlyTheLayersTheTrimRankedWhenTheMapGrewMeanwhile)
{
    service.layers.clear();
    for (int i = 0; i < 3; ++i)
        service.layers.push_back(mapservice::heavyLayer(u"l" + std::u16string(1, u'0' + i), 320, 250));
    openService();
    RankingController* c = new RankingController(&holder, 2 * 1048576, 512 * 1024, 5 * 1048576);
    attach(c);
    std::unique_ptr<MapTransform> whole(new MapTransform(canvas));
    ASSERT_EQ(0, schedule(whole.get(), true));
    ASSERT_EQ(3, map->layerCount);
    // Nothing is in flight: the service's next description has twelve layers.
    for (int i = 0; i < 9; ++i)
        service.layers.push_back(mapservice::heavyLayer(u"n" + std::u16string(1, u'0' + i), 1, 2));

    // Memory short of the limit: every ranked layer goes.
    c->available = 1048576;
    c->ranking = false;
    holder.lock.lock();
    bool released = false;
    std::thread trim([&] { released = c->trimCache(map); });
    ASSERT_TRUE(within5s([&] { return c->ranking.load(); }));
    Request* again = nullptr;
    holder.getClient()->openMap(String("city"), again, map, 0, nullptr, 0);
    const bool described = again->waitProcessed(5000);
    again->release();
    holder.lock.unlock();
    trim.join();
    ASSERT_TRUE(described);
    EXPECT_EQ(12, map->layerCount);
    EXPECT_TRUE(released);
    ASSERT_TRUE(service.waitReleases(1, 5000));
    EXPECT_EQ(std::vector<int>({0, 1, 2}), service.releases()[0].layers);
    EXPECT_EQ(std::vector<int>({7}), service.releases()[0].layerBits);
    // Answers come in order: once a later area is answered, so is the release.
    c->available = 0;
    EXPECT_EQ(0, schedule(whole.get(), true));
    EXPECT_EQ("", peer->parseError());
}

}  // namespace
