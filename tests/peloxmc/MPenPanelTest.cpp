// test-labels: threads
// The touch main panel headless over the map panel's test skin: dialogs opened by skin id, stacked, cached or
// deleted; the map area above the result panel; the menu key only on the main screen; the menu kind loaded once;
// the start-up with the memory check, the splash's event and the terms; a dialog and a message box on the screen.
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
#include "peloxmc/ConnectSettings.h"
#include "peloxmc/MCDialog.h"
#include "peloxmc/MMCKeyHandler.h"
#include "peloxmc/MPenMsgBox.h"
#include "peloxmc/PenTestPanel.h"
#include "peloxmc/UICommand.h"
#include "platform/ui/WindowSystem.h"
#include "support/MapletPanelFixture.h"
#include "support/ScreenWindow.h"
#include "support/Within.h"

namespace {

// A dialog that fills itself with its background, counts its on-show calls and answers code 4 to its command when the pen leaves it; the cached
// kind stays for the next opening.
class CountingDlg : public MCDialog {
public:
    explicit CountingDlg(bool cache)
    {
        cacheable = cache;
        flags |= FOCUSABLE;
    }
    void onShow() override { ++shows; }
    // Its skin's background over its whole area.
    void paint(Graphics& g) override
    {
        if (background) {
            g.setColor(*background);
            g.fillRect(0, 0, bounds.width, bounds.height);
        }
        MCDialog::paint(g);
    }
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override
    {
        if (id != 502 || !ui)
            return MCDialog::handleSkinEvent(id, source, x, y, flag, arg, event);
        ui->handleEvent(UICommand::EVENT_POSITIVE, reinterpret_cast<MWORD>(u"BTN_OK"), this);
        return 1;
    }
    int shows = 0;
};

// The key handler, its ticks counted.
class CountingKeys : public MMCKeyHandler {
public:
    void tick() override
    {
        ++ticks;
        MMCKeyHandler::tick();
    }
    int ticks = 0;
};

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
        if (className.endsWith(u".MPenMsgBox"))
            return new MPenMsgBox;
        return nullptr;
    }
};

using pentest::TestPenPanel;

// A command that records the codes its dialog reports.
class RecordingCommand : public UICommand {
public:
    RecordingCommand() : UICommand(nullptr) {}
    int handleEvent(int code, MWORD, MWTComponent*) override
    {
        codes.push_back(code);
        return 1;
    }
    std::vector<int> codes;
};

// Dialogs A (cached, blue) and B over the map; a result panel 40 high at the bottom, a menu, and a message box "MSGBOX"
// with the entries "MEM_APPSTART", "SHUTDOWN" and "NOTE".
const char* const PEN_SKIN =
    "C_DLG_A=test.dialogs,CachedDlg,dlgblue,0,0,3\nR_DLG_A=20,20,100,60\n"
    "C_DLG_B=test.dialogs,PlainDlg,#none,0,0,3\nR_DLG_B=40,30,100,60\n"
    "C_SPLASH=test.dialogs,PlainDlg,#none,0,0,3\nR_SPLASH=0,0,200,160\n"
    "C_TERMS_DLG=test.dialogs,PlainDlg,#none,0,0,3\nR_TERMS_DLG=10,10,180,140\n"
    "C_RESULTPANEL=mwt,MWTComponent,#none,0,0,2\nR_RESULTPANEL=0,120,200,40\n"
    "C_MENU=mwt,Menu,#none,0,0,3\nR_MENU=0,0,80,40\n"
    "C_MSGBOX=com.tarnwell.peloxmc,MPenMsgBox,penmsg,1,1,3\nR_MSGBOX=30,40,140,60\n"
    "C_TBAR=mwt,MWTComponent,#none,0,0,2\nR_TBAR=0,0,200,16\n"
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

