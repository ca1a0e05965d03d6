// test-labels: threads
// The client's main map panel with its map and skin: the texts of the objects at a map point, the view report
// around the device's position, the view rectangle sent to the map service, the application frame, the skin's
// children and movement speeds, the watch over the session, closing and the settings kept at the end.
#include "peloxmc/MMCPanel.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mapengine/MapTransform.h"
#include "mapengine/VLKPMap.h"
#include "maplet/AutoModeController3D.h"
#include "maplet/MapLayer.h"
#include "maplet/ObjectInfoProvider.h"
#include "mawt/Frame.h"
#include "mawt/Rectangle.h"
#include "mbase/System.h"
#include "peloxmc/MDMapManager.h"
#include "peloxmc/MMCKeyHandler.h"
#include "peloxmc/MMCSessionObserver.h"
#include "peloxmc/MMCTestPanel.h"
#include "peloxmc/PeloxMobileClient.h"
#include "peloxmc/PositionSource.h"
#include "peloxmrc/MRC.h"
#include "peloxmrc/MRCFactory.h"
#include "peloxmrc/MRCPanelFixture.h"
#include "platform/os/Clock.h"
#include "protocol/Session.h"
#include "support/MapletPanelFixture.h"
#include "support/PainterFixture.h"
#include "support/Within.h"

using mmcpaneltest::TestPanel;

namespace {

// An object drawn nowhere that is hit within 3 pixels of its map point.
class PointPainter : public MapObjectPainter {
public:
    void paint(VLKObject*, int, MapTransform*, Graphics*) override {}
    bool hitTest(VLKObject* object, int, MapTransform* view, int x, int y, int) override
    {
        MapLayer* layer = static_cast<MapLayer*>(object);
        int sx = 0, sy = 0;
        view->mapToScreen(layer->xs[0], layer->ys[0], 0, sx, sy);
        return std::abs(sx - x) <= 3 && std::abs(sy - y) <= 3;
    }
};

// Gives its text for every object, and notes the modes it was asked in.
class FixedInfo final : public ObjectInfoProvider {
public:
    explicit FixedInfo(const char16_t* text) : text(text) {}
    void getObjectInfo(int mode, VLKObject*, String& out) override
    {
        modes.push_back(mode);
        out = String(text);
    }
    const char16_t* text;
    std::vector<int> modes;
};

// The device at a fixed position (arc minutes), or nowhere; the query's arguments recorded.
class FixedPosition : public PositionSource {
public:
    FixedPosition(bool known, double x, double y) : known(known), x(x), y(y) {}
    bool getPosition(double& outX, double& outY) override
    {
        outX = x;
        outY = y;
        return known;
    }
    bool query(int a, int b) override
    {
        asked.push_back({a, b});
        return a == 7;
    }
    bool known;
    double x;
    double y;
    std::vector<std::pair<int, int>> asked;
};

// The map component whose view reports are recorded instead of sent.
class ReportingMRC : public MRC {
public:
    void mapletInfoRequest(double a, double b, double c, double d) override { reports.push_back({a, b, c, d}); }
    std::vector<std::vector<double>> reports;
};

class TestWidgets : public ClassFactory {
public:
    Object* createInstance(const String& className) override
    {
        return className.equals(u"test.widgets.ReportingMRC") ? static_cast<MWTComponent*>(new ReportingMRC)
                                                               : nullptr;
    }
};

class MMCPanelMapTest : public MapletPanelFixture {
protected:
    void SetUp() override
    {
        MapletPanelFixture::SetUp();
        root.write("user/.keep", "");
        System::setUserDirectory(String(u"\\user\\"));
    }
    void TearDown() override
    {
        pump();
        // The session's thread stops reporting to the panel before the panel goes.
        if (mapPanel)
            mapPanel->sessionHolder->close();
        closePanel();
        if (app && registered)
            app->registerFactory(&widgets, false);
        MapletPanelFixture::TearDown();
    }
    MapletPanel* makePanel() override { return new TestPanel; }
    TestPanel* panel_() { return static_cast<TestPanel*>(mapPanel); }
    // The panel (stepped only by the test) with the skin lines added.
    void openWith(const std::string& skinLines)
    {
        extendSkin(skinLines);
        if (!app)
            openApp();
        app->registerFactory(&widgets, true);
        registered = true;
        openPanel();
        stepOnlyByHand(static_cast<UITriggerClient*>(mapPanel));
    }
    // The application of the client without a frame: the panel's skin set-up makes it.
    void openClientWithoutFrame()
    {
        client = new PeloxMobileClient;
        client->programName = u"peloxmc";
        app = client;
        app->registerFactory(&testWidgets, true);
        panel = new SkinRP(app);
        panel->skinFolder = u"skin\\";
        panel->defaultPackage = u"test.widgets";
        top = new TestRoot;
        panel->setRoot(top);
        top->setVisible(true);
    }
    // A marked point at map point (x, y) with a text (none for a null text), on top of the map.
    MapLayer* addPoint(int x, int y, const char16_t* text)
    {
        std::unique_ptr<MapLayer> layer(new MapLayer);
        layer->setPoints(&x, &y, 1);
        layer->painter = &pointPainter;
        if (text) {
            infos.emplace_back(new FixedInfo(text));
            layer->infoProvider = infos.back().get();
        }
        const int level = 0;
        canvas()->addObject(layer.get(), &level, 1);
        layers.push_back(std::move(layer));
        return layers.back().get();
    }
    // The map point at the screen point (x, y) of the current view.
    Point mapPoint(int x, int y)
    {
        std::unique_ptr<MapTransform> view(canvas()->getMapView());
        Point p(0, 0);
        view->screenToMap(x, y, p.x, p.y);
        return p;
    }
    std::string objectsAt(int x, int y)
    {
        String out(u"stale");
        panel_()->getObjectsAt(out, x, y, true);
        return std::string(out.c_str(), out.c_str() + out.length());
    }

