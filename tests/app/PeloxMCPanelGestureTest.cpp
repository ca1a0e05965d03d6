// test-labels: threads
// The main panel's finger gestures as the gesture library posts them to the main window: pans move the map by the
// stroke, zooms centre it on the stroke's box and zoom by the box's width against the screen, each with its sound and
// its feedback over the map for six frames; strokes starting off the screen, and gestures while a dialog is open, do
// nothing.
#include "app/PeloxMCPanel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/GestureApi.h"
#include "app/PeloxMCApplication.h"
#include "mapengine/MapTransform.h"
#include "mapplication/M3DFactory.h"
#include "mawt/Graphics.h"
#include "mawt/Image.h"
#include "mawt/Rectangle.h"
#include "maplet/Maplet.h"
#include "mwt/SkinRP.h"
#include "peloxmc/M3DRouteControl.h"
#include "platform/os/Clock.h"
#include "platform/phone/WaveSound.h"
#include "platform/ui/WindowSystem.h"
#include "support/MapletPanelFixture.h"
#include "support/ScreenWindow.h"

namespace {

// The test screen is 480 x 640; the gestures measure against it without the menu bar's 34 pixels.
constexpr int SCREEN_W = 480;
constexpr int SCREEN_H = 640 - 34;
constexpr uint32_t GREY = 0x646464;

MUWORD point(int x, int y) { return static_cast<MUWORD>(x) | static_cast<MUWORD>(y) << 16; }

bool near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift : {16, 8, 0})
        if (std::abs((int)(a >> shift & 0xFF) - (int)(b >> shift & 0xFF)) > tolerance)
            return false;
    return true;
}

// The client's main panel without the start's connection: the gestures are tried on the map the test serves, and the
// question to connect, which a skin without message boxes answers no, is never asked.
class GesturePanel : public PeloxMCPanel {
public:
    void connect() override {}
};

class PeloxMCPanelGestureTest : public MapletPanelFixture {
protected:
    void SetUp() override
    {
        MapletPanelFixture::SetUp();
        extendSkin("C_MAPMARKER=test.widgets,TestMarker,#none,0,0,1\nR_MAPMARKER=0,0,1,1\n"
                   "C_GESTUREDLG=mwt,MWTComponent,#none,0,0,3\nR_GESTUREDLG=10,10,100,100\n"
                   "C_M3DROUTE=com.tarnwell.pelox.m3d,M3DRouteControl,#none,0,0,2\nR_M3DROUTE=0,100,120,20\n");
        plat::clearRecordedWavePlays();
    }
    void TearDown() override
    {
        GestureApi::instance().release();
        if (client)
            client->mainPanel = nullptr;
        pump();
        closePanel();
        factory3D.reset();
        MapletPanelFixture::TearDown();
        plat::clearRecordedWavePlays();
    }
    MapletPanel* makePanel() override { return new GesturePanel; }
    PeloxMCPanel* main() { return static_cast<PeloxMCPanel*>(mapPanel); }

