// Test fixture for the proximity-search panels and the bookmark commands: the pen test panel with the search face
// (a real bookmark store written to the user folder, the marker and the proposed names set by the test, the
// proximity result list recorded), connected to the scripted map service with its map on the canvas; the input
// panels, the location choice, the pen message box and a stand-in for the bookmark name dialog made from skin files
// under their class names; a layer-name dictionary in the language folder.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "mapengine/MapCanvas.h"
#include "mapengine/MapTransform.h"
#include "mapengine/VLKPMap.h"
#include "maplet/Maplet.h"
#include "mawt/Event.h"
#include "mbase/Exception.h"
#include "mbase/Properties.h"
#include "mbase/System.h"
#include "mwt/ComboBox.h"
#include "mwt/List.h"
#include "mwt/SkinRP.h"
#include "mwt/TextField.h"
#include "maplet/MapletMapPainter.h"
#include "peloxmc/BookmarkManager.h"
#include "peloxmc/MCDialog.h"
#include "peloxmc/MDMapManager.h"
#include "peloxmc/MMCBookmarks.h"
#include "peloxmc/MPenMsgBox.h"
#include "peloxmc/MPenPSInputPanel.h"
#include "peloxmc/MPenPSInputPanelBM.h"
#include "peloxmc/MPenPSInputPanelCity.h"
#include "peloxmc/PeloxMobileClient.h"
#include "peloxmc/PenTestPanel.h"
#include "peloxmc/ResultList.h"
#include "peloxmc/SearchParams.h"
#include "peloxmc/ServiceContext.h"
#include "peloxmc/SearchPanel.h"
#include "peloxmc/UICommand.h"
#include "pelox/ServiceCallFixture.h"
#include "platform/ui/WindowSystem.h"
#include "support/PainterFixture.h"

namespace searchtest {

// The application's panel as far as the search commands see it.
class SearchTestPanel : public pentest::TestPenPanel, public SearchPanel {
public:
    SearchTestPanel() : store(new BookmarkManager) {}
    ~SearchTestPanel() override
    {
        delete store;
        delete dmap;
    }
    BookmarkManager* getBookmarks() override { return store; }
    void saveBookmarks() override
    {
        ++saves;
        Exception* err = nullptr;
        store->save(String(u"Ostrel_bm.bm3"), true, err);
        EXPECT_EQ(nullptr, err);
        delete err;
    }
    bool getMarkerPosition(int& x, int& y) override
    {
        if (!markerSet)
            return false;
        x = markerX;
        y = markerY;
        return true;
    }
    String getDefaultName(int x, int y) override
    {
        calls.record("getDefaultName", x, y);
        return defaultName;
    }
    MWTComponent* showProximityResults(UICommand* owner) override
    {
        calls.record("showProximityResults", owner);
        return nullptr;
    }
    MDMapManager* getDMapManager() override { return dmap; }
    // The fixture's client, which the fixture owns.
    PeloxClient* getClient() override { return fixtureClient; }

