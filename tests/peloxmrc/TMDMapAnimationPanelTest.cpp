// test-labels: threads
// The animated layers on the map panel: a dynamic map of the service with the flow layer "7269" and the marker
// layer "7271" bound to the panel's "TMDMAPANIMATION"; frames taken at stated test-clock times show the dashes
// where their offset puts them, the blinking marker in the colour of its capped speed, the delay text, and no
// marker at 1500 metres per pixel.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mapengine/MapCanvas.h"
#include "mapengine/MapTransform.h"
#include "mapengine/MapView.h"
#include "mapengine/VLKPMap.h"
#include "mawt/Graphics.h"
#include "mawt/Image.h"
#include "mbase/System.h"
#include "peloxmrc/MRCPainter.h"
#include "peloxmrc/TMDMapAnimation.h"
#include "support/ScreenWindow.h"
#include "MRCPanelFixture.h"

namespace {

constexpr uint32_t FAST = 0xE7D731;
constexpr uint32_t LINE_GREY = 0x777777;
// The flow line across the middle of the view and the marker above it (raster units).
constexpr int LINE_Y = 2060, LINE_X0 = 1800, LINE_X1 = 2300;
constexpr int MARKER_X = 2050, MARKER_Y = 2000;

bool sameColour(uint32_t expected, uint32_t actual)
{
    for (int shift : {0, 8, 16}) {
        if (std::abs(static_cast<int>((expected >> shift) & 0xFF) - static_cast<int>((actual >> shift) & 0xFF)) > 8)
            return false;
    }
    return true;
}

// Text pixels: black, or dark where the glyphs' edges are smoothed.
bool dark(uint32_t colour) { return (colour & 0xFF) < 96 && ((colour >> 8) & 0xFF) < 96 && ((colour >> 16) & 0xFF) < 96; }

class TMDMapAnimationPanelTest : public MRCPanelFixture {
protected:
    // The service's dynamic map "flow_city": one line at 40 km/h (25 mph; dashes 64 pixels apart up to 75 metres
    // per pixel) and one
    // marker heading east at 120 mph, both drawn up to 100000 metres per pixel.
    // scale: arc minutes per raster unit of the service's maps (0.01 reaches about 400 metres per pixel, 0.1
    // beyond 1500); opened at mpp metres per pixel.
    void open(double scale = 0.01, double mpp = 50.0)
    {
        service.scaleX = scale;
        service.scaleY = scale;
        openMrcPanel("C_TMDMAPANIMATION=com.tarnwell.pelox.mrc,TMDMAPANIMATION,#none,0,0,1\n"
                     "R_TMDMAPANIMATION=0,0,1,1\nDMAPANIMATION_DMAPNAME=flow_city\nPRELOAD=MRC,TMDMAPANIMATION\n");
        writeStrip(3);
        writeHotSpots(3, "6,6,6,6,6,6,6,6,6,6,6,6,6,6,6,6,6,6,6,6");
        mapservice::ServedLayer flow;
        flow.name = u"7269";
        flow.type = 3;
        flow.textFirst = true;
        flow.textFields = 2;
        flow.record = {100000, 0, 300, 7269};
        flow.objects = {{{{LINE_X0, LINE_Y}, {LINE_X1, LINE_Y}}, 0, u"flow", {u"LU_SPEED", u"40"}}};
        mapservice::ServedLayer markers;
        markers.name = u"7271";
        markers.type = 1;
        markers.textFirst = true;
        markers.textFields = 6;
        markers.record = {100000, 0, 300, 7271};
        markers.objects = {{{{MARKER_X, MARKER_Y}},
                            0,
                            u"marker",
                            {u"LU_HEADING", u"90", u"LU_SPEED_MPH", u"120", u"LU_DELAY", u"8888888888"}}};
        service.dynamicMaps = {{u"flow_city", 9, {flow, markers}}};
        showBlankMap();
        zoomTo(mpp);
        deliver(dmeps({u"flow_city"}, 1));
        ASSERT_NE(nullptr, animation());
        ASSERT_TRUE(animation()->isBound());
        // The layers' objects arrive in their own time: until the marker is there in a frame where it shows.
        advanceToBlink(200);
        const Point tip = screenOf(MARKER_X, MARKER_Y);
        ASSERT_TRUE(within5s([&] {
            frame();
            return sameColour(FAST, at(tip.x - 3, tip.y));
        }));
    }
    TMDMapAnimation* animation()
    {
        return dynamic_cast<TMDMapAnimation*>(mapPanel->findChild(String(u"TMDMAPANIMATION")));
    }
    // A view around the middle at about mpp metres per pixel (the resolution grows with the visible width).
    void zoomTo(double mpp)
    {
        MapTransform* view = canvas()->getMapView();
        view->setCenter(2048, 2048);
        view->zoomToSize(1000, 800);
        double m = view->getMetresPerPixel();
        view->zoomToSize(static_cast<int>(1000 * mpp / m), static_cast<int>(800 * mpp / m));
        showView(view);
        MapTransform* now = canvas()->getMapView();
        metresPerPixel = now->getMetresPerPixel();
        delete now;
    }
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
    MGeneric* dmeps(const std::vector<std::u16string>& names, int add)
    {
        R r;
        r.i32(u"answerCode", 13).i32(u"empty", 0).str(u"componentName", u"MRC").strings(u"DMEPs", names).i32(u"add", add);
        VLKNamedRecord* record = new VLKNamedRecord(String(u"MLC"), r.descriptor(), true);
        r.fill(record);
        return record;
    }
    Point screenOf(int mx, int my)
    {
        MapTransform* view = canvas()->getMapView();
        int sx = 0, sy = 0;
        view->mapToScreen(mx, my, 0, sx, sy);
        delete view;
        return Point(sx, sy);
    }
    uint32_t at(int x, int y) { return colourAt(mapPanel->canvasRect.x + x, mapPanel->canvasRect.y + y); }
    // The dashes' period (3 s from the animation's start) at the stated phase.
    void advanceToFlow(int flowPhase)
    {
        int64_t now = sinceStart() % TMDMapAnimation::FLOW_PERIOD_MS;
        plat::TestClock::advance((flowPhase - now + TMDMapAnimation::FLOW_PERIOD_MS) % TMDMapAnimation::FLOW_PERIOD_MS);
        ASSERT_EQ(flowPhase, sinceStart() % TMDMapAnimation::FLOW_PERIOD_MS);
    }
    int64_t sinceStart() { return System::currentTimeMillis() - animation()->clock.getStartTime(); }
    // The blink period at the stated phase.
    void advanceToBlink(int blinkPhase)
    {
        int64_t now = System::currentTimeMillis() % TMDMapAnimation::BLINK_PERIOD_MS;
        plat::TestClock::advance((blinkPhase - now + TMDMapAnimation::BLINK_PERIOD_MS) % TMDMapAnimation::BLINK_PERIOD_MS);
    }
    // A dash pixel on the line's row, allowing the projection's rounding of a pixel across it.
    bool dashAt(int x, int y)
    {
        for (int dy = -1; dy <= 1; dy++)
            if (sameColour(FAST, at(x, y + dy)))
                return true;
        return false;
    }
    // One frame drawn at the clock's time, then shown: a repaint is asked until one is drawn (one that finds other
    // work queued is dropped), within 5 s.
    void frame()
    {
        bool drawn = false;
        EXPECT_TRUE(within5s([&] {
            if (!drawn) {
                Request* done = new Request();
                canvas()->repaint(done);
                drawn = done->waitProcessed(5000) && done->status == 0;
                done->release();
            }
            return drawn;
        }));
        show();
    }
    MRCPainter* dynamicPainter()
    {
        std::vector<MRCPainter*> painters = mrc()->getDynamicPainters();
        return painters.empty() ? nullptr : painters[0];
    }
    // The dash heads stand at 0, 64, ... from the line's start (screen point start) at the period's start, and
    // half a period (1.5 s) later 32 pixels further on.
    void expectDashesMove(const Point& start)
    {
        struct Row {
            const char* name;
            int flowPhase;
            int dashMiddle;  // pixels from the start: the middle of a dash (5 pixels behind its head)
            int gap;         // pixels from the start: between dashes, the grey line
        } rows[] = {{"period start", 0, 59, 27}, {"half a period", 1500, 27, 59}};
        for (const Row& r : rows) {
            ASSERT_NO_FATAL_FAILURE(advanceToFlow(r.flowPhase));
            ASSERT_NO_FATAL_FAILURE(frame());
            EXPECT_TRUE(dashAt(start.x + r.dashMiddle, start.y)) << r.name << ": dash";
            EXPECT_FALSE(dashAt(start.x + r.gap, start.y)) << r.name << ": no dash";
            EXPECT_TRUE(sameColour(LINE_GREY, at(start.x + r.gap, start.y))) << r.name << ": the line between dashes";
        }
    }
    double metresPerPixel = 0;
};

// At 50 metres per pixel the line's dashes lie 64 pixels apart (40 km/h).
TEST_F(TMDMapAnimationPanelTest, DashesMoveAlongTheLineOnTheTestClock)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NEAR(50.0, metresPerPixel, 5.0);
    ASSERT_GT(75.0, metresPerPixel);
    const Point start = screenOf(LINE_X0, LINE_Y);
    const Point end = screenOf(LINE_X1, LINE_Y);
    ASSERT_GT(end.x - start.x, 100) << "the line spans more than one spacing";
    ASSERT_NO_FATAL_FAILURE(expectDashesMove(start));
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_ANIMATION_PNG", root.file("animation.png")));
}

