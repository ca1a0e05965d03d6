// test-labels: threads
// test-shards: 2
// The pen panel's map against the scripted map service: the client's painter made with the panel's scale factors,
// the canvas's background, the tiling state of the settings applied to the tiles component, painter files only
// from below the resource folder, the data limiter at the head of the map's controller chain, and the pen classes
// the skin's class names stand for.
#include "peloxmc/MPenPanel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "mapengine/MapCanvas.h"
#include "mapengine/MapEventListener.h"
#include "mapengine/MapPainterBase.h"
#include "mapengine/MapTransform.h"
#include "mapengine/PointBuffer.h"
#include "mapengine/VLKPMap.h"
#include "maplet/AutoModeController3D.h"
#include "maplet/MapDataController.h"
#include "maplet/Maplet.h"
#include "maplet/SessionHolder.h"
#include "maplet/ViewAnimator.h"
#include "mawt/Rectangle.h"
#include "mbase/System.h"
#include "mtiles/30/TilesPanelFixture.h"
#include "mutil/Listener.h"
#include "mutil/Trigger.h"
#include "mwt/ClassFactory.h"
#include "pelox/RoutePlan.h"
#include "pelox/RoutePoints.h"
#include "peloxmc/ClientConfig.h"
#include "peloxmc/DataLimiter.h"
#include "peloxmc/MCDialog.h"
#include "peloxmc/MMCKeyHandler.h"
#include "peloxmc/MMCMultiPainter.h"
#include "peloxmc/MPenBookMarkDlg.h"
#include "peloxmc/MPenBookMarkPositionDlg.h"
#include "peloxmc/MPenLayerControl.h"
#include "peloxmc/MPenLayerControlTable.h"
#include "peloxmc/MPenLocSelectPanel.h"
#include "peloxmc/MPenPoiGroupDlg.h"
#include "peloxmc/PoiGroupTable.h"
#include "peloxmc/RoutePainter.h"
#include "peloxmc/MPenMsgBox.h"
#include "peloxmc/PeloxMobileClient.h"
#include "peloxmc/PenTestPanel.h"
#include "peloxmc/RouteDisplay.h"
#include "peloxmc/SettingsDlg.h"
#include "peloxmc/UICommand.h"
#include "peloxmc/UISettings.h"
#include "peloxmc/UIShowDialog.h"
#include "platform/display/Display.h"
#include "platform/os/Clock.h"
#include "protocol/Session.h"
#include "support/DrawGate.h"
#include "support/PainterFixture.h"
#include "support/ScreenWindow.h"
#include "support/TestClockDriver.h"
#include "support/Within.h"

namespace {

using pentest::TestPenPanel;

// The route painter's face, recording what it is asked; it reports the bounds it is given.
class RouteFlags : public MWTComponent, public RouteDisplay {
public:
    void setRoute(RoutePoints* route) override
    {
        if (route)
            route->build(nullptr);
        routes.push_back(route);
    }
    void setRoutePoint(int kind, int x, int y) override { points.push_back({kind, x, y}); }
    void clearRoutePoints() override { ++clears; }
    const Rectangle* getRouteBounds() override { return hasBounds ? &bounds_ : nullptr; }