    BookmarkManager* store;
    MDMapManager* dmap = nullptr;
    int saves = 0;
    bool markerSet = false;
    int markerX = 0;
    int markerY = 0;
    String defaultName{u"Proposed"};
    PeloxClient* fixtureClient = nullptr;
};

// Stand-in for the bookmark name dialog: its name field "INP_NAME"; Enter confirms (4), Escape cancels (5).
class BookmarkNameDlg : public MCDialog {
public:
    BookmarkNameDlg()
    {
        flags |= FOCUSABLE;
        cacheable = true;
    }
    void onShow() override {}
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override
    {
        if (id == Event::KEY_PRESSED && event && ui && (event->key == 13 || event->key == 27)) {
            ui->handleEvent(event->key == 13 ? UICommand::EVENT_POSITIVE : UICommand::EVENT_NEGATIVE, 0, this);
            return 1;
        }
        return MCDialog::handleSkinEvent(id, source, x, y, flag, arg, event);
    }
};

// A found-places list of the test's making (positions in minutes of arc).
class PlaceList : public ResultList {
public:
    struct Place {
        double longitude;
        double latitude;
        std::u16string title;
    };
    explicit PlaceList(std::vector<Place> places) : places(std::move(places)) {}
    int count() const override { return static_cast<int>(places.size()); }
    double longitude(int i) const override { return ok(i) ? places[i].longitude : 0.0; }
    double latitude(int i) const override { return ok(i) ? places[i].latitude : 0.0; }
    String text1(int i) const override { return ok(i) ? String(places[i].title.c_str()) : String(); }
    String text2(int) const override { return String(); }
    String text3(int) const override { return String(); }
    String text4(int) const override { return String(); }
    MMCLocation* describe(int, String&, String*, bool) override { return nullptr; }

private:
    bool ok(int i) const { return i >= 0 && i < count(); }
    std::vector<Place> places;
};

// Panels and dialogs by their class names where a test stands in for them or makes some itself first; the rest
// the pen panel's class factory makes.
class SearchFactory : public ClassFactory {
public:
    Object* createInstance(const String& className) override
    {
        if (first)
            if (Object* made = first(className))
                return made;
        if (className.endsWith(u".MPenMsgBox"))
            return new MPenMsgBox;
        if (className.endsWith(u".MPenPSInputPanel"))
            return new MPenPSInputPanel;
        if (className.endsWith(u".MPenPSInputPanelBM"))
            return new MPenPSInputPanelBM;
        if (className.endsWith(u".MPenBookMarkPositionDlg"))
            return new BookmarkNameDlg;
        return nullptr;
    }
    std::function<Object*(const String&)> first;
};

// The combo boxes share one pop-up list and field declaration; rows are 20 pixels high.
inline std::string comboParts()
{
    return "C_POP=mwt,List,#none,0,0,3\nR_POP=0,0,0,0\nPOP_ARGS=PBODY,none,none,none,none,none,none\n"
           "POP_LIST_ARGS=CELL,CELL,none,20\nC_PBODY=mwt,TablePanel,#none,5,5,1\nR_PBODY=0,0,0,0\n"
           "C_CELL=mwt,LIButton,#none,0,0,2\nR_CELL=0,0,0,0\nCELL_ARGS=none,none,row\n"
           "CELL_LIPOS=0,0,0,0,0,0,2,2,0,0\n"
           "C_FIELD=mwt,LIButton,#none,0,0,1\nR_FIELD=0,0,150,16\nFIELD_ARGS=none,none,x\n"
           "FIELD_LIPOS=0,1,2,0,0,1,22,0,0,0\n";
}

// An input panel's skin: white, the head and info labels, the layer box, and the search and cancel buttons.
inline std::string inputSkin(const std::string& more)
{
    return "IMAGE=mappanel\nR_BGCOL=0,255,255,255\nR_FGCOL=0,0,0,0\nF_FONT=DejaVu Sans,0,10\n" + comboParts() +
           "C_LBL_HEAD=mwt,Label,#none,0,0,1\nR_LBL_HEAD=4,2,150,12\n"
           "C_LBL_INFO=mwt,Label,#none,0,0,1\nR_LBL_INFO=4,14,150,12\n"
           "C_CBX_LAYER=mwt,ComboBox,#none,0,0,1\nR_CBX_LAYER=4,28,150,16\n"
           "CBX_LAYER_ARGS=FIELD,FIELD,none,POP,0,-4\n"
           "C_BTN_SEARCH=mwt,LIButton,#none,0,0,1\nR_BTN_SEARCH=4,96,60,16\nBTN_SEARCH_ARGS=none,none,Go\n"
           "C_BTN_CANCEL=mwt,LIButton,#none,0,0,1\nR_BTN_CANCEL=90,96,60,16\nBTN_CANCEL_ARGS=none,none,No\n"
           "PRESHOW=CBX_LAYER,LBL_HEAD,LBL_INFO,BTN_SEARCH,BTN_CANCEL" + more;
}

// Location tables over the strip "lcrows" (white, then yellow): rows of three lines 7 high, 21 in all, each cell
// white, the selected row's yellow; an icon column 16 wide, the distance column 20.
constexpr uint32_t CHOICE_WHITE = 0xFFFFFF;
constexpr uint32_t CHOICE_SELECTED = 0xFFFF00;
constexpr int TABLE_ROW = 21;
constexpr int TABLE_ICONS = 16;
inline std::string locationTableCells()
{
    std::string cells = "LIST_RESULTS_ARGS=LBODY,none,none,none,none,none,none\nLIST_RESULTS_ROWHEIGHT=7\n"
                        "LIST_RESULTS_COLWIDTH0=16\nC_LBODY=mwt,TablePanel,#none,5,5,1\nR_LBODY=0,0,0,0\n";
    for (const char* kind : {"", "_SEL"}) {
        const std::string text = std::string("LR_REFCELL") + kind, icon = text + "_IMG";
        const std::string tile = *kind ? "8,0,8,8" : "0,0,8,8";
        cells += "C_" + text + "=mwt,LIButton,#none,0,0,2\nR_" + text + "=0,0,0,0\n" + text + "_ARGS=none,none,row\n" +
                 text + "_LIPOS=0,0,0,0,0,0,2,2,0,0\nR_" + text + "_TILE0=" + tile + "\n";
        cells += "C_" + icon + "=mwt,MWTComponent,#none,0,0,2\nR_" + icon + "=0,0,0,0\nR_" + icon + "_TILE0=" + tile +
                 "\n";
    }
    return cells;
}

// The location choice: a white panel, the table of places over its choose and cancel buttons.
inline std::string locationChoiceSkin()
{
    return "IMAGE=lcrows\nR_TILE0=0,0,8,8\nR_BGCOL=0,255,255,255\nR_FGCOL=0,0,0,0\nF_FONT=DejaVu Sans,0,10\n"
           "C_LIST_RESULTS=com.tarnwell.peloxmc,MPenLocationTable,#none,0,0,1\nR_LIST_RESULTS=0,0,170,80\n" +
           locationTableCells() +
           "C_BTN_SEARCH=mwt,LIButton,#none,0,0,1\nR_BTN_SEARCH=4,88,60,16\nBTN_SEARCH_ARGS=none,none,Take\n"
           "C_BTN_CANCEL=mwt,LIButton,#none,0,0,1\nR_BTN_CANCEL=90,88,60,16\nBTN_CANCEL_ARGS=none,none,No\n"
           "PRESHOW=LIST_RESULTS,BTN_SEARCH,BTN_CANCEL\n";
}

// The dialogs over the map, each a skin file of its own, and the message box with the commands' entries.
inline std::string panelSkin()
{
    return "C_PSINPUT=com.tarnwell.peloxmc,MPenPSInputPanel,psinput,0,0,3\nR_PSINPUT=10,10,170,120\n"
           "C_PSINPUT_CITY=com.tarnwell.peloxmc,MPenPSInputPanelCity,pscity,0,0,3\nR_PSINPUT_CITY=10,10,170,120\n"
           "C_PSINPUT_BM=com.tarnwell.peloxmc,MPenPSInputPanelBM,psbm,0,0,3\nR_PSINPUT_BM=10,10,170,120\n"
           "C_LCSELECT=com.tarnwell.peloxmc,MPenLocSelectPanel,lcselect,0,0,3\nR_LCSELECT=10,10,170,110\n"
           "C_BMPOSITION=com.tarnwell.peloxmc,MPenBookMarkPositionDlg,bmpos,0,0,3\nR_BMPOSITION=10,10,170,60\n"
           "C_MSGBOX=com.tarnwell.peloxmc,MPenMsgBox,penmsg,1,1,3\nR_MSGBOX=20,40,150,60\n"
           "C_RESULTPANEL=mwt,MWTComponent,#none,0,0,2\nR_RESULTPANEL=0,120,200,40\n";
}

inline const char* msgBoxSkin()
{
    return "IMAGE=mappanel\nR_BGCOL=0,255,255,255\nR_FGCOL=0,0,0,0\nF_FONT=DejaVu Sans,0,10\nR_PADDING=6,4,10,5\n"
           "C_LBL_MSG=mwt,Label,#none,0,0,1\nR_LBL_MSG=0,0,-1,-1\n"
           "C_BTN_OK=mwt,Button,#none,0,0,1\nR_BTN_OK=0,0,40,16\n"
           "C_BTN_YES=mwt,Button,#none,0,0,1\nR_BTN_YES=0,0,40,16\nC_BTN_NO=mwt,Button,#none,0,0,1\n"
           "R_BTN_NO=0,0,40,16\nC_BTN_CANCEL=mwt,Button,#none,0,0,1\nR_BTN_CANCEL=0,0,40,16\n"
           "NO_BM_DEFINED=none|No bookmarks|none|BTN_OK\nNO_POI_FOUND=none|Nothing found|none|BTN_OK\n"
           "LOCATION_SEARCH=none|Searching|none|BTN_CANCEL\nGEOMATCHING=none|Looking up|none|BTN_CANCEL\n"
           "NO_RESULTS=none|No such place|none|BTN_OK\nBMDUPLICATED=none|Name taken|none|BTN_YES,BTN_NO\n"
           "CONNECT=none|Connect?|none|BTN_YES,BTN_NO\n";
}

} // namespace searchtest

