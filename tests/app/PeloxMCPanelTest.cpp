// test-labels: threads
// The application's main panel headless over the map panel's test skin with the client application: the start-up
// (splash, its event, then the terms or the start), the menu's entries and the toolbar's buttons following the
// panel's state, the dynamic maps of the settings, and the tiling, traffic and flight commands chosen from the menu
// with the stylus.
#include "app/PeloxMCPanel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>
#include <string>

#include "app/PeloxMCApplication.h"
#include "peloxmc/ClientConfig.h"
#include "mapplication/M3DFactory.h"
#include "mbase/ByteArrayInputStream.h"
#include "mbase/ByteArrayOutputStream.h"
#include "mbase/Exception.h"
#include "mbase/Memory.h"
#include "mbase/System.h"
#include "pelox/RouteAnswer.h"
#include "pelox/RouteCoordinates.h"
#include "pelox/RoutingHandler.h"
#include "pelox/ServiceRequestHandler.h"
#include "peloxmc/ServiceContext.h"
#include "protocol/TPIO.h"
#include "protocol/VLKNamedRecord.h"
#include "support/AnswerRecords.h"
#include "mtiles/30/TilesComponent.h"
#include "mwt/LIButton.h"
#include "mwt/Menu.h"
#include "mwt/SkinRP.h"
#include "peloxmc/MCDialog.h"
#include "peloxmc/M3DRouteControl.h"
#include "peloxmc/MDMapManager.h"
#include "peloxmc/MyRouteObject.h"
#include "peloxmc/MPenToolBar.h"
#include "peloxmc/UICommand.h"
#include "peloxmrc/MRCFactory.h"
#include "platform/ui/WindowSystem.h"
#include "support/MapletPanelFixture.h"

