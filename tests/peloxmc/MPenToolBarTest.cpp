// test-labels: threads
// The pen toolbar headless on the touch panel over the map panel's test skin: each button tapped with the stylus,
// the held buttons reaching the real key handler's actions, the view history stepped only where it can be, the
// pan and info modes, the bookmark list, positioning, the 3-D view and the flight's play and pause; a screenshot
// with the buttons' released and selected faces.
#include "peloxmc/MPenToolBar.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mapengine/MapTransform.h"
#include "mapplication/M3DFactory.h"
#include "maplet/Maplet.h"
#include "mbase/System.h"
#include "mwt/SkinRP.h"
#include "peloxmc/M3DRouteControl.h"
#include "peloxmc/MMCKeyHandler.h"
#include "peloxmc/MPenMsgBox.h"
#include "peloxmc/PenTestPanel.h"
#include "maplet/SessionHolder.h"
#include "support/MapletPanelFixture.h"
#include "support/ScreenWindow.h"
#include "support/Within.h"

namespace {

// The real key handler, each action it is asked for recorded first.
class RecordingKeys : public MMCKeyHandler {
public:
    bool handleAction(int action) override
    {
        actions.push_back(action);
        return MMCKeyHandler::handleAction(action);
    }
    std::vector<int> actions;
};

class ToolFactory : public ClassFactory {
public:
    Object* createInstance(const String& className) override
    {
        if (className.equals(u"test.tools.MPenToolBar"))
            return new MPenToolBar;
        if (className.equals(u"test.tools.RecordingKeys"))
            return new RecordingKeys;
        if (className.endsWith(u".MPenMsgBox"))
            return new MPenMsgBox;
        return nullptr;
    }
};

// The toolbar's buttons, 8 x 8 every 16 pixels from the left: released they show the strip's first (green) cell,
// selected its blue cell. The toggles keep their state between taps.
std::string toolbarSkin()
{
    const char* names[] = {"ZOOMIN", "ZOOMOUT", "BACK",   "FORWARD",   "PANMODE",   "MYLOC",
                           "GPSCON", "ROCKET",  "MODE3D", "PLAYPAUSE", "SURF_HELP", "HOME"};
    std::string skin = "IMAGE=mappanel\nR_BGCOL=0,255,255,255\nPRESHOW=";
    for (const char* name : names)
        skin += std::string(name) + (std::string(name) == "HOME" ? "\n" : ",");
    int x = 0;
    for (std::string name : names) {
        skin += "C_" + name + "=mwt,Button,#none,0,0,1\nR_" + name + "=" + std::to_string(x) + ",0,8,8\n";
        skin += "R_" + name + "_S0=0,0,8,8\nR_" + name + "_S2=192,0,8,8\n";
        x += 16;
    }
    for (const char* toggle : {"PANMODE", "SURF_HELP", "MYLOC", "GPSCON", "MODE3D", "PLAYPAUSE"})
        skin += std::string(toggle) + "_DS=1\n";
    return skin;
}

// The toolbar along the top, the key handler, a menu, a hidden result panel, and the position choice's message
// box.
const char* const PANEL_SKIN =
    "C_TBAR=test.tools,MPenToolBar,tbar,0,0,3\nR_TBAR=0,0,192,16\n"
    "C_KEYHANDLER=test.tools,RecordingKeys,#none,0,0,1\nR_KEYHANDLER=0,0,1,1\n"
    "C_MENU=mwt,Menu,#none,0,0,3\nR_MENU=0,0,80,40\nMAIN=Zoom\n"
    "C_RESULTPANEL=mwt,MWTComponent,#none,0,0,2\nR_RESULTPANEL=0,120,200,40\n"
    "C_MSGBOX=com.tarnwell.peloxmc,MPenMsgBox,penmsg,1,1,3\nR_MSGBOX=30,40,140,60\n"
    "C_M3DROUTE=com.tarnwell.pelox.m3d,M3DRouteControl,#none,0,0,2\nR_M3DROUTE=0,100,120,20\n";

const char* const MSGBOX_SKIN =
    "IMAGE=mappanel\nR_BGCOL=0,255,255,255\nR_FGCOL=0,0,0,0\nF_FONT=DejaVu Sans,0,12\nR_PADDING=6,4,10,5\n"
    "C_LBL_MSG=mwt,Label,#none,0,0,1\nR_LBL_MSG=0,0,-1,-1\n"
    "C_BTN_GPS=mwt,Button,#none,0,0,1\nR_BTN_GPS=0,0,40,16\nC_BTN_CELL=mwt,Button,#none,0,0,1\nR_BTN_CELL=0,0,40,16\n"
    "GPS_CELL_LOCATE=none|Locate by|none|BTN_GPS,BTN_CELL\n";

using pentest::TestPenPanel;

// What the panel was asked, each call as "name(arg,arg)".
std::vector<std::string> asked(paneltest::PanelCalls& calls)
{
    std::vector<std::string> out;
    for (const paneltest::PanelCall& c : calls.all()) {
        std::string line = c.name + "(";
        for (size_t i = 0; i < c.args.size(); ++i)
            line += (i ? "," : "") + c.args[i];
        out.push_back(line + ")");
    }
    return out;
}

class MPenToolBarTest : public MapletPanelFixture {
protected:
    void SetUp() override
    {
        MapletPanelFixture::SetUp();
        root.write("user/.keep", "");
        System::setUserDirectory(String(u"\\user\\"));
        extendSkin(PANEL_SKIN);
        root.write("app/skins/test/tbar.prop", toolbarSkin());
        root.write("app/skins/test/penmsg.prop", MSGBOX_SKIN);
        openApp();
        app->registerFactory(&tools, true);
        M3DRouteControl::installMaker();
        factory3D = std::make_unique<M3DFactory>(app);
        openPanel();
        toolbar = dynamic_cast<MPenToolBar*>(pen()->getToolbar());
        ASSERT_NE(nullptr, toolbar);
        keys = dynamic_cast<RecordingKeys*>(pen()->getKeyHandler());
        ASSERT_NE(nullptr, keys);
        toolbar->setKeyHandler(keys);
        show();
    }
    void TearDown() override
    {
        pump();
        leaveThreads();
        closePanel();
        factory3D.reset();
        if (app)
            app->registerFactory(&tools, false);
        MapletPanelFixture::TearDown();
        screenwindow::resetHeadless();
    }
    // The trigger and the map session stop calling the panel before it goes.
    void leaveThreads()
    {
        if (!mapPanel)
            return;
        stepOnlyByHand(static_cast<UITriggerClient*>(mapPanel));
        mapPanel->sessionHolder->close();
    }
    MapletPanel* makePanel() override { return new TestPenPanel; }
    TestPenPanel* pen() { return static_cast<TestPenPanel*>(mapPanel); }
    MWTComponent* button(const char* name) { return toolbar->findChild(String(name)); }
    // The middle of a toolbar button in panel coordinates.
    void middleOf(const char* name, int& x, int& y)
    {
        MWTComponent* w = button(name);
        ASSERT_NE(nullptr, w) << name;
        x = toolbar->bounds.x + w->bounds.x + w->bounds.width / 2;
        y = toolbar->bounds.y + w->bounds.y + w->bounds.height / 2;
    }
    void press(const char* name)
    {
        int x = 0, y = 0;
        middleOf(name, x, y);
        stylus(plat::InputEvent::STYLUS_DOWN, x, y);
    }
    void release(const char* name)
    {
        int x = 0, y = 0;
        middleOf(name, x, y);
        stylus(plat::InputEvent::STYLUS_UP, x, y);
    }
    void tap(const char* name)
    {
        press(name);
        release(name);
    }
    bool selected(const char* name) { return (button(name)->flags & MWTComponent::SELECTED) != 0; }
    void openMenu()
    {
        panel->lock();
        pen()->showMenu(true, pen());
        panel->unlock();
        show();
        ASSERT_TRUE(pen()->getMenu()->isVisible());
    }
    // The route control with a flight along a straight line, ready to play.
    M3DRouteControl* readyFlight()
    {
        panel->lock();
        auto* control = dynamic_cast<M3DRouteControl*>(mapPanel->findCreatedChild(String(u"M3DROUTE"), true));
        panel->unlock();
        if (!control)
            return nullptr;
        std::vector<int> xs, ys;
        for (int i = 0; i < 8; ++i) {
            xs.push_back(1000);
            ys.push_back(1000 + 40 * i);
        }
        control->generateFromPoints(xs, ys, {{0, 20.0}}, {{0, 600}});
        const bool ready = within5s([&] {
            pump();
            return control->isReady();
        });
        return ready ? control : nullptr;
    }