    // The client with its main panel over the whole screen, the main window's gestures bound to it; with map, the
    // service's map drawn in it.
    void start(bool map)
    {
        client = new PeloxMCApplication;
        openAppWith(client);
        M3DRouteControl::installMaker();
        factory3D = std::make_unique<M3DFactory>(app);
        client->config.setTerm(String(u"yes"));
        client->screenResolution = 96;
        openPanel();
        panel->lock();
        mapPanel->setBounds(0, 0, SCREEN_W, 640);
        panel->unlock();
        show();
        client->mainPanel = main();
        window = panel->getWindowHandle();
        GestureApi::instance().attach(window, client);
        if (map)
            ASSERT_NO_FATAL_FAILURE(showServedMap(MapletPanel::MODE_LIVE));
    }
    // The gesture library and the stroke library it loads, staged where bare library names are looked for and bound
    // as the client binds them, before start.
    void bindLibrary()
    {
        for (const auto& [built, name] : {std::pair<const char*, const char*>{OSTREL_GESTURE_LIBRARY,
                                                                               "libDravikGesture2.so"},
                                          {OSTREL_STROKE_LIBRARY, "libDravikStroke.so"}})
            std::filesystem::create_symlink(built, root.file(name));
        GestureApi::instance().bind(GestureApi::LIBRARY);
        ASSERT_NE(0u, GestureApi::instance().module);
    }
    // Posts a gesture to the main window as the library does; with a map, waits until its view is drawn.
    void gesture(uint32_t message, int x1, int y1, int x2, int y2)
    {
        ASSERT_TRUE(plat::postMessage(window, message, point(x1, y1), static_cast<MWORD>(point(x2, y2))));
        pump();
        if (mapPanel->maplet && mapPanel->maplet->map)
            ASSERT_TRUE(settleCanvas());
        pump();
    }
    void setZoom(double percent)
    {
        MapTransform* view = canvas()->getMapView();
        view->setZoomPercent(percent);
        showView(view);
        ASSERT_TRUE(settleCanvas());
    }
    double zoom()
    {
        std::unique_ptr<MapTransform> view(canvas()->getMapView());
        return view->getZoomPercent();
    }
    // Map units across a pixel of the current view, at least 1.
    int unitsPerPixel()
    {
        return std::max(1, std::abs(mapPointAt(201, 200).x - mapPointAt(200, 200).x));
    }
    std::vector<std::u16string> sounds()
    {
        std::vector<std::u16string> out;
        for (const plat::WavePlay& p : plat::recordedWavePlays()) {
            EXPECT_FALSE(p.toTheEnd) << "gesture sounds do not hold the user up";
            out.push_back(p.path);
        }
        return out;
    }
    int markerClears()
    {
        int n = 0;
        if (mappaneltest::TestMarker* m = marker())
            for (const auto& e : m->events())
                n += e.id == 902;
        return n;
    }

    PeloxMCApplication* client = nullptr;
    std::unique_ptr<M3DFactory> factory3D;
    plat::WindowHandle window = 0;
};

// A stroke in each direction moves the map with the finger: the map point under its start comes to lie under its end.
TEST_F(PeloxMCPanelGestureTest, APanMovesTheMapWithTheFinger)
{
    ASSERT_NO_FATAL_FAILURE(start(true));
    struct Row {
        const char* name;
        uint32_t message;
        int x1, y1, x2, y2;
    } rows[] = {
        {"up", 1784, 240, 400, 240, 250},
        {"down", 1785, 200, 150, 210, 330},
        {"left", 1786, 350, 300, 150, 290},
        {"right", 1787, 100, 300, 260, 300},
        {"up and left", 1788, 300, 400, 200, 300},
        {"down and right", 1791, 120, 160, 220, 260},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const Point under = mapPointAt(r.x1, r.y1);
        const int tolerance = 2 * unitsPerPixel();
        plat::clearRecordedWavePlays();
        ASSERT_NO_FATAL_FAILURE(gesture(r.message, r.x1, r.y1, r.x2, r.y2));
        const Point now = mapPointAt(r.x2, r.y2);
        EXPECT_NEAR(under.x, now.x, tolerance);
        EXPECT_NEAR(under.y, now.y, tolerance);
        EXPECT_EQ(std::vector<std::u16string>{u"\\app\\Sound\\move.wav"}, sounds());
        const PeloxMCPanel::GestureFeedback f = main()->getGestureFeedback();
        EXPECT_EQ((int)(r.message - 1784), f.direction);
    }
    EXPECT_EQ(6, markerClears()) << "each gesture clears the map marker's marks";
}