namespace {

// A start-up dialog: each one made is counted by its skin name; a tap accepts it.
class StartDlg : public MCDialog {
public:
    explicit StartDlg(std::map<std::string, int>* made) : made(made) {}
    void initSkin(MWTComponent* parentWidget, const String* skinName) override
    {
        MCDialog::initSkin(parentWidget, skinName);
        std::string id;
        for (const MCHAR* p = getName() ? getName()->c_str() : u""; *p; ++p)
            id.push_back(static_cast<char>(*p));
        ++(*made)[id];
    }
    void onShow() override {}
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override
    {
        if (id != 502 || !ui)
            return MCDialog::handleSkinEvent(id, source, x, y, flag, arg, event);
        ui->handleEvent(UICommand::EVENT_POSITIVE, reinterpret_cast<MWORD>(u"BTN_OK"), this);
        return 1;
    }
    std::map<std::string, int>* made;
};

class StartFactory : public ClassFactory {
public:
    Object* createInstance(const String& className) override
    {
        if (className.equals(u"test.app.StartDlg"))
            return new StartDlg(&made);
        if (className.equals(u"test.app.MPenToolBar"))
            return new MPenToolBar;
        return nullptr;
    }
    std::map<std::string, int> made;
};

// The main panel, online when a test says so (the connection's own states are the connection command's tests').
class TestMainPanel : public PeloxMCPanel {
public:
    bool isOnline() override { return online < 0 ? PeloxMCPanel::isOnline() : online != 0; }
    // -1: as the panel finds it.
    int online = -1;
};

// The start-up dialogs, the toolbar, the menu button, the map slider, a result panel, the menu with the entries
// the panel keeps in step, the map command component and the tiles.
const char* const PANEL_SKIN =
    "C_SPLASH=test.app,StartDlg,#none,0,0,3\nR_SPLASH=0,0,200,160\n"
    "C_TERMS_DLG=test.app,StartDlg,#none,0,0,3\nR_TERMS_DLG=10,10,180,140\n"
    "C_TBAR=test.app,MPenToolBar,tbar,0,0,3\nR_TBAR=0,0,64,16\n"
    "C_BTN_MENU=mwt,Button,#none,0,0,3\nR_BTN_MENU=0,144,40,16\n"
    "C_SLIDER=mwt,MWTComponent,#none,0,0,2\nR_SLIDER=180,20,16,80\n"
    "C_RESULTPANEL=mwt,MWTComponent,#none,0,0,2\nR_RESULTPANEL=0,120,200,24\n"
    "C_MENU=mwt,Menu,#none,0,0,4\nR_MENU=0,0,120,40\nMENU_MENU_ARGS=ITEM,SUBITEM,SEP,ICO,12,6,4\n"
    "C_ITEM=mwt,LIButton,#none,0,0,1\nITEM_ARGS=ICO,none,Item\nITEM_LIPOS=0,1,2,0,0,1,22,0,0,0\nR_ICO_S0=0,0,8,8\n"
    "C_SUBITEM=mwt,LIButton,#none,0,0,1\nSUBITEM_ARGS=none,none,Sub\nSUBITEM_LIPOS=0,0,0,0,0,1,22,0,0,0\n"
    "C_SEP=mwt,MWTComponent,#none,0,0,1\n"
    "MAIN=Tiles off,!TL_DISABLE|Tiles too,!TL_COMBINED|Tiles only,!TL_ONLY|Connect,!APP_CONNECT|"
    "Disconnect,!APP_DISCONNECT|Route,!RT_SHOW_DESCRIPTION|Traffic,!TRAFFICINFO_SHOW|Update,!TRAFFICINFO_UPDATE|"
    "Fly,!RT_START_FLIGHT|All traffic,!TRAFFICINFO_SHOW_ALL\n"
    "C_MRC=com.tarnwell.pelox.mrc,MRC,#none,0,0,1\nR_MRC=0,0,1,1\n"
    "C_TILES=com.tarnwell.peloxmc,TilesComponent,#none,0,0,1\nR_TILES=0,0,1,1\n"
    "C_M3DROUTE=com.tarnwell.pelox.m3d,M3DRouteControl,#none,0,0,2\nR_M3DROUTE=0,100,120,20\n";

const char* const TOOLBAR_SKIN =
    "IMAGE=mappanel\nPRESHOW=MYLOC,BACK,FORWARD,PLAYPAUSE\n"
    "C_MYLOC=mwt,Button,#none,0,0,1\nR_MYLOC=0,0,16,16\nMYLOC_DS=1\n"
    "C_BACK=mwt,Button,#none,0,0,1\nR_BACK=16,0,16,16\n"
    "C_FORWARD=mwt,Button,#none,0,0,1\nR_FORWARD=32,0,16,16\n"
    "C_PLAYPAUSE=mwt,Button,#none,0,0,1\nR_PLAYPAUSE=48,0,16,16\nPLAYPAUSE_DS=1\n";

class PeloxMCPanelTest : public MapletPanelFixture {
protected:
    void SetUp() override
    {
        MapletPanelFixture::SetUp();
        root.write("user/.keep", "");
        System::setUserDirectory(String(u"\\user\\"));
        extendSkin(PANEL_SKIN);
        root.write("app/skins/test/tbar.prop", TOOLBAR_SKIN);
    }
    void TearDown() override
    {
        pump();
        closePanel();
        delete mrcFactory;
        mrcFactory = nullptr;
        factory3D.reset();
        if (app)
            app->registerFactory(&dialogs, false);
        MapletPanelFixture::TearDown();
    }
    // The client application in place of the plain one, with the traffic map of the settings; then the panel.
    void start(bool termsAccepted)
    {
        client = new PeloxMCApplication;
        app = client;
        app->registerFactory(&testWidgets, true);
        panel = new SkinRP(app);
        panel->skinFolder = u"skin\\";
        panel->defaultPackage = u"test.widgets";
        top = new TestRoot;
        panel->setRoot(top);
        top->setVisible(true);
        app->createFrame(panel, String(u"Ostrel"), 0);
        pump();
        app->registerFactory(&dialogs, true);
        mrcFactory = new MRCFactory(app);
        M3DRouteControl::installMaker();
        factory3D = std::make_unique<M3DFactory>(app);
        setParameter(u"dmap[0]", u"TRAFFICINFO|jams|0|0|1|0|0|5");
        if (termsAccepted)
            client->config.setTerm(String(u"yes"));
        openPanel();
    }
    // The application's panel itself unless a test needs to set its online state.
    MapletPanel* makePanel() override { return withOnlineState ? new TestMainPanel : new PeloxMCPanel; }
    PeloxMCPanel* main() { return static_cast<PeloxMCPanel*>(mapPanel); }
    MWTComponent* entry(const char* key) { return main()->getMenu()->findChild(String(key)); }
    // Whether the entry of key shows its tick.
    bool ticked(const char* key)
    {
        LIButton* item = dynamic_cast<LIButton*>(entry(key));
        return item && item->image && item->image->isVisible();
    }
    MWTComponent* toolbarButton(const char* name) { return main()->getToolbar()->findChild(String(name)); }
    // Opens the menu with its key and taps the entry of key with the stylus.
    void choose(const char* key)
    {
        plat::injectKey(MPenPanel::KEY_MENU, true);
        plat::injectKey(MPenPanel::KEY_MENU, false);
        pump();
        MWTComponent* item = entry(key);
        ASSERT_NE(nullptr, item);
        ASSERT_TRUE(main()->getMenu()->isVisible());
        int x = item->bounds.width / 2, y = item->bounds.height / 2;
        for (MWTComponent* p = item; p && p != mapPanel; p = p->parent) {
            x += p->bounds.x;
            y += p->bounds.y;
        }
        stylus(plat::InputEvent::STYLUS_DOWN, x, y);
        stylus(plat::InputEvent::STYLUS_UP, x, y);
    }