    ToolFactory tools;
    std::unique_ptr<M3DFactory> factory3D;
    MPenToolBar* toolbar = nullptr;
    RecordingKeys* keys = nullptr;
};

TEST_F(MPenToolBarTest, SetUpFindsTheTenButtons)
{
    EXPECT_TRUE(toolbar->instanceof(OID_MPENTOOLBAR));
    const char16_t* names[] = {u"ZOOMIN", u"ZOOMOUT", u"BACK",   u"FORWARD", u"PANMODE",
                               u"MYLOC",  u"GPSCON",  u"ROCKET", u"MODE3D",  u"PLAYPAUSE"};
    for (int i = 0; i < MPenToolBar::BUTTON_COUNT; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(nullptr, toolbar->getButton(static_cast<MPenToolBar::ButtonIndex>(i)));
        EXPECT_TRUE(toolbar->getButton(static_cast<MPenToolBar::ButtonIndex>(i))->getName()->equals(names[i]));
    }
}

// A press on a held button starts the key handler's action and closes the menu; the release stops the action.
TEST_F(MPenToolBarTest, HeldButtonsRunTheKeyHandlersActionsUntilTheRelease)
{
    showBlankMap();
    struct Row {
        const char* button;
        int action;
        int motion;
    };
    const Row rows[] = {
        {"ZOOMIN", 1, MMCKeyHandler::MOTION_ZOOM},
        {"ZOOMOUT", 2, MMCKeyHandler::MOTION_ZOOM},
        {"ROCKET", 7, MMCKeyHandler::MOTION_ROCKET},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.button);
        openMenu();
        keys->actions.clear();
        press(row.button);
        EXPECT_EQ(std::vector<int>{row.action}, keys->actions);
        EXPECT_EQ(row.motion, keys->getMotion());
        EXPECT_FALSE(pen()->getMenu()->isVisible());
        release(row.button);
        EXPECT_EQ((std::vector<int>{row.action, 0}), keys->actions);
        EXPECT_EQ(MMCKeyHandler::MOTION_NONE, keys->getMotion());
    }
}