// A panel left on for weeks: 25 days after the animation's start the dashes still move with the period.
TEST_F(TMDMapAnimationPanelTest, DashesStillMoveAfterWeeks)
{
    ASSERT_NO_FATAL_FAILURE(open());
    const Point start = screenOf(LINE_X0, LINE_Y);
    plat::TestClock::advance(25LL * 24 * 3600 * 1000);
    ASSERT_NO_FATAL_FAILURE(expectDashesMove(start));
}

// The marker heads east with its tip on the position: its body just behind the tip in the colour of 95 mph (120
// capped) during the first second of every two, gone in the second; the delay text centred on its head.
TEST_F(TMDMapAnimationPanelTest, MarkerBlinksInTheColourOfItsCappedSpeed)
{
    ASSERT_NO_FATAL_FAILURE(open());
    const Point tip = screenOf(MARKER_X, MARKER_Y);
    struct Row {
        const char* name;
        int blinkPhase;
        bool shown;
    } rows[] = {{"first second", 200, true}, {"second second", 1200, false}, {"next period", 2000 - 1, false},
                {"again", 0, true}};
    for (const Row& r : rows) {
        advanceToBlink(r.blinkPhase);
        ASSERT_NO_FATAL_FAILURE(frame());
        EXPECT_EQ(r.shown, sameColour(FAST, at(tip.x - 3, tip.y))) << r.name;
    }
}