    // The record of an answer frame as the client's reader makes it.
    static std::unique_ptr<VLKNamedRecord> decode(const std::string& frame)
    {
        const std::string body = frame.substr(2);
        unsigned char* copy = static_cast<unsigned char*>(mbaseMalloc(body.size() + 1));
        std::memcpy(copy, body.data(), body.size());
        TPIO in(new ByteArrayInputStream(copy, static_cast<int>(body.size()), true), new ByteArrayOutputStream(8),
                nullptr);
        std::unique_ptr<VLKNamedRecord> record(new VLKNamedRecord());
        Exception* err = nullptr;
        record->readAnswer(&in, err);
        EXPECT_EQ(nullptr, err);
        delete err;
        return record;
    }
    // A decoded route answer of three segments named id with its points built, its records kept in answers.
    RouteAnswer* routeAnswer(const char16_t* id)
    {
        namespace ar = answerrecords;
        std::vector<ar::RouteStep> steps(3);
        const int lengths[] = {100, 250, 50};
        for (int i = 0; i < 3; ++i) {
            steps[i].length = lengths[i];
            steps[i].duration = 10 + i;
            steps[i].instruction = u"Go on";
            steps[i].points = {{10.0 * i, 20.0}, {10.0 * i + 5, 25.0}};
        }
        const ar::Node response = ar::routeResponse(id, steps, false);
        answers.push_back(decode(ar::genericAnswer(u"agent", 1, true, ar::serviceEnvelope(u"S", u"m", response))));
        const int at = ServiceRequestHandler::responseIndex(answers.back().get());
        MGeneric* decoded = at >= 0 ? answers.back()->getMGENERIC(at) : nullptr;
        auto* answer = new RouteAnswer(nullptr, decoded, RoutingHandler::routeRecord(decoded));
        // Its points in map units, as showing the route builds them.
        answer->getCoordinates()->build(nullptr);
        return answer;
    }