// The toolbar goes away while a held button is pressed: the button never reports its release, so the held action
// ends with the press, and the key handler's tick does not start it again, neither while the toolbar is away nor
// once it is back.
TEST_F(MPenToolBarTest, AHeldActionEndsWhenTheToolbarGoesAwayDuringThePress)
{
    showBlankMap();
    enum Away { HIDDEN, DISABLED, TAKEN_OUT };
    struct Row {
        const char* what;
        Away how;
    };
    const Row rows[] = {{"hidden", HIDDEN}, {"disabled", DISABLED}, {"taken out of the panel", TAKEN_OUT}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        press("ZOOMIN");
        ASSERT_EQ(MMCKeyHandler::MOTION_ZOOM, keys->getMotion());
        panel->lock();
        if (row.how == TAKEN_OUT)
            mapPanel->removeChild(toolbar);
        else
            pen()->setToolbarVisible(false, false, row.how == DISABLED);
        panel->unlock();
        // The release goes to what lies at that place now.
        release("ZOOMIN");
        fireTrigger();
        keys->tick();
        EXPECT_EQ(MMCKeyHandler::MOTION_NONE, keys->getMotion());
        panel->lock();
        if (row.how == TAKEN_OUT)
            mapPanel->addChild(toolbar, -1);
        pen()->setToolbarVisible(true, true, false);
        panel->unlock();
        show();
        fireTrigger();
        keys->tick();
        EXPECT_EQ(MMCKeyHandler::MOTION_NONE, keys->getMotion()) << "once back";
    }
}

