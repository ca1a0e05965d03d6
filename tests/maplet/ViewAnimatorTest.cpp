// test-labels: threads
// View change animators: flight times and the frames' views against the easing curves at a table of times.
#include "mapengine/CanvasTestSupport.h"

#include <climits>
#include <cmath>

#include "maplet/MapletClassIds.h"
#include "maplet/ViewAnimator.h"
#include "maplet/ViewAnimator3D.h"
#include "mapengine/MapView.h"
#include "mapengine/MapViewClassIds.h"
#include "mawt/Rectangle.h"
#include "platform/os/Clock.h"

using namespace canvastest;

namespace {

const double Pi = std::acos(-1.0);

class ViewAnimatorTest : public CanvasRuntimeTest {
protected:
    void SetUp() override
    {
        CanvasRuntimeTest::SetUp();
        makeCanvas(nullptr, false);
    }
    MapTransform* view(int dx, int dy, double zoom)
    {
        MapTransform* v = canvas->getMapView();
        v->setZoomPercent(zoom);
        v->setCenter(2048 + dx, 2048 + dy);
        return v;
    }
    MapView* view3D(int dx, int dy, double zoom, double heading, double tilt)
    {
        MapView* v = new MapView(canvas);
        v->setZoomPercent(zoom);
        v->setCenter(2048 + dx, 2048 + dy);
        v->setRotationX(tilt, 100);
        v->setRotationZ(heading);
        return v;
    }
    // The frame at raw progress t (of 100000), owned by the caller.
    MapTransform* frameAt(Listener& a, MapCanvas::ViewPair& pair, int t)
    {
        pair.frame = nullptr;
        EXPECT_EQ(a.notification(nullptr, 31, reinterpret_cast<MWORD>(&pair), 0, t, 100000, 0), 0);
        return pair.frame;
    }
    int startOf(Listener& a, MapCanvas::ViewPair& pair)
    {
        return a.notification(nullptr, 30, reinterpret_cast<MWORD>(&pair), 0, 0, 0, 0);
    }
};

TEST_F(ViewAnimatorTest, ClassIdsNameTheKinds)
{
    ViewAnimator a;
    ViewAnimator3D b;
    EXPECT_TRUE(a.instanceof(OID_VIEWANIMATOR));
    EXPECT_TRUE(a.instanceof(256));
    EXPECT_FALSE(a.instanceof(OID_VIEWANIMATOR3D));
    EXPECT_TRUE(b.instanceof(OID_VIEWANIMATOR3D));
    EXPECT_TRUE(b.instanceof(OID_VIEWANIMATOR));
    EXPECT_TRUE(b.instanceof(256));
    EXPECT_EQ(a.notification(nullptr, 29, 0, 0, 0, 0, 0), 0);
}

TEST_F(ViewAnimatorTest, AnOverlappingFlightAtOneZoomEasesTheCentreWithoutSwing)
{
    MapTransform* from = view(0, 0, 20);
    MapTransform* to = view(90, 40, 20);
    ASSERT_TRUE(from->intersects(to));
    int widthLen = from->screenToMapLength(W), heightLen = to->screenToMapLength(H);
    ViewAnimator a;
    MapCanvas::ViewPair pair{from, to, nullptr};
    int time = startOf(a, pair);
    EXPECT_EQ(a.distance, 98); // sqrt(90^2 + 40^2) = 98.49
    EXPECT_EQ(time, (int)(700 * (1 + 98.0 / (widthLen + heightLen) / 3)));
    // Slow start and end: the eased fraction is the raised cosine (1 - cos(pi t)) / 2; the centre then
    // follows the quarter sine of it.
    for (int t : {0, 10000, 25000, 50000, 75000, 100000}) {
        SCOPED_TRACE(t);
        double eased = (1 - std::cos(Pi * t / 100000.0)) / 2;
        MapTransform* f = frameAt(a, pair, t);
        ASSERT_NE(f, nullptr);
        EXPECT_NEAR(a.progress, eased, 1e-6);
        EXPECT_EQ(f->quickPaint, 2);
        double q = std::sin(eased * Pi / 2);
        EXPECT_NEAR(f->centerX, 2048 + 90 * q, 1.01);
        EXPECT_NEAR(f->centerY, 2048 + 40 * q, 1.01);
        EXPECT_NEAR(f->getZoomPercent(), to->getZoomPercent(), 0.05);
        delete f;
    }
    delete from;
    delete to;
}

TEST_F(ViewAnimatorTest, ViewsThatDoNotOverlapSwingOutByHalfTheDistanceInTheMiddle)
{
    MapTransform* from = view(-1000, 0, 90);
    MapTransform* to = view(1000, 0, 90);
    ASSERT_FALSE(from->intersects(to));
    ViewAnimator a;
    MapCanvas::ViewPair pair{from, to, nullptr};
    startOf(a, pair);
    ASSERT_EQ(a.distance, 2000);
    MapTransform* f = frameAt(a, pair, 50000);
    ASSERT_NE(f, nullptr);
    // A plain view asked for the same enlarged size.
    MapTransform* expected = to->clone();
    int w = (int)(to->screenToMapLength(W) / to->getAspectFactor()) + 1000;
    int h = to->screenToMapLength(H) + 1000;
    expected->zoomToSize(w, h);
    EXPECT_NEAR(f->getZoomPercent(), expected->getZoomPercent(), 0.05);
    EXPECT_LT(f->getZoomPercent(), to->getZoomPercent() - 10);
    EXPECT_GE(f->screenToMapLength(H), h * 0.98);
    delete expected;
    delete f;
    // The ends do not swing.
    f = frameAt(a, pair, 100000);
    EXPECT_NEAR(f->getZoomPercent(), to->getZoomPercent(), 0.05);
    EXPECT_NEAR(f->centerX, to->centerX, 1);
    delete f;
    delete from;
    delete to;
}

// A wide canvas showing the whole of the largest raster a map may have: its visible width in map units lies beyond
// the int range. Before the mend the frames' sizes were converted to int unchecked (undefined; on the device a
// negative size, which zooms all the way in).
TEST_F(ViewAnimatorTest, AFlightFromTheWholeOfTheLargestRasterStartsFromTheWholeMap)
{
    dropCanvas();
    map->rasterWidth = map->rasterHeight = 1 << 30;
    // About 18 degrees of latitude.
    map->scaleX = map->scaleY = 0.000001;
    attachCanvas(nullptr, 480, 100, false);
    MapTransform* from = canvas->getMapView();
    from->zoomToSize(1 << 30, 1 << 30);
    ASSERT_EQ(0, from->getZoomPercent());
    MapTransform* to = from->clone();
    to->setZoomPercent(60);
    ViewAnimator a;
    MapCanvas::ViewPair pair{from, to, nullptr};
    startOf(a, pair);
    MapTransform* f = frameAt(a, pair, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(0, f->getZoomPercent());
    EXPECT_EQ(1 << 30, f->getVisibleRect()->height);
    delete f;
    // Half way the view lies between the two, not zoomed all the way in.
    f = frameAt(a, pair, 50000);
    ASSERT_NE(f, nullptr);
    EXPECT_GT(f->getZoomPercent(), 0);
    EXPECT_LT(f->getZoomPercent(), 60);
    delete f;
    delete from;
    delete to;
}

// Bounds from the service may span the whole int range: a flight from one end to the other is longer than any int.
// Before the mend the distance was converted to int unchecked and the centres' difference wrapped, so the frames
// ran off the other way.
TEST_F(ViewAnimatorTest, AFlightBetweenTheEndsOfBoundsSpanningTheIntRangeStaysBetweenThem)
{
    Rectangle whole(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    canvas->accessMapBounds(true, &whole);
    const int west = INT32_MIN + 1000, east = INT32_MAX - 1000;
    MapTransform* from = canvas->getMapView();
    from->setZoomPercent(100);
    from->setCenter(west, 0);
    MapTransform* to = from->clone();
    to->setCenter(east, 0);
    ASSERT_EQ(west, from->centerX);
    ASSERT_EQ(east, to->centerX);
    ViewAnimator a;
    a.nextEasing = 0;
    MapCanvas::ViewPair pair{from, to, nullptr};
    startOf(a, pair);
    EXPECT_EQ(INT32_MAX, a.distance);
    for (int t : {25000, 50000, 75000}) {
        SCOPED_TRACE(t);
        MapTransform* f = frameAt(a, pair, t);
        ASSERT_NE(f, nullptr);
        // Linear: the share of the way from west to east, which is 2^32 - 2001 units long.
        double expected = west + 4294965295.0 * t / 100000;
        EXPECT_NEAR(f->centerX, expected, 1.01);
        delete f;
    }
    delete from;
    delete to;
}

TEST_F(ViewAnimatorTest, ZoomingInMovesTheCentreEarlyAndTheSizeLate)
{
    MapTransform* out = view(0, 0, 40);
    MapTransform* in = view(100, 0, 80);
    ViewAnimator a;
    a.nextEasing = 0;
    MapCanvas::ViewPair pair{out, in, nullptr};
    EXPECT_EQ(startOf(a, pair), 700); // linear flights take the plain time
    MapTransform* f = frameAt(a, pair, 20000);
    // p = 0.2: the centre at sin(0.1 pi) would be eased; linear keeps 0.2 of the way.
    EXPECT_NEAR(f->centerX, 2048 + 20, 1.01);
    EXPECT_NEAR(a.zoomEase, 1 - std::cos(0.1 * Pi), 1e-6); // 1 - sin(1.2 pi / 2)
    delete f;

    a.nextEasing = 3;
    startOf(a, pair);
    f = frameAt(a, pair, 50000); // p = 0.25
    EXPECT_NEAR(f->centerX, 2048 + 100 * std::sin(0.125 * Pi), 1.01);
    EXPECT_NEAR(a.zoomEase, 1 - std::cos(0.125 * Pi), 1e-6);
    delete f;

    // Zooming out: the reverse.
    MapCanvas::ViewPair back{in, out, nullptr};
    a.nextEasing = 3;
    startOf(a, back);
    f = frameAt(a, back, 50000);
    EXPECT_NEAR(f->centerX, 2148 - 100 * (1 - std::cos(0.125 * Pi)), 1.01);
    EXPECT_NEAR(a.zoomEase, std::sin(0.125 * Pi), 1e-6);
    delete f;
    delete out;
    delete in;
}

TEST_F(ViewAnimatorTest, FlightTimeFactorIsCutAndTheNextDurationIsUsedOnce)
{
    MapTransform* from = view(0, 0, 0);
    MapTransform* to = view(10, 0, 100);
    ViewAnimator a;
    MapCanvas::ViewPair pair{from, to, nullptr};
    EXPECT_EQ(startOf(a, pair), 1750); // 700 x 2.5: the zoom change alone gives more than 4
    a.nextDuration = 300;
    EXPECT_EQ(startOf(a, pair), 750);
    EXPECT_EQ(startOf(a, pair), 1750);
    a.nextDuration = 300;
    a.nextEasing = 0;
    EXPECT_EQ(startOf(a, pair), 300);
    EXPECT_EQ(a.nextEasing, 1);
    EXPECT_EQ(a.nextDuration, 0);
    delete from;
    delete to;
}

TEST_F(ViewAnimatorTest, FlightTimesFromTheSkinNearTheIntLimitAreHeldThere)
{
    MapTransform* from = view(0, 0, 0);
    MapTransform* to = view(10, 0, 100);
    ViewAnimator a;
    MapCanvas::ViewPair pair{from, to, nullptr};
    struct Row {
        const char* what;
        int duration;
        int expected;
    };
    const Row rows[] = {
        {"the largest time", INT_MAX, INT_MAX},
        {"a time that the factor carries past the int range", 1000000000, INT_MAX},
        {"a time that stays inside it", 800000000, 2000000000},
    };
    for (const Row& row : rows) {
        a.duration = row.duration;
        EXPECT_EQ(startOf(a, pair), row.expected) << row.what;
    }
    delete from;
    delete to;
}

TEST_F(ViewAnimatorTest, A3DFlightTurnsTheShorterWayAndBlendsTiltAndEye)
{
    const double deg = Pi / 180;
    MapView* from = view3D(0, 0, 20, 350 * deg, 0.2);
    MapView* to = view3D(50, 0, 20, 10 * deg, 0.6);
    to->setRotationX(0.6, 300);
    ASSERT_TRUE(from->intersects(to));
    ViewAnimator3D a;
    MapCanvas::ViewPair pair{from, to, nullptr};
    startOf(a, pair);
    EXPECT_NEAR(a.flightHeading, -Pi / 2, 1e-9); // from the destination back to the source: towards -x
    for (int t : {0, 25000, 50000, 75000, 100000}) {
        SCOPED_TRACE(t);
        MapTransform* f = frameAt(a, pair, t);
        ASSERT_TRUE(f->instanceof(OID_MAPVIEW3D));
        auto* v = static_cast<MapView*>(f);
        double z = a.zoomEase;
        // 350 -> 370 degrees through north.
        double heading = std::fmod(350 * deg + 20 * deg * z, 2 * Pi);
        double got = std::fmod(v->getRotationZ() + 2 * Pi, 2 * Pi);
        EXPECT_NEAR(std::min(std::fabs(got - heading), 2 * Pi - std::fabs(got - heading)), 0, 1e-6);
        EXPECT_NEAR(v->getRotationX(), 0.2 + 0.4 * z, 1e-9);
        EXPECT_EQ(v->getEyeDistance(), (int)(100 + 200 * z));
        delete f;
    }
    delete from;
    delete to;
}

TEST_F(ViewAnimatorTest, A3DAnimatorFliesToAFlatViewAsTheFlatAnimatorDoes)
{
    MapView* from = view3D(0, 0, 20, 0.5, 0.4);
    MapTransform* to = view(60, 20, 20);
    ViewAnimator3D a;
    MapCanvas::ViewPair pair{from, to, nullptr};
    startOf(a, pair);
    for (int t : {0, 50000, 100000}) {
        SCOPED_TRACE(t);
        MapTransform* f = frameAt(a, pair, t);
        ASSERT_NE(f, nullptr);
        EXPECT_FALSE(f->instanceof(OID_MAPVIEW3D));
        delete f;
    }
    MapTransform* last = frameAt(a, pair, 100000);
    EXPECT_NEAR(last->centerX, 2048 + 60, 1.01);
    EXPECT_NEAR(last->centerY, 2048 + 20, 1.01);
    delete last;
    delete from;
    delete to;
}

TEST_F(ViewAnimatorTest, A3DSwingTurnsTowardsTheFlightInTheMiddle)
{
    MapView* from = view3D(0, -1500, 90, 0, 0);
    MapView* to = view3D(0, 1500, 90, 0, 0);
    ASSERT_FALSE(from->intersects(to));
    ViewAnimator3D a;
    MapCanvas::ViewPair pair{from, to, nullptr};
    startOf(a, pair);
    EXPECT_NEAR(a.flightHeading, Pi, 1e-9);
    MapTransform* f = frameAt(a, pair, 50000);
    EXPECT_NEAR(static_cast<MapView*>(f)->getRotationZ(), Pi, 1e-6); // fully swung at p = 0.5
    delete f;
    a.turnToFlight = false;
    startOf(a, pair);
    f = frameAt(a, pair, 50000);
    EXPECT_NEAR(static_cast<MapView*>(f)->getRotationZ(), 0, 1e-9);
    delete f;
    delete from;
    delete to;
}

// Hands the canvas's calls to the animator, records each frame, and moves the test clock one frame on.
class FrameRecorder : public Listener {
public:
    explicit FrameRecorder(ViewAnimator& a) : animator(a) {}
    int notification(ListenerSupport* source, MWORD w1, MWORD w2, MWORD w3, MWORD w4, MWORD w5, MWORD w6) override
    {
        int answer = animator.notification(source, w1, w2, w3, w4, w5, w6);
        auto* pair = reinterpret_cast<MapCanvas::ViewPair*>(w2);
        if (w1 == 30) {
            duration = answer;
            fromX = pair->from->centerX;
        } else if (w1 == 31 && pair->frame) {
            frames.push_back({(double)w4 / (double)w5, pair->frame->centerX});
            plat::TestClock::advance(40);
        }
        return answer;
    }
    ViewAnimator& animator;
    int duration = 0;
    int fromX = 0;
    std::vector<std::pair<double, int>> frames;
};

TEST_F(ViewAnimatorTest, TheCanvasFliesThroughTheFramesOnTheTestClock)
{
    plat::TestClock::set(1700000000000LL, 1000000);
    canvas->start();
    MapTransform* first = view(0, 0, 20);
    Request* r = new Request();
    canvas->setMapView(first, nullptr, r);
    ASSERT_TRUE(r->waitProcessed(20000));
    r->release();
    ViewAnimator animator;
    animator.nextEasing = 0;
    animator.nextDuration = 400;
    FrameRecorder recorder(animator);
    r = new Request();
    canvas->setMapView(view(200, 0, 20), &recorder, r);
    ASSERT_TRUE(r->waitProcessed(20000));
    r->release();
    plat::TestClock::clear();
    EXPECT_EQ(recorder.duration, 400);
    // 400 ms at 40 ms a frame, linear: the centre is at the progress's share of the way, the last frame at the end.
    ASSERT_GE(recorder.frames.size(), 5u);
    EXPECT_DOUBLE_EQ(recorder.frames.back().first, 1.0);
    for (auto& f : recorder.frames) {
        SCOPED_TRACE(f.first);
        EXPECT_NEAR(f.second, recorder.fromX + 200 * f.first, 1.01);
    }
    MapTransform* shown = canvas->getMapView();
    EXPECT_EQ(shown->centerX, recorder.fromX + 200);
    delete shown;
}

}  // namespace
