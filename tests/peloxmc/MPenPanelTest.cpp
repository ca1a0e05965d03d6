// test-labels: threads
// The touch main panel headless over the map panel's test skin: dialogs opened by skin id, stacked, cached or
// deleted; the map area above the result panel; the menu key only on the main screen; the menu kind loaded once;
// the start-up with the memory check, the splash's event and the terms; the geocoding inputs, the route plan and the
// result lists in the result area; a dialog and a message box, the map area between the toolbar and the result area
// on the screen.
#include "peloxmc/MPenPanel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "maplet/AutoModeController3D.h"
#include "maplet/Maplet.h"
#include "mawt/Graphics.h"
#include "mbase/System.h"
#include "mwt/SkinRP.h"
#include "pelox/RouteAnswer.h"
#include "pelox/RoutePlan.h"
#include "peloxmc/ConnectSettings.h"
#include "peloxmc/MCDialog.h"
#include "peloxmc/MMCKeyHandler.h"
#include "peloxmc/MPenMsgBox.h"
#include "peloxmc/PenTestPanel.h"
#include "peloxmc/ResultListHost.h"
#include "peloxmc/ServiceContext.h"
#include "peloxmc/UICommand.h"
#include "peloxmc/PSInputPanel.h"
#include "peloxmc/UIProximitySearch.h"
#include "platform/ui/WindowSystem.h"
#include "support/FilledBox.h"
#include "support/MapletPanelFixture.h"
#include "support/ScreenWindow.h"
#include "support/Within.h"