TEST_F(MPenToolBarTest, WithoutKeyHandlerAPressOnlyClosesTheMenu)
{
    toolbar->setKeyHandler(nullptr);
    openMenu();
    tap("ZOOMIN");
    EXPECT_FALSE(pen()->getMenu()->isVisible());
    EXPECT_TRUE(keys->actions.empty());
}

// BACK and FORWARD step through the maplet's view history only where it can go; every release stops the action.
TEST_F(MPenToolBarTest, HistoryStepsOnlyWhenItCan)
{
    showBlankMap();
    Maplet* maplet = mapPanel->maplet;
    MapTransform* first = canvas()->getMapView();
    ASSERT_NE(nullptr, first);
    const int firstX = first->centerX;
    MapTransform* moved = first->clone();
    moved->centerX = firstX + 500;
    showView(moved);
    ASSERT_TRUE(settleCanvas());
    ASSERT_TRUE(maplet->canStepHistory(-1));
    auto centreX = [&] {
        EXPECT_TRUE(settleCanvas());
        MapTransform* view = canvas()->getMapView();
        const int x = view->centerX;
        delete view;
        return x;
    };
    const int secondX = centreX();
    ASSERT_NE(firstX, secondX);

    keys->actions.clear();
    tap("FORWARD");
    EXPECT_EQ(secondX, centreX()) << "no step forward from the newest view";
    EXPECT_EQ(std::vector<int>{0}, keys->actions) << "the release still stops the action";
    tap("BACK");
    EXPECT_EQ(firstX, centreX());
    EXPECT_FALSE(maplet->canStepHistory(-1));
    tap("BACK");
    EXPECT_EQ(firstX, centreX()) << "no step back from the oldest view";
    tap("FORWARD");
    EXPECT_EQ(secondX, centreX());
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), keys->actions);
    delete first;
}

TEST_F(MPenToolBarTest, PanAndInfoModesFollowTheirToggles)
{
    struct Row {
        const char* button;
        bool MapletPanel::*setting;
    };
    for (const Row& row : {Row{"PANMODE", &MapletPanel::leftButtonPans},
                           Row{"SURF_HELP", &MapletPanel::leftButtonShowsInfo}}) {
        SCOPED_TRACE(row.button);
        EXPECT_FALSE(mapPanel->*row.setting);
        tap(row.button);
        EXPECT_TRUE(selected(row.button));
        EXPECT_TRUE(mapPanel->*row.setting);
        tap(row.button);
        EXPECT_FALSE(mapPanel->*row.setting);
    }
    EXPECT_FALSE(mapPanel->leftButtonPans);
}

// MYLOC shows the bookmark list while the result panel is hidden, and hides it while it shows.
TEST_F(MPenToolBarTest, MyLocationsShowsOrHidesTheBookmarkList)
{
    MWTComponent* results = pen()->getResultPanel();
    ASSERT_NE(nullptr, results);
    results->setVisible(false);
    tap("MYLOC");
    EXPECT_TRUE(selected("MYLOC"));
    results->setVisible(true);
    tap("MYLOC");
    EXPECT_FALSE(selected("MYLOC"));
    EXPECT_EQ((std::vector<std::string>{"showMyLocations(true)", "showMyLocations(false)"}), asked(pen()->calls));
}

// Selected, GPSCON asks how to position; unselected without a running receiver it opens nothing.
TEST_F(MPenToolBarTest, GpsButtonSelectedOpensThePositionChoice)
{
    tap("GPSCON");
    ASSERT_TRUE(selected("GPSCON"));
    MPenMsgBox* box = dynamic_cast<MPenMsgBox*>(pen()->getTopDlg());
    ASSERT_NE(nullptr, box);
    EXPECT_TRUE(box->configKey.equals(u"GPS_CELL_LOCATE"));
    ASSERT_EQ(2, box->buttons.size());
    MWTComponent* gps = static_cast<MWTComponent*>(box->buttons.elementAt(0));
    int x = gps->bounds.width / 2, y = gps->bounds.height / 2;
    for (MWTComponent* p = gps; p && p != mapPanel; p = p->parent) {
        x += p->bounds.x;
        y += p->bounds.y;
    }
    stylus(plat::InputEvent::STYLUS_DOWN, x, y);
    stylus(plat::InputEvent::STYLUS_UP, x, y);
    EXPECT_EQ(std::vector<bool>{true}, pen()->positioning) << "the choice's GPS button starts positioning by GPS";
    tap("GPSCON");
    EXPECT_FALSE(selected("GPSCON"));
    EXPECT_EQ(nullptr, pen()->getTopDlg());
}