    TestWidgets widgets;
    bool registered = false;
    PeloxMobileClient* client = nullptr;
    PointPainter pointPainter;
    std::vector<std::unique_ptr<FixedInfo>> infos;
    std::vector<std::unique_ptr<MapLayer>> layers;
};

TEST_F(MMCPanelMapTest, ObjectTextsAtAMapPointStopAtTheFirstObjectWithAText)
{
    openWith("");
    showBlankMap();
    const Point a = mapPoint(40, 40), b = mapPoint(120, 100);
    addPoint(a.x, a.y, u"Cafe Nord");
    addPoint(b.x, b.y, u"Harbour");
    // A point without a text lies over the harbour's: the search goes on below it.
    addPoint(b.x, b.y, nullptr);
    const Point empty = mapPoint(150, 30);
    struct Row {
        const char* name;
        Point at;
        const char* text;
    };
    const Row rows[] = {{"the cafe", a, "Cafe Nord"}, {"under a point without text", b, "Harbour"},
                        {"nothing there", empty, ""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.text, objectsAt(row.at.x, row.at.y));
    }
    // Two texts at one point: only the topmost one's is taken.
    addPoint(a.x, a.y, u"Kiosk");
    EXPECT_EQ("Kiosk", objectsAt(a.x, a.y));
    EXPECT_EQ(std::vector<int>{ObjectInfoProvider::MODE_TOOLTIP}, infos.back()->modes);
    for (auto& layer : layers)
        canvas()->removeObjects(layer.get(), true, nullptr);
}

TEST_F(MMCPanelMapTest, ObjectTextsAtAPositionGoThroughTheMapsCoordinates)
{
    openWith("");
    showBlankMap();
    const Point a = mapPoint(60, 70);
    addPoint(a.x, a.y, u"Cafe Nord");
    VLKPMap* map = mapPanel->maplet->map;
    const double position[2] = {map->xToWorld(a.x), map->yToWorld(a.y)};
    String out(u"stale");
    panel_()->getObjectsAtPosition(out, position, true);
    EXPECT_EQ(u"Cafe Nord", std::u16string(out.c_str()));
    panel_()->getObjectsAtPosition(out, nullptr, true);
    EXPECT_EQ(0, out.length());
    canvas()->removeObjects(layers.back().get(), true, nullptr);
}

// Objects of the served map answer through the map painter's texts, as the map's own tooltip pick finds them.
TEST_F(MMCPanelMapTest, ObjectTextsOfTheServedMapComeFromItsPainter)
{
    service.layers[2].number = paintertest::SIGHTS;
    openWith("");
    showServedMap(MapletPanel::MODE_LIVE);
    // Close to the town "Alden" (raster 1000, 1000), where the painter shows the town layer.
    MapTransform* close = canvas()->getMapView();
    close->setCenter(1000, 1000);
    close->zoomToDistance(2000);
    Request* shown = canvas()->setMapView(close, nullptr, new Request());
    ASSERT_TRUE(shown && shown->waitProcessed(5000));
    shown->release();
    ASSERT_TRUE(waitMapletView());
    std::string text;
    ASSERT_TRUE(within5s([&] {
        pump();
        text = objectsAt(1000, 1000);
        return !text.empty();
    })) << logText();
    // The painter tells a town by its layer's name in the painter file.
    EXPECT_EQ("Sight", text);
    mapPanel->maplet->tooltipStopMode = 2;
    const String& own = mapPanel->maplet->pickObjects(1000, 1000);
    EXPECT_EQ(std::string(own.c_str(), own.c_str() + own.length()), text);
    EXPECT_EQ("", objectsAt(1000 + 600, 1000 + 600)) << "no town there";
}

// The view report covers the view; with a known position, an area of the view's size around the position.
TEST_F(MMCPanelMapTest, ViewReportIsCentredOnTheKnownPosition)
{
    openApp();
    setParameter(u"POS_UPDATE_INTERVAL", u"1");
    openWith("C_MRC=test.widgets,ReportingMRC,#none,0,0,1\nR_MRC=0,0,1,1\nPRELOAD=MRC\n");
    MRCFactory factory(app);
    showBlankMap();
    ReportingMRC* mrc = dynamic_cast<ReportingMRC*>(mapPanel->findChild(String(u"MRC")));
    ASSERT_NE(nullptr, mrc);
    VLKPMap* map = mapPanel->maplet->map;
    const Point topLeft = mapPoint(0, 0), bottomRight = mapPoint(192, 152), middle = mapPoint(96, 76);
    const double viewWidth = map->xToWorld(bottomRight.x) - map->xToWorld(topLeft.x);
    const double viewHeight = map->yToWorld(topLeft.y) - map->yToWorld(bottomRight.y);
    const Point off = mapPoint(20, 130);
    const double px = map->xToWorld(off.x), py = map->yToWorld(off.y);
    // A fix far beyond the map, further than its raster units reach in an int.
    const double farX = map->xToWorld(INT_MAX) + 1000 * viewWidth, farY = map->yToWorld(INT_MIN) + 1000 * viewHeight;
    const double invalid = std::nan("");
    struct Row {
        const char* name;
        bool known;
        double positionX;
        double positionY;
        double centreX;
        double centreY;
    };
    const Row rows[] = {
        {"no position source", false, px, py, map->xToWorld(middle.x), map->yToWorld(middle.y)},
        {"position unknown", false, px, py, map->xToWorld(middle.x), map->yToWorld(middle.y)},
        {"position known", true, px, py, px, py},
        {"position far beyond the map", true, farX, farY, farX, farY},
        {"position not a number", true, invalid, invalid, map->xToWorld(middle.x), map->yToWorld(middle.y)},
    };
    const double unit = std::fabs(map->xToWorld(1) - map->xToWorld(0)) * 4;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (std::string(row.name) != "no position source")
            panel_()->setPositionSource(new FixedPosition(row.known, row.positionX, row.positionY));
        mrc->reports.clear();
        plat::TestClock::advance(1000);
        fire(static_cast<UITriggerClient*>(mapPanel));
        ASSERT_EQ(1u, mrc->reports.size());
        const std::vector<double>& r = mrc->reports[0];
        EXPECT_NEAR(row.centreX, (r[0] + r[2]) / 2, unit);
        EXPECT_NEAR(row.centreY, (r[1] + r[3]) / 2, unit);
        EXPECT_NEAR(viewWidth, std::fabs(r[2] - r[0]), unit);
        EXPECT_NEAR(viewHeight, std::fabs(r[3] - r[1]), unit);
    }
}

