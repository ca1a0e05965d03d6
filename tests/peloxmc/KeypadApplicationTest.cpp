// test-labels: threads
// The keypad front-end as an application builds it: a subclass of the keypad panel that supplies what the panel
// leaves to the application (its connection values with the version check, its menu's commands, the bookmark
// store, the search results' display), connected through the client's own connect command to the shared map
// service serving the demo town. Driven by keys as the device delivers them: the crosshair over the town, the menu
// of the left soft key, an address search whose text the history file keeps, the places found in the result strip,
// a route between two places of the map, the settings, a bookmark, and the About page with the update the service
// offers. Screenshots with pixel checks at named places.
#include <gtest/gtest.h>

#include <cstdint>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "demo/DemoTown.h"
#include "maplet/Maplet.h"
#include "mwt/Label.h"
#include "mwt/ListBase.h"
#include "mwt/Menu.h"
#include "mwt/TextField.h"
#include "pelox/PeloxClient.h"
#include "peloxmc/BookmarkManager.h"
#include "peloxmc/ConnectSettings.h"
#include "peloxmc/HistoryFile.h"
#include "peloxmc/KeyDialogFixture.h"
#include "peloxmc/KeyResultListFixture.h"
#include "peloxmc/MKeyBookMarkDlg.h"
#include "peloxmc/MKeyCrosshair.h"
#include "peloxmc/MKeyGC2InputPanel.h"
#include "peloxmc/MKeyGC2ResultPanel.h"
#include "peloxmc/MKeyPanel.h"
#include "peloxmc/MKeyRTResultPanel.h"
#include "peloxmc/MLocationTable.h"
#include "peloxmc/MMCBookmarks.h"
#include "peloxmc/MRouteDescriptionTable.h"
#include "peloxmc/ResultDisplayPanel.h"
#include "peloxmc/SearchPanel.h"
#include "peloxmc/TestFrontEnd.h"
#include "peloxmc/UIBookmarkAdd.h"
#include "peloxmc/UIGeomatching.h"
#include "platform/os/Threads.h"
#include "support/AnswerRecords.h"
#include "support/DefaultDataSet.h"
#include "support/DemoMapLayers.h"
#include "support/DemoServiceCalls.h"
#include "support/PainterFixture.h"
#include "support/ScreenWindow.h"
#include "support/Within.h"

namespace {

using namespace keydialog;

// The application's panel: the connection to the demo town with the panel's version check, the menu's entries as
// commands, the bookmark store kept in the user folder, the search results shown in the strip.
class KeypadApplication : public MKeyPanel, public ResultDisplayPanel, public SearchPanel {
public:
    static constexpr const MCHAR* BOOKMARK_FILE = u"bookmarks.bmk";

    void getConnectSettings(ConnectSettings& out) override
    {
        TestFrontEnd::fillConnectSettings(out, port);
        out.mapName = u"demo_town";
        out.updateCheck = getUpdateCheck();
    }
    int getMapOpenMode() override { return MODE_LIVE; }
    void clientReady(PeloxClient*) override {}
    void placeCall(const String&) override {}
    void closeApplication() override { ++closes; }
    void startPositioning(bool) override {}
    void updateToolbarState() override {}

    // The menu's entries by name.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override
    {
        if (id != Menu::CHOSEN || !source || source != getMenu())
            return MKeyPanel::handleSkinEvent(id, source, x, y, flag, arg, event);
        // Closing the menu takes its focus, which the menu reports as a dismissal: the menu is closed by then.
        if (!source->isVisible())
            return 1;
        const MWTComponent* item = dynamic_cast<MWTComponent*>(arg);
        const String name = item && item->getName() ? *item->getName() : String();
        showMenu(false);
        layoutAfterDlg();
        if (name.equals(u"SEARCH"))
            static_cast<UIGeomatching*>(getCommand(COMMAND_GEOCODING))->openInput(false);
        else if (name.equals(u"FROM_HERE"))
            setRouteStartFromMap();
        else if (name.equals(u"TO_HERE"))
            setRouteDestFromMap();
        else if (name.equals(u"ROUTE"))
            computeRoute();
        else if (name.equals(u"MARK"))
            UIBookmarkAdd::asking(new UIBookmarkAdd(this, this));
        else if (name.equals(u"PLACES"))
            showMyLocations(true);
        else if (name.equals(u"SETTINGS"))
            openSettingsDlg();
        else if (name.equals(u"ABOUT"))
            showInfoDlg(&aboutPage);
        return 1;
    }