namespace {

// A dialog that fills itself with its background, counts its on-show calls and answers code 4 to its command when the pen leaves it; the cached
// kind stays for the next opening.
class CountingDlg : public MCDialog {
public:
    // FOCUSABLE lets the panel hand the keys to this dialog; the stacking tests compare it with
    // the focus owner after the dialog above it has closed.
    explicit CountingDlg(bool cache)
    {
        // The flag decides what closing does: a cacheable dialog stays hidden among the panel's
        // children and comes back as the same object, any other is deleted.
        cacheable = cache;
        flags |= FOCUSABLE;
    }
    void onShow() override { ++shows; }
    // Only the pointer is kept, for comparison with the object the test handed over; the dialog
    // never reads or deletes it.
    void setContent(Object* arg) override { content = arg; }
    void showContent() override { ++contentShows; }
    // Its skin's background over its whole area.
    void paint(Graphics& g) override
    {
        // A dialog without a background paints only what its base class paints. The fill comes
        // first, as it would otherwise cover whatever the base class draws.
        if (background) {
            g.setColor(*background);
            g.fillRect(0, 0, bounds.width, bounds.height);
        }
        MCDialog::paint(g);
    }
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override
    {
        // Without a command there is nobody to answer, so the event takes the base class's way
        // like any other id.
        if (id != 502 || !ui)
            return MCDialog::handleSkinEvent(id, source, x, y, flag, arg, event);
        // The command may close this dialog, and a plain one is deleted on close, so nothing after
        // this call touches a member; the return value is a constant for that reason. The button
        // name is a literal and stays valid whatever happens to the dialog.
        ui->handleEvent(UICommand::EVENT_POSITIVE, reinterpret_cast<MWORD>(u"BTN_OK"), this);
        return 1;
    }
    int shows = 0;
    Object* content = nullptr;
    int contentShows = 0;
};

using testwidgets::FilledBox;

// The result area: filled with its background, recording the lists it is handed.
class ResultHost : public FilledBox, public ResultListHost {
public:
    void setList(MWTComponent* dialog, int) override { lists.push_back({dialog, false}); }
    void setListFixed(MWTComponent* dialog, int) override { lists.push_back({dialog, true}); }
    // Both ways of handing over a list end up in one vector, so the order of the calls is kept and
    // the flag tells which of the two was used. The dialog pointer is only compared, never owned.
    struct Handed {
        MWTComponent* dialog;
        bool fixed;
    };
    std::vector<Handed> lists;
};

// The key handler, its ticks counted.
class CountingKeys : public MMCKeyHandler {
public:
    void tick() override
    {
        // The count is additional: the real handler still does its work afterwards, so the panel
        // under test behaves as it would without the counting.
        ++ticks;
        MMCKeyHandler::tick();
    }
    void setAutoMode3D(bool on) override
    {
        modes.push_back(on);
        MMCKeyHandler::setAutoMode3D(on);
    }
    int ticks = 0;
    std::vector<bool> modes;
};

// Makes the objects for the class names in the test skin. A skin entry gives package and class
// apart, and they arrive here joined by a dot: "C_DLG_A=test.dialogs,CachedDlg" asks for
// "test.dialogs.CachedDlg". Each call gives a new object that the factory does not keep.
class DialogFactory : public ClassFactory {
public:
    Object* createInstance(const String& className) override
    {
        if (className.equals(u"test.dialogs.CachedDlg"))
            return new CountingDlg(true);
        if (className.equals(u"test.dialogs.PlainDlg"))
            return new CountingDlg(false);
        if (className.equals(u"test.dialogs.CountingKeys"))
            return new CountingKeys;
        if (className.equals(u"test.dialogs.FilledBox"))
            return new FilledBox;
        if (className.equals(u"test.dialogs.ResultHost"))
            return new ResultHost;
        // Only the end of the name is compared, so the message box is made whatever package the
        // skin puts before it.
        if (className.endsWith(u".MPenMsgBox"))
            return new MPenMsgBox;
        // Null means that this factory does not know the class. The skin's mwt entries, such as
        // Menu, Label and Button, get that answer too and have to come from elsewhere.
        return nullptr;
    }
};

using pentest::TestPenPanel;

// A command that records the codes its dialog reports.
class RecordingCommand : public UICommand {
public:
    RecordingCommand() : UICommand(nullptr) {}
    // The code is recorded and reported as handled, but the dialog is not closed. Tests that need
    // it hidden afterwards must do that themselves.
    int handleEvent(int code, MWORD, MWTComponent*) override
    {
        codes.push_back(code);
        return 1;
    }
    std::vector<int> codes;
};

// Dialogs A (cached, blue) and B over the map; a green result panel 40 high at the bottom, a red toolbar at the top,
// a menu, and a message box "MSGBOX" with the entries "MEM_APPSTART", "SHUTDOWN" and "NOTE"; the geocoding inputs
// and the route description list.
const char* const PEN_SKIN =
    "C_DLG_A=test.dialogs,CachedDlg,dlgblue,0,0,3\nR_DLG_A=20,20,100,60\n"
    "C_DLG_B=test.dialogs,PlainDlg,#none,0,0,3\nR_DLG_B=40,30,100,60\n"
    "C_SPLASH=test.dialogs,PlainDlg,#none,0,0,3\nR_SPLASH=0,0,200,160\n"
    "C_TERMS_DLG=test.dialogs,PlainDlg,#none,0,0,3\nR_TERMS_DLG=10,10,180,140\n"
    "C_RESULTPANEL=test.dialogs,ResultHost,areagreen,0,0,2\nR_RESULTPANEL=0,120,200,40\n"
    "C_GC2QINPUT=test.dialogs,PlainDlg,#none,0,0,3\nR_GC2QINPUT=0,20,200,40\n"
    "C_GC2QINPUT2=test.dialogs,PlainDlg,#none,0,0,3\nR_GC2QINPUT2=0,20,200,40\n"
    "C_GC2INPUT=test.dialogs,PlainDlg,#none,0,0,3\nR_GC2INPUT=0,20,200,40\n"
    "C_RTRESULT=test.dialogs,CachedDlg,#none,0,0,3\nR_RTRESULT=0,0,200,40\n"
    "C_MENU=mwt,Menu,#none,0,0,3\nR_MENU=0,0,80,40\n"
    "C_MSGBOX=com.tarnwell.peloxmc,MPenMsgBox,penmsg,1,1,3\nR_MSGBOX=30,40,140,60\n"
    "C_TBAR=test.dialogs,FilledBox,barred,0,0,2\nR_TBAR=0,0,200,16\n"
    "C_SLIDER=mwt,MWTComponent,#none,0,0,2\nR_SLIDER=180,20,16,80\n"
    "C_KEYHANDLER=test.dialogs,CountingKeys,#none,0,0,1\nR_KEYHANDLER=0,0,1,1\n"
    "MAIN=Zoom\n";

// The message box's own skin: white with black text and one OK button.
const char* const MSGBOX_SKIN =
    "IMAGE=mappanel\nR_BGCOL=0,255,255,255\nR_FGCOL=0,0,0,0\nF_FONT=DejaVu Sans,0,12\nR_PADDING=6,4,10,5\n"
    "C_LBL_MSG=mwt,Label,#none,0,0,1\nR_LBL_MSG=0,0,-1,-1\n"
    "C_BTN_OK=mwt,Button,#none,0,0,1\nR_BTN_OK=0,0,40,16\n"
    "MEM_APPSTART=none|Low memory|none|BTN_OK\nSHUTDOWN=none|Bye|none|BTN_OK\nNOTE=none|Note|none|BTN_OK\n"
    "GPS_CELL_LOCATE=none|Locate by|none|BTN_GPS,BTN_CELL\n"
    "C_BTN_GPS=mwt,Button,#none,0,0,1\nR_BTN_GPS=0,0,40,16\nC_BTN_CELL=mwt,Button,#none,0,0,1\nR_BTN_CELL=0,0,40,16\n";

// Runs a TestPenPanel inside the map panel fixture. The helpers take the panel lock around calls
// that change the dialogs and release it before the events and the painting are dealt with; a test
// that calls the panel directly follows the same pattern.
class MPenPanelTest : public MapletPanelFixture {
protected:
    void SetUp() override
    {
        MapletPanelFixture::SetUp();
        // The empty file brings the user directory into being before the system is pointed at it.
        root.write("user/.keep", "");
        System::setUserDirectory(String(u"\\user\\"));
        // The skin and the property files it refers to must be in place before the application and
        // the panel open, since the panel builds its children from them.
        extendSkin(PEN_SKIN);
        root.write("app/skins/test/penmsg.prop", MSGBOX_SKIN);
        root.write("app/skins/test/dlgblue.prop", "IMAGE=mappanel\nR_BGCOL=0,0,0,255\n");
        root.write("app/skins/test/areagreen.prop", "IMAGE=mappanel\nR_BGCOL=0,0,255,0\n");
        root.write("app/skins/test/barred.prop", "IMAGE=mappanel\nR_BGCOL=0,255,0,0\n");
        openApp();
        // The factory has to be known before the panel opens: the result area, the toolbar and the
        // key handler are classes only it can make. Registering it later would leave the panel
        // without them.
        app->registerFactory(&dialogs, true);
        openPanel();
    }
    void TearDown() override
    {
        // What is still queued is delivered while the panel and its dialogs exist. Then the panel
        // closes, and only after that does the factory go, before the fixture takes the
        // application down.
        pump();
        closePanel();
        if (app)
            app->registerFactory(&dialogs, false);
        MapletPanelFixture::TearDown();
        screenwindow::resetHeadless();
    }
    MapletPanel* makePanel() override { return new TestPenPanel; }
    // The cast holds because makePanel() above makes no other kind of panel. It is of use only
    // after SetUp() has opened the panel.
    TestPenPanel* pen() { return static_cast<TestPenPanel*>(mapPanel); }
    // Gives null when the skin does not know the id. The lock ends before show(), so that the
    // events the opening caused are handled without it.
    MWTComponent* open(const char16_t* id, UICommand* owner = nullptr)
    {
        panel->lock();
        MWTComponent* dlg = pen()->createDlg(owner, String(id));
        panel->unlock();
        show();
        return dlg;
    }
    // A dialog that is not cacheable is deleted here, so the caller must not use its pointer
    // afterwards, except to compare it. With reshow the dialog below becomes visible again.
    void close(MWTComponent* dlg, bool reshow)
    {
        panel->lock();
        pen()->closeDlg(dlg, reshow);
        panel->unlock();
        show();
    }
    bool isChild(MWTComponent* w) { return mapPanel->children.contains(w); }
    // The key goes down and up before the events are pumped, so one call is one complete key
    // press. It reaches whatever has the focus at that moment.
    void pressKey(int key)
    {
        plat::injectKey(key, true);
        plat::injectKey(key, false);
        pump();
    }

