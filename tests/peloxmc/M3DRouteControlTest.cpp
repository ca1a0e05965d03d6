// test-labels: threads
// The 3-D route flight control over a map panel: generation on its own thread with the ready step on the UI
// thread, a start asked for early taking effect once ready, ownership of the route objects handed to it, its end
// during a generation; playback steps on the test clock, the end of the flight, the slider percentage, height
// smoothing, and the start button and the slider pressed with the stylus; the display's distance texts.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "mapplication/M3DFactory.h"
#include "mbase/Hashtable.h"
#include "mwtmaplet/MapWidgetTest.h"
#include "peloxmc/M3DRouteControl.h"
#include "peloxmc/MyRouteObject.h"
#include "peloxmc/RouteAnimation.h"
#include "peloxmc/SimpleRouteAnimation.h"
#include "peloxmc/TableRouteAnimation.h"
#include "platform/os/Clock.h"
#include "platform/ui/WindowSystem.h"
#include "support/HeldWidgetAway.h"
#include "support/Within.h"

namespace {

// The control at the panel's top left with its start and stop buttons and a slider of 100 track points shown.
const char* SKIN = "C_M3DROUTE=com.tarnwell.pelox.m3d,M3DRouteControl,#none,0,0,2\nR_M3DROUTE=0,0,120,60\n"
                   "M3DROUTE_PRESHOW=START,STOP,SLIDER\n"
                   "C_SLIDER=mwt,Slider,#none,0,0,3\nR_SLIDER=0,40,100,10\n"
                   "SLIDER_ARGS=KNOB,none,N,0,5,99,5\nR_KNOB_S0=0,0,4,4\n"
                   "C_START=mwt,Button,#none,0,0,3\nR_START=10,10,20,20\n"
                   "C_STOP=mwt,Button,#none,0,0,3\nR_STOP=40,10,20,20\n";

// A view animator that asks for no flight, so that each view is drawn at once.
class InstantAnimator : public ViewAnimator3D {
public:
    int notification(ListenerSupport*, MWORD, MWORD, MWORD, MWORD, MWORD, MWORD) override { return 0; }
};

// A route object that counts its deletions.
class CountedRoute : public MyRouteObject {
public:
    explicit CountedRoute(int* deaths) : deaths(deaths) {}
    ~CountedRoute() override { ++*deaths; }
    using MyRouteObject::placePoints;
    int* deaths;
};

class M3DRouteControlTest : public MapWidgetTest {
protected:
    void SetUp() override
    {
        MapWidgetTest::SetUp();
        M3DRouteControl::installMaker();
        openPanel(SKIN);
        // Views are taken at once rather than flown to.
        delete maplet->animator;
        maplet->animator = new InstantAnimator;
        factory3D = std::make_unique<M3DFactory>(app);
        control = make<M3DRouteControl>(u"M3DROUTE");
        ASSERT_NE(nullptr, control);
    }
    void TearDown() override
    {
        if (control) destroy(control);
        control = nullptr;
        factory3D.reset();
        MapWidgetTest::TearDown();
    }
    // A straight route northwards in map units, 40 raster units between points.
    static void straight(int points, std::vector<int>& xs, std::vector<int>& ys)
    {
        for (int i = 0; i < points; ++i) {
            xs.push_back(1000);
            ys.push_back(1000 + 40 * i);
        }
    }
    void generateStraight(int points)
    {
        std::vector<int> xs, ys;
        straight(points, xs, ys);
        control->generateFromPoints(xs, ys, {{0, 20.0}}, {{0, 600}, {points / 2, 3000}});
    }
    void waitReady()
    {
        ASSERT_TRUE(within5s([&] {
            pump();
            return control->isReady();
        }));
    }
    // Taps a point of a child of the control with the stylus.
    void tapChild(const char16_t* name, int x, int y)
    {
        int cx, cy;
        placeOf(child(name), cx, cy);
        plat::GdiRect r;
        ASSERT_TRUE(plat::getWindowRect(panel->getWindowHandle(), r));
        tap(r.left + mapPanel->bounds.x + cx + x, r.top + mapPanel->bounds.y + cy + y);
    }
    MWTComponent* child(const char16_t* name) { return control->findChild(String(name)); }
    // Sends the control (or its held child out of it) away, or brings it back.
    void setAway(Away how, bool away, MWTComponent* held = nullptr)
    {
        panel->lock();
        ::setAway(how, away, mapPanel, control, held);
        panel->unlock();
    }