class SearchPanelFixture : public ServiceCallFixture {
protected:
    void TearDown() override
    {
        pump();
        // The session ends first (its end completes the client's requests while the client is there), then the
        // client and its update check go before the panel, whose map they report to.
        if (mapPanel) {
            pen()->fixtureClient = nullptr;
            mapPanel->sessionHolder->close();
        }
        PeloxClient::dispose(client);
        client = nullptr;
        delete check;
        check = nullptr;
        closePanelOffTrigger();
        if (app)
            app->registerFactory(&factory, false);
        // The trigger's thread steps the application: it stops before the client application's own part goes.
        if (clientApp)
            clientApp->getTrigger()->registerClient(clientApp, false);
        ServiceCallFixture::TearDown();
    }
    MapletPanel* makePanel() override { return new searchtest::SearchTestPanel; }
    // The application's trigger steps the panel: it leaves the trigger before the panel's own parts go.
    void closePanelOffTrigger()
    {
        if (mapPanel && app)
            app->getTrigger()->registerClient(static_cast<UITriggerClient*>(mapPanel), false);
        closePanel();
    }
    searchtest::SearchTestPanel* pen() { return static_cast<searchtest::SearchTestPanel*>(mapPanel); }
    // The skin's lines but those of dialog id (none when id is empty): a skin that lacks one of the dialogs.
    static std::string skinWithout(const std::string& skin, const std::string& id)
    {
        if (id.empty())
            return skin;
        std::string kept, line;
        for (size_t at = 0; at < skin.size(); at += line.size()) {
            line = skin.substr(at, skin.find('\n', at) - at + 1);
            if (line.rfind("C_" + id + "=", 0) != 0 && line.rfind("R_" + id + "=", 0) != 0)
                kept += line;
        }
        return kept;
    }