    // Search results.
    void showGeocodingResults(int show, int) override
    {
        if (show)
            showAddressResults(getCommand(COMMAND_GEOCODING));
    }
    MWTComponent* showAddressResults(UICommand* owner) override { return showGeocodingResult(owner); }
    void updatePendingView() override {}
    void addBookmark(MMCBookmarks* bookmark) override
    {
        bookmarks->insertSorted(bookmark);
        saveBookmarks();
    }
    void refreshCommandState() override {}

    // The bookmark store.
    BookmarkManager* getBookmarks() override { return bookmarks; }
    void saveBookmarks() override
    {
        Exception* err = nullptr;
        bookmarks->save(String(BOOKMARK_FILE), true, err);
        delete err;
    }
    bool getMarkerPosition(int& x, int& y) override { return MKeyPanel::getMarkerPosition(x, y); }
    String getDefaultName(int, int) override { return String(u"Place"); }
    MWTComponent* showProximityResults(UICommand* owner) override { return MKeyPanel::showProximityResults(owner); }
    MDMapManager* getDMapManager() override { return nullptr; }

    std::atomic<int> port{0};
    int closes = 0;
    String aboutPage{u"0"};
};

// The dialogs' surface colours and their skin lines: the white band tiled under every dialog of the walk.
constexpr uint32_t WHITE = 0xFFFFFF;
constexpr uint32_t GREY = 0xC0C0C0;
const char* const SURFACE = "IMAGE=keysurface\nR_TILE0=1,1,4,4\n";

// The panel's parts: crosshair, soft keys, menu (with the application's entries), the result strip, the message box
// and the dialogs of the walk.
const char* const PANEL_SKIN =
    "C_CROSSHAIR=com.tarnwell.peloxmc,MKeyCrosshair,#none,1,1,3\nR_CROSSHAIR=0,0,20,20\n"
    "C_KEYHANDLER=com.tarnwell.peloxmc,MMCKeyHandler,#none,0,0,1\nR_KEYHANDLER=0,0,1,1\n"
    "C_ROUTE_PAINTER=com.tarnwell.peloxmc,RoutePainter,#none,0,0,1\nR_ROUTE_PAINTER=0,0,1,1\n"
    "C_MAPMARKER=com.tarnwell.mwtmaplet,MultilineMapMarker,#none,0,0,1\nR_MAPMARKER=0,0,1,1\n"
    "C_MENU=mwt,Menu,keymenu,0,0,3\nR_MENU=0,20,110,40\n"
    "C_RESULTPANEL=com.tarnwell.peloxmc,MKeyResultPanel,keystrip,0,2,2\nR_RESULTPANEL=0,118,200,42\n"
    "PRELOAD=STATUS_MB,RESULTPANEL\nC_STATUS_MB=mwt,MWTComponent,#none,0,0,1\nR_STATUS_MB=0,0,1,1\n"
    "C_MSGBOX=com.tarnwell.peloxmc,MKeyMsgBox,keymsg,1,1,3\nR_MSGBOX=20,30,160,60\n"
    "C_GC2INPUT=com.tarnwell.peloxmc,MKeyGC2InputPanel,keyinput,0,0,3\nR_GC2INPUT=0,20,200,60\n"
    "C_GC2RESULT=com.tarnwell.peloxmc,MKeyGC2ResultPanel,keylist,0,0,3\nR_GC2RESULT=0,12,200,28\n"
    "C_BMLIST=com.tarnwell.peloxmc,MKeyBookMarkDlg,keylist,0,0,3\nR_BMLIST=0,12,200,28\n"
    "C_RTRESULT=com.tarnwell.peloxmc,MKeyRTResultPanel,keyroute,0,0,3\nR_RTRESULT=0,12,200,28\n"
    "C_BMPOSITION=com.tarnwell.peloxmc,MKeyBookMarkPositionDlg,keyname,0,0,3\nR_BMPOSITION=0,20,200,40\n"
    "C_SETTINGS_DLG=com.tarnwell.peloxmc,SettingsDlg,keysettings,0,0,3\nR_SETTINGS_DLG=0,0,200,130\n"
    "C_INFO_DLG=com.tarnwell.peloxmc,MKeyInfoDlg,keyinfo,0,0,3\nR_INFO_DLG=0,0,200,110\n"
    "UPDATECHECK_ERR_ERROR=Check failed\nUPDATECHECK_INFO_ERROR=No check\n"
    "UPDATECHECK_INFO_MOSTRECENT=Newest\nUPDATECHECK_INFO_NEWVERSION=New version\n"
    "UPDATECHECK_INFO_OUTOFDATE=Out of date\n"
    "MB_CLOSE=Close\nMB_SELECT=Select\nMB_EXIT=Exit\nMB_IAGREE=Agree\nSEND=Send\n";

// The menu on the dialogs' surface: its entries 14 high, the application's entries and the lists' menus.
const char* const MENU_SKIN = "F_FONT=DejaVu Sans,0,11\nR_FGCOL=0,0,0,0\nMENU_ARGS=ITEM,ITEM,ITEM,none,14,6,4\n"
                              "C_ITEM=mwt,LIButton,#none,0,0,1\nITEM_ARGS=none,none,Item\n"
                              "ITEM_LIPOS=0,0,0,0,0,1,22,0,0,0\n"
                              "MAIN=Search,!SEARCH|From here,!FROM_HERE|To here,!TO_HERE|Route,!ROUTE|Mark,!MARK|"
                              "Places,!PLACES|Settings,!SETTINGS|About,!ABOUT\n"
                              "BOOKMARKS=Delete,!BOOKMARKS0\nRTPOINTSMENU=Previous,!RTPOINTSMENU0|Next,!RTPOINTSMENU1\n";

// The message box: the waits of the connection, the search and the route, with no button.
const char* const MSGBOX_SKIN =
    "R_BGCOL=0,255,255,255\nR_FGCOL=0,0,0,0\nF_FONT=DejaVu Sans,0,11\nR_PADDING=6,4,6,5\n"
    "C_LBL_MSG=mwt,Label,#none,0,0,1\nR_LBL_MSG=0,0,-1,-1\n"
    "C_BTN_YES=mwt,MWTComponent,#none,0,0,1\nC_BTN_NO=mwt,MWTComponent,#none,0,0,1\nC_BTN_OK=mwt,MWTComponent,#none,0,0,1\n"
    "BTN_YES=Yes\nBTN_NO=No\nBTN_OK=Ok\nCONNECT=none|Connect?|none|BTN_YES,BTN_NO\n"
    "CONNECTING=none|Connecting|none|none\nCONN_AGENT=none|Connecting|none|none\nOPENMAP=none|Opening|none|none\n"
    "GEOMATCHING=none|Searching|none|none\nROUTING=none|Routing|none|none\nCALCROUTE=none|Routing|none|none\n"
    "NO_RESULTS=none|Nothing found|none|BTN_OK\n";

// The strip's tabs: my places, the places found, the route.
const char* const STRIP_SKIN = "R_BGCOL=0,255,255,255\nR_FGCOL=0,0,0,0\nF_FONT=DejaVu Sans,0,10\n"
                               "T_NAMELIST=BMLIST,GC2RESULT,RTRESULT\nT_BUTTONLIST=TAB_BM,TAB_GC,TAB_RT\n"
                               "C_TAB_BM=mwt,Button,#none,0,0,1\nR_TAB_BM=0,0,60,12\n"
                               "C_TAB_GC=mwt,Button,#none,0,0,1\nR_TAB_GC=60,0,60,12\n"
                               "C_TAB_RT=mwt,Button,#none,0,0,1\nR_TAB_RT=120,0,60,12\n";

// The address input and the bookmark's name: a text field on white.
const char* const INPUT_SKIN = "C_INP_CITY=mwt,TextField,#none,0,0,1\nR_INP_CITY=10,4,180,18\n"
                               "C_SHISTORYI=mwt,MWTComponent,#none,0,0,1\nR_SHISTORYI=190,4,8,18\n"
                               "T_LEFTBTN=Search\nT_RIGHTBTN=Back\nPRESHOW=INP_CITY,SHISTORYI\n";
const char* const NAME_SKIN = "C_INP_NAME=mwt,TextField,#none,0,0,1\nR_INP_NAME=10,4,180,18\nPRESHOW=INP_NAME\n";

// The settings' choices.
const char* const SETTINGS_SKIN =
    "T_LANG_ISOCODES=EN|de\nT_LANG_ITEMS=English|Deutsch\nT_MAP_IDS=demo\nT_MAP_ITEMS=Demo town\n"
    "T_CTRY_IDS=de\nT_CTRY_ITEMS=Germany\nT_SCALE_UNITS=meters|miles\nT_SCALE_ITEMS=Metric|Imperial\n"
    "T_RTOPTION_IDS=fast|pedestrian\nT_RTOPTION_ITEMS=Fastest|On foot\n";

// The About page: message, version and the update notice, made hidden.
const char* const INFO_SKIN = "R_BGCOL=0,255,255,255\nR_FGCOL=0,0,0,0\nF_FONT=DejaVu Sans,0,11\n"
                              "C_LBL_MSG=mwt,Label,#none,0,0,1\nR_LBL_MSG=4,4,-1,-1\nT_ABOUT_0=Keypad maps\n"
                              "C_LBL_VERSION=mwt,Label,#none,0,0,1\nR_LBL_VERSION=4,24,-1,-1\n"
                              "C_LBL_UPDATEINFO=mwt,Label,#none,0,0,1\nR_LBL_UPDATEINFO=4,50,-1,-1\n"
                              "PRELOAD=LBL_UPDATEINFO\n";

// The route: the description table of the keypad.
const char* const ROUTE_SKIN =
    "R_BGCOL=0,255,255,255\nR_FGCOL=0,0,0,0\nF_FONT=DejaVu Sans,0,10\n"
    "C_LIST_RESULTS=com.tarnwell.peloxmc,MKeyRouteDescriptionTable,#none,0,0,1\nR_LIST_RESULTS=0,0,200,28\n"
    "LIST_RESULTS_ARGS=RBODY,none,none,none,none,none,none\n"
    "C_RBODY=mwt,TablePanel,#none,5,5,1\nR_RBODY=0,0,0,0\nPRESHOW=LIST_RESULTS\nHAS_MENU=1\n";

class KeypadApplicationTest : public KeyDialogFixture {
protected:
    void SetUp() override
    {
        // The demo town and its calls on the shared map service, its version check offering an update.
        mapservice::serveDemoTown(service, town);
        mapservice::serveDemoCalls(service, town);
        service.updateCheck.updateAvailable = 1;
        service.updateCheck.hasOptional = true;
        service.updateCheck.optional = 1;
        service.updateCheck.hasMessage = true;
        service.updateCheck.message = u"Faster maps";
        KeyDialogFixture::SetUp();
    }
    void TearDown() override
    {
        pump();
        if (mapPanel)
            mapPanel->sessionHolder->close();
        KeyDialogFixture::TearDown();
    }
    MapletPanel* makePanel() override { return new KeypadApplication; }
    std::string dialogSkin() override { return PANEL_SKIN; }
    void writeDialogSkins() override
    {
        // The dialogs' surface: the white band of a strip of white and grey.
        ASSERT_TRUE(paintertest::writeLogo(root.file("app/skins/test/keysurface.gif"), 16, 8, {WHITE, GREY}));
        const std::string white = std::string(SURFACE) + "F_FONT=DejaVu Sans,0,11\n";
        root.write("app/skins/test/keymenu.prop", std::string(SURFACE) + MENU_SKIN);
        root.write("app/skins/test/keymsg.prop", std::string(SURFACE) + MSGBOX_SKIN);
        root.write("app/skins/test/keystrip.prop", std::string(SURFACE) + STRIP_SKIN);
        root.write("app/skins/test/keylist.prop", std::string(keyresults::LIST_SKIN) + SURFACE);
        root.write("app/skins/test/keyinput.prop", white + INPUT_SKIN);
        root.write("app/skins/test/keyname.prop", white + NAME_SKIN);
        root.write("app/skins/test/keysettings.prop", std::string(WIDGETS) + SURFACE + SETTINGS_BOXES + SETTINGS_SKIN);
        root.write("app/skins/test/keyinfo.prop", std::string(SURFACE) + INFO_SKIN);
        root.write("app/skins/test/keyroute.prop", std::string(SURFACE) + ROUTE_SKIN);
        // The demo town's paint rules and symbols from the default data set.
        ASSERT_TRUE(copyDefaultDataSet(root.file("dataset")));
        for (const char* file : {"demo.prop", "symdemo0.gif"})
            root.write(std::string("app/res/") + file, root.read(std::string("dataset/res/") + file));
    }
    KeypadApplication* application() { return static_cast<KeypadApplication*>(mapPanel); }