class MPenPanelTest : public MapletPanelFixture {
protected:
    void SetUp() override
    {
        MapletPanelFixture::SetUp();
        root.write("user/.keep", "");
        System::setUserDirectory(String(u"\\user\\"));
        extendSkin(PEN_SKIN);
        root.write("app/skins/test/penmsg.prop", MSGBOX_SKIN);
        root.write("app/skins/test/dlgblue.prop", "IMAGE=mappanel\nR_BGCOL=0,0,0,255\n");
        openApp();
        app->registerFactory(&dialogs, true);
        openPanel();
    }
    void TearDown() override
    {
        pump();
        closePanel();
        if (app)
            app->registerFactory(&dialogs, false);
        MapletPanelFixture::TearDown();
        screenwindow::resetHeadless();
    }
    MapletPanel* makePanel() override { return new TestPenPanel; }
    TestPenPanel* pen() { return static_cast<TestPenPanel*>(mapPanel); }
    MWTComponent* open(const char16_t* id, UICommand* owner = nullptr)
    {
        panel->lock();
        MWTComponent* dlg = pen()->createDlg(owner, String(id));
        panel->unlock();
        show();
        return dlg;
    }
    void close(MWTComponent* dlg, bool reshow)
    {
        panel->lock();
        pen()->closeDlg(dlg, reshow);
        panel->unlock();
        show();
    }
    bool isChild(MWTComponent* w) { return mapPanel->children.contains(w); }
    // A stylus tap on the middle of w.
    void tap(MWTComponent* w)
    {
        int x = w->bounds.width / 2, y = w->bounds.height / 2;
        for (MWTComponent* p = w; p && p != mapPanel; p = p->parent) {
            x += p->bounds.x;
            y += p->bounds.y;
        }
        stylus(plat::InputEvent::STYLUS_DOWN, x, y);
        stylus(plat::InputEvent::STYLUS_UP, x, y);
    }
    void pressKey(int key)
    {
        plat::injectKey(key, true);
        plat::injectKey(key, false);
        pump();
    }

    DialogFactory dialogs;
};

TEST_F(MPenPanelTest, SetUpWritesTheClampLimitAndFindsTheChildren)
{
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
    EXPECT_GE(static_cast<CountingDlg*>(a)->shows, 2) << "on-show again as top dialog";
}

TEST_F(MPenPanelTest, CachedDialogIsReusedAndHiddenOthersAreDeleted)
{
    MWTComponent* a = open(u"DLG_A");
    close(a, true);
    EXPECT_FALSE(a->isVisible());
    EXPECT_TRUE(isChild(a)) << "kept for the next opening";
    EXPECT_EQ(a, open(u"DLG_A"));
    EXPECT_TRUE(a->isVisible());
    close(a, true);

    MWTComponent* b = open(u"DLG_B");
    ASSERT_NE(nullptr, b);
    close(b, true);
    EXPECT_EQ(nullptr, mapPanel->findChild(String(u"DLG_B"))) << "deleted on close";
    EXPECT_EQ(nullptr, pen()->getTopDlg());
    EXPECT_TRUE(pen()->isMainScreenActive());
}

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
    result->setVisible(true);
    panel->unlock();
    MWTComponent* b = open(u"DLG_B");
    close(b, true);
    EXPECT_EQ(PANEL_W, pen()->getMapWidth());
    EXPECT_EQ(PANEL_H - result->bounds.height, pen()->getMapHeight());
    EXPECT_EQ(PANEL_H - result->bounds.height, mapPanel->canvasRect.height);

    panel->lock();
    result->setVisible(false);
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
    ASSERT_EQ(mapPanel, panel->focusOwner);
    pressKey(MPenPanel::KEY_MENU);
    EXPECT_TRUE(menu->isVisible());
}

TEST_F(MPenPanelTest, EachTriggerStepTicksTheKeyHandler)
{
    CountingKeys* keys = dynamic_cast<CountingKeys*>(pen()->getKeyHandler());
    ASSERT_NE(nullptr, keys);
    stepOnlyByHand(static_cast<UITriggerClient*>(mapPanel));
    const int before = keys->ticks;
    fire(static_cast<UITriggerClient*>(mapPanel));
    fire(static_cast<UITriggerClient*>(mapPanel));
    EXPECT_EQ(before + 2, keys->ticks);
}