    std::unique_ptr<M3DFactory> factory3D;
    M3DRouteControl* control = nullptr;
};

TEST(M3DRouteControlDistance, MetricTruncatedAndImperialInFeetOrMiles)
{
    // Miles in the system's double text, which writes a whole number with a bare point.
    struct Row {
        double metres;
        bool metric;
        const char16_t* text;
    } rows[] = {
        {0, true, u"0 m"},           {999, true, u"999 m"},       {999.9, true, u"999 m"},
        {1000, true, u"1.0 km"},     {1099, true, u"1.0 km"},     {12345, true, u"12.3 km"},
        {457, false, u"1499 ft"},    {458, false, u"0.28 mi"},    {16093.44, false, u"10. mi"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.metres);
        EXPECT_EQ(std::u16string(r.text), std::u16string(M3DRouteControl::distanceText(r.metres, r.metric).c_str()));
    }
}

TEST_F(M3DRouteControlTest, MadeByThePackageFactory)
{
    EXPECT_TRUE(control->instanceof(900));
    ASSERT_NE(nullptr, child(u"START"));
    EXPECT_TRUE(child(u"START")->isDisabled());
    // A skin without a display area: nothing is painted for it and there is no marker.
    EXPECT_EQ(nullptr, control->getDisplayArea());
    EXPECT_EQ(nullptr, control->getMarker());
}

TEST_F(M3DRouteControlTest, GenerationEndsOnTheUIThreadWithTheControlsEnabled)
{
    generateStraight(50);
    EXPECT_TRUE(control->isGenerating());
    EXPECT_FALSE(control->isReady());
    waitReady();
    EXPECT_FALSE(control->isGenerating());
    EXPECT_FALSE(child(u"START")->isDisabled());
    const RouteAnimation* a = control->getAnimation();
    ASSERT_NE(nullptr, a);
    ASSERT_GT(a->getStepCount(), 2);
    // The camera runs along the route and ends on its last point.
    for (int k = 0; k < a->getStepCount(); ++k) {
        EXPECT_EQ(1000, a->cameraX[k]) << k;
        EXPECT_LE(1000, a->cameraY[k]) << k;
        EXPECT_GE(1000 + 40 * 49, a->cameraY[k]) << k;
    }
    EXPECT_EQ(1000 + 40 * 49, a->cameraY[a->getStepCount() - 1]);
    EXPECT_EQ(0, control->getFrame());
    EXPECT_FALSE(control->isPlaying());
}

TEST_F(M3DRouteControlTest, HeightsPerPointBecomeTheFlightsHeights)
{
    std::vector<int> xs, ys;
    straight(60, xs, ys);
    struct Row {
        const char* name;
        std::vector<int> heights;
    } rows[] = {{"changing", {}}, {"none", {}}};
    for (int i = 0; i < 60; ++i)
        rows[0].heights.push_back(i < 20 ? 600 : i < 45 ? 3000 : 900);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        control->generateFromPointsWithClasses(xs, ys, r.heights, {});
        waitReady();
        auto* a = dynamic_cast<const TableRouteAnimation*>(control->getAnimation());
        ASSERT_NE(nullptr, a);
        // Each step is as high as the point it heads for.
        for (int k = 0; k < a->getStepCount(); ++k)
            EXPECT_EQ(r.heights.empty() ? 2000 : r.heights[a->routeIndex[k]], a->getViewHeight(k)) << k;
    }
}

TEST_F(M3DRouteControlTest, StartBeforeReadyStartsOnceGenerated)
{
    generateStraight(50);
    control->setPosition(1, -1.0);
    EXPECT_FALSE(control->isPlaying());
    waitReady();
    EXPECT_TRUE(control->isPlaying());
    EXPECT_FALSE(control->startWhenReady);
    EXPECT_TRUE((child(u"START")->flags & MWTComponent::SELECTED) != 0);
}