    // The client application (its language folder and dictionary, the skin's files), the pen panel connected to
    // the scripted service with the map open and drawn, and the dynamic map manager unless without.
    void start(const std::string& dictionary, bool withDMap = true,
               const std::string& psinputMore = "\nMAX_RESULTS=35\n")
    {
        root.write("user/.keep", "");
        System::setUserDirectory(String(u"\\user\\"));
        if (!dictionary.empty())
            root.write("app/lang/Pelox_Mobile_Layer_Name_Dictionary_EN.csv", dictionary);
        root.write("app/skins/test/psinput.prop",
                   searchtest::inputSkin(psinputMore +
                                         "T_HEADNAME_STD=Nearby\nT_HEADNAME_ALT=In the window\n"
                                         "T_INFOTEXT_STD=Around the centre\nT_INFOTEXT_ALT=Whole window\n"));
        root.write("app/skins/test/psbm.prop",
                   searchtest::inputSkin(",CBX_BM\nC_CBX_BM=mwt,ComboBox,#none,0,0,1\nR_CBX_BM=4,50,150,16\n"
                                         "CBX_BM_ARGS=FIELD,FIELD,none,POP,0,-4\n"));
        root.write("app/skins/test/pscity.prop",
                   searchtest::inputSkin(",INP_CITY\nC_INP_CITY=mwt,AWTPeer,#none,0,0,1\nR_INP_CITY=4,50,150,20\n"
                                         "INP_CITY_ARGS=TextField\n"));
        root.write("app/skins/test/bmpos.prop",
                   "IMAGE=mappanel\nR_BGCOL=0,255,255,255\nR_FGCOL=0,0,0,0\nF_FONT=DejaVu Sans,0,10\n"
                   "C_INP_NAME=mwt,TextField,#none,0,0,1\nR_INP_NAME=4,4,150,20\nPRESHOW=INP_NAME\n");
        root.write("app/skins/test/penmsg.prop", searchtest::msgBoxSkin());
        root.write("app/skins/test/lcselect.prop", searchtest::locationChoiceSkin());
        ASSERT_TRUE(paintertest::writeLogo(root.file("app/skins/test/lcrows.gif"), 16, 8,
                                           {searchtest::CHOICE_WHITE, searchtest::CHOICE_SELECTED}));
        extendSkin(skinWithout(searchtest::panelSkin(), leftOutDialog) +
                   "UPDATECHECK_ERR_ERROR=Check failed\nUPDATECHECK_INFO_ERROR=No check\n"
                   "UPDATECHECK_INFO_MOSTRECENT=Most recent\nUPDATECHECK_INFO_NEWVERSION=New version\n"
                   "UPDATECHECK_INFO_OUTOFDATE=Out of date\n" + moreSkin);
        openClient();
        setParameter(u"persistenceDuration", u"0");
        setParameter(u"langdir", u"lang");
        setParameter(u"lang", u"EN");
        app->registerFactory(&factory, true);
        openPanel();
        if (withDMap)
            pen()->dmap = new MDMapManager;
        startService();
        makeClient();
        pen()->fixtureClient = client;
        PeloxFixture::connectClient();
        ASSERT_TRUE(waitMapOpen());
        drawMap();
    }
    // The client application in place of the runtime's plain one, set up as the runtime sets up its own.
    void openClient()
    {
        clientApp = new PeloxMobileClient;
        openAppWith(clientApp);
    }
    // The map painted by a painter that shows no layer, its first view drawn.
    void drawMap()
    {
        Maplet* maplet = mapPanel->maplet;
        maplet->lock.lock();
        if (!maplet->painter)
            maplet->painter = new mappaneltest::BlankPainter;
        VLKPMap* map = maplet->map;
        MapEventListener* painter = maplet->painter;
        maplet->lock.unlock();
        ASSERT_NE(nullptr, map);
        const int64_t before = canvas()->getDrawCount();
        canvas()->addMap(new MapletMapPainter(map, painter, nullptr, nullptr, nullptr));
        canvas()->repaint(nullptr);
        ASSERT_TRUE(waitDrawn(before));
        ASSERT_TRUE(waitMapletView());
    }
    // Runs f under the root panel's lock, as a dialog's report to its command runs.
    template <typename F>
    void locked(F f)
    {
        panel->lock();
        f();
        panel->unlock();
    }
    // A key pressed and released as the user's, the loop run until idle.
    void press(int key)
    {
        plat::injectKey(key, true);
        plat::injectKey(key, false);
        pump();
    }
    void type(const std::string& text)
    {
        for (char c : text)
            press(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    // The dialog of skin id when the pen panel made it.
    MWTComponent* dialogOf(const char16_t* id) { return mapPanel->findChild(String(id)); }
    static std::string narrow(const String& s)
    {
        std::string out;
        for (const MCHAR* p = s.c_str(); *p; ++p)
            out.push_back(*p < 0x80 ? static_cast<char>(*p) : '?');
        return out;
    }
    static std::vector<std::string> items(ComboBox* box)
    {
        std::vector<std::string> out;
        for (int i = 0; box && box->popup && i < box->popup->items.size(); ++i)
            out.push_back(narrow(box->popup->itemAt(i)));
        return out;
    }
    // The texts of a record array field.
    static std::vector<std::string> texts(const vorlinkpeer::Value& array)
    {
        std::vector<std::string> out;
        for (const vorlinkpeer::Value& e : array.elements)
            out.push_back(e.text);
        return out;
    }
    // The request record of the n-th "findByPoints" the service read.
    const vorlinkpeer::Value* searchRecord(size_t n = 1)
    {
        lastCall = waitCall("findByPoints", n);
        return lastCall.request();
    }

    searchtest::SearchFactory factory;
    PeloxMobileClient* clientApp = nullptr;
    mapservice::GenericCall lastCall;
    // A dialog the panel's skin leaves out when start makes it (none when empty).
    std::string leftOutDialog;
    // Lines start adds to the panel's skin.
    std::string moreSkin;
};
