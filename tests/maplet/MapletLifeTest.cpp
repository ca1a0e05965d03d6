// test-labels: threads
// The maplet's end (what it deletes, and a canvas thread that will not stop) and its switch to the 3D view.
#include "MapletFixture.h"


#include "mapengine/MapView.h"
#include "mapengine/MapViewClassIds.h"
#include "maplet/AutoModeController3D.h"
#include "maplet/MapletClassIds.h"
#include "maplet/ViewAnimator3D.h"

using namespace mapletfixture;

namespace {

// Tells when it is deleted.
class Watched : public EventLog {
public:
    explicit Watched(bool& gone) : gone(gone) {}
    ~Watched() override { gone = true; }
    bool& gone;
};

class WatchedObject : public Object {
public:
    explicit WatchedObject(bool& gone) : gone(gone) {}
    ~WatchedObject() override { gone = true; }
    bool& gone;
};

class WatchedPainter : public PickPainter {
public:
    explicit WatchedPainter(bool& gone) : gone(gone) {}
    ~WatchedPainter() override { gone = true; }
    bool& gone;
};

class MapletLifeTest : public MapletTest {};

TEST_F(MapletLifeTest, TheMapletDeletesTheCanvasItsEntriesTheirMapsAndPainters)
{
    makeMaplet();
    bool bridgeGone = false, controllerGone = false, otherPainterGone = false;
    canvas->repaintListener = new Watched(bridgeGone);
    delete repaints;
    // A second entry with its own map, painter and controller, and a third that shares the maplet's map and
    // painter: each is deleted once.
    VLKPMap* other = makeMap();
    canvas->addMap(new MapletMapPainter(other, new WatchedPainter(otherPainterGone),
                                        new WatchedObject(controllerGone), nullptr, nullptr));
    canvas->addMap(new MapletMapPainter(map, painter, nullptr, nullptr, nullptr));
    show(viewAt(SPOT_X, SPOT_Y));
    maplet->animator = new ViewAnimator3D;
    maplet->autoMode = new AutoModeController3D(canvas);
    delete maplet;
    maplet = nullptr;
    EXPECT_TRUE(bridgeGone);
    EXPECT_TRUE(controllerGone);
    EXPECT_TRUE(otherPainterGone);
    EXPECT_EQ(logText().find("can't shutdown canvas"), std::string::npos);
}

TEST_F(MapletLifeTest, ACanvasThreadThatWillNotStopKeepsEverythingItMayStillDraw)
{
    makeMaplet();
    show(viewAt(SPOT_X, SPOT_Y));
    Gate gate;
    gate.close();
    painter->gate = &gate;
    canvas->setMapView(viewAt(SPOT_X + 10, SPOT_Y), nullptr, nullptr);
    ASSERT_TRUE(gate.waitArrived(1));
    deleteMapletWhileTheClockRuns();
    EXPECT_NE(logText().find("can't shutdown canvas"), std::string::npos);
    EXPECT_NE(logText().find("ERROR"), std::string::npos);
    // The thread draws on with the entry, map and painter it had; then it takes its stop.
    EXPECT_EQ(canvas->getMapEntry(0), entry);
    gate.release();
    ASSERT_TRUE(canvas->join(-1));
    delete canvas;
    delete repaints;
    delete entry;
    delete painter;
    delete map;
}

TEST_F(MapletLifeTest, SwitchingAFlatMapTo3DRebuildsTheCanvasAroundA3DView)
{
    makeMaplet();
    show(viewAt(SPOT_X, SPOT_Y));
    ASSERT_EQ(maplet->history.size(), 1);
    EXPECT_TRUE(maplet->switchTo3D(0.5, 0.25));
    ASSERT_NE(maplet->animator, nullptr);
    EXPECT_TRUE(maplet->animator->instanceof(OID_VIEWANIMATOR3D));
    ASSERT_NE(maplet->autoMode, nullptr);
    EXPECT_TRUE(maplet->autoMode->instanceof(OID_AUTOMODECONTROLLER3D));
    EXPECT_EQ(maplet->autoMode->canvas, canvas);
    EXPECT_EQ(canvas->getMapEntry(0), entry);
    EXPECT_EQ(canvas->addMap(nullptr), 0);
    MapTransform* now = canvas->getMapView();
    ASSERT_TRUE(now->instanceof(OID_MAPVIEW3D));
    MapView* deep = static_cast<MapView*>(now);
    EXPECT_DOUBLE_EQ(deep->getRotationX(), 0.5);
    EXPECT_DOUBLE_EQ(deep->getRotationZ(), 0.25);
    EXPECT_EQ(deep->centerX, SPOT_X);
    EXPECT_EQ(deep->getEyeDistance(), (W + H) / 4);
    delete now;
    // The 3D view was drawn before the turn was handed over; the canvas started over, and so did the history.
    canvas->lock.lock();
    bool drawn3D = canvas->lastView && canvas->lastView->instanceof(OID_MAPVIEW3D);
    canvas->lock.unlock();
    EXPECT_TRUE(drawn3D);
    // Lets the flight to the turned view end.
    plat::TestClock::advance(60000);
}

TEST_F(MapletLifeTest, SwitchingA3DMapOnlyTurnsTheView)
{
    makeMaplet();
    show(viewAt(SPOT_X, SPOT_Y));
    ASSERT_TRUE(maplet->switchTo3D(0.5, 0.25));
    plat::TestClock::advance(60000);
    ViewAnimator* animator = maplet->animator;
    AutoModeController3D* autoMode = maplet->autoMode;
    EXPECT_FALSE(maplet->switchTo3D(0.2, -1.0));
    EXPECT_EQ(maplet->animator, animator);
    EXPECT_EQ(maplet->autoMode, autoMode);
    MapView* deep = static_cast<MapView*>(canvas->getMapView());
    EXPECT_DOUBLE_EQ(deep->getRotationX(), 0.2);
    EXPECT_DOUBLE_EQ(deep->getRotationZ(), -1.0);
    EXPECT_EQ(deep->getEyeDistance(), (W + H) / 4);
    delete deep;
    plat::TestClock::advance(60000);
}

}  // namespace