// On a turned map the marker turns with it: the marker heading east has its head west of its tip on a north-up map,
// above the tip when the map is turned a quarter clockwise (east points down the screen) and below it when turned
// a quarter the other way.
TEST_F(TMDMapAnimationPanelTest, MarkerTurnsWithTheMap)
{
    ASSERT_NO_FATAL_FAILURE(open());
    struct Row {
        const char* name;
        double rotation;
        int headX, headY;  // a unit step from the tip towards the head, in screen pixels
    } rows[] = {{"north up", 0.0, -1, 0}, {"east down", MapTransform::PI / 2, 0, -1},
                {"east up", -MapTransform::PI / 2, 0, 1}};
    for (const Row& r : rows) {
        MapTransform* flat = canvas()->getMapView();
        MapView* turned = new MapView(canvas());
        turned->copyViewFrom(flat);
        delete flat;
        turned->setRotationZ(r.rotation);
        showView(turned);
        const Point tip = screenOf(MARKER_X, MARKER_Y);
        advanceToBlink(200);
        ASSERT_NO_FATAL_FAILURE(frame());
        EXPECT_TRUE(sameColour(FAST, at(tip.x + 3 * r.headX, tip.y + 3 * r.headY))) << r.name << ": behind the tip";
        EXPECT_FALSE(sameColour(FAST, at(tip.x - 3 * r.headX, tip.y - 3 * r.headY))) << r.name << ": ahead of the tip";
    }
}

// The text on the head: the speed "95" is narrow, the delay "8888888888" reaches well beyond the head.
TEST_F(TMDMapAnimationPanelTest, DelayTextsReplaceTheSpeed)
{
    ASSERT_NO_FATAL_FAILURE(open());
    const Point tip = screenOf(MARKER_X, MARKER_Y);
    // The head's centre lies 30 scaled pixels behind the tip.
    const int head = tip.x - static_cast<int>(30 * animation()->sizeFactor(metresPerPixel));
    auto blackBeside = [&](int from, int to) {
        for (int x = from; x <= to; x++)
            for (int y = tip.y - 6; y <= tip.y + 6; y++)
                if (dark(at(x, y)))
                    return true;
        return false;
    };
    struct Row {
        const char16_t* value;
        bool wide;
    } rows[] = {{u"TD_SPEED", false}, {u"TD_DELAY", true}, {u"TD_NONE", true}, {u"TD_SPEED", false}};
    for (const Row& r : rows) {
        animation()->setSkinString(String(u"TEARDROP_DESCRIPTION"), String(r.value));
        advanceToBlink(200);
        ASSERT_NO_FATAL_FAILURE(frame());
        EXPECT_TRUE(blackBeside(head - 4, head + 4)) << "a text on the head";
        EXPECT_EQ(r.wide, blackBeside(head - 40, head - 20)) << "the delay's width";
    }
}