TEST_F(MPenPanelTest, SetMenuWithTheLoadedKindDoesNothing)
{
    const int before = pen()->toolbarUpdates;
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
        void (MPenPanel::*open)();
        const char16_t* key;
        const char16_t* button;
        int closes;
        std::vector<bool> positioning;
    };
    const Row rows[] = {
        {"shut-down", &MPenPanel::requestShutdown, u"SHUTDOWN", u"BTN_OK", 1, {}},
        {"GPS", &MPenPanel::showPositionChoice, u"GPS_CELL_LOCATE", u"BTN_GPS", 0, {true}},
        {"cell tower", &MPenPanel::showPositionChoice, u"GPS_CELL_LOCATE", u"BTN_CELL", 0, {false}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        pen()->closes = 0;
        pen()->positioning.clear();
        panel->lock();
        (pen()->*r.open)();
        panel->unlock();
        show();
        MPenMsgBox* box = dynamic_cast<MPenMsgBox*>(pen()->getTopDlg());
        ASSERT_NE(nullptr, box);
        EXPECT_TRUE(box->configKey.equals(r.key));
        MWTComponent* button = box->findChild(String(r.button));
        ASSERT_NE(nullptr, button);
        tap(button);
        EXPECT_EQ(nullptr, pen()->getTopDlg()) << "the box closed";
        EXPECT_EQ(r.closes, pen()->closes);
        EXPECT_EQ(r.positioning, pen()->positioning);
    }
}

TEST_F(MPenPanelTest, StartUpShowsTheSplashThenTheTerms)
{
    pen()->minMemoryAtStart = 0;
    panel->lock();
    pen()->showSplash(String(u"go"));
    panel->unlock();
    ASSERT_TRUE(within5s([&] {
        pump();
        return !pen()->splashEvents.empty();
    }));
    EXPECT_EQ(std::vector<std::u16string>{u"go"}, pen()->splashEvents);
    pump();
    EXPECT_EQ(nullptr, mapPanel->findChild(String(u"SPLASH"))) << "the splash closed";
    MWTComponent* top = pen()->getTopDlg();
    ASSERT_NE(nullptr, top);
    EXPECT_TRUE(top->getName()->equals(u"TERMS_DLG"));
    EXPECT_EQ(0, pen()->connects);

    // Accepting the terms starts the client.
    tap(top);
    EXPECT_EQ(nullptr, mapPanel->findChild(String(u"TERMS_DLG")));
    EXPECT_EQ(1, pen()->connects);
    EXPECT_TRUE(pen()->isMainScreenActive());
}

TEST_F(MPenPanelTest, TooLittleMemoryShowsTheStartNoticeThatEndsTheApplication)
{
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
}

} // namespace

namespace {

constexpr uint32_t BLUE = 0x0000FF;

} // namespace

class MPenPanelScreenTest : public MPenPanelTest {
protected:
    int darkIn(int left, int top, int right, int bottom)
    {
        int n = 0;
        for (int y = top; y < bottom; y++)
            for (int x = left; x < right; x++) {
                const uint32_t c = colourAt(x, y);
                n += (c >> 16 & 0xFF) < 0x60 && (c >> 8 & 0xFF) < 0x60 && (c & 0xFF) < 0x60;
            }
        return n;
    }
};

TEST_F(MPenPanelScreenTest, DialogOverTheMapAndAMessageBoxOverIt)
{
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
    const int bx = box->bounds.x, by = box->bounds.y, bw = box->bounds.width, bh = box->bounds.height;
    ASSERT_GT(bw, 20);
    // The message's text inside the box, where the dialog was; the map's plain background left of the box.
    EXPECT_GT(darkIn(bx, by, bx + bw, by + bh / 2), 0) << "the message's text";
    EXPECT_EQ(0, darkIn(0, by, bx, by + bh)) << "nothing left of the box";
    EXPECT_EQ(mapBackground, colourAt(21, 21)) << "the hidden dialog's place";
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_MPENPANEL_PNG", root.file("mpenpanel.png")));

    tap(static_cast<MWTComponent*>(static_cast<MPenMsgBox*>(box)->buttons.elementAt(0)));
    EXPECT_EQ(std::vector<int>{UICommand::EVENT_POSITIVE}, command.codes);
}
