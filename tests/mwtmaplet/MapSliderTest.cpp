// test-labels: threads
// The zoom and rotation sliders over a map panel, driven by the stylus: a tap zooms once through the maplet's
// animator, a drag freezes the canvas once and follows every step, zoom changes made elsewhere move the zoom thumb
// on the UI thread, a rotation slider turns or (named with an "X") tilts and makes a flat map three-dimensional,
// and a zoom slider that goes is no longer told about draws.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "MapWidgetTest.h"
#include "mapengine/MapViewClassIds.h"
#include "maplet/ViewAnimator.h"
#include "mbase/Thread.h"
#include "mwt/Button.h"
#include "mwt/MwtClassIds.h"
#include "mwtmaplet/MapWidgetClassIds.h"

namespace {

// Vertical tracks of 200 points at x 10 of the slider; the sliders stand at (200, 20) and (170, 20).
const char* SKIN = "C_ZOOM=com.tarnwell.mwtmaplet,ZoomSlider,#none,0,0,2\nR_ZOOM=200,20,20,200\n"
                   "ZOOM_ARGS=THUMB,none,N,10,0,10,199\nR_THUMB_S0=0,0,8,8\n"
                   "C_TURN=com.tarnwell.mwtmaplet,RotationSlider,#none,0,0,2\nR_TURN=170,20,20,200\n"
                   "TURN_ARGS=THUMB,none,N,10,0,10,199\n"
                   "C_ROTX=com.tarnwell.mwtmaplet,RotationSlider,#none,0,0,2\nR_ROTX=170,20,20,200\n"
                   "ROTX_ARGS=THUMB,none,N,10,0,10,199\n"
                   "C_WATCHED=default,WatchedZoomSlider,#none,0,0,2\nR_WATCHED=200,20,20,200\n"
                   "WATCHED_ARGS=THUMB,none,N,10,0,10,199\n";

constexpr double PI_F = 3.1415927410125732;

// Records the flights asked of the maplet's animator and answers none, so that each view is drawn at once.
class FlightLog : public ViewAnimator {
public:
    int notification(ListenerSupport*, MWORD code, MWORD, MWORD, MWORD, MWORD, MWORD) override
    {
        if (code == 30)
            flights++;
        return 0;
    }
    std::atomic<int> flights{0};
};

// A zoom slider that notes the threads on which its thumb is placed.
class WatchedZoomSlider : public ZoomSlider {
public:
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override
    {
        if (id == Slider::SET_VALUE) {
            std::lock_guard<std::mutex> hold(mutex);
            placedOn.push_back(Thread::currentThreadID());
        }
        return ZoomSlider::handleSkinEvent(id, source, x, y, flag, arg, event);
    }
    std::mutex mutex;
    std::vector<uint32_t> placedOn;
};

class WatchedFactory : public ClassFactory {
public:
    Object* createInstance(const String& className) override
    {
        return className.equals(u"test.widgets.WatchedZoomSlider") ? new WatchedZoomSlider : nullptr;
    }
};

class MapSliderTest : public MapWidgetTest {
protected:
    void SetUp() override
    {
        MapWidgetTest::SetUp();
        openPanel(SKIN);
        app->registerFactory(&watched, true);
        delete maplet->animator;
        maplet->animator = flights = new FlightLog;
    }
    void TearDown() override
    {
        if (app)
            app->registerFactory(&watched, false);
        MapWidgetTest::TearDown();
    }
    // The zoom a view of the canvas takes for a percentage (its own setting rounds).
    double zoomFor(double percent)
    {
        MapTransform* v = canvas->getMapView();
        v->setZoomPercent(percent);
        double z = v->getZoomPercent();
        delete v;
        return z;
    }
    double zoomNow()
    {
        MapTransform* v = canvas->getMapView();
        double z = v->getZoomPercent();
        delete v;
        return z;
    }
    // A zoom of percent set on the canvas elsewhere; once drawn and shown, the thumb of zoom stands where that zoom
    // lies along the track (percent times ten of 1000 along its points).
    void expectThumbFollowsZoomSetElsewhere(ZoomSlider* zoom, double percent)
    {
        MapTransform* v = canvas->getMapView();
        v->setZoomPercent(percent);
        showView(v);
        pump();
        show();
        const int highest = zoom->track.npoints - 1;
        const int index = (int)(zoomNow() * 10) * highest / 1000;
        EXPECT_EQ(zoom->track.ypoints[index] - 4, zoom->thumb->bounds.y);
    }
    // Stylus on the track of the slider standing at x, at index i.
    void press(int sliderX, int i) { send(501, sliderX + 10, 20 + i); }
    void dragTo(int sliderX, int i) { send(506, sliderX + 10, 20 + i); }
    void release(int sliderX, int i) { send(502, sliderX + 10, 20 + i); }

