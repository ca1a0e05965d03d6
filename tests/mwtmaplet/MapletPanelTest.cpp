// test-labels: threads
// The map panel in a test application: skin set-up, bounds, the activity indicator, the marker, the factory, and
// panning, zooming and tooltips by injected stylus and keys over a live map of the test service.
#include <atomic>
#include <cmath>
#include <string>
#include <thread>

#include "maplet/AutoModeController3D.h"
#include "maplet/MapLayer.h"
#include "maplet/ObjectInfoProvider.h"
#include "maplet/ViewAnimator3D.h"
#include "mapengine/MapObjectPainter.h"
#include "mawt/Event.h"
#include "mwtmaplet/MapWidgetClassIds.h"
#include "mwtmaplet/RepaintBridge.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowSystem.h"
#include "protocol/Session.h"
#include "support/ByteStrings.h"
#include "support/MapletPanelFixture.h"
#include "support/SessionCloseGate.h"

namespace {

using mappaneltest::TestMarker;

class MapletPanelTest : public MapletPanelFixture {
protected:
    // A mouse message of the right button at panel point (x, y), through the toolkit's window.
    void rightButton(uint32_t message, int x, int y, bool held)
    {
        const MWORD at = (static_cast<MWORD>(y + mapPanel->bounds.y) << 16) | ((x + mapPanel->bounds.x) & 0xFFFF);
        plat::postMessage(panel->getWindowHandle(), message, held ? static_cast<MUWORD>(plat::MOUSE_RIGHT) : 0, at);
        pump();
    }
    // The right button pressed at panel point (x0, y0) and moved on twice: the map is being dragged.
    void startDrag(int x0, int y0)
    {
        rightButton(plat::MSG_RBUTTONDOWN, x0, y0, true);
        rightButton(plat::MSG_MOUSEMOVE, x0 + 5, y0 + 3, true);
        rightButton(plat::MSG_MOUSEMOVE, x0 + 20, y0 + 10, true);
        ASSERT_EQ(MapletPanel::PEN_DRAGGING, mapPanel->penState);
    }
    // The focus moves from the panel to the top widget; false when it did not.
    bool focusTop()
    {
        panel->lock();
        top->flags |= MWTComponent::FOCUSABLE;
        const bool moved = top->requestFocus();
        panel->unlock();
        return moved;
    }
    // Whether the canvas is frozen (in a drag's quick drawing), read under its lock.
    bool canvasFrozen()
    {
        canvas()->lock.lock();
        const bool frozen = canvas()->frozen;
        canvas()->lock.unlock();
        return frozen;
    }
    // What the motion controller holds, read under its lock (the render thread steps it meanwhile).
    struct Motion {
        void* owner;
        double angle;
        bool stopping;
    };
    Motion motion()
    {
        AutoModeController3D* m = mapPanel->maplet->autoMode;
        m->lock.lock();
        Motion now{m->owner, m->moveAngle, m->stopRequested || m->owner == nullptr};
        m->lock.unlock();
        return now;
    }
    // The panel over a blank map, with the focus from a tap on the map.
    void openFocusedBlankMap()
    {
        openPanel();
        showBlankMap();
        stylus(plat::InputEvent::STYLUS_DOWN, 100, 80);
        stylus(plat::InputEvent::STYLUS_UP, 100, 80);
    }
    // The scale of the view the canvas holds now.
    double metresPerPixel()
    {
        MapTransform* view = canvas()->getMapView();
        const double s = view->getMetresPerPixel();
        delete view;
        return s;
    }
    // Waits until the canvas has drawn every view handed to it so far, and the maplet has a copy of the last.
    void settle()
    {
        settleCanvas();
        pump();
    }
};

TEST_F(MapletPanelTest, TakesItsSettingsFromTheSkin)
{
    openPanel();
    EXPECT_EQ(500, mapPanel->tooltipDelay);
    EXPECT_EQ(150, mapPanel->tooltipDelayMap);
    EXPECT_FALSE(mapPanel->leftButtonPans);
    EXPECT_FALSE(mapPanel->leftButtonShowsInfo);
    ASSERT_NE(nullptr, mapPanel->activityIndicator);
    EXPECT_EQ(mapPanel->findChild(String(u"TPIO")), mapPanel->activityIndicator);
    ViewAnimator3D* animator = dynamic_cast<ViewAnimator3D*>(mapPanel->maplet->animator);
    ASSERT_NE(nullptr, animator);
    EXPECT_EQ(0, animator->duration);
    EXPECT_EQ(0, animator->zoomDuration);
    EXPECT_FALSE(animator->turnToFlight);
    ASSERT_NE(nullptr, mapPanel->maplet->autoMode);
    EXPECT_EQ(canvas(), mapPanel->maplet->autoMode->canvas);
    EXPECT_TRUE(mapPanel->maplet->isMetricDisplay());
    EXPECT_EQ(0, mapPanel->maplet->tooltipStopMode);
    EXPECT_TRUE(mapPanel->isFocusable());
    EXPECT_EQ(mapPanel, mapPanel->panel);
    EXPECT_EQ(app, mapPanel->application);
    EXPECT_NE(nullptr, mapPanel->sessionHolder);
    EXPECT_EQ(std::u16string(u"skins\\test\\"), std::u16string(panel->skinFolder.c_str()));
    EXPECT_EQ(0xFAF0C8u, canvas()->background.value & 0xFFFFFF) << "CANVASBGCOL";
    EXPECT_EQ(static_cast<Listener*>(mapPanel->bridge), canvas()->repaintListener);
    EXPECT_EQ(23, mapPanel->activityFrame);
    EXPECT_TRUE(mapPanel->instanceof(OID_MAPLETPANEL));
    EXPECT_TRUE(mapPanel->instanceof(OID_MAPLETCOMPONENT));
    EXPECT_TRUE(mapPanel->instanceof(354)) << "the overlay painter face";
}

TEST_F(MapletPanelTest, DefaultsWhenTheSkinSaysNothing)
{
    root.write("app/skins/test/mappanel.prop", "IMAGE=mappanel\n");
    openPanel();
    EXPECT_EQ(600, mapPanel->tooltipDelay);
    EXPECT_EQ(200, mapPanel->tooltipDelayMap);
    EXPECT_EQ(nullptr, mapPanel->activityIndicator);
    ViewAnimator3D* animator = dynamic_cast<ViewAnimator3D*>(mapPanel->maplet->animator);
    ASSERT_NE(nullptr, animator);
    EXPECT_EQ(700, animator->duration);
    EXPECT_EQ(700, animator->zoomDuration);
    EXPECT_TRUE(animator->turnToFlight);
    EXPECT_TRUE(Rectangle(0, 0, PANEL_W, PANEL_H).equals(&mapPanel->canvasRect)) << "no CANVAS insets";
}

struct SettingRow {
    const char* name;
    const char* skinLines;
    const char16_t* parameterKey;
    bool metric;
    int stopMode;
    bool pans;
    bool showsInfo;
};

class MapletPanelSettingTest : public MapletPanelTest, public ::testing::WithParamInterface<SettingRow> {};

TEST_P(MapletPanelSettingTest, ReadsTheSwitchesOfTheSkin)
{
    const SettingRow& row = GetParam();
    extendSkin(row.skinLines);
    openApp();
    if (row.parameterKey)
        setParameter(row.parameterKey, u"1");
    openPanel();
    EXPECT_EQ(row.metric, mapPanel->maplet->isMetricDisplay());
    EXPECT_EQ(row.stopMode, mapPanel->maplet->tooltipStopMode);
    EXPECT_EQ(row.pans, mapPanel->leftButtonPans);
    EXPECT_EQ(row.showsInfo, mapPanel->leftButtonShowsInfo);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MapletPanelSettingTest,
    ::testing::Values(SettingRow{"Nothing", "", nullptr, true, 0, false, false},
                      SettingRow{"MetricYes", "METRIC_DISPLAY=Y\n", nullptr, true, 0, false, false},
                      SettingRow{"MetricNo", "METRIC_DISPLAY=n\n", nullptr, false, 0, false, false},
                      SettingRow{"StopAfterCanvasObject", "TTSTOPAFTERCO=1\n", nullptr, true, 1, false, false},
                      SettingRow{"StopAfterFirst", "TTSTOPAFTERFIRSTOBJECT=1\n", nullptr, true, 2, false, false},
                      SettingRow{"SecondStopWins", "TTSTOPAFTERCO=1\nTTSTOPAFTERFIRSTOBJECT=1\n", nullptr, true,
                                 2, false, false},
                      SettingRow{"StopByParameter", "", u"TTSTOPAFTERCO", true, 1, false, false},
                      SettingRow{"LeftPans", "LEFTBUTTON_PANS=\n", nullptr, true, 0, true, false},
                      SettingRow{"LeftShowsInfo", "LEFTBUTTON_SHOWS_INFO=0\n", nullptr, true, 0, false, true}),
    [](const ::testing::TestParamInfo<SettingRow>& info) { return std::string(info.param.name); });

TEST_F(MapletPanelTest, TheCanvasFillsThePanelInsideTheSkinsInsets)
{
    openPanel();
    EXPECT_TRUE(Rectangle(4, 4, PANEL_W - 8, PANEL_H - 8).equals(&mapPanel->canvasRect));
    EXPECT_EQ(PANEL_W - 8, canvas()->width);
    EXPECT_EQ(PANEL_H - 8, canvas()->height);
    EXPECT_EQ((PANEL_W - 8) / 2, canvas()->focusX);
    EXPECT_EQ((PANEL_H - 8) / 2, canvas()->focusY);
    panel->lock();
    mapPanel->setBounds(0, 0, 120, 100);
    panel->unlock();
    EXPECT_TRUE(Rectangle(4, 4, 112, 92).equals(&mapPanel->canvasRect));
    EXPECT_EQ(112, canvas()->width);
    // An empty size leaves the canvas as it is.
    panel->lock();
    mapPanel->setBounds(0, 0, 0, 50);
    panel->unlock();
    EXPECT_EQ(112, canvas()->width);
}

TEST_F(MapletPanelTest, MakesTheMapWidgetsItKnowsByName)
{
    openPanel();
    struct Row {
        const char16_t* name;
        bool made;
    } rows[] = {{u"com.tarnwell.mwtmaplet.MapletComponent", true},
                {u"com.tarnwell.mwtmaplet.MapMarker", true},
                {u"com.tarnwell.mwtmaplet.ZoomSlider", true},
                {u"com.tarnwell.mwtmaplet.RotationSlider", true},
                {u"com.tarnwell.mwtmaplet.Scalebar", true},
                {u"com.tarnwell.mwtmaplet.MapletPersistance", true},
                {u"com.tarnwell.mwtmaplet.M3DControl", true},
                {u"com.tarnwell.mwtmaplet.MapOverview", true},
                {u"com.tarnwell.mwtmaplet.sub.MapOverview", true},
                {u"com.tarnwell.maplet.MapletComponent", false},
                {u"MapletComponent", false},
                {u"com.tarnwell.mwtmaplet.MapletPanel", false},
                {u"com.tarnwell.mwtmaplet.Unknown", false}};
    for (const Row& row : rows) {
        Object* made = app->createInstance(String(row.name));
        EXPECT_EQ(row.made, made != nullptr) << narrow(String(row.name));
        if (made) {
            EXPECT_NE(nullptr, dynamic_cast<MWTComponent*>(made)) << narrow(String(row.name));
        }
        delete made;
    }
    EXPECT_EQ(std::string("5.1.0.0"), MapletPanel::packageVersion());
}

TEST_F(MapletPanelTest, LeavesTheFactoryListAndTheTriggerWhenItGoes)
{
    openPanel();
    closePanel();
    EXPECT_EQ(nullptr, app->createInstance(String(u"com.tarnwell.mwtmaplet.MapletComponent")));
}

// The activity indicator.

TEST_F(MapletPanelTest, ShowsTheOfflineFrameWithoutASession)
{
    openPanel();
    fire(mapPanel);
    EXPECT_EQ(MapletPanel::FRAME_OFFLINE, mapPanel->activityFrame);
    // The indicator shows the strip's cell 24 (blue) in place of its first surface.
    MWTComponent* indicator = mapPanel->activityIndicator;
    EXPECT_TRUE(Rectangle(192, 0, 8, 8).equals(indicator->getSkinRect(indicator->keyPrefix + u"S0")));
    show();
    EXPECT_EQ(0x0000FFu, colourAt(182, 10));
}

TEST_F(MapletPanelTest, EveryTrafficReportAnimatesFifteenSteps)
{
    openPanel();
    stepOnlyByHand(mapPanel);
    startService();
    // Connecting was traffic: the indicator runs from frame 23 into 0, 1, ... for fifteen steps, then rests at 0.
    std::vector<int> frames;
    for (int i = 0; i < 17; ++i) {
        fire(mapPanel);
        frames.push_back(mapPanel->activityFrame);
    }
    std::vector<int> expected;
    for (int i = 0; i < 15; ++i)
        expected.push_back(i);
    expected.push_back(0);
    expected.push_back(0);
    EXPECT_EQ(expected, frames);
    show();
    EXPECT_EQ(0x00F000u, colourAt(182, 10)) << "cell 0";
}

TEST_F(MapletPanelTest, TheFramesWrapAfterTwentyThree)
{
    openPanel();
    stepOnlyByHand(mapPanel);
    startService();
    for (int i = 0; i < 20; ++i)
        fire(mapPanel);
    mapPanel->activityFrame = 21;
    mapPanel->activityCountdown = 4;
    std::vector<int> frames;
    for (int i = 0; i < 5; ++i) {
        fire(mapPanel);
        frames.push_back(mapPanel->activityFrame);
    }
    EXPECT_EQ((std::vector<int>{22, 23, 0, 1, 0}), frames);
}

TEST_F(MapletPanelTest, OnlyWritesAndReadsOfTheSessionRestartTheAnimation)
{
    openPanel();
    startService();
    Session* session = mapPanel->sessionHolder->getSession();
    struct Row {
        const char* name;
        ListenerSupport* source;
        int event;
        int value;
        bool restarts;
    } rows[] = {{"write starts", session, 1, 1, true},
                {"read starts", session, 2, 1, true},
                {"write ends", session, 1, 0, false},
                {"pending count", session, 3, 2, false},
                {"connect", session, 0, 1, false},
                {"not the session", mapPanel->maplet, 1, 1, false}};
    for (const Row& row : rows) {
        mapPanel->activityCountdown = 0;
        EXPECT_EQ(0, mapPanel->notification(row.source, row.event, 0, 0, row.value, 0, 0));
        EXPECT_EQ(row.restarts ? 15 : 0, mapPanel->activityCountdown.load()) << row.name;
    }
}

TEST_F(MapletPanelTest, ALostSessionShowsTheOfflineFrame)
{
    openPanel();
    startService();
    fire(mapPanel);
    EXPECT_NE(MapletPanel::FRAME_OFFLINE, mapPanel->activityFrame);
    peer->closeConnection();
    Session* session = mapPanel->sessionHolder->getSession();
    for (int i = 0; i < 500 && session->getState() == Session::STATE_OK; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_NE(Session::STATE_OK, session->getState());
    fire(mapPanel);
    EXPECT_EQ(MapletPanel::FRAME_OFFLINE, mapPanel->activityFrame);
    // With the session gone the protocol is not used: a live map cannot be opened.
    mapPanel->sessionHolder->close();
    EXPECT_EQ(-1, open(u"city_test", MapletPanel::MODE_LIVE));
    EXPECT_NE(std::string::npos, logText().find("MapletPanel::openMap(): No MCLIENT::MSession"));
}

// A panel that counts what its session tells it.
class SessionCountingPanel : public MapletPanel {
public:
    int notification(ListenerSupport* source, MWORD w1, MWORD w2, MWORD w3, MWORD w4, MWORD w5, MWORD w6) override
    {
        if (dynamic_cast<Session*>(source))
            ++fromSession;
        return MapletPanel::notification(source, w1, w2, w3, w4, w5, w6);
    }
    std::atomic<int> fromSession{0};
};

class MapletPanelLeavingTest : public MapletPanelTest {
protected:
    MapletPanel* makePanel() override { return new SessionCountingPanel; }
};

// Whoever deletes a panel leaves its threads first; the session's reader, which reports every answer and the
// connection's end, must be one of them, or it would call a panel whose derived parts are already gone.
TEST_F(MapletPanelLeavingTest, OnceItLeftItsThreadsTheSessionNoLongerCallsThePanel)
{
    openPanel();
    startService();
    auto* counting = static_cast<SessionCountingPanel*>(mapPanel);
    ASSERT_GT(counting->fromSession.load(), 0) << "connecting was reported";
    Session* session = mapPanel->sessionHolder->getSession();
    mapPanel->leaveThreads();
    const int before = counting->fromSession.load();
    peer->closeConnection();
    for (int i = 0; i < 500 && session->getState() == Session::STATE_OK; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_NE(Session::STATE_OK, session->getState());
    mapPanel->sessionHolder->close();
    EXPECT_EQ(before, counting->fromSession.load());
}

// A panel that leaves while another thread closes its session: the session, no longer the holder's, still reports
// during its stop, and none of those reports may reach the panel once it has left.
TEST_F(MapletPanelLeavingTest, LeavingWhileItsSessionClosesEndsTheSessionsCalls)
{
    openPanel();
    startService();
    auto* counting = static_cast<SessionCountingPanel*>(mapPanel);
    SessionCloseGate gate(mapPanel->sessionHolder);
    // Added after the panel, it is told first.
    mapPanel->sessionHolder->getSession()->setListener(&gate, true);
    std::atomic<bool> closed{false};
    std::thread closer([&] {
        mapPanel->sessionHolder->close();
        closed = true;
    });
    const bool heldUp = gate.waitEntered([&] { return closed.load(); });
    mapPanel->leaveThreads();
    const int before = counting->fromSession.load();
    gate.release();
    closer.join();
    EXPECT_TRUE(heldUp) << "the stop reports to the session's listeners";
    EXPECT_EQ(before, counting->fromSession.load());
}

// The marker.

TEST_F(MapletPanelTest, AMarkerTextWithoutAMarkerWidgetIsLogged)
{
    openPanel();
    showBlankMap();
    const Point before = centre();
    String text(u"Here");
    mapPanel->setMarker(&text, 100, 200, 50);
    EXPECT_NE(std::string::npos, logText().find("MapletPanel::setMarker: ERROR: MapMarker not specified in skin!"));
    EXPECT_EQ(before, centre()) << "nothing else happens";
}

TEST_F(MapletPanelTest, HandsMarkersToTheSkinsMarkerWidget)
{
    extendSkin("C_MAPMARKER=default,TestMarker,#none,0,0,1\nR_MAPMARKER=0,0,1,1\nPRELOAD=MAPMARKER\n");
    openPanel();
    showBlankMap();
    ASSERT_NE(nullptr, marker());
    String text(u"Harbour");
    const Point before = centre();
    // Distance -1 only repaints.
    mapPanel->setMarker(&text, 1000, 1200, -1);
    settle();
    EXPECT_EQ(before, centre());
    // A distance centres the view on the point and zooms to it.
    mapPanel->setMarker(&text, 1500, 1700, 200);
    settle();
    EXPECT_EQ(Point(1500, 1700), centre());
    // No text and x < 0: every marker goes.
    mapPanel->setMarker(nullptr, -1, 0, 0);
    String empty;
    mapPanel->setMarker(&empty, -1, 0, 0);
    std::vector<TestMarker::Seen> seen = marker()->events();
    ASSERT_EQ(4u, seen.size());
    EXPECT_EQ(900, seen[0].id);
    EXPECT_EQ(1000, seen[0].x);
    EXPECT_EQ(1200, seen[0].y);
    EXPECT_EQ(u"Harbour", seen[0].text);
    EXPECT_EQ(900, seen[1].id);
    EXPECT_EQ(1500, seen[1].x);
    EXPECT_EQ(902, seen[2].id);
    EXPECT_EQ(902, seen[3].id);
    EXPECT_EQ(std::string::npos, logText().find("MapMarker not specified"));
}

TEST_F(MapletPanelTest, AnEmptyTextWithAPointOnlyMovesTheView)
{
    openPanel();
    showBlankMap();
    mapPanel->setMarker(nullptr, 2000, 2100, 300);
    settle();
    EXPECT_EQ(Point(2000, 2100), centre());
    EXPECT_EQ(std::string::npos, logText().find("MapMarker not specified"));
}

// Events without a map.

TEST_F(MapletPanelTest, WithoutAMapTheWidgetHandlingDecidesAlone)
{
    openPanel();
    const Point before(mapPanel->pointerX, mapPanel->pointerY);
    stylus(plat::InputEvent::STYLUS_DOWN, 60, 60);
    stylus(plat::InputEvent::STYLUS_UP, 60, 60);
    EXPECT_EQ(before, Point(mapPanel->pointerX, mapPanel->pointerY));
    EXPECT_EQ(MapletPanel::PEN_IDLE, mapPanel->penState);
}

// Panning by stylus.

TEST_F(MapletPanelTest, ThePressedMapPointStaysUnderThePen)
{
    openPanel();
    showBlankMap();
    const int x0 = 100, y0 = 80;
    const Point pressed = mapPointAt(x0, y0);
    stylus(plat::InputEvent::STYLUS_DOWN, x0, y0);
    EXPECT_EQ(MapletPanel::PEN_DOWN, mapPanel->penState);
    EXPECT_EQ(pressed, mapPanel->pressPoint);
    // The stylus is the left button, which pans only when LEFTBUTTON_PANS swaps the roles: the map stays put.
    stylus(plat::InputEvent::STYLUS_MOVE, x0 + 10, y0);
    EXPECT_EQ(MapletPanel::PEN_DOWN, mapPanel->penState);
    stylus(plat::InputEvent::STYLUS_UP, x0 + 10, y0);

    // The right button drags the map.
    settle();
    const Point start = mapPointAt(x0, y0);
    rightButton(plat::MSG_RBUTTONDOWN, x0, y0, true);
    ASSERT_EQ(MapletPanel::PEN_DOWN, mapPanel->penState);
    rightButton(plat::MSG_MOUSEMOVE, x0 + 5, y0 + 3, true);
    EXPECT_EQ(MapletPanel::PEN_DRAGGING, mapPanel->penState);
    const int path[][2] = {{x0 + 20, y0 + 10}, {x0 + 40, y0 - 20}, {x0 - 30, y0 + 25}, {x0 + 3, y0 + 1}};
    for (const auto& p : path) {
        rightButton(plat::MSG_MOUSEMOVE, p[0], p[1], true);
        const Point under = mapPointAt(p[0], p[1]);
        EXPECT_NEAR(start.x, under.x, 2) << p[0] << "," << p[1];
        EXPECT_NEAR(start.y, under.y, 2) << p[0] << "," << p[1];
    }
    EXPECT_EQ(4, mapPanel->dragSteps);
    rightButton(plat::MSG_RBUTTONUP, x0 + 3, y0 + 1, false);
    EXPECT_EQ(MapletPanel::PEN_IDLE, mapPanel->penState);
    EXPECT_EQ(nullptr, mapPanel->dragStartView);
}

// A map of the largest raster a map may have, shown whole: a pen dragged far beyond the panel (the panel keeps
// the pointer while it drags) lies further from the centre than the int range of map units reaches. Before the
// mend the new centre overflowed; now the map moves as far as it can and stays whole.
TEST_F(MapletPanelTest, ADragFarBeyondThePanelOnTheLargestRasterMovesTheMapToItsEdge)
{
    service.rasterWidth = service.rasterHeight = 1 << 30;
    // About 18 degrees of latitude north of 50 degrees.
    service.scaleX = service.scaleY = 0.000001;
    openPanel();
    showBlankMap();
    settle();
    const int x0 = 100, y0 = 80;
    rightButton(plat::MSG_RBUTTONDOWN, x0, y0, true);
    rightButton(plat::MSG_MOUSEMOVE, x0 + 5, y0, true);
    ASSERT_EQ(MapletPanel::PEN_DRAGGING, mapPanel->penState);
    rightButton(plat::MSG_MOUSEMOVE, x0 - 2000, y0, true);
    rightButton(plat::MSG_RBUTTONUP, x0 - 2000, y0, false);
    settle();
    // Dragged to the left, the map shows its right edge: the centre lies at the raster's right end.
    EXPECT_EQ(1 << 30, centre().x);
}

// A drag whose release never came (the pen left the window, or the window lost the pointer) is followed by a
// plain click: the map must not stay in the drag's quick, frozen drawing.
TEST_F(MapletPanelTest, APressAfterADragWithoutReleaseEndsTheDrag)
{
    openPanel();
    showBlankMap();
    settle();
    ASSERT_NO_FATAL_FAILURE(startDrag(100, 80));
    rightButton(plat::MSG_RBUTTONDOWN, 60, 50, true);
    rightButton(plat::MSG_RBUTTONUP, 60, 50, false);
    settle();
    EXPECT_EQ(MapletPanel::PEN_IDLE, mapPanel->penState);
    EXPECT_EQ(nullptr, mapPanel->dragStartView);
    EXPECT_FALSE(canvasFrozen());
}

// The panel goes away while the map is dragged: it never hears the release, so the drag ends with the panel's
// press (for a panel hidden or disabled, at the trigger step), else the canvas would stay frozen in the drag's quick
// drawing and the panel, back on show, would keep the pointer.
TEST_F(MapletPanelTest, APanelHiddenDisabledOrTakenOutWhileDraggedEndsTheDrag)
{
    openPanel();
    showBlankMap();
    settle();
    enum Away { HIDDEN, DISABLED, TAKEN_OUT };
    struct Row {
        const char* what;
        Away how;
    };
    const Row rows[] = {{"hidden", HIDDEN}, {"disabled", DISABLED}, {"taken out of the tree", TAKEN_OUT}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_NO_FATAL_FAILURE(startDrag(100, 80));
        panel->lock();
        if (row.how == HIDDEN)
            mapPanel->setVisible(false);
        else if (row.how == DISABLED)
            mapPanel->setDisabled(true);
        else
            top->removeChild(mapPanel);
        panel->unlock();
        rightButton(plat::MSG_RBUTTONUP, 120, 90, false);
        fireTrigger();
        panel->lock();
        if (!mapPanel->parent)
            top->addChild(mapPanel, -1);
        mapPanel->setVisible(true);
        mapPanel->setDisabled(false);
        panel->unlock();
        settle();
        EXPECT_EQ(0, mapPanel->captureState);
        EXPECT_EQ(MapletPanel::PEN_IDLE, mapPanel->penState);
        EXPECT_EQ(nullptr, mapPanel->dragStartView);
        EXPECT_FALSE(canvasFrozen());
    }
}

struct DragRow {
    const char* name;
    int moves;
    bool click;
};

class MapletPanelDragTest : public MapletPanelTest, public ::testing::WithParamInterface<DragRow> {};

// With LEFTBUTTON_PANS the stylus drags; a drag of one or two moves still ends as a click, which centres the view
// on the point under the pen.
TEST_P(MapletPanelDragTest, ShortDragsStillCountAsClicks)
{
    extendSkin("LEFTBUTTON_PANS=1\n");
    openPanel();
    showBlankMap();
    const int x0 = 60, y0 = 50;
    const Point pressed = mapPointAt(x0, y0);
    stylus(plat::InputEvent::STYLUS_DOWN, x0, y0);
    stylus(plat::InputEvent::STYLUS_MOVE, x0 + 1, y0);
    ASSERT_EQ(MapletPanel::PEN_DRAGGING, mapPanel->penState);
    int x = x0 + 1;
    for (int i = 0; i < GetParam().moves; ++i) {
        x += 12;
        stylus(plat::InputEvent::STYLUS_MOVE, x, y0 + i);
    }
    settle();
    const Point dragged = centre();
    stylus(plat::InputEvent::STYLUS_UP, x, y0 + GetParam().moves - 1);
    settle();
    EXPECT_EQ(GetParam().moves, mapPanel->dragSteps);
    if (GetParam().click) {
        // The pressed point lies under the pen, and the click brings it to the centre.
        EXPECT_NEAR(pressed.x, centre().x, 2);
        EXPECT_NEAR(pressed.y, centre().y, 2);
    } else {
        EXPECT_EQ(dragged, centre());
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, MapletPanelDragTest,
                         ::testing::Values(DragRow{"OneMove", 1, true}, DragRow{"TwoMoves", 2, true},
                                           DragRow{"ThreeMoves", 3, false}, DragRow{"SixMoves", 6, false}),
                         [](const ::testing::TestParamInfo<DragRow>& info) { return std::string(info.param.name); });

struct RoleRow {
    const char* name;
    bool leftPans;
    bool right;
    bool moves;
};

class MapletPanelRoleTest : public MapletPanelTest, public ::testing::WithParamInterface<RoleRow> {};

TEST_P(MapletPanelRoleTest, LeftButtonPansSwapsTheRoles)
{
    const RoleRow& row = GetParam();
    if (row.leftPans)
        extendSkin("LEFTBUTTON_PANS=1\n");
    openPanel();
    showBlankMap();
    const Point before = centre();
    const int x0 = 80, y0 = 70;
    const int moves[][2] = {{x0 + 10, y0}, {x0 + 20, y0 + 5}, {x0 + 30, y0 + 10}, {x0 + 40, y0 + 15}};
    if (row.right) {
        rightButton(plat::MSG_RBUTTONDOWN, x0, y0, true);
        for (const auto& m : moves)
            rightButton(plat::MSG_MOUSEMOVE, m[0], m[1], true);
    } else {
        stylus(plat::InputEvent::STYLUS_DOWN, x0, y0);
        for (const auto& m : moves)
            stylus(plat::InputEvent::STYLUS_MOVE, m[0], m[1]);
    }
    settle();
    const bool moved = !(centre() == before);
    EXPECT_EQ(row.moves, moved);
    EXPECT_EQ(row.moves ? MapletPanel::PEN_DRAGGING : MapletPanel::PEN_DOWN, mapPanel->penState);
    if (row.right)
        rightButton(plat::MSG_RBUTTONUP, x0 + 40, y0 + 15, false);
    else
        stylus(plat::InputEvent::STYLUS_UP, x0 + 40, y0 + 15);
    EXPECT_EQ(MapletPanel::PEN_IDLE, mapPanel->penState);
}

INSTANTIATE_TEST_SUITE_P(Rows, MapletPanelRoleTest,
                         ::testing::Values(RoleRow{"LeftWithoutKey", false, false, false},
                                           RoleRow{"RightWithoutKey", false, true, true},
                                           RoleRow{"LeftWithKey", true, false, true},
                                           RoleRow{"RightWithKey", true, true, false}),
                         [](const ::testing::TestParamInfo<RoleRow>& info) { return std::string(info.param.name); });

TEST_F(MapletPanelTest, AClickWithTheStylusCentresTheMapOnThePoint)
{
    openPanel();
    showBlankMap();
    const Point target = mapPointAt(150, 40);
    stylus(plat::InputEvent::STYLUS_DOWN, 150, 40);
    stylus(plat::InputEvent::STYLUS_UP, 150, 40);
    settle();
    EXPECT_NEAR(target.x, centre().x, 2);
    EXPECT_NEAR(target.y, centre().y, 2);
    EXPECT_TRUE(mapPanel->skinRP->focusOwner == mapPanel) << "the pen-down takes the focus";
    // The tooltip delay follows whether the pointer lies on the panel's skin.
    EXPECT_EQ(mapPanel->tooltipDelay, panel->tooltipDelay);
}

// Keys.

TEST_F(MapletPanelTest, ArrowKeysMoveTheMapInTheirDirection)
{
    openFocusedBlankMap();
    // Right, then up: the move runs up and to the right; 0 runs down the screen and +pi/2 to the right.
    plat::injectKey(0x27, true);
    pump();
    EXPECT_EQ(1, mapPanel->keyPanX);
    EXPECT_DOUBLE_EQ(std::atan2(1.0, 0.0), motion().angle);
    plat::injectKey(0x26, true);
    pump();
    EXPECT_EQ(-1, mapPanel->keyPanY);
    EXPECT_DOUBLE_EQ(std::atan2(1.0, -1.0), motion().angle);
    EXPECT_EQ(static_cast<void*>(mapPanel), motion().owner);
    // Releasing right keeps moving up.
    plat::injectKey(0x27, false);
    pump();
    EXPECT_EQ(0, mapPanel->keyPanX);
    EXPECT_DOUBLE_EQ(std::atan2(0.0, -1.0), motion().angle);
    EXPECT_FALSE(motion().stopping);
    // Releasing up as well stops it.
    plat::injectKey(0x26, false);
    pump();
    EXPECT_EQ(0, mapPanel->keyPanY);
    EXPECT_TRUE(motion().stopping);
}

TEST_F(MapletPanelTest, PlusAndMinusZoomByHalfAndDouble)
{
    openFocusedBlankMap();
    settle();
    const double before = metresPerPixel();
    Event plus(static_cast<Object*>(nullptr), 0, Event::KEY_PRESSED, 0, 0, 0, '+', 0);
    EXPECT_EQ(1, mapPanel->handleSkinEvent(Event::KEY_PRESSED, mapPanel, 0, 0, false, nullptr, &plus));
    settle();
    EXPECT_NEAR(0.5, metresPerPixel() / before, 0.01);
    Event minus(static_cast<Object*>(nullptr), 0, Event::KEY_PRESSED, 0, 0, 0, '-', 0);
    mapPanel->handleSkinEvent(Event::KEY_PRESSED, mapPanel, 0, 0, false, nullptr, &minus);
    settle();
    EXPECT_NEAR(1.0, metresPerPixel() / before, 0.01);
}

struct ZoomKeyRow {
    const char* name;
    int virtualKey;
    int modifiers;
    double ratio;  // of the metres per pixel after the key to before it
};

class MapletPanelZoomKeyTest : public MapletPanelTest, public ::testing::WithParamInterface<ZoomKeyRow> {};

TEST_P(MapletPanelZoomKeyTest, ThePressedKeyZoomsTheMap)
{
    const ZoomKeyRow& row = GetParam();
    openFocusedBlankMap();
    settle();
    // The blank map opens as far out as it goes: one step in first leaves room to zoom out.
    plat::injectKey('+', true);
    plat::injectKey('+', false);
    settle();
    const double before = metresPerPixel();
    plat::injectKey(row.virtualKey, true, row.modifiers);
    plat::injectKey(row.virtualKey, false, row.modifiers);
    settle();
    EXPECT_NEAR(row.ratio, metresPerPixel() / before, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Rows, MapletPanelZoomKeyTest,
                         ::testing::Values(ZoomKeyRow{"Plus", '+', 0, 0.5}, ZoomKeyRow{"KeypadPlus", 0x6B, 0, 0.5},
                                           ZoomKeyRow{"Minus", 0xBD, 0, 2.0},
                                           ZoomKeyRow{"ShiftedMinus", 0xBD, plat::InputEvent::SHIFT, 2.0},
                                           ZoomKeyRow{"KeypadMinus", 0x6D, 0, 2.0},
                                           ZoomKeyRow{"Insert", 45, 0, 1.0}, ZoomKeyRow{"Equals", 0xBB, 0, 1.0}),
                         [](const ::testing::TestParamInfo<ZoomKeyRow>& info) { return std::string(info.param.name); });

TEST_F(MapletPanelTest, TheActionKeyStartsAZoomInThatItsReleaseStops)
{
    openFocusedBlankMap();
    AutoModeController3D* motionController = mapPanel->maplet->autoMode;
    // The root panel keeps the action key for itself: the key reaches the panel only from code.
    Event action(static_cast<Object*>(nullptr), 0, Event::KEY_PRESSED, 0, 0, 0, 167, 0);
    EXPECT_EQ(1, mapPanel->handleSkinEvent(Event::KEY_PRESSED, mapPanel, 0, 0, false, nullptr, &action));
    // The render thread runs the zoom meanwhile: its phases are its own, the settings are the panel's.
    motionController->lock.lock();
    EXPECT_EQ(static_cast<void*>(mapPanel), motionController->owner);
    EXPECT_DOUBLE_EQ(15.0, motionController->zoomSpeed);
    EXPECT_EQ(300, motionController->minDuration);
    motionController->lock.unlock();
    Event release(static_cast<Object*>(nullptr), 0, Event::KEY_RELEASED, 0, 0, 0, 167, 0);
    EXPECT_EQ(0, mapPanel->handleSkinEvent(Event::KEY_RELEASED, mapPanel, 0, 0, false, nullptr, &release));
    EXPECT_TRUE(motion().stopping);
}

// The focus moves away while an arrow key is held: its release goes to the new focus owner, so the panel ends
// the move when it loses the focus instead of moving the map on without end.
TEST_F(MapletPanelTest, LosingTheFocusEndsTheMoveOfAHeldArrowKey)
{
    openFocusedBlankMap();
    Event up(static_cast<Object*>(nullptr), 0, Event::KEY_PRESSED, 0, 0, 0, 1004, 0);
    ASSERT_EQ(1, mapPanel->handleSkinEvent(Event::KEY_PRESSED, mapPanel, 0, 0, false, nullptr, &up));
    ASSERT_EQ(static_cast<void*>(mapPanel), motion().owner);
    ASSERT_TRUE(focusTop());
    EXPECT_TRUE(motion().stopping);
    EXPECT_EQ(0, mapPanel->keyPanY);
    // A later arrow key, back on the panel, moves in its own direction only.
    panel->lock();
    mapPanel->requestFocus();
    panel->unlock();
    Event left(static_cast<Object*>(nullptr), 0, Event::KEY_PRESSED, 0, 0, 0, 1006, 0);
    mapPanel->handleSkinEvent(Event::KEY_PRESSED, mapPanel, 0, 0, false, nullptr, &left);
    EXPECT_EQ(0, mapPanel->keyPanY);
    EXPECT_EQ(-1, mapPanel->keyPanX);
}

// The focus moves away while the action key is held: its release goes to the new focus owner, so the panel ends
// the zoom when it loses the focus instead of zooming on to the end of the scale.
TEST_F(MapletPanelTest, LosingTheFocusEndsTheZoomOfAHeldActionKey)
{
    openFocusedBlankMap();
    Event action(static_cast<Object*>(nullptr), 0, Event::KEY_PRESSED, 0, 0, 0, 167, 0);
    ASSERT_EQ(1, mapPanel->handleSkinEvent(Event::KEY_PRESSED, mapPanel, 0, 0, false, nullptr, &action));
    ASSERT_FALSE(motion().stopping);
    ASSERT_TRUE(focusTop());
    EXPECT_TRUE(motion().stopping);
}

TEST_F(MapletPanelTest, KeysReachTheMapOnlyWhenThePanelHasTheFocus)
{
    openPanel();
    showBlankMap();
    panel->lock();
    panel->focusOwner = nullptr;
    panel->unlock();
    Event right(static_cast<Object*>(nullptr), 0, Event::KEY_PRESSED, 0, 0, 0, 1007, 0);
    EXPECT_EQ(1, mapPanel->handleSkinEvent(Event::KEY_PRESSED, mapPanel, 0, 0, false, nullptr, &right));
    EXPECT_EQ(0, mapPanel->keyPanX);
    EXPECT_EQ(nullptr, motion().owner);
}

// Tooltips.

// An object over the map that every pick hits, with a fixed tooltip text.
class TipObject : public MapObjectPainter, public ObjectInfoProvider {
public:
    explicit TipObject(const char16_t* text) : text(text) {}
    void paint(VLKObject*, int, MapTransform*, Graphics*) override {}
    bool hitTest(VLKObject*, int, MapTransform*, int, int, int) override { return true; }
    void getObjectInfo(int mode, VLKObject*, String& out) override
    {
        if (mode == ObjectInfoProvider::MODE_TOOLTIP)
            out = text;
        else if (mode == ObjectInfoProvider::MODE_SELECTION)
            out = selection;
    }
    String text;
    String selection;
};

struct TipRow {
    const char* name;
    const char16_t* objectText;
    const char16_t* given;
    const char16_t* expected;  // null: no text at all
};

class MapletPanelTipTest : public MapletPanelTest, public ::testing::WithParamInterface<TipRow> {};

TEST_P(MapletPanelTipTest, AnswersTheTooltipQuery)
{
    const TipRow& row = GetParam();
    openPanel();
    showBlankMap();
    TipObject tip(row.objectText);
    MapLayer object;
    object.painter = &tip;
    object.infoProvider = &tip;
    const int top = 0;
    canvas()->addObject(&object, &top, 1);
    Event query(static_cast<Object*>(panel), 0, 555, 50, 50);
    query.arg = row.given ? new String(row.given) : nullptr;
    EXPECT_EQ(1, mapPanel->handleSkinEvent(555, mapPanel, 50, 50, false, nullptr, &query));
    String* text = dynamic_cast<String*>(query.arg);
    if (row.expected) {
        ASSERT_NE(nullptr, text);
        EXPECT_EQ(std::u16string(row.expected), std::u16string(text->c_str()));
    } else {
        EXPECT_EQ(nullptr, query.arg);
    }
    delete query.arg;
    // Off the canvas (on the inset) the map is not asked.
    Event outside(static_cast<Object*>(panel), 0, 555, 1, 1);
    outside.arg = nullptr;
    EXPECT_EQ(0, mapPanel->handleSkinEvent(555, mapPanel, 1, 1, false, nullptr, &outside));
    EXPECT_EQ(nullptr, outside.arg);
    canvas()->removeObjects(&object, false, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Rows, MapletPanelTipTest,
                         ::testing::Values(TipRow{"NewText", u"Old town", nullptr, u"Old town"},
                                           TipRow{"Appended", u"Old town", u"Map: ", u"Map: Old town"},
                                           TipRow{"NoneSuppressesIt", u"none", u"Map: ", nullptr},
                                           TipRow{"NoneWithoutText", u"none", nullptr, nullptr}),
                         [](const ::testing::TestParamInfo<TipRow>& info) { return std::string(info.param.name); });

TEST_F(MapletPanelTest, NoTooltipWhileDragging)
{
    extendSkin("LEFTBUTTON_PANS=1\n");
    openPanel();
    showBlankMap();
    TipObject tip(u"Old town");
    MapLayer object;
    object.painter = &tip;
    object.infoProvider = &tip;
    const int top = 0;
    canvas()->addObject(&object, &top, 1);
    stylus(plat::InputEvent::STYLUS_DOWN, 60, 60);
    stylus(plat::InputEvent::STYLUS_MOVE, 70, 60);
    ASSERT_EQ(MapletPanel::PEN_DRAGGING, mapPanel->penState);
    Event query(static_cast<Object*>(panel), 0, 555, 50, 50);
    query.arg = nullptr;
    EXPECT_EQ(0, mapPanel->handleSkinEvent(555, mapPanel, 50, 50, false, nullptr, &query));
    EXPECT_EQ(nullptr, query.arg);
    stylus(plat::InputEvent::STYLUS_UP, 70, 60);
    canvas()->removeObjects(&object, false, nullptr);
}

struct InfoRow {
    const char* name;
    bool leftShowsInfo;
    bool right;
    bool marker;
};

class MapletPanelInfoTest : public MapletPanelTest, public ::testing::WithParamInterface<InfoRow> {};

// Released with the info button over an object with a selection text, the pen shows the text as a marker; the
// other button centres the map instead.
TEST_P(MapletPanelInfoTest, TheInfoButtonShowsTheObjectsTextAsAMarker)
{
    const InfoRow& row = GetParam();
    extendSkin(std::string("C_MAPMARKER=default,TestMarker,#none,0,0,1\nR_MAPMARKER=0,0,1,1\nPRELOAD=MAPMARKER\n") +
               (row.leftShowsInfo ? "LEFTBUTTON_SHOWS_INFO=1\n" : ""));
    openPanel();
    showBlankMap();
    TipObject tip(u"Old town");
    tip.selection = u"Old town hall";
    MapLayer object;
    object.painter = &tip;
    object.infoProvider = &tip;
    const int top = 0;
    canvas()->addObject(&object, &top, 1);
    const Point under = mapPointAt(90, 60);
    const Point before = centre();
    if (row.right) {
        rightButton(plat::MSG_RBUTTONDOWN, 90, 60, true);
        rightButton(plat::MSG_RBUTTONUP, 90, 60, false);
    } else {
        stylus(plat::InputEvent::STYLUS_DOWN, 90, 60);
        stylus(plat::InputEvent::STYLUS_UP, 90, 60);
    }
    settle();
    std::vector<TestMarker::Seen> seen = marker()->events();
    if (row.marker) {
        ASSERT_EQ(1u, seen.size());
        EXPECT_EQ(900, seen[0].id);
        EXPECT_EQ(u"Old town hall", seen[0].text);
        EXPECT_NEAR(under.x, seen[0].x, 2);
        EXPECT_NEAR(under.y, seen[0].y, 2);
        EXPECT_EQ(before, centre()) << "a marker only repaints";
    } else {
        EXPECT_TRUE(seen.empty());
        EXPECT_NEAR(under.x, centre().x, 2);
        EXPECT_NEAR(under.y, centre().y, 2);
    }
    canvas()->removeObjects(&object, false, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Rows, MapletPanelInfoTest,
                         ::testing::Values(InfoRow{"RightShowsInfo", false, true, true},
                                           InfoRow{"LeftCentres", false, false, false},
                                           InfoRow{"LeftShowsInfoWithKey", true, false, true},
                                           InfoRow{"RightCentresWithKey", true, true, false}),
                         [](const ::testing::TestParamInfo<InfoRow>& info) { return std::string(info.param.name); });

} // namespace
