// test-labels: threads
// Map widgets: the map context they take from the nearest map widget above them, and the canvas view they reach.
#include "support/SkinAppRuntime.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "mapengine/CanvasTestSupport.h"
#include "mapengine/MapCanvas.h"
#include "mapengine/MapTransform.h"
#include "mapengine/VorlinkREPackage.h"
#include "maplet/Maplet.h"
#include "maplet/MapletMapPainter.h"
#include "maplet/SessionHolder.h"
#include "maplet/ViewAnimator.h"
#include "mutil/Request.h"
#include "mwt/MwtClassIds.h"
#include "mwtmaplet/MapWidgetClassIds.h"
#include "mwtmaplet/MapletComponent.h"

namespace {

// A map widget that stands for a map panel: it sets its own context before its skin is set up.
class PanelWidget : public MapletComponent {
public:
    void initSkin(MWTComponent* parent, const String* skinName) override
    {
        panel = this;
        MapletComponent::initSkin(parent, skinName);
    }
};

// Records the flights the canvas asks for and answers none, so that a view change is drawn at once.
class FlightLog : public ViewAnimator {
public:
    int notification(ListenerSupport*, MWORD code, MWORD views, MWORD, MWORD, MWORD, MWORD) override
    {
        if (code != 30)
            return 0;
        std::lock_guard<std::mutex> hold(mutex);
        targets.push_back(reinterpret_cast<MapCanvas::ViewPair*>(views)->to->centerX);
        changed.notify_all();
        return 0;
    }
    bool waitFlights(size_t n)
    {
        std::unique_lock<std::mutex> hold(mutex);
        return changed.wait_for(hold, std::chrono::seconds(20), [&] { return targets.size() >= n; });
    }
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> targets;
};

class MapletComponentTest : public SkinAppRuntimeTest {
protected:
    void SetUp() override
    {
        SkinAppRuntimeTest::SetUp();
        openApp();
    }
    void TearDown() override
    {
        delete maplet;
        SkinAppRuntimeTest::TearDown();
    }
    void startPackages() override
    {
        SkinAppRuntimeTest::startPackages();
        VorlinkREPackage::init(0, String(u""), 1);
    }
    void stopPackages() override
    {
        VorlinkREPackage::deinit();
        SkinAppRuntimeTest::stopPackages();
    }
    // A maplet over a started canvas of 240 x 320 with the synthetic map; the maplet owns all of it.
    void makeMaplet()
    {
        MapCanvas* canvas = new MapCanvas(nullptr);
        canvas->setSize(240, 320, 0x7FFFFFFF, 0x7FFFFFFF);
        canvas->addMap(new MapletMapPainter(canvastest::makeMap(), nullptr, nullptr, nullptr, nullptr));
        canvas->start();
        maplet = new Maplet(canvas, panel, &canvasArea, app);
        maplet->animator = flights = new FlightLog;
    }
    // Sets view and waits until the canvas has drawn it.
    void showView(MapTransform* view)
    {
        Request* drawn = new Request;
        maplet->canvas->setMapView(view, nullptr, drawn);
        ASSERT_TRUE(drawn->waitProcessed(20000));
        drawn->release();
    }