// The library reports a pan while the finger is still on the map: lifting the finger afterwards is not a tap too,
// which would centre the map on the lifting point and undo the pan.
TEST_F(PeloxMCPanelGestureTest, TheFingerLiftedAfterAPanIsNoTap)
{
    ASSERT_NO_FATAL_FAILURE(start(true));
    const Point under = mapPointAt(150, 300);
    const int tolerance = 2 * unitsPerPixel();
    stylus(plat::InputEvent::STYLUS_DOWN, 150, 300);
    stylus(plat::InputEvent::STYLUS_MOVE, 170, 300);
    stylus(plat::InputEvent::STYLUS_MOVE, 190, 300);
    ASSERT_NO_FATAL_FAILURE(gesture(1787, 150, 300, 190, 300));
    stylus(plat::InputEvent::STYLUS_UP, 190, 300);
    pump();
    ASSERT_TRUE(settleCanvas());
    const Point now = mapPointAt(190, 300);
    EXPECT_NEAR(under.x, now.x, tolerance);
    EXPECT_NEAR(under.y, now.y, tolerance);
}

// With the library bound, a quick stroke (too few points for a pan while the finger is down) is reported once the
// finger lifts. Its release is no tap that centres the map first: the map moves by the stroke alone. A tap, which
// the library leaves alone, still centres the map where it was.
TEST_F(PeloxMCPanelGestureTest, AQuickStrokeOfTheLibraryMovesTheMapWithTheFingerAlone)
{
    ASSERT_NO_FATAL_FAILURE(bindLibrary());
    ASSERT_NO_FATAL_FAILURE(start(true));
    struct Row {
        const char* name;
        int toX;  // the stroke runs from (150, 300) to (toX, 300) in steps of 20 pixels, 10 ms apart
        bool moves;
    } rows[] = {{"a quick stroke to the right", 270, true}, {"a tap", 150, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const Point under = mapPointAt(150, 300);
        const int tolerance = 2 * unitsPerPixel();
        plat::clearRecordedWavePlays();
        plat::TestClock::set(1700000000000LL, 1000000);
        stylus(plat::InputEvent::STYLUS_DOWN, 150, 300);
        for (int x = 170; x <= r.toX; x += 20) {
            plat::TestClock::advance(10);
            stylus(plat::InputEvent::STYLUS_MOVE, x, 300);
        }
        plat::TestClock::advance(10);
        stylus(plat::InputEvent::STYLUS_UP, r.toX, 300);
        EXPECT_TRUE(sounds().empty()) << "nothing is reported while the finger is down";
        for (int ms = 0; ms < 100; ms += 10) {
            plat::TestClock::advance(10);
            pump();
        }
        plat::TestClock::clear();
        ASSERT_TRUE(settleCanvas());
        if (r.moves) {
            EXPECT_EQ(std::vector<std::u16string>{u"\\app\\Sound\\move.wav"}, sounds()) << "reported once";
            EXPECT_EQ(3, main()->getGestureFeedback().direction) << "to the right";
            const Point now = mapPointAt(r.toX, 300);
            EXPECT_NEAR(under.x, now.x, tolerance);
            EXPECT_NEAR(under.y, now.y, tolerance);
        } else {
            EXPECT_TRUE(sounds().empty());
            const Point now = centre();
            EXPECT_NEAR(under.x, now.x, tolerance);
            EXPECT_NEAR(under.y, now.y, tolerance);
        }
    }
}

// The zoom level changes by 25 less the box's share of 25 across the screen (zoom in), or by that share (zoom out),
// within 0 to 100; the map is centred on the box's middle, whichever way the stroke ran and wherever the map lies
// in the main window.
TEST_F(PeloxMCPanelGestureTest, AZoomCentresOnTheBoxAndZoomsByItsWidth)
{
    ASSERT_NO_FATAL_FAILURE(start(true));
    struct Row {
        const char* name;
        uint32_t message;
        double from;
        int x1, y1, x2, y2;
        double to;
    } rows[] = {
        {"in over a tenth of the screen stops at the top", 1794, 90, 200, 300, 248, 340, 100},
        {"in over half the screen", 1794, 40, 100, 200, 340, 330, 52.5},
        {"in over half the screen drawn up and left", 1794, 40, 340, 330, 100, 200, 52.5},
        {"in across the whole screen keeps the level", 1794, 60, 0, 250, 480, 350, 60},
        {"out across the whole screen", 1795, 60, 0, 250, 480, 350, 35},
        {"out across the whole screen drawn up and right", 1795, 60, 0, 350, 480, 250, 35},
        {"out over a fifth of the screen", 1795, 50, 150, 260, 246, 300, 45},
        {"out stops at the bottom", 1795, 10, 0, 250, 480, 350, 0},
    };
    struct Layout {
        const char* name;
        int x, y;
    } layouts[] = {{"the map filling the window", 0, 0}, {"the map inset in the window", 16, 40}};
    for (const Layout& layout : layouts)
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        SCOPED_TRACE(layout.name);
        panel->lock();
        mapPanel->setBounds(layout.x, layout.y, SCREEN_W - layout.x, 640 - layout.y);
        panel->unlock();
        show();
        ASSERT_NO_FATAL_FAILURE(setZoom(r.from));
        // The box's middle in the map panel's pixels.
        const Point middle = mapPointAt((r.x1 + r.x2) / 2 - layout.x, (r.y1 + r.y2) / 2 - layout.y);
        const int tolerance = 2 * unitsPerPixel();
        plat::clearRecordedWavePlays();
        ASSERT_NO_FATAL_FAILURE(gesture(r.message, r.x1, r.y1, r.x2, r.y2));
        EXPECT_NEAR(r.to, zoom(), 0.5);
        const Point now = centre();
        EXPECT_NEAR(middle.x, now.x, tolerance);
        EXPECT_NEAR(middle.y, now.y, tolerance);
        EXPECT_EQ(std::vector<std::u16string>{r.message == 1794 ? u"\\app\\Sound\\zoomin.wav"
                                                                 : u"\\app\\Sound\\zoomout.wav"},
                  sounds());
        const PeloxMCPanel::GestureFeedback f = main()->getGestureFeedback();
        EXPECT_EQ(r.message == 1795, f.zoomOut);
    }
}