// The 3-D view's change event selects MODE3D only for a positive x; a tap on MODE3D asks the panel for the view
// the button now shows.
TEST_F(MPenToolBarTest, Mode3DFollowsTheViewAndSwitchesIt)
{
    struct Row {
        int x;
        bool selected;
    };
    for (const Row& row : {Row{1, true}, Row{0, false}, Row{7, true}, Row{-3, false}}) {
        SCOPED_TRACE(row.x);
        toolbar->postUIEvent(MPenToolBar::EVENT_3D_CHANGED, nullptr, row.x, 0, false, nullptr, nullptr);
        pump();
        EXPECT_EQ(row.selected, selected("MODE3D"));
    }
    tap("MODE3D");
    tap("MODE3D");
    EXPECT_EQ((std::vector<std::string>{"setView3D(true)", "setView3D(false)"}), asked(pen()->calls));
}

TEST_F(MPenToolBarTest, PlayPauseWithoutTheRouteControlDoesNothing)
{
    tap("PLAYPAUSE");
    EXPECT_EQ(nullptr, mapPanel->findChild(String(u"M3DROUTE"))) << "the control is not made for the button";
    EXPECT_TRUE(pen()->calls.names().empty());
}

// Ready, the flight plays, pauses and goes on; not ready, PLAYPAUSE goes back up.
TEST_F(MPenToolBarTest, PlayPauseStartsPausesAndResumesTheFlight)
{
    showBlankMap();
    M3DRouteControl* control = readyFlight();
    ASSERT_NE(nullptr, control);
    tap("PLAYPAUSE");
    EXPECT_TRUE(control->isPlaying());
    EXPECT_FALSE(control->isPaused());
    EXPECT_TRUE(selected("PLAYPAUSE"));
    // The start went to the control through the panel.
    const std::vector<paneltest::PanelCall> forwarded = pen()->calls.named("forwardToDialog");
    ASSERT_EQ(1u, forwarded.size());
    EXPECT_EQ((std::vector<std::string>{"object", "1"}), forwarded[0].args);
    tap("PLAYPAUSE");
    EXPECT_TRUE(control->isPaused());
    EXPECT_FALSE(selected("PLAYPAUSE"));
    tap("PLAYPAUSE");
    EXPECT_FALSE(control->isPaused());
    EXPECT_TRUE(selected("PLAYPAUSE"));
    control->stop(true);
    pump();

    control->ready = false;
    tap("PLAYPAUSE");
    EXPECT_FALSE(selected("PLAYPAUSE"));
    EXPECT_FALSE(control->isPlaying());
    EXPECT_EQ(1u, pen()->calls.named("forwardToDialog").size()) << "only the start goes through the panel";
}

} // namespace

namespace {

constexpr uint32_t GREEN = 0x00F000;
constexpr uint32_t BLUE = 0x0000FF;

} // namespace

// The buttons' faces on the screen: released green, MODE3D selected by the 3-D view blue.
TEST_F(MPenToolBarTest, ScreenShowsReleasedAndSelectedButtons)
{
    toolbar->postUIEvent(MPenToolBar::EVENT_3D_CHANGED, nullptr, 1, 0, false, nullptr, nullptr);
    show();
    int x = 0, y = 0;
    middleOf("MODE3D", x, y);
    EXPECT_EQ(BLUE, colourAt(x, y)) << "MODE3D selected";
    middleOf("ZOOMIN", x, y);
    EXPECT_EQ(GREEN, colourAt(x, y)) << "ZOOMIN released";
    middleOf("PLAYPAUSE", x, y);
    EXPECT_EQ(GREEN, colourAt(x, y)) << "PLAYPAUSE released";
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_MPENTOOLBAR_PNG", root.file("mpentoolbar.png")));
}
