// Test fixture of the application's main panel headless over the map panel's test skin with the client application:
// stand-ins for the start-up dialogs and message boxes (a tap answers them), the toolbar, menu button, map slider,
// result panel, menu and map parts of the panel's skin, the menu chosen with the key and the stylus, and route
// answers decoded as the client reads them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/PeloxMCApplication.h"
#include "app/PeloxMCPanel.h"
#include "mapplication/M3DFactory.h"
#include "mbase/System.h"
#include "mwt/ClassFactory.h"
#include "mwt/LIButton.h"
#include "mwt/Menu.h"
#include "pelox/RouteAnswer.h"
#include "pelox/RouteCoordinates.h"
#include "pelox/RoutingHandler.h"
#include "pelox/ServiceRequestHandler.h"
#include "peloxmc/GeocodeResultList.h"
#include "peloxmc/M3DRouteControl.h"
#include "peloxmc/MCDialog.h"
#include "peloxmc/MPenMsgBox.h"
#include "peloxmc/UICommand.h"
#include "peloxmrc/MRCFactory.h"
#include "protocol/VLKNamedRecord.h"
#include "support/AnswerFrame.h"
#include "support/AnswerRecords.h"
#include "support/FilledBox.h"
#include "support/MapletPanelFixture.h"

namespace mainpanel {

// A start-up dialog: each one made is counted by its skin name; a tap accepts it (or answers with the code given).
class StartDlg : public MCDialog {
public:
    StartDlg(std::map<std::string, int>* made, const char16_t* answer = u"BTN_OK",
             int code = UICommand::EVENT_POSITIVE)
        : made(made), answer(answer), code(code)
    {
    }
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
        // As a message box, the key it is shown for.
        if (id == MPenMsgBox::EVENT_CONFIGURE && boxes) {
            if (const String* key = dynamic_cast<String*>(arg)) {
                std::lock_guard<std::mutex> held(*boxLock);
                boxes->push_back(key->c_str());
            }
            return 1;
        }
        if (id != 502 || !ui)
            return MCDialog::handleSkinEvent(id, source, x, y, flag, arg, event);
        ui->handleEvent(liveCode ? *liveCode : code, reinterpret_cast<MWORD>(answer), this);
        return 1;
    }
    std::map<std::string, int>* made;
    // What the dialog reports with its answer: the button, or what the user typed.
    const char16_t* answer;
    int code;
    // When set, the answer's code as the test sets it at the time of the tap.
    const int* liveCode = nullptr;
    // Set for the message box stand-in.
    std::vector<std::u16string>* boxes = nullptr;
    std::mutex* boxLock = nullptr;
};

using testwidgets::FilledBox;

class StartFactory : public ClassFactory {
public:
    Object* createInstance(const String& className) override
    {
        if (className.equals(u"test.app.StartDlg"))
            return new StartDlg(&made);
        // The send dialogs answer with a typed number or address.
        if (className.equals(u"test.app.SmsDlg"))
            return new StartDlg(&made, u"0123456789");
        if (className.equals(u"test.app.MailDlg"))
            return new StartDlg(&made, u"a@x.org", mailCode);
        if (className.equals(u"test.app.BoxDlg")) {
            auto* box = new StartDlg(&made, boxAnswer);
            box->boxes = &boxes;
            box->boxLock = &boxLock;
            box->liveCode = &boxCode;
            return box;
        }
        if (className.equals(u"test.app.FilledBox"))
            return new FilledBox;
        if (className.equals(u"test.app.CancelDlg"))
            return new StartDlg(&made, u"BTN_CANCEL", UICommand::EVENT_NEGATIVE);
        return nullptr;
    }
    std::map<std::string, int> made;
    // A message box's answer to a tap: its code and button.
    int boxCode = UICommand::EVENT_POSITIVE;
    const char16_t* boxAnswer = u"BTN_OK";
    // The keys of the message boxes shown (under boxLock when a box may come on another thread).
    std::vector<std::u16string> boxes;
    std::mutex boxLock;
    // The e-mail dialog's answer to a tap.
    int mailCode = UICommand::EVENT_POSITIVE;
};

