// test-labels: threads
// The 3D compass control over a map panel: shown it makes the map three-dimensional at its default tilt and selects
// the panel's toggle, hidden it flies back to flat and north up; the plate drawn and the sliders kept in step;
// dragging around the plate turns, dragging down lowers the tilt within its limits; a tap on the north letter turns
// north up, a double tap resets; sliders and turn buttons steer; the tilt limits come from the application.
#include <gtest/gtest.h>

#include <cmath>

#include "MapWidgetTest.h"
#include "mapengine/MapViewClassIds.h"
#include "mbase/Properties.h"
#include "platform/os/Clock.h"
#include "mwt/Button.h"
#include "mwt/Slider.h"
#include "mwtmaplet/M3DMatrix.h"
#include "mwtmaplet/M3DVector.h"
#include "support/HeldWidgetAway.h"
#include "support/Within.h"

namespace {

constexpr double PI_F = 3.1415927410125732;

// The control at (10, 10), 100 x 100, its plate in (0, 0, 100, 100); the toggle in the panel; the sliders and the
// turn buttons are its children.
const char* SKIN = "C_M3D=com.tarnwell.mwtmaplet,M3DControl,#none,0,0,2\nR_M3D=10,10,100,100\n"
                   "R_M3D_BACKGROUNDCOL=0,0,255,0\nR_M3D_SURFACECOL=0,255,255,255\nR_M3D_LINESANDBORDERCOL=0,255,0,0\n"
                   "M3D_PRESHOW=ROTATE_X,ROTATE_Z,ROT_LEFT,ROT_UP\n"
                   "C_SHOWM3D=mwt,Button,#none,0,0,1\nR_SHOWM3D=200,10,8,8\n"
                   "C_ROTATE_X=mwt,Slider,#none,0,0,3\nR_ROTATE_X=0,110,100,10\n"
                   "ROTATE_X_ARGS=KNOB,none,N,0,5,120,5\nR_KNOB_S0=0,0,4,4\n"
                   "C_ROTATE_Z=mwt,Slider,#none,0,0,3\nR_ROTATE_Z=0,120,100,10\n"
                   "ROTATE_Z_ARGS=KNOB,none,N,0,5,360,5\n"
                   "C_ROT_LEFT=mwt,Button,#none,0,0,3\nR_ROT_LEFT=0,0,10,10\n"
                   "C_ROT_UP=mwt,Button,#none,0,0,3\nR_ROT_UP=90,0,10,10\n";

constexpr uint32_t GREEN = 0x00FF00, WHITE = 0xFFFFFF;

// A 3D animator that asks for no flight, so that each view is drawn at once.
class InstantAnimator3D : public ViewAnimator3D {
public:
    int notification(ListenerSupport*, MWORD, MWORD, MWORD, MWORD, MWORD, MWORD) override { return 0; }
};

class M3DControlTest : public MapWidgetTest {
protected:
    void SetUp() override
    {
        MapWidgetTest::SetUp();
        openPanel(SKIN);
        delete maplet->animator;
        maplet->animator = new InstantAnimator3D;
        MapTransform* v = canvas->getMapView();
        v->setZoomPercent(40);
        showView(v);
    }
    // The control, shown, and the 3D view it asked for drawn.
    M3DControl* showControl()
    {
        M3DControl* c = make<M3DControl>(u"M3D");
        redraw();
        show();
        return c;
    }
    MapView* view3D()
    {
        MapTransform* v = canvas->getMapView();
        EXPECT_TRUE(v->instanceof(OID_MAPVIEW3D));
        return static_cast<MapView*>(v);
    }
    double tiltNow()
    {
        MapView* v = view3D();
        double t = v->getRotationX();
        delete v;
        return t;
    }
    double headingNow()
    {
        MapView* v = view3D();
        double h = v->getRotationZ();
        delete v;
        return h;
    }
    // Stylus at a point of the control (it stands at (10, 10)).
    bool at(int id, int x, int y, int modifiers = 0, int clicks = 1) { return send(id, 10 + x, 10 + y, modifiers, clicks); }
    MWTComponent* toggleOf() { return mapPanel->findChild(String(u"SHOWM3D")); }
    // Sends the control (or its held child out of it) away, or brings it back.
    void setAway(M3DControl* c, Away how, bool away, MWTComponent* held = nullptr)
    {
        panel->lock();
        ::setAway(how, away, mapPanel, c, held);
        panel->unlock();
    }
};

TEST(M3DControlTangent, IsSineOverCosine)
{
    struct Row {
        const char* name;
        double angle;
        double tangent;
    } rows[] = {
        {"zero", 0.0, 0.0},
        {"an eighth turn", std::atan(1.0), 1.0},
        {"minus a sixth turn", -std::acos(0.5), -std::sqrt(3.0)},
        {"a half turn", std::acos(-1.0), 0.0},
    };
    for (const Row& row : rows)
        EXPECT_NEAR(row.tangent, M3DControl::tangent(row.angle), 1e-12) << row.name;
}

TEST_F(M3DControlTest, ShowingMakesTheMapThreeDimensionalAndHidingFliesBackFlat)
{
    M3DControl* c = showControl();
    ASSERT_NE(nullptr, c);
    EXPECT_TRUE(c->shown);
    EXPECT_NEAR(0.9, tiltNow(), 1e-9);
    EXPECT_EQ(0.0, headingNow());
    ASSERT_NE(nullptr, toggleOf());
    EXPECT_TRUE(toggleOf()->flags & MWTComponent::SELECTED);
    panel->lock();
    c->setVisible(false);
    panel->unlock();
    redraw();
    MapView* v = view3D();
    EXPECT_EQ(0.0, v->getRotationX());
    EXPECT_EQ(0.0, v->getRotationZ());
    delete v;
    EXPECT_FALSE(toggleOf()->flags & MWTComponent::SELECTED);
}

// Showing the control while the canvas draws: the maplet's copy of the drawn view, which the render thread
// replaces, is read under the maplet's lock (TSan).
TEST_F(M3DControlTest, ShowingAndHidingWhileTheCanvasDraws)
{
    M3DControl* c = showControl();
    ASSERT_NE(nullptr, c);
    for (int i = 0; i < 30; ++i) {
        MapTransform* v = canvas->getMapView();
        v->setCenter(v->centerX + (i % 2 ? 30 : -30), v->centerY);
        canvas->setMapView(v, nullptr, nullptr);
        panel->lock();
        c->setVisible(i % 2 == 0);
        panel->unlock();
    }
    redraw();
    EXPECT_FALSE(c->shown);
    MapView* v = view3D();
    EXPECT_EQ(0.0, v->getRotationX());
    delete v;
}

TEST_F(M3DControlTest, ThePlateIsDrawnOverTheBackgroundAndTheSlidersFollowTheView)
{
    M3DControl* c = showControl();
    ASSERT_NE(nullptr, c->displayRect);
    EXPECT_EQ(0, c->displayRect->x);
    EXPECT_EQ(100, c->displayRect->width);
    show();
    // Background in the corner, the surface about the middle, the north letter above it.
    EXPECT_EQ(GREEN, colourAt(10 + 2, 10 + 2));
    EXPECT_EQ(WHITE, colourAt(10 + 50 + 10, 10 + 50 + 6));
    ASSERT_NE(nullptr, c->northRect);
    EXPECT_LT(c->screenY[16], c->screenY[10]);
    // The tilt slider shows (tilt - 0.1) * 100 of 120, the heading slider degrees of 360.
    ASSERT_NE(nullptr, c->tiltSlider);
    Slider* tilt = static_cast<Slider*>(c->tiltSlider);
    const int index = (int)((0.9 - 0.1) * 100.0) * (tilt->track.npoints - 1) / 120;
    EXPECT_EQ(tilt->track.xpoints[index] - 2, tilt->thumb->bounds.x);
}

TEST_F(M3DControlTest, DraggingAroundThePlateTurnsAndDraggingDownLowersTheTilt)
{
    M3DControl* c = showControl();
    // From the right of the centre a quarter turn down to below it.
    at(501, 90, 50);
    at(506, 80, 80);
    at(506, 50, 90);
    EXPECT_NEAR(PI_F / 2, headingNow(), 1e-6);
    EXPECT_EQ(1u, canvasEvents.count(7));
    // 20 pixels down from the press lower the tilt by 1.0 but not below 0.1.
    at(506, 90, 70);
    EXPECT_NEAR(0.1, tiltNow(), 1e-9);
    at(506, 90, 46);
    EXPECT_NEAR(0.9 + 0.2, tiltNow(), 1e-9);
    // Far up it stops at the control's limit.
    at(506, 90, 10);
    EXPECT_NEAR(c->maxTilt, tiltNow(), 1e-9);
    at(502, 90, 10);
    EXPECT_EQ(1u, canvasEvents.count(8));
    EXPECT_FALSE(c->pressed);
    // A whole turn around the plate comes back to the same heading.
    redraw();
    double before = headingNow();
    at(501, 90, 50);
    for (int step = 1; step <= 8; step++) {
        double a = step * PI_F / 4;
        at(506, 50 + (int)std::lround(40 * std::cos(a)), 50 + (int)std::lround(40 * std::sin(a)));
    }
    at(502, 90, 50);
    EXPECT_NEAR(before, headingNow(), 1e-6);
}

TEST_F(M3DControlTest, AControlHiddenOrTakenOutWhileDraggedEndsThePressAndUnfreezesTheCanvas)
{
    M3DControl* c = showControl();
    for (Away how : {HIDDEN, TAKEN_OUT}) {
        SCOPED_TRACE(nameOf(how));
        const size_t frozen = canvasEvents.count(7);
        const size_t unfrozen = canvasEvents.count(8);
        at(501, 90, 50);
        at(506, 80, 80);
        ASSERT_EQ(frozen + 1, canvasEvents.count(7));
        setAway(c, how, true);
        // The release goes to what lies below the control; the trigger step notices a lost press.
        at(502, 80, 80);
        fireTrigger();
        setAway(c, how, false);
        redraw();
        show();
        EXPECT_EQ(0, c->captureState);
        EXPECT_FALSE(c->pressed);
        EXPECT_EQ(unfrozen + 1, canvasEvents.count(8));
    }
}

// The control goes away while a turn button or a slider of it is held, or the held child is taken out of the
// control: the child never reports the release, so what the press started ends with the press, else the turn would
// run without end or the canvas stay frozen.
TEST_F(M3DControlTest, AHeldChildWhoseControlGoesOrThatIsTakenOutEndsItsTurnOrUnfreezesTheCanvas)
{
    M3DControl* c = showControl();
    // The tilt slider over the plate's lower part, where the stylus reaches it.
    panel->lock();
    c->tiltSlider->placeAt(0, 80);
    panel->unlock();
    auto turning = [&] {
        maplet->autoMode->lock.lock();
        const bool owned = maplet->autoMode->owner == c;
        maplet->autoMode->lock.unlock();
        return owned;
    };
    auto idle = [&] {
        maplet->autoMode->lock.lock();
        const bool done = !maplet->autoMode->owner && !maplet->autoMode->busy;
        maplet->autoMode->lock.unlock();
        return done;
    };
    struct Row {
        const char* what;
        Away how;
        int x, y;
        bool turns;
    };
    // ROT_LEFT at the control's top left corner.
    const Row rows[] = {
        {"tilt slider, control hidden", HIDDEN, 50, 85, false},
        {"turn button, control hidden", HIDDEN, 5, 5, true},
        {"tilt slider, control taken out", TAKEN_OUT, 50, 85, false},
        {"turn button, control taken out", TAKEN_OUT, 5, 5, true},
        {"tilt slider taken out of the control", CHILD_TAKEN_OUT, 50, 85, false},
        {"turn button taken out of the control", CHILD_TAKEN_OUT, 5, 5, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        MWTComponent* held = row.turns ? c->findChild(String(u"ROT_LEFT")) : c->tiltSlider;
        ASSERT_NE(nullptr, held);
        const size_t frozen = canvasEvents.count(7);
        const size_t unfrozen = canvasEvents.count(8);
        at(501, row.x, row.y);
        ASSERT_EQ(row.turns, turning());
        ASSERT_EQ(row.turns ? frozen : frozen + 1, canvasEvents.count(7));
        setAway(c, row.how, true, held);
        // The release goes to what lies below; the trigger step notices a lost press.
        at(502, row.x, row.y);
        fireTrigger();
        setAway(c, row.how, false, held);
        EXPECT_FALSE(turning());
        EXPECT_EQ(row.turns ? unfrozen : unfrozen + 1, canvasEvents.count(8));
        // A stopped turn runs out its shortest time on the test clock.
        ASSERT_TRUE(within5s([&] {
            plat::TestClock::advance(100);
            return idle();
        }));
    }
}

TEST_F(M3DControlTest, TheNorthLetterTurnsNorthUpAndADoubleTapResets)
{
    M3DControl* c = showControl();
    // An eighth of a turn keeps the letter on the control.
    at(501, 90, 50);
    at(506, 80, 80);
    at(502, 80, 80);
    redraw();
    show();
    ASSERT_NE(0.0, headingNow());
    const double tilt = tiltNow();
    ASSERT_NE(nullptr, c->northRect);
    const int nx = c->northRect->x + c->northRect->width / 2, ny = c->northRect->y + c->northRect->height / 2;
    ASSERT_TRUE(nx > 0 && nx < 100 && ny > 0 && ny < 100);
    at(503, nx, ny);
    EXPECT_TRUE(c->northHighlight);
    at(501, nx, ny);
    at(502, nx, ny);
    EXPECT_NEAR(0.0, headingNow(), 1e-9);
    EXPECT_NEAR(tilt, tiltNow(), 1e-9);
    // A double tap away from the letter: default tilt, north up.
    at(501, 20, 80);
    at(502, 20, 80, 0, 2);
    EXPECT_NEAR(0.9, tiltNow(), 1e-9);
    EXPECT_NEAR(0.0, headingNow(), 1e-9);
}

TEST_F(M3DControlTest, TheTiltSliderRunsFromATenthToTheLimit)
{
    M3DControl* c = showControl();
    ASSERT_NE(nullptr, c->tiltSlider);
    c->handleSkinEvent(605, c->tiltSlider, 0, 120, true, nullptr, nullptr);
    EXPECT_NEAR(0.1, tiltNow(), 1e-9);
    c->handleSkinEvent(605, c->tiltSlider, 60, 120, true, nullptr, nullptr);
    EXPECT_NEAR(0.7, tiltNow(), 1e-9);
    c->handleSkinEvent(605, c->tiltSlider, 120, 120, true, nullptr, nullptr);
    EXPECT_NEAR(c->maxTilt, tiltNow(), 1e-9);
    c->handleSkinEvent(605, c->headingSlider, 90, 360, true, nullptr, nullptr);
    EXPECT_NEAR(PI_F / 2, headingNow(), 1e-9);
    // A press on a slider freezes the canvas to quick draws, its release unfreezes it.
    c->handleSkinEvent(501, c->tiltSlider, 0, 0, false, nullptr, nullptr);
    c->handleSkinEvent(502, c->tiltSlider, 0, 0, false, nullptr, nullptr);
    EXPECT_EQ(1u, canvasEvents.count(7));
    EXPECT_EQ(1u, canvasEvents.count(8));
}

// The view keeps headings west of north as negative angles; the heading slider still shows them as the degrees
// east of north that it sets, so that its thumb stays under the stylus.
TEST_F(M3DControlTest, TheHeadingSliderShowsEveryHeadingItSets)
{
    M3DControl* c = showControl();
    ASSERT_NE(nullptr, c->headingSlider);
    Slider* heading = static_cast<Slider*>(c->headingSlider);
    struct Row {
        const char* name;
        int degrees;
    } rows[] = {{"east", 90}, {"south-west", 200}, {"west", 270}, {"just west of north", 350}};
    for (const Row& row : rows) {
        heading->handleSkinEvent(Slider::SET_VALUE, heading, row.degrees, 360, false, nullptr, nullptr);
        const int expected = heading->thumb->bounds.x;
        heading->handleSkinEvent(Slider::SET_VALUE, heading, 0, 360, false, nullptr, nullptr);
        ASSERT_GT(expected - heading->thumb->bounds.x, 10) << row.name;
        c->handleSkinEvent(605, heading, row.degrees, 360, true, nullptr, nullptr);
        redraw();
        show();
        EXPECT_NEAR(expected, heading->thumb->bounds.x, 1) << row.name;
    }
}

TEST_F(M3DControlTest, TurnButtonsRunTimedTurnsFasterWithShift)
{
    M3DControl* c = showControl();
    MWTComponent* left = c->findChild(String(u"ROT_LEFT"));
    MWTComponent* up = c->findChild(String(u"ROT_UP"));
    ASSERT_NE(nullptr, left);
    Event shifted(static_cast<Component*>(panel), 0, 501, 0, 0, 0, 0, Event::SHIFT_MASK);
    c->handleSkinEvent(501, left, 0, 0, false, nullptr, &shifted);
    EXPECT_EQ(c, maplet->autoMode->owner);
    EXPECT_NEAR(2.4, maplet->autoMode->turnSpeed, 1e-12);
    EXPECT_EQ(0.0, maplet->autoMode->tiltSpeed);
    c->handleSkinEvent(502, left, 0, 0, false, nullptr, nullptr);
    // Once that turn has run out (its shortest time), up tilts at 0.4 a second.
    auto idle = [&] {
        maplet->autoMode->lock.lock();
        bool done = !maplet->autoMode->owner && !maplet->autoMode->busy;
        maplet->autoMode->lock.unlock();
        return done;
    };
    // The turn's clock starts at its first step on the render thread; past its shortest time it ends.
    auto turning = [&] {
        maplet->autoMode->lock.lock();
        bool started = maplet->autoMode->mode == 201;
        maplet->autoMode->lock.unlock();
        return started;
    };
    for (int i = 0; i < 500 && !turning() && !idle(); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    plat::TestClock::advance(600);
    for (int i = 0; i < 500 && !idle(); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(idle());
    Event plain(static_cast<Component*>(panel), 0, 501, 0, 0, 0, 0, 0);
    c->handleSkinEvent(501, up, 0, 0, false, nullptr, &plain);
    EXPECT_NEAR(0.4, maplet->autoMode->tiltSpeed, 1e-12);
    EXPECT_EQ(0.0, maplet->autoMode->turnSpeed);
    c->handleSkinEvent(502, up, 0, 0, false, nullptr, nullptr);
}

TEST_F(M3DControlTest, TheApplicationsDegreesSetTheDefaultTiltAndTheLimit)
{
    app->parameters = new Properties;
    app->parameters->setProperty(String(u"m3ddefaultxrotation"), String(u"45"));
    app->parameters->setProperty(String(u"m3dmaxxrotation"), String(u"60"));
    M3DControl* c = showControl();
    EXPECT_NEAR(45 * PI_F / 180, c->defaultTilt, 1e-12);
    EXPECT_NEAR(60 * PI_F / 180, c->maxTilt, 1e-12);
    EXPECT_NEAR(60 * PI_F / 180, maplet->autoMode->maxTilt, 1e-12);
    EXPECT_NEAR(45 * PI_F / 180, tiltNow(), 1e-9);
}

// A new control takes the application's limit while the turn of the one before it still runs on the render thread,
// which reads the limit at every step: the write goes under the controller's lock (under TSan a race otherwise).
TEST_F(M3DControlTest, ALimitTakenWhileATurnRunsIsWrittenUnderTheControllersLock)
{
    M3DControl* c = showControl();
    MWTComponent* left = c->findChild(String(u"ROT_LEFT"));
    ASSERT_NE(nullptr, left);
    c->handleSkinEvent(501, left, 0, 0, false, nullptr, nullptr);
    auto turning = [&] {
        maplet->autoMode->lock.lock();
        bool started = maplet->autoMode->mode == 201;
        maplet->autoMode->lock.unlock();
        return started;
    };
    ASSERT_TRUE(within5s(turning));
    c->handleSkinEvent(502, left, 0, 0, false, nullptr, nullptr);
    destroy(c);
    // The turn runs on for its shortest time, which the test clock never reaches.
    ASSERT_TRUE(turning());
    app->parameters = new Properties;
    app->parameters->setProperty(String(u"m3dmaxxrotation"), String(u"60"));
    ASSERT_NE(nullptr, make<M3DControl>(u"M3D"));
    maplet->autoMode->lock.lock();
    double limit = maplet->autoMode->maxTilt;
    maplet->autoMode->lock.unlock();
    EXPECT_NEAR(60 * PI_F / 180, limit, 1e-12);
}

TEST(M3DMath, VectorsStartWithWOneAndMatricesClear)
{
    M3DVector v(4);
    EXPECT_EQ(1.0, v.get(3));
    EXPECT_EQ(0.0, v.get(0));
    v.set(2.5, 1);
    EXPECT_EQ(2.5, v.get(1));
    v.clear();
    EXPECT_EQ(0.0, v.get(3));
    EXPECT_EQ(0.0, v.get(7));
    M3DMatrix m(4);
    m.set(3.0, 2, 1);
    EXPECT_EQ(3.0, m.get(2, 1));
    EXPECT_EQ(0.0, m.get(1, 2));
    m.clear();
    EXPECT_EQ(0.0, m.get(2, 1));
    EXPECT_EQ(4, m.size());
}

} // namespace