    std::vector<std::unique_ptr<VLKNamedRecord>> answers;
    bool withOnlineState = false;
    StartFactory dialogs;
    MRCFactory* mrcFactory = nullptr;
    std::unique_ptr<M3DFactory> factory3D;
    PeloxMCApplication* client = nullptr;
};

// Without accepted terms: the splash, then, on its event, the terms dialog over the map with the toolbar hidden;
// accepting them starts the client with the toolbar and stores the acceptance.
TEST_F(PeloxMCPanelTest, StartUpShowsTheSplashThenTheTerms)
{
    start(false);
    EXPECT_EQ(1, dialogs.made["SPLASH"]);
    EXPECT_EQ(nullptr, mapPanel->findChild(String(u"SPLASH"))) << "the splash is closed after its event";
    EXPECT_EQ(1, dialogs.made["TERMS_DLG"]);
    MWTComponent* top = main()->getTopDlg();
    ASSERT_NE(nullptr, top);
    EXPECT_TRUE(top->getName()->equals(u"TERMS_DLG"));
    EXPECT_FALSE(main()->getToolbar()->isVisible());
    EXPECT_FALSE(main()->getMenuButton()->isVisible());

    int x = top->bounds.x + top->bounds.width / 2, y = top->bounds.y + top->bounds.height / 2;
    stylus(plat::InputEvent::STYLUS_DOWN, x, y);
    stylus(plat::InputEvent::STYLUS_UP, x, y);
    EXPECT_EQ(nullptr, main()->getTopDlg());
    EXPECT_TRUE(main()->getToolbar()->isVisible());
    String* term = client->config.getTerm();
    ASSERT_NE(nullptr, term);
    EXPECT_TRUE(term->equals(u"yes"));
}

// With the terms accepted before, the splash's event starts the client: no terms, the toolbar shown.
TEST_F(PeloxMCPanelTest, AcceptedTermsStartWithoutTheTermsDialog)
{
    start(true);
    EXPECT_EQ(1, dialogs.made["SPLASH"]);
    EXPECT_EQ(0, dialogs.made["TERMS_DLG"]);
    EXPECT_EQ(nullptr, main()->getTopDlg());
    EXPECT_TRUE(main()->getToolbar()->isVisible());
    EXPECT_TRUE(main()->getMenuButton()->isVisible());
    EXPECT_TRUE(main()->isMainScreenActive());
}

// The entries the panel's state decides: connect and disconnect by the offline switch, the route's entries without a
// route, the traffic entries by the settings' traffic map (present, switched off); MYLOC down while the result panel
// shows; BACK and FORWARD off without a view history.
TEST_F(PeloxMCPanelTest, MenuAndToolbarFollowThePanelsState)
{
    start(true);
    panel->lock();
    main()->updateToolbarState();
    panel->unlock();
    ASSERT_NE(nullptr, entry("APP_CONNECT"));
    EXPECT_TRUE(entry("APP_CONNECT")->isDisabled());
    EXPECT_FALSE(entry("APP_DISCONNECT")->isDisabled());
    EXPECT_TRUE(ticked("APP_CONNECT"));
    EXPECT_TRUE(ticked("APP_DISCONNECT"));
    EXPECT_FALSE(ticked("TRAFFICINFO_SHOW")) << "the traffic map is switched off";
    EXPECT_TRUE(entry("RT_SHOW_DESCRIPTION")->isDisabled());
    EXPECT_FALSE(entry("TRAFFICINFO_SHOW")->isDisabled());
    EXPECT_TRUE(entry("TRAFFICINFO_UPDATE")->isDisabled());
    EXPECT_TRUE(toolbarButton("BACK")->isDisabled());
    EXPECT_TRUE(toolbarButton("FORWARD")->isDisabled());
    EXPECT_TRUE(toolbarButton("PLAYPAUSE")->isDisabled());
    EXPECT_FALSE(toolbarButton("MYLOC")->flags & MWTComponent::SELECTED);

    panel->lock();
    main()->setOffline(true);
    main()->getResultPanel()->setVisible(true);
    main()->updateToolbarState();
    panel->unlock();
    EXPECT_FALSE(entry("APP_CONNECT")->isDisabled());
    EXPECT_TRUE(entry("APP_DISCONNECT")->isDisabled());
    EXPECT_FALSE(ticked("APP_CONNECT"));
    EXPECT_FALSE(ticked("APP_DISCONNECT"));
    EXPECT_TRUE(toolbarButton("MYLOC")->flags & MWTComponent::SELECTED);
}

TEST_F(PeloxMCPanelTest, TheSettingsDynamicMapsAreLoadedAtStart)
{
    start(true);
    MDMapManager* manager = main()->getDMapManager();
    ASSERT_NE(nullptr, manager);
    ASSERT_EQ(1, manager->entryCount());
    EXPECT_EQ(0, manager->countEnabled(String(u"TRAFFICINFO")));
    EXPECT_EQ(-1, manager->countEnabled(String(u"WEATHER")));
    EXPECT_FALSE(manager->checkMapName(String(u"jams"))) << "the map command component knows no such map yet";
}

// The tiling entries chosen from the menu switch the tiles component's mode and store the tiling state.
TEST_F(PeloxMCPanelTest, TilingCommandsSwitchTheTilesAndStoreTheState)
{
    start(true);
    auto* tiles = dynamic_cast<TilesComponent*>(mapPanel->findChild(String(u"TILES")));
    ASSERT_NE(nullptr, tiles);
    struct Row {
        const char* key;
        int mode;
        // As the configuration reads it back.
        int state;
    };
    const Row rows[] = {
        {"TL_ONLY", 2, ClientConfig::TILING_ONLY},
        {"TL_DISABLE", 0, ClientConfig::TILING_DISABLED},
        {"TL_COMBINED", 1, ClientConfig::TILING_COMBINED},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        ASSERT_NO_FATAL_FAILURE(choose(row.key));
        EXPECT_EQ(row.mode, tiles->getTilingMode());
        EXPECT_EQ(row.state, client->config.getTilingState());
        EXPECT_FALSE(main()->getMenu()->isVisible());
    }
}

// "RT_START_FLIGHT" makes the route object of the service context's route and starts the flight's generation with
// its segments; chosen again for the same route it only starts the flight. The panel goes while its session to the
// map service and the application's trigger still run.
TEST_F(PeloxMCPanelTest, StartFlightGeneratesTheRouteOnceAndFliesIt)
{
    start(true);
    showBlankMap();
    panel->lock();
    auto* control = dynamic_cast<M3DRouteControl*>(mapPanel->findCreatedChild(String(u"M3DROUTE"), true));
    panel->unlock();
    ASSERT_NE(nullptr, control);
    main()->getServiceContext()->setRouteAnswer(routeAnswer(u"R-7"));
    panel->lock();
    main()->updateToolbarState();
    panel->unlock();
    ASSERT_FALSE(entry("RT_START_FLIGHT")->isDisabled()) << "a route with its segments";

    ASSERT_NO_FATAL_FAILURE(choose("RT_START_FLIGHT"));
    const MyRouteObject* route = control->getRoute();
    ASSERT_NE(nullptr, route);
    EXPECT_EQ(3, route->getSegmentCount());
    ASSERT_TRUE(within5s([&] {
        pump();
        return control->isReady();
    }));
    EXPECT_TRUE(control->isPlaying()) << "started once ready";

    control->stop(true);
    pump();
    ASSERT_NO_FATAL_FAILURE(choose("RT_START_FLIGHT"));
    EXPECT_EQ(route, control->getRoute()) << "the same route is not generated again";
    EXPECT_TRUE(control->isPlaying());
    control->stop(true);
    pump();
}

// Online, the traffic entry (and any entry named after it and more) switches the settings' traffic maps on when
// none is on, else off; the entry's tick follows.
TEST_F(PeloxMCPanelTest, TrafficEntriesSwitchTheTrafficMapsOnline)
{
    withOnlineState = true;
    start(true);
    static_cast<TestMainPanel*>(mapPanel)->online = 1;
    MDMapManager* manager = main()->getDMapManager();
    ASSERT_NE(nullptr, manager);
    const String traffic(u"TRAFFICINFO");
    struct Row {
        const char* key;
        int enabled;
    };
    for (const Row& row : {Row{"TRAFFICINFO_SHOW", 1}, Row{"TRAFFICINFO_SHOW", 0}, Row{"TRAFFICINFO_SHOW_ALL", 1},
                           Row{"TRAFFICINFO_SHOW_ALL", 0}}) {
        SCOPED_TRACE(row.key);
        ASSERT_NO_FATAL_FAILURE(choose(row.key));
        EXPECT_EQ(row.enabled, manager->countEnabled(traffic));
        EXPECT_EQ(row.enabled == 1, ticked("TRAFFICINFO_SHOW"));
        EXPECT_EQ(row.enabled == 0, entry("TRAFFICINFO_UPDATE")->isDisabled());
    }
}

} // namespace