    // The application holds a pointer to this member while it is registered, which is why
    // TearDown() unregisters it before the fixture is destroyed.
    DialogFactory dialogs;
};

TEST_F(MPenPanelTest, SetUpWritesTheClampLimitAndFindsTheChildren)
{
    // Fatal, as the next line reads through the pointer.
    ASSERT_NE(nullptr, mapPanel->maplet->autoMode);
    EXPECT_DOUBLE_EQ(1.0, mapPanel->maplet->autoMode->maxTilt);
    EXPECT_NE(nullptr, pen()->getResultPanel());
    EXPECT_NE(nullptr, pen()->getMenu());
    EXPECT_EQ(MPenPanel::MENU_MAIN, pen()->getMenuKind());
    EXPECT_TRUE(pen()->isMainScreenActive());
}

TEST_F(MPenPanelTest, DialogBOverAHidesAAndClosingBShowsAWithTheFocus)
{
    MWTComponent* a = open(u"DLG_A");
    ASSERT_NE(nullptr, a);
    EXPECT_FALSE(pen()->isMainScreenActive());
    MWTComponent* b = open(u"DLG_B");
    ASSERT_NE(nullptr, b);
    EXPECT_FALSE(a->isVisible());
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(b, pen()->getTopDlg());
    close(b, true);
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(a, panel->focusOwner);
    EXPECT_EQ(a, pen()->getTopDlg());
    EXPECT_FALSE(pen()->isMainScreenActive());
    // One call comes from the opening and one from B's closing. At least two is asked for, not
    // exactly two, so a further call does no harm.
    EXPECT_GE(static_cast<CountingDlg*>(a)->shows, 2) << "on-show again as top dialog";
}

TEST_F(MPenPanelTest, CachedDialogIsReusedAndHiddenOthersAreDeleted)
{
    MWTComponent* a = open(u"DLG_A");
    close(a, true);
    EXPECT_FALSE(a->isVisible());
    EXPECT_TRUE(isChild(a)) << "kept for the next opening";
    // The same pointer comes back, which shows that the hidden child was taken from the cache and
    // no second dialog was made.
    EXPECT_EQ(a, open(u"DLG_A"));
    EXPECT_TRUE(a->isVisible());
    close(a, true);

    MWTComponent* b = open(u"DLG_B");
    ASSERT_NE(nullptr, b);
    close(b, true);
    // The lookup goes by name because b points to a deleted object by now.
    EXPECT_EQ(nullptr, mapPanel->findChild(String(u"DLG_B"))) << "deleted on close";
    EXPECT_EQ(nullptr, pen()->getTopDlg());
    EXPECT_TRUE(pen()->isMainScreenActive());
}

// The cached dialog asked for again while it is open (a second tap on what opens it) is one open dialog, on top:
// closing it once leaves the dialog that was below it, or the map, with the keys.
TEST_F(MPenPanelTest, ACachedDialogOpenedAgainWhileOpenClosesAtOnce)
{
    struct Row {
        const char* what;
        bool otherBetween;
    };
    // In the second row the dialogs open as A, B, A. The second opening must move A from below B
    // to the top, so the stack is B, A and not A, B, A; one close then leaves B alone. In the
    // first row one close leaves nothing.
    const Row rows[] = {{"opened again over itself", false}, {"opened again over another dialog", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        MWTComponent* a = open(u"DLG_A");
        ASSERT_NE(nullptr, a);
        MWTComponent* b = row.otherBetween ? open(u"DLG_B") : nullptr;
        ASSERT_EQ(a, open(u"DLG_A"));
        EXPECT_TRUE(a->isVisible());
        EXPECT_EQ(a, pen()->getTopDlg());
        if (b)
            EXPECT_FALSE(b->isVisible());
        close(a, true);
        EXPECT_FALSE(a->isVisible());
        // Without a dialog in between b is null, so the same comparison then asks for an empty
        // stack.
        EXPECT_EQ(b, pen()->getTopDlg());
        if (b) {
            EXPECT_TRUE(b->isVisible());
            EXPECT_EQ(b, panel->focusOwner);
            // Leaves the stack empty, which the checks below need in both rows and the next row
            // needs to start from.
            close(b, true);
        }
        EXPECT_EQ(nullptr, pen()->getTopDlg());
        EXPECT_TRUE(pen()->isMainScreenActive());
        EXPECT_EQ(mapPanel, panel->focusOwner);
    }
}

// An id the skin lacks must leave no trace: nothing goes on the stack and the map stays the main
// screen.
TEST_F(MPenPanelTest, UnknownDialogIdGivesNone)
{
    EXPECT_EQ(nullptr, open(u"NO_SUCH_DLG"));
    EXPECT_EQ(nullptr, pen()->getTopDlg());
    EXPECT_TRUE(pen()->isMainScreenActive());
}

TEST_F(MPenPanelTest, MapAreaIsThePanelLessTheVisibleResultPanel)
{
    MWTComponent* result = pen()->getResultPanel();
    panel->lock();
    // The result area is shown directly, not through showResultPanel(). The area is therefore read
    // only after a dialog has opened and closed over the map.
    result->setVisible(true);
    panel->unlock();
    MWTComponent* b = open(u"DLG_B");
    close(b, true);
    EXPECT_EQ(PANEL_W, pen()->getMapWidth());
    EXPECT_EQ(PANEL_H - result->bounds.height, pen()->getMapHeight());
    EXPECT_EQ(PANEL_H - result->bounds.height, mapPanel->canvasRect.height);

    panel->lock();
    result->setVisible(false);
    // Setting the bounds, though they are the same, makes the panel work out its areas again after
    // the result area was hidden behind its back.
    mapPanel->setBounds(PANEL_X, PANEL_Y, PANEL_W, PANEL_H);
    panel->unlock();
    EXPECT_EQ(PANEL_H, pen()->getMapHeight()) << "a hidden result panel takes nothing";
}

TEST_F(MPenPanelTest, MenuKeyOpensTheMenuOnlyWithoutADialog)
{
    MWTComponent* menu = pen()->getMenu();
    MWTComponent* a = open(u"DLG_A");
    pressKey(MPenPanel::KEY_MENU);
    EXPECT_FALSE(menu->isVisible()) << "a dialog is open";
    close(a, true);
    // The key goes to the focus owner, so the second press proves something only if the map has
    // the focus back after the dialog closed.
    ASSERT_EQ(mapPanel, panel->focusOwner);
    pressKey(MPenPanel::KEY_MENU);
    EXPECT_TRUE(menu->isVisible());
}

TEST_F(MPenPanelTest, EachTriggerStepTicksTheKeyHandler)
{
    CountingKeys* keys = dynamic_cast<CountingKeys*>(pen()->getKeyHandler());
    ASSERT_NE(nullptr, keys);
    // Stops the trigger from running by itself; from here on only the two fire() calls step it,
    // and the difference of exactly 2 is reliable.
    stepOnlyByHand(static_cast<UITriggerClient*>(mapPanel));
    // The handler may have ticked already while the panel started, so the test counts from here
    // and not from zero.
    const int before = keys->ticks;
    fire(static_cast<UITriggerClient*>(mapPanel));
    fire(static_cast<UITriggerClient*>(mapPanel));
    EXPECT_EQ(before + 2, keys->ticks);
}

TEST_F(MPenPanelTest, SetMenuWithTheLoadedKindDoesNothing)
{
    const int before = pen()->toolbarUpdates;
    // The main menu was loaded while the panel was set up, so asking for it again returns without
    // touching the toolbar. Kind 2 differs from the loaded one, and loading it updates the toolbar
    // once.
    pen()->setMenu(MPenPanel::MENU_MAIN, mapPanel);
    EXPECT_EQ(before, pen()->toolbarUpdates);
    pen()->setMenu(2, mapPanel);
    EXPECT_EQ(2, pen()->getMenuKind());
    EXPECT_EQ(before + 1, pen()->toolbarUpdates);
}

TEST_F(MPenPanelTest, ToolbarAndSliderShowHideOrOnlyDisable)
{
    MWTComponent* toolbar = pen()->getToolbar();
    ASSERT_NE(nullptr, toolbar);
    MWTComponent* slider = mapPanel->findChild(String(u"SLIDER"));
    ASSERT_NE(nullptr, slider);
    struct Row {
        const char* name;
        bool show, menuButton, disableOnly;
        bool toolbarVisible, sliderVisible, toolbarDisabled;
    };
    // The rows build on each other. "disabled only" starts from the visible state of the row
    // before: with disableOnly set, show false turns the toolbar off but leaves both parts on the
    // screen. The last row takes the disabling back. Changing the order changes what the third row
    // proves.
    const Row rows[] = {
        {"hidden", false, false, false, false, false, false},
        {"shown", true, true, false, true, true, false},
        {"disabled only", false, false, true, true, true, true},
        {"enabled again", true, true, true, true, true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        panel->lock();
        pen()->setToolbarVisible(r.show, r.menuButton, r.disableOnly);
        panel->unlock();
        EXPECT_EQ(r.toolbarVisible, toolbar->isVisible());
        EXPECT_EQ(r.sliderVisible, slider->isVisible());
        EXPECT_EQ(r.toolbarDisabled, toolbar->isDisabled());
    }
}

// The box a panel operation opens, answered by a stylus tap on its button.
TEST_F(MPenPanelTest, ShutdownAndPositionChoiceBoxesReachTheApplication)
{
    struct Row {
        const char* name;
        // The operation that opens the box, as a member pointer, so that one loop serves both
        // operations.
        void (MPenPanel::*open)();
        const char16_t* key;
        const char16_t* button;
        int closes;
        // What the panel is asked to position by, one entry for each request: true for the GPS
        // button, false for the cell tower, and nothing for the shut-down.
        std::vector<bool> positioning;
    };
    const Row rows[] = {
        {"shut-down", &MPenPanel::requestShutdown, u"SHUTDOWN", u"BTN_OK", 1, {}},
        {"GPS", &MPenPanel::showPositionChoice, u"GPS_CELL_LOCATE", u"BTN_GPS", 0, {true}},
        {"cell tower", &MPenPanel::showPositionChoice, u"GPS_CELL_LOCATE", u"BTN_CELL", 0, {false}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // All rows share one panel, so its records start afresh for each row.
        pen()->closes = 0;
        pen()->positioning.clear();
        panel->lock();
        (pen()->*r.open)();
        panel->unlock();
        show();
        // Gives null both when no dialog is open and when the top one is something other than a
        // message box.
        MPenMsgBox* box = dynamic_cast<MPenMsgBox*>(pen()->getTopDlg());
        ASSERT_NE(nullptr, box);
        EXPECT_TRUE(box->configKey.equals(r.key));
        MWTComponent* button = box->findChild(String(r.button));
        ASSERT_NE(nullptr, button);
        // The tap closes the box, so neither box nor button is used after it; the checks ask the
        // panel alone.
        tap(button);
        EXPECT_EQ(nullptr, pen()->getTopDlg()) << "the box closed";
        EXPECT_EQ(r.closes, pen()->closes);
        EXPECT_EQ(r.positioning, pen()->positioning);
    }
}

TEST_F(MPenPanelTest, StartUpShowsTheSplashThenTheTerms)
{
    // A minimum of 0 lets every machine pass the memory check, so the start-up goes on to the
    // splash.
    pen()->minMemoryAtStart = 0;
    panel->lock();
    pen()->showSplash(String(u"go"));
    panel->unlock();
    // The splash reports its event some time later and not within showSplash(), so the events are
    // pumped until it turns up or the time is over.
    ASSERT_TRUE(within5s([&] {
        pump();
        return !pen()->splashEvents.empty();
    }));
    EXPECT_EQ(std::vector<std::u16string>{u"go"}, pen()->splashEvents);
    // Once more, for what the splash's event itself has queued, before the splash is looked for
    // and the terms are expected on top.
    pump();
    EXPECT_EQ(nullptr, mapPanel->findChild(String(u"SPLASH"))) << "the splash closed";
    MWTComponent* top = pen()->getTopDlg();
    ASSERT_NE(nullptr, top);
    EXPECT_TRUE(top->getName()->equals(u"TERMS_DLG"));
    // The client must not connect before the terms are accepted; the count goes from 0 to 1 only
    // with the tap below.
    EXPECT_EQ(0, pen()->connects);

    // Accepting the terms starts the client.
    tap(top);
    EXPECT_EQ(nullptr, mapPanel->findChild(String(u"TERMS_DLG")));
    EXPECT_EQ(1, pen()->connects);
    EXPECT_TRUE(pen()->isMainScreenActive());
}

// The program ends while the terms wait for an answer: the panel takes the terms' command with it (the leak check
// sees one left behind).
TEST_F(MPenPanelTest, TheUnansweredTermsGoWithThePanel)
{
    panel->lock();
    // The terms are opened directly, without the splash, and never answered. The test ends with
    // them open, so it is TearDown() that closes the panel over them.
    pen()->showTerms();
    panel->unlock();
    pump();
    MWTComponent* top = pen()->getTopDlg();
    ASSERT_NE(nullptr, top);
    EXPECT_TRUE(top->getName()->equals(u"TERMS_DLG"));
    EXPECT_EQ(0, pen()->connects);
}

TEST_F(MPenPanelTest, TooLittleMemoryShowsTheStartNoticeThatEndsTheApplication)
{
    // No machine has this much memory free, so the check fails everywhere and the notice comes up
    // in place of the splash.
    pen()->minMemoryAtStart = INT64_MAX;
    panel->lock();
    pen()->showSplash(String(u"go"));
    panel->unlock();
    show();
    MPenMsgBox* box = dynamic_cast<MPenMsgBox*>(pen()->getTopDlg());
    ASSERT_NE(nullptr, box);
    EXPECT_TRUE(box->configKey.equals(u"MEM_APPSTART"));
    EXPECT_EQ(nullptr, mapPanel->findChild(String(u"SPLASH")));
    ASSERT_EQ(1, box->buttons.size());
    tap(static_cast<MWTComponent*>(box->buttons.elementAt(0)));
    EXPECT_EQ(1, pen()->closes);

    // The shut-down notice below comes up while the application closes; a second tap (a double tap) answers it
    // too, through a command that is still there.
    MPenMsgBox* below = dynamic_cast<MPenMsgBox*>(pen()->getTopDlg());
    ASSERT_NE(nullptr, below);
    EXPECT_TRUE(below->configKey.equals(u"SHUTDOWN"));
    ASSERT_EQ(1, below->buttons.size());
    tap(static_cast<MWTComponent*>(below->buttons.elementAt(0)));
    EXPECT_EQ(nullptr, pen()->getTopDlg());
    // The test panel counts the requests to close and carries on, so the answers to the two boxes
    // give 1 and then 2.
    EXPECT_EQ(2, pen()->closes);
}

struct GeocodingInputRow {
    const char* name;
    // Handed to openGeocodingInput() as it is. Kinds 0 and 1 have inputs of their own; the rows
    // for 2 and -3 both expect the full input, so an unknown number must not end without a dialog.
    int kind;
    const char16_t* id;
    // The input sits at the bottom of its area.
    bool bottom;
};

class MPenPanelGeocodingTest : public MPenPanelTest, public ::testing::WithParamInterface<GeocodingInputRow> {};

TEST_P(MPenPanelGeocodingTest, EachKindOpensItsInputForTheCommand)
{
    const GeocodingInputRow& row = GetParam();
    RecordingCommand command;
    panel->lock();
    MWTComponent* dlg = pen()->openGeocodingInput(&command, row.kind);
    panel->unlock();
    ASSERT_NE(nullptr, dlg);
    ASSERT_NE(nullptr, dlg->name);
    EXPECT_TRUE(dlg->name->equals(row.id));
    EXPECT_EQ(dlg, pen()->getTopDlg());
    // The cast relies on the test skin, which makes each of the inputs a CountingDlg and so an
    // MCDialog.
    EXPECT_EQ(&command, static_cast<MCDialog*>(dlg)->ui);
    // Anchor 6 is the bottom one. The comparison works both ways: the first quick input must not
    // have it, the others must.
    EXPECT_EQ(row.bottom, dlg->getVAnchor() == 6);
}

INSTANTIATE_TEST_SUITE_P(Rows, MPenPanelGeocodingTest,
                         ::testing::Values(GeocodingInputRow{"Quick", 0, u"GC2QINPUT", false},
                                           GeocodingInputRow{"SecondQuick", 1, u"GC2QINPUT2", true},
                                           GeocodingInputRow{"Full", 2, u"GC2INPUT", true},
                                           GeocodingInputRow{"AnyOtherKind", -3, u"GC2INPUT", true}),
                         [](const ::testing::TestParamInfo<GeocodingInputRow>& info) {
                             // The name becomes part of the test's name, where GoogleTest takes
                             // only letters, digits and underscores and wants each name once; keep
                             // to that when adding rows.
                             return std::string(info.param.name);
                         });

TEST_F(MPenPanelTest, RouteParamsAreMadeOnceAndLoseTheSideAskedFor)
{
    ServiceContext* context = pen()->getServiceContext();
    // There is no plan until someone asks for one; the first getRouteParams() makes it and leaves
    // it in the service context, and later calls give the same object.
    ASSERT_EQ(nullptr, context->getRouteParams());
    RoutePlan* plan = pen()->getRouteParams(true);
    ASSERT_NE(nullptr, plan);
    EXPECT_EQ(plan, context->getRouteParams());
    // Fills both sides with new objects, so that each call below starts from a complete plan and
    // shows which side it clears. Asking with true drops the start and keeps the destination at
    // 9.1; asking with false drops the destination and keeps the start at 8.5.
    auto fill = [plan] {
        plan->setStartPosition(new NamedPosition(8.5, 47.3));
        plan->setStartAddress(new Vector(4));
        plan->setDestPosition(new NamedPosition(9.1, 47.6));
        plan->setDestAddress(new Vector(4));
    };
    fill();
    EXPECT_EQ(plan, pen()->getRouteParams(true));
    EXPECT_EQ(nullptr, plan->startPosition);
    EXPECT_EQ(nullptr, plan->startAddress);
    ASSERT_NE(nullptr, plan->destPosition);
    EXPECT_DOUBLE_EQ(9.1, plan->destPosition->longitude);
    EXPECT_NE(nullptr, plan->destAddress);
    fill();
    EXPECT_EQ(plan, pen()->getRouteParams(false));
    EXPECT_EQ(nullptr, plan->destPosition);
    EXPECT_EQ(nullptr, plan->destAddress);
    ASSERT_NE(nullptr, plan->startPosition);
    EXPECT_DOUBLE_EQ(8.5, plan->startPosition->longitude);
}

TEST_F(MPenPanelTest, AResultListOpensInTheResultAreaBesideTheOpenDialog)
{
    MWTComponent* a = open(u"DLG_A");
    ASSERT_NE(nullptr, a);
    RecordingCommand command;
    panel->lock();
    MWTComponent* list = pen()->createResultPanelDlg(&command, String(u"RTRESULT"));
    panel->unlock();
    show();
    ASSERT_NE(nullptr, list);
    // The cast is good because the test skin makes the result panel a ResultHost.
    ResultHost* host = static_cast<ResultHost*>(pen()->getResultPanel());
    // The list becomes a child of the result area and not of the panel, unlike the dialogs that
    // open() makes.
    EXPECT_EQ(host, list->parent);
    ASSERT_EQ(1u, host->lists.size());
    EXPECT_EQ(list, host->lists[0].dialog);
    EXPECT_FALSE(host->lists[0].fixed);
    EXPECT_EQ(&command, static_cast<MCDialog*>(list)->ui);
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(a->isVisible()) << "no dialog is hidden";
    EXPECT_EQ(a, pen()->getTopDlg()) << "the list stays off the dialog stack";
    EXPECT_FALSE(pen()->isMainScreenActive());
    EXPECT_FALSE(pen()->getKeyHandler()->isVisible());
    EXPECT_EQ(1, static_cast<CountingDlg*>(list)->shows);

    // A cacheable list comes back from the cache; an unknown id gives none.
    panel->lock();
    // RTRESULT is a cacheable kind in the test skin, so the second request must give the same
    // object.
    EXPECT_EQ(list, pen()->createResultPanelDlg(&command, String(u"RTRESULT")));
    EXPECT_EQ(nullptr, pen()->createResultPanelDlg(&command, String(u"NO_SUCH_LIST")));
    panel->unlock();
    EXPECT_NE(std::string::npos, logText().find("Unable to create following MPenDlg: NO_SUCH_LIST"));
}

TEST_F(MPenPanelTest, TheRouteDescriptionShowsTheRouteAnswerThenTellsThePanel)
{
    RouteAnswer* answer = new RouteAnswer(nullptr, nullptr, nullptr);
    pen()->getServiceContext()->setRouteAnswer(answer);
    panel->lock();
    pen()->showRouteDescription();
    panel->unlock();
    CountingDlg* list = dynamic_cast<CountingDlg*>(mapPanel->findChild(String(u"RTRESULT")));
    ASSERT_NE(nullptr, list);
    // The description takes the answer straight from the service context, where the test put it
    // before the call.
    EXPECT_EQ(answer, list->content);
    EXPECT_EQ(0, list->contentShows);
    // The order matters: the panel hears that the description is shown only after the request to
    // show it.
    EXPECT_EQ((std::vector<std::string>{"showRouteDescription", "routeDescriptionShown"}), pen()->calls.names());

    // The result form shows its content and is fixed in the area.
    panel->lock();
    pen()->showRouteResult();
    panel->unlock();
    EXPECT_EQ(1, list->contentShows);
    ResultHost* host = static_cast<ResultHost*>(pen()->getResultPanel());
    ASSERT_FALSE(host->lists.empty());
    // The list was handed over for the description before, so only the last entry belongs to the
    // result form.
    EXPECT_EQ(list, host->lists.back().dialog);
    EXPECT_TRUE(host->lists.back().fixed);
}

TEST_F(MPenPanelTest, ARouteRequestClosesTheOpenDescriptionAndCompletesThePlan)
{
    // Set before the request is prepared, as that is when the value goes into the plan's nicValue.
    setParameter(u"rtcustom", u"fleet7");
    RecordingCommand command;
    panel->lock();
    MWTComponent* list = pen()->createResultPanelDlg(&command, String(u"RTRESULT"));
    panel->unlock();
    ASSERT_NE(nullptr, list);
    // Without a plan nothing happens.
    pen()->prepareRouteRequest();
    EXPECT_TRUE(command.codes.empty());

    // From here on there is a plan, and the same call that did nothing before now closes the
    // description and fills in the plan.
    RoutePlan* plan = pen()->getRouteParams(true);
    pen()->prepareRouteRequest();
    EXPECT_EQ(std::vector<int>{UICommand::EVENT_NEGATIVE}, command.codes);
    EXPECT_TRUE(plan->nicValue.equals(u"fleet7"));
    EXPECT_EQ(56, plan->option2);
    EXPECT_TRUE(plan->language.equals(u"en")) << "no settings language: the plan's own";

    // A hidden description is not closed again.
    list->setVisible(false);
    pen()->prepareRouteRequest();
    // Still the single code from the first request: a hidden list gets no further one.
    EXPECT_EQ(1u, command.codes.size());
}

// Opening a panel by kind makes the route plan ready first (the open description closes), then opens the kind.
TEST_F(MPenPanelTest, OpeningAPanelByKindPreparesTheRouteRequestFirst)
{
    RecordingCommand command;
    panel->lock();
    MWTComponent* list = pen()->createResultPanelDlg(&command, String(u"RTRESULT"));
    panel->unlock();
    ASSERT_NE(nullptr, list);
    // Without a plan the preparation would do nothing, and the open list would not be closed.
    RoutePlan* plan = pen()->getRouteParams(true);
    pen()->openPanelByKind(PSInputPanel::KIND_CITY);
    EXPECT_EQ(std::vector<int>{UICommand::EVENT_NEGATIVE}, command.codes);
    EXPECT_EQ(56, plan->option2);
    // The cast checks the kind of command as well: null if the panel started another one or none.
    UIProximitySearch* search = dynamic_cast<UIProximitySearch*>(pen()->getCurrentCommand());
    ASSERT_NE(nullptr, search);
    EXPECT_EQ(PSInputPanel::KIND_CITY, search->getKind());
    EXPECT_EQ(UIProximitySearch::INPUT, search->getState());
}

TEST_F(MPenPanelTest, ShowingTheResultAreaTakesItsHeightFromTheMap)
{
    // Showing, hiding and showing again proves that the height is worked out from the whole panel
    // each time. If 40 were subtracted from the current height without being given back, the
    // second or third round would fail.
    for (bool shown : {true, false, true}) {
        panel->lock();
        pen()->showResultPanel(shown);
        panel->unlock();
        EXPECT_EQ(shown, pen()->getResultPanel()->isVisible());
        EXPECT_EQ(shown ? PANEL_H - 40 : PANEL_H, pen()->getMapHeight());
        EXPECT_EQ(pen()->getMapHeight(), mapPanel->canvasRect.height);
    }
}

TEST_F(MPenPanelTest, The3DViewReachesTheKeyHandlerAndTheToolbar)
{
    // The set-up may have updated the toolbar already; each switch of the view has to add exactly
    // one update, also the one back to 2D.
    const int before = pen()->toolbarUpdates;
    pen()->setView3D(true);
    EXPECT_TRUE(pen()->isView3D());
    EXPECT_EQ(before + 1, pen()->toolbarUpdates);
    pen()->setView3D(false);
    EXPECT_FALSE(pen()->isView3D());
    EXPECT_EQ(before + 2, pen()->toolbarUpdates);
    EXPECT_EQ((std::vector<bool>{true, false}), static_cast<CountingKeys*>(pen()->getKeyHandler())->modes);
}

TEST_F(MPenPanelTest, AnUpdateIsKeptAndNoOutcomeShutsDown)
{
    // An available update is only remembered: no box opens. The call with false below opens the
    // shut-down box, which is why that one runs under the panel lock.
    pen()->showUpdateInfo(true);
    EXPECT_TRUE(pen()->isUpdateAvailable());
    EXPECT_FALSE(pen()->isBusy());
    EXPECT_EQ(nullptr, mapPanel->findChild(String(u"MSGBOX")));
    panel->lock();
    pen()->showUpdateInfo(false);
    panel->unlock();
    EXPECT_FALSE(pen()->isUpdateAvailable());
    show();
    MPenMsgBox* box = dynamic_cast<MPenMsgBox*>(pen()->getTopDlg());
    ASSERT_NE(nullptr, box);
    EXPECT_TRUE(box->configKey.equals(u"SHUTDOWN"));
    MWTComponent* ok = box->findChild(String(u"BTN_OK"));
    ASSERT_NE(nullptr, ok);
    tap(ok);
    EXPECT_EQ(1, pen()->closes);
}

TEST_F(MPenPanelTest, ARouteWithoutRoutePainterIsLogged)
{
    // With no painter the call logs its complaint and returns; there is nothing to draw with.
    pen()->showRoute(nullptr, false);
    EXPECT_NE(std::string::npos, logText().find("MPenPanel::showRoute() no painter specified"));
    // Route points need the painter too.
    pen()->setRoutePoint(MMCPanel::ROUTE_POINT_START, 1.0, 2.0, true);
    // No expectation follows: the test passes if setting and clearing route points returns
    // normally without a painter.
    pen()->clearRoutePoints();
}

} // namespace

namespace {

constexpr uint32_t BLUE = 0x0000FF;

} // namespace

class MPenPanelScreenTest : public MPenPanelTest {
protected:
    // Counts the dark pixels from left and top up to, but not including, right and bottom, so
    // neighbouring areas can share an edge. An empty area gives 0.
    int darkIn(int left, int top, int right, int bottom)
    {
        int n = 0;
        for (int y = top; y < bottom; y++)
            for (int x = left; x < right; x++) {
                const uint32_t c = colourAt(x, y);
                // A pixel is dark only if red, green and blue all lie below 0x60. Black text
                // counts; the dialog's blue, 0x0000FF, does not, as its blue part is 0xFF.
                n += (c >> 16 & 0xFF) < 0x60 && (c >> 8 & 0xFF) < 0x60 && (c & 0xFF) < 0x60;
            }
        return n;
    }
};

TEST_F(MPenPanelScreenTest, DialogOverTheMapAndAMessageBoxOverIt)
{
    // Taken before a dialog opens, at a point that dialog A, which covers 20 to 119 across and 20
    // to 79 down, does not reach. The later comparisons need the plain map colour.
    const uint32_t mapBackground = colourAt(150, 100);
    MWTComponent* a = open(u"DLG_A");
    ASSERT_NE(nullptr, a);
    show();
    // The dialog's blue over the map at its skin place (20, 20, 100 x 60); the map beside it.
    EXPECT_EQ(BLUE, colourAt(21, 21)) << "the dialog's top left";
    EXPECT_EQ(BLUE, colourAt(118, 78)) << "the dialog's bottom right";
    EXPECT_EQ(mapBackground, colourAt(150, 100)) << "the map beside the dialog";

    RecordingCommand command;
    panel->lock();
    MWTComponent* box = pen()->showMsgBox(&command, String(u"NOTE"), nullptr);
    panel->unlock();
    ASSERT_NE(nullptr, box);
    show();
    EXPECT_FALSE(a->isVisible()) << "the box hides the dialog below";
    // The place comes from the component and not from the skin line, so the checks follow the box
    // wherever it was laid out and however large it became.
    const int bx = box->bounds.x, by = box->bounds.y, bw = box->bounds.width, bh = box->bounds.height;
    ASSERT_GT(bw, 20);
    // The message's text inside the box, where the dialog was; the map's plain background left of the box.
    EXPECT_GT(darkIn(bx, by, bx + bw, by + bh / 2), 0) << "the message's text";
    // A strip as high as the box, from the screen's left edge up to the box. It finds nothing only
    // as long as the map's background is not dark itself.
    EXPECT_EQ(0, darkIn(0, by, bx, by + bh)) << "nothing left of the box";
    EXPECT_EQ(mapBackground, colourAt(21, 21)) << "the hidden dialog's place";
    // A fatal failure inside the helper would only leave the helper; the macro ends the test as
    // well.
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_MPENPANEL_PNG", root.file("mpenpanel.png")));

    // The entry NOTE names BTN_OK alone, so the first button is the OK button.
    tap(static_cast<MWTComponent*>(static_cast<MPenMsgBox*>(box)->buttons.elementAt(0)));
    EXPECT_EQ(std::vector<int>{UICommand::EVENT_POSITIVE}, command.codes);
}

TEST_F(MPenPanelScreenTest, TheMapAreaEndsAboveTheResultAreaBelowTheToolbar)
{
    constexpr uint32_t GREEN = 0x00FF00, RED = 0xFF0000;
    const uint32_t mapBackground = colourAt(150, 100);
    panel->lock();
    pen()->showResultPanel(true);
    panel->unlock();
    show();
    // A reference and not a copy, so it follows the panel if the map area changes later.
    const Rectangle& map = mapPanel->canvasRect;
    ASSERT_EQ(PANEL_H - 40, map.height);
    // The toolbar's red over the map's top; the map below it down to the result area, whose green follows.
    EXPECT_EQ(RED, colourAt(100, 8)) << "the toolbar";
    EXPECT_EQ(mapBackground, colourAt(100, 40)) << "the map below the toolbar";
    // Rows 117 and 122 lie on either side of row 120, where the skin starts the result area, so a
    // border only a few rows off shows up.
    EXPECT_EQ(mapBackground, colourAt(100, 117)) << "the map's last rows";
    EXPECT_EQ(GREEN, colourAt(100, 122)) << "the result area's first rows";
    EXPECT_EQ(GREEN, colourAt(5, 155)) << "the result area's bottom left";
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_MPENPANEL_AREAS_PNG", root.file("mpenpanel-areas.png")));

    // Hidden, the area gives its rows back to the map; the toolbar hides with the terms.
    panel->lock();
    pen()->showResultPanel(false);
    // With disableOnly false the toolbar is really hidden and not just disabled, so the map must
    // show where its red was.
    pen()->setToolbarVisible(false, false, false);
    panel->unlock();
    show();
    EXPECT_EQ(PANEL_H, mapPanel->canvasRect.height);
    // Row 140 lies in the middle of the 40 rows the result area had covered.
    EXPECT_EQ(mapBackground, colourAt(100, 140)) << "the map where the area was";
    EXPECT_EQ(mapBackground, colourAt(100, 8)) << "the map where the toolbar was";
}