    struct Flag {
        int kind;
        int x;
        int y;
    };
    std::vector<RoutePoints*> routes;
    std::vector<Flag> points;
    int clears = 0;
    bool hasBounds = false;
    Rectangle bounds_;
};

// A route of given map points.
class FixedRoute : public RoutePoints {
public:
    FixedRoute(std::vector<int> x, std::vector<int> y)
    {
        xs = std::move(x);
        ys = std::move(y);
    }
    void build(VLKPMap*) override { known = true; }
};

// A plain dialog of the client.
class PlainDialog : public MCDialog {
public:
    void onShow() override {}
};

class PenWidgets : public ClassFactory {
public:
    Object* createInstance(const String& className) override
    {
        if (className.equals(u"test.pen.RouteFlags"))
            return new RouteFlags;
        if (className.equals(u"test.pen.PlainDialog"))
            return new PlainDialog;
        return nullptr;
    }
};

// The route painter, the map marker and the settings dialog of the pen panel's skin.
const char* const PEN_WIDGETS = "C_ROUTE_PAINTER=test.pen,RouteFlags,#none,0,0,1\nR_ROUTE_PAINTER=0,0,1,1\n"
                                "C_MAPMARKER=test.widgets,TestMarker,#none,0,0,1\nR_MAPMARKER=0,0,1,1\n"
                                "C_SETTINGS_DLG=test.pen,PlainDialog,#none,0,0,3\nR_SETTINGS_DLG=10,10,100,100\n"
                                "PRESHOW=TPIO,STATUS,TILES,MAPMARKER\n";

// The pen panel of a front-end whose result panel lies over the map.
class OverlayPenPanel : public TestPenPanel {
public:
    bool isResultPanelOverlay() override { return true; }
};

class MPenPanelMapTest : public TilesPanelFixture {
protected:
    void SetUp() override
    {
        TilesPanelFixture::SetUp();
        extendSkin(std::string(tilespanel::WIDGETS) + PEN_WIDGETS);
        app->registerFactory(&penWidgets, true);
        root.write("user/.keep", "");
        System::setUserDirectory(String(u"\\user\\"));
    }
    void TearDown() override
    {
        pump();
        if (mapPanel)
            mapPanel->sessionHolder->close();
        closePanel();
        if (app)
            app->registerFactory(&penWidgets, false);
        TilesPanelFixture::TearDown();
    }
    MApplication* newApplication() override { return new PeloxMobileClient; }
    MapletPanel* makePanel() override
    {
        if (overlay)
            return new OverlayPenPanel;
        return new TestPenPanel;
    }
    MPenPanel* pen() { return static_cast<MPenPanel*>(mapPanel); }
    PeloxMobileClient* client() { return static_cast<PeloxMobileClient*>(app); }
    // The service's map opened live, its painter not made yet.
    void openServedMap()
    {
        writePainterFiles();
        startService();
        ASSERT_EQ(0, open(u"city_test", MapletPanel::MODE_LIVE));
    }
    MMCMultiPainter* painter() { return dynamic_cast<MMCMultiPainter*>(mapPanel->maplet->painter); }
    // A fixture file copied to a place of the device's program folder.
    void copyFile(const std::string& from, const std::string& to)
    {
        std::ifstream in(root.file(from), std::ios::binary);
        root.write(to, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }

    RouteFlags* flags() { return dynamic_cast<RouteFlags*>(mapPanel->findChild(String(u"ROUTE_PAINTER"))); }
    // Waits (pumping, at most 5 s) until the canvas shows a view for which check holds.
    template <class Check>
    bool viewSettles(Check check)
    {
        return within5s([&] {
            pump();
            settleCanvas();
            std::unique_ptr<MapTransform> view(canvas()->getMapView());
            return view && check(view.get());
        });
    }

    PenWidgets penWidgets;
    bool overlay = false;
};

TEST_F(MPenPanelMapTest, ThePainterIsTheClientsWithThePanelsFactorsOverTheGivenBackground)
{
    // 0xFF8000 as the settings write it.
    setParameter(u"mapbgcolor", u"16744448");
    openPanel();
    pen()->painterScale[0] = 0.5;
    pen()->painterScale[1] = 2.0;
    pen()->painterScale[2] = 3.0;
    pen()->painterScale[3] = 1.5;
    openServedMap();
    ASSERT_TRUE(mapPanel->openPainter(nullptr, nullptr));
    MMCMultiPainter* made = painter();
    ASSERT_NE(nullptr, made);
    EXPECT_DOUBLE_EQ(0.5, made->rangeFactor);
    EXPECT_DOUBLE_EQ(2.0, made->firstValueFactor);
    EXPECT_DOUBLE_EQ(3.0, made->secondValueFactor);
    EXPECT_DOUBLE_EQ(1.5, made->fontFactor);
    EXPECT_EQ(0xFFFF8000u, canvas()->background.value);

    // A second creation keeps the painter.
    EXPECT_TRUE(mapPanel->createPainter(nullptr, nullptr));
    EXPECT_EQ(made, mapPanel->maplet->painter);
    EXPECT_NE(std::string::npos, logText().find("painter should not be created twice!"));
}

TEST_F(MPenPanelMapTest, AMapNameWithoutPrefixIsLoggedAndGetsNoPainter)
{
    openPanel();
    writePainterFiles();
    startService();
    service.mapName = u"citytest";
    ASSERT_EQ(0, open(u"citytest", MapletPanel::MODE_LIVE));
    EXPECT_FALSE(mapPanel->createPainter(nullptr, nullptr));
    EXPECT_EQ(nullptr, mapPanel->maplet->painter);
    EXPECT_NE(std::string::npos, logText().find("map name without prefix: citytest")) << logText();
}

struct TilingRow {
    const char* name;
    // The settings' tiling state; -1 leaves the settings without one.
    int state;
    int modeBefore;
    int mode;
    bool tilesOnly;
};

class MPenPanelTilingTest : public MPenPanelMapTest, public ::testing::WithParamInterface<TilingRow> {};

TEST_P(MPenPanelTilingTest, TheSettingsTilingStateSetsTheTilesModeWhenThePainterIsMade)
{
    const TilingRow& row = GetParam();
    if (row.state >= 0)
        client()->config.setTilingState(row.state);
    openPanel();
    openServedMap();
    tiles()->setTilingMode(row.modeBefore);
    ASSERT_EQ(row.modeBefore, tiles()->getTilingMode());
    ASSERT_TRUE(mapPanel->createPainter(nullptr, nullptr));
    EXPECT_EQ(row.mode, tiles()->getTilingMode());
    ASSERT_NE(nullptr, painter());
    EXPECT_EQ(row.tilesOnly, painter()->isTilesOnly());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MPenPanelTilingTest,
    ::testing::Values(
        TilingRow{"Combined", ClientConfig::TILING_COMBINED, TilesComponent::MODE_OFF, TilesComponent::MODE_UNDER,
                  false},
        TilingRow{"Only", ClientConfig::TILING_ONLY, TilesComponent::MODE_OFF, TilesComponent::MODE_TILES_ONLY, true},
        TilingRow{"OfflineLeavesTheMode", ClientConfig::TILING_OFFLINE, TilesComponent::MODE_UNDER,
                  TilesComponent::MODE_UNDER, false},
        TilingRow{"Disabled", ClientConfig::TILING_DISABLED, TilesComponent::MODE_UNDER, TilesComponent::MODE_OFF,
                  false},
        TilingRow{"NoneSet", -1, TilesComponent::MODE_TILES_ONLY, TilesComponent::MODE_OFF, false}),
    [](const ::testing::TestParamInfo<TilingRow>& info) { return std::string(info.param.name); });

struct PainterFileRow {
    const char* name;
    const char16_t* key;
    const char16_t* value;
    bool made;
    bool symbols;
    const char* logged;
};

class MPenPanelPainterFileTest : public MPenPanelMapTest, public ::testing::WithParamInterface<PainterFileRow> {};

// The painter files also lie one folder above the resource folder, where "..\" would reach them.
TEST_P(MPenPanelPainterFileTest, PainterFilesComeOnlyFromBelowTheResourceFolder)
{
    const PainterFileRow& row = GetParam();
    setParameter(row.key, row.value);
    openPanel();
    openServedMap();
    copyFile("app/res/city.prop", "app/city.prop");
    copyFile("app/res/symcity0.gif", "app/symcity0.gif");
    EXPECT_EQ(row.made, mapPanel->createPainter(nullptr, nullptr));
    if (row.logged) {
        EXPECT_NE(std::string::npos, logText().find(row.logged)) << logText();
    }
    if (!row.made) {
        EXPECT_EQ(nullptr, mapPanel->maplet->painter);
        return;
    }
    ASSERT_NE(nullptr, painter());
    // Symbols load in the background on first use.
    if (row.symbols) {
        EXPECT_TRUE(within5s([&] {
            pump();
            return painter()->symbolSet(0) != nullptr;
        }));
        return;
    }
    EXPECT_TRUE(within5s([&] {
        pump();
        painter()->symbolSet(0);
        return logText().find("error loading image res\\..\\symcity") != std::string::npos;
    })) << logText();
    EXPECT_EQ(nullptr, painter()->symbolSet(0));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MPenPanelPainterFileTest,
    ::testing::Values(PainterFileRow{"PaintRulesInside", u"pprop", u"city", true, true, nullptr},
                      PainterFileRow{"PaintRulesAbove", u"pprop", u"..\\city", false, false,
                                     "loading painter properties failed: res\\..\\city"},
                      PainterFileRow{"SymbolsInside", u"psym", u"symcity", true, true, nullptr},
                      PainterFileRow{"SymbolsAbove", u"psym", u"..\\symcity", true, false, nullptr}),
    [](const ::testing::TestParamInfo<PainterFileRow>& info) { return std::string(info.param.name); });

struct LimiterRow {
    const char* name;
    bool overlay;
    int limit;
};

class MPenPanelLimiterTest : public MPenPanelMapTest, public ::testing::WithParamInterface<LimiterRow> {};

TEST_P(MPenPanelLimiterTest, TheOpenedMapsChainStartsWithTheDataLimiter)
{
    const LimiterRow& row = GetParam();
    overlay = row.overlay;
    openPanel();
    showServedMap(MapletPanel::MODE_LIVE);
    MapPainterBase* entry = canvas()->getMapEntry(0);
    ASSERT_NE(nullptr, entry);
    ASSERT_NE(nullptr, entry->controller);
    ASSERT_TRUE(entry->controller->instanceof(OID_DATALIMITER));
    DataLimiter* limiter = static_cast<DataLimiter*>(entry->controller);
    EXPECT_EQ(row.limit, limiter->getLimit());
    EXPECT_TRUE(limiter->hasWrapped());
    EXPECT_EQ(app->getTrigger(), limiter->theTrigger);
    // The map's data arrived through it, and it was never asked without its trigger.
    EXPECT_TRUE(service.waitAreas(1, 5000));
    EXPECT_EQ(std::string::npos, logText().find("DataLimiter not registered at Trigger!"));

    // Attaching again leaves the chain as it is.
    EXPECT_TRUE(mapPanel->attachPainter());
    EXPECT_EQ(entry, canvas()->getMapEntry(0));
    EXPECT_EQ(limiter, entry->controller);
}

// Asks the canvas for a draw as soon as a map is listed on it, as a draw queued by the map's first data would, and
// gives the render thread rounds to take it and to tell the new entry's controller of the view.
class DrawOnNewMap : public Listener {
public:
    explicit DrawOnNewMap(MapCanvas* canvas) : canvas(canvas) {}
    int notification(ListenerSupport*, MWORD event, MWORD, MWORD, MWORD, MWORD, MWORD) override
    {
        if (event != MAP_ADDED)
            return 0;
        canvas->repaint(nullptr);
        for (int round = 0; round < 100000 && canvas->commands.size() > 0; ++round)
            std::this_thread::yield();
        for (int round = 0; round < 1000; ++round)
            std::this_thread::yield();
        return 0;
    }
    static constexpr MWORD MAP_ADDED = 5;
    MapCanvas* canvas;
};

// The render thread reads each entry's controller while the panel puts the limiter at the head of the chain; under
// TSan a read outside the canvas lock is reported. The session stays locked meanwhile, so the render thread, once
// in the controller, waits there and draws nothing until the chain is built. Each round is a panel of its own, as
// the chain is built once per canvas.
TEST_F(MPenPanelMapTest, ADrawAsTheMapIsAttachedMeetsTheControllerChainOnlyUnderTheCanvasLock)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        openPanel();
        openServedMap();
        ASSERT_TRUE(mapPanel->createPainter(nullptr, nullptr));
        DrawOnNewMap drawing(canvas());
        canvas()->setListener(&drawing, true);
        const int64_t before = canvas()->getDrawCount();
        // Under the root panel's lock, as the connect command attaches it.
        Mutex& session = mapPanel->sessionHolder->lock;
        panel->lock();
        session.lock();
        EXPECT_TRUE(mapPanel->attachPainter());
        session.unlock();
        panel->unlock();
        canvas()->setListener(&drawing, false);
        MapPainterBase* entry = canvas()->getMapEntry(0);
        ASSERT_NE(nullptr, entry);
        EXPECT_TRUE(entry->controller->instanceof(OID_DATALIMITER));
        EXPECT_TRUE(waitDrawn(before));
        pump();
        mapPanel->sessionHolder->close();
        closePanel();
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, MPenPanelLimiterTest,
                         ::testing::Values(LimiterRow{"ResultPanelBelowTheMap", false, MPenPanel::DATA_LIMIT},
                                           LimiterRow{"ResultPanelOverTheMap", true, -1}),
                         [](const ::testing::TestParamInfo<LimiterRow>& info) { return std::string(info.param.name); });

// An entry's controller that runs a tick of the limiter's trigger when the maplet deletes it, as the trigger's thread
// may do at that moment.
class TickOnDelete : public Object {
public:
    TickOnDelete(Trigger* trigger, DataLimiter* limiter, bool& ticked)
        : trigger(trigger), limiter(limiter), ticked(ticked)
    {
    }
    ~TickOnDelete() override
    {
        Mutex& held = trigger->getClientLock();
        held.lock();
        limiter->onTrigger();
        held.unlock();
        ticked = true;
    }
    Trigger* trigger;
    DataLimiter* limiter;
    bool& ticked;
};

// A data call held back while the session was full passes on at the next tick once the session has gone. A tick
// while the maplet deletes the map entries must find the canvas the call came from still there (ASan reports a freed
// canvas otherwise).
TEST_F(MPenPanelMapTest, ATickWhileTheMapEntriesGoPassesAHeldCallWhileItsCanvasStillExists)
{
    openPanel();
    showServedMap(MapletPanel::MODE_LIVE);
    MapPainterBase* entry = canvas()->getMapEntry(0);
    ASSERT_NE(nullptr, entry);
    ASSERT_TRUE(entry->controller->instanceof(OID_DATALIMITER));
    DataLimiter* limiter = static_cast<DataLimiter*>(entry->controller);
    // The limiter ticks only when the test says so: its trigger's thread waits for the lock the test holds.
    stepOnlyByHand(limiter);
    Trigger ticks(5, String(u"TICKS"));
    Mutex& ticksHeld = ticks.getClientLock();
    ticksHeld.lock();
    ticks.registerClient(limiter, true);

    // The session full: the canvas's next data call is held back.
    service.holdAreas(true);
    for (int i = 0; i < MPenPanel::DATA_LIMIT; ++i) {
        std::unique_ptr<MapTransform> v(canvas()->getMapView());
        v->zoomBy(80 - 5 * i);
        limiter->scheduleRequests(v.get(), true, nullptr);
    }
    Session* session = mapPanel->sessionHolder->getSession();
    EXPECT_TRUE(within5s([&] { return session->getPendingCount() >= MPenPanel::DATA_LIMIT; }));
    std::unique_ptr<MapTransform> v(canvas()->getMapView());
    // From here on the panel goes whatever happens: the limiter is registered at the test's trigger.
    EXPECT_EQ(DataLimiter::HELD_BACK,
              limiter->notification(canvas(), DataLimiter::DATA_REQUEST, reinterpret_cast<MWORD>(v.get()),
                                    reinterpret_cast<MWORD>(entry), 0, 0, 0));
    EXPECT_NE(nullptr, limiter->keptRequest());

    // A further entry on the map and painter of the maplet, deleted before the limiter's.
    bool ticked = false;
    canvas()->addMap(new MapPainterBase(mapPanel->maplet->map, mapPanel->maplet->painter,
                                        new TickOnDelete(&ticks, limiter, ticked)));
    // Without its session the limiter passes the held call on at the next tick.
    mapPanel->sessionHolder->close();
    closePanel();
    EXPECT_TRUE(ticked);
    ticksHeld.unlock();
    service.holdAreas(false);
}

// The panel goes while its canvas's thread is held after a draw: the map's entry, and with it the limiter, stays for
// that thread, and the limiter's trigger still ticks it. A tick that passes on a held-back call must find the session
// holder it counts the open requests of (ASan reports a freed holder otherwise).
TEST_F(MPenPanelMapTest, ALimiterLeftToACanvasThatWillNotStopStillFindsItsSessionHolder)
{
    openPanel();
    showServedMap(MapletPanel::MODE_LIVE);
    MapCanvas* held = canvas();
    MapPainterBase* entry = held->getMapEntry(0);
    ASSERT_NE(nullptr, entry);
    ASSERT_TRUE(entry->controller->instanceof(OID_DATALIMITER));
    DataLimiter* limiter = static_cast<DataLimiter*>(entry->controller);
    stepOnlyByHand(limiter);
    service.holdAreas(true);
    for (int i = 0; i < MPenPanel::DATA_LIMIT; ++i) {
        std::unique_ptr<MapTransform> v(held->getMapView());
        v->zoomBy(80 - 5 * i);
        limiter->scheduleRequests(v.get(), true, nullptr);
    }
    SessionHolder* holder = mapPanel->sessionHolder;
    Session* session = holder->getSession();
    ASSERT_TRUE(within5s([&] { return session->getPendingCount() >= MPenPanel::DATA_LIMIT; }));
    std::unique_ptr<MapTransform> v(held->getMapView());
    ASSERT_EQ(DataLimiter::HELD_BACK,
              limiter->notification(held, DataLimiter::DATA_REQUEST, reinterpret_cast<MWORD>(v.get()),
                                    reinterpret_cast<MWORD>(entry), 0, 0, 0));

    DrawGate gate;
    ASSERT_TRUE(gate.holdNextDraw(held));
    Maplet* maplet = mapPanel->maplet;
    MapEventListener* painter = maplet->painter;
    VLKPMap* map = maplet->map;
    ViewAnimator* animator = maplet->animator;
    AutoModeController3D* autoMode = maplet->autoMode;
    PointBuffer* points = mapPanel->pointBuffer;
    // The waits for the thread run on the test clock: move it on until they give up.
    {
        TestClockDriver clock(1000, 5);
        holder->close();
        closePanel();
    }
    EXPECT_NE(std::string::npos, logText().find("can't shutdown canvas"));
    // Without its session the limiter passes the held call on.
    fire(limiter);
    EXPECT_EQ(nullptr, limiter->keptRequest());

    gate.release();
    ASSERT_TRUE(held->join(5000));
    delete held;
    delete gate.replaced;
    delete entry;
    delete painter;
    delete map;
    delete points;
    delete animator;
    delete autoMode;
    delete holder;
    service.holdAreas(false);
}

struct PenClassRow {
    const char* name;
    const char16_t* className;
    // The listed class the name stands for, or null.
    const char16_t* penClass;
};

class MPenPanelClassTest : public ::testing::TestWithParam<PenClassRow> {};

TEST_P(MPenPanelClassTest, ANameStandsForTheClassItEndsWithUnderThePackage)
{
    const PenClassRow& row = GetParam();
    const MCHAR* found = MPenPanel::penClassOf(String(row.className));
    if (!row.penClass) {
        EXPECT_EQ(nullptr, found);
        return;
    }
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(std::u16string(row.penClass), std::u16string(found));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MPenPanelClassTest,
    ::testing::Values(
        PenClassRow{"MessageBox", u"com.tarnwell.peloxmc.MPenMsgBox", u"MPenMsgBox"},
        PenClassRow{"SecondQuickInputByItsFullEnding", u"com.tarnwell.peloxmc.MPenGC2QInputPanel2",
                    u"MPenGC2QInputPanel2"},
        PenClassRow{"QuickInput", u"com.tarnwell.peloxmc.MPenGC2QInputPanel", u"MPenGC2QInputPanel"},
        PenClassRow{"LayerControlTableNotLayerControl", u"com.tarnwell.peloxmc.MPenLayerControlTable",
                    u"MPenLayerControlTable"},
        PenClassRow{"HelpLabelNotHelpDialog", u"com.tarnwell.peloxmc.MPenHelpDlgLabel", u"MPenHelpDlgLabel"},
        PenClassRow{"CityInputNotPlainInput", u"com.tarnwell.peloxmc.MPenPSInputPanelCity", u"MPenPSInputPanelCity"},
        PenClassRow{"EndingAfterAnySubpackage", u"com.tarnwell.peloxmc.dialogs.SettingsDlg", u"SettingsDlg"},
        PenClassRow{"OtherPackage", u"com.tarnwell.mwtmaplet.MPenMsgBox", nullptr},
        PenClassRow{"PackageNotAtTheStart", u"x.com.tarnwell.peloxmc.MPenMsgBox", nullptr},
        PenClassRow{"ClientClassNotAPenOne", u"com.tarnwell.peloxmc.MMCKeyHandler", nullptr}),
    [](const ::testing::TestParamInfo<PenClassRow>& info) { return std::string(info.param.name); });

TEST_F(MPenPanelMapTest, TheFactoryMakesThePenClassesItCarriesAndLeavesTheRestToTheBase)
{
    openPanel();
    struct Made {
        const char16_t* className;
        int classId;
    };
    for (const Made& m : {Made{u"com.tarnwell.peloxmc.MPenMsgBox", OID_MPENMSGBOX},
                          Made{u"com.tarnwell.peloxmc.SettingsDlg", OID_SETTINGSDLG}}) {
        std::unique_ptr<Object> made(mapPanel->createInstance(String(m.className)));
        ASSERT_NE(nullptr, made);
        EXPECT_TRUE(made->instanceof(m.classId));
    }
    std::unique_ptr<Object> table(mapPanel->createInstance(String(u"com.tarnwell.peloxmc.MPenLayerControlTable")));
    EXPECT_NE(nullptr, dynamic_cast<MPenLayerControlTable*>(table.get()));
    std::unique_ptr<Object> groups(mapPanel->createInstance(String(u"com.tarnwell.peloxmc.MPenPoiGroupDlg")));
    EXPECT_NE(nullptr, dynamic_cast<MPenPoiGroupDlg*>(groups.get()));
    std::unique_ptr<Object> groupTable(mapPanel->createInstance(String(u"com.tarnwell.peloxmc.PoiGroupTable")));
    EXPECT_NE(nullptr, dynamic_cast<PoiGroupTable*>(groupTable.get()));
    std::unique_ptr<Object> layers(mapPanel->createInstance(String(u"com.tarnwell.peloxmc.MPenLayerControl")));
    EXPECT_NE(nullptr, dynamic_cast<MPenLayerControl*>(layers.get()));
    std::unique_ptr<Object> choice(mapPanel->createInstance(String(u"com.tarnwell.peloxmc.MPenLocSelectPanel")));
    EXPECT_NE(nullptr, dynamic_cast<MPenLocSelectPanel*>(choice.get()));
    std::unique_ptr<Object> list(mapPanel->createInstance(String(u"com.tarnwell.peloxmc.MPenBookMarkDlg")));
    EXPECT_NE(nullptr, dynamic_cast<MPenBookMarkDlg*>(list.get()));
    std::unique_ptr<Object> name(mapPanel->createInstance(String(u"com.tarnwell.peloxmc.MPenBookMarkPositionDlg")));
    EXPECT_NE(nullptr, dynamic_cast<MPenBookMarkPositionDlg*>(name.get()));
    std::unique_ptr<Object> route(mapPanel->createInstance(String(u"com.tarnwell.peloxmc.RoutePainter")));
    EXPECT_NE(nullptr, dynamic_cast<RoutePainter*>(route.get()));
    // Not a pen class: the client panel's own factory.
    std::unique_ptr<Object> keys(mapPanel->createInstance(String(u"com.tarnwell.peloxmc.MMCKeyHandler")));
    EXPECT_NE(nullptr, dynamic_cast<MMCKeyHandler*>(keys.get()));
    // Another package ending in a pen class's name goes to the map widgets, which have none of that name.
    EXPECT_EQ(nullptr, mapPanel->createInstance(String(u"com.tarnwell.mwtmaplet.MPenMsgBox")));
    // Through the application's chain a pen class's name reaches the panel's factory.
    std::unique_ptr<Object> box(app->createInstance(String(u"com.tarnwell.peloxmc.MPenMsgBox")));
    EXPECT_NE(nullptr, dynamic_cast<MPenMsgBox*>(box.get()));
}

TEST_F(MPenPanelMapTest, AShownRouteIsFittedIntoTheView)
{
    openPanel();
    showServedMap(MapletPanel::MODE_LIVE);
    RouteFlags* painter = flags();
    ASSERT_NE(nullptr, painter);
    // The whole map at first: the route's corner region is a small part of it.
    std::unique_ptr<MapTransform> before(canvas()->getMapView());
    const double wholeScale = before->getMetresPerPixel();

    FixedRoute route({1000, 1400, 1300}, {1000, 1100, 1300});
    painter->hasBounds = true;
    painter->bounds_ = Rectangle(1000, 1000, 400, 300);
    panel->lock();
    pen()->showRoute(&route, true);
    panel->unlock();
    ASSERT_EQ(1u, painter->routes.size());
    EXPECT_EQ(&route, painter->routes[0]);
    EXPECT_TRUE(viewSettles([&](MapTransform* view) {
        return view->contains(1000, 1000) && view->contains(1400, 1300) && view->getMetresPerPixel() < wholeScale / 2;
    }));

    // An empty route, or none, is drawn but moves nothing.
    std::unique_ptr<MapTransform> fitted(canvas()->getMapView());
    FixedRoute empty({}, {});
    panel->lock();
    pen()->showRoute(&empty, false);
    pen()->showRoute(nullptr, false);
    panel->unlock();
    settleCanvas();
    EXPECT_EQ(3u, painter->routes.size());
    std::unique_ptr<MapTransform> after(canvas()->getMapView());
    EXPECT_EQ(fitted->centerX, after->centerX);
    EXPECT_EQ(fitted->centerY, after->centerY);
}

TEST_F(MPenPanelMapTest, RoutePointsReachThePainterInMapUnits)
{
    openPanel();
    RouteFlags* painter = flags();
    ASSERT_NE(nullptr, painter);
    // No map yet: nothing is placed.
    pen()->setRoutePoint(MMCPanel::ROUTE_POINT_START, 10.0, 20.0, true);
    pen()->clearRoutePoints();
    EXPECT_TRUE(painter->points.empty());
    EXPECT_EQ(0, painter->clears);

    openServedMap();
    VLKPMap* map = mapPanel->maplet->map;
    pen()->setRoutePoint(MMCPanel::ROUTE_POINT_START, 1200.7, 2200.2, true);
    // The map point (1500, 900) as degrees: the map gives its position in minutes of arc.
    pen()->setRoutePoint(MMCPanel::ROUTE_POINT_VIA, map->xToWorld(1500) / 60.0, map->yToWorld(900) / 60.0, false);
    pen()->clearRoutePoints();
    ASSERT_EQ(2u, painter->points.size());
    EXPECT_EQ(MMCPanel::ROUTE_POINT_START, painter->points[0].kind);
    EXPECT_EQ(1200, painter->points[0].x);
    EXPECT_EQ(2200, painter->points[0].y);
    EXPECT_EQ(MMCPanel::ROUTE_POINT_VIA, painter->points[1].kind);
    EXPECT_NEAR(1500, painter->points[1].x, 1);
    EXPECT_NEAR(900, painter->points[1].y, 1);
    EXPECT_EQ(1, painter->clears);
}

TEST_F(MPenPanelMapTest, ResetShowsTheWholeMapAroundItsMiddleAndClearsTheMarker)
{
    openPanel();
    showServedMap(MapletPanel::MODE_LIVE);
    std::unique_ptr<MapTransform> view(canvas()->getMapView());
    view->zoomBy(25);
    view->setCenter(900, 700);
    showView(view.release());
    panel->lock();
    pen()->resetMapView();
    panel->unlock();
    VLKPMap* map = mapPanel->maplet->map;
    EXPECT_TRUE(viewSettles([&](MapTransform* v) {
        return v->centerX == map->rasterWidth / 2 && v->centerY == map->rasterHeight / 2 && v->getZoomPercent() == 0.0;
    }));
    ASSERT_NE(nullptr, marker());
    const auto seen = marker()->events();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(902, seen.back().id);
}

TEST_F(MPenPanelMapTest, TheToolbarFollowsWhatTheViewHistoryCanStepTo)
{
    openPanel();
    showServedMap(MapletPanel::MODE_LIVE);
    TestPenPanel* panelUnderTest = static_cast<TestPenPanel*>(mapPanel);
    pump();
    const int before = panelUnderTest->toolbarUpdates;
    // A second view: the history can step back now.
    std::unique_ptr<MapTransform> view(canvas()->getMapView());
    view->zoomBy(50);
    showView(view.release());
    EXPECT_TRUE(within5s([&] {
        pump();
        return panelUnderTest->toolbarUpdates > before;
    }));
    pump();
    const int after = panelUnderTest->toolbarUpdates;
    // Drawn again, the same view changes nothing the toolbar shows.
    canvas()->repaint(nullptr);
    settleCanvas();
    pump();
    EXPECT_EQ(after, panelUnderTest->toolbarUpdates);
}

TEST_F(MPenPanelMapTest, ClosingTheSessionLeavesTheHolderWithout)
{
    openPanel();
    startService();
    ASSERT_NE(nullptr, mapPanel->sessionHolder->getSession());
    pen()->closeSession();
    EXPECT_EQ(nullptr, mapPanel->sessionHolder->getSession());
}

TEST_F(MPenPanelMapTest, ARouteRequestTakesTheSettingsLanguage)
{
    client()->config.setLang(String(u"de"));
    openPanel();
    RoutePlan* plan = pen()->getRouteParams(false);
    pen()->prepareRouteRequest();
    EXPECT_TRUE(plan->language.equals(u"de"));
    EXPECT_EQ(0, plan->nicValue.length()) << "no \"rtcustom\"";
}

TEST_F(MPenPanelMapTest, TheSettingsDialogReportsToTheSettingsCommand)
{
    openPanel();
    panel->lock();
    pen()->showSettingsDlg();
    panel->unlock();
    MCDialog* dialog = dynamic_cast<MCDialog*>(pen()->getTopDlg());
    ASSERT_NE(nullptr, dialog);
    ASSERT_NE(nullptr, dialog->name);
    EXPECT_TRUE(dialog->name->equals(u"SETTINGS_DLG"));
    ASSERT_NE(nullptr, dynamic_cast<UISettings*>(dialog->ui));
    // Cancelled, the dialog closes and the command ends.
    panel->lock();
    dialog->ui->handleEvent(UICommand::EVENT_NEGATIVE, 0, dialog);
    panel->unlock();
    EXPECT_EQ(nullptr, pen()->getTopDlg());
}

// Commands that count their deletions: one that deletes itself once its dialog is answered, one the panel keeps.
int deletedCommands = 0;
class AnsweredCommand : public UIShowDialog {
public:
    using UIShowDialog::UIShowDialog;
    ~AnsweredCommand() override { ++deletedCommands; }
};
class KeptCommand : public UICommand {
public:
    using UICommand::UICommand;
    ~KeptCommand() override { ++deletedCommands; }
};

// The panel goes while dialogs are open: a command that would have deleted itself once answered is deleted with
// the panel, once however many of the open dialogs it owns; a command kept elsewhere stays; a command that already
// deleted itself while its dialog stayed open is not touched.
TEST_F(MPenPanelMapTest, OpenDialogsCommandsThatEndWithTheirDialogGoWithThePanel)
{
    struct Case {
        const char* name;
        int dialogs;
        bool answered;
        bool goneBefore;
        int deleted;
    };
    for (const Case& c : {Case{"one dialog", 1, true, false, 1}, Case{"two dialogs of one command", 2, true, false, 1},
                          Case{"a kept command", 1, false, false, 0},
                          Case{"a command gone before", 1, true, true, 0}}) {
        SCOPED_TRACE(c.name);
        deletedCommands = 0;
        openPanel();
        UICommand* command = c.answered ? static_cast<UICommand*>(new AnsweredCommand(pen()))
                                        : static_cast<UICommand*>(new KeptCommand(pen()));
        panel->lock();
        for (int i = 0; i < c.dialogs; ++i)
            ASSERT_NE(nullptr, pen()->createDlg(command, String(u"SETTINGS_DLG")));
        panel->unlock();
        if (c.goneBefore) {
            delete command;
            deletedCommands = 0;
        }
        closePanel();
        EXPECT_EQ(c.deleted, deletedCommands);
        if (!c.answered)
            delete command;
    }
}

// The tiles fixture's red (tests/data/mtiles/make_tiles.sh), within JPEG's error and the 16-bit screen's rounding.
bool nearRed(uint32_t colour)
{
    const int r = colour >> 16 & 0xFF, g = colour >> 8 & 0xFF, b = colour & 0xFF;
    return std::abs(r - 0xC8) <= 24 && std::abs(g - 0x1E) <= 24 && std::abs(b - 0x1E) <= 24;
}

class MPenPanelTilesScreenTest : public MPenPanelMapTest {
protected:
    void TearDown() override
    {
        MPenPanelMapTest::TearDown();
        screenwindow::resetHeadless();
    }
    void fillScreen()
    {
        app->frame->setBounds(0, 0, plat::Display::get().width(), plat::Display::get().height());
        pump();
        panel->lock();
        mapPanel->setBounds(0, 0, top->bounds.width, top->bounds.height);
        panel->unlock();
        show();
    }
    // The panel point of a map point in the canvas's current view.
    Point panelPointOf(int mx, int my)
    {
        std::unique_ptr<MapTransform> view(canvas()->getMapView());
        int sx = 0, sy = 0;
        view->mapToScreen(mx, my, 0, sx, sy);
        return Point(sx + mapPanel->canvasRect.x, sy + mapPanel->canvasRect.y);
    }
    // Repaints and looks again until the check holds, at most 5 s.
    template <class Check>
    bool eventually(Check check)
    {
        return within5s([&] {
            canvas()->repaint(nullptr);
            settleCanvas();
            show();
            return check();
        });
    }
};

// The settings ask for tiles only: where the served map has its lake the screen shows the tiles' red; switched
// off, the lake's water shows again.
TEST_F(MPenPanelTilesScreenTest, TilesOnlyShowsTheTilesWhereTheLakeWas)
{
    client()->config.setTilingState(ClientConfig::TILING_ONLY);
    openWithServer();
    fillScreen();
    startTiles();
    scriptProvider();
    tileServer.setFallback([](int, int, int) {
        TileServerPeer::Answer a;
        a.kind = TileServerPeer::Answer::Data;
        a.bytes = TileServerPeer::fixture("red.jpg");
        return a;
    });
    // Tiles only: the map asks for no vector data.
    showServedMap(MapletPanel::MODE_LIVE);
    fire(mapPanel);
    ASSERT_TRUE(within5s([&] { return tiles()->isProviderAnswered(); }));
    ASSERT_NE(nullptr, painter());
    EXPECT_TRUE(painter()->isTilesOnly());
    EXPECT_EQ(TilesComponent::MODE_TILES_ONLY, tiles()->getTilingMode());
    // The tiles arrive from the tile server in the background.
    ASSERT_TRUE(within5s([&] {
        tiles()->updateTiles(true);
        settleCanvas();
        show();
        return layer()->currentTileCount() > 0;
    }));

    const Point lake = panelPointOf(700, 550);
    const uint32_t water = paintertest::layerColour(paintertest::WATER, 0);
    EXPECT_TRUE(eventually([&] { return nearRed(colourAt(lake.x, lake.y)); })) << "the tiles where the lake is";
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_MPENPANEL_TILES_PNG", root.file("mpenpanel-tiles.png")));

    // Tiles off, as the settings command switches them: the map's own area again.
    tiles()->setTilingMode(TilesComponent::MODE_OFF);
    painter()->setTilesOnly(false);
    EXPECT_TRUE(eventually([&] { return colourAt(lake.x, lake.y) == water; }))
        << "the lake's water " << std::hex << colourAt(lake.x, lake.y) << " areas " << std::dec << service.areas().size()
        << " at " << lake.x << "," << lake.y;
}

} // namespace