// The main panel, online when a test says so (the connection's own states are the connection command's tests').
class TestMainPanel : public PeloxMCPanel {
public:
    // Without the start's connection the panel stays as it starts, neither offline nor connected: the question
    // to connect, which a test skin without message boxes answers no, is never asked.
    void connect() override
    {
        if (connectsAtStart)
            PeloxMCPanel::connect();
    }
    bool isOnline() override { return online < 0 ? PeloxMCPanel::isOnline() : online != 0; }
    bool hasConnectedClient() override { return online < 0 ? PeloxMCPanel::hasConnectedClient() : online != 0; }
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override
    {
        if (id == PeloxMCPanel::EVENT_SIMULATION_STEP)
            ++simulationSteps;
        return PeloxMCPanel::handleSkinEvent(id, source, x, y, flag, arg, event);
    }
    // -1: as the panel finds it.
    int online = -1;
    bool connectsAtStart = true;
    // The simulation's events the panel took (on the root panel's worker).
    std::atomic<int> simulationSteps{0};
};

// The start-up dialogs, the toolbar, the menu button, the map slider, a result panel, the menu with the entries
// the panel keeps in step, the map command component and the tiles.
const char* const PANEL_SKIN =
    "C_SPLASH=test.app,StartDlg,#none,0,0,3\nR_SPLASH=0,0,200,160\n"
    "C_TERMS_DLG=test.app,StartDlg,#none,0,0,3\nR_TERMS_DLG=10,10,180,140\n"
    "C_TBAR=com.tarnwell.peloxmc,PeloxMCToolbar,tbar,0,0,3\nR_TBAR=0,0,80,16\n"
    "C_BTN_MENU=mwt,Button,#none,0,0,3\nR_BTN_MENU=0,144,40,16\n"
    "C_SLIDER=mwt,MWTComponent,#none,0,0,2\nR_SLIDER=180,20,16,80\n"
    "C_RESULTPANEL=mwt,MWTComponent,#none,0,0,2\nR_RESULTPANEL=0,120,200,24\n"
    "C_MENU=mwt,Menu,#none,0,0,4\nR_MENU=0,0,120,40\nMENU_MENU_ARGS=ITEM,SUBITEM,SEP,ICO,12,6,4\n"
    "C_ITEM=mwt,LIButton,#none,0,0,1\nITEM_ARGS=ICO,none,Item\nITEM_LIPOS=0,1,2,0,0,1,22,0,0,0\nR_ICO_S0=0,0,8,8\n"
    "C_SUBITEM=mwt,LIButton,#none,0,0,1\nSUBITEM_ARGS=none,none,Sub\nSUBITEM_LIPOS=0,0,0,0,0,1,22,0,0,0\n"
    "C_SEP=mwt,MWTComponent,#none,0,0,1\n"
    "C_MRC=com.tarnwell.pelox.mrc,MRC,#none,0,0,1\nR_MRC=0,0,1,1\n"
    "C_TILES=com.tarnwell.peloxmc,TilesComponent,#none,0,0,1\nR_TILES=0,0,1,1\n"
    "C_M3DROUTE=com.tarnwell.pelox.m3d,M3DRouteControl,#none,0,0,2\nR_M3DROUTE=0,100,120,20\n";

const char* const MAIN_MENU =
    "MAIN=Tiles off,!TL_DISABLE|Tiles too,!TL_COMBINED|Tiles only,!TL_ONLY|Connect,!APP_CONNECT|"
    "Disconnect,!APP_DISCONNECT|Route,!RT_SHOW_DESCRIPTION|Traffic,!TRAFFICINFO_SHOW|Update,!TRAFFICINFO_UPDATE|"
    "Fly,!RT_START_FLIGHT|All traffic,!TRAFFICINFO_SHOW_ALL\n";

const char* const TOOLBAR_SKIN =
    "IMAGE=mappanel\nPRESHOW=MYLOC,BACK,FORWARD,PLAYPAUSE,HOME\n"
    "C_MYLOC=mwt,Button,#none,0,0,1\nR_MYLOC=0,0,16,16\nMYLOC_DS=1\n"
    "C_BACK=mwt,Button,#none,0,0,1\nR_BACK=16,0,16,16\n"
    "C_FORWARD=mwt,Button,#none,0,0,1\nR_FORWARD=32,0,16,16\n"
    "C_PLAYPAUSE=mwt,Button,#none,0,0,1\nR_PLAYPAUSE=48,0,16,16\nPLAYPAUSE_DS=1\n"
    "C_HOME=mwt,Button,#none,0,0,1\nR_HOME=64,0,16,16\n";

