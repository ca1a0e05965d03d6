// test-labels: threads
// test-shards: 2
// The application's main panel headless over the map panel's test skin with the client application: the start-up
// (splash, its event, then the terms or the start), the menu's entries and the toolbar's buttons following the
// panel's state, the dynamic maps of the settings, the tiling, traffic and flight commands chosen from the menu
// with the stylus, the send dialogs with the route and a picture of the map, the position the cell tower gives, and
// the searches nearby, my places, the settings' distance unit and the exit chosen from the menu; the route points,
// places, 3-D view and data counter entries; locating by the GPS receiver and the cell tower, the guidance with its
// turn text, navigation and the route simulation.
#include "app/PeloxMCPanel.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <iomanip>
#include <map>
#include <memory>
#include <sstream>
#include <vector>
#include <string>
#include <thread>

#include "app/CommGpsProvider.h"
#include "app/GPSBthDummy.h"
#include "app/GpsObjectHandler.h"
#include "app/PeloxMCApplication.h"
#include "app/UIDesktopConnMgr.h"
#include "app/UIGPS.h"
#include "app/PhoneServices.h"
#include "app/VoiceGuidance.h"
#include "app/RouteSender.h"
#include "mapengine/MapTransform.h"
#include "mapengine/MapView.h"
#include "mapengine/MapViewClassIds.h"
#include "mapengine/VLKPMap.h"
#include "mapengine/ViewMath.h"
#include "mawt/Graphics.h"
#include "mawt/Image.h"
#include "mawt/Rectangle.h"
#include "pelox/RoutePlan.h"
#include "peloxmc/BookmarkManager.h"
#include "peloxmc/GeocodeResultList.h"
#include "peloxmc/MLocationTable.h"
#include "peloxmc/MMCKeyHandler.h"
#include "peloxmc/MMCMultiPainter.h"
#include "peloxmc/MMCBookmarks.h"
#include "peloxmc/MPenGC2ResultPanel.h"
#include "peloxmc/MPenHelpDlg.h"
#include "peloxmc/MPenInfoDlg.h"
#include "peloxmc/MPenPoiGroupDlg.h"
#include "peloxmc/PoiGroup.h"
#include "peloxmc/PoiGroupList.h"
#include "peloxmc/PoiGroupTable.h"
#include "peloxmc/PSInputPanel.h"
#include "peloxmc/SettingsDlg.h"
#include "peloxmc/TrafficVolumeItem.h"
#include "mwt/Label.h"
#include "mwt/TablePanel.h"
#include "peloxmc/UIGeomatching.h"
#include "peloxmc/UIPoiGroups.h"
#include "peloxmc/UIProximitySearch.h"
#include "peloxmc/UISettings.h"
#include "peloxmc/UIShowDialog.h"
#include "peloxmc/UIRequestCommand.h"
#include "peloxmc/UIRouting.h"
#include "platform/os/Clock.h"
#include "platform/phone/Contacts.h"
#include "platform/phone/Outbox.h"
#include "platform/phone/WaveSound.h"
#include "platform/phone/Radio.h"
#include "platform/ui/SystemMessageBox.h"
#include "support/AnswerFrame.h"
#include "support/FilledBox.h"
#include "support/HttpPeer.h"
#include "support/OutboxFiles.h"
#include "support/PythonBytes.h"
#include "support/ScreenWindow.h"
#include "peloxmc/ClientConfig.h"
#include "mapplication/M3DFactory.h"
#include "mbase/ByteArrayInputStream.h"
#include "mbase/ByteArrayOutputStream.h"
#include "mbase/Exception.h"
#include "mbase/Memory.h"
#include "mbase/System.h"
#include "pelox/RouteAnswer.h"
#include "pelox/StatusPainter.h"
#include "pelox/RouteCoordinates.h"
#include "pelox/RoutingHandler.h"
#include "pelox/ServiceRequestHandler.h"
#include "peloxmc/ServiceContext.h"
#include "protocol/Session.h"
#include "protocol/TPIO.h"
#include "protocol/VLKNamedRecord.h"
#include "support/AnswerRecords.h"
#include "mtiles/30/TilesComponent.h"
#include "mwt/ComboBox.h"
#include "mwt/LIButton.h"
#include "mwt/Menu.h"
#include "mwt/SkinRP.h"
#include "peloxmc/MCDialog.h"
#include "peloxmc/MPenMsgBox.h"
#include "peloxmc/M3DRouteControl.h"
#include "peloxmc/MDMapManager.h"
#include "peloxmc/MyRouteObject.h"
#include "peloxmc/UICommand.h"
#include "peloxmrc/MRCFactory.h"
#include "platform/ui/ShellScreen.h"
#include "platform/ui/WindowSystem.h"
#include "support/MapletPanelFixture.h"
#include "MainPanelFixture.h"
#include "support/TrackerPeer.h"
#include "support/TestClockDriver.h"
#include "support/Within.h"

namespace {

using answerframe::decode;
using mainpanel::MAIN_MENU;
using mainpanel::PANEL_SKIN;

// Whether two 0xRRGGBB colours differ by at most tolerance in each channel.
bool near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift : {16, 8, 0})
        if (std::abs((int)(a >> shift & 0xFF) - (int)(b >> shift & 0xFF)) > tolerance)
            return false;
    return true;
}