// A pan must start on the screen or within 5 pixels of it; one starting further out leaves the map, plays nothing
// and shows no arrow.
TEST_F(PeloxMCPanelGestureTest, APanStartingOffTheScreenIsIgnored)
{
    ASSERT_NO_FATAL_FAILURE(start(true));
    struct Row {
        const char* name;
        int x1, y1;
        bool pans;
    } rows[] = {
        {"x = 4", 4, 300, false},
        {"x = 5", 5, 300, true},
        {"y = 4", 200, 4, false},
        {"y = 5", 200, 5, true},
        {"five below the screen's height", 200, SCREEN_H + 5, true},
        {"six below the screen's height", 200, SCREEN_H + 6, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const Point before = centre();
        plat::clearRecordedWavePlays();
        ASSERT_NO_FATAL_FAILURE(gesture(1787, r.x1, r.y1, r.x1 + 60, r.y1));
        EXPECT_EQ(r.pans, !(centre() == before));
        EXPECT_EQ(r.pans ? 1u : 0u, sounds().size());
    }
}

// While a dialog is open, or while a 3-D flight plays, a gesture changes nothing: no move, no zoom, no sound, no
// feedback, and the map marker keeps its marks.
TEST_F(PeloxMCPanelGestureTest, GesturesDoNothingWhileADialogIsOpenOrAFlightPlays)
{
    ASSERT_NO_FATAL_FAILURE(start(true));
    struct Row {
        const char* name;
        std::function<void()> begin;
        std::function<void()> end;
    } rows[] = {
        {"a dialog open",
         [&] {
             panel->lock();
             main()->createDlg(nullptr, String(u"GESTUREDLG"));
             panel->unlock();
             ASSERT_NE(nullptr, main()->getTopDlg());
         },
         [&] {
             panel->lock();
             main()->closeDlg(main()->getTopDlg(), false);
             panel->unlock();
             ASSERT_EQ(nullptr, main()->getTopDlg());
         }},
        {"a flight playing",
         [&] {
             panel->lock();
             auto* control = dynamic_cast<M3DRouteControl*>(main()->findCreatedChild(String(u"M3DROUTE"), true));
             panel->unlock();
             ASSERT_NE(nullptr, control);
             control->playing = true;
         },
         [&] { dynamic_cast<M3DRouteControl*>(main()->findChild(String(u"M3DROUTE")))->playing = false; }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_NO_FATAL_FAILURE(r.begin());
        // The feedback of earlier gestures painted out.
        std::unique_ptr<Image> scratch(Image::createImage(8, 8, 24));
        std::unique_ptr<Graphics> g(scratch->getGraphics(nullptr));
        for (int i = 0; i < 6; ++i)
            main()->paint(nullptr, 0, nullptr, g.get());
        const Point before = centre();
        const double level = zoom();
        const int clears = markerClears();
        plat::clearRecordedWavePlays();
        for (uint32_t message : {1784u, 1790u, 1794u, 1795u}) {
            SCOPED_TRACE(message);
            ASSERT_NO_FATAL_FAILURE(gesture(message, 100, 200, 300, 350));
            EXPECT_TRUE(centre() == before);
            EXPECT_EQ(level, zoom());
        }
        EXPECT_TRUE(plat::recordedWavePlays().empty());
        const PeloxMCPanel::GestureFeedback f = main()->getGestureFeedback();
        EXPECT_FALSE(f.arrowShown);
        EXPECT_FALSE(f.zoomShown);
        EXPECT_EQ(clears, markerClears());
        ASSERT_NO_FATAL_FAILURE(r.end());
        // Afterwards the gestures act again.
        ASSERT_NO_FATAL_FAILURE(gesture(1784, 240, 400, 240, 300));
        EXPECT_FALSE(centre() == before);
        EXPECT_EQ(1u, plat::recordedWavePlays().size());
        ASSERT_NO_FATAL_FAILURE(gesture(1785, 240, 300, 240, 400));
    }
}

// A place of the overlay and whether the feedback's grey covers it.
struct Place {
    const char* name;
    int x, y;
    bool grey;
};

// The overlay painted into a picture of the screen's size after a gesture, at the screen's dots per inch: the pan
// arrow from the screen's middle to its tip with the head's two strokes, and the zoom box's circle with the chevron
// that points right after a zoom in and left after a zoom out.
TEST_F(PeloxMCPanelGestureTest, TheOverlayDrawsTheArrowAndTheZoomFeedback)
{
    ASSERT_NO_FATAL_FAILURE(start(false));
    struct Row {
        const char* name;
        int dpi;
        uint32_t message;
        int x1, y1, x2, y2;
        std::vector<Place> places;
    } rows[] = {
        {"pan up", 96, 1784, 240, 500, 240, 300,
         {{"shaft", 240, 200, true}, {"tip", 240, 41, true}, {"left head", 232, 47, true},
          {"right head", 248, 47, true}, {"beside the shaft", 260, 200, false}, {"above the tip", 240, 30, false}}},
        {"pan up on a fine screen", 192, 1784, 240, 500, 240, 300,
         {{"shaft", 240, 200, true}, {"tip", 240, 56, true}, {"left head", 232, 62, true},
          {"right head", 248, 62, true}, {"where the coarse tip is", 240, 45, false}}},
        {"pan right", 96, 1787, 100, 300, 300, 300,
         {{"shaft", 350, 303, true}, {"lower head", 457, 310, true}, {"upper head", 457, 296, true},
          {"right of the tip", 472, 303, false}}},
        {"pan up and right", 96, 1789, 100, 300, 200, 200,
         {{"shaft", 345, 198, true}, {"head along", 440, 93, true}, {"head down", 450, 103, true},
          {"beyond the tip", 460, 83, false}}},
        {"pan down and left", 96, 1790, 300, 100, 200, 200,
         {{"shaft", 135, 408, true}, {"head up", 30, 503, true}, {"head along", 40, 513, true},
          {"beyond the tip", 20, 523, false}}},
        {"zoom in", 96, 1794, 140, 250, 240, 300,
         {{"rim right", 240, 275, true}, {"rim left", 140, 275, true}, {"rim bottom", 190, 325, true},
          {"middle", 190, 275, false}, {"chevron to the right", 196, 236, true},
          {"no chevron to the left", 184, 236, false}}},
        {"zoom out drawn backwards", 96, 1795, 240, 300, 140, 250,
         {{"rim right", 240, 275, true}, {"chevron to the left", 184, 236, true},
          {"no chevron to the right", 196, 236, false}}},
    };
    std::unique_ptr<Image> image(Image::createImage(SCREEN_W, SCREEN_H, 24));
    std::unique_ptr<Graphics> g(image->getGraphics(nullptr));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        client->screenResolution = r.dpi;
        ASSERT_NO_FATAL_FAILURE(gesture(r.message, r.x1, r.y1, r.x2, r.y2));
        g->setColor(Color(255, 255, 255, 255));
        g->fillRect(0, 0, SCREEN_W, SCREEN_H);
        main()->paint(nullptr, 0, nullptr, g.get());
        for (const Place& p : r.places)
            EXPECT_EQ(p.grey, near((uint32_t)image->getPixel(p.x, p.y), GREY, 8)) << p.name;
        // The next row's feedback alone.
        for (int i = 0; i < 6; ++i)
            main()->paint(nullptr, 0, nullptr, g.get());
    }
}

// The feedback is painted six times and then no more; a new gesture shows it again.
TEST_F(PeloxMCPanelGestureTest, TheFeedbackGoesAfterSixFrames)
{
    ASSERT_NO_FATAL_FAILURE(start(false));
    std::unique_ptr<Image> image(Image::createImage(SCREEN_W, SCREEN_H, 24));
    std::unique_ptr<Graphics> g(image->getGraphics(nullptr));
    const auto arrowPainted = [&] {
        g->setColor(Color(255, 255, 255, 255));
        g->fillRect(0, 0, SCREEN_W, SCREEN_H);
        main()->paint(nullptr, 0, nullptr, g.get());
        return near((uint32_t)image->getPixel(240, 200), GREY, 8);
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NO_FATAL_FAILURE(gesture(1784, 240, 500, 240, 300));
        ASSERT_EQ(0, main()->getGestureFeedback().frames) << "no map, no frames of the canvas";
        for (int frame = 1; frame <= 6; ++frame)
            EXPECT_TRUE(arrowPainted()) << "frame " << frame;
        EXPECT_FALSE(arrowPainted());
        EXPECT_FALSE(main()->getGestureFeedback().arrowShown);
    }
}

// Over the map itself, drawn by the canvas without an animation (so that the feedback outlasts the move): the arrow
// of a pan up shows on the screen.
TEST_F(PeloxMCPanelGestureTest, TheArrowShowsOverTheMovedMap)
{
    ASSERT_NO_FATAL_FAILURE(start(true));
    Maplet* maplet = mapPanel->maplet;
    maplet->lock.lock();
    ViewAnimator* animator = maplet->animator;
    maplet->animator = nullptr;
    maplet->lock.unlock();
    // The map's data may still arrive and have the canvas draw again: a stroke whose six frames passed before the
    // screen was shown is made anew (a few times at most).
    bool shown = false;
    for (int attempt = 0; attempt < 5 && !shown; ++attempt) {
        ASSERT_NO_FATAL_FAILURE(gesture(1784, 240, 500, 240, 300));
        show();
        shown = main()->getGestureFeedback().arrowShown;
    }
    ASSERT_TRUE(shown);
    const Rectangle area = mapPanel->canvasRect;
    const Place places[] = {{"shaft", 240, 200, true}, {"left head", 232, 47, true}, {"beside", 270, 200, false}};
    for (const Place& p : places)
        EXPECT_EQ(p.grey, near(colourAt(area.x + p.x, area.y + p.y), GREY, 8)) << p.name;
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_MAINPANEL_GESTURE_PNG", root.file("gesture-arrow.png")));
    maplet->lock.lock();
    maplet->animator = animator;
    maplet->lock.unlock();
}

} // namespace