TEST_F(M3DRouteControlTest, KeepsTheRouteItIsHandedUntilReplacedOrGone)
{
    int deaths = 0;
    auto* first = new CountedRoute(&deaths);
    const int xs[] = {0, 0, 300}, ys[] = {0, 500, 500};
    first->placePoints(xs, ys, 3);
    control->generate(first, 0, {}, {}, {});
    EXPECT_EQ(first, control->getRoute());
    // Replaced while its flight is still being generated.
    auto* second = new CountedRoute(&deaths);
    second->placePoints(xs, ys, 3);
    control->generate(second, 0, {}, {}, {});
    EXPECT_EQ(1, deaths);
    EXPECT_EQ(second, control->getRoute());
    waitReady();
    ASSERT_NE(nullptr, control->getAnimation());
    // The simple flight ends on the last leg, within one step of its end.
    const RouteAnimation* a = control->getAnimation();
    EXPECT_EQ(500, a->cameraY[a->getStepCount() - 1]);
    EXPECT_LT(300 - SimpleRouteAnimation::MAX_SPEED, a->cameraX[a->getStepCount() - 1]);
    destroy(control);
    control = nullptr;
    EXPECT_EQ(2, deaths);
}

TEST_F(M3DRouteControlTest, RouteOfTheMapCommandsIsFlownWhileEnabled)
{
    int deaths = 0;
    auto* routeObject = new CountedRoute(&deaths);
    const int xs[] = {0, 0, 300}, ys[] = {0, 500, 500};
    routeObject->placePoints(xs, ys, 3);
    control->setEnabled(false);
    control->handleSkinEvent(-2, mapPanel, 0, 0, false, routeObject, nullptr);
    EXPECT_FALSE(control->isGenerating());
    EXPECT_NE(std::string::npos, logText().find("M3DRouteControl wasn't enabled before call(..)"));

    control->setEnabled(true);
    control->handleSkinEvent(-2, mapPanel, 0, 0, false, routeObject, nullptr);
    EXPECT_TRUE(control->isGenerating());
    waitReady();
    EXPECT_EQ(500, control->getAnimation()->cameraY[control->getAnimation()->getStepCount() - 1]);
    // The object stays its owner's.
    EXPECT_EQ(nullptr, control->getRoute());
    EXPECT_EQ(0, deaths);
    delete routeObject;
}

TEST_F(M3DRouteControlTest, DestroyedDuringGenerationEndsTheGeneratorFirst)
{
    std::vector<int> xs, ys;
    straight(20000, xs, ys);
    int deaths = 0;
    auto* route = new CountedRoute(&deaths);
    route->placePoints(xs.data(), ys.data(), 20000);
    control->generate(route, 0, {}, {}, {});
    ASSERT_TRUE(control->isGenerating());
    destroy(control);
    control = nullptr;
    EXPECT_EQ(1, deaths);
    // The generator's end, posted to the UI thread, finds no control any more.
    pump();
}

TEST_F(M3DRouteControlTest, MapClosedDuringGenerationIsNotReadByTheGenerator)
{
    // The panel closes its map as it does when another map is opened or the panel goes: freed under the
    // maplet's lock, while the flight over a long route is still being generated.
    maplet->lock.lock();
    maplet->map = canvastest::makeMap();
    maplet->lock.unlock();
    generateStraight(20000);
    ASSERT_TRUE(control->isGenerating());
    maplet->lock.lock();
    delete maplet->map;
    maplet->map = nullptr;
    maplet->lock.unlock();
    waitReady();
    // The distances are still those of the map the route was handed over on.
    std::unique_ptr<VLKPMap> same(canvastest::makeMap());
    const double metres = same->getDistance(1000, 1000, 1000, 1000 + 40 * 19999);
    const RouteAnimation* a = control->getAnimation();
    ASSERT_NE(nullptr, a);
    EXPECT_NEAR(metres, a->remainingMetres[0], metres * 0.01);
}