class PeloxMCPanelTest : public MainPanelFixture {
protected:
    // The menu, the toolbar and the map are tried on a panel that does not connect as it starts: with no message box
    // in the skin the question to connect would be answered no and, without a map on the device, end the client.
    // The suites with a message box connect, and answer the question.
    PeloxMCPanelTest() { connectsAtStart = false; }
    // Tilts the map's view where it is and waits until the canvas shows it tilted.
    void tiltView()
    {
        std::unique_ptr<MapTransform> flat(canvas()->getMapView());
        auto* tilted = new MapView(canvas());
        tilted->setCenter(flat->centerX, flat->centerY);
        tilted->setRotationX(0.5, -1);
        panel->lock();
        mapPanel->setMapView(tilted);
        panel->unlock();
        ASSERT_TRUE(within5s([&] {
            pump();
            std::unique_ptr<MapTransform> shown(canvas()->getMapView());
            return shown->instanceof(OID_MAPVIEW3D) && static_cast<MapView*>(shown.get())->getRotationX() != 0.0;
        }));
    }
    // Started on a blank map with a route of three segments named id; the 3-D route control, or null.
    M3DRouteControl* startWithRoute(const char16_t* id)
    {
        start(true);
        showBlankMap();
        main()->getServiceContext()->setRouteAnswer(routeAnswer(id));
        panel->lock();
        main()->updateToolbarState();
        auto* control = dynamic_cast<M3DRouteControl*>(mapPanel->findCreatedChild(String(u"M3DROUTE"), true));
        panel->unlock();
        return control;
    }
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

// The map slider follows the toolbar's showing and hiding; each time the shell's input-panel button and menu bar are
// hidden, and the input-bar state that activation restores says so.
TEST_F(PeloxMCPanelTest, TheSliderShowsAndHidesWithTheInputBarHidden)
{
    start(true);
    MWTComponent* slider = main()->findChild(String(u"SLIDER"));
    ASSERT_NE(nullptr, slider);
    for (bool visible : {false, true}) {
        plat::shellFullScreen(app->frame->getWindowHandle(), plat::FULLSCREEN_SHOWSIPBUTTON);
        main()->setToolbarVisible(visible, true, false);
        EXPECT_EQ(visible, slider->isVisible());
        EXPECT_FALSE(main()->getInputBarState());
        EXPECT_FALSE(plat::isSipButtonShown());
    }
}

// The panel's connection command probes the map protocol's port before the session opens: the port the client is
// set up for (the protocol's own in the product's settings), so that a service on another port is still reached.
TEST_F(PeloxMCPanelTest, ItsConnectionCommandProbesTheProtocolPort)
{
    start(true);
    UIDesktopConnMgr* command = dynamic_cast<UIDesktopConnMgr*>(main()->getConnectionCommand());
    ASSERT_NE(nullptr, command);
    EXPECT_EQ(UIConnMgr::STATE_NONE, command->getConnectionState());
    EXPECT_EQ(UIDesktopConnMgr::PROTOCOL_PORT, command->getProbePort()) << "no port set up";
    closePanel();
    client->port = 26100;
    openPanel();
    command = dynamic_cast<UIDesktopConnMgr*>(main()->getConnectionCommand());
    ASSERT_NE(nullptr, command);
    EXPECT_EQ(26100, command->getProbePort());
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

// Tiles only, then the map tilted (as the 3-D control does): the tiles go off, and with them the hiding of the map's
// own layers, which would otherwise leave the map empty, tilted or flat again, until a tiling entry is chosen.
TEST_F(PeloxMCPanelTest, TiltingWithTilesOnlyShowsTheVectorMapAgain)
{
    start(true);
    showServedMap(MapletPanel::MODE_LIVE);
    auto* tiles = dynamic_cast<TilesComponent*>(mapPanel->findChild(String(u"TILES")));
    auto* painter = dynamic_cast<MMCMultiPainter*>(mapPanel->maplet->painter);
    ASSERT_NE(nullptr, tiles);
    ASSERT_NE(nullptr, painter);
    ASSERT_NO_FATAL_FAILURE(choose("TL_ONLY"));
    ASSERT_TRUE(painter->isTilesOnly());
    ASSERT_NO_FATAL_FAILURE(tiltView());
    panel->lock();
    main()->updateToolbarState();
    panel->unlock();
    EXPECT_EQ(TilesComponent::MODE_OFF, tiles->getTilingMode());
    EXPECT_FALSE(painter->isTilesOnly());
}

// "RT_START_FLIGHT" makes the route object of the service context's route and starts the flight's generation with
// its segments; chosen again for the same route it only starts the flight. The panel goes while its session to the
// map service and the application's trigger still run.
TEST_F(PeloxMCPanelTest, StartFlightGeneratesTheRouteOnceAndFliesIt)
{
    M3DRouteControl* control = startWithRoute(u"R-7");
    ASSERT_NE(nullptr, control);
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

// The flight's entries pause, resume and stop the flight that plays, and show or hide its control.
TEST_F(PeloxMCPanelTest, TheFlightsEntriesControlTheFlight)
{
    extendSkin(std::string(mainpanel::PANEL_SKIN) + "MAIN=Fly,!RT_START_FLIGHT|Pause,!RT_SUSPEND_FLIGHT|Go on,!RT_RESUME_FLIGHT|Stop,!RT_STOP_FLIGHT|"
               "Show,!RT_TOGGLESHOW_M3DROUTE|My route,!RT_LOAD_MY_ROUTE\n");
    M3DRouteControl* control = startWithRoute(u"R-8");
    ASSERT_NE(nullptr, control);
    ASSERT_NO_FATAL_FAILURE(choose("RT_START_FLIGHT"));
    ASSERT_TRUE(within5s([&] {
        pump();
        return control->isReady();
    }));
    ASSERT_TRUE(control->isPlaying());
    const bool shown = control->isVisible();
    struct Row {
        const char* key;
        bool playing, paused, visible;
    };
    const Row rows[] = {
        {"RT_SUSPEND_FLIGHT", true, true, shown},      {"RT_RESUME_FLIGHT", true, false, shown},
        {"RT_TOGGLESHOW_M3DROUTE", true, false, !shown}, {"RT_TOGGLESHOW_M3DROUTE", true, false, shown},
        {"RT_LOAD_MY_ROUTE", true, false, true},       {"RT_STOP_FLIGHT", false, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        ASSERT_NO_FATAL_FAILURE(chooseOverList(row.key));
        pump();
        EXPECT_EQ(row.playing, control->isPlaying());
        EXPECT_EQ(row.paused, control->isPaused());
        EXPECT_EQ(row.visible, control->isVisible());
    }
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

// The result lists, the bookmarks, the send dialogs and the point-of-interest groups of the main panel: a menu of
// the entries that open them, the send dialogs and the route description as stand-ins, the groups' real dialog and
// the search results' real list.
const char* const FACES_MENU =
    "MAIN=Results,!GC_SHOW_RESULTS|Start at,!RT_START_ADDRESS|Go to,!RT_DEST_ADDRESS|Search,!GC_SEARCH_ADDRESS|"
    "Groups,!APP_POIS|Route,!RT_SHOW_DESCRIPTION|SMS,!RT_SMS_SEND_OTHER|Mail,!RT_EMAIL_SEND_OTHER|"
    "Clear,!RT_CLEAR_ROUTE|Forget,!GC_SEARCH_CLEAR|SMS contact,!RT_SMS_SEND_CONTACT|Mail contact,!RT_EMAIL_SEND_CONTACT\n";

const char* const FACES_SKIN =
    "C_SEND_DLG=test.app,SmsDlg,#none,0,0,3\nR_SEND_DLG=10,10,180,100\n"
    "C_SEND_EMAIL_DLG=test.app,MailDlg,#none,0,0,3\nR_SEND_EMAIL_DLG=10,10,180,100\n"
    "C_RTRESULT=test.app,StartDlg,#none,0,0,3\nR_RTRESULT=0,0,200,24\n"
    "C_POIGROUPDLG=com.tarnwell.peloxmc,MPenPoiGroupDlg,poidlg,0,0,3\nR_POIGROUPDLG=0,0,200,160\n"
    "C_GC2RESULT=com.tarnwell.peloxmc,MPenGC2ResultPanel,gc2result,0,0,3\nR_GC2RESULT=0,0,200,70\n";

// Two groups without symbols; the table's rows are 20 high, white, the selected one cyan; checked boxes blue.
const char* const POI_DIALOG_SKIN =
    "IMAGE=gallery\nR_BGCOL=0,255,255,255\nR_FGCOL=0,0,0,0\nF_FONT=DejaVu Sans,0,12\n"
    "PRESHOW=LIST_RESULTS,BTN_OK,BTN_CANCEL\n"
    "C_LIST_RESULTS=com.tarnwell.peloxmc,PoiGroupTable,#none,0,0,1\nR_LIST_RESULTS=0,0,200,130\n"
    "LIST_RESULTS_ARGS=BODY,none,none,none,none,none,none\n"
    "LIST_RESULTS_ROWHEIGHT=20\nLIST_RESULTS_COLWIDTH0=14\nLIST_RESULTS_COLWIDTH1=100\nLIST_RESULTS_COLWIDTH2=20\n"
    "R_LIST_RESULTS_EMPTY_S0=56,0,8,8\nLIST_RESULTS_T_POIGROUP_IDS=Food,eat,x,9|Fuel,f,x,39\n"
    "C_BODY=mwt,TablePanel,#none,5,5,1\nR_BODY=0,0,0,0\n"
    "C_LR_REFCELL4CHECKBOX=mwt,Button,#none,0,0,2\nR_LR_REFCELL4CHECKBOX=0,0,0,0\n"
    "R_LR_REFCELL4CHECKBOX_TILE0=40,0,8,8\nR_LR_REFCELL4CHECKBOX_TILE2=24,0,8,8\n"
    "C_LR_REFCELL4CHECKBOX_SEL=mwt,Button,#none,0,0,2\nR_LR_REFCELL4CHECKBOX_SEL=0,0,0,0\n"
    "R_LR_REFCELL4CHECKBOX_SEL_TILE0=40,0,8,8\nR_LR_REFCELL4CHECKBOX_SEL_TILE2=24,0,8,8\n"
    "C_LR_REFCELL=mwt,LIButton,#none,0,0,2\nR_LR_REFCELL=0,0,0,0\nR_LR_REFCELL_TILE0=40,0,8,8\n"
    "LR_REFCELL_ARGS=none,none,row\nLR_REFCELL_LIPOS=0,0,0,0,0,0,2,2,0,0\n"
    "C_LR_REFCELL_SEL=mwt,LIButton,#none,0,0,2\nR_LR_REFCELL_SEL=0,0,0,0\nR_LR_REFCELL_SEL_TILE0=48,0,8,8\n"
    "LR_REFCELL_SEL_ARGS=none,none,row\nLR_REFCELL_SEL_LIPOS=0,0,0,0,0,0,2,2,0,0\n"
    "C_LR_REFCELL_IMG=mwt,MWTComponent,#none,0,0,2\nR_LR_REFCELL_IMG=0,0,0,0\nR_LR_REFCELL_IMG_TILE0=16,0,8,8\n"
    "C_LR_REFCELL_SEL_IMG=mwt,MWTComponent,#none,0,0,2\nR_LR_REFCELL_SEL_IMG=0,0,0,0\n"
    "R_LR_REFCELL_SEL_IMG_TILE0=16,0,8,8\n"
    "C_BTN_OK=mwt,LIButton,#none,0,0,1\nR_BTN_OK=10,134,60,20\nR_BTN_OK_TILE0=0,0,8,8\nBTN_OK_ARGS=none,none,OK\n"
    "C_BTN_CANCEL=mwt,LIButton,#none,0,0,1\nR_BTN_CANCEL=100,134,60,20\nR_BTN_CANCEL_TILE0=8,0,8,8\n"
    "BTN_CANCEL_ARGS=none,none,Cancel\n";

using mainpanel::RESULT_LIST_SKIN;

class PeloxMCPanelFacesTest : public PeloxMCPanelTest {
protected:
    void SetUp() override
    {
        PeloxMCPanelTest::SetUp();
        extendSkin(std::string(PANEL_SKIN) + FACES_MENU + FACES_SKIN);
        root.write("app/skins/test/poidlg.prop", POI_DIALOG_SKIN);
        root.write("app/skins/test/gc2result.prop", RESULT_LIST_SKIN);
        std::ifstream in(std::string(OSTREL_TEST_DATA_DIR) + "/mwt/skin/gallery.gif", std::ios::binary);
        root.write("app/skins/test/gallery.gif",
                   std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        plat::OutboxScript::reset();
        plat::MessageBoxScript::reset();
        RouteSender::setWebAddress(String(u"www.example.org"));
    }
    void TearDown() override
    {
        PeloxMCPanelTest::TearDown();
        screenwindow::resetHeadless();
        RouteSender::setWebAddress(String());
        plat::MessageBoxScript::reset();
        plat::OutboxScript::reset();
    }
    // A route of three steps along the streets "Mill Lane", "Quay" and "Harbour".
    RouteAnswer* streetRoute()
    {
        namespace ar = answerrecords;
        std::vector<ar::RouteStep> steps(3);
        const char16_t* streets[] = {u"Mill Lane", u"Quay", u"Harbour"};
        const char16_t* instructions[] = {u"Start [M1]west[/M]", u"Turn left", u"Arrive"};
        for (int i = 0; i < 3; ++i) {
            steps[i].length = 100;
            steps[i].duration = 10;
            steps[i].instruction = instructions[i];
            steps[i].street = streets[i];
            steps[i].points = {{10.0 * i, 20.0}, {10.0 * i + 5, 25.0}};
        }
        answers.push_back(decode(ar::genericAnswer(
            u"agent", 1, true, ar::serviceEnvelope(u"S", u"m", ar::routeResponse(u"R-9", steps, false)))));
        const int at = ServiceRequestHandler::responseIndex(answers.back().get());
        MGeneric* decoded = at >= 0 ? answers.back()->getMGENERIC(at) : nullptr;
        return new RouteAnswer(nullptr, decoded, RoutingHandler::routeRecord(decoded));
    }
    std::string topName()
    {
        MWTComponent* top = main()->getTopDlg();
        if (!top || !top->getName())
            return "";
        std::string out;
        for (const MCHAR* p = top->getName()->c_str(); *p; ++p)
            out.push_back(static_cast<char>(*p));
        return out;
    }
};

// The route's text goes to the send dialogs: each description numbered, its markup and the bracketed parts left
// out by the sending, the first and last streets as the route's ends; the typed number or address receives it.
TEST_F(PeloxMCPanelFacesTest, SendEntriesOpenTheirDialogsWithTheRoutesTexts)
{
    start(true);
    main()->getServiceContext()->setRouteAnswer(streetRoute());
    panel->lock();
    main()->updateToolbarState();
    panel->unlock();
    struct Row {
        const char* key;
        const char* dialog;
        const char* outbox;
        const char* to;
    };
    const Row rows[] = {
        {"RT_SMS_SEND_OTHER", "SEND_DLG", "sms", "0123456789"},
        {"RT_EMAIL_SEND_OTHER", "SEND_EMAIL_DLG", "mail", "a@x.org"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        ASSERT_NO_FATAL_FAILURE(choose(row.key));
        ASSERT_EQ(row.dialog, topName());
        tap(main()->getTopDlg());
        EXPECT_EQ(nullptr, main()->getTopDlg()) << "the command closes its dialog";
        const std::vector<OutboxFile> sent = readOutbox(root.path(), row.outbox);
        ASSERT_EQ(1u, sent.size());
        EXPECT_EQ(row.to, sent[0].value("To"));
        const std::string& body = sent[0].body;
        EXPECT_NE(std::string::npos, body.find("1) Start west\n\n2) Turn left\n\n3) Arrive")) << body;
        EXPECT_EQ(std::string::npos, body.find("[M")) << body;
        EXPECT_NE(std::string::npos, body.find("Harbour")) << body;
    }
}

// The entries that send the route to a contact need no dialog: the contact chooser picks the recipient and the
// message lands in the outbox, its box owned by the main window.
TEST_F(PeloxMCPanelFacesTest, ContactEntriesSendTheRouteToTheChosenContact)
{
    start(true);
    main()->getServiceContext()->setRouteAnswer(streetRoute());
    panel->lock();
    main()->updateToolbarState();
    panel->unlock();
    root.write("contacts.csv", "Carla,Diaz,202-555-0143,carla@example.org\n");
    struct Row {
        const char* key;
        const char* outbox;
        const char* to;
        const char16_t* box;
    };
    const Row rows[] = {
        {"RT_SMS_SEND_CONTACT", "sms", "2025550143", u"The route has been sent."},
        {"RT_EMAIL_SEND_CONTACT", "mail", "carla@example.org", u"E-Mail has been sent."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        plat::ContactsScript::reset();
        plat::MessageBoxScript::reset();
        plat::ContactsScript::answerNext(1);
        ASSERT_NO_FATAL_FAILURE(choose(row.key));
        pump();
        const std::vector<OutboxFile> sent = readOutbox(root.path(), row.outbox);
        ASSERT_EQ(1u, sent.size());
        EXPECT_EQ(row.to, sent[0].value("To"));
        EXPECT_NE(std::string::npos, sent[0].body.find("1) Start west\n\n2) Turn left\n\n3) Arrive")) << sent[0].body;
        EXPECT_EQ(std::string::npos, sent[0].body.find("[M")) << sent[0].body;
        const std::vector<plat::ShownMessageBox> boxes = plat::MessageBoxScript::shown();
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ(std::u16string(row.box), boxes[0].text);
        EXPECT_EQ(panel->getWindowHandle(), boxes[0].owner);
        EXPECT_EQ(1u, plat::ContactsScript::requests().size());
        EXPECT_EQ(0, plat::ContactsScript::openSessions());
    }
}

// The dispatcher's edge cases over a panel without a route, without the 3-D view, without a data counter, without a
// receiver and without the dynamic maps (no map command component): a key no row names, the sending entries with an
// empty route (greyed), and the entries whose part is missing (the traffic entry and a key it begins, here offline,
// where they would ask to connect) do nothing (no dialog, box, chooser, outbox file or route) and leave the menu
// closed; so does a tap on the map while the menu is open, which closes it; the tooltip event's text is cleared.
TEST_F(PeloxMCPanelFacesTest, TheDispatchersEdgeCasesDoNothing)
{
    std::string withoutMaps(PANEL_SKIN);
    withoutMaps.erase(withoutMaps.find("C_MRC="), withoutMaps.find("C_TILES=") - withoutMaps.find("C_MRC="));
    extendSkin(withoutMaps + FACES_SKIN +
               "MAIN=Tiles,!TILES|SMS contact,!RT_SMS_SEND_CONTACT|Mail contact,!RT_EMAIL_SEND_CONTACT|"
               "3D,!SHOW_M3D|Counter,!DATACOUNTER_TOGGLE|Locate,!MYLOC_GPS|Traffic,!TRAFFICINFO_SHOW|"
               "All traffic,!TRAFFICINFO_SHOW_ALL\n");
    start(true);
    showBlankMap();
    ASSERT_EQ(nullptr, main()->getTopDlg());
    ASSERT_EQ(nullptr, mapPanel->findChild(String(u"M3D")));
    ASSERT_EQ(nullptr, main()->getGpsHandler());
    ASSERT_EQ(nullptr, main()->getDMapManager());
    panel->lock();
    main()->setOffline(true);
    panel->unlock();
    String tooltip(u"a tip");
    // Greyed in the menu, the entry is handed to the dispatcher as the menu hands a chosen one; it answers 1.
    auto runGreyed = [&](const char* key) {
        MWTComponent* item = entry(key);
        ASSERT_NE(nullptr, item);
        EXPECT_TRUE(item->isDisabled());
        panel->lock();
        const int taken = main()->handleSkinEvent(Menu::CHOSEN, main()->getMenu(), 0, 0, false, item, nullptr);
        panel->unlock();
        EXPECT_EQ(1, taken);
    };
    struct Row {
        const char* name;
        std::function<void()> act;
    };
    const Row rows[] = {
        {"AKeyNoRowNames", [&] { choose("TILES"); }},
        {"SmsWithAnEmptyRoute", [&] { runGreyed("RT_SMS_SEND_CONTACT"); }},
        {"MailWithAnEmptyRoute", [&] { runGreyed("RT_EMAIL_SEND_CONTACT"); }},
        {"NoThreeDView", [&] { choose("SHOW_M3D"); }},
        {"NoDataCounter", [&] { choose("DATACOUNTER_TOGGLE"); }},
        {"NoReceiver",
         [&] {
             choose("MYLOC_GPS");
             pump();
             EXPECT_FALSE(ticked("MYLOC_GPS"));
         }},
        {"NoDynamicMaps", [&] { choose("TRAFFICINFO_SHOW"); }},
        {"NoDynamicMapsForAKeyTheTrafficKeyBegins", [&] { choose("TRAFFICINFO_SHOW_ALL"); }},
        {"APenDownOnTheMapClosesTheMenu",
         [&] {
             plat::injectKey(MPenPanel::KEY_MENU, true);
             plat::injectKey(MPenPanel::KEY_MENU, false);
             pump();
             ASSERT_TRUE(main()->getMenu()->isVisible());
             // Beside the menu, on the map.
             stylus(plat::InputEvent::STYLUS_DOWN, 160, 90);
             EXPECT_FALSE(main()->getMenu()->isVisible()) << "closed by the pen-down";
             stylus(plat::InputEvent::STYLUS_UP, 160, 90);
         }},
        {"TheTooltipsText",
         [&] {
             Event event(static_cast<Object*>(mapPanel), 555, &tooltip);
             panel->lock();
             mapPanel->handleSkinEvent(555, mapPanel, 0, 0, false, nullptr, &event);
             panel->unlock();
             EXPECT_EQ(0, tooltip.length());
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        plat::ContactsScript::reset();
        plat::MessageBoxScript::reset();
        const int made = static_cast<int>(dialogs.made.size());
        ASSERT_NO_FATAL_FAILURE(row.act());
        pump();
        EXPECT_EQ(nullptr, main()->getTopDlg());
        EXPECT_FALSE(main()->getMenu()->isVisible());
        EXPECT_EQ(made, static_cast<int>(dialogs.made.size()));
        EXPECT_TRUE(plat::MessageBoxScript::shown().empty());
        EXPECT_TRUE(plat::ContactsScript::requests().empty());
        EXPECT_FALSE(std::filesystem::exists(root.path() + "/outbox")) << "nothing sent";
        EXPECT_EQ(nullptr, main()->getServiceContext()->getRouteParams());
    }
}

// The e-mail with a picture of the map, opened over the served map and answered with a tap: sent, it goes to every
// message store with the picture as a JPEG file under "map.gif", which shows the map as the screen showed it (the
// lake's water where the lake lies) at the size asked; a refusing outbox shows the set-up question and a cancel
// sends nothing (the picture freed either way).
TEST_F(PeloxMCPanelFacesTest, MailWithTheMapCarriesAPictureOfTheShownMap)
{
    start(true);
    showServedMap(MapletPanel::MODE_LIVE);
    main()->getServiceContext()->setRouteAnswer(streetRoute());
    String text, from, to;
    ASSERT_TRUE(main()->routeText(text, from, to));
    const int w = canvas()->width, h = canvas()->height;
    const Rectangle area = mapPanel->canvasRect;
    std::unique_ptr<MapTransform> view(canvas()->getMapView());
    int lakeX = 0, lakeY = 0;
    view->mapToScreen(700, 550, 0, lakeX, lakeY);
    // Places of the picture, away from the widgets that lie over the map on the screen.
    struct Place {
        const char* name;
        int x, y;
    };
    const Place places[] = {{"lake", lakeX, lakeY}, {"middle", w / 2, h / 2}, {"left", 6, h / 2},
                            {"bottom right", w - 30, h - 8}};
    const uint32_t water = paintertest::layerColour(paintertest::WATER, 0);
    // The layers arrive from the service after the first draw, each in its own time: the screen is read once the
    // service has answered everything and two reads in a row agree.
    std::vector<uint32_t> shown, previous;
    ASSERT_TRUE(within5s([&] {
        previous.swap(shown);
        shown.clear();
        if (mapPanel->sessionHolder->getSession()->getPendingCount() != 0 || !settleCanvas())
            return false;
        show();
        for (const Place& p : places)
            shown.push_back(colourAt(area.x + p.x, area.y + p.y));
        return colourAt(area.x + lakeX, area.y + lakeY) == water && shown == previous;
    })) << "the screen shows the lake there";

    struct Row {
        const char* name;
        int code;
        bool refuse;
        size_t mails;
        const char16_t* box;
    };
    const Row rows[] = {
        {"sent", UICommand::EVENT_POSITIVE, false, 2, u"E-Mail has been sent."},
        {"refused", UICommand::EVENT_POSITIVE, true, 0, u"Unable to send the E-Mail!\nHas your E-Mail account been setup?"},
        {"cancelled", UICommand::EVENT_NEGATIVE, false, 0, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        plat::OutboxScript::refuseMail(row.refuse);
        plat::MessageBoxScript::reset();
        dialogs.mailCode = row.code;
        const size_t before = readOutbox(root.path(), "mail").size();
        panel->lock();
        main()->openSendEmailMapDlg(text, from, to, w, h);
        panel->unlock();
        ASSERT_EQ("SEND_EMAIL_DLG", topName());
        tap(main()->getTopDlg());
        EXPECT_EQ(nullptr, main()->getTopDlg()) << "the command closes its dialog";
        const std::vector<OutboxFile> sent = readOutbox(root.path(), "mail");
        ASSERT_EQ(before + row.mails, sent.size());
        const std::vector<plat::ShownMessageBox> boxes = plat::MessageBoxScript::shown();
        ASSERT_EQ(row.box ? 1u : 0u, boxes.size());
        if (row.box) {
            EXPECT_EQ(std::u16string(row.box), boxes[0].text);
        }
        if (row.mails == 0)
            continue;
        EXPECT_EQ("a@x.org", sent[before].value("To"));
        EXPECT_NE(std::string::npos, sent[before].body.find("3) Arrive")) << sent[before].body;
        ASSERT_EQ(1u, sent[before].attachments.size());
        const OutboxAttachment& attachment = sent[before].attachments[0];
        EXPECT_EQ("map.gif", attachment.fileName);
        EXPECT_EQ("image/jpeg", attachment.contentType);
        EXPECT_EQ("0x20000", attachment.status);
        const std::string& jpeg = attachment.data;
        const auto* bytes = reinterpret_cast<const uint8_t*>(jpeg.data());
        ASSERT_EQ(2, Image::sniffFormat(bytes, (int)jpeg.size())) << "a JPEG file";
        Exception* err = nullptr;
        std::unique_ptr<Image> picture(Image::createImage(bytes, (int)jpeg.size(), 0, err));
        delete err;
        ASSERT_NE(nullptr, picture);
        EXPECT_EQ(w, picture->getWidth());
        EXPECT_EQ(h, picture->getHeight());
        for (size_t i = 0; i < std::size(places); ++i) {
            const uint32_t got = (uint32_t)picture->getPixel(places[i].x, places[i].y);
            EXPECT_TRUE(near(got, shown[i], 12))
                << places[i].name << ": " << std::hex << got << " on the screen " << shown[i];
        }
        EXPECT_TRUE(near((uint32_t)picture->getPixel(lakeX, lakeY), water, 12)) << "the lake's water";
    }
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_MAINPANEL_MAILMAP_PNG", root.file("mail-map.png")));
}

// The main panel with a message box and the scripted tracking service, the radio in a cell it knows.
class PeloxMCPanelCellTest : public PeloxMCPanelFacesTest {
protected:
    PeloxMCPanelCellTest() { connectsAtStart = true; }
    void SetUp() override
    {
        PeloxMCPanelFacesTest::SetUp();
        extendSkin(std::string(PANEL_SKIN) + FACES_MENU + FACES_SKIN +
                   "C_MSGBOX=test.app,BoxDlg,#none,0,0,3\nR_MSGBOX=20,20,160,80\n");
        const std::string key = "HKEY_LOCAL_MACHINE\\Software\\Ostrel\\Tracking\t";
        root.write("registry.txt", key + "ServiceHost\t1\t127.0.0.1:" + std::to_string(tracker.port()) + "\n" + key +
                                       "NamespaceHost\t1\ttracker.test\n");
        plat::RadioScript::setServingCell(plat::CellTowerInfo{262, 1, 4711, 1001});
    }
    void TearDown() override
    {
        PeloxMCPanelFacesTest::TearDown();
        plat::RadioScript::reset();
    }
    // The service's answer: a place in degrees.
    void answer(double latitude, double longitude)
    {
        TrackerPeer::Tower tower;
        std::ostringstream lat, lon;
        lat << std::setprecision(12) << latitude;
        lon << std::setprecision(12) << longitude;
        tower.latitude = lat.str();
        tower.longitude = lon.str();
        tracker.setTower(tower);
    }

    // How many message boxes of key were shown.
    int shownBoxes(const char16_t* key)
    {
        return (int)std::count(dialogs.boxes.begin(), dialogs.boxes.end(), std::u16string(key));
    }

    TrackerPeer tracker{"http://tracker.test/Quorrel_WS"};
};

// Located by the cell tower, the map is centred on the service's answer (the served map's lake), 6000 m across,
// with the orange circle of 2000 m around it; a cell the service does not know shows "NOCELLTOWER" and leaves the
// map where it is.
TEST_F(PeloxMCPanelCellTest, TheCellTowersPositionCentresTheMapInsideItsCircle)
{
    start(true);
    showServedMap(MapletPanel::MODE_LIVE);
    VLKPMap* map = mapPanel->maplet->map;
    answer(map->yToWorld(550) / 60.0, map->xToWorld(700) / 60.0);
    panel->lock();
    main()->choosePositionSource(0);
    panel->unlock();
    ASSERT_TRUE(within5s([&] {
        pump();
        std::unique_ptr<MapTransform> view(canvas()->getMapView());
        return main()->isPositionCircleShown() && std::abs(view->centerX - 700) <= 1 &&
               std::abs(view->centerY - 550) <= 1;
    })) << logText();
    EXPECT_EQ(0, shownBoxes(u"NOCELLTOWER"));
    std::unique_ptr<MapTransform> view(canvas()->getMapView());
    const int w = canvas()->width, h = canvas()->height;
    int cx = 0, cy = 0;
    view->mapToScreen(700, 550, 0, cx, cy);
    // The metres the view shows across and down through the centre, as the map measures them.
    const auto metres = [&](int x0, int y0, int x1, int y1) {
        int ax = 0, ay = 0, bx = 0, by = 0;
        view->screenToMap(x0, y0, ax, ay);
        view->screenToMap(x1, y1, bx, by);
        return std::abs(map->getDistance(ax, ay, bx, by));
    };
    const double across = metres(0, cy, w, cy), down = metres(cx, 0, cx, h);
    EXPECT_GE(std::max(across, down), 5700.0) << across << " x " << down << " m";
    EXPECT_LE(std::min(across, down), 6300.0) << across << " x " << down << " m";

    const uint32_t water = paintertest::layerColour(paintertest::WATER, 0);
    const Rectangle area = mapPanel->canvasRect;
    ASSERT_TRUE(within5s([&] {
        canvas()->repaint(nullptr);
        show();
        return colourAt(area.x + cx, area.y + cy) == water;
    })) << "the lake in the middle";
    // The rim lies 2000 m right of the centre, give or take a step of the circle's longitude and the pen's width.
    const int radius = (int)(2000.0 * w / across);
    bool orange = false;
    for (int dx = -4; dx <= 4 && !orange; ++dx)
        orange = near(colourAt(area.x + cx + radius + dx, area.y + cy), 0xFF7D00, 8);
    EXPECT_TRUE(orange) << "the circle's rim " << radius << " pixels right of the centre";
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_MAINPANEL_CELL_PNG", root.file("cell-position.png")));

    answer(0.0, 0.0);
    plat::RadioScript::setServingCell(plat::CellTowerInfo{262, 1, 4711, 1002});
    panel->lock();
    main()->choosePositionSource(0);
    panel->unlock();
    ASSERT_TRUE(within5s([&] {
        pump();
        return shownBoxes(u"NOCELLTOWER") > 0;
    }));
    EXPECT_EQ(1, shownBoxes(u"NOCELLTOWER"));
    // The box is answered with a tap and goes.
    MWTComponent* box = main()->getTopDlg();
    ASSERT_NE(nullptr, box);
    tap(box);
    EXPECT_NE(box, main()->getTopDlg());
    std::unique_ptr<MapTransform> after(canvas()->getMapView());
    EXPECT_EQ(view->centerX, after->centerX) << "the map stays";
    EXPECT_EQ(2u, tracker.calls().size());
}

// The circle is drawn by the canvas's render thread while the UI thread shows a new cell position: the painter
// reads the circle whole, never a centre of one position with the rim or the flag of another.
TEST_F(PeloxMCPanelCellTest, TheCircleIsPaintedWhileANewPositionIsShown)
{
    start(true);
    showServedMap(MapletPanel::MODE_LIVE);
    VLKPMap* map = mapPanel->maplet->map;
    const double latitude = map->yToWorld(550), longitude = map->xToWorld(700);
    std::unique_ptr<MapTransform> view(canvas()->getMapView());
    std::unique_ptr<Image> image(Image::createImage(canvas()->width, canvas()->height, 24));
    std::atomic<bool> shown{false};
    // The render thread's part: the map panel's painter face, frame after frame until the positions are shown.
    std::thread renderer([&] {
        Graphics* g = image->getGraphics(nullptr);
        while (!shown.load())
            main()->paint(nullptr, 0, view.get(), g);
        delete g;
    });
    for (int i = 0; i < 200; ++i) {
        panel->lock();
        main()->showCellPosition(latitude + (i % 2) * 0.5, longitude + (i % 3) * 0.5);
        panel->unlock();
    }
    shown = true;
    renderer.join();
    EXPECT_TRUE(main()->isPositionCircleShown());
}

// A view of a map spanning the int range, one pixel a map unit and far from the position: the circle's centre lies
// a few pixels inside an end of the int range on the screen, its ring beyond it, some two billion pixels off the
// screen, and nothing of it is drawn.
TEST_F(PeloxMCPanelCellTest, ACircleAtTheEndsOfTheIntRangeStaysOffTheScreen)
{
    start(true);
    showServedMap(MapletPanel::MODE_LIVE);
    VLKPMap* map = mapPanel->maplet->map;
    const double latitude = map->yToWorld(550), longitude = map->xToWorld(700);
    panel->lock();
    main()->showCellPosition(latitude, longitude);
    panel->unlock();
    ASSERT_TRUE(main()->isPositionCircleShown());
    const int centreX = map->worldToX(longitude), centreY = map->worldToY(latitude);
    const int w = canvas()->width, h = canvas()->height;
    struct Row {
        const char* name;
        int x, y;
    } rows[] = {{"left of the screen", INT32_MIN + 2, h / 2},
                {"right of it, the rim past the highest int", INT32_MAX - 2, h / 2},
                {"above it", w / 2, INT32_MIN + 2},
                {"below it", w / 2, INT32_MAX - 2}};
    std::unique_ptr<Image> image(Image::createImage(w, h, 24));
    std::unique_ptr<Graphics> g(image->getGraphics(nullptr));
    g->clipRect(0, 0, w, h);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::unique_ptr<MapTransform> view(canvas()->getMapView());
        view->fixedShift = 13;
        view->fixedScaleX = view->fixedScaleY = 1 << 13;
        // The view's centre such that the circle's centre lands on (r.x, r.y), in the view's wrapping arithmetic.
        view->centerX = ViewMath::wrapSub(centreX, ViewMath::wrapSub(r.x, canvas()->focusX));
        view->centerY = ViewMath::wrapSub(centreY, ViewMath::wrapSub(r.y, canvas()->focusY));
        int sx = 0, sy = 0;
        view->mapToScreen(centreX, centreY, 0, sx, sy);
        ASSERT_EQ(r.x, sx);
        ASSERT_EQ(r.y, sy);
        g->setColor(Color(255, 255, 255, 255));
        g->fillRect(0, 0, w, h);
        main()->paint(nullptr, 0, view.get(), g.get());
        int orange = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                orange += near((uint32_t)image->getPixel(x, y), 0xFF7D00, 8);
        EXPECT_EQ(0, orange);
    }
}

// Without a route, or with one whose text is too short, nothing is composed for sending.
TEST_F(PeloxMCPanelFacesTest, NoRouteTextWithoutARoute)
{
    start(true);
    String text, from, to;
    EXPECT_FALSE(main()->routeText(text, from, to));
    EXPECT_EQ(0, text.length());
    main()->getServiceContext()->setRouteAnswer(streetRoute());
    String all, first, last;
    EXPECT_TRUE(main()->routeText(all, first, last));
    EXPECT_TRUE(first.equals(u"Mill Lane"));
    EXPECT_TRUE(last.equals(u"Harbour"));
}

// The route description opens in the result area with the panel's routing command as its owner; the result
// button then reopens the route list.
TEST_F(PeloxMCPanelFacesTest, RouteDescriptionOpensInTheResultArea)
{
    start(true);
    main()->getServiceContext()->setRouteAnswer(streetRoute());
    panel->lock();
    main()->updateToolbarState();
    panel->unlock();
    ASSERT_NO_FATAL_FAILURE(choose("RT_SHOW_DESCRIPTION"));
    MWTComponent* list = main()->getResultPanel()->findChild(String(u"RTRESULT"));
    ASSERT_NE(nullptr, list);
    EXPECT_TRUE(list->isVisible());
    panel->lock();
    UICommand* routing = main()->getCommand(MMCPanel::COMMAND_ROUTING);
    panel->unlock();
    EXPECT_NE(nullptr, dynamic_cast<UIRouting*>(routing));
    EXPECT_EQ(routing, static_cast<MCDialog*>(list)->ui);
    EXPECT_TRUE(main()->getResultListKind().equals(u"RTRESULTLIST"));
    EXPECT_EQ(nullptr, main()->getTopDlg()) << "a list in the result area is no dialog over the map";
}

// Clear route forgets the route and its two ends and closes the result area; the menu opens again from its key, its
// description entry greyed until the next route.
TEST_F(PeloxMCPanelFacesTest, ClearRouteForgetsTheRouteAndItsEndsAndClosesTheResultArea)
{
    start(true);
    showBlankMap();
    panel->lock();
    main()->setRouteStartFromMap();
    main()->setRouteDestFromMap();
    panel->unlock();
    main()->getServiceContext()->setRouteAnswer(streetRoute());
    // The result area open, as the route's description leaves it.
    panel->lock();
    main()->updateToolbarState();
    main()->showResultPanel(true);
    panel->unlock();
    pump();
    ASSERT_TRUE(main()->getResultPanel()->isVisible());
    auto* plan = dynamic_cast<RoutePlan*>(main()->getServiceContext()->getRouteParams());
    ASSERT_NE(nullptr, plan);
    ASSERT_TRUE(plan->startPosition && plan->destPosition);

    ASSERT_NO_FATAL_FAILURE(choose("RT_CLEAR_ROUTE"));
    pump();
    EXPECT_EQ(nullptr, main()->getServiceContext()->getRouteAnswer());
    plan = dynamic_cast<RoutePlan*>(main()->getServiceContext()->getRouteParams());
    EXPECT_FALSE(plan && (plan->startPosition || plan->destPosition));
    EXPECT_FALSE(main()->getResultPanel()->isVisible());
    plat::injectKey(MPenPanel::KEY_MENU, true);
    plat::injectKey(MPenPanel::KEY_MENU, false);
    pump();
    ASSERT_TRUE(main()->getMenu()->isVisible());
    EXPECT_TRUE(entry("RT_SHOW_DESCRIPTION")->isDisabled());
}

// A place chosen from a list after "start at" or "go to" becomes that end of the route, once; after a plain search
// nothing is pending.
TEST_F(PeloxMCPanelFacesTest, APendingRoutePointIsTakenFromTheCentredMapOnce)
{
    start(true);
    showBlankMap();
    struct Row {
        const char* key;
        int pending;
        bool start;
        bool destination;
    };
    const Row rows[] = {
        {"RT_START_ADDRESS", PeloxMCPanel::PENDING_START, true, false},
        {"RT_DEST_ADDRESS", PeloxMCPanel::PENDING_DESTINATION, false, true},
        {"GC_SEARCH_ADDRESS", PeloxMCPanel::PENDING_NONE, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        main()->getServiceContext()->setRouteParams(nullptr);
        ASSERT_NO_FATAL_FAILURE(choose(row.key));
        EXPECT_EQ(row.pending, main()->getPendingRoutePoint());
        // As the result list does after it centred the map on a chosen place.
        panel->lock();
        main()->updatePendingView();
        main()->updatePendingView();
        panel->unlock();
        EXPECT_EQ(PeloxMCPanel::PENDING_NONE, main()->getPendingRoutePoint());
        auto* plan = dynamic_cast<RoutePlan*>(main()->getServiceContext()->getRouteParams());
        EXPECT_EQ(row.start, plan && plan->startPosition);
        EXPECT_EQ(row.destination, plan && plan->destPosition);
        if (!plan || !(plan->startPosition || plan->destPosition))
            continue;
        // The place is the map's centre.
        NamedPosition* p = row.start ? plan->startPosition : plan->destPosition;
        const Point c = centre();
        VLKPMap* map = mapPanel->maplet->map;
        EXPECT_NEAR(map->xToWorld(c.x) / 60.0, p->longitude, 1e-6);
        EXPECT_NEAR(map->yToWorld(c.y) / 60.0, p->latitude, 1e-6);
    }
}

// The user's bookmarks come from their file at start; one added joins them in name order and the file is written
// again, for the user only.
TEST_F(PeloxMCPanelFacesTest, BookmarksAreReadAtStartAndSavedWhenOneIsAdded)
{
    {
        BookmarkManager before;
        before.insertSorted(new MMCBookmarks(String(u"Zoo"), 1.0, 2.0, 0, 0, 0, 0));
        before.insertSorted(new MMCBookmarks(String(u"Bay"), 3.0, 4.0, 0, 0, 0, 0));
        Exception* err = nullptr;
        before.save(String(PeloxMCPanel::BOOKMARK_FILE), true, err);
        ASSERT_EQ(nullptr, err);
    }
    start(true);
    ASSERT_EQ(2, main()->getBookmarks()->size());
    panel->lock();
    main()->addBookmark(new MMCBookmarks(String(u"Mill"), 5.0, 6.0, 0, 0, 0, 0));
    panel->unlock();

    BookmarkManager after;
    Exception* err = nullptr;
    after.load(String(PeloxMCPanel::BOOKMARK_FILE), true, err);
    ASSERT_EQ(nullptr, err);
    std::vector<std::u16string> names;
    for (int i = 0; i < after.size(); ++i)
        names.push_back(after.elementAt(i)->name.c_str());
    EXPECT_EQ((std::vector<std::u16string>{u"Bay", u"Mill", u"Zoo"}), names);
    struct stat st {};
    ASSERT_EQ(0, ::stat(root.file("user/Ostrel_bm.bm3").c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777u);
}

// The search results open in the result area with the row asked for (the first for -1) and close again with 0.
TEST_F(PeloxMCPanelFacesTest, SearchResultsOpenInTheResultAreaWithTheRowAskedFor)
{
    start(true);
    showBlankMap();
    VLKPMap* map = mapPanel->maplet->map;
    const double x1 = map->xToWorld(1000), y1 = map->yToWorld(1200);
    const double x2 = map->xToWorld(3000), y2 = map->yToWorld(2500);
    main()->getServiceContext()->setResultList(places({{x1, y1}, {x2, y2}}));
    ASSERT_NO_FATAL_FAILURE(choose("GC_SHOW_RESULTS"));
    auto* list = dynamic_cast<MPenGC2ResultPanel*>(main()->getResultPanel()->findChild(String(u"GC2RESULT")));
    ASSERT_NE(nullptr, list);
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(main()->getResultListKind().equals(u"GCRESULTLIST"));
    panel->lock();
    UICommand* search = main()->getCommand(MMCPanel::COMMAND_GEOCODING);
    panel->unlock();
    EXPECT_EQ(search, list->ui);
    ASSERT_EQ(2, list->getTable()->getRowCount());
    EXPECT_EQ(0, list->getTable()->getSelected());

    panel->lock();
    main()->showGeocodingResults(1, 1);
    panel->unlock();
    EXPECT_EQ(1, list->getTable()->getSelected());
    panel->lock();
    main()->showGeocodingResults(0, -1);
    panel->unlock();
    EXPECT_FALSE(list->isVisible());
}

// Forgetting the search's results closes their list and the result area and drops them: shown again, the list
// is empty.
TEST_F(PeloxMCPanelFacesTest, ForgottenSearchResultsCloseAndAreGone)
{
    start(true);
    showBlankMap();
    VLKPMap* map = mapPanel->maplet->map;
    main()->getServiceContext()->setResultList(places({{map->xToWorld(1000), map->yToWorld(1200)}}));
    ASSERT_NO_FATAL_FAILURE(choose("GC_SHOW_RESULTS"));
    auto* list = dynamic_cast<MPenGC2ResultPanel*>(main()->getResultPanel()->findChild(String(u"GC2RESULT")));
    ASSERT_NE(nullptr, list);
    ASSERT_TRUE(list->isVisible());
    // This skin's result area is a plain panel, which no list shows by itself.
    panel->lock();
    main()->showResultPanel(true);
    panel->unlock();

    ASSERT_NO_FATAL_FAILURE(chooseOverList("GC_SEARCH_CLEAR"));
    EXPECT_FALSE(list->isVisible());
    EXPECT_FALSE(main()->getResultPanel()->isVisible());
    EXPECT_EQ(nullptr, main()->getServiceContext()->getResultList());
    EXPECT_TRUE(main()->getResultListKind().equals(u"GCRESULTLIST"));

    ASSERT_NO_FATAL_FAILURE(choose("GC_SHOW_RESULTS"));
    list = dynamic_cast<MPenGC2ResultPanel*>(main()->getResultPanel()->findChild(String(u"GC2RESULT")));
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(0, list->getTable()->getRowCount());
}

// What the address search found opens in the result area as the list of the search's own command: no dialog over
// the map.
TEST_F(PeloxMCPanelFacesTest, FoundPlacesOpenInTheResultAreaAsTheSearchsList)
{
    start(true);
    showBlankMap();
    VLKPMap* map = mapPanel->maplet->map;
    GeocodeResultList* found = places({{map->xToWorld(1000), map->yToWorld(1200)}});
    panel->lock();
    auto* search = dynamic_cast<UIGeomatching*>(main()->getCommand(MMCPanel::COMMAND_GEOCODING));
    panel->unlock();
    ASSERT_NE(nullptr, search);
    // The search's answer arrives.
    search->postProcess(UIRequestCommand::KIND_ENTER, UIGeomatching::STATE_RESULTS, reinterpret_cast<MWORD>(found),
                        0, 0);
    pump();
    EXPECT_EQ(UIGeomatching::STATE_RESULTS, search->getState());
    auto* list = dynamic_cast<MPenGC2ResultPanel*>(main()->getResultPanel()->findChild(String(u"GC2RESULT")));
    ASSERT_NE(nullptr, list);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(search, list->ui);
    EXPECT_EQ(nullptr, main()->getTopDlg()) << "no dialog over the map";
    EXPECT_TRUE(main()->getResultListKind().equals(u"GCRESULTLIST"));
    EXPECT_EQ(1, list->getTable()->getRowCount());
}

// "APP_POIS" opens the groups' dialog with its command and the panel's dynamic-map manager, the stored choice
// checked; its Cancel stores the choice and closes it.
TEST_F(PeloxMCPanelFacesTest, PoiGroupsOpenWithTheStoredChoice)
{
    start(true);
    client->config.setHideLayers(String(u",Fuel"));
    ASSERT_NO_FATAL_FAILURE(choose("APP_POIS"));
    ASSERT_EQ("POIGROUPDLG", topName());
    auto* dlg = static_cast<MPenPoiGroupDlg*>(main()->getTopDlg());
    EXPECT_NE(nullptr, dynamic_cast<UIPoiGroups*>(dlg->ui));
    EXPECT_EQ(main()->getDMapManager(), dlg->dmapManager);
    PoiGroupList* groups = dlg->getGroups();
    ASSERT_NE(nullptr, groups);
    ASSERT_EQ(2, groups->size());
    EXPECT_TRUE(groups->groupAt(0)->shown);
    EXPECT_FALSE(groups->groupAt(1)->shown);

    tap(dlg->findChild(String(u"BTN_CANCEL")));
    EXPECT_EQ(nullptr, main()->getTopDlg());
    String* hidden = client->config.getHideLayers();
    ASSERT_NE(nullptr, hidden);
    EXPECT_TRUE(hidden->equals(u",Fuel"));
}

// On the screen the groups' dialog lies over the map: the shown group's box blue, the hidden one's white, the
// selected row's name cyan.
TEST_F(PeloxMCPanelFacesTest, PoiGroupsDialogOnTheScreen)
{
    start(true);
    client->config.setHideLayers(String(u",Fuel"));
    ASSERT_NO_FATAL_FAILURE(choose("APP_POIS"));
    auto* dlg = dynamic_cast<MPenPoiGroupDlg*>(main()->getTopDlg());
    ASSERT_NE(nullptr, dlg);
    ASSERT_NE(nullptr, dlg->table);
    show();
    constexpr uint32_t WHITE = 0xFFFFFF, BLUE = 0x0000FF, CYAN = 0x00FFFF;
    // Rows 20 high from the table's body; the check box 0..13, the name from 14.
    int bodyX = dlg->table->body->bounds.x, bodyY = dlg->table->body->bounds.y;
    for (MWTComponent* p = dlg->table; p && p != mapPanel; p = p->parent) {
        bodyX += p->bounds.x;
        bodyY += p->bounds.y;
    }
    EXPECT_EQ(BLUE, colourAt(bodyX + 7, bodyY + 10)) << "Food shown";
    EXPECT_EQ(WHITE, colourAt(bodyX + 7, bodyY + 30)) << "Fuel hidden";
    EXPECT_EQ(CYAN, colourAt(bodyX + 100, bodyY + 10)) << "the selected row's name";
    EXPECT_EQ(WHITE, colourAt(bodyX + 100, bodyY + 30)) << "the other row's name";
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_MAINPANEL_POIGROUPS_PNG", root.file("poigroups.png")));
    tap(dlg->findChild(String(u"BTN_CANCEL")));
    EXPECT_EQ(nullptr, main()->getTopDlg());
}

// An opened session switches the groups the user hid off again: the groups are read from the dialog's list with
// the stored choice.
TEST_F(PeloxMCPanelFacesTest, AnOpenedSessionAppliesTheStoredGroups)
{
    start(true);
    client->config.setHideLayers(String(u",Food"));
    panel->lock();
    main()->sessionOpened(true);
    auto* dlg = dynamic_cast<MPenPoiGroupDlg*>(main()->findCreatedChild(String(u"POIGROUPDLG"), false));
    panel->unlock();
    ASSERT_NE(nullptr, dlg);
    EXPECT_FALSE(dlg->isVisible()) << "the dialog itself does not open";
    PoiGroupList* groups = dlg->getGroups();
    ASSERT_EQ(2, groups->size());
    EXPECT_FALSE(groups->groupAt(0)->shown);
    EXPECT_TRUE(groups->groupAt(1)->shown);
}

// HOME shows the whole open map around its middle.
TEST_F(PeloxMCPanelTest, HomeShowsTheWholeMap)
{
    start(true);
    showBlankMap();
    MapTransform* view = canvas()->getMapView();
    view->setZoomPercent(60.0);
    view->setCenter(100, 100);
    showView(view);
    VLKPMap* map = mapPanel->maplet->map;
    const Point middle(map->rasterWidth / 2, map->rasterHeight / 2);
    ASSERT_FALSE(middle == centre());
    tap(toolbarButton("HOME"));
    EXPECT_EQ(middle, centre());
    MapTransform* shown = canvas()->getMapView();
    EXPECT_EQ(0.0, shown->getZoomPercent());
    delete shown;
}

// A zoom slider held zooms the map step by step until the stylus comes up on it or leaves it.
TEST_F(PeloxMCPanelTest, ZoomSlidersZoomWhileHeld)
{
    extendSkin(std::string(mainpanel::PANEL_SKIN) + mainpanel::MAIN_MENU +
               "C_KEYHANDLER=com.tarnwell.peloxmc,MMCKeyHandler,#none,0,0,1\nR_KEYHANDLER=0,0,1,1\n"
               "ZOOMSPEED=10,2000,0.01\n"
               "C_SLIDER_ZOOMIN=mwt,Button,#none,0,0,3\nR_SLIDER_ZOOMIN=160,40,30,30\n"
               "C_SLIDER_ZOOMOUT=mwt,Button,#none,0,0,3\nR_SLIDER_ZOOMOUT=160,80,30,30\n");
    start(true);
    showBlankMap();
    MapTransform* view = canvas()->getMapView();
    view->setZoomPercent(50.0);
    showView(view);
    MMCKeyHandler* keys = main()->getKeyHandler();
    ASSERT_NE(nullptr, keys);
    auto zoom = [&] {
        pump();
        std::unique_ptr<MapTransform> shown(canvas()->getMapView());
        return shown->getZoomPercent();
    };
    struct Row {
        const char* name;
        const char* slider;
        bool leaves;
        int sense;
    };
    const Row rows[] = {{"InReleasedOnIt", "SLIDER_ZOOMIN", false, 1},
                        {"OutReleasedOnIt", "SLIDER_ZOOMOUT", false, -1},
                        {"InDraggedOff", "SLIDER_ZOOMIN", true, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        panel->lock();
        MWTComponent* slider = mapPanel->findCreatedChild(String(row.slider), true);
        if (slider)
            slider->setVisible(true);
        panel->unlock();
        ASSERT_NE(nullptr, slider);
        const int x = slider->bounds.x + slider->bounds.width / 2, y = slider->bounds.y + slider->bounds.height / 2;
        const double before = zoom();
        stylus(plat::InputEvent::STYLUS_DOWN, x, y);
        EXPECT_EQ(MMCKeyHandler::MOTION_ZOOM, keys->getMotion());
        // The map zooms on the test clock's steps while the slider is held.
        EXPECT_TRUE(within5s([&] {
            plat::TestClock::advance(40);
            return row.sense * (zoom() - before) > 0;
        })) << before << " -> " << zoom();
        if (row.leaves) {
            stylus(plat::InputEvent::STYLUS_MOVE, 20, 20);
            stylus(plat::InputEvent::STYLUS_UP, 20, 20);
        } else {
            stylus(plat::InputEvent::STYLUS_UP, x, y);
        }
        EXPECT_EQ(MMCKeyHandler::MOTION_NONE, keys->getMotion()) << "stopped";
    }
}

// The open menu goes away with the right soft key or with Escape, choosing nothing, and the keys are the map's again.
TEST_F(PeloxMCPanelTest, TheRightSoftKeyAndEscapeCloseTheOpenMenu)
{
    start(true);
    const struct {
        const char* name;
        int virtualKey;
    } keys[] = {{"F2", 0x71}, {"Escape", 0x1B}};
    for (const auto& k : keys) {
        plat::injectKey(MPenPanel::KEY_MENU, true);
        plat::injectKey(MPenPanel::KEY_MENU, false);
        pump();
        ASSERT_TRUE(main()->getMenu()->isVisible()) << k.name;
        plat::injectKey(k.virtualKey, true);
        plat::injectKey(k.virtualKey, false);
        pump();
        EXPECT_FALSE(main()->getMenu()->isVisible()) << k.name;
        EXPECT_EQ(static_cast<MWTComponent*>(mapPanel), panel->focusOwner) << k.name << ": the keys go to the map";
        EXPECT_EQ(nullptr, main()->getTopDlg()) << k.name << ": nothing was chosen";
    }
}

// The menu's searches nearby, my places, the settings and the exit, with stand-ins for the search inputs, the list of
// my places and the message boxes, and the real settings dialog with its distance units alone.
const char* const SCREENS_MENU =
    "MAIN=Nearby,!POI_SEARCH_NEIGHBORHOOD|In town,!POI_SEARCH_CITY|"
    "Near my place,!POI_SEARCH_BOOKMARK|In view,!POI_SEARCH_MAP|My places,!BM_SHOW_BOOKMARKS|"
    "Settings,!APP_SETTING|Help,!APP_HELP|About,!APP_ABOUT|Exit,!APP_EXIT\n";

const char* const SCREENS_SKIN =
    "C_PSINPUT=test.app,CancelDlg,#none,0,0,3\nR_PSINPUT=10,10,180,100\n"
    "C_PSINPUT_CITY=test.app,CancelDlg,#none,0,0,3\nR_PSINPUT_CITY=10,10,180,100\n"
    "C_BMLIST=test.app,StartDlg,#none,0,0,3\nR_BMLIST=0,0,200,24\n"
    "C_MSGBOX=test.app,BoxDlg,#none,0,0,3\nR_MSGBOX=20,20,160,80\n"
    "C_SETTINGS_DLG=com.tarnwell.peloxmc,SettingsDlg,settings,0,0,3\nR_SETTINGS_DLG=0,0,200,160\n"
    "C_INFO_DLG=com.tarnwell.peloxmc,MPenInfoDlg,about,0,0,3\nR_INFO_DLG=10,10,180,140\n"
    "C_HELP_DLG=com.tarnwell.peloxmc,MPenHelpDlg,help,0,0,3\nR_HELP_DLG=10,10,180,140\n";

// The About page: the message of the page "pro" and the version.
const char* const ABOUT_SKIN = "IMAGE=none\nF_FONT=DejaVu Sans,0,12\nT_ABOUT_pro=Pro\n"
                               "C_LBL_MSG=mwt,Label,#none,0,0,1\nR_LBL_MSG=4,4,-1,-1\nLBL_MSG_ARGS=Welcome,0,0\n"
                               "C_LBL_VERSION=mwt,Label,#none,0,0,1\nR_LBL_VERSION=4,30,-1,-1\n";

// The help: its text in a scroll pane and OK.
const char* const HELP_SKIN = "IMAGE=none\nF_FONT=DejaVu Sans,0,12\nT_LABEL_TEXT=Tap the map\n"
                              "C_SCROLLPANE=mwt,ScrollPane,#none,0,0,1\nR_SCROLLPANE=4,4,172,96\n"
                              "SCROLLPANE_ARGS=none,none,n,LABEL\n"
                              "C_LABEL=com.tarnwell.peloxmc,MPenHelpDlgLabel,#none,0,0,1\nR_LABEL=0,0,-1,-1\n"
                              "C_BTN_OK=mwt,Button,#none,0,0,1\nR_BTN_OK=10,110,60,20\n"
                              "PRESHOW=SCROLLPANE,BTN_OK\n";

// The distance units' box (its pop-up rows 20 high below it), OK and Cancel.
const char* const UNITS_DIALOG_SKIN =
    "IMAGE=none\nR_BGCOL=0,255,255,255\nR_FGCOL=0,0,0,0\nF_FONT=DejaVu Sans,0,12\n"
    "C_POP=mwt,List,#none,0,0,3\nR_POP=0,0,0,0\nPOP_ARGS=PBODY,none,none,none,none,none,none\n"
    "POP_LIST_ARGS=CELL,CELL,none,20\nC_PBODY=mwt,TablePanel,#none,5,5,1\nR_PBODY=0,0,0,0\n"
    "C_CELL=mwt,LIButton,#none,0,0,2\nR_CELL=0,0,0,0\nCELL_ARGS=none,none,row\nCELL_LIPOS=0,0,0,0,0,0,2,2,0,0\n"
    "C_FIELD=mwt,LIButton,#none,0,0,1\nR_FIELD=0,0,180,20\nFIELD_ARGS=none,none,x\n"
    "FIELD_LIPOS=0,1,2,0,0,1,22,0,0,0\n"
    "C_CBX_SCALE=mwt,ComboBox,#none,0,0,1\nR_CBX_SCALE=10,10,180,20\nCBX_SCALE_ARGS=FIELD,FIELD,none,POP,0,-4\n"
    "T_SCALE_UNITS=meters|miles\nT_SCALE_ITEMS=Metric|Imperial\n"
    "C_BTN_OK=mwt,Button,#none,0,0,1\nR_BTN_OK=10,130,60,20\n"
    "C_BTN_CANCEL=mwt,Button,#none,0,0,1\nR_BTN_CANCEL=100,130,60,20\n"
    "PRESHOW=CBX_SCALE,BTN_OK,BTN_CANCEL\n";

class PeloxMCPanelScreensTest : public PeloxMCPanelFacesTest {
protected:
    PeloxMCPanelScreensTest() { connectsAtStart = true; }
    void SetUp() override
    {
        PeloxMCPanelFacesTest::SetUp();
        extendSkin(std::string(PANEL_SKIN) + SCREENS_MENU + SCREENS_SKIN);
        root.write("app/skins/test/settings.prop", UNITS_DIALOG_SKIN);
        root.write("app/skins/test/about.prop", ABOUT_SKIN);
        root.write("app/skins/test/help.prop", HELP_SKIN);
    }
    // A tap at (x, y) inside w.
    void tapAt(MWTComponent* w, int x, int y)
    {
        for (MWTComponent* p = w; p && p != mapPanel; p = p->parent) {
            x += p->bounds.x;
            y += p->bounds.y;
        }
        stylus(plat::InputEvent::STYLUS_DOWN, x, y);
        stylus(plat::InputEvent::STYLUS_UP, x, y);
    }
    // Started with the terms accepted on a blank map, the question whether to connect answered with no.
    void startOffline()
    {
        start(true);
        showBlankMap();
        ASSERT_EQ(u"CONNECT", lastBox());
        tap(main()->getTopDlg());
        ASSERT_EQ(nullptr, main()->getTopDlg());
        dialogs.boxes.clear();
        // The map command component then opens the settings' traffic map beside the blank one on the trigger's
        // thread; the test goes on once it has.
        ASSERT_TRUE(within5s([&] {
            pump();
            panel->lock();
            const size_t maps = canvas()->mapEntries.size();
            panel->unlock();
            return maps > 1;
        }));
    }
    // The key of the last message box shown, or "".
    std::u16string lastBox() { return dialogs.boxes.empty() ? std::u16string() : dialogs.boxes.back(); }
};

// Each search nearby opens the input of its kind (the one near my place says first that there is none without
// them); a cancelled input closes again.
TEST_F(PeloxMCPanelScreensTest, SearchesNearbyOpenTheInputOfTheirKind)
{
    ASSERT_NO_FATAL_FAILURE(startOffline());
    struct Row {
        const char* key;
        int kind;
        const char* dialog;
        // The message box shown instead of the input, or null.
        const char16_t* box;
    };
    const Row rows[] = {
        {"POI_SEARCH_NEIGHBORHOOD", PSInputPanel::KIND_NEIGHBOURHOOD, "PSINPUT", nullptr},
        {"POI_SEARCH_CITY", PSInputPanel::KIND_CITY, "PSINPUT_CITY", nullptr},
        {"POI_SEARCH_MAP", PSInputPanel::KIND_MAP_WINDOW, "PSINPUT", nullptr},
        {"POI_SEARCH_BOOKMARK", PSInputPanel::KIND_BOOKMARK, "MSGBOX", u"NO_BM_DEFINED"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        dialogs.boxes.clear();
        ASSERT_NO_FATAL_FAILURE(choose(row.key));
        ASSERT_EQ(row.dialog, topName());
        panel->lock();
        auto* search = dynamic_cast<UIProximitySearch*>(main()->getCommand(MMCPanel::COMMAND_PROXIMITY));
        panel->unlock();
        ASSERT_NE(nullptr, search);
        EXPECT_EQ(row.kind, search->getKind());
        EXPECT_EQ(row.box ? std::u16string(row.box) : std::u16string(), lastBox());
        tap(main()->getTopDlg());
        EXPECT_EQ(nullptr, main()->getTopDlg());
    }
}

// My places: without any, the message that there are none; with one, their list in the result area.
TEST_F(PeloxMCPanelScreensTest, MyPlacesShowTheListOrSayThereIsNone)
{
    ASSERT_NO_FATAL_FAILURE(startOffline());
    ASSERT_NO_FATAL_FAILURE(choose("BM_SHOW_BOOKMARKS"));
    ASSERT_EQ("MSGBOX", topName());
    EXPECT_EQ(u"NO_BM_DEFINED", lastBox());
    tap(main()->getTopDlg());
    EXPECT_EQ(nullptr, main()->getTopDlg());

    panel->lock();
    main()->addBookmark(new MMCBookmarks(String(u"Mill"), 5.0, 6.0, 0, 0, 0, 0));
    panel->unlock();
    ASSERT_NO_FATAL_FAILURE(choose("BM_SHOW_BOOKMARKS"));
    MWTComponent* list = main()->getResultPanel()->findChild(String(u"BMLIST"));
    ASSERT_NE(nullptr, list);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(nullptr, main()->getTopDlg()) << "the list is no dialog over the map";
}

// The settings chosen from the menu: the distance unit picked and kept with OK switches the map's distances and is
// stored; Cancel keeps both.
TEST_F(PeloxMCPanelScreensTest, TheSettingsDistanceUnitSwitchesTheMapsDistances)
{
    ASSERT_NO_FATAL_FAILURE(startOffline());
    // The stored language and map are those the client runs with: no restart is asked for.
    setParameter(u"lang", u"EN");
    setParameter(u"mapregion", u"demo");
    client->config.setLang(String(u"EN"));
    client->config.setMapRegion(String(u"demo"));
    Maplet* maplet = mapPanel->maplet;
    ASSERT_TRUE(maplet->isMetricDisplay());
    struct Row {
        const char* name;
        int item;
        const char* button;
        bool metric;
        int unit;
    };
    const Row rows[] = {
        {"imperial kept", 1, "BTN_OK", false, 2},
        {"metric cancelled", 0, "BTN_CANCEL", false, 2},
        {"metric kept", 0, "BTN_OK", true, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(choose("APP_SETTING"));
        ASSERT_EQ("SETTINGS_DLG", topName());
        auto* dialog = dynamic_cast<SettingsDlg*>(main()->getTopDlg());
        ASSERT_NE(nullptr, dialog);
        EXPECT_NE(nullptr, dynamic_cast<UISettings*>(dialog->ui));
        ASSERT_NE(nullptr, dialog->scaleBox);
        // The box opens its pop-up below itself, where the item is tapped.
        ComboBox* box = dialog->scaleBox;
        tapAt(box, box->bounds.width / 2, box->bounds.height / 2);
        tapAt(box, box->bounds.width / 2, box->bounds.height + row.item * 20 + 10);
        tap(dialog->findChild(String(row.button)));
        EXPECT_EQ(nullptr, main()->getTopDlg());
        EXPECT_EQ(row.metric, maplet->isMetricDisplay());
        EXPECT_EQ(row.unit, client->config.getScaleUnit());
    }
}

// About from the menu: the page named by the start parameter "logo" (none without it) with the client's version,
// left open by the release that chose it and closed by a tap.
TEST_F(PeloxMCPanelScreensTest, AboutShowsThePageOfTheLogoParameterUntilATap)
{
    ASSERT_NO_FATAL_FAILURE(startOffline());
    struct Row {
        const char16_t* logo;
        const char16_t* message;
    };
    for (const Row& row : {Row{nullptr, u"Welcome"}, Row{u"pro", u"Pro"}}) {
        SCOPED_TRACE(row.logo ? "logo pro" : "no logo");
        if (row.logo)
            setParameter(u"logo", row.logo);
        ASSERT_NO_FATAL_FAILURE(choose("APP_ABOUT"));
        ASSERT_EQ("INFO_DLG", topName());
        auto* page = dynamic_cast<MPenInfoDlg*>(main()->getTopDlg());
        ASSERT_NE(nullptr, page);
        EXPECT_NE(nullptr, dynamic_cast<UIShowDialog*>(page->ui));
        EXPECT_EQ(std::u16string(row.logo ? row.logo : u""), page->getSuffix().c_str());
        auto* message = dynamic_cast<Label*>(page->findChild(String(u"LBL_MSG")));
        auto* version = dynamic_cast<Label*>(page->findChild(String(u"LBL_VERSION")));
        ASSERT_NE(nullptr, message);
        ASSERT_NE(nullptr, version);
        EXPECT_EQ(std::u16string(row.message), message->lineAt(0).c_str());
        EXPECT_EQ(u"Version: 1.2.0.0", std::u16string(version->lineAt(0).c_str()));
        tap(page);
        EXPECT_EQ(nullptr, main()->getTopDlg());
    }
}

// Help from the menu shows the help text; its OK closes it.
TEST_F(PeloxMCPanelScreensTest, HelpShowsTheHelpTextUntilOk)
{
    ASSERT_NO_FATAL_FAILURE(startOffline());
    ASSERT_NO_FATAL_FAILURE(choose("APP_HELP"));
    ASSERT_EQ("HELP_DLG", topName());
    auto* help = dynamic_cast<MPenHelpDlg*>(main()->getTopDlg());
    ASSERT_NE(nullptr, help);
    ASSERT_NE(nullptr, help->label);
    EXPECT_EQ(u"Tap the map", std::u16string(help->label->lineAt(0).c_str()));
    ASSERT_NE(nullptr, help->okButton);
    tap(help->okButton);
    EXPECT_EQ(nullptr, main()->getTopDlg());
}

// Exit asks first: No leaves the client as it was, Yes shows the closing notice, whose answer ends the client.
TEST_F(PeloxMCPanelScreensTest, ExitAsksBeforeTheClientCloses)
{
    ASSERT_NO_FATAL_FAILURE(startOffline());
    dialogs.boxCode = UICommand::EVENT_NEGATIVE;
    ASSERT_NO_FATAL_FAILURE(choose("APP_EXIT"));
    ASSERT_EQ("MSGBOX", topName());
    EXPECT_EQ(u"SHUTDOWN_CONFIRM", lastBox());
    tap(main()->getTopDlg());
    EXPECT_EQ(nullptr, main()->getTopDlg());
    EXPECT_EQ(1u, dialogs.boxes.size()) << "no closing notice";

    dialogs.boxCode = UICommand::EVENT_POSITIVE;
    ASSERT_NO_FATAL_FAILURE(choose("APP_EXIT"));
    EXPECT_EQ(u"SHUTDOWN_CONFIRM", lastBox());
    tap(main()->getTopDlg());
    ASSERT_EQ("MSGBOX", topName());
    EXPECT_EQ(u"SHUTDOWN", lastBox());
    tap(main()->getTopDlg());
    EXPECT_EQ(nullptr, main()->getTopDlg());
    EXPECT_FALSE(app->frame->isVisible()) << "the client's window is gone";
}

// The menu's route points from the map, the bookmarks as route ends, keeping and removing a place, the 3-D view and
// the data counter; the bookmarks' real list, a stand-in for the name of a new place that cancels with a tap, and
// the data counter on the status column.
const char* const COMMANDS_MENU =
    "MAIN=From here,!RT_SET_START|To here,!RT_SET_DEST|Via here,!RT_SET_VIA|From a place,!RT_START_SHOW_BOOKMARKS|"
    "To a place,!RT_DEST_SHOW_BOOKMARKS|Keep,!BM_STORE_LOCATION|Remove,!BM_REMOVE_LOCATION|3D,!SHOW_M3D|"
    "Counter,!DATACOUNTER_TOGGLE|Along the route,!POI_SEARCH_CORRIDOR\n";

const char* const COMMANDS_SKIN = "C_MSGBOX=test.app,BoxDlg,#none,0,0,3\nR_MSGBOX=20,20,160,80\n"
                                  "C_BMLIST=com.tarnwell.peloxmc,MPenBookMarkDlg,bmlist,0,0,3\nR_BMLIST=0,0,200,70\n"
                                  "C_BMPOSITION=test.app,CancelDlg,#none,0,0,3\nR_BMPOSITION=10,10,180,100\n"
                                  "TRAFFICVOLUME_ENABLED=1\n";

class PeloxMCPanelCommandsTest : public PeloxMCPanelScreensTest {
protected:
    void SetUp() override
    {
        PeloxMCPanelScreensTest::SetUp();
        extendSkin(std::string(PANEL_SKIN) + COMMANDS_MENU + COMMANDS_SKIN);
        root.write("app/skins/test/bmlist.prop", RESULT_LIST_SKIN);
        // The data counter joins the status column, which is there before the panel.
        status = std::make_unique<StatusPainter>();
    }
    void TearDown() override
    {
        pump();
        closePanel();
        status.reset();
        PeloxMCPanelScreensTest::TearDown();
    }
    RoutePlan* plan() { return dynamic_cast<RoutePlan*>(main()->getServiceContext()->getRouteParams()); }
    // The bookmarks' list while it shows, else null.
    MWTComponent* shownList()
    {
        MWTComponent* list = main()->getResultPanel()->findChild(String(u"BMLIST"));
        return list && list->isVisible() ? list : nullptr;
    }
    // An entry of the menu: what the test readies, the entry chosen, and its effect.
    struct CommandRow {
        const char* name;
        const char* key;
        std::function<void()> before;
        std::function<void()> expect;
    };
    // Each row's entry chosen in turn; its effect is read once it was chosen.
    void play(const std::vector<CommandRow>& rows)
    {
        for (const CommandRow& row : rows) {
            SCOPED_TRACE(row.name);
            row.before();
            ASSERT_NO_FATAL_FAILURE(chooseOverList(row.key));
            pump();
            row.expect();
        }
    }
    std::unique_ptr<StatusPainter> status;
};

// Each entry, chosen from the menu in turn, has its effect; a row's effect is read once the entry was chosen.
TEST_F(PeloxMCPanelCommandsTest, EachEntryHasItsEffect)
{
    ASSERT_NO_FATAL_FAILURE(startOffline());
    panel->lock();
    main()->addBookmark(new MMCBookmarks(String(u"Bay"), 3.0, 4.0, 0, 0, 0, 0));
    main()->addBookmark(new MMCBookmarks(String(u"Mill"), 5.0, 6.0, 0, 0, 0, 0));
    panel->unlock();
    TrafficVolumeItem* counter = main()->getTrafficVolumeItem();
    ASSERT_NE(nullptr, counter);
    const bool counting = counter->isEnabled();
    bool was3D = false;
    auto nothing = [] {};
    auto noPlan = [&] { main()->getServiceContext()->setRouteParams(nullptr); };
    const std::vector<CommandRow> rows = {
        {"StartFromTheMap", "RT_SET_START", noPlan,
         [&] {
             ASSERT_NE(nullptr, plan());
             EXPECT_NE(nullptr, plan()->startPosition);
             EXPECT_EQ(nullptr, plan()->destPosition);
         }},
        {"DestinationFromTheMap", "RT_SET_DEST", noPlan,
         [&] {
             ASSERT_NE(nullptr, plan());
             EXPECT_EQ(nullptr, plan()->startPosition);
             EXPECT_NE(nullptr, plan()->destPosition);
         }},
        {"ViaPointFromTheMap", "RT_SET_VIA", noPlan,
         [&] {
             ASSERT_NE(nullptr, plan());
             EXPECT_EQ(1, plan()->viaPoints.size());
         }},
        {"StartFromAPlace", "RT_START_SHOW_BOOKMARKS", nothing,
         [&] {
             EXPECT_EQ(PeloxMCPanel::PENDING_START, main()->getPendingRoutePoint());
             EXPECT_NE(nullptr, shownList());
         }},
        {"DestinationFromAPlace", "RT_DEST_SHOW_BOOKMARKS", nothing,
         [&] {
             EXPECT_EQ(PeloxMCPanel::PENDING_DESTINATION, main()->getPendingRoutePoint());
             EXPECT_NE(nullptr, shownList());
         }},
        {"RemoveTheShownListsFirstPlace", "BM_REMOVE_LOCATION", [&] { ASSERT_NE(nullptr, shownList()); },
         [&] {
             ASSERT_EQ(1, main()->getBookmarks()->size());
             EXPECT_EQ(u"Mill", std::u16string(main()->getBookmarks()->elementAt(0)->name.c_str()));
         }},
        {"RemoveNothingWithoutTheList", "BM_REMOVE_LOCATION",
         [&] {
             panel->lock();
             if (MWTComponent* list = shownList())
                 list->setVisible(false);
             panel->unlock();
         },
         [&] { EXPECT_EQ(1, main()->getBookmarks()->size()); }},
        {"KeepAPlaceAsksItsName", "BM_STORE_LOCATION", nothing,
         [&] {
             ASSERT_EQ("BMPOSITION", topName());
             tap(main()->getTopDlg());
             EXPECT_EQ(nullptr, main()->getTopDlg());
             EXPECT_EQ(1, main()->getBookmarks()->size()) << "cancelled";
         }},
        {"ThreeDimensionalOn", "SHOW_M3D", [&] { was3D = main()->isView3D(); },
         [&] {
             EXPECT_FALSE(was3D);
             EXPECT_TRUE(main()->isView3D());
         }},
        {"ThreeDimensionalOff", "SHOW_M3D", [&] { was3D = main()->isView3D(); },
         [&] { EXPECT_NE(was3D, main()->isView3D()); }},
        {"CounterSwitched", "DATACOUNTER_TOGGLE", nothing,
         [&] {
             EXPECT_EQ(!counting, counter->isEnabled());
             EXPECT_EQ(!counting, client->config.getDataCounterActivated());
         }},
        {"CounterSwitchedBack", "DATACOUNTER_TOGGLE", nothing,
         [&] {
             EXPECT_EQ(counting, counter->isEnabled());
             EXPECT_EQ(counting, client->config.getDataCounterActivated());
         }},
        // The search along the route readies the route's request (language, the description's options) and opens
        // no search input: there is no search of places along a route to start.
        {"AlongTheRouteReadiesTheRouteOnly", "POI_SEARCH_CORRIDOR",
         [&] {
             client->config.setLang(String(u"EN"));
             auto* fresh = new RoutePlan;
             fresh->language = String(u"xx");
             fresh->option2 = 0;
             main()->getServiceContext()->setRouteParams(fresh);
         },
         [&] {
             ASSERT_NE(nullptr, plan());
             EXPECT_EQ(u"EN", std::u16string(plan()->language.c_str()));
             EXPECT_EQ(56, plan()->option2);
             EXPECT_EQ(nullptr, main()->getTopDlg());
             panel->lock();
             auto* search = dynamic_cast<UIProximitySearch*>(main()->getCommand(MMCPanel::COMMAND_PROXIMITY));
             panel->unlock();
             ASSERT_NE(nullptr, search);
             EXPECT_EQ(-1, search->getKind()) << "no search of places was started";
         }},
    };
    play(rows);
}

// The connection's entries and the route's calculation, each chosen in turn (sending to a contact: PeloxMCPanelFacesTest).
TEST_F(PeloxMCPanelCommandsTest, ConnectionAndRoutingEntriesHaveTheirEffect)
{
    extendSkin(std::string(PANEL_SKIN) + COMMANDS_SKIN +
               "MAIN=Connect,!APP_CONNECT|Disconnect,!APP_DISCONNECT|Calculate,!RT_START_ROUTING\n");
    ASSERT_NO_FATAL_FAILURE(startOffline());
    auto nothing = [] {};
    const std::vector<CommandRow> rows = {
        {"ConnectGoesOnline", "APP_CONNECT", [&] { ASSERT_TRUE(main()->isOffline()); },
         [&] { EXPECT_FALSE(main()->isOffline()); }},
        {"DisconnectGoesOffline", "APP_DISCONNECT", nothing, [&] { EXPECT_TRUE(main()->isOffline()); }},
        // Offline, the calculation first asks to connect.
        {"CalculateOfflineConnectsFirst", "RT_START_ROUTING", nothing,
         [&] {
             ASSERT_EQ("MSGBOX", topName());
             tap(main()->getTopDlg());
             EXPECT_EQ(nullptr, main()->getTopDlg());
         }},
    };
    play(rows);
}

// While the list of my places shows, the menu button opens the menu over it: the list's own menu when its skin asks
// for one, else the main menu. An entry of the list's menu acts on the list, and the main menu then comes back with
// the greyed entries and ticks the panel had set on it.
struct ListMenuCase {
    const char* name;
    bool listHasMenu;
    int kind;
    // An entry the menu over the list shows, and one it does not (or null).
    const char* shownKey;
    const char* absentKey;
};

class PeloxMCPanelListMenuTest : public PeloxMCPanelCommandsTest, public ::testing::WithParamInterface<ListMenuCase> {
protected:
    void SetUp() override
    {
        PeloxMCPanelCommandsTest::SetUp();
        extendSkin(std::string(PANEL_SKIN) + COMMANDS_MENU + COMMANDS_SKIN +
                   "BOOKMARKS=Remove the place,!BM_REMOVE_LOCATION|Keep this one too,!BM_STORE_LOCATION\n");
        root.write("app/skins/test/bmlist.prop",
                   std::string(RESULT_LIST_SKIN) + (GetParam().listHasMenu ? "HAS_MENU=1\n" : ""));
    }
};

TEST_P(PeloxMCPanelListMenuTest, TheMenuButtonOpensTheMenuOverTheListOfMyPlaces)
{
    const ListMenuCase& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(startOffline());
    panel->lock();
    main()->addBookmark(new MMCBookmarks(String(u"Bay"), 3.0, 4.0, 0, 0, 0, 0));
    main()->addBookmark(new MMCBookmarks(String(u"Mill"), 5.0, 6.0, 0, 0, 0, 0));
    // What the panel's own commands leave on the main menu: an entry greyed, another ticked.
    Menu* menu = static_cast<Menu*>(main()->getMenu());
    menu->setItemState(String(u"RT_SET_VIA"), String(), true);
    dynamic_cast<LIButton*>(menu->findItem(String(u"SHOW_M3D")))->image->setVisible(true);
    panel->unlock();
    // "To a place" shows my places.
    ASSERT_NO_FATAL_FAILURE(choose("RT_DEST_SHOW_BOOKMARKS"));
    pump();
    ASSERT_NE(nullptr, shownList());
    ASSERT_EQ(nullptr, main()->getTopDlg());
    // The stand-in for the result area shows as the client's does with its list.
    panel->lock();
    main()->showResultPanel(true);
    panel->unlock();

    tap(main()->getMenuButton());
    pump();
    ASSERT_TRUE(main()->getMenu()->isVisible()) << "the menu opens over the list";
    EXPECT_EQ(row.kind, main()->getMenuKind());
    EXPECT_NE(nullptr, entry(row.shownKey));
    if (row.absentKey)
        EXPECT_EQ(nullptr, entry(row.absentKey));
    tap(entry("BM_REMOVE_LOCATION"));
    pump();
    EXPECT_FALSE(main()->getMenu()->isVisible());
    ASSERT_EQ(1, main()->getBookmarks()->size()) << "the list's chosen place is gone";
    EXPECT_EQ(u"Mill", std::u16string(main()->getBookmarks()->elementAt(0)->name.c_str()));
    EXPECT_NE(nullptr, shownList()) << "the list stays";

    EXPECT_EQ(MPenPanel::MENU_MAIN, main()->getMenuKind());
    ASSERT_NE(nullptr, entry("RT_SET_VIA"));
    EXPECT_TRUE(entry("RT_SET_VIA")->isDisabled()) << "still greyed";
    EXPECT_TRUE(ticked("SHOW_M3D")) << "still ticked";
}

INSTANTIATE_TEST_SUITE_P(
    , PeloxMCPanelListMenuTest,
    ::testing::Values(
        ListMenuCase{"TheListsOwnMenu", true, MPenPanel::MENU_BOOKMARKS, "BM_REMOVE_LOCATION", "RT_SET_START"},
        ListMenuCase{"TheMainMenuForAListWithoutOne", false, MPenPanel::MENU_MAIN, "RT_SET_START", nullptr}),
    [](const ::testing::TestParamInfo<ListMenuCase>& info) { return std::string(info.param.name); });

// The data counter starts as the user last left it, and the menu's switch turns it the other way.
class PeloxMCPanelCounterTest : public PeloxMCPanelCommandsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PeloxMCPanelCounterTest, StartsAsTheStoredChoiceSays)
{
    const bool stored = GetParam();
    storedCounter = stored ? 1 : 0;
    ASSERT_NO_FATAL_FAILURE(startOffline());
    TrafficVolumeItem* counter = main()->getTrafficVolumeItem();
    ASSERT_NE(nullptr, counter);
    EXPECT_EQ(stored, counter->isEnabled());
    ASSERT_NO_FATAL_FAILURE(choose("DATACOUNTER_TOGGLE"));
    EXPECT_EQ(!stored, counter->isEnabled());
    EXPECT_EQ(!stored, client->config.getDataCounterActivated());
}

INSTANTIATE_TEST_SUITE_P(Choices, PeloxMCPanelCounterTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });

// The main panel with its GPS handler as the skin and the start parameters have it.
class PeloxMCPanelGpsTest : public PeloxMCPanelTest {
protected:
    // With the status line in the skin the panel makes its GPS handler; simulate gives "simulategps".
    void startGps(bool statusLine, bool simulate)
    {
        extendSkin(std::string(PANEL_SKIN) + MAIN_MENU +
                   (statusLine ? "C_GPSSTATE=com.tarnwell.peloxmc,MGpsState,#none,0,0,1\nR_GPSSTATE=20,20,160,16\n"
                               : ""));
        client = new PeloxMCApplication;
        openAppWith(client);
        app->registerFactory(&dialogs, true);
        if (simulate)
            setParameter(u"simulategps", u"");
        openPanel();
        // The root panel's worker runs the events the panel posts to itself; the trigger's first step starts it.
        if (!panel->isAlive())
            fire(panel);
    }
    // Posts the event to the panel as the GPS operations do, and waits until the handler's command is in state.
    bool postedReaches(int id, int state)
    {
        main()->postEvent(id, main(), 0, 0, false, nullptr, nullptr);
        return within5s([&] { return main()->getGpsHandler()->getCommand()->currentState() == state; });
    }
};

struct GpsRow {
    const char* name;
    bool statusLine;
    bool simulate;
};

class PeloxMCPanelGpsSourceTest : public PeloxMCPanelGpsTest, public ::testing::WithParamInterface<GpsRow> {};

// With the status line in the skin: the simulated receiver when "simulategps" is given, the serial one otherwise,
// and the margins 20 pixels inside the panel; without it, no handler, and the panel's GPS events do nothing.
TEST_P(PeloxMCPanelGpsSourceTest, TheHandlerTakesTheReceiverTheStartAsksFor)
{
    const GpsRow& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(startGps(row.statusLine, row.simulate));
    GpsObjectHandler* handler = main()->getGpsHandler();
    if (!row.statusLine) {
        EXPECT_EQ(nullptr, handler);
        // As the root panel's worker runs them: taken, and nothing more.
        panel->lock();
        for (int id : {PeloxMCPanel::EVENT_GPS_CONNECT, PeloxMCPanel::EVENT_GPS_SEARCH})
            EXPECT_EQ(1, main()->handleSkinEvent(id, main(), 0, 0, false, nullptr, nullptr));
        panel->unlock();
        return;
    }
    ASSERT_NE(nullptr, handler);
    EXPECT_EQ(row.simulate, main()->isSimulatingGps());
    GpsDevice* device = handler->getCommand()->getDevice();
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(row.simulate, dynamic_cast<GPSBthDummy*>(device) != nullptr);
    EXPECT_EQ(!row.simulate, dynamic_cast<CommGpsProvider*>(device) != nullptr);
    int left = 0, top = 0, right = 0, bottom = 0;
    handler->getMargins(left, top, right, bottom);
    EXPECT_EQ(std::vector<int>({20, 20, main()->bounds.width - 20, main()->bounds.height - 20}),
              std::vector<int>({left, top, right, bottom}));
}

INSTANTIATE_TEST_SUITE_P(Starts, PeloxMCPanelGpsSourceTest,
                         ::testing::Values(GpsRow{"Simulated", true, true}, GpsRow{"Serial", true, false},
                                           GpsRow{"NoStatusLine", false, true}),
                         [](const ::testing::TestParamInfo<GpsRow>& info) { return info.param.name; });

// 2001 connects and 2002 searches: the simulated receiver has no stored choice, so both end offering its modes.
TEST_F(PeloxMCPanelGpsTest, ItsEventsConnectAndSearch)
{
    ASSERT_NO_FATAL_FAILURE(startGps(true, true));
    UIGPS* command = main()->getGpsHandler()->getCommand();
    EXPECT_TRUE(postedReaches(PeloxMCPanel::EVENT_GPS_CONNECT, UIGPS::CHOOSING));
    command->handleEvent(0, 0, nullptr);
    EXPECT_EQ(UIGPS::IDLE, command->currentState());
    EXPECT_TRUE(postedReaches(PeloxMCPanel::EVENT_GPS_SEARCH, UIGPS::CHOOSING));
}

// The panel goes while the simulated receiver reads on its own thread: the receiver is closed and its thread ends
// before the panel's parts go.
TEST_F(PeloxMCPanelGpsTest, ClosingThePanelEndsTheReceiversThread)
{
    ASSERT_NO_FATAL_FAILURE(startGps(true, true));
    GpsObjectHandler* handler = main()->getGpsHandler();
    handler->getCommand()->setMode(true, 4);
    ASSERT_TRUE(handler->getCommand()->selectAndOpen(u"dummy"));
    ASSERT_TRUE(within5s([&] { return handler->getLastPosition().latitude != 0.0; }));
    closePanel();
}


// What a held event did, kept by the test: the panel that handled it is gone by the time the test reads it.
struct HeldEvent {
    std::atomic<bool> entered{false};
    std::atomic<bool> handled{false};
};

// The main panel whose handler for EVENT_HELD, once the root panel's worker took it, waits until the panel has
// begun to go (5 s at most) and then searches for receivers as EVENT_GPS_SEARCH does.
class HeldMainPanel : public PeloxMCPanel {
public:
    static constexpr int EVENT_HELD = 4242;
    explicit HeldMainPanel(HeldEvent* held) : held(held) {}
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override
    {
        if (id != EVENT_HELD)
            return PeloxMCPanel::handleSkinEvent(id, source, x, y, flag, arg, event);
        HeldEvent* record = held;
        record->entered = true;
        within5s([&] { return closing.load(); });
        const int taken = PeloxMCPanel::handleSkinEvent(EVENT_GPS_SEARCH, this, x, y, flag, arg, event);
        record->handled = true;
        return taken;
    }

private:
    HeldEvent* held;
};

class PeloxMCPanelHeldEventTest : public PeloxMCPanelGpsTest {
protected:
    MapletPanel* makePanel() override { return new HeldMainPanel(&held); }
    HeldEvent held;
};

// The panel goes while the root panel's worker handles an event it took for the panel just before: the panel's
// end waits for the handler, which still finds the panel and its receiver whole.
TEST_F(PeloxMCPanelHeldEventTest, ThePanelGoesWhileTheWorkerHandlesAnEventForIt)
{
    ASSERT_NO_FATAL_FAILURE(startGps(true, true));
    main()->postEvent(HeldMainPanel::EVENT_HELD, main(), 0, 0, false, nullptr, nullptr);
    ASSERT_TRUE(within5s([&] { return held.entered.load(); }));
    closePanel();
    EXPECT_TRUE(held.handled.load()) << "the panel went before the handler ended";
}

// The turn text names the direction of the next maneuver and the distance to it: metres up to 1000 m, above that
// kilometres with one decimal, cut to 100 m.
TEST(PeloxMCPanelTurnText, DirectionAndDistance)
{
    struct Row {
        const char* name;
        int code;
        double metres;
        const char16_t* text;
    };
    const Row rows[] = {
        {"RightAt1000m", 1, 1000.0, u"Turn right in 1000m"},
        {"RightAt1099m", 1, 1099.0, u"Turn right in 1.0km"},
        {"StraightAt2560m", 0, 2560.0, u"Straight for 2.5km"},
        {"Code5IsLeft", 5, 300.0, u"Turn left in 300m"},
        {"Code4IsRight", 4, 999.9, u"Turn right in 999m"},
        {"LeftAt1234m", 8, 1234.0, u"Turn left in 1.2km"},
        {"StraightAtZero", 0, 0.0, u"Straight for 0m"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(std::u16string(row.text), std::u16string(PeloxMCPanel::turnText(row.code, row.metres).c_str()));
    }
}

// The positioning, guidance and navigation commands of the menu, the GPS button of the toolbar and the navigation
// button of a second toolbar, the search nearby's input, and the simulated receiver.
const char* const GUIDE_MENU =
    "MAIN=Locate,!MYLOC_GPS|Cell,!MYLOC_RIL|GPS on,!GPS_CONNECT|GPS off,!GPS_DISCONNECT|Track me,!GPS_TRACK_ME|"
    "Take me,!TAKE_ME_THERE|Navigate,!NAV_START|Simulate,!NAV_SIMULATE|Follow,!GPS_TRACK_POSITION|"
    "Start here,!RT_SET_START_NAV|Go here,!RT_SET_DEST_NAV|Route,!RT_START_ROUTING_NAV|Near me,!POI_SEARCH_ME\n";

// The result area filled with its own colour, so that the screen shows whether it covers the map.
const char* const GUIDE_SKIN = "C_PSINPUT=test.app,CancelDlg,#none,0,0,3\nR_PSINPUT=10,10,180,100\n"
                               "C_RESULTPANEL=test.app,FilledBox,resultarea,0,0,2\nR_RESULTPANEL=0,120,200,24\n"
                               "F_M3DROUTE_FONT=DejaVu Sans,1,20\n"
                               "C_GPSSTATE=com.tarnwell.peloxmc,MGpsState,#none,0,0,1\nR_GPSSTATE=20,20,160,16\n"
                               "C_TBAR2=com.tarnwell.peloxmc,PeloxMCToolbar2,tbar2,0,0,3\nR_TBAR2=0,16,80,16\n";

const char* const GUIDE_TOOLBAR_SKIN =
    "IMAGE=mappanel\nPRESHOW=MYLOC,BACK,FORWARD,PLAYPAUSE,HOME,GPSCON\n"
    "C_MYLOC=mwt,Button,#none,0,0,1\nR_MYLOC=0,0,16,16\nMYLOC_DS=1\n"
    "C_BACK=mwt,Button,#none,0,0,1\nR_BACK=16,0,16,16\n"
    "C_FORWARD=mwt,Button,#none,0,0,1\nR_FORWARD=32,0,16,16\n"
    "C_PLAYPAUSE=mwt,Button,#none,0,0,1\nR_PLAYPAUSE=48,0,16,16\nPLAYPAUSE_DS=1\n"
    "C_HOME=mwt,Button,#none,0,0,1\nR_HOME=64,0,16,16\n"
    "C_GPSCON=mwt,Button,#none,0,0,1\nR_GPSCON=80,0,16,16\n";

const char* const NAVIGATION_TOOLBAR_SKIN =
    "IMAGE=mappanel\nPRESHOW=GPSNAV\nC_GPSNAV=mwt,Button,#none,0,0,1\nR_GPSNAV=0,0,16,16\n";

class PeloxMCPanelGuidanceTest : public PeloxMCPanelCellTest {
protected:
    void SetUp() override
    {
        PeloxMCPanelCellTest::SetUp();
        extendSkin(std::string(PANEL_SKIN) + GUIDE_MENU + FACES_SKIN + GUIDE_SKIN +
                   "C_MSGBOX=test.app,BoxDlg,#none,0,0,3\nR_MSGBOX=20,20,160,80\n");
        root.write("app/skins/test/tbar.prop", GUIDE_TOOLBAR_SKIN);
        root.write("app/skins/test/tbar2.prop", NAVIGATION_TOOLBAR_SKIN);
        root.write("app/skins/test/resultarea.prop", "IMAGE=mappanel\nR_BGCOL=0,255,0,255\n");
        plat::clearRecordedWavePlays();
    }
    void TearDown() override
    {
        plat::TestClock::clear();
        // The events the panel posted (the receiver's connection) have run, their dialogs gone, before it goes.
        if (mapPanel) {
            WorkerMark mark;
            mark.skinRP = mapPanel->skinRP;
            mark.postEvent(1, &mark, 0, 0, false, nullptr, nullptr);
            EXPECT_TRUE(within5s([&] { return mark.reached.load(); }));
        }
        PeloxMCPanelCellTest::TearDown();
        plat::clearRecordedWavePlays();
    }
    // Reached once the root panel's worker has run every event posted before it.
    class WorkerMark : public MWTComponent {
    public:
        int handleSkinEvent(int, MWTComponent*, int, int, bool, Object*, Event*) override
        {
            reached = true;
            return 1;
        }
        std::atomic<bool> reached{false};
    };
    // The client with the simulated receiver over the served map; the root panel's worker runs the panel's posted
    // events.
    void startGuide()
    {
        client = new PeloxMCApplication;
        openAppWith(client);
        app->registerFactory(&dialogs, true);
        mrcFactory = new MRCFactory(app);
        M3DRouteControl::installMaker();
        factory3D = std::make_unique<M3DFactory>(app);
        client->config.setTerm(String(u"yes"));
        setParameter(u"simulategps", u"");
        openPanel();
        if (!panel->isAlive())
            fire(panel);
        ASSERT_NO_FATAL_FAILURE(showServedMap(MapletPanel::MODE_LIVE));
        map = mapPanel->maplet->map;
        ASSERT_NE(nullptr, main()->getGpsHandler());
        // The on/off entries start unticked, though the menu's entries all show their template's mark.
        panel->lock();
        for (const char* key : {"MYLOC_GPS", "GPS_TRACK_ME", "TAKE_ME_THERE", "NAV_START", "NAV_SIMULATE",
                                "GPS_TRACK_POSITION"})
            EXPECT_FALSE(PeloxMCPanelCellTest::ticked(key)) << key;
        EXPECT_TRUE(PeloxMCPanelCellTest::ticked("MYLOC_RIL")) << "an entry without on and off keeps its mark";
        panel->unlock();
    }
    // The menu's command of key as the menu reports it.
    void command(const char* key)
    {
        MWTComponent* item = entry(key);
        ASSERT_NE(nullptr, item) << key;
        panel->lock();
        const int taken = main()->handleSkinEvent(Menu::CHOSEN, main()->getMenu(), 0, 0, false, item, nullptr);
        panel->unlock();
        EXPECT_EQ(1, taken);
    }
    // Opens the simulated receiver as a chosen one.
    void openReceiver()
    {
        GpsObjectHandler* handler = main()->getGpsHandler();
        handler->getCommand()->setMode(true, 4);
        ASSERT_TRUE(handler->getCommand()->selectAndOpen(u"dummy"));
        ASSERT_TRUE(within5s([&] { return handler->isDeviceOpen(); }));
    }
    // The middle of the map unit (x, y) in minutes of arc: the map converts it back to (x, y) exactly.
    double longitudeAt(int x) { return (map->xToWorld(x) + map->xToWorld(x + 1)) / 2; }
    double latitudeAt(int y) { return (map->yToWorld(y) + map->yToWorld(y + 1)) / 2; }
    // A fix at the map point (x, y) from a receiver's thread.
    void fix(int x, int y)
    {
        const double latitude = latitudeAt(y), longitude = longitudeAt(x);
        std::thread receiver([&] { main()->gpsPositionChanged(x, y, latitude, longitude); });
        receiver.join();
    }
    // The root panel's worker changes the menu and shows boxes under the widget tree's lock: the test reads them
    // under the lock too.
    int shownBoxes(const char16_t* key)
    {
        panel->lock();
        const int shown = PeloxMCPanelCellTest::shownBoxes(key);
        panel->unlock();
        return shown;
    }
    bool ticked(const char* key)
    {
        panel->lock();
        const bool on = PeloxMCPanelCellTest::ticked(key);
        panel->unlock();
        return on;
    }
    bool greyed(const char* key)
    {
        panel->lock();
        const bool off = entry(key)->isDisabled();
        panel->unlock();
        return off;
    }
    bool buttonGreyed(const char* name)
    {
        panel->lock();
        const bool off = toolbarButton(name)->isDisabled();
        panel->unlock();
        return off;
    }
    bool selected(MWTComponent* w)
    {
        panel->lock();
        const bool down = w && (w->flags & MWTComponent::SELECTED) != 0;
        panel->unlock();
        return down;
    }
    MWTComponent* navigationButton()
    {
        panel->lock();
        MWTComponent* bar = mapPanel->findCreatedChild(String(u"TBAR2"), true);
        panel->unlock();
        return bar ? bar->findChild(String(u"GPSNAV")) : nullptr;
    }
    // A route with a maneuver at each map point (turn angles as the service gives them), its points the same.
    void setRoute(const std::vector<std::pair<int, int>>& at, const std::vector<int>& angles)
    {
        namespace ar = answerrecords;
        std::vector<ar::RouteStep> steps(at.size());
        for (size_t i = 0; i < at.size(); ++i) {
            steps[i].longitude = map->xToWorld(at[i].first);
            steps[i].latitude = map->yToWorld(at[i].second);
            steps[i].length = 100;
            steps[i].duration = 10;
            steps[i].turn = angles[i];
            steps[i].instruction = u"Go on";
            steps[i].points = {{(double)at[i].first, (double)at[i].second}};
        }
        answers.push_back(decode(ar::genericAnswer(
            u"agent", 1, true, ar::serviceEnvelope(u"S", u"m", ar::routeResponse(u"R-G", steps, false)))));
        const int index = ServiceRequestHandler::responseIndex(answers.back().get());
        MGeneric* decoded = index >= 0 ? answers.back()->getMGENERIC(index) : nullptr;
        auto* answer = new RouteAnswer(nullptr, decoded, RoutingHandler::routeRecord(decoded));
        answer->getCoordinates()->build(nullptr);
        panel->lock();
        main()->getServiceContext()->setRouteAnswer(answer);
        panel->unlock();
    }
    // The metres between two map points as the map measures them.
    double metres(int x1, int y1, int x2, int y2) { return std::abs(map->getDistance(x1, y1, x2, y2)); }
    // The largest step right from (x, y) that stays within limit metres (over: the smallest that goes beyond).
    int stepRight(int x, int y, double limit, bool over)
    {
        int dx = 1;
        while (metres(x, y, x + dx, y) <= limit)
            ++dx;
        return over ? dx : dx - 1;
    }
    std::unique_ptr<MapTransform> shownView()
    {
        pump();
        return std::unique_ptr<MapTransform>(canvas()->getMapView());
    }
    bool played(const char16_t* sound)
    {
        for (const plat::WavePlay& p : plat::recordedWavePlays())
            if (p.path.find(sound) != std::u16string::npos)
                return true;
        return false;
    }

    VLKPMap* map = nullptr;
};

// A first fix after the GPS button centres the map 750 m across and switches the receiver off; a later fix leaves
// the map. While guided ("GPS_TRACK_ME"), the first fix neither centres the map nor switches the receiver off.
TEST_F(PeloxMCPanelGuidanceTest, AFirstFixCentresTheMapOnceUnlessGuided)
{
    ASSERT_NO_FATAL_FAILURE(startGuide());
    struct Row {
        const char* name;
        bool guided;
    };
    const Row rows[] = {{"LocatedByTheGpsButton", false}, {"Guided", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(openReceiver());
        ASSERT_NO_FATAL_FAILURE(command("MYLOC_GPS"));
        ASSERT_TRUE(selected(toolbarButton("GPSCON")));
        ASSERT_TRUE(ticked("MYLOC_GPS"));
        if (row.guided)
            ASSERT_NO_FATAL_FAILURE(command("GPS_TRACK_ME"));
        std::unique_ptr<MapTransform> before(shownView());
        fix(700, 550);
        if (row.guided) {
            EXPECT_TRUE(selected(toolbarButton("GPSCON")));
            std::unique_ptr<MapTransform> after(shownView());
            EXPECT_EQ(before->centerX, after->centerX);
            EXPECT_EQ(before->centerY, after->centerY);
            ASSERT_NO_FATAL_FAILURE(command("GPS_TRACK_ME"));
            EXPECT_FALSE(ticked("GPS_TRACK_ME"));
            EXPECT_FALSE(main()->getGpsHandler()->isDeviceOpen());
            continue;
        }
        ASSERT_TRUE(within5s([&] {
            std::unique_ptr<MapTransform> view(shownView());
            return std::abs(view->centerX - 700) <= 1 && std::abs(view->centerY - 550) <= 1;
        }));
        std::unique_ptr<MapTransform> view(shownView());
        int left = 0, right = 0, y = 0;
        view->screenToMap(0, canvas()->height / 2, left, y);
        view->screenToMap(canvas()->width, canvas()->height / 2, right, y);
        const double across = metres(left, y, right, y);
        EXPECT_NEAR(750.0, across, 40.0);
        EXPECT_FALSE(selected(toolbarButton("GPSCON")));
        EXPECT_FALSE(ticked("MYLOC_GPS"));
        EXPECT_FALSE(main()->getGpsHandler()->isDeviceOpen());
        fix(900, 650);
        std::unique_ptr<MapTransform> later(shownView());
        EXPECT_EQ(view->centerX, later->centerX);
        EXPECT_EQ(view->centerY, later->centerY);
    }
}

// While guided, a fix that moved 20 m or less from the one before changes nothing shown but becomes the one before;
// a move of just over 20 m shows the next turn and turns the map towards the direction of travel.
TEST_F(PeloxMCPanelGuidanceTest, GuidedFixesShowTheTurnOnceTheyMoveOver20m)
{
    ASSERT_NO_FATAL_FAILURE(startGuide());
    // East along y = 550: the next maneuver at x = 1000 turns left (90 degrees).
    const int y = 550, start = 400;
    setRoute({{start, y}, {1000, y}, {1300, y}}, {0, 90, 0});
    ASSERT_NO_FATAL_FAILURE(command("GPS_TRACK_ME"));
    ASSERT_TRUE(main()->isGuiding());
    const int a = start + 20;
    const int b = a + stepRight(a, y, 20.0, false);
    const int c = b + stepRight(b, y, 20.0, true);
    ASSERT_LE(metres(a, y, b, y), 20.0);
    ASSERT_GT(metres(b, y, c, y), 20.0);
    ASSERT_LE(metres(b, y, c, y), 21.5) << "the step just over 20 m";
    fix(a, y);
    EXPECT_FALSE(main()->isTurnTextShown()) << "the first fix is only kept";
    fix(b, y);
    EXPECT_FALSE(main()->isTurnTextShown()) << "20 m";
    fix(c, y);
    ASSERT_TRUE(main()->isTurnTextShown()) << "just over 20 m from the fix before";
    // The maneuver lies where the map puts its position.
    const int turnX = map->worldToX(map->xToWorld(1000)), turnY = map->worldToY(map->yToWorld(y));
    const std::string shownMetres = std::to_string((int)metres(c, y, turnX, turnY));
    EXPECT_EQ(u"Turn left in " + std::u16string(shownMetres.begin(), shownMetres.end()) + u"m",
              std::u16string(main()->getTurnText().c_str()));
    ASSERT_TRUE(within5s([&] {
        std::unique_ptr<MapTransform> view(shownView());
        return view->instanceof(OID_MAPVIEW3D) && std::abs(view->centerX - c) <= 1;
    }));
    std::unique_ptr<MapTransform> view(shownView());
    // Travelling east, east is up: the map is turned a quarter to the left.
    EXPECT_NEAR(-M_PI / 2, static_cast<MapView*>(view.get())->getRotationZ(), 1e-3);
    EXPECT_NEAR(PeloxMCPanel::GUIDANCE_TILT, static_cast<MapView*>(view.get())->getRotationX(), 1e-3);
    // Ending the guidance hides the text and lays the map flat, north up.
    ASSERT_NO_FATAL_FAILURE(command("GPS_TRACK_ME"));
    EXPECT_FALSE(main()->isGuiding());
    EXPECT_FALSE(main()->isTurnTextShown());
    ASSERT_TRUE(within5s([&] {
        std::unique_ptr<MapTransform> flat(shownView());
        return flat->instanceof(OID_MAPVIEW3D) && static_cast<MapView*>(flat.get())->getRotationX() == 0.0 &&
               static_cast<MapView*>(flat.get())->getRotationZ() == 0.0;
    }));
}

// A route of fewer than two maneuvers shows no guidance.
TEST_F(PeloxMCPanelGuidanceTest, ARouteOfOneManeuverShowsNoTurn)
{
    ASSERT_NO_FATAL_FAILURE(startGuide());
    setRoute({{400, 550}}, {0});
    ASSERT_NO_FATAL_FAILURE(command("GPS_TRACK_ME"));
    fix(420, 550);
    fix(600, 550);
    EXPECT_FALSE(main()->isTurnTextShown());
    ASSERT_NO_FATAL_FAILURE(command("GPS_TRACK_ME"));
}

// In the simulation a point 15 m from the one before changes nothing shown; one just over 15 m away shows the turn.
TEST_F(PeloxMCPanelGuidanceTest, SimulatedPointsShowTheTurnOnceTheyMoveOver15m)
{
    ASSERT_NO_FATAL_FAILURE(startGuide());
    const int y = 550, start = 400;
    setRoute({{start, y}, {1000, y}, {1300, y}}, {0, -90, 0});
    // The chain's pauses run on the test clock, which stands still here: only its first point is simulated.
    plat::TestClock::set(1000000, 1000000);
    ASSERT_NO_FATAL_FAILURE(command("NAV_SIMULATE"));
    ASSERT_TRUE(main()->isSimulatingRoute());
    ASSERT_TRUE(ticked("NAV_SIMULATE"));
    EXPECT_TRUE(played(u"nav_started.wav"));
    // The first point is the one the chain simulates on the worker (the corner of the route's first map unit),
    // so that it changes nothing whether the worker's step comes before or after the test's.
    const double firstLatitude = map->yToWorld(y), firstLongitude = map->xToWorld(start);
    const int first = map->worldToX(firstLongitude), firstY = map->worldToY(firstLatitude);
    int b = first;
    while (metres(first, firstY, b + 1, y) <= 15.0)
        ++b;
    const int c = b + stepRight(b, y, 15.0, true);
    ASSERT_LE(metres(first, firstY, b, y), 15.0);
    ASSERT_GT(metres(b, y, c, y), 15.0);
    ASSERT_LE(metres(b, y, c, y), 16.5) << "the step just over 15 m";
    const auto stepAt = [&](double latitude, double longitude) {
        panel->lock();
        main()->simulateStep(latitude, longitude);
        panel->unlock();
    };
    const auto step = [&](int x) { stepAt(latitudeAt(y), longitudeAt(x)); };
    stepAt(firstLatitude, firstLongitude);
    step(b);
    EXPECT_FALSE(main()->isTurnTextShown()) << "15 m";
    step(c);
    ASSERT_TRUE(main()->isTurnTextShown()) << "just over 15 m";
    EXPECT_EQ(0u, std::u16string(main()->getTurnText().c_str()).find(u"Turn right in "));
    // Chosen again, the simulation stops with the end sound and the result area shows again.
    ASSERT_NO_FATAL_FAILURE(command("NAV_SIMULATE"));
    EXPECT_FALSE(main()->isSimulatingRoute());
    EXPECT_FALSE(ticked("NAV_SIMULATE"));
    EXPECT_FALSE(main()->isGuiding());
    EXPECT_TRUE(main()->getResultPanel()->isVisible());
    EXPECT_TRUE(played(u"nav_ended.wav"));
    // The waiting chain ends without a further point; the map is laid flat.
    ASSERT_TRUE(within5s([&] {
        std::unique_ptr<MapTransform> view(shownView());
        return !view->instanceof(OID_MAPVIEW3D) || static_cast<MapView*>(view.get())->getRotationX() == 0.0;
    }));
}

// While the route is simulated the map fills the screen: the result area, shown before, goes for the simulation's
// time and comes back once it ends, as while navigating.
TEST_F(PeloxMCPanelGuidanceTest, TheSimulatedRouteShowsTheMapWhereTheResultAreaWas)
{
    ASSERT_NO_FATAL_FAILURE(startGuide());
    setRoute({{400, 550}, {1000, 550}, {1300, 550}}, {0, 90, 0});
    // The chain's pauses run on the test clock, which stands still here.
    plat::TestClock::set(1000000, 1000000);
    const uint32_t area = 0xFF00FF;
    MWTComponent* results = main()->getResultPanel();
    panel->lock();
    main()->showResultPanel(true);
    panel->unlock();
    // The middle of the result area, in the panel.
    const int x = results->bounds.x + results->bounds.width / 2, y = results->bounds.y + results->bounds.height / 2;
    const auto areaShown = [&] {
        show();
        return colourAt(x, y) == area;
    };
    ASSERT_TRUE(within5s(areaShown)) << "the result area before the simulation";

    ASSERT_NO_FATAL_FAILURE(command("NAV_SIMULATE"));
    ASSERT_TRUE(main()->isSimulatingRoute());
    EXPECT_FALSE(results->isVisible());
    EXPECT_TRUE(within5s([&] { return !areaShown(); })) << "the map where the result area was";

    ASSERT_NO_FATAL_FAILURE(command("NAV_SIMULATE"));
    EXPECT_FALSE(main()->isSimulatingRoute());
    EXPECT_TRUE(within5s(areaShown)) << "the result area once the simulation ends";
}

// The turn text of a simulated step is drawn over the map with its baseline starting at (20, 180): light blue-grey
// letters in a mid-grey outline. Without the 3-D route control, and once the simulation ends, nothing is drawn.
TEST_F(PeloxMCPanelGuidanceTest, TheTurnTextIsDrawnAt20By180InItsColours)
{
    ASSERT_NO_FATAL_FAILURE(startGuide());
    const int y = 550, start = 400;
    setRoute({{start, y}, {1000, y}, {1300, y}}, {0, 90, 0});
    plat::TestClock::set(1000000, 1000000);
    const int w = 260, h = 220;
    const uint32_t text = 0xD7E4ED, outline = 0x797979;
    std::unique_ptr<Image> image(Image::createImage(w, h, 24));
    std::unique_ptr<Graphics> g(image->getGraphics(nullptr));
    g->clipRect(0, 0, w, h);
    // The overlay painted over a plain ground; the box around the letters of each colour (none: right < left).
    struct Box {
        int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
        void add(int x, int y)
        {
            left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
    };
    const auto paintOverlay = [&](Box& letters, Box& rim) {
        letters = Box(), rim = Box();
        g->setColor(Color(0, 0, 128, 255));
        g->fillRect(0, 0, w, h);
        std::unique_ptr<MapTransform> view(canvas()->getMapView());
        main()->paint(nullptr, 0, view.get(), g.get());
        for (int py = 0; py < h; ++py)
            for (int px = 0; px < w; ++px) {
                const uint32_t c = (uint32_t)image->getPixel(px, py) & 0xFFFFFF;
                if (near(c, text, 6))
                    letters.add(px, py);
                else if (near(c, outline, 6))
                    rim.add(px, py);
            }
    };
    const auto simulateTurn = [&] {
        ASSERT_NO_FATAL_FAILURE(command("NAV_SIMULATE"));
        ASSERT_TRUE(main()->isSimulatingRoute());
        const int b = start + stepRight(start, y, 15.0, true);
        for (int x : {start, b}) {
            panel->lock();
            main()->simulateStep(latitudeAt(y), longitudeAt(x));
            panel->unlock();
        }
        ASSERT_TRUE(main()->isTurnTextShown());
    };

    // The skin declares the control, but nothing has made it yet: the text is kept, not drawn.
    ASSERT_NO_FATAL_FAILURE(simulateTurn());
    Box letters, rim;
    paintOverlay(letters, rim);
    EXPECT_LT(letters.right, letters.left) << "no letters without the 3-D route control";
    EXPECT_LT(rim.right, rim.left);
    ASSERT_NO_FATAL_FAILURE(command("NAV_SIMULATE"));
    EXPECT_FALSE(main()->isTurnTextShown());

    panel->lock();
    ASSERT_NE(nullptr, mapPanel->findCreatedChild(String(u"M3DROUTE"), true));
    panel->unlock();
    ASSERT_NO_FATAL_FAILURE(simulateTurn());
    paintOverlay(letters, rim);
    ASSERT_GE(letters.right, letters.left) << "the letters are drawn";
    // The first letter starts at x = 20 (a glyph's own side bearing a pixel or two right of it); the letters stand on
    // the baseline y = 180, as tall as the control's 20-pixel bold font makes them, and some twenty letters run well
    // to the right.
    EXPECT_GE(letters.left, 20);
    EXPECT_LE(letters.left, 23);
    EXPECT_LE(letters.bottom, 180);
    EXPECT_GE(letters.bottom, 177);
    EXPECT_LE(letters.top, 166);
    EXPECT_GT(letters.right, 150);
    // The outline lies around the letters (its smoothed edge a few pixels inside where a glyph's stroke is round).
    EXPECT_NEAR(letters.left, rim.left, 4);
    EXPECT_NEAR(letters.right, rim.right, 4);
    EXPECT_LE(rim.top, letters.top);
    EXPECT_GE(rim.bottom, letters.bottom);

    ASSERT_NO_FATAL_FAILURE(command("NAV_SIMULATE"));
    paintOverlay(letters, rim);
    EXPECT_LT(letters.right, letters.left) << "no letters once the simulation ends";
}

// The simulation runs through the route's points, one each pause of the clock, and ends at the last with the end
// sound; the simulation is then over and the result area, gone for its time, shows again.
TEST_F(PeloxMCPanelGuidanceTest, TheSimulationRunsToTheLastPoint)
{
    ASSERT_NO_FATAL_FAILURE(startGuide());
    setRoute({{400, 550}, {700, 550}, {1000, 550}, {1000, 800}}, {0, 90, -90, 0});
    MWTComponent* results = main()->getResultPanel();
    panel->lock();
    main()->showResultPanel(true);
    panel->unlock();
    plat::TestClock::set(1000000, 1000000);
    TestClockDriver driver(PeloxMCPanel::SIMULATION_PAUSE_MS / 4, 5);
    ASSERT_NO_FATAL_FAILURE(command("NAV_SIMULATE"));
    EXPECT_FALSE(results->isVisible());
    // Each point is shown on the UI thread.
    ASSERT_TRUE(within5s([&] {
        pump();
        return !ticked("NAV_SIMULATE");
    }));
    ASSERT_TRUE(within5s([&] { return played(u"nav_ended.wav"); }));
    EXPECT_FALSE(main()->isGuiding());
    EXPECT_FALSE(main()->isSimulatingRoute());
    panel->lock();
    EXPECT_TRUE(results->isVisible()) << "the result area once the simulation has ended";
    panel->unlock();
    ASSERT_NO_FATAL_FAILURE(command("NAV_SIMULATE"));
    ASSERT_NO_FATAL_FAILURE(command("NAV_SIMULATE"));
    EXPECT_FALSE(main()->isSimulatingRoute());
}

// The simulation switched off and on again while its chain pauses between two points: the chain switched off ends
// at that pause, and one chain runs through the route's points; before, the old chain went on beside the new one.
TEST_F(PeloxMCPanelGuidanceTest, TheSimulationSwitchedOffAndOnWithinAPauseRunsOneChain)
{
    withOnlineState = true;
    ASSERT_NO_FATAL_FAILURE(startGuide());
    auto* counted = static_cast<TestMainPanel*>(mapPanel);
    const int points = 4;
    setRoute({{400, 550}, {700, 550}, {1000, 550}, {1000, 800}}, {0, 90, -90, 0});
    plat::TestClock::set(1000000, 1000000);
    ASSERT_NO_FATAL_FAILURE(command("NAV_SIMULATE"));
    // The first point is shown (the guidance knows the leg it lies on); the chain pauses before the second.
    ASSERT_TRUE(within5s([&] {
        pump();
        panel->lock();
        const bool onLeg = VoiceGuidance::instance().getCurrentManeuver() >= 0;
        panel->unlock();
        return onLeg;
    }));
    ASSERT_NO_FATAL_FAILURE(command("NAV_SIMULATE"));
    ASSERT_NO_FATAL_FAILURE(command("NAV_SIMULATE"));
    ASSERT_TRUE(main()->isSimulatingRoute());
    {
        TestClockDriver driver(PeloxMCPanel::SIMULATION_PAUSE_MS / 4, 5);
        ASSERT_TRUE(within5s([&] {
            pump();
            return !ticked("NAV_SIMULATE");
        })) << "the simulation reaches the last point";
        // Long enough for a second chain to reach its end too.
        const int64_t until = plat::wallClockMillis() + points * PeloxMCPanel::SIMULATION_PAUSE_MS;
        ASSERT_TRUE(within5s([&] {
            pump();
            return plat::wallClockMillis() > until;
        }));
    }
    pump();
    // The first point of the first chain, its pause ended at the switch, and one chain through every point.
    EXPECT_EQ(2 + points, counted->simulationSteps.load());
}

// The panel goes while its simulation runs: while the chain pauses between two points on the root panel's worker
// (the pause ends and the step is over before the panel's parts go), and once the pause is over and the next point
// waits for the UI thread (the step finds no panel, and the guidance stays at the first point).
struct SimulationEndCase {
    const char* name;
    bool pauseOver;
};

class PeloxMCPanelSimulationEndTest : public PeloxMCPanelGuidanceTest,
                                      public ::testing::WithParamInterface<SimulationEndCase> {};

TEST_P(PeloxMCPanelSimulationEndTest, ThePanelGoesWhileTheSimulationRuns)
{
    ASSERT_NO_FATAL_FAILURE(startGuide());
    setRoute({{400, 550}, {1000, 550}, {1300, 550}}, {0, 90, 0});
    plat::TestClock::set(1000000, 1000000);
    ASSERT_NO_FATAL_FAILURE(command("NAV_SIMULATE"));
    const auto leg = [&] {
        panel->lock();
        const int at = VoiceGuidance::instance().getCurrentManeuver();
        panel->unlock();
        return at;
    };
    // The first point has been simulated once the guidance knows the leg it lies on.
    ASSERT_TRUE(within5s([&] {
        pump();
        return leg() >= 0;
    }));
    const int first = leg();
    if (GetParam().pauseOver) {
        // The worker has handed the next point over once it reaches what is posted after it; the UI thread does not
        // take it meanwhile.
        TestClockDriver driver(PeloxMCPanel::SIMULATION_PAUSE_MS / 4, 5);
        WorkerMark mark;
        mark.skinRP = mapPanel->skinRP;
        mark.postEvent(1, &mark, 0, 0, false, nullptr, nullptr);
        ASSERT_TRUE(within5s([&] { return mark.reached.load(); }));
    }
    closePanel();
    pump();
    EXPECT_EQ(first, leg()) << "no point after the panel went";
}

INSTANTIATE_TEST_SUITE_P(, PeloxMCPanelSimulationEndTest,
                         ::testing::Values(SimulationEndCase{"WhileThePauseRuns", false},
                                           SimulationEndCase{"WhileThePointWaitsForTheUIThread", true}),
                         [](const ::testing::TestParamInfo<SimulationEndCase>& info) {
                             return std::string(info.param.name);
                         });

// A cell-tower answer with a zero latitude or longitude says "NOCELLTOWER" and shows no circle.
TEST_F(PeloxMCPanelGuidanceTest, AZeroCellAnswerShowsNoCellTower)
{
    ASSERT_NO_FATAL_FAILURE(startGuide());
    struct Row {
        const char* name;
        double latitude, longitude;
    };
    const Row rows[] = {{"ZeroLatitude", 0.0, 420.0}, {"ZeroLongitude", 3030.0, 0.0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int before = shownBoxes(u"NOCELLTOWER");
        main()->cellPositionFound(row.latitude, row.longitude);
        ASSERT_TRUE(within5s([&] {
            pump();
            return shownBoxes(u"NOCELLTOWER") == before + 1;
        }));
        EXPECT_FALSE(main()->isPositionCircleShown());
        tap(main()->getTopDlg());
    }
}

// The circle's rim lies where 2000 m are reached in steps of 0.02 minutes of longitude, at most 100 of them: at 60
// degrees the 100 steps span some 1.85 km, and the rim stays there.
TEST_F(PeloxMCPanelGuidanceTest, TheCellCircleReachesAtMost100Steps)
{
    ASSERT_NO_FATAL_FAILURE(startGuide());
    struct Row {
        const char* name;
        double latitude;
        double minMetres, maxMetres;
    };
    const Row rows[] = {{"AtTheMapsLatitude", map->yToWorld(550), 2000.0, 2030.0},
                        {"At60Degrees", 60.0 * 60.0, 1840.0, 1860.0}};
    const double longitude = map->xToWorld(700);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        panel->lock();
        main()->showCellPosition(row.latitude, longitude);
        panel->unlock();
        int centreX = 0, centreY = 0, edgeX = 0;
        main()->getPositionCircle(centreX, centreY, edgeX);
        EXPECT_EQ(map->worldToX(longitude), centreX);
        const double rim = PhoneServices::distanceMeters(row.latitude, longitude, row.latitude, map->xToWorld(edgeX));
        EXPECT_GE(rim, row.minMetres);
        EXPECT_LE(rim, row.maxMetres);
        EXPECT_LE(map->xToWorld(edgeX) - longitude, 2.0 + 0.02);
    }
}

// A search near me waits for the position: the cell tower's answer opens the search nearby instead of the circle,
// and so does a GPS fix.
TEST_F(PeloxMCPanelGuidanceTest, ASearchNearMeStartsWithThePosition)
{
    ASSERT_NO_FATAL_FAILURE(startGuide());
    struct Row {
        const char* name;
        bool byCell;
    };
    const Row rows[] = {{"ByTheCellTower", true}, {"ByAGpsFix", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        dialogs.boxes.clear();
        ASSERT_NO_FATAL_FAILURE(command("POI_SEARCH_ME"));
        EXPECT_TRUE(main()->isProximitySearchWaiting());
        ASSERT_FALSE(dialogs.boxes.empty());
        EXPECT_EQ(u"GPS_CELL_LOCATE", dialogs.boxes.back());
        // The box goes unanswered: the position comes as the test gives it.
        panel->lock();
        main()->closeDlg(main()->getTopDlg(), true);
        panel->unlock();
        if (row.byCell) {
            panel->lock();
            main()->showCellPosition(latitudeAt(550), longitudeAt(700));
            panel->unlock();
            EXPECT_FALSE(main()->isPositionCircleShown());
        } else {
            fix(700, 550);
        }
        EXPECT_FALSE(main()->isProximitySearchWaiting());
        ASSERT_EQ("PSINPUT", topName());
        panel->lock();
        auto* search = dynamic_cast<UIProximitySearch*>(main()->getCommand(MMCPanel::COMMAND_PROXIMITY));
        panel->unlock();
        ASSERT_NE(nullptr, search);
        EXPECT_EQ(PSInputPanel::KIND_NEIGHBOURHOOD, search->getKind());
        tap(main()->getTopDlg());
    }
}

// Locating by the cell tower from the menu, or when the GPS signal is lost: the receiver off, the GPS button up, the
// service asked; its answer shows the circle and ends the lookup.
TEST_F(PeloxMCPanelGuidanceTest, TheCellTowerTakesOverFromTheReceiver)
{
    ASSERT_NO_FATAL_FAILURE(startGuide());
    answer(map->yToWorld(550) / 60.0, map->xToWorld(700) / 60.0);
    struct Row {
        const char* name;
        uint32_t cell;
        std::function<void()> locate;
    };
    const Row rows[] = {
        {"Menu", 2001, [&] { command("MYLOC_RIL"); }},
        {"SignalLost", 2002,
         [&] {
             std::thread receiver([&] { main()->positionByCellTower(); });
             receiver.join();
             EXPECT_TRUE(main()->isCellLookupRunning());
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The map elsewhere, the receiver on by the GPS button, the radio in a cell not asked for before.
        panel->lock();
        main()->showCellPosition(latitudeAt(300), longitudeAt(300));
        panel->unlock();
        ASSERT_NO_FATAL_FAILURE(openReceiver());
        ASSERT_NO_FATAL_FAILURE(command("MYLOC_GPS"));
        ASSERT_TRUE(selected(toolbarButton("GPSCON")));
        plat::RadioScript::setServingCell(plat::CellTowerInfo{262, 1, 4711, row.cell});
        const size_t asked = tracker.calls().size();
        row.locate();
        EXPECT_FALSE(main()->getGpsHandler()->isDeviceOpen());
        EXPECT_FALSE(selected(toolbarButton("GPSCON")));
        EXPECT_FALSE(ticked("MYLOC_GPS"));
        ASSERT_TRUE(within5s([&] {
            pump();
            std::unique_ptr<MapTransform> view(canvas()->getMapView());
            return tracker.calls().size() > asked && std::abs(view->centerX - 700) <= 1;
        })) << logText();
        EXPECT_TRUE(main()->isPositionCircleShown());
        EXPECT_FALSE(main()->isCellLookupRunning());
    }
}

// The GPS or cell choice: the cell tower switches the receiver off; the receiver is switched on with the GPS button
// down, and chosen again while open, off.
TEST_F(PeloxMCPanelGuidanceTest, ThePositionChoiceSwitchesTheReceiver)
{
    ASSERT_NO_FATAL_FAILURE(startGuide());
    ASSERT_NO_FATAL_FAILURE(openReceiver());
    panel->lock();
    main()->choosePositionSource(0);
    panel->unlock();
    EXPECT_FALSE(main()->getGpsHandler()->isDeviceOpen());
    EXPECT_FALSE(selected(toolbarButton("GPSCON")));
    panel->lock();
    main()->choosePositionSource(1);
    panel->unlock();
    EXPECT_TRUE(selected(toolbarButton("GPSCON")));
    EXPECT_TRUE(ticked("MYLOC_GPS"));
    ASSERT_NO_FATAL_FAILURE(openReceiver());
    panel->lock();
    main()->choosePositionSource(1);
    panel->unlock();
    EXPECT_FALSE(main()->getGpsHandler()->isDeviceOpen());
    EXPECT_FALSE(selected(toolbarButton("GPSCON")));
    EXPECT_FALSE(ticked("MYLOC_GPS"));
}

// Tracking me: guidance starts, the entry is ticked, the location entries and the GPS button are greyed and the
// receiver connects; chosen again, all of it goes back.
TEST_F(PeloxMCPanelGuidanceTest, TrackMeGreysTheLocationCommandsWhileOn)
{
    ASSERT_NO_FATAL_FAILURE(startGuide());
    ASSERT_NO_FATAL_FAILURE(command("GPS_TRACK_ME"));
    EXPECT_TRUE(ticked("GPS_TRACK_ME"));
    EXPECT_TRUE(main()->isGuiding());
    EXPECT_TRUE(greyed("MYLOC_GPS"));
    EXPECT_TRUE(greyed("MYLOC_RIL"));
    EXPECT_TRUE(buttonGreyed("GPSCON"));
    EXPECT_TRUE(main()->getGpsHandler()->isFollow());
    ASSERT_NO_FATAL_FAILURE(command("GPS_TRACK_ME"));
    EXPECT_FALSE(ticked("GPS_TRACK_ME"));
    EXPECT_FALSE(main()->isGuiding());
    EXPECT_FALSE(greyed("MYLOC_GPS"));
    EXPECT_FALSE(greyed("MYLOC_RIL"));
    EXPECT_FALSE(buttonGreyed("GPSCON"));
    EXPECT_FALSE(main()->getGpsHandler()->isFollow());
}

// Navigation needs an open receiver and a route of two maneuvers; it starts with the start sound, hides the result
// area and presses the navigation button, and chosen again ends with the end sound.
TEST_F(PeloxMCPanelGuidanceTest, NavigationRunsWithAnOpenReceiverAndARoute)
{
    ASSERT_NO_FATAL_FAILURE(startGuide());
    MWTComponent* button = navigationButton();
    ASSERT_NE(nullptr, button);
    EXPECT_FALSE(main()->canNavigate()) << "no route, no receiver";
    setRoute({{400, 550}, {700, 550}}, {0, 90});
    EXPECT_FALSE(main()->canNavigate()) << "no receiver";
    panel->lock();
    button->flags |= MWTComponent::SELECTED;
    panel->unlock();
    ASSERT_NO_FATAL_FAILURE(command("NAV_START"));
    EXPECT_FALSE(main()->isNavigating());
    EXPECT_FALSE(selected(button));
    ASSERT_NO_FATAL_FAILURE(command("RT_START_ROUTING_NAV"));
    EXPECT_TRUE(greyed("NAV_START"));
    EXPECT_TRUE(greyed("NAV_SIMULATE"));

    ASSERT_NO_FATAL_FAILURE(openReceiver());
    EXPECT_TRUE(main()->canNavigate());
    setRoute({{400, 550}}, {0});
    EXPECT_FALSE(main()->canNavigate()) << "one maneuver";
    setRoute({{400, 550}, {700, 550}}, {0, 90});
    ASSERT_NO_FATAL_FAILURE(command("NAV_START"));
    EXPECT_TRUE(main()->isNavigating());
    EXPECT_TRUE(main()->isGuiding());
    EXPECT_TRUE(ticked("NAV_START"));
    EXPECT_TRUE(selected(button));
    EXPECT_FALSE(main()->getResultPanel()->isVisible());
    EXPECT_FALSE(greyed("RT_START_ROUTING_NAV"));
    EXPECT_TRUE(played(u"nav_started.wav"));
    ASSERT_NO_FATAL_FAILURE(command("NAV_START"));
    EXPECT_FALSE(main()->isNavigating());
    EXPECT_FALSE(main()->isGuiding());
    EXPECT_FALSE(ticked("NAV_START"));
    EXPECT_FALSE(selected(button));
    EXPECT_TRUE(main()->getResultPanel()->isVisible());
    EXPECT_TRUE(greyed("RT_START_ROUTING_NAV"));
    EXPECT_TRUE(played(u"nav_ended.wav"));
}

// The navigation button of the second toolbar, and its command, can run only with an open receiver and a route of at
// least two maneuvers.
TEST_F(PeloxMCPanelGuidanceTest, TheNavigationButtonFollowsWhetherNavigationCanRun)
{
    ASSERT_NO_FATAL_FAILURE(startGuide());
    MWTComponent* button = navigationButton();
    ASSERT_NE(nullptr, button);
    struct Row {
        const char* name;
        std::function<void()> before;
        bool enabled;
    };
    const Row rows[] = {
        {"NoRouteNoReceiver", [] {}, false},
        {"RouteWithoutReceiver", [&] { setRoute({{400, 550}, {700, 550}}, {0, 90}); }, false},
        {"RouteAndReceiver", [&] { openReceiver(); }, true},
        {"OneManeuver", [&] { setRoute({{400, 550}}, {0}); }, false},
        {"ReceiverClosed",
         [&] {
             setRoute({{400, 550}, {700, 550}}, {0, 90});
             command("GPS_DISCONNECT");
         },
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(row.before());
        panel->lock();
        main()->updateToolbarState();
        const bool asked = main()->isCommandEnabled(String(u"GPSNAV"));
        panel->unlock();
        EXPECT_EQ(row.enabled, asked);
        EXPECT_EQ(!row.enabled, button->isDisabled());
    }
}

// The main menu's entries that a route, the receiver, the offline switch and a tilted view decide.
const char* const STATE_MENU =
    "MAIN=Cell,!MYLOC_RIL|Route,!RT_SHOW_DESCRIPTION|SMS,!RT_SMS_SEND_OTHER|Mail contact,!RT_EMAIL_SEND_CONTACT|"
    "Connect,!APP_CONNECT|Disconnect,!APP_DISCONNECT|Tiles off,!TL_DISABLE|Tiles too,!TL_COMBINED|"
    "Tiles only,!TL_ONLY\n";

// The menu and the toolbars follow the panel's state as it grows row by row: a route without maneuvers offers none
// of the route's entries, one with maneuvers all of them; navigation needs the receiver open too; offline, connecting
// is offered and disconnecting greyed, both marks hidden; a tilted view greys the tiled modes and turns the tiles off.
TEST_F(PeloxMCPanelGuidanceTest, TheMenuAndToolbarsFollowThePanelsStateRowByRow)
{
    extendSkin(std::string(PANEL_SKIN) + FACES_SKIN + GUIDE_SKIN + "C_MSGBOX=test.app,BoxDlg,#none,0,0,3\n" +
               "R_MSGBOX=20,20,160,80\n" + STATE_MENU);
    ASSERT_NO_FATAL_FAILURE(startGuide());
    auto* tiles = dynamic_cast<TilesComponent*>(mapPanel->findChild(String(u"TILES")));
    ASSERT_NE(nullptr, tiles);
    // The second toolbar, made before the first refresh.
    MWTComponent* navigation = navigationButton();
    ASSERT_NE(nullptr, navigation);
    struct Row {
        const char* name;
        std::function<void()> before;
        bool route, navigate, offline, tilted;
    };
    const Row rows[] = {
        {"NoRoute", [] {}, false, false, false, false},
        {"RouteWithoutManeuvers", [&] { setRoute({}, {}); }, false, false, false, false},
        {"RouteWithManeuvers", [&] { setRoute({{400, 550}, {700, 550}}, {0, 90}); }, true, false, false, false},
        {"ReceiverOpen", [&] { ASSERT_NO_FATAL_FAILURE(openReceiver()); }, true, true, false, false},
        {"Offline",
         [&] {
             panel->lock();
             main()->setOffline(true);
             panel->unlock();
         },
         true, true, true, false},
        {"Tilted", [&] { ASSERT_NO_FATAL_FAILURE(tiltView()); }, true, true, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(row.before());
        panel->lock();
        main()->updateToolbarState();
        const bool routeList = main()->isCommandEnabled(String(u"RTRESULTLIST"));
        const bool navigable = main()->isCommandEnabled(String(u"GPSNAV"));
        panel->unlock();
        for (const char* key : {"RT_SHOW_DESCRIPTION", "RT_SMS_SEND_OTHER", "RT_EMAIL_SEND_CONTACT"})
            EXPECT_EQ(!row.route, greyed(key)) << key;
        EXPECT_EQ(row.route, routeList);
        EXPECT_EQ(row.navigate, navigable);
        EXPECT_EQ(!row.navigate, navigation->isDisabled());
        EXPECT_EQ(!row.offline, greyed("APP_CONNECT"));
        EXPECT_EQ(row.offline, greyed("APP_DISCONNECT"));
        EXPECT_EQ(!row.offline, ticked("APP_CONNECT"));
        EXPECT_EQ(!row.offline, ticked("APP_DISCONNECT"));
        EXPECT_EQ(row.tilted, greyed("TL_COMBINED"));
        EXPECT_EQ(row.tilted, greyed("TL_ONLY"));
        EXPECT_FALSE(greyed("TL_DISABLE"));
        if (row.tilted) {
            EXPECT_EQ(TilesComponent::MODE_OFF, tiles->getTilingMode());
            EXPECT_TRUE(ticked("TL_DISABLE"));
        }
    }
}

// Take me there with the receiver open and a fix: the route is asked for from the fix to the middle of the map, and
// once a route of two maneuvers is there it is guided; a route of one maneuver counts as none and ends in "NOROUTE"
// after its tries.
TEST_F(PeloxMCPanelGuidanceTest, TakeMeThereRoutesFromTheFixAndGuides)
{
    ASSERT_NO_FATAL_FAILURE(startGuide());
    ASSERT_NO_FATAL_FAILURE(openReceiver());
    GpsObjectHandler* handler = main()->getGpsHandler();
    ASSERT_TRUE(within5s([&] { return handler->getLastPosition().latitude != 0.0; }));
    struct Row {
        const char* name;
        int maneuvers;
        bool guided;
    };
    const Row rows[] = {{"TwoManeuvers", 2, true}, {"OneManeuver", 1, false}};
    plat::TestClock::set(1000000, 1000000);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        panel->lock();
        dialogs.boxes.clear();
        panel->unlock();
        std::unique_ptr<MapTransform> view(shownView());
        panel->lock();
        main()->getServiceContext()->setRouteParams(nullptr);
        panel->unlock();
        ASSERT_NO_FATAL_FAILURE(command("TAKE_ME_THERE"));
        EXPECT_TRUE(greyed("MYLOC_GPS"));
        EXPECT_TRUE(greyed("MYLOC_RIL"));
        {
            // The first step waits for a pause of the clock, then asks for the route at once.
            TestClockDriver driver(PeloxMCPanel::TAKE_ME_THERE_TRY_MS, 5);
            ASSERT_TRUE(within5s([&] {
                pump();
                panel->lock();
                auto* plan = dynamic_cast<RoutePlan*>(main()->getServiceContext()->getRouteParams());
                const bool asked = plan && plan->startPosition && plan->destPosition;
                panel->unlock();
                return asked;
            }));
        }
        panel->lock();
        auto* plan = dynamic_cast<RoutePlan*>(main()->getServiceContext()->getRouteParams());
        EXPECT_NEAR(map->xToWorld(view->centerX) / 60, plan->destPosition->longitude, 1e-9);
        EXPECT_NEAR(map->yToWorld(view->centerY) / 60, plan->destPosition->latitude, 1e-9);
        EXPECT_EQ(handler->getLastPosition().latitude != 0.0, plan->startPosition->latitude != 0.0);
        panel->unlock();
        if (row.maneuvers == 2)
            setRoute({{400, 550}, {700, 550}}, {0, 90});
        else
            setRoute({{400, 550}}, {0});
        TestClockDriver driver(PeloxMCPanel::TAKE_ME_THERE_TRY_MS / 4, 2);
        if (row.guided) {
            ASSERT_TRUE(within5s([&] {
                pump();
                return ticked("GPS_TRACK_ME");
            }));
            EXPECT_TRUE(main()->isGuiding());
            EXPECT_FALSE(ticked("TAKE_ME_THERE"));
            EXPECT_FALSE(ticked("MYLOC_GPS"));
            EXPECT_TRUE(greyed("MYLOC_GPS"));
            EXPECT_TRUE(greyed("MYLOC_RIL"));
            EXPECT_TRUE(buttonGreyed("GPSCON"));
            ASSERT_NO_FATAL_FAILURE(command("GPS_TRACK_ME"));
            EXPECT_FALSE(main()->isGuiding());
            ASSERT_NO_FATAL_FAILURE(openReceiver());
            ASSERT_TRUE(within5s([&] { return handler->getLastPosition().latitude != 0.0; }));
            continue;
        }
        ASSERT_TRUE(within5s([&] {
            pump();
            return shownBoxes(u"NOROUTE") == 1;
        }));
        EXPECT_FALSE(main()->isGuiding());
        EXPECT_FALSE(greyed("MYLOC_GPS"));
        EXPECT_FALSE(greyed("MYLOC_RIL"));
        EXPECT_FALSE(buttonGreyed("GPSCON"));
    }
}

// Take me there with the receiver closed: the first step switches it on and ticks the entry, the next waits for it;
// without a connection it ends in "NOGPS" after its tries. Chosen again while it waits, it is cancelled: the menu
// is reset at once and nothing follows.
TEST_F(PeloxMCPanelGuidanceTest, TakeMeThereWaitsForTheReceiverUntilCancelledOrTooLong)
{
    ASSERT_NO_FATAL_FAILURE(startGuide());
    struct Row {
        const char* name;
        bool cancel;
    };
    const Row rows[] = {{"NoConnection", false}, {"Cancelled", true}};
    plat::TestClock::set(1000000, 1000000);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        panel->lock();
        dialogs.boxes.clear();
        panel->unlock();
        ASSERT_FALSE(main()->getGpsHandler()->isDeviceOpen());
        ASSERT_NO_FATAL_FAILURE(command("TAKE_ME_THERE"));
        // Without a receiver every try runs out: the clock passes them in larger steps, so that a loaded machine
        // reaches the last within the wait; the cancel comes while the first tries run.
        TestClockDriver driver(row.cancel ? 20 : 200, 2);
        if (!row.cancel) {
            ASSERT_TRUE(within5s([&] {
                pump();
                return shownBoxes(u"NOGPS") == 1;
            }));
            EXPECT_FALSE(ticked("TAKE_ME_THERE"));
            EXPECT_FALSE(greyed("MYLOC_GPS"));
            EXPECT_FALSE(buttonGreyed("GPSCON"));
            continue;
        }
        ASSERT_TRUE(within5s([&] {
            pump();
            return ticked("TAKE_ME_THERE");
        })) << "the receiver switched on";
        ASSERT_NO_FATAL_FAILURE(command("TAKE_ME_THERE"));
        EXPECT_FALSE(ticked("TAKE_ME_THERE"));
        EXPECT_FALSE(greyed("MYLOC_GPS"));
        EXPECT_FALSE(greyed("MYLOC_RIL"));
        EXPECT_FALSE(buttonGreyed("GPSCON"));
        EXPECT_FALSE(main()->getGpsHandler()->isDeviceOpen());
        // Long past every try: no box, no route asked for.
        const int64_t until = plat::wallClockMillis() + (PeloxMCPanel::TAKE_ME_THERE_GPS_TRIES + 5) *
                                                            PeloxMCPanel::TAKE_ME_THERE_TRY_MS;
        TestClockDriver faster(PeloxMCPanel::TAKE_ME_THERE_TRY_MS, 2);
        ASSERT_TRUE(within5s([&] {
            pump();
            return plat::wallClockMillis() > until;
        }));
        pump();
        EXPECT_EQ(0, shownBoxes(u"NOGPS"));
        EXPECT_FALSE(ticked("TAKE_ME_THERE"));
    }
}

// A route from the receiver's position starts at that position; once its description shows, guidance starts and
// "NAV_START" is ticked. A description shown without it changes nothing.
TEST_F(PeloxMCPanelGuidanceTest, ARouteFromThePositionStartsTheGuidanceWhenShown)
{
    ASSERT_NO_FATAL_FAILURE(startGuide());
    setRoute({{400, 550}, {700, 550}}, {0, 90});
    panel->lock();
    main()->routeResultShown();
    panel->unlock();
    EXPECT_FALSE(main()->isGuiding());
    ASSERT_NO_FATAL_FAILURE(openReceiver());
    GpsObjectHandler* handler = main()->getGpsHandler();
    ASSERT_TRUE(within5s([&] { return handler->getLastPosition().latitude != 0.0; }));
    panel->lock();
    main()->routeFromPosition();
    panel->unlock();
    auto* plan = dynamic_cast<RoutePlan*>(main()->getServiceContext()->getRouteParams());
    ASSERT_NE(nullptr, plan);
    ASSERT_NE(nullptr, plan->startPosition);
    EXPECT_NE(0.0, plan->startPosition->latitude);
    EXPECT_FALSE(ticked("NAV_START"));
    panel->lock();
    main()->routeDescriptionShown();
    panel->unlock();
    EXPECT_TRUE(main()->isGuiding());
    EXPECT_TRUE(ticked("NAV_START"));
    EXPECT_FALSE(main()->getResultPanel()->isVisible());
    panel->lock();
    main()->stopGuidance(false);
    panel->unlock();
}

// The import of the account's addresses chosen from the menu, against the account host on loopback.
class PeloxMCPanelAccountTest : public PeloxMCPanelScreensTest {
protected:
    void SetUp() override
    {
        PeloxMCPanelScreensTest::SetUp();
        withOnlineState = true;
        extendSkin(std::string(PANEL_SKIN) + SCREENS_SKIN + "MAIN=My places,!BM_SHOW_BOOKMARKS|Import,!MYPELOX_IMPORT\n");
    }
    // The user's bookmarks as "kind:name", line feeds as "|".
    static std::vector<std::string> names(BookmarkManager* store)
    {
        std::vector<std::string> out;
        for (int i = 0; i < store->size(); ++i) {
            std::string name;
            for (const MCHAR* p = store->elementAt(i)->name.c_str(); *p; ++p)
                name += *p == u'\n' ? '|' : static_cast<char>(*p);
            out.push_back(std::to_string(store->elementAt(i)->kind) + ":" + name);
        }
        return out;
    }
};

TEST_F(PeloxMCPanelAccountTest, ImportedAddressesReplaceTheEarlierOnesAndTheListOpens)
{
    HttpPeer peer(200, "V1.0\nStatus=0\n\n\"NAME\",\"CITY\",\"X\",\"Y\"\n\"Home\",\"Town\",\"5\",\"6\"\n");
    ASSERT_NO_FATAL_FAILURE(startOffline());
    static_cast<TestMainPanel*>(main())->online = 1;
    // As the application's start gives it.
    client->installationId = u"m123456789";
    const std::u16string host = u"127.0.0.1:" + std::u16string(String(std::to_string(peer.port()).c_str()).c_str());
    setParameter(u"accounthost", host.c_str());
    panel->lock();
    MMCBookmarks* old = new MMCBookmarks(String(u"Earlier import"), 1.0, 2.0, 0, 0, 0, 0);
    old->kind = MMCBookmarks::KIND_ACCOUNT;
    main()->addBookmark(old);
    main()->addBookmark(new MMCBookmarks(String(u"Mill"), 3.0, 4.0, 0, 0, 0, 0));
    panel->unlock();

    dialogs.boxAnswer = u"BTN_YES";
    ASSERT_NO_FATAL_FAILURE(choose("MYPELOX_IMPORT"));
    ASSERT_EQ(u"MYPELOX_ASKUSER", lastBox());
    tap(main()->getTopDlg());
    ASSERT_TRUE(within5s([&] {
        pump();
        return lastBox() == u"MYPELOX_SUCCESS";
    }));
    // The wait box showed while the request ran.
    EXPECT_NE(dialogs.boxes.end(), std::find(dialogs.boxes.begin(), dialogs.boxes.end(), u"MYPELOX_WAITING"));
    ASSERT_EQ(1u, peer.requests().size());
    std::string language;
    for (const MCHAR* p = client->getLanguage().c_str(); *p; ++p)
        language += static_cast<char>(std::tolower(*p));
    const std::string auth = PythonBytes::run("import base64, urllib.parse as u\n"
                                              "print(u.quote(base64.b64encode(b\"m123456789||\").decode(), safe=\"\"), "
                                              "end=\"\")");
    EXPECT_EQ("GET /?appid=MOBILE_CLIENT&auth=" + auth + "&action=getMyPeloxAdr&l=" + language + "-" + language +
                  " HTTP/1.0",
              peer.requests()[0].substr(0, peer.requests()[0].find("\r\n")));

    panel->lock();
    EXPECT_EQ((std::vector<std::string>{"1:Home|Town", "0:Mill"}), names(main()->getBookmarks()));
    panel->unlock();
    // The file holds the same.
    BookmarkManager stored;
    Exception* err = nullptr;
    stored.load(String(PeloxMCPanel::BOOKMARK_FILE), true, err);
    EXPECT_EQ(nullptr, err);
    delete err;
    EXPECT_EQ((std::vector<std::string>{"1:Home|Town", "0:Mill"}), names(&stored));

    // The device id identifies the user: it went to the account host and nowhere into the log.
    EXPECT_EQ(std::string::npos, logText().find("m123456789"));

    // The success answered, the list of the bookmarks opens.
    tap(main()->getTopDlg());
    pump();
    MWTComponent* list = main()->getResultPanel()->findChild(String(u"BMLIST"));
    ASSERT_NE(nullptr, list);
    EXPECT_TRUE(list->isVisible());
}

// An account host that trickles its answer runs into the exchange time-out the settings give: the import fails
// with the error box instead of waiting while the host goes on.
TEST_F(PeloxMCPanelAccountTest, AnAccountHostTricklingItsAnswerRunsIntoTheExchangeTimeOut)
{
    HttpPeer peer(200, "V1.0\nStatus=0\n\n" + std::string(2000, ' '));
    peer.trickle(20, HttpPeer::HEAD);
    ASSERT_NO_FATAL_FAILURE(startOffline());
    static_cast<TestMainPanel*>(main())->online = 1;
    client->installationId = u"m123456789";
    const std::u16string host = u"127.0.0.1:" + std::u16string(String(std::to_string(peer.port()).c_str()).c_str());
    setParameter(u"accounthost", host.c_str());
    setParameter(u"httpexchangetimeout", u"300");
    dialogs.boxAnswer = u"BTN_YES";
    ASSERT_NO_FATAL_FAILURE(choose("MYPELOX_IMPORT"));
    ASSERT_EQ(u"MYPELOX_ASKUSER", lastBox());
    tap(main()->getTopDlg());
    {
        // The exchange's time runs on the test clock.
        TestClockDriver driver(100, 5);
        EXPECT_TRUE(within5s([&] {
            pump();
            return lastBox() == u"MYPELOX_WAITING_ERROR";
        })) << logText();
    }
    peer.release();
}

// An import still asking when the panel closes goes with it.
TEST_F(PeloxMCPanelAccountTest, AnImportStillAskingEndsWithThePanel)
{
    ASSERT_NO_FATAL_FAILURE(startOffline());
    client->installationId = u"m123456789";
    const int before = UIRequestCommand::liveCount();
    ASSERT_NO_FATAL_FAILURE(choose("MYPELOX_IMPORT"));
    ASSERT_EQ(u"MYPELOX_ASKUSER", lastBox());
    EXPECT_EQ(before + 1, UIRequestCommand::liveCount());
    closePanel();
    pump();
    // No command of the panel outlives it, the import among them.
    EXPECT_EQ(0, UIRequestCommand::liveCount());
}

} // namespace