    // The application's start: connected through the connect command, the town's map open and drawn.
    void startConnected()
    {
        peer = std::make_unique<vorlinkpeer::Peer>(vorlinkpeer::Transport::Compressed, service.script());
        application()->port = peer->port();
        panel->lock();
        application()->connect();
        panel->unlock();
        show();
        // The question whether to connect, answered yes by the left soft key.
        shot("keypad-connect.png");
        pressKey(VK_LEFT_SOFT);
        ASSERT_TRUE(within5s([&] {
            pump();
            return underTreeLock([&] {
                PeloxClient* client = application()->getClient();
                return client && client->getState() == PeloxClient::STATE_CONNECTED && mapPanel->maplet->map &&
                       application()->getTopDlg() == nullptr;
            });
        })) << "state " << (application()->getClient() ? application()->getClient()->getState() : -99) << " top "
             << (application()->getTopDlg() && application()->getTopDlg()->getName()
                     ? std::string(application()->getTopDlg()->getName()->c_str(),
                                   application()->getTopDlg()->getName()->c_str() +
                                       application()->getTopDlg()->getName()->length())
                     : std::string("none"))
             << "\n"
             << logText();
        settle();
    }
    // What the session's threads change in the widget tree they change under the tree's lock: the test reads it
    // under that lock too.
    template <class F> bool underTreeLock(F f)
    {
        panel->lock();
        const bool result = f();
        panel->unlock();
        return result;
    }
    // Pumps while the client's threads finish what the last key started; what they did is read after taking the
    // tree's lock.
    void settle()
    {
        for (int i = 0; i < 20; ++i) {
            pump();
            plat::sleepMillis(10);
        }
        underTreeLock([] { return true; });
        show();
    }
    template <class F> bool settleUntil(F cond)
    {
        return within5s([&] {
            pump();
            plat::sleepMillis(10);
            return cond();
        });
    }
    // The menu opened by the left soft key, its entry of that name reached by the down key and chosen by the left
    // soft key.
    void choose(const char16_t* entry)
    {
        pressKey(VK_LEFT_SOFT);
        Menu* menu = static_cast<Menu*>(application()->getMenu());
        ASSERT_TRUE(menu->isVisible());
        MWTComponent* item = menu->findItem(String(entry));
        ASSERT_NE(nullptr, item);
        for (int i = 0; i < 12 && panel->focusOwner != item; ++i)
            pressKey(VK_DOWN);
        ASSERT_EQ(item, panel->focusOwner) << "the entry reached by the down key";
        pressKey(VK_LEFT_SOFT);
        settle();
    }
    // Screen pixels of a widget's area, from (dx, dy) inside it, that are dark.
    int darkIn(const MWTComponent* w, int dx, int dy, int width, int height)
    {
        int x0 = 0, y0 = 0;
        for (const MWTComponent* c = w; c && c != top; c = c->parent) {
            x0 += c->bounds.x;
            y0 += c->bounds.y;
        }
        int dark = 0;
        for (int y = y0 + dy; y < y0 + dy + height; ++y)
            for (int x = x0 + dx; x < x0 + dx + width; ++x) {
                const uint32_t c = colourAt(x, y);
                dark += (c >> 16 & 0xFF) < 0x60 && (c >> 8 & 0xFF) < 0x60 && (c & 0xFF) < 0x60;
            }
        return dark;
    }
    // The strip's list of skin id, once it shows with rows and no dialog is left over the map; null when it does
    // not.
    template <class T> T* inStrip(const char16_t* id)
    {
        T* shown = nullptr;
        settleUntil([&] {
            return underTreeLock([&] {
                shown = dynamic_cast<T*>(application()->getResultPanel()->findChild(String(id)));
                ListBase* rows = shown ? dynamic_cast<ListBase*>(shown->findChild(String(u"LIST_RESULTS"))) : nullptr;
                return shown && shown->isVisible() && rows && rows->getRowCount() > 0 &&
                       application()->getTopDlg() == nullptr;
            });
        });
        settle();
        return shown && shown->isVisible() ? shown : nullptr;
    }
    void shot(const char* name) { screenwindow::savePng("OSTREL_KEYPAD_APP_PNG", root.file(name)); }
    std::vector<std::u16string> rows(MLocationTable* table)
    {
        std::vector<std::u16string> out;
        for (int i = 0; table && i < table->getRowCount(); ++i)
            out.push_back(table->textAt(i).c_str());
        return out;
    }