    Rectangle canvasArea{0, 0, 240, 320};
    Maplet* maplet = nullptr;
    FlightLog* flights = nullptr;
    SessionHolder holder;
};

TEST_F(MapletComponentTest, AMapWidgetIsAlsoASkinWidget)
{
    MapletComponent widget;
    EXPECT_TRUE(widget.instanceof(OID_MAPLETCOMPONENT));
    EXPECT_TRUE(widget.instanceof(OID_MWTCOMPONENT));
    EXPECT_EQ(widget.application, nullptr);
    EXPECT_EQ(widget.sessionHolder, nullptr);
    EXPECT_EQ(widget.panel, nullptr);
    EXPECT_EQ(widget.maplet, nullptr);
}

TEST_F(MapletComponentTest, AWidgetTwoLevelsBelowAPanelTakesThePanelsContext)
{
    makeMaplet();
    PanelWidget mapPanel;
    mapPanel.setName(String(u"MAP"));
    mapPanel.application = app;
    mapPanel.sessionHolder = &holder;
    mapPanel.maplet = maplet;
    mapPanel.initSkin(top, nullptr);
    MWTComponent plain;
    plain.setName(String(u"BOX"));
    plain.initSkin(&mapPanel, nullptr);
    MapletComponent nested;
    nested.setName(String(u"SCALE"));
    nested.initSkin(&plain, nullptr);

    // A panel under a root widget that is no map widget keeps itself.
    EXPECT_EQ(mapPanel.panel, &mapPanel);
    EXPECT_EQ(mapPanel.maplet, maplet);
    EXPECT_EQ(nested.panel, &mapPanel);
    EXPECT_EQ(nested.sessionHolder, &holder);
    EXPECT_EQ(nested.maplet, maplet);
    EXPECT_EQ(nested.application, app);
    // The skin set-up ran as for any widget: it shares the root's skin under its own name.
    EXPECT_NE(nested.flags & MWTComponent::SKIN_INITIALISED, 0u);
    EXPECT_EQ(nested.parent, &plain);
    EXPECT_EQ(nested.skin, top->skin);
    EXPECT_TRUE(nested.keyPrefix.equals(u"SCALE_"));
}

TEST_F(MapletComponentTest, AWidgetOutsideAnyMapPanelKeepsNoContext)
{
    std::string before = logText();
    MWTComponent plain;
    plain.initSkin(top, nullptr);
    MapletComponent lonely;
    lonely.initSkin(&plain, nullptr);
    EXPECT_EQ(lonely.application, nullptr);
    EXPECT_EQ(lonely.sessionHolder, nullptr);
    EXPECT_EQ(lonely.panel, nullptr);
    EXPECT_EQ(lonely.maplet, nullptr);
    EXPECT_NE(lonely.flags & MWTComponent::SKIN_INITIALISED, 0u);
    EXPECT_EQ(lonely.getMapView(), nullptr);
    EXPECT_EQ(logText(), before);
}

TEST_F(MapletComponentTest, AWidgetBelowAMapWidgetWithoutPanelKeepsItsOwnContext)
{
    // The map widget above was itself made outside a panel: it has nothing to hand down.
    MapletComponent above;
    above.initSkin(top, nullptr);
    MapletComponent below;
    below.sessionHolder = &holder;
    below.initSkin(&above, nullptr);
    EXPECT_EQ(below.panel, nullptr);
    EXPECT_EQ(below.sessionHolder, &holder);
    EXPECT_NE(below.flags & MWTComponent::SKIN_INITIALISED, 0u);
}

TEST_F(MapletComponentTest, TheNearestMapWidgetAboveGivesItsPanelsContext)
{
    makeMaplet();
    PanelWidget outer;
    outer.application = app;
    outer.sessionHolder = &holder;
    outer.maplet = maplet;
    outer.initSkin(top, nullptr);
    MapletComponent middle;
    middle.initSkin(&outer, nullptr);
    MapletComponent inner;
    inner.initSkin(&middle, nullptr);
    EXPECT_EQ(inner.panel, &outer);
    EXPECT_EQ(inner.maplet, maplet);
    EXPECT_EQ(inner.sessionHolder, &holder);
}

TEST_F(MapletComponentTest, TheViewIsACopyOfTheCanvasViewAndASetViewFliesWithTheMapletsAnimator)
{
    makeMaplet();
    PanelWidget mapPanel;
    mapPanel.maplet = maplet;
    mapPanel.initSkin(top, nullptr);
    MapletComponent widget;
    widget.initSkin(&mapPanel, nullptr);

    MapTransform* first = widget.getMapView();
    ASSERT_NE(first, nullptr);
    first->setZoomPercent(20);
    first->setCenter(2048, 2048);
    showView(first);

    MapTransform* copy = widget.getMapView();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->centerX, 2048);
    copy->setCenter(2400, 2048);
    // The copy is the caller's: changing it leaves the canvas's view alone.
    MapTransform* again = widget.getMapView();
    EXPECT_EQ(again->centerX, 2048);
    delete again;

    widget.setMapView(copy);
    ASSERT_TRUE(flights->waitFlights(1));
    EXPECT_EQ(flights->targets[0], 2400);
    MapTransform* now = widget.getMapView();
    EXPECT_EQ(now->centerX, 2400);
    delete now;
}

TEST_F(MapletComponentTest, ASetViewWithoutMapletDropsTheView)
{
    MapletComponent lonely;
    lonely.initSkin(top, nullptr);
    // The sanitizer's leak check shows that the view is not lost.
    lonely.setMapView(new MapTransform(nullptr));
    EXPECT_EQ(lonely.getMapView(), nullptr);
}

}  // namespace
