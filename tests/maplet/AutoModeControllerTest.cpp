// test-labels: threads
// Automatic motion: zoom, peek, move and 3D rotation steps on the test clock, owners, and a run on the canvas.
#include "mapengine/CanvasTestSupport.h"

#include <cmath>

#include "mapengine/MapView.h"
#include "mapengine/MapViewClassIds.h"
#include "maplet/AutoModeController.h"
#include "maplet/AutoModeController3D.h"
#include "maplet/MapletClassIds.h"
#include "platform/os/Clock.h"
#include "platform/os/Threads.h"

using namespace canvastest;

namespace {

int ownerA, ownerB;

class AutoModeControllerTest : public CanvasRuntimeTest {
protected:
    void SetUp() override
    {
        CanvasRuntimeTest::SetUp();
        plat::TestClock::set(1700000000000LL, 1000000);
    }
    // A canvas over the whole of the largest raster a map may have (about 18 degrees of latitude), seen whole.
    void attachLargestRaster()
    {
        map = makeMap();
        map->rasterWidth = map->rasterHeight = 1 << 30;
        map->scaleX = map->scaleY = 0.000001;
        attachCanvas(nullptr, W, H, false);
    }
    void TearDown() override
    {
        plat::TestClock::clear();
        CanvasRuntimeTest::TearDown();
    }
    int step(Listener& c, MapTransform* current, MapTransform* work, int frameTime = 40)
    {
        return c.notification(nullptr, 0, reinterpret_cast<MWORD>(current), reinterpret_cast<MWORD>(work),
                              frameTime, 0, 0);
    }
    // The zoom percentage a view shows when set to zoom (the views round it to their scales).
    static double shown(MapTransform* like, double zoom)
    {
        MapTransform* v = like->clone();
        v->setZoomPercent(zoom);
        double z = v->getZoomPercent();
        delete v;
        return z;
    }
    bool isBusy(AutoModeController& c)
    {
        c.lock.lock();
        bool b = c.busy;
        c.lock.unlock();
        return b;
    }
};

TEST_F(AutoModeControllerTest, ClassIdsNameTheKinds)
{
    AutoModeController a(nullptr);
    AutoModeController3D b(nullptr);
    EXPECT_TRUE(a.instanceof(OID_AUTOMODECONTROLLER));
    EXPECT_TRUE(a.instanceof(256));
    EXPECT_FALSE(a.instanceof(OID_AUTOMODECONTROLLER3D));
    EXPECT_TRUE(b.instanceof(OID_AUTOMODECONTROLLER3D));
    EXPECT_TRUE(b.instanceof(OID_AUTOMODECONTROLLER));
    EXPECT_DOUBLE_EQ(b.maxTilt, 0.7);
    EXPECT_FALSE(a.busy);
    EXPECT_EQ(a.owner, nullptr);
}

// Zoom in at 15 % a second with 300 ms least time: the limit is 4.5 % further.
TEST_F(AutoModeControllerTest, AStoppedZoomRunsToItsLimitAndAHeldOneToTheEnd)
{
    makeCanvas(nullptr, false);
    struct Row {
        const char* name;
        bool stopEarly;
        double start;
        int endsAfter; // ms of zoom when the step answers -1
    };
    // From z0 the limit z0 + 4.5 is passed after 300 ms, 100 after (100 - z0) / 0.015 ms.
    for (Row row : {Row{"stopped after 100 ms", true, 80, 320}, Row{"held", false, 80, 1220},
                    Row{"stopped with the limit at 100", true, 95, 140}}) {
        SCOPED_TRACE(row.name);
        MapTransform* current = canvas->getMapView();
        current->setZoomPercent(row.start);
        double z0 = current->getZoomPercent();
        // 80 shows as 81.77 and 95 as 98.15 on this map: the end times above are worked out from those.
        ASSERT_NEAR(z0, row.start == 80 ? 81.7708 : 98.1465, 1e-3);
        MapTransform* work = current->clone();
        AutoModeController c(nullptr);
        c.startZoom(&ownerA, AutoModeController::ZOOM_IN, 15.0, 300, 0);
        ASSERT_TRUE(c.busy);
        EXPECT_EQ(step(c, current, work, 40), 2);
        EXPECT_NEAR(c.zoomLimit, std::min(100.0, z0 + 4.5), 1e-9);
        EXPECT_DOUBLE_EQ(work->getZoomPercent(), shown(current, c.zoomLimit));
        EXPECT_EQ(work->quickPaint, 2);
        // The first frame counts as run: 40 ms already.
        int ran = 40;
        int result = 1;
        while (result == 1 && ran < 2000) {
            plat::TestClock::advance(20);
            ran += 20;
            if (ran == 100 && row.stopEarly)
                c.stop(&ownerA);
            result = step(c, current, work);
            if (result == 1) {
                EXPECT_NEAR(c.zoomCurrent, z0 + ran * 0.015, 1e-9);
                EXPECT_DOUBLE_EQ(work->getZoomPercent(), shown(current, c.zoomCurrent));
            }
        }
        EXPECT_EQ(result, -1);
        EXPECT_EQ(ran, row.endsAfter);
        EXPECT_FALSE(c.busy);
        delete work;
        delete current;
    }
}

TEST_F(AutoModeControllerTest, OnlyTheRunningOwnerChangesOrStopsTheMotion)
{
    AutoModeController c(nullptr);
    c.startZoom(&ownerA, AutoModeController::ZOOM_OUT, 15.0, 300, 0);
    EXPECT_EQ(c.mode, 1);
    c.startZoom(&ownerB, AutoModeController::ZOOM_IN, 30.0, 100, 0);
    EXPECT_EQ(c.owner, &ownerA);
    EXPECT_DOUBLE_EQ(c.zoomSpeed, 15.0);
    c.stop(&ownerB);
    EXPECT_FALSE(c.stopRequested);
    // The same owner changes the parameters without restarting.
    c.mode = 4;
    c.startZoom(&ownerA, AutoModeController::ZOOM_IN, 30.0, 100, 0);
    EXPECT_EQ(c.mode, 4);
    EXPECT_DOUBLE_EQ(c.zoomSpeed, 30.0);
    EXPECT_EQ(c.minDuration, 100);
    c.stop(&ownerA);
    EXPECT_TRUE(c.stopRequested);
    EXPECT_EQ(c.owner, nullptr);
    // While the stopped motion runs out, nobody starts.
    c.startMove(&ownerB, 0, 0.8, 200, 0);
    EXPECT_EQ(c.owner, nullptr);
    EXPECT_EQ(c.mode, 4);
}

TEST_F(AutoModeControllerTest, AMoveGoesAlongItsAngleInWholeMapUnits)
{
    makeCanvas(nullptr, false);
    const double half = std::acos(-1.0) / 2;
    struct Row {
        const char* name;
        double angle;
        bool movesX, movesY;
    };
    for (Row row : {Row{"down", 0, false, true}, Row{"right", half, true, false}, Row{"up", 2 * half, false, true}}) {
        SCOPED_TRACE(row.name);
        MapTransform* current = canvas->getMapView();
        current->setZoomPercent(50);
        MapTransform* work = current->clone();
        AutoModeController c(nullptr);
        c.startMove(&ownerA, row.angle, 0.8, 200, 0);
        c.canvas = canvas;
        EXPECT_EQ(step(c, current, work, 40), 0);
        EXPECT_EQ(c.mode, 101);
        int x = work->centerX, y = work->centerY;
        int r = (int)(work->screenToMapLength(W + H) * 0.8 * 0.5);
        EXPECT_EQ(step(c, current, work), 1);
        // 40 ms of the first frame at r map units a second.
        EXPECT_EQ(work->centerX - x, row.movesX ? 40 * r / 1000 : 0);
        EXPECT_EQ(std::abs(work->centerY - y), row.movesY ? 40 * r / 1000 : 0);
        if (row.movesY) {
            EXPECT_EQ(work->centerY > y, row.angle == 0);
        }
        delete work;
        delete current;
    }
}

// The whole of the largest raster a map may have, moved right after the render thread was held for three seconds:
// the step lies beyond the int range. Before the mend it wrapped round and the map went to its left edge; now it
// goes as far right as it can.
TEST_F(AutoModeControllerTest, ALongFrameOnTheLargestRasterMovesAlongTheAngleToTheEdge)
{
    attachLargestRaster();
    MapTransform* current = canvas->getMapView();
    ASSERT_EQ(0, current->getZoomPercent());
    MapTransform* work = current->clone();
    AutoModeController c(nullptr);
    c.startMove(&ownerA, std::acos(-1.0) / 2, 0.8, 200, 0);
    c.canvas = canvas;
    EXPECT_EQ(step(c, current, work, 40), 0);
    const int before = work->centerX;
    plat::TestClock::advance(3000);
    EXPECT_EQ(step(c, current, work), 1);
    EXPECT_GT(work->centerX, before);
    EXPECT_EQ(1 << 30, work->centerX);
    delete work;
    delete current;
}

// A fast held move over the whole of the largest raster: a second's travel is longer than the int range. Before the
// mend it was converted to int unchecked (on the device the map went left when it was to go right).
TEST_F(AutoModeControllerTest, AFastMoveOverTheLargestRasterGoesAlongTheAngle)
{
    attachLargestRaster();
    MapTransform* current = canvas->getMapView();
    ASSERT_EQ(0, current->getZoomPercent());
    current->setCenter(1 << 28, 1 << 29);
    MapTransform* work = current->clone();
    const double length = work->screenToMapLength(W + H);
    // Two screen-size sums a second.
    ASSERT_GT(2 * length, (double)INT32_MAX);
    AutoModeController c(nullptr);
    c.startMove(&ownerA, std::acos(-1.0) / 2, 4.0, 200, 0);
    c.canvas = canvas;
    EXPECT_EQ(step(c, current, work, 40), 0);
    const int x = work->centerX, y = work->centerY;
    EXPECT_EQ(step(c, current, work), 1);
    // 40 ms of it.
    EXPECT_NEAR(work->centerX - x, 0.04 * 2 * length, 1.01);
    EXPECT_EQ(work->centerY, y);
    delete work;
    delete current;
}

TEST_F(AutoModeControllerTest, TooLittleTimeForAMapUnitWaitsAndAStoppedMoveKeepsItsLeastTime)
{
    makeCanvas(nullptr, false);
    MapTransform* current = canvas->getMapView();
    current->setZoomPercent(100);
    MapTransform* work = current->clone();
    int l = work->screenToMapLength(W + H);
    // A speed giving 50 map units a second: 20 ms are needed for one.
    double speed = 100.0 / l;
    AutoModeController c(nullptr);
    c.startMove(&ownerA, 0, speed, 200, 0);
    c.canvas = canvas;
    int r = (int)(l * speed * 0.5);
    ASSERT_GE(r, 45);
    ASSERT_LE(r, 55);
    EXPECT_EQ(step(c, current, work, 10), 0);
    int y = work->centerY;
    EXPECT_EQ(step(c, current, work), 0); // 10 ms: half a unit
    EXPECT_EQ(work->centerY, y);
    plat::TestClock::advance(15);
    EXPECT_EQ(step(c, current, work), 1); // 25 ms
    EXPECT_EQ(work->centerY, y + 25 * r / 1000);
    c.stop(&ownerA);
    plat::TestClock::advance(100);
    EXPECT_EQ(step(c, current, work), 1); // 125 ms run
    plat::TestClock::advance(80);
    EXPECT_EQ(step(c, current, work), -1); // 205 ms run
    EXPECT_FALSE(c.busy);
    delete work;
    delete current;
}

TEST_F(AutoModeControllerTest, APeekGoesOutWaitsAndReturnsExactlyToTheStart)
{
    makeCanvas(nullptr, false);
    MapTransform* current = canvas->getMapView();
    current->setZoomPercent(60);
    double z0 = current->getZoomPercent();
    MapTransform* work = current->clone();
    AutoModeController c(nullptr);
    c.startZoom(&ownerA, AutoModeController::PEEK, 20.0, 300, 5);
    EXPECT_EQ(step(c, current, work, 0), 2);
    EXPECT_NEAR(c.zoomLimit, z0 - 6, 1e-9);
    // Held for 500 ms: 10 % out.
    for (int ms = 100; ms <= 500; ms += 100) {
        plat::TestClock::advance(100);
        EXPECT_EQ(step(c, current, work), 1);
        EXPECT_NEAR(c.zoomCurrent, z0 - ms * 0.02, 1e-9);
        EXPECT_DOUBLE_EQ(work->getZoomPercent(), shown(current, c.zoomCurrent));
    }
    c.stop(&ownerA);
    plat::TestClock::advance(10);
    EXPECT_EQ(step(c, current, work), 1); // below the limit: the far point
    EXPECT_EQ(c.zoomPhase, 11);
    double far = c.zoomCurrent;
    EXPECT_NEAR(far, z0 - 10.2, 1e-9);
    EXPECT_EQ(step(c, current, work), 0); // the pause
    EXPECT_EQ(c.zoomPhase, 12);
    int result = 0;
    for (int ms = 100; result != -1 && ms < 2000; ms += 100) {
        plat::TestClock::advance(100);
        result = step(c, current, work);
        if (result == 1) {
            EXPECT_NEAR(c.zoomCurrent, far + ms * 0.02, 1e-9);
        }
    }
    EXPECT_EQ(result, -1);
    EXPECT_DOUBLE_EQ(c.zoomCurrent, z0);
    EXPECT_DOUBLE_EQ(work->getZoomPercent(), shown(current, z0));
    EXPECT_FALSE(c.busy);
    delete work;
    delete current;
}

// A skin without a zoom speed (or the rocket's) starts zooms at 0 % a second. Let go, such a zoom never reached its
// limit nor a peek its start: the controller stayed busy for good, drawing quick frames and refusing every later
// motion. Now it ends where it stands.
TEST_F(AutoModeControllerTest, AStoppedZoomWithoutSpeedEndsWhereItStands)
{
    makeCanvas(nullptr, false);
    struct Row {
        const char* name;
        int direction;
        bool threeD;
    };
    for (Row row : {Row{"in", AutoModeController::ZOOM_IN, false}, Row{"out", AutoModeController::ZOOM_OUT, false},
                    Row{"peek", AutoModeController::PEEK, false}, Row{"3D peek", AutoModeController::PEEK, true}}) {
        SCOPED_TRACE(row.name);
        MapTransform* current = row.threeD ? new MapView(canvas) : canvas->getMapView();
        current->setZoomPercent(60);
        const double z0 = current->getZoomPercent();
        MapTransform* work = current->clone();
        AutoModeController3D c(nullptr);
        c.startZoom(&ownerA, row.direction, 0.0, 300, 0);
        EXPECT_EQ(step(c, current, work, 40), 2);
        for (int i = 0; i < 3; i++) {
            plat::TestClock::advance(100);
            EXPECT_EQ(step(c, current, work), 1);
        }
        c.stop(&ownerA);
        int result = 1;
        for (int i = 0; i < 50 && result != -1; i++) {
            plat::TestClock::advance(100);
            result = step(c, current, work);
        }
        EXPECT_EQ(result, -1);
        EXPECT_FALSE(c.busy);
        EXPECT_DOUBLE_EQ(work->getZoomPercent(), z0);
        // Free for the next motion.
        c.startMove(&ownerB, 0, 0.8, 200, 0);
        EXPECT_EQ(c.owner, &ownerB);
        delete work;
        delete current;
    }
}

// A move stopped after its least time goes as far however often the render thread steps it: several steps in one
// millisecond (a fast build draws that fast) move no further than one step a millisecond or one every 30 ms. Steps
// without time counted 10 ms each before, and a fast render thread sped a short key press up many times.
TEST_F(AutoModeControllerTest, AMoveGoesAsFarHoweverOftenTheRenderThreadSteps)
{
    makeCanvas(nullptr, false);
    struct Row {
        const char* name;
        int stepsPerTick, tickMs;
    };
    std::vector<int> travelled;
    for (Row row : {Row{"five steps a millisecond", 5, 1}, Row{"a step a millisecond", 1, 1}, Row{"every 30 ms", 1, 30}}) {
        SCOPED_TRACE(row.name);
        MapTransform* current = canvas->getMapView();
        current->setZoomPercent(0);
        MapTransform* work = current->clone();
        AutoModeController c(nullptr);
        c.startMove(&ownerA, 0, 0.8, 300, 0);
        c.canvas = canvas;
        EXPECT_EQ(step(c, current, work, 0), 0);
        c.stop(&ownerA);
        const int y = work->centerY;
        int result = 0;
        for (int ms = 0; ms < 2000 && result != -1; ms += row.tickMs) {
            plat::TestClock::advance(row.tickMs);
            for (int i = 0; i < row.stepsPerTick && result != -1; ++i)
                result = step(c, current, work);
        }
        EXPECT_EQ(result, -1);
        travelled.push_back(work->centerY - y);
        delete work;
        delete current;
    }
    const int r = [&] {
        MapTransform* v = canvas->getMapView();
        v->setZoomPercent(0);
        const int length = v->screenToMapLength(W + H);
        delete v;
        return (int)(length * 0.8 * 0.5);
    }();
    ASSERT_GT(r, 1000);
    // 300 ms and the last step's time at r map units a second; each step is cut to whole map units, which a step a
    // millisecond feels most.
    for (int t : travelled) {
        EXPECT_GE(t, 240 * r / 1000);
        EXPECT_LE(t, 330 * r / 1000);
    }
}

TEST_F(AutoModeControllerTest, ARotationTurnsAndKeepsTheTiltWithinItsLimit)
{
    makeCanvas(nullptr, false);
    struct Row {
        const char* name;
        double maxTilt, tiltSpeed;
        double tiltAfter; // after 1 s
    };
    for (Row row : {Row{"up to 0.7", 0.7, 1.0, 0.7}, Row{"up to a written limit", 0.5, 1.0, 0.5},
                    Row{"down to flat", 0.7, -1.0, 0.0}, Row{"within", 0.7, 0.3, 0.4}}) {
        SCOPED_TRACE(row.name);
        MapView* current = new MapView(canvas);
        current->setRotationX(0.1, 100);
        MapTransform* work = current->clone();
        AutoModeController3D c(nullptr);
        c.maxTilt = row.maxTilt;
        c.startRotation(&ownerA, row.tiltSpeed, 0.5, 200, 0);
        EXPECT_EQ(step(c, current, work, 0), 0);
        for (int i = 0; i < 10; i++) {
            plat::TestClock::advance(100);
            EXPECT_EQ(step(c, current, work), 1);
            double tilt = static_cast<MapView*>(work)->getRotationX();
            EXPECT_GE(tilt, 0);
            EXPECT_LE(tilt, row.maxTilt + 1e-12);
        }
        auto* v = static_cast<MapView*>(work);
        EXPECT_NEAR(v->getRotationX(), row.tiltAfter, 1e-9);
        EXPECT_NEAR(v->getRotationZ(), 0.5, 1e-9);
        EXPECT_EQ(v->getEyeDistance(), 100);
        delete work;
        delete current;
    }
}

// A rotation turns by its speed times the time that passed, however many steps the render thread takes in it.
TEST_F(AutoModeControllerTest, ARotationTurnsAsFarHoweverOftenTheRenderThreadSteps)
{
    makeCanvas(nullptr, false);
    struct Row {
        const char* name;
        int stepsPerTick, tickMs;
    };
    for (Row row : {Row{"five steps a millisecond", 5, 1}, Row{"a step a millisecond", 1, 1}, Row{"every 25 ms", 1, 25}}) {
        SCOPED_TRACE(row.name);
        MapView* current = new MapView(canvas);
        MapTransform* work = current->clone();
        AutoModeController3D c(nullptr);
        c.startRotation(&ownerA, 0.0, 0.5, 200, 0);
        EXPECT_EQ(step(c, current, work, 0), 0);
        for (int ms = 0; ms < 400; ms += row.tickMs) {
            plat::TestClock::advance(row.tickMs);
            for (int i = 0; i < row.stepsPerTick; ++i)
                step(c, current, work);
        }
        // 400 ms at half a radian a second.
        EXPECT_NEAR(static_cast<MapView*>(work)->getRotationZ(), 0.2, 1e-9);
        delete work;
        delete current;
    }
}

TEST_F(AutoModeControllerTest, A3DPeekFadesTiltAndHeadingWithTheZoomTravelled)
{
    makeCanvas(nullptr, false);
    MapView* current = new MapView(canvas);
    current->setZoomPercent(60);
    current->setRotationX(0.4, 100);
    current->setRotationZ(1.0);
    double z0 = current->getZoomPercent();
    MapTransform* work = current->clone();
    AutoModeController3D c(nullptr);
    c.startZoom(&ownerA, AutoModeController::PEEK, 20.0, 400, 0);
    EXPECT_EQ(step(c, current, work, 0), 2); // the first step is a plain zoom
    plat::TestClock::advance(100);
    EXPECT_EQ(step(c, current, work), 1);
    // 2 of the 8 % to the limit travelled: three quarters left.
    auto* v = static_cast<MapView*>(work);
    EXPECT_NEAR(c.peekLimit, z0 - 8, 1e-9);
    EXPECT_NEAR(v->getRotationX(), 0.3, 1e-9);
    EXPECT_NEAR(v->getRotationZ(), 0.75, 1e-9);
    plat::TestClock::advance(300);
    EXPECT_EQ(step(c, current, work), 1);
    EXPECT_NEAR(v->getRotationX(), 0, 1e-9);
    EXPECT_NEAR(v->getRotationZ(), 0, 1e-9);
    delete work;
    delete current;
}

// The canvas may end a motion's run before the motion has run out: its maps go while the key is held (the canvas
// shuts down), or it has no view yet when the run would start. The controller is then free for the next start.
TEST_F(AutoModeControllerTest, AMotionTheCanvasCutShortLeavesTheControllerFreeToStartAgain)
{
    plat::TestClock::clear();
    makeCanvas(nullptr, true);
    ASSERT_EQ(redraw(), 0);
    AutoModeController c(canvas);
    c.startMove(&ownerA, std::acos(-1.0) / 2, 0.8, 50, 0);
    int64_t draws = canvas->getDrawCount();
    for (int i = 0; i < 2000 && canvas->getDrawCount() < draws + 2; i++)
        plat::sleepMillis(5);
    canvas->shutdown();
    canvas->addMap(entry);
    ASSERT_EQ(redraw(), 0);
    c.stop(&ownerA);
    MapTransform* before = canvas->getMapView();
    // Back the other way: the first run may have taken the view to the map's edge.
    c.startMove(&ownerB, -std::acos(-1.0) / 2, 0.8, 50, 0);
    EXPECT_EQ(c.owner, &ownerB);
    draws = canvas->getDrawCount();
    for (int i = 0; i < 2000 && canvas->getDrawCount() < draws + 3; i++)
        plat::sleepMillis(5);
    c.stop(&ownerB);
    for (int i = 0; i < 2000 && isBusy(c); i++)
        plat::sleepMillis(5);
    EXPECT_FALSE(isBusy(c));
    ASSERT_EQ(redraw(), 0);
    MapTransform* after = canvas->getMapView();
    EXPECT_LT(after->centerX, before->centerX);
    delete before;
    delete after;
}

TEST_F(AutoModeControllerTest, AHeldMoveDrivesTheRunningCanvasUntilStopped)
{
    plat::TestClock::clear();
    makeCanvas(nullptr, true);
    ASSERT_EQ(redraw(), 0);
    MapTransform* before = canvas->getMapView();
    AutoModeController c(canvas);
    c.startMove(&ownerA, std::acos(-1.0) / 2, 0.8, 50, 0);
    EXPECT_TRUE(repaints.count(25) > 0);
    int64_t draws = canvas->getDrawCount();
    for (int i = 0; i < 2000 && canvas->getDrawCount() < draws + 3; i++)
        plat::sleepMillis(5);
    c.stop(&ownerA);
    for (int i = 0; i < 2000 && isBusy(c); i++)
        plat::sleepMillis(5);
    EXPECT_FALSE(isBusy(c));
    ASSERT_EQ(redraw(), 0);
    MapTransform* after = canvas->getMapView();
    EXPECT_GT(after->centerX, before->centerX);
    EXPECT_EQ(after->centerY, before->centerY);
    delete before;
    delete after;
}

}  // namespace