    const demo::DemoTown town;
    std::unique_ptr<vorlinkpeer::Peer> peer;
};

TEST_F(KeypadApplicationTest, TheCrosshairLiesOverTheTownsMap)
{
    ASSERT_NO_FATAL_FAILURE(startConnected());
    MKeyCrosshair* crosshair = application()->getCrosshair();
    ASSERT_NE(nullptr, crosshair);
    ASSERT_TRUE(crosshair->isVisible());
    EXPECT_GT(darkIn(crosshair, 0, 0, crosshair->bounds.width, crosshair->bounds.height), 20) << "the black mark";
    MWTComponent* left = application()->getLeftSoftKey();
    ASSERT_TRUE(left->isVisible());
    EXPECT_GT(darkIn(left, 0, 0, left->bounds.width, left->bounds.height), 10) << "the left soft key's text";
    shot("keypad-map.png");
}

// The left soft key opens the menu with the application's entries over the map; the right one closes it.
TEST_F(KeypadApplicationTest, TheLeftSoftKeyOpensTheMenu)
{
    ASSERT_NO_FATAL_FAILURE(startConnected());
    Menu* menu = static_cast<Menu*>(application()->getMenu());
    ASSERT_FALSE(menu->isVisible());
    pressKey(VK_LEFT_SOFT);
    show();
    ASSERT_TRUE(menu->isVisible());
    MWTComponent* search = menu->findItem(String(u"SEARCH"));
    ASSERT_NE(nullptr, search);
    EXPECT_GT(darkIn(search, 0, 0, search->bounds.width, search->bounds.height), 20) << "the first entry's text";
    shot("keypad-menu.png");
    pressKey(VK_RIGHT_SOFT);
    EXPECT_FALSE(menu->isVisible());
}

// An address search: its text typed into the input and searched with the left soft key, the places found listed in
// the result strip below the map, and the text kept in the history file, which the next search's down key brings
// back.
TEST_F(KeypadApplicationTest, AnAddressSearchListsThePlacesInTheStripAndKeepsItsText)
{
    ASSERT_NO_FATAL_FAILURE(startConnected());
    ASSERT_NO_FATAL_FAILURE(choose(u"SEARCH"));
    auto* input = dynamic_cast<MKeyGC2InputPanel*>(application()->getTopDlg());
    ASSERT_NE(nullptr, input);
    type("market");
    EXPECT_EQ(u"market", std::u16string(input->getTextField()->getText().c_str()));
    shot("keypad-search.png");
    pressKey(VK_LEFT_SOFT);
    MKeyGC2ResultPanel* found = inStrip<MKeyGC2ResultPanel>(u"GC2RESULT");
    ASSERT_NE(nullptr, found) << logText();
    const std::vector<std::u16string> places = rows(found->getList());
    ASSERT_FALSE(places.empty());
    EXPECT_NE(std::u16string::npos, places[0].find(u"Market")) << "the first place found";
    EXPECT_GT(darkIn(found->getList(), 0, 0, found->getList()->bounds.width, 12), 20) << "the first row's text";
    shot("keypad-found.png");

    Vector kept(4);
    Exception* err = nullptr;
    HistoryFile::load(String(u"\\user\\searchHistory"), kept, err);
    ASSERT_EQ(nullptr, err);
    ASSERT_EQ(1, kept.size());
    EXPECT_EQ(u"market", std::u16string(static_cast<String*>(kept.elementAt(0))->c_str()));
    for (int i = 0; i < kept.size(); ++i)
        delete static_cast<String*>(kept.elementAt(i));

    // The strip closes with the right soft key; the next search's down key brings the text back.
    pressKey(VK_RIGHT_SOFT);
    settle();
    ASSERT_NO_FATAL_FAILURE(choose(u"SEARCH"));
    input = dynamic_cast<MKeyGC2InputPanel*>(application()->getTopDlg());
    ASSERT_NE(nullptr, input);
    EXPECT_EQ(u"", std::u16string(input->getTextField()->getText().c_str()));
    pressKey(VK_DOWN);
    EXPECT_EQ(u"market", std::u16string(input->getTextField()->getText().c_str()));
    pressKey(VK_RIGHT_SOFT);
}

// A route: its start where the crosshair stands, its destination at the place an address search found, computed
// by the service; the route's steps in the strip and the route drawn over the map.
TEST_F(KeypadApplicationTest, ARouteFromTheCrosshairToAFoundPlace)
{
    ASSERT_NO_FATAL_FAILURE(startConnected());
    ASSERT_NO_FATAL_FAILURE(choose(u"FROM_HERE"));
    ASSERT_NO_FATAL_FAILURE(choose(u"SEARCH"));
    type("castle road");
    pressKey(VK_LEFT_SOFT);
    ASSERT_NE(nullptr, inStrip<MKeyGC2ResultPanel>(u"GC2RESULT")) << logText();
    // The strip's first row centred the map on its place: the crosshair stands there.
    pressKey(VK_RIGHT_SOFT);
    settle();
    ASSERT_NO_FATAL_FAILURE(choose(u"TO_HERE"));
    ASSERT_NO_FATAL_FAILURE(choose(u"ROUTE"));
    MKeyRTResultPanel* route = inStrip<MKeyRTResultPanel>(u"RTRESULT");
    ASSERT_NE(nullptr, route) << logText();
    EXPECT_NE(nullptr, application()->getRoutePainter()) << "the keypad panel's route painter draws the route";
    EXPECT_GT(darkIn(route->getTable(), 0, 0, route->getTable()->bounds.width, 12), 20) << "the first step's text";
    shot("keypad-route.png");
}

// The settings over the map, the routing option shown in its box; the right soft key leaves them unchanged.
TEST_F(KeypadApplicationTest, TheSettingsShowAndCancel)
{
    ASSERT_NO_FATAL_FAILURE(startConnected());
    ASSERT_NO_FATAL_FAILURE(choose(u"SETTINGS"));
    MWTComponent* settings = application()->getTopDlg();
    ASSERT_NE(nullptr, settings);
    MWTComponent* routing = settings->findChild(String(u"CBX_RTOPTION"));
    ASSERT_NE(nullptr, routing);
    EXPECT_GT(darkIn(routing, 0, 0, routing->bounds.width, routing->bounds.height), 20) << "the routing option shown";
    EXPECT_EQ(WHITE, colourAt(settings->bounds.x + 195, settings->bounds.y + 2)) << "the dialog's surface";
    shot("keypad-settings.png");
    pressKey(VK_RIGHT_SOFT);
    settle();
    EXPECT_EQ(nullptr, application()->getTopDlg());
}

// A bookmark: the crosshair's place named and kept in the bookmark file, then listed in the strip.
TEST_F(KeypadApplicationTest, ABookmarkIsKeptAndListed)
{
    ASSERT_NO_FATAL_FAILURE(startConnected());
    ASSERT_NO_FATAL_FAILURE(choose(u"MARK"));
    MWTComponent* name = application()->getTopDlg();
    ASSERT_NE(nullptr, name);
    ASSERT_EQ(u"Place", std::u16string(UIBookmarkAdd::nameOf(name).c_str()));
    type("2");
    pressKey(VK_LEFT_SOFT);
    settle();
    ASSERT_EQ(1, application()->getBookmarks()->size());
    EXPECT_EQ(u"Place2", std::u16string(application()->getBookmarks()->elementAt(0)->name.c_str()));
    BookmarkManager stored;
    Exception* err = nullptr;
    stored.load(String(KeypadApplication::BOOKMARK_FILE), true, err);
    ASSERT_EQ(nullptr, err);
    ASSERT_EQ(1, stored.size());
    EXPECT_EQ(u"Place2", std::u16string(stored.elementAt(0)->name.c_str()));

    ASSERT_NO_FATAL_FAILURE(choose(u"PLACES"));
    MKeyBookMarkDlg* list = inStrip<MKeyBookMarkDlg>(u"BMLIST");
    ASSERT_NE(nullptr, list);
    MWTComponent* table = list->findChild(String(u"LIST_RESULTS"));
    ASSERT_NE(nullptr, table);
    EXPECT_GT(darkIn(table, 0, 0, table->bounds.width, 12), 20) << "the bookmark's row";
    shot("keypad-bookmark.png");
}

// About: the page with the notice of the update the service's version check offered.
TEST_F(KeypadApplicationTest, AboutShowsTheOfferedUpdate)
{
    ASSERT_NO_FATAL_FAILURE(startConnected());
    ASSERT_NO_FATAL_FAILURE(choose(u"ABOUT"));
    MWTComponent* about = application()->getTopDlg();
    ASSERT_NE(nullptr, about);
    auto* notice = dynamic_cast<Label*>(about->findChild(String(u"LBL_UPDATEINFO")));
    ASSERT_NE(nullptr, notice);
    ASSERT_TRUE(notice->isVisible());
    ASSERT_EQ(2, notice->lineCount());
    EXPECT_EQ(u"New version", std::u16string(notice->lineAt(0).c_str()));
    EXPECT_EQ(u"Faster maps", std::u16string(notice->lineAt(1).c_str()));
    EXPECT_GT(darkIn(about, 4, 50, 150, 28), 40) << "the notice's two lines";
    shot("keypad-about.png");
    pressKey(VK_RIGHT_SOFT);
    settle();
    EXPECT_EQ(nullptr, application()->getTopDlg());
}

// Without an update offered (this version is the newest) the page leaves the notice's place empty.
TEST_F(KeypadApplicationTest, AboutWithoutAnUpdateShowsNoNotice)
{
    service.updateCheck = answerrecords::UpdateCheck();
    ASSERT_NO_FATAL_FAILURE(startConnected());
    ASSERT_NO_FATAL_FAILURE(choose(u"ABOUT"));
    MWTComponent* about = application()->getTopDlg();
    ASSERT_NE(nullptr, about);
    MWTComponent* notice = about->findChild(String(u"LBL_UPDATEINFO"));
    ASSERT_NE(nullptr, notice) << "made hidden with the page";
    EXPECT_FALSE(notice->isVisible());
    EXPECT_EQ(0, darkIn(about, 4, 50, 150, 28)) << "nothing where the notice would be";
}

} // namespace