// A list of places in the result area (the search results', my places'): the location table (rows 24 high, three
// lines of 8) over its close button.
const char* const RESULT_LIST_SKIN =
    "IMAGE=none\nR_BGCOL=0,255,255,255\nR_FGCOL=0,0,0,0\nF_FONT=DejaVu Sans,0,12\n"
    "C_LIST_RESULTS=com.tarnwell.peloxmc,MPenLocationTable,#none,0,0,1\nR_LIST_RESULTS=0,0,200,48\n"
    "LIST_RESULTS_ARGS=PBODY,none,none,none,none,none,none\nLIST_RESULTS_ROWHEIGHT=8\n"
    "C_PBODY=mwt,TablePanel,#none,5,5,1\nR_PBODY=0,0,0,0\n"
    "C_LR_REFCELL=mwt,LIButton,#none,0,0,2\nR_LR_REFCELL=0,0,0,0\nLR_REFCELL_ARGS=none,none,row\n"
    "LR_REFCELL_LIPOS=0,0,0,0,0,0,2,1,0,0\n"
    "C_LR_REFCELL_SEL=mwt,LIButton,#none,0,0,2\nR_LR_REFCELL_SEL=0,0,0,0\nLR_REFCELL_SEL_ARGS=none,none,row\n"
    "LR_REFCELL_SEL_LIPOS=0,0,0,0,0,0,2,1,0,0\nR_LR_REFCELL_SEL_BGCOL=0,255,255,0\n"
    "C_BTN_CLOSE=mwt,Button,#none,0,0,1\nR_BTN_CLOSE=160,50,40,18\nPRESHOW=LIST_RESULTS,BTN_CLOSE\n";

} // namespace mainpanel