TEST_F(M3DRouteControlTest, StepsFollowTheTestClock)
{
    generateStraight(400);
    waitReady();
    const int count = control->getAnimation()->getStepCount();
    ASSERT_GT(count, 250);
    struct Row {
        const char* name;
        int direction;
        int elapsed;
        int expected;
    } rows[] = {
        {"one period", 0, 100, 101},
        {"three and a half periods", 0, 350, 103},
        {"fast forward", 1, 100, 104},
        {"fast back", 2, 100, 96},
        {"just under a hundred frames", 0, 9999, 199},
        {"a gap of a hundred frames", 0, 10000, 101},
        {"a long gap fast back", 2, 60000, 96},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        control->start(true);
        control->setFrame(100);
        control->direction = r.direction;
        control->stepStart = plat::tickMillis();
        plat::TestClock::advance(r.elapsed);
        EXPECT_TRUE(control->step());
        EXPECT_EQ(r.expected, control->getFrame());
    }
    control->stop(true);
}

TEST_F(M3DRouteControlTest, TheApplicationTriggerStepsAPlayingFlight)
{
    generateStraight(400);
    waitReady();
    control->start(true);
    // Until the canvas has taken the start's view the trigger does not step, and the step clock starts then.
    EXPECT_TRUE(control->busy);
    plat::TestClock::advance(300);
    fire(control);
    EXPECT_EQ(0, control->getFrame());
    ASSERT_TRUE(within5s([&] {
        pump();
        return !control->busy;
    }));
    plat::TestClock::advance(300);
    EXPECT_TRUE(within5s([&] {
        pump();
        return control->getFrame() > 0;
    }));
    // Paused, the trigger moves nothing.
    control->pause();
    pump();
    const int at = control->getFrame();
    plat::TestClock::advance(1000);
    pump();
    EXPECT_EQ(at, control->getFrame());
}

TEST_F(M3DRouteControlTest, CanvasPaintingFrozenOnceTheFlightsViewIsAppliedAndResumedOnPause)
{
    generateStraight(100);
    waitReady();
    auto timeouts = [&](MWORD code) {
        std::vector<MWORD> out;
        for (const auto& c : canvasEvents.codes(code))
            out.push_back(c[3]);
        return out;
    };
    const size_t resumedBefore = timeouts(8).size();
    control->start(true);
    EXPECT_TRUE(timeouts(7).empty());
    ASSERT_TRUE(within5s([&] {
        pump();
        return !control->busy;
    }));
    EXPECT_EQ(std::vector<MWORD>{900}, timeouts(7));
    control->pause();
    ASSERT_GT(timeouts(8).size(), resumedBefore);
    EXPECT_EQ(900u, timeouts(8).back());
    control->stop(true);
}

TEST_F(M3DRouteControlTest, TheLastFrameStopsTheFlightAtTheBeginning)
{
    generateStraight(50);
    waitReady();
    const int count = control->getAnimation()->getStepCount();
    control->start(true);
    control->setFrame(count - 2);
    control->stepStart = plat::tickMillis();
    plat::TestClock::advance(200);
    EXPECT_FALSE(control->step());
    EXPECT_FALSE(control->isPlaying());
    EXPECT_TRUE(control->stopped);
    EXPECT_EQ(0, control->getFrame());
    EXPECT_FALSE((child(u"START")->flags & MWTComponent::SELECTED) != 0);
    // The whole route is shown again.
    ASSERT_TRUE(within5s([&] {
        pump();
        std::unique_ptr<MapTransform> v(canvas->getMapView());
        return v && v->centerX == 1000 && std::abs(v->centerY - (1000 + 40 * 49 / 2)) <= 1;
    }));
    std::unique_ptr<MapTransform> shown(canvas->getMapView());
    EXPECT_TRUE(shown->contains(1000, 1000));
    EXPECT_TRUE(shown->contains(1000, 1000 + 40 * 49));
    // Pause and resume do nothing once stopped.
    control->pause();
    EXPECT_FALSE(control->isPaused());
    control->resume();
    EXPECT_FALSE(control->isPlaying());
}

TEST_F(M3DRouteControlTest, PauseResumeAndStop)
{
    generateStraight(50);
    waitReady();
    control->start(true);
    EXPECT_TRUE(control->isPlaying());
    control->pause();
    EXPECT_FALSE(control->isPlaying());
    EXPECT_TRUE(control->isPaused());
    EXPECT_FALSE(control->step());
    control->resume();
    EXPECT_TRUE(control->isPlaying());
    EXPECT_FALSE(control->isPaused());
    control->setFrame(7);
    control->stop(true);
    EXPECT_FALSE(control->isPlaying());
    EXPECT_EQ(0, control->getFrame());
}