    WatchedFactory watched;
    FlightLog* flights = nullptr;
};

TEST_F(MapSliderTest, ATapOnTheZoomTrackZoomsOnceWithTheMapletsAnimator)
{
    ZoomSlider* zoom = make<ZoomSlider>(u"ZOOM");
    ASSERT_NE(nullptr, zoom);
    EXPECT_TRUE(zoom->instanceof(OID_ZOOMSLIDER));
    EXPECT_TRUE(zoom->instanceof(OID_SLIDER));
    EXPECT_EQ(mapPanel, zoom->panel);
    EXPECT_EQ(maplet, zoom->maplet);
    show();
    const int highest = zoom->track.npoints - 1;
    const int64_t drawn = canvas->getDrawCount();
    press(200, 120);
    release(200, 120);
    EXPECT_DOUBLE_EQ(zoomFor(120 * 100.0 / highest), zoomNow());
    // Waited for without asking the canvas for anything that could take the flight's place.
    ASSERT_TRUE(waitDraws(drawn + 1));
    EXPECT_EQ(1, flights->flights.load());
    EXPECT_EQ(0u, canvasEvents.count(7));
    EXPECT_EQ(0u, canvasEvents.count(8));
    EXPECT_FALSE(zoom->dragging);
}

TEST_F(MapSliderTest, DraggingTheZoomThumbFreezesOnceFollowsEveryStepAndUnfreezes)
{
    ZoomSlider* zoom = make<ZoomSlider>(u"ZOOM");
    show();
    const int highest = zoom->track.npoints - 1;
    press(200, 50);
    for (int i : {60, 90, 150}) {
        dragTo(200, i);
        EXPECT_DOUBLE_EQ(zoomFor(i * 100.0 / highest), zoomNow()) << i;
        EXPECT_TRUE(zoom->dragging);
    }
    EXPECT_EQ(1u, canvasEvents.count(7));
    EXPECT_EQ(0u, canvasEvents.count(8));
    // The thumb stays under the stylus.
    EXPECT_EQ(zoom->track.ypoints[150] - 4, zoom->thumb->bounds.y);
    release(200, 150);
    EXPECT_FALSE(zoom->dragging);
    EXPECT_EQ(1u, canvasEvents.count(7));
    EXPECT_EQ(1u, canvasEvents.count(8));
    EXPECT_DOUBLE_EQ(zoomFor(150 * 100.0 / highest), zoomNow());
}

TEST_F(MapSliderTest, AZoomChangedElsewhereMovesTheThumbOnTheUIThread)
{
    WatchedZoomSlider* zoom = make<WatchedZoomSlider>(u"WATCHED");
    ASSERT_NE(nullptr, zoom);
    show();
    {
        std::lock_guard<std::mutex> hold(zoom->mutex);
        zoom->placedOn.clear();
    }
    expectThumbFollowsZoomSetElsewhere(zoom, 30);
    std::lock_guard<std::mutex> hold(zoom->mutex);
    ASSERT_FALSE(zoom->placedOn.empty());
    for (uint32_t thread : zoom->placedOn)
        EXPECT_EQ(Thread::currentThreadID(), thread);
}

TEST_F(MapSliderTest, AZoomSliderThatGoesIsNoLongerToldAboutDraws)
{
    ZoomSlider* zoom = make<ZoomSlider>(u"ZOOM");
    show();
    destroy(zoom);
    // Under ASan a canvas still telling the gone slider about its draws is a use after free.
    MapTransform* v = canvas->getMapView();
    v->setZoomPercent(55);
    showView(v);
    show();
}

TEST_F(MapSliderTest, ATurnSliderMakesTheFlatMapThreeDimensionalAndTurnsIt)
{
    RotationSlider* turn = make<RotationSlider>(u"TURN");
    ASSERT_NE(nullptr, turn);
    EXPECT_FALSE(turn->tilts());
    EXPECT_EQ(maplet, turn->maplet);
    show();
    MapTransform* before = canvas->getMapView();
    ASSERT_FALSE(before->instanceof(OID_MAPVIEW3D));
    delete before;
    const int highest = turn->track.npoints - 1;
    press(170, 10);
    dragTo(170, 50);
    MapTransform* v = canvas->getMapView();
    ASSERT_TRUE(v->instanceof(OID_MAPVIEW3D));
    EXPECT_NEAR(50 * PI_F * 2.0 / highest, static_cast<MapView*>(v)->getRotationZ(), 1e-9);
    EXPECT_EQ(0.0, static_cast<MapView*>(v)->getRotationX());
    delete v;
    dragTo(170, 150);
    v = canvas->getMapView();
    // Past a half turn the heading reads as its equal below zero.
    EXPECT_NEAR(150 * PI_F * 2.0 / highest - 2 * PI_F, static_cast<MapView*>(v)->getRotationZ(), 1e-6);
    delete v;
    release(170, 150);
    EXPECT_FALSE(turn->dragging);
    EXPECT_EQ(1u, canvasEvents.count(7));
    EXPECT_EQ(1u, canvasEvents.count(8));
}

TEST_F(MapSliderTest, ASliderNamedWithAnXTilts)
{
    RotationSlider* tilt = make<RotationSlider>(u"ROTX");
    EXPECT_TRUE(tilt->tilts());
    show();
    const int highest = tilt->track.npoints - 1;
    press(170, 10);
    dragTo(170, 40);
    MapTransform* v = canvas->getMapView();
    ASSERT_TRUE(v->instanceof(OID_MAPVIEW3D));
    EXPECT_NEAR(40 * PI_F * 0.5 / highest, static_cast<MapView*>(v)->getRotationX(), 1e-9);
    EXPECT_EQ(0.0, static_cast<MapView*>(v)->getRotationZ());
    delete v;
    // The bottom of the track asks for a right angle; the view holds its own limit.
    dragTo(170, 199);
    v = canvas->getMapView();
    EXPECT_NEAR(MapView::MAX_TILT, static_cast<MapView*>(v)->getRotationX(), 1e-9);
    delete v;
    release(170, 199);
}

TEST_F(MapSliderTest, ASliderHiddenWhileDraggedEndsTheDragAndUnfreezesTheCanvas)
{
    ZoomSlider* zoom = make<ZoomSlider>(u"ZOOM");
    RotationSlider* turn = make<RotationSlider>(u"TURN");
    show();
    struct Row {
        const char* what;
        MapSlider* slider;
        int x;
        std::function<bool()> dragging;
    };
    const Row rows[] = {
        {"zoom", zoom, 200, [zoom] { return zoom->dragging.load(); }},
        {"turn", turn, 170, [turn] { return turn->dragging; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const size_t unfrozen = canvasEvents.count(8);
        press(row.x, 50);
        dragTo(row.x, 60);
        ASSERT_TRUE(row.dragging());
        panel->lock();
        row.slider->setVisible(false);
        panel->unlock();
        // The release goes to what lies below the hidden slider; the trigger step notices the lost press.
        release(row.x, 60);
        fireTrigger();
        panel->lock();
        row.slider->setVisible(true);
        panel->unlock();
        EXPECT_FALSE(row.dragging());
        EXPECT_EQ(unfrozen + 1, canvasEvents.count(8));
    }
    // Back on show, the zoom thumb follows a zoom changed elsewhere again.
    expectThumbFollowsZoomSetElsewhere(zoom, 80);
}

} // namespace