class MainPanelFixture : public MapletPanelFixture {
protected:
    using TestMainPanel = mainpanel::TestMainPanel;
    void SetUp() override
    {
        MapletPanelFixture::SetUp();
        root.write("user/.keep", "");
        System::setUserDirectory(String(u"\\user\\"));
        extendSkin(std::string(mainpanel::PANEL_SKIN) + mainpanel::MAIN_MENU);
        root.write("app/skins/test/tbar.prop", mainpanel::TOOLBAR_SKIN);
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
    // The client application in place of the plain one, with the traffic map of the settings and the start
    // parameters; then the panel.
    void start(bool termsAccepted, const std::vector<std::pair<const char16_t*, const char16_t*>>& parameters = {})
    {
        client = new PeloxMCApplication;
        openAppWith(client);
        app->registerFactory(&dialogs, true);
        mrcFactory = new MRCFactory(app);
        M3DRouteControl::installMaker();
        factory3D = std::make_unique<M3DFactory>(app);
        setParameter(u"dmap[0]", u"TRAFFICINFO|jams|0|0|1|0|0|5");
        if (termsAccepted)
            client->config.setTerm(String(u"yes"));
        if (storedCounter >= 0)
            client->config.setDataCounterActivated(storedCounter);
        for (const auto& [key, value] : parameters)
            setParameter(key, value);
        openPanel();
    }
    // The panel with the message box stand-in and skinLines added to its skin, the terms accepted and the start
    // parameters; then sized to width and height when given.
    void startWith(const std::string& skinLines, int width = 0, int height = 0,
                   const std::vector<std::pair<const char16_t*, const char16_t*>>& parameters = {})
    {
        extendSkin(std::string(mainpanel::PANEL_SKIN) + mainpanel::MAIN_MENU +
                   "C_MSGBOX=test.app,BoxDlg,#none,0,0,3\nR_MSGBOX=20,20,160,80\n" + skinLines);
        start(true, parameters);
        if (width <= 0)
            return;
        panel->lock();
        mapPanel->setBounds(0, 0, width, height);
        panel->unlock();
        show();
    }
    // How many boxes of key were shown.
    int shownBoxes(const char16_t* key)
    {
        std::lock_guard<std::mutex> held(dialogs.boxLock);
        return static_cast<int>(std::count(dialogs.boxes.begin(), dialogs.boxes.end(), std::u16string(key)));
    }
    // How many boxes were shown.
    size_t boxCount()
    {
        std::lock_guard<std::mutex> held(dialogs.boxLock);
        return dialogs.boxes.size();
    }
    // How often text stands in the log.
    int logged(const std::string& text)
    {
        const std::string log = logText();
        int n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    }
    // The screen's colour at a point of the canvas.
    uint32_t canvasColour(int x, int y) { return colourAt(mapPanel->canvasRect.x + x, mapPanel->canvasRect.y + y); }
    // The data counter's choice stored before the panel opens; -1 leaves the configuration's own.
    int storedCounter = -1;
    // The application's panel itself unless a test needs to set its online state or starts without connecting.
    MapletPanel* makePanel() override
    {
        if (!withOnlineState && connectsAtStart)
            return new PeloxMCPanel;
        auto* made = new TestMainPanel;
        made->connectsAtStart = connectsAtStart;
        return made;
    }
    PeloxMCPanel* main() { return static_cast<PeloxMCPanel*>(mapPanel); }
    MWTComponent* entry(const char* key) { return main()->getMenu()->findChild(String(key)); }
    // Whether the entry of key shows its tick.
    bool ticked(const char* key)
    {
        LIButton* item = dynamic_cast<LIButton*>(entry(key));
        return item && item->image && item->image->isVisible();
    }
    MWTComponent* toolbarButton(const char* name) { return main()->getToolbar()->findChild(String(name)); }
    // As choose; over an open list, whose keys the menu key does not reach, the menu is opened as the panel opens
    // it.
    void chooseOverList(const char* key)
    {
        if (!main()->isMainScreenActive()) {
            panel->lock();
            main()->showMenu(true, nullptr);
            panel->unlock();
            pump();
            ASSERT_TRUE(main()->getMenu()->isVisible());
            tap(entry(key));
            return;
        }
        choose(key);
    }
    // Opens the menu with its key and taps the entry of key with the stylus.
    void choose(const char* key)
    {
        plat::injectKey(MPenPanel::KEY_MENU, true);
        plat::injectKey(MPenPanel::KEY_MENU, false);
        pump();
        MWTComponent* item = entry(key);
        ASSERT_NE(nullptr, item);
        ASSERT_TRUE(main()->getMenu()->isVisible());
        tap(item);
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
        answers.push_back(answerframe::decode(ar::genericAnswer(u"agent", 1, true, ar::serviceEnvelope(u"S", u"m", response))));
        const int at = ServiceRequestHandler::responseIndex(answers.back().get());
        MGeneric* decoded = at >= 0 ? answers.back()->getMGENERIC(at) : nullptr;
        auto* answer = new RouteAnswer(nullptr, decoded, RoutingHandler::routeRecord(decoded));
        // Its points in map units, as showing the route builds them.
        answer->getCoordinates()->build(nullptr);
        return answer;
    }

    // A geocoding answer of places at (x, y) in arc minutes, each named "Place", as the search's list takes it.
    GeocodeResultList* places(const std::vector<std::pair<double, double>>& spots)
    {
        namespace ar = answerrecords;
        std::vector<ar::Place> list;
        for (const auto& [x, y] : spots) {
            ar::Place p;
            p.longitude = x;
            p.latitude = y;
            p.properties = {{u"name", u"Place"}};
            list.push_back(p);
        }
        answers.push_back(answerframe::decode(
            ar::genericAnswer(u"agent", 1, true, ar::serviceEnvelope(u"S", u"m", ar::geocodingResponse(list)))));
        const int at = ServiceRequestHandler::responseIndex(answers.back().get());
        return new GeocodeResultList(nullptr, at >= 0 ? answers.back()->getMGENERIC(at) : nullptr);
    }

    std::vector<std::unique_ptr<VLKNamedRecord>> answers;
    bool withOnlineState = false;
    // False: the panel starts without its connection (tests of the menu and the map, not of connecting).
    bool connectsAtStart = true;
    mainpanel::StartFactory dialogs;
    MRCFactory* mrcFactory = nullptr;
    std::unique_ptr<M3DFactory> factory3D;
    PeloxMCApplication* client = nullptr;
};