// At 300 metres per pixel the marker is drawn small (size factor about 0.313, above the smallest 0.3); from 1000
// on none is drawn.
TEST_F(TMDMapAnimationPanelTest, NoMarkerAt1500MetresPerPixel)
{
    ASSERT_NO_FATAL_FAILURE(open(0.1, 300.0));
    struct Row {
        double mpp;
        bool shown;
    } rows[] = {{300.0, true}, {1500.0, false}};
    for (const Row& r : rows) {
        zoomTo(r.mpp);
        ASSERT_NEAR(r.mpp, metresPerPixel, r.mpp / 10) << r.mpp;
        const Point tip = screenOf(MARKER_X, MARKER_Y);
        advanceToBlink(200);
        ASSERT_NO_FATAL_FAILURE(frame());
        bool found = false;
        for (int dx = -10; dx <= 0; dx++)
            found = found || sameColour(FAST, at(tip.x + dx, tip.y));
        EXPECT_EQ(r.shown, found) << r.mpp;
    }
}

// A view whose resolution is no number, or below zero, gives the dashes and the marker no size, and neither is
// drawn; zero metres a pixel is the finest resolution, at full size, as is the view's own 50 metres.
TEST_F(TMDMapAnimationPanelTest, ResolutionsWithoutASizeDrawNothing)
{
    ASSERT_NO_FATAL_FAILURE(open());
    const int w = canvas()->width, h = canvas()->height;
    std::unique_ptr<Image> image(Image::createImage(w, h, 24));
    std::unique_ptr<Graphics> g(image->getGraphics(nullptr));
    g->clipRect(0, 0, w, h);
    struct Row {
        const char* name;
        double mpp;
        bool drawn;
    } rows[] = {{"no number", std::nan(""), false},
                {"below zero", -50.0, false},
                {"zero", 0.0, true},
                {"the view's own", metresPerPixel, true}};
    advanceToBlink(200);
    for (const Row& r : rows) {
        std::unique_ptr<MapTransform> view(canvas()->getMapView());
        view->metresPerPixel = r.mpp;
        ASSERT_EQ(std::isnan(r.mpp), std::isnan(view->getMetresPerPixel())) << r.name;
        g->setColor(Color(255, 255, 255, 255));
        g->fillRect(0, 0, w, h);
        animation()->paint(0, view.get(), g.get());
        int painted = 0;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                painted += (image->getPixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
        EXPECT_EQ(r.drawn, painted > 0) << r.name << ": " << painted << " pixels";
    }
}

}  // namespace

// The painter lets the animation go (as when the component goes) on another thread while frames are painted: the
// paint in progress ends first, later frames draw neither dashes nor the marker, and the marker layer is the
// painter's again.
TEST_F(TMDMapAnimationPanelTest, ReleasedWhileFramesArePainted)
{
    ASSERT_NO_FATAL_FAILURE(open());
    MRCPainter* painter = dynamicPainter();
    ASSERT_NE(nullptr, painter);
    ASSERT_EQ(animation(), painter->getAnimation());
    const Point tip = screenOf(MARKER_X, MARKER_Y);
    std::atomic<bool> released{false};
    std::thread other([&] {
        painter->releaseAnimation(animation());
        released = true;
    });
    for (int i = 0; i < 200 && !released.load(); i++) {
        canvas()->repaint(nullptr);
        show();
    }
    other.join();
    EXPECT_EQ(nullptr, painter->getAnimation());
    EXPECT_FALSE(animation()->isBound());
    advanceToBlink(200);
    ASSERT_NO_FATAL_FAILURE(frame());
    EXPECT_FALSE(sameColour(FAST, at(tip.x - 3, tip.y)));
    // A second release, and one of an animation that is not the painter's, change nothing.
    painter->releaseAnimation(animation());
    painter->releaseAnimation(nullptr);
    EXPECT_EQ(nullptr, painter->getAnimation());
}