TEST_F(MMCPanelMapTest, PositionQueryAsksTheSourceAndIsFalseWithoutOne)
{
    TestPanel panel;
    EXPECT_FALSE(panel.positionQuery(7, 1));
    FixedPosition* source = new FixedPosition(false, 0, 0);
    panel.setPositionSource(source);
    EXPECT_TRUE(panel.positionQuery(7, 1));
    EXPECT_FALSE(panel.positionQuery(3, 4));
    EXPECT_EQ((std::vector<std::pair<int, int>>{{7, 1}, {3, 4}}), source->asked);
}

// Without a frame the panel shows the root panel in a new one titled with the program's name; a frame made
// before stays.
TEST_F(MMCPanelMapTest, PanelOpensTheApplicationFrameWhenThereIsNone)
{
    openClientWithoutFrame();
    ASSERT_EQ(nullptr, app->frame);
    openWith("");
    ASSERT_NE(nullptr, app->frame);
    EXPECT_EQ(u"peloxmc", std::u16string(app->title.c_str()));
    EXPECT_EQ(static_cast<Component*>(panel), app->appComponent);
    EXPECT_TRUE(mapPanel->isVisible());
    EXPECT_TRUE(mapPanel->isFocusable());

    Frame* first = app->frame;
    closePanel();
    openPanel();
    EXPECT_EQ(first, app->frame);
}

