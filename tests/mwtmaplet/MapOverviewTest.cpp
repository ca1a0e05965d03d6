// test-labels: threads
// The overview map in a map panel showing the served map: its own canvas "MCOV" opens when it is shown and shows
// the footprint of the main view; a tap flies the main map to the point, a dragged rectangle zooms the main map to
// it, dragging the footprint pans the main map at once or (delayed) on lifting the pen; a main map zoomed far in
// brings the overview after it; markers come and go; and the panel goes with it.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "mapengine/MapPainterBase.h"
#include "mapengine/PointBuffer.h"
#include "maplet/AutoModeController.h"
#include "maplet/MultiPainter.h"
#include "maplet/ViewAnimator.h"
#include "platform/os/Clock.h"
#include "mapengine/VLKPMap.h"
#include "maplet/MapDataController.h"
#include "maplet/MapletClassIds.h"
#include "mwtmaplet/MapOverview.h"
#include "mwtmaplet/MapWidgetClassIds.h"
#include "support/ByteStrings.h"
#include "support/DrawGate.h"
#include "support/MapletPanelFixture.h"
#include "support/TestClockDriver.h"
#include "support/Within.h"

namespace {

// Counts the freezes and thaws of a canvas.
class FreezeLog : public Listener {
public:
    int notification(ListenerSupport*, MWORD code, MWORD, MWORD, MWORD, MWORD, MWORD) override
    {
        if (code == 7)
            frozen++;
        if (code == 8)
            thawed++;
        return 0;
    }
    std::atomic<int> frozen{0};
    std::atomic<int> thawed{0};
};

// The overview at (110, 70) of the panel, 80 x 80, its canvas the map child's place.
const char* OVERVIEW = "C_OV=com.tarnwell.mwtmaplet,MapOverview,#none,0,0,3\nR_OV=110,70,80,80\nOV_ARGS=OVMAP\n"
                       "C_OVMAP=mwt,MWTComponent,#none,0,0,1\nR_OVMAP=0,0,80,80\n"
                       "OV_PAINTERPROPS=ov\nR_MARKER_A=0,0,4,4\n"
                       // Views change at once: the tests' clock stands still.
                       "OV_PANIMATION=0\n";

class MapOverviewTest : public MapletPanelFixture {
protected:
    // The panel with the overview, the served map on it, the overview shown, opened and drawn.
    void openOverview(const std::string& extra = "")
    {
        extendSkin(std::string(OVERVIEW) + extra);
        writeOverviewPainter();
        openPanel();
        showBlankMap();
        ASSERT_NO_FATAL_FAILURE(showOverview());
        fire(ov);
        ASSERT_NE(nullptr, ov->canvas->getMapEntry(0));
        waitOverviewDrawn();
        settleBoth();
    }
    // Shows the panel's overview widget.
    void showOverview()
    {
        panel->lock();
        ov = dynamic_cast<MapOverview*>(mapPanel->findCreatedChild(String(u"OV"), true));
        if (ov)
            ov->setVisible(true);
        panel->unlock();
        ASSERT_NE(nullptr, ov);
    }
    // The overview's painter file: the tests' painter lines for areas and lines, no symbols; the service's water
    // and main roads layers carry their numbers.
    void writeOverviewPainter()
    {
        std::string text, line;
        std::istringstream lines(paintertest::painterPropertyText());
        while (std::getline(lines, line))
            if (line.rfind("305=", 0) != 0 && line.rfind("45=", 0) != 0)
                text += line + "\n";
        root.write("app/res/ov.prop", text);
        service.layers[0].number = paintertest::WATER;
        service.layers[1].number = paintertest::MAIN_ROADS;
    }
    // Waits for the overview canvas to draw once more.
    void waitOverviewDrawn()
    {
        const int64_t before = ov->canvas->getDrawCount();
        ov->canvas->repaint(nullptr);
        for (int i = 0; i < 500 && ov->canvas->getDrawCount() <= before; i++) {
            pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // Both canvases drawn after what they were asked, the trigger step run, and the panel painted.
    void settleBoth()
    {
        const int64_t main = canvas()->getDrawCount();
        canvas()->repaint(nullptr);
        waitDrawn(main);
        fire(ov);
        waitOverviewDrawn();
        show();
    }
    // The map point under an overview canvas pixel.
    Point overviewMapPoint(int x, int y)
    {
        MapTransform* v = ov->canvas->getMapView();
        int mx = 0, my = 0;
        v->screenToMap(x, y, mx, my);
        delete v;
        return Point(mx, my);
    }
    // Stylus on the overview canvas (it lies at (110, 70) of the panel).
    void pen(plat::InputEvent::Type type, int x, int y) { stylus(type, 110 + x, 70 + y); }
    // The footprint's middle in overview pixels.
    void footprintMiddle(int& x, int& y)
    {
        ov->lock.lock();
        x = (ov->cornersX[0] + ov->cornersX[2]) / 2;
        y = (ov->cornersY[0] + ov->cornersY[2]) / 2;
        ov->lock.unlock();
    }
    void zoomMainTo(double percent)
    {
        MapTransform* v = canvas()->getMapView();
        v->setZoomPercent(percent);
        showView(v);
        settleBoth();
    }

    // Whether the overview shows the rectangle being dragged; the main map's render thread hides it too.
    bool dragRectShown()
    {
        ov->lock.lock();
        const bool shown = ov->showDragRect;
        ov->lock.unlock();
        return shown;
    }

    MapOverview* ov = nullptr;
};

TEST_F(MapOverviewTest, OpensItsOwnCanvasAndShowsTheMainViewsFootprint)
{
    openOverview();
    EXPECT_TRUE(ov->instanceof(OID_MAPOVERVIEW));
    EXPECT_TRUE(ov->instanceof(OID_MAPLETCOMPONENT));
    EXPECT_EQ("MCOV", narrow(ov->canvas->getName()));
    EXPECT_EQ(80, ov->canvas->width);
    EXPECT_EQ(canvas()->getMapEntry(0)->map, ov->canvas->getMapEntry(0)->map);
    EXPECT_TRUE(ov->canvas->getMapEntry(0)->controller->instanceof(OID_MAPDATACONTROLLER));
    zoomMainTo(50);
    // The main view's centre lies inside the footprint on the overview.
    MapTransform* main = canvas()->getMapView();
    MapTransform* over = ov->canvas->getMapView();
    int sx = 0, sy = 0;
    over->mapToScreen(main->centerX, main->centerY, 0, sx, sy);
    delete main;
    delete over;
    int mx = 0, my = 0;
    footprintMiddle(mx, my);
    EXPECT_NEAR(sx, mx, 2);
    EXPECT_NEAR(sy, my, 2);
    ov->lock.lock();
    EXPECT_EQ(ov->cornersX[0], ov->cornersX[4]);
    EXPECT_LT(ov->cornersX[0], ov->cornersX[1]);
    EXPECT_LT(ov->cornersY[1], ov->cornersY[2]);
    ov->lock.unlock();
}

// The overview's painter file may be one the application already keeps in its cache: the table comes from there
// and stays the application's.
TEST_F(MapOverviewTest, APainterFileTheApplicationHasCachedStaysInItsCache)
{
    writeOverviewPainter();
    openApp();
    Properties* cached = app->loadProperties(String(u"res\\ov"), false, true);
    ASSERT_NE(nullptr, cached);
    openOverview();
    ASSERT_EQ(cached, app->loadProperties(String(u"res\\ov"), false, false));
    String* version = cached->getProperty(String(u"Version"));
    ASSERT_NE(nullptr, version);
    EXPECT_TRUE(version->equals(u"3"));
}

// The overview draws the main map with a controller of its own whose marks are all -1: it asks for its areas but
// leaves trimming to the main controller, so the main map keeps its data at the service and in memory.
TEST_F(MapOverviewTest, TheOverviewLeavesTheMainMapsDataAlone)
{
    extendSkin(OVERVIEW);
    openPanel();
    showServedMap(MapletPanel::MODE_LIVE);
    writeOverviewPainter();
    ASSERT_TRUE(service.waitAreas(1, 5000));
    VLKPMap* map = mapPanel->maplet->map;
    ASSERT_TRUE(within5s([&] {
        map->storeLock.lock();
        const int64_t stored = map->getStoredBytes(-1);
        map->storeLock.unlock();
        return stored > 0;
    }));
    ASSERT_NO_FATAL_FAILURE(showOverview());
    fire(ov);
    ASSERT_NE(nullptr, ov->canvas->getMapEntry(0));
    waitOverviewDrawn();
    settleBoth();
    settleBoth();
    EXPECT_EQ(0u, service.releases().size());
    map->storeLock.lock();
    EXPECT_GT(map->getStoredBytes(-1), 0);
    map->storeLock.unlock();
}

// The map tells the overview about new objects on the session's thread while the UI thread shows and hides the
// overview: the notice only raises a flag, and the trigger step decides on the UI thread (TSan).
TEST_F(MapOverviewTest, LayerUpdatesWhileTheOverviewIsShownAndHidden)
{
    extendSkin(OVERVIEW);
    openPanel();
    showServedMap(MapletPanel::MODE_LIVE);
    writeOverviewPainter();
    ASSERT_NO_FATAL_FAILURE(showOverview());
    fire(ov);
    const size_t asked = service.areas().size();
    for (int i = 0; i < 20; ++i) {
        MapTransform* v = canvas()->getMapView();
        v->zoomBy(i % 2 ? 50 : 200);
        canvas()->setMapView(v, nullptr, nullptr);
        panel->lock();
        ov->setVisible(i % 2 == 0);
        panel->unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(settleCanvas());
    fire(ov);
    // The main map's new areas reach the service on the session's thread.
    EXPECT_TRUE(service.waitAreas(asked + 1, 5000));
    EXPECT_FALSE(ov->isVisible());
    EXPECT_EQ(nullptr, ov->canvas->getMapEntry(0));
}

TEST_F(MapOverviewTest, ATapOutsideTheFootprintFliesTheMainMapThere)
{
    openOverview();
    zoomMainTo(50);
    int fx = 0, fy = 0;
    footprintMiddle(fx, fy);
    const int tx = fx < 40 ? 70 : 10, ty = fy < 40 ? 70 : 10;
    const Point target = overviewMapPoint(tx, ty);
    pen(plat::InputEvent::STYLUS_DOWN, tx, ty);
    pen(plat::InputEvent::STYLUS_UP, tx, ty);
    EXPECT_EQ(target, centre());
}

TEST_F(MapOverviewTest, ADraggedRectangleZoomsTheMainMapToIt)
{
    openOverview();
    zoomMainTo(10);
    int fx = 0, fy = 0;
    footprintMiddle(fx, fy);
    // A rectangle away from the footprint's middle.
    const int x0 = 5, y0 = 5, x1 = 25, y1 = 20;
    const Point a = overviewMapPoint(x0, y0), b = overviewMapPoint(x1, y1);
    pen(plat::InputEvent::STYLUS_DOWN, x0, y0);
    pen(plat::InputEvent::STYLUS_MOVE, x1 - 5, y1 - 5);
    EXPECT_TRUE(dragRectShown());
    pen(plat::InputEvent::STYLUS_MOVE, x1, y1);
    pen(plat::InputEvent::STYLUS_UP, x1, y1);
    EXPECT_FALSE(dragRectShown());
    MapTransform* fitted = canvas()->getMapView();
    MapTransform* expected = canvas()->getMapView();
    expected->fitBounds(a.x, a.y, b.x, b.y, 0);
    EXPECT_EQ(expected->centerX, fitted->centerX);
    EXPECT_EQ(expected->centerY, fitted->centerY);
    EXPECT_DOUBLE_EQ(expected->getZoomPercent(), fitted->getZoomPercent());
    delete fitted;
    delete expected;
}

TEST_F(MapOverviewTest, DraggingTheFootprintPansTheMainMapAsThePenMoves)
{
    openOverview();
    zoomMainTo(50);
    int fx = 0, fy = 0;
    footprintMiddle(fx, fy);
    const Point before = centre();
    FreezeLog freezes;
    canvas()->setListener(&freezes, true);
    pen(plat::InputEvent::STYLUS_DOWN, fx, fy);
    // The first step freezes the main map; the next ones move it with the pen.
    pen(plat::InputEvent::STYLUS_MOVE, fx + 1, fy);
    pen(plat::InputEvent::STYLUS_MOVE, fx + 6, fy + 4);
    const Point first = overviewMapPoint(fx + 1, fy), last = overviewMapPoint(fx + 6, fy + 4);
    EXPECT_EQ(Point(before.x + last.x - first.x, before.y + last.y - first.y), centre());
    pen(plat::InputEvent::STYLUS_UP, fx + 6, fy + 4);
    EXPECT_EQ(1, freezes.frozen.load());
    EXPECT_EQ(1, freezes.thawed.load());
    canvas()->setListener(&freezes, false);
}

// On the largest raster a map may have, the footprint dragged far beyond the overview (which keeps the pen while
// it drags): the pen's map points lie beyond the int range. Before the mend the main map's new centre overflowed;
// now the main map moves as far as it can, to the raster's left edge.
TEST_F(MapOverviewTest, TheFootprintDraggedFarBeyondTheOverviewOnTheLargestRasterMovesTheMainMapToItsEdge)
{
    service.rasterWidth = service.rasterHeight = 1 << 30;
    // About 18 degrees of latitude north of 50 degrees.
    service.scaleX = service.scaleY = 0.000001;
    // The main map shown whole: its footprint covers the overview.
    openOverview();
    int fx = 0, fy = 0;
    footprintMiddle(fx, fy);
    pen(plat::InputEvent::STYLUS_DOWN, fx, fy);
    pen(plat::InputEvent::STYLUS_MOVE, fx + 1, fy);
    pen(plat::InputEvent::STYLUS_MOVE, fx - 400, fy);
    pen(plat::InputEvent::STYLUS_MOVE, fx - 410, fy);
    pen(plat::InputEvent::STYLUS_UP, fx - 410, fy);
    ASSERT_TRUE(settleCanvas());
    EXPECT_EQ(0, centre().x);
}

TEST_F(MapOverviewTest, DelayedFeedbackMovesTheMainMapWhenThePenIsLifted)
{
    openOverview("OV_FEEDBACK=DELAYED\n");
    EXPECT_EQ(MapOverview::MODE_DELAYED, ov->feedbackMode);
    zoomMainTo(50);
    int fx = 0, fy = 0;
    footprintMiddle(fx, fy);
    const Point before = centre();
    pen(plat::InputEvent::STYLUS_DOWN, fx, fy);
    pen(plat::InputEvent::STYLUS_MOVE, fx + 3, fy + 2);
    pen(plat::InputEvent::STYLUS_MOVE, fx + 6, fy + 4);
    EXPECT_EQ(before, centre());
    // The footprint follows the pen meanwhile.
    int mx = 0, my = 0;
    footprintMiddle(mx, my);
    EXPECT_NEAR(fx + 6, mx, 1);
    EXPECT_NEAR(fy + 4, my, 1);
    // Where the footprint is dropped; once lifted it follows the main map's frames, which fly there.
    const Point dropped = overviewMapPoint(mx, my);
    const int pixel = std::abs(overviewMapPoint(1, 0).x - overviewMapPoint(0, 0).x);
    pen(plat::InputEvent::STYLUS_UP, fx + 6, fy + 4);
    ASSERT_TRUE(settleCanvas());
    EXPECT_FALSE(before == centre());
    EXPECT_NEAR(dropped.x, centre().x, 2 * pixel);
    EXPECT_NEAR(dropped.y, centre().y, 2 * pixel);
    int sx = 0, sy = 0;
    footprintMiddle(sx, sy);
    EXPECT_NEAR(mx, sx, 1);
    EXPECT_NEAR(my, sy, 1);
}

TEST_F(MapOverviewTest, AnOverviewHiddenWhileARectangleIsDraggedFollowsTheMainMapOnceShownAgain)
{
    openOverview();
    zoomMainTo(10);
    pen(plat::InputEvent::STYLUS_DOWN, 5, 5);
    pen(plat::InputEvent::STYLUS_MOVE, 20, 15);
    ASSERT_NE(0, ov->captureState);
    panel->lock();
    ov->setVisible(false);
    panel->unlock();
    // The release goes to what lies below the hidden overview; the panel's trigger step notices the lost press.
    pen(plat::InputEvent::STYLUS_UP, 20, 15);
    fireTrigger();
    fire(ov);
    panel->lock();
    ov->setVisible(true);
    panel->unlock();
    fire(ov);
    EXPECT_EQ(0, ov->captureState);
    EXPECT_FALSE(dragRectShown());
    // The overview comes after the main map zoomed far in: twice the main canvas's extent.
    zoomMainTo(62);
    settleBoth();
    MapTransform* main = canvas()->getMapView();
    MapTransform* over = ov->canvas->getMapView();
    EXPECT_NEAR(2.0, (double)over->getVisibleRect()->width / main->getVisibleRect()->width, 0.25);
    delete main;
    delete over;
}

// The overview goes while the pen drags on it: hidden (the panel's trigger step notices the lost press) or taken
// out of the panel. The release never comes; the drag ends all the same: no rectangle is left on show, the main map
// is unfrozen, and the next press starts afresh.
TEST_F(MapOverviewTest, AnOverviewHiddenOrTakenOutWhileDraggedEndsTheDrag)
{
    openOverview();
    struct Row {
        const char* what;
        bool footprint;
        bool takenOut;
    };
    const Row rows[] = {
        {"rectangle, overview hidden", false, false},
        {"rectangle, overview taken out", false, true},
        {"footprint, overview hidden", true, false},
        {"footprint, overview taken out", true, true},
    };
    auto setAway = [&](bool takenOut, bool away) {
        panel->lock();
        if (!takenOut)
            ov->setVisible(!away);
        else if (away)
            mapPanel->removeChild(ov);
        else
            mapPanel->addChild(ov, -1);
        panel->unlock();
    };
    FreezeLog freezes;
    canvas()->setListener(&freezes, true);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Zoomed in, the footprint is small in the overview's middle; the rectangle is dragged away from it.
        zoomMainTo(row.footprint ? 50 : 10);
        int x = 5, y = 5;
        if (row.footprint)
            footprintMiddle(x, y);
        pen(plat::InputEvent::STYLUS_DOWN, x, y);
        pen(plat::InputEvent::STYLUS_MOVE, x + 1, y);
        pen(plat::InputEvent::STYLUS_MOVE, x + 6, y + 4);
        ASSERT_NE(0, ov->captureState);
        ASSERT_EQ(row.footprint, ov->draggingFootprint);
        ASSERT_EQ(!row.footprint, dragRectShown());
        ASSERT_EQ(row.footprint ? freezes.thawed + 1 : freezes.thawed.load(), freezes.frozen.load());
        setAway(row.takenOut, true);
        pen(plat::InputEvent::STYLUS_UP, x + 6, y + 4);
        fireTrigger();
        setAway(row.takenOut, false);
        EXPECT_EQ(0, ov->captureState);
        EXPECT_FALSE(ov->draggingFootprint);
        EXPECT_FALSE(dragRectShown());
        EXPECT_EQ(freezes.frozen.load(), freezes.thawed.load());
    }
    canvas()->setListener(&freezes, false);
}

TEST_F(MapOverviewTest, AMainMapZoomedFarInBringsTheOverviewAfterIt)
{
    openOverview();
    zoomMainTo(62);
    settleBoth();
    MapTransform* main = canvas()->getMapView();
    MapTransform* over = ov->canvas->getMapView();
    // Twice the main canvas's extent around the main view's centre.
    EXPECT_EQ(main->centerX, over->centerX);
    EXPECT_EQ(main->centerY, over->centerY);
    const double ratio = (double)over->getVisibleRect()->width / main->getVisibleRect()->width;
    EXPECT_NEAR(2.0, ratio, 0.25);
    delete main;
    delete over;
}

// A map of the largest raster a map may have: the main map zoomed all the way out takes the overview after it to
// several times its own size, which lies beyond the int range of map units. Before the mend that size was converted
// to int unchecked (undefined; on the device a negative size that zooms the overview all the way in).
TEST_F(MapOverviewTest, AMainMapZoomedOutOnTheLargestRasterShowsTheWholeMapInTheOverview)
{
    service.rasterWidth = service.rasterHeight = 1 << 30;
    // About 18 degrees of latitude north of 50 degrees.
    service.scaleX = service.scaleY = 0.000001;
    openOverview();
    zoomMainTo(62);
    zoomMainTo(0);
    settleBoth();
    MapTransform* over = ov->canvas->getMapView();
    EXPECT_EQ(0, over->getZoomPercent());
    EXPECT_EQ(1 << 30, over->getVisibleRect()->height);
    delete over;
}

TEST_F(MapOverviewTest, MarkersComeAndGoAndBlink)
{
    openOverview();
    Point at = overviewMapPoint(40, 40);
    String suffix(u"_A");
    Event slot(static_cast<Object*>(nullptr), 0, 900, 0, 0, 0, 0, 0);
    slot.arg = &suffix;
    EXPECT_EQ(1, ov->handleSkinEvent(MapOverview::ADD_MARKER, ov, 0, 0, false, &at, &slot));
    slot.arg = nullptr;
    EXPECT_EQ(1, ov->markerPoints.size());
    EXPECT_TRUE(static_cast<String*>(ov->markerRegions.elementAt(0))->equals(u"MARKER_A"));
    const bool shown = ov->blinkOn;
    fire(ov);
    fire(ov);
    EXPECT_NE(shown, ov->blinkOn);
    EXPECT_EQ(1, ov->handleSkinEvent(MapOverview::REMOVE_MARKERS, ov, 0, 0, false, nullptr, nullptr));
    EXPECT_EQ(0, ov->markerPoints.size());
    EXPECT_TRUE(ov->blinkOn);
}

TEST_F(MapOverviewTest, ClosingTheMainMapTakesItOffTheOverviewFirst)
{
    openOverview();
    Request* closed = new Request();
    mapPanel->closeMap(closed);
    closed->waitProcessed(5000);
    closed->release();
    // Under ASan an overview still drawing or listening to the freed map is a use after free.
    EXPECT_EQ(nullptr, ov->canvas->getMapEntry(0));
    fire(ov);
    pump();
    show();
    EXPECT_EQ(nullptr, ov->canvas->getMapEntry(0));
}

TEST_F(MapOverviewTest, ThePanelGoesWithItsOverview)
{
    openOverview();
    zoomMainTo(40);
    // Under ASan a canvas or trigger still reaching the gone overview is a use after free.
    closePanel();
    pump();
}

// The overview goes while its canvas's thread is held after a draw: the thread keeps the painter, its point
// buffer, the motion controller and the animator, and the painter asks the maplet for nothing more.
TEST_F(MapOverviewTest, AnOverviewWhoseCanvasWillNotStopKeepsWhatTheThreadMayReach)
{
    openOverview();
    MapCanvas* overviewCanvas = ov->canvas;
    DrawGate gate;
    ASSERT_TRUE(gate.holdNextDraw(overviewCanvas));
    MultiPainter* painter = ov->painter;
    PointBuffer* points = ov->pointBuffer;
    AutoModeController* autoMode = ov->autoMode;
    ViewAnimator* animator = ov->animator;
    MapPainterBase* entry = overviewCanvas->getMapEntry(0);
    ASSERT_NE(nullptr, painter);
    // The destructor's wait runs on the test clock: move it on until the wait gives up.
    {
        TestClockDriver clock(1000, 5);
        panel->lock();
        mapPanel->deleteChild(ov);
        panel->unlock();
        ov = nullptr;
    }
    EXPECT_NE(std::string::npos, logText().find("MapOverview: can't shutdown canvas"));
    // What the thread may do next, here on the test's thread: under ASan each is a use after free when it was
    // freed.
    EXPECT_EQ(nullptr, painter->symbolSet(3));
    points->ensureCapacity(4, false);
    autoMode->stop(nullptr);
    EXPECT_GE(animator->duration, 0);
    gate.release();
    ASSERT_TRUE(overviewCanvas->join(5000));
    delete overviewCanvas;
    delete gate.replaced;
    delete entry;
    delete painter;
    delete points;
    delete autoMode;
    delete animator;
}

} // namespace