TEST_F(M3DRouteControlTest, StartTooltipNamesWhatTheButtonDoesNext)
{
    generateStraight(50);
    waitReady();
    auto tooltip = [&]() {
        const String* t = control->getSkinString(String(u"M3DROUTE_TT_START"));
        return t ? std::u16string(t->c_str()) : std::u16string();
    };
    // Without the original text in the skin the tooltip is left alone.
    control->start(true);
    control->pause();
    EXPECT_EQ(std::u16string(), tooltip());
    control->setSkinString(String(u"M3DROUTE_TT_START_ORIGIN"), String(u"Play"));
    control->setSkinString(String(u"M3DROUTE_TT_STOP"), String(u"Pause"));
    control->resume();
    EXPECT_EQ(u"Pause", tooltip());
    control->pause();
    EXPECT_EQ(u"Play", tooltip());
    control->resume();
    control->stop(true);
    EXPECT_EQ(u"Play", tooltip());
}

TEST_F(M3DRouteControlTest, TimePercentOfTheCommandPicksTheFrame)
{
    generateStraight(50);
    waitReady();
    const int last = control->getAnimation()->getStepCount() - 1;
    struct Row {
        const char* name;
        const char16_t* percent;
        int expected;
    } rows[] = {{"none", u"0", 0}, {"all", u"100", last}, {"half", u"50", last / 2}, {"beyond", u"250", last},
                {"negative", u"-20", 0}, {"far beyond", u"1e12", last}, {"far below", u"-1e12", 0},
                {"not a number", u"nan", 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Hashtable p(5, 1.5);
        p.put(new String(u"SetTimePercent"), new String(r.percent), true, true);
        control->handleSkinEvent(-1, mapPanel, 0, 0, false, &p, nullptr);
        EXPECT_EQ(r.expected, control->getFrame());
        p.clear(true, true);
    }
}

TEST_F(M3DRouteControlTest, TimePercentOnElevenFramesCountsFromTheFirstToTheLast)
{
    // A straight route whose simple flight has exactly 11 frames.
    int length = 0;
    for (int l = 10; l < 1000 && length == 0; ++l) {
        const int xs[] = {500, 500}, ys[] = {500, 500 + l};
        SimpleRouteAnimation probe(xs, ys, 2);
        if (probe.generateRouteAnimation() == 0 && probe.getStepCount() == 11) length = l;
    }
    ASSERT_GT(length, 0);
    int deaths = 0;
    auto* route = new CountedRoute(&deaths);
    const int xs[] = {500, 500}, ys[] = {500, 500 + length};
    route->placePoints(xs, ys, 2);
    control->generate(route, 0, {}, {}, {});
    waitReady();
    ASSERT_EQ(11, control->getAnimation()->getStepCount());
    struct Row {
        const char16_t* percent;
        int expected;
    } rows[] = {{u"100", 10}, {u"99", 9}, {u"50", 5}, {u"10", 1}, {u"9", 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.percent, r.percent + std::char_traits<char16_t>::length(r.percent)));
        Hashtable p(5, 1.5);
        p.put(new String(u"SetTimePercent"), new String(r.percent), true, true);
        control->handleSkinEvent(-1, mapPanel, 0, 0, false, &p, nullptr);
        EXPECT_EQ(r.expected, control->getFrame());
        p.clear(true, true);
    }
}

TEST_F(M3DRouteControlTest, ControlPropertiesStartAndStopTheFlight)
{
    auto command = [&](const char16_t* value) {
        Hashtable p(5, 1.5);
        p.put(new String(u"Control"), new String(value), true, true);
        control->handleSkinEvent(-1, mapPanel, 0, 0, false, &p, nullptr);
        p.clear(true, true);
    };
    control->setEnabled(false);
    generateStraight(50);
    EXPECT_FALSE(control->isGenerating());
    // Enabled by the command, before any flight: it starts once one is ready.
    command(u"START");
    EXPECT_TRUE(control->isEnabled());
    EXPECT_TRUE(control->startWhenReady);
    generateStraight(50);
    waitReady();
    EXPECT_TRUE(control->isPlaying());
    command(u"stop");
    EXPECT_FALSE(control->isPlaying());
    EXPECT_TRUE(control->stopped);
    command(u"start");
    EXPECT_TRUE(control->isPlaying());
}