TEST_F(MMCPanelMapTest, ObjectInfoAndBmmChildrenAreKeptWhenTheSkinHasThem)
{
    struct Row {
        const char* name;
        std::string skin;
        bool present;
    };
    const Row rows[] = {
        {"both", "C_OBJECTINFODLG=mwt,MWTComponent,#none,0,0,1\nR_OBJECTINFODLG=0,0,5,5\n"
                 "C_BMM=mwt,MWTComponent,#none,0,0,1\nR_BMM=0,0,5,5\nPRELOAD=OBJECTINFODLG,BMM\n",
         true},
        {"neither", "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new application for each skin: an application keeps the skin files it read.
        openApp();
        openWith(row.skin);
        MWTComponent* info = mapPanel->findChild(String(u"OBJECTINFODLG"));
        MWTComponent* bmm = mapPanel->findChild(String(u"BMM"));
        EXPECT_EQ(row.present, info != nullptr);
        EXPECT_EQ(info, panel_()->getObjectInfoDialog());
        EXPECT_EQ(bmm, panel_()->getBmmChild());
        EXPECT_EQ(row.present, bmm != nullptr);
        closePanel();
        app->registerFactory(&widgets, false);
        registered = false;
        closeApp();
    }
}

// Every field that is a number of its kind is taken; one that is missing, not a number or not whole where a whole
// number belongs keeps the default.
TEST_F(MMCPanelMapTest, MovementSpeedsComeFromTheSkinAndBadFieldsKeepTheDefaults)
{
    openWith("SCROLLSPEED=0.5,1000,0.002\nZOOMSPEED=fast, 12.5 ,1e-2\nROTATEXSPEED=0.3\n"
             "ROCKETSPEED=2.5,120,x,7\n");
    struct Row {
        const char* name;
        MMCPanel::MovementSpeed got;
        MMCPanel::MovementSpeed expected;
    };
    const Row rows[] = {
        {"scroll", panel_()->scrollSpeed, {0.5, 1000, 0.002}},
        {"zoom", panel_()->zoomSpeed, {0.0, 0, 0.01}},
        {"rotate x", panel_()->rotateXSpeed, {0.3, 0, 0.0}},
        {"rotate z", panel_()->rotateZSpeed, {0.0, 0, 0.0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_DOUBLE_EQ(row.expected.base, row.got.base);
        EXPECT_EQ(row.expected.cap, row.got.cap);
        EXPECT_DOUBLE_EQ(row.expected.factor, row.got.factor);
    }
    EXPECT_DOUBLE_EQ(2.5, panel_()->rocketSpeed.factor);
    EXPECT_EQ(120, panel_()->rocketSpeed.stepTime);
    EXPECT_EQ(0, panel_()->rocketSpeed.target);
    EXPECT_EQ(7, panel_()->rocketSpeed.fourth);
}

// The key handler moves the map with the panel's speeds, also when the panel replaced what its skin gave.
TEST_F(MMCPanelMapTest, KeyHandlerMovesWithThePanelsSpeeds)
{
    openWith("C_KEYHANDLER=com.tarnwell.peloxmc,MMCKeyHandler,#none,0,0,1\nR_KEYHANDLER=0,0,1,1\n"
             "PRELOAD=KEYHANDLER\nSCROLLSPEED=0.5,1000,0.002\nROCKETSPEED=2.5,120,400,7\n");
    showBlankMap();
    MMCKeyHandler* handler = dynamic_cast<MMCKeyHandler*>(mapPanel->findChild(String(u"KEYHANDLER")));
    ASSERT_NE(nullptr, handler);
    AutoModeController3D* controller = mapPanel->maplet->autoMode;
    panel_()->scrollSpeed = {3.0, 0, 0.0};
    ASSERT_TRUE(handler->handleAction(4));
    controller->lock.lock();
    EXPECT_DOUBLE_EQ(3.0, controller->moveSpeed);
    controller->lock.unlock();
    handler->handleAction(0);
    ASSERT_TRUE(within5s([&] {
        plat::TestClock::advance(40);
        pump();
        controller->lock.lock();
        const bool idle = !controller->busy;
        controller->lock.unlock();
        return idle;
    }));
}

// The skin's session watch finds the session down and has the panel close it, on the UI thread.
TEST_F(MMCPanelMapTest, SessionWatchOfTheSkinClosesTheLostSession)
{
    openWith("C_SOBSERVER=com.tarnwell.peloxmc,MMCSessionObserver,#none,0,0,1\nR_SOBSERVER=0,0,1,1\n"
             "PRELOAD=SOBSERVER\n");
    MMCSessionObserver* observer = dynamic_cast<MMCSessionObserver*>(mapPanel->findChild(String(u"SOBSERVER")));
    ASSERT_NE(nullptr, observer);
    stepOnlyByHand(static_cast<SessionObserver*>(observer));
    showBlankMap();
    fire(static_cast<SessionObserver*>(observer));
    pump();
    EXPECT_TRUE(panel_()->calls.named("closeSession").empty()) << "the session is still up";

    peer->closeConnection();
    ASSERT_TRUE(within5s([&] {
        Session* session = mapPanel->sessionHolder->getSession();
        return !session || session->getState() != Session::STATE_OK;
    }));
    // One step of the watch finds it down; the panel closes it when the UI thread runs the posted event.
    fire(static_cast<SessionObserver*>(observer));
    EXPECT_TRUE(panel_()->calls.named("closeSession").empty());
    ASSERT_TRUE(within5s([&] {
        pump();
        return !panel_()->calls.named("closeSession").empty();
    })) << logText();
    EXPECT_EQ(1u, panel_()->calls.named("closeSession").size());
    EXPECT_NE(std::string::npos, logText().find("session down"));
}

TEST_F(MMCPanelMapTest, CloseApplicationHidesTheFrameAndNoReconnectFollows)
{
    openWith("");
    ASSERT_NE(nullptr, app->frame);
    ASSERT_TRUE(app->frame->isVisible());
    panel_()->closeApplication();
    EXPECT_FALSE(app->frame->isVisible());
    mapPanel->handleSkinEvent(MMCPanel::EVENT_RECONNECT, nullptr, 0, 0, false, nullptr, nullptr);
    EXPECT_FALSE(panel_()->isBusy());
}

// The user's settings are written to config.txt when the panel goes.
TEST_F(MMCPanelMapTest, SettingsAreSavedWhenThePanelGoes)
{
    openClientWithoutFrame();
    openWith("");
    client->config.setRoutingOption(String(u"shortest"));
    closePanel();
    std::ifstream in(root.file("user/config.txt"));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, text.find("routingoption=shortest")) << text;
}

// The main panel with a dynamic map manager over the map component, connected to the scripted service.
class ManagedPanel : public TestPanel {
public:
    MDMapManager* getDMapManager() override { return manager; }
    MDMapManager* manager = nullptr;
};

class MMCPanelViewRectTest : public MRCPanelFixture {
protected:
    void TearDown() override
    {
        if (manager && mrc())
            mrc()->setEventHandler(manager, false);
        if (mapPanel)
            static_cast<ManagedPanel*>(mapPanel)->manager = nullptr;
        delete manager;
        manager = nullptr;
        MRCPanelFixture::TearDown();
    }
    MapletPanel* makePanel() override { return new ManagedPanel; }

    MDMapManager* manager = nullptr;
};

// A screen rectangle of the view goes to the service, which shows it: the top left quarter fills the map area.
TEST_F(MMCPanelViewRectTest, ScreenRectangleOfTheViewIsShown)
{
    openMrcPanel();
    connectClient();
    manager = new MDMapManager;
    manager->loadSettings(app, mrc(), client);
    if (manager->theTrigger)
        app->getTrigger()->registerClient(manager, false);
    static_cast<ManagedPanel*>(mapPanel)->manager = manager;
    // The component skips the first view command after the client connected; this one is the test's own.
    mrc()->skipNextAdjust = false;

    std::unique_ptr<MapTransform> before(canvas()->getMapView());
    const int w = mapPanel->canvasRect.width, h = mapPanel->canvasRect.height;
    Point quarterCentre(0, 0), quarterCorner(0, 0);
    before->screenToMap(w / 4, h / 4, quarterCentre.x, quarterCentre.y);
    before->screenToMap(w / 2, h / 2, quarterCorner.x, quarterCorner.y);
    const Rectangle quarter(0, 0, w / 2, h / 2);
    static_cast<MMCPanel*>(mapPanel)->setMapViewRect(&quarter);
    const int slack = std::max(2, before->screenToMapLength(2));
    ASSERT_TRUE(within5s([&] {
        fire(mrc());
        pump();
        const Point c = centre();
        return std::abs(c.x - quarterCentre.x) <= slack && std::abs(c.y - quarterCentre.y) <= slack;
    })) << logText();
    ASSERT_TRUE(settleCanvas());
    // The quarter fills the map area: its corner is near the bottom right corner (the service's zoom steps may
    // leave a small margin), and inside it.
    std::unique_ptr<MapTransform> after(canvas()->getMapView());
    int sx = 0, sy = 0;
    after->mapToScreen(quarterCorner.x, quarterCorner.y, 0, sx, sy);
    EXPECT_GE(sx, w * 9 / 10);
    EXPECT_LE(sx, w);
    EXPECT_GE(sy, h * 9 / 10);
    EXPECT_LE(sy, h);
}

} // namespace