TEST_F(M3DRouteControlTest, HeightIsSmoothedWithinFiftyAtOnceElseByFivePercent)
{
    generateStraight(50);
    waitReady();
    const int h = control->getAnimation()->getViewHeight(0);
    struct Row {
        const char* name;
        int stored;
        int expected;
    } rows[] = {
        {"equal", h, h},
        {"fifty below", h - 50, h},
        {"fifty above", h + 50, h},
        {"fifty-one below", h - 51, h - 49},
        {"a thousand below", h - 1000, h - 950},
        {"a thousand above", h + 1000, h + 950},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        control->smoothedHeight = r.stored;
        EXPECT_EQ(r.expected, control->smoothHeight(0));
        EXPECT_EQ(r.expected, control->smoothedHeight);
    }
}

TEST_F(M3DRouteControlTest, SliderPicksTheSamePartOfTheFlight)
{
    generateStraight(200);
    waitReady();
    const int count = control->getAnimation()->getStepCount();
    struct Row {
        const char* name;
        int x;
        double low, high;
    } rows[] = {{"left end", 0, 0.0, 0.0}, {"middle", 50, 0.45, 0.55}, {"right end", 99, 0.95, 1.0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        tapChild(u"SLIDER", r.x, 5);
        EXPECT_LE(r.low * count, control->getFrame());
        EXPECT_GE(r.high * count, control->getFrame());
    }
}

// The control goes away while its slider is dragged, or the slider is taken out of the control: the slider never
// reports the release, so the canvas the drag froze is unfrozen with the lost press, else the map would stay in its
// quick drawing.
TEST_F(M3DRouteControlTest, ADraggedSliderWhoseControlGoesOrThatIsTakenOutUnfreezesTheCanvas)
{
    generateStraight(200);
    waitReady();
    int x, y;
    placeOf(child(u"SLIDER"), x, y);
    plat::GdiRect r;
    ASSERT_TRUE(plat::getWindowRect(panel->getWindowHandle(), r));
    x += r.left + mapPanel->bounds.x;
    y += r.top + mapPanel->bounds.y + 5;
    MWTComponent* slider = child(u"SLIDER");
    for (Away how : {HIDDEN, TAKEN_OUT, CHILD_TAKEN_OUT}) {
        SCOPED_TRACE(nameOf(how));
        const size_t frozen = canvasEvents.count(7);
        const size_t unfrozen = canvasEvents.count(8);
        plat::injectStylus(plat::InputEvent::STYLUS_DOWN, x + 20, y);
        plat::injectStylus(plat::InputEvent::STYLUS_MOVE, x + 40, y);
        pump();
        ASSERT_EQ(frozen + 1, canvasEvents.count(7));
        setAway(how, true, slider);
        // The release goes to what lies below; the trigger step notices a lost press.
        plat::injectStylus(plat::InputEvent::STYLUS_UP, x + 40, y);
        pump();
        fireTrigger();
        setAway(how, false, slider);
        EXPECT_EQ(unfrozen + 1, canvasEvents.count(8));
        EXPECT_EQ(0, slider->captureState);
    }
}

TEST_F(M3DRouteControlTest, StartButtonPlaysAndPauses)
{
    generateStraight(50);
    waitReady();
    int x, y;
    placeOf(child(u"START"), x, y);
    plat::GdiRect r;
    ASSERT_TRUE(plat::getWindowRect(panel->getWindowHandle(), r));
    x += r.left + mapPanel->bounds.x;
    y += r.top + mapPanel->bounds.y;
    tap(x + 10, y + 10);
    EXPECT_TRUE(control->isPlaying());
    tap(x + 10, y + 10);
    EXPECT_FALSE(control->isPlaying());
    EXPECT_TRUE(control->isPaused());
    tap(x + 10, y + 10);
    EXPECT_TRUE(control->isPlaying());
}

}  // namespace
