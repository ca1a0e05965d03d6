// test-labels: threads
// The keypad main panel headless over the map panel's test skin, driven by keys as the platform delivers them: the
// soft keys by kind and by text, the menu of the left soft key and its accelerators, the dialog stack with the
// crosshair and map mode, the message boxes and the low-memory box, the start-up, and the list of found places opened
// over the map.
#include "peloxmc/MKeyPanel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "mawt/Graphics.h"
#include "mbase/System.h"
#include "mwt/Label.h"
#include "mwt/SkinRP.h"
#include "pelox/RouteAnswer.h"
#include "pelox/RoutePlan.h"
#include "peloxmc/KeyTestPanel.h"
#include "peloxmc/MCDialog.h"
#include "peloxmc/MKeyCrosshair.h"
#include "peloxmc/MKeyGC2ResultPanel.h"
#include "peloxmc/MMCKeyHandler.h"
#include "peloxmc/MPenMsgBox.h"
#include "peloxmc/PeloxMobileClient.h"
#include "peloxmc/ResultListHost.h"
#include "peloxmc/ServiceContext.h"
#include "peloxmc/UICommand.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowSystem.h"
#include "support/FilledBox.h"
#include "support/MapletPanelFixture.h"
#include "support/ScreenWindow.h"
#include "support/Within.h"

namespace {

// A dialog that counts its activations; the cached kind stays for the next opening.
class CountingDlg : public MCDialog {
public:
    explicit CountingDlg(bool cache)
    {
        cacheable = cache;
        flags |= FOCUSABLE;
    }
    void onShow() override { ++shows; }
    void setContent(Object* arg) override { content = arg; }
    int shows = 0;
    Object* content = nullptr;
};

using testwidgets::FilledBox;

// The result panel, recording the dialogs it is handed.
class ResultHost : public FilledBox, public ResultListHost {
public:
    void setList(MWTComponent* dialog, int) override { lists.push_back({dialog, false}); }
    void setListFixed(MWTComponent* dialog, int) override { lists.push_back({dialog, true}); }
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
        ++ticks;
        MMCKeyHandler::tick();
    }
    int ticks = 0;
};

class KeypadTestClasses : public ClassFactory {
public:
    Object* createInstance(const String& className) override
    {
        if (className.equals(u"test.keypad.CachedDlg"))
            return new CountingDlg(true);
        if (className.equals(u"test.keypad.PlainDlg"))
            return new CountingDlg(false);
        if (className.equals(u"test.keypad.FilledBox"))
            return new FilledBox;
        if (className.equals(u"test.keypad.ResultHost"))
            return new ResultHost;
        if (className.equals(u"test.keypad.CountingKeys"))
            return new CountingKeys;
        if (className.equals(u"test.keypad.MPenMsgBox"))
            return new MPenMsgBox;
        return nullptr;
    }
};

// A command that records the codes and buttons its dialog reports.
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

using keytest::TestKeyPanel;

// The crosshair in the middle, the key handler, the two soft keys along the bottom (dark grey, their labels white,
// the right one's label aligned to the right), the menu with accelerators "#" and "5", the soft keys' texts,
// dialogs A (cached) and B, the splash and the terms, a message box, and three dialogs of keypad classes this build
// does not carry.
const char* const KEY_SKIN =
    "C_CROSSHAIR=com.tarnwell.peloxmc,MKeyCrosshair,#none,1,1,3\nR_CROSSHAIR=0,0,20,20\n"
    "C_KEYHANDLER=test.keypad,CountingKeys,#none,0,0,1\nR_KEYHANDLER=0,0,1,1\n"
    "C_STATUS_MB=mwt,MWTComponent,#none,0,0,1\nR_STATUS_MB=0,0,1,1\n"
    "C_LEFT_MB=test.keypad,FilledBox,softleft,0,2,3\nR_LEFT_MB=0,18,90,18\n"
    "C_RIGHT_MB=test.keypad,FilledBox,softright,2,2,3\nR_RIGHT_MB=90,18,90,18\n"
    "C_MAPMARKER=test.widgets,TestMarker,#none,0,0,1\nR_MAPMARKER=0,0,1,1\n"
    "C_MENU=mwt,Menu,#none,0,0,3\nR_MENU=0,20,80,40\n"
    "MENU_MENU_ARGS=ITEM,SUBITEM,SEP,none,16,6,4\nMENU_ARGS=ITEM,SUBITEM,SEP,none,16,6,4\n"
    "C_ITEM=mwt,LIButton,#none,0,0,1\nITEM_ARGS=none,none,Item\nITEM_LIPOS=0,0,0,0,0,1,22,0,0,0\n"
    "C_SUBITEM=mwt,LIButton,#none,0,0,1\nSUBITEM_ARGS=none,none,Sub\nSUBITEM_LIPOS=0,0,0,0,0,1,22,0,0,0\n"
    "C_SEP=mwt,MWTComponent,#none,0,0,1\n"
    "C_ACCELERATOR=mwt,MenuAccelerator,#none,2,1,1\nR_ACCELERATOR=4,0,-1,-1\n"
    "T_ACCEL_SHIFT=Shift\nMAIN=Zoom,!ZOOM,*#|Find,!FIND,*5|Second,!SECOND,*Shift-6\nBOOKMARKS=Mark,!MARK\nRTPOINTSMENU=Start,!START\n"
    "MB_MENU=Menu\nMB_OK=Ok\nMB_CANCEL=Cancel\nMB_SELECT=Select\nMB_INFO=Info\nMB_CLOSE=Close\nMB_IAGREE=Agree\n"
    "SEND=Send\nMB_EXIT=Exit\n"
    "C_DLG_A=test.keypad,CachedDlg,#none,0,0,3\nR_DLG_A=20,20,100,60\n"
    "C_DLG_B=test.keypad,PlainDlg,#none,0,0,3\nR_DLG_B=40,30,100,60\n"
    "C_SPLASH=test.keypad,PlainDlg,#none,0,0,3\nR_SPLASH=0,0,200,140\n"
    "C_TERMS_DLG=test.keypad,PlainDlg,#none,0,0,3\nR_TERMS_DLG=10,10,180,120\n"
    "C_MSGBOX=test.keypad,MPenMsgBox,penmsg,1,1,3\nR_MSGBOX=30,40,140,60\n"
    "C_INFO_DLG=com.tarnwell.peloxmc,MKeyInfoDlg,#none,0,0,3\nR_INFO_DLG=0,0,200,140\n"
    "C_HELP_DLG=com.tarnwell.peloxmc,MKeyHelpDlg,#none,0,0,3\nR_HELP_DLG=0,0,200,140\n"
    "C_GC2RESULT=com.tarnwell.peloxmc,MKeyGC2ResultPanel,#none,0,0,3\nR_GC2RESULT=0,0,200,60\n";

const char* const SOFT_LEFT_SKIN =
    "IMAGE=mappanel\nR_BGCOL=0,64,64,64\nR_FGCOL=0,255,255,255\nF_FONT=DejaVu Sans,0,11\n"
    "C_LBL=mwt,Label,#none,0,0,1\nR_LBL=2,1,60,16\nPRESHOW=LBL\n";
const char* const SOFT_RIGHT_SKIN =
    "IMAGE=mappanel\nR_BGCOL=0,64,64,64\nR_FGCOL=0,255,255,255\nF_FONT=DejaVu Sans,0,11\n"
    "C_LBL=mwt,Label,#none,2,0,1\nR_LBL=60,1,50,16\nPRESHOW=LBL\n";

// The message box: white with black text and OK and exit buttons.
const char* const MSGBOX_SKIN =
    "IMAGE=mappanel\nR_BGCOL=0,255,255,255\nR_FGCOL=0,0,0,0\nF_FONT=DejaVu Sans,0,12\nR_PADDING=6,4,10,5\n"
    "C_LBL_MSG=mwt,Label,#none,0,0,1\nR_LBL_MSG=0,0,-1,-1\n"
    "C_BTN_OK=mwt,Button,#none,0,0,1\nR_BTN_OK=0,0,40,16\nC_BTN_EXIT=mwt,Button,#none,0,0,1\nR_BTN_EXIT=0,0,40,16\n"
    "MEM_PANIC=none|Memory is low|none|BTN_EXIT,BTN_OK\nMEM_APPSTART=none|Low memory|none|BTN_OK\n"
    "SHUTDOWN=none|Bye|none|BTN_OK\nNOTE=none|Note|none|BTN_OK\nNO_BM_DEFINED=none|No bookmarks|none|BTN_OK\n"
    "GPS_CELL_LOCATE=none|Locate by|none|BTN_GPS,BTN_CELL\n"
    "C_BTN_GPS=mwt,Button,#none,0,0,1\nR_BTN_GPS=0,0,40,16\nC_BTN_CELL=mwt,Button,#none,0,0,1\nR_BTN_CELL=0,0,40,16\n";

// System keys as the device delivers them.
constexpr int VK_LEFT_SOFT = 164;
constexpr int VK_RIGHT_SOFT = 165;
constexpr int VK_HASH = 120;
constexpr int VK_FIVE = '5';

class MKeyPanelTest : public MapletPanelFixture {
protected:
    void SetUp() override
    {
        MapletPanelFixture::SetUp();
        root.write("user/.keep", "");
        System::setUserDirectory(String(u"\\user\\"));
        extendSkin(std::string(KEY_SKIN) + extraSkin());
        root.write("app/skins/test/softleft.prop", SOFT_LEFT_SKIN);
        root.write("app/skins/test/softright.prop", SOFT_RIGHT_SKIN);
        root.write("app/skins/test/penmsg.prop", MSGBOX_SKIN);
        clientApp = new PeloxMobileClient;
        openAppWith(clientApp);
        app->registerFactory(&classes, true);
        openPanel();
        mapModeAtSetUp = key()->isMapMode();
        // The application's start gives the keys to the map once its first dialogs closed.
        panel->lock();
        key()->layoutAfterDlg();
        panel->unlock();
        show();
    }
    void TearDown() override
    {
        pump();
        closePanel();
        if (app)
            app->registerFactory(&classes, false);
        MapletPanelFixture::TearDown();
        screenwindow::resetHeadless();
    }
    MapletPanel* makePanel() override { return new TestKeyPanel; }
    // Lines a fixture adds to the panel's skin.
    virtual std::string extraSkin() { return "PRELOAD=STATUS_MB\n"; }
    TestKeyPanel* key() { return static_cast<TestKeyPanel*>(mapPanel); }
    MWTComponent* open(const char16_t* id, UICommand* owner = nullptr)
    {
        panel->lock();
        MWTComponent* dlg = key()->createDlg(owner, String(id));
        panel->unlock();
        show();
        return dlg;
    }
    void close(MWTComponent* dlg, bool reshow)
    {
        panel->lock();
        key()->closeDlg(dlg, reshow);
        panel->unlock();
        show();
    }
    void pressKey(int vk)
    {
        plat::injectKey(vk, true);
        plat::injectKey(vk, false);
        pump();
    }
    // The text a soft key shows, or "(hidden)".
    std::u16string softKeyText(MWTComponent* button)
    {
        if (!button->isVisible())
            return u"(hidden)";
        Label* label = dynamic_cast<Label*>(button->findChild(String(u"LBL")));
        return label && label->lineCount() > 0 ? std::u16string(label->lineAt(0).c_str()) : u"";
    }
    std::u16string leftText() { return softKeyText(key()->getLeftSoftKey()); }
    std::u16string rightText() { return softKeyText(key()->getRightSoftKey()); }
    void setSoftKeys(int left, int right)
    {
        panel->lock();
        key()->setSoftKeys(left, right);
        panel->unlock();
    }
    // The focus owner's window gets a typed character without a key going down: a key held down repeats so.
    void typeRepeat(MCHAR c)
    {
        plat::postMessage(panel->getWindowHandle(), plat::MSG_CHAR, c, 0);
        pump();
    }

    KeypadTestClasses classes;
    // The application, owned by the fixture's base.
    PeloxMobileClient* clientApp = nullptr;
    bool mapModeAtSetUp = true;
};

TEST_F(MKeyPanelTest, SetUpFindsTheChildrenAndTheKeysGoToTheMapOnlyWhenGivenBack)
{
    EXPECT_FALSE(mapModeAtSetUp) << "map mode starts off";
    EXPECT_NE(nullptr, key()->getCrosshair());
    EXPECT_NE(nullptr, key()->getKeyHandler());
    EXPECT_NE(nullptr, key()->getLeftSoftKey());
    EXPECT_NE(nullptr, key()->getRightSoftKey());
    EXPECT_NE(nullptr, key()->getMenu());
    EXPECT_NE(nullptr, key()->getMapMarker());
    EXPECT_EQ(nullptr, key()->getResultPanel()) << "the skin has none, and none is made";
    EXPECT_EQ(key()->getCrosshair()->canvas, mapPanel->maplet->canvas);
    EXPECT_TRUE(key()->isMapMode());
    EXPECT_TRUE(key()->getCrosshair()->isVisible());
    EXPECT_EQ(u"Menu", leftText());
    EXPECT_EQ(u"Info", rightText());
    EXPECT_EQ(MKeyPanel::MENU_MAIN, key()->getMenuKind());
    EXPECT_EQ(mapPanel, panel->focusOwner);
}

struct SoftKeyRow {
    const char* name;
    int left;
    int right;
    const char16_t* leftText;
    const char16_t* rightText;
};

class MKeyPanelSoftKeyTest : public MKeyPanelTest, public ::testing::WithParamInterface<SoftKeyRow> {};

// Each kind shows its skin text; 0 hides the key; a kind beyond the table leaves the key as it was (here the main
// screen's "Menu" and "Info"). Every key works again afterwards, whatever its kind.
TEST_P(MKeyPanelSoftKeyTest, EachKindShowsItsSkinText)
{
    const SoftKeyRow& row = GetParam();
    key()->getLeftSoftKey()->setDisabled(true);
    key()->getRightSoftKey()->setDisabled(true);
    setSoftKeys(row.left, row.right);
    EXPECT_EQ(std::u16string(row.leftText), leftText());
    EXPECT_EQ(std::u16string(row.rightText), rightText());
    EXPECT_FALSE(key()->getLeftSoftKey()->isDisabled());
    EXPECT_FALSE(key()->getRightSoftKey()->isDisabled());
}

INSTANTIATE_TEST_SUITE_P(Rows, MKeyPanelSoftKeyTest,
                         ::testing::Values(SoftKeyRow{"MenuAndInfo", 1, 5, u"Menu", u"Info"},
                                           SoftKeyRow{"HiddenAndClose", 0, 6, u"(hidden)", u"Close"},
                                           SoftKeyRow{"SelectAndCancel", 4, 3, u"Select", u"Cancel"},
                                           SoftKeyRow{"OkAndExit", 2, 9, u"Ok", u"Exit"},
                                           SoftKeyRow{"AgreeAndSend", 7, 8, u"Agree", u"Send"},
                                           SoftKeyRow{"BeyondTheTableKeepsTheKeys", 10, 42, u"Menu", u"Info"}),
                         [](const ::testing::TestParamInfo<SoftKeyRow>& info) {
                             return std::string(info.param.name);
                         });

// A label aligned to the right keeps its width and 8 pixels from the button's right edge: by the label's width for
// a kind, by its text's width for a text given.
TEST_F(MKeyPanelTest, ARightAlignedLabelKeepsClearOfTheButtonsEdge)
{
    MWTComponent* right = key()->getRightSoftKey();
    Label* label = dynamic_cast<Label*>(right->findChild(String(u"LBL")));
    ASSERT_NE(nullptr, label);
    setSoftKeys(1, 6);
    EXPECT_EQ(50 + 8, label->home.x);
    EXPECT_EQ(right->bounds.width - 58, label->bounds.x);

    const String left(u"Back");
    const String text(u"Go");
    panel->lock();
    key()->setSoftKeyTexts(&left, &text);
    panel->unlock();
    EXPECT_EQ(u"Back", leftText());
    EXPECT_EQ(u"Go", rightText());
    ASSERT_TRUE(label->measure());
    EXPECT_EQ(label->textWidth + 8, label->home.x);
    EXPECT_LT(label->home.x, 50 + 8) << "a short text lies nearer the edge";

    panel->lock();
    key()->setSoftKeyTexts(nullptr, &text);
    panel->unlock();
    EXPECT_EQ(u"(hidden)", leftText()) << "a null text hides the key";
}

TEST_F(MKeyPanelTest, TheLeftSoftKeyOpensTheMenuOnlyInMapMode)
{
    MWTComponent* menu = key()->getMenu();
    MWTComponent* a = open(u"DLG_A");
    ASSERT_NE(nullptr, a);
    EXPECT_FALSE(key()->isMapMode());
    pressKey(VK_LEFT_SOFT);
    EXPECT_FALSE(menu->isVisible()) << "a dialog is open";
    close(a, true);
    ASSERT_EQ(mapPanel, panel->focusOwner);
    pressKey(VK_LEFT_SOFT);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(u"Select", leftText());
    EXPECT_EQ(u"Cancel", rightText());
    // The menu's bottom edge keeps its skin distance (20) to the panel's bottom edge.
    EXPECT_EQ(PANEL_H - menu->bounds.height + 20, menu->bounds.y);

    panel->lock();
    key()->showMenu(false);
    panel->unlock();
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(u"Menu", leftText());
    EXPECT_EQ(u"Info", rightText());
}

// The kind in force neither reloads the menu nor refreshes the command states; "no menu" answers null without a
// refresh, also the second time in a row; another kind loads its menu and refreshes.
TEST_F(MKeyPanelTest, SetMenuLoadsOnlyANewKind)
{
    struct Row {
        const char* what;
        int kind;
        bool returnsMenu;
        int refreshes;
    };
    const Row rows[] = {
        {"the current kind", MKeyPanel::MENU_MAIN, true, 0},
        {"bookmarks", MKeyPanel::MENU_BOOKMARKS, true, 1},
        {"bookmarks again", MKeyPanel::MENU_BOOKMARKS, true, 0},
        {"no menu", MKeyPanel::MENU_NONE, false, 0},
        {"no menu again", MKeyPanel::MENU_NONE, false, 0},
        {"route points", MKeyPanel::MENU_ROUTE_POINTS, true, 1},
        {"a kind without entries of its own", 3, true, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const int before = key()->commandStateUpdates;
        panel->lock();
        MWTComponent* answer = key()->setMenu(row.kind);
        panel->unlock();
        EXPECT_EQ(row.returnsMenu ? key()->getMenu() : nullptr, answer);
        EXPECT_EQ(row.kind, key()->getMenuKind());
        EXPECT_EQ(before + row.refreshes, key()->commandStateUpdates);
    }
    // The route points' entries stayed for the kind without its own.
    EXPECT_NE(nullptr, key()->getMenu()->findChild(String(u"START")));
}

TEST_F(MKeyPanelTest, DialogsStackAndClosingTheLastGivesTheMapItsKeys)
{
    MKeyCrosshair* crosshair = key()->getCrosshair();
    MWTComponent* a = open(u"DLG_A");
    ASSERT_NE(nullptr, a);
    EXPECT_FALSE(crosshair->isVisible());
    EXPECT_FALSE(key()->isMapMode());
    MWTComponent* b = open(u"DLG_B");
    ASSERT_NE(nullptr, b);
    EXPECT_FALSE(a->isVisible()) << "only the top dialog shows";
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(b, key()->getTopDlg());
    EXPECT_EQ(b, panel->focusOwner);
    EXPECT_EQ(1, static_cast<CountingDlg*>(b)->shows) << "activated";

    close(b, true);
    EXPECT_EQ(nullptr, mapPanel->findChild(String(u"DLG_B"))) << "deleted on close";
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(a, panel->focusOwner);
    EXPECT_GE(static_cast<CountingDlg*>(a)->shows, 2) << "activated again as the top";
    EXPECT_FALSE(crosshair->isVisible());

    close(a, true);
    EXPECT_FALSE(a->isVisible());
    EXPECT_TRUE(mapPanel->children.contains(a)) << "the cached dialog is kept";
    EXPECT_EQ(nullptr, key()->getTopDlg());
    EXPECT_TRUE(key()->isMapMode());
    EXPECT_TRUE(crosshair->isVisible());
    EXPECT_EQ(u"Menu", leftText());
    EXPECT_EQ(u"Info", rightText());
    EXPECT_EQ(mapPanel, panel->focusOwner);
    EXPECT_EQ(a, open(u"DLG_A")) << "the cache gives it again";
    close(a, true);
}

// A cached dialog asked for again while open is one entry of the stack: one close leaves the map with the keys.
TEST_F(MKeyPanelTest, ACachedDialogOpenedAgainWhileOpenClosesAtOnce)
{
    MWTComponent* a = open(u"DLG_A");
    ASSERT_EQ(a, open(u"DLG_A"));
    EXPECT_EQ(1, key()->getDialogCount());
    close(a, true);
    EXPECT_EQ(nullptr, key()->getTopDlg());
    EXPECT_TRUE(key()->isMapMode());
}

TEST_F(MKeyPanelTest, AnUnknownDialogOpensNothing)
{
    EXPECT_EQ(nullptr, open(u"NO_SUCH_DLG"));
    EXPECT_EQ(nullptr, key()->getTopDlg());
    EXPECT_TRUE(key()->isMapMode());
    EXPECT_NE(std::string::npos, logText().find("Unable to create following MKeyDlg: NO_SUCH_DLG"));
}

// Without a result panel the list of found places opens over the map, off the dialog stack, and takes the keys.
TEST_F(MKeyPanelTest, TheFoundPlacesOpenOverTheMapWithoutAResultPanel)
{
    RecordingCommand command;
    panel->lock();
    MWTComponent* result = key()->showGeocodingResult(&command);
    panel->unlock();
    show();
    MKeyGC2ResultPanel* list = dynamic_cast<MKeyGC2ResultPanel*>(result);
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(&command, list->ui);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(key(), list->parent);
    EXPECT_EQ(0, key()->getDialogCount());
    EXPECT_FALSE(key()->isMapMode());
    EXPECT_FALSE(key()->getCrosshair()->isVisible());
    list->ui = nullptr;
}

// The first typed character after a key goes to the menu; a held key's repeats are swallowed until the next key
// event.
TEST_F(MKeyPanelTest, AHeldKeyReachesTheMenuOnce)
{
    plat::injectKey(VK_FIVE, true);
    pump();
    EXPECT_EQ(std::vector<std::u16string>{u"FIND"}, key()->chosen);
    const int refreshes = key()->commandStateUpdates;
    typeRepeat(u'5');
    typeRepeat(u'5');
    EXPECT_EQ(std::vector<std::u16string>{u"FIND"}, key()->chosen) << "the repeats are swallowed";
    EXPECT_EQ(refreshes, key()->commandStateUpdates);
    plat::injectKey(VK_FIVE, false);
    pump();
    pressKey(VK_FIVE);
    EXPECT_EQ((std::vector<std::u16string>{u"FIND", u"FIND"}), key()->chosen);
}

TEST_F(MKeyPanelTest, TypedCharactersReachTheMenuOnlyInMapMode)
{
    MWTComponent* a = open(u"DLG_A");
    ASSERT_NE(nullptr, a);
    pressKey(VK_FIVE);
    EXPECT_TRUE(key()->chosen.empty());
    close(a, true);
    pressKey(VK_FIVE);
    EXPECT_EQ(std::vector<std::u16string>{u"FIND"}, key()->chosen);
}

// The "#" key reaches the menu as its accelerator once: its key-down does, and the typed "#" of the same press
// counts as delivered.
TEST_F(MKeyPanelTest, TheHashKeyChoosesItsMenuEntryOnce)
{
    pressKey(VK_HASH);
    EXPECT_EQ(std::vector<std::u16string>{u"ZOOM"}, key()->chosen);
}

// With the crosshair hidden (the map marker shows the information), the next key takes the marker off the map, and
// the right soft key does nothing more.
TEST_F(MKeyPanelTest, AKeyWhileTheCrosshairIsHiddenTakesTheMarkerAway)
{
    panel->lock();
    key()->getCrosshair()->setVisible(false);
    panel->unlock();
    pressKey(VK_RIGHT_SOFT);
    const std::vector<mappaneltest::TestMarker::Seen> seen = marker()->events();
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(902, seen[0].id);
}

// Without a map the right soft key asks for nothing and places no marker.
TEST_F(MKeyPanelTest, TheInformationKeyWithoutAMapPlacesNoMarker)
{
    pressKey(VK_RIGHT_SOFT);
    EXPECT_TRUE(marker()->events().empty());
}

TEST_F(MKeyPanelTest, AMessageBoxOpensBesideAnOpenOne)
{
    RecordingCommand first, second;
    panel->lock();
    MWTComponent* one = key()->showMsgBox(&first, String(u"NOTE"), nullptr);
    MWTComponent* two = key()->showMsgBox(&second, String(u"NOTE"), nullptr);
    panel->unlock();
    show();
    ASSERT_NE(nullptr, one);
    ASSERT_NE(nullptr, two);
    EXPECT_NE(one, two);
    EXPECT_EQ(2, key()->getDialogCount());
    EXPECT_EQ(two, key()->getTopDlg());
    EXPECT_EQ(&second, static_cast<MPenMsgBox*>(two)->ui);
    EXPECT_TRUE(static_cast<MPenMsgBox*>(two)->configKey.equals(u"NOTE"));
    close(two, true);
    EXPECT_EQ(one, key()->getTopDlg());
    EXPECT_TRUE(one->isVisible());
    close(one, true);
    EXPECT_TRUE(key()->isMapMode());
}

// Memory runs short: the next event shows the one "MEM_PANIC" box; a second alarm while it is up shows nothing
// new; answered to go on, it closes and its command goes.
TEST_F(MKeyPanelTest, ShortMemoryShowsOnePanicBox)
{
    key()->minMemory = INT64_MAX;
    pressKey(VK_FIVE);
    MPenMsgBox* box = dynamic_cast<MPenMsgBox*>(key()->getMemoryPanicBox());
    ASSERT_NE(nullptr, box);
    EXPECT_TRUE(box->configKey.equals(u"MEM_PANIC"));
    EXPECT_EQ(box, key()->getTopDlg());
    EXPECT_TRUE(key()->chosen.empty()) << "the key that raised the alarm goes no further";
    pressKey(VK_FIVE);
    pressKey(VK_LEFT_SOFT);
    EXPECT_EQ(1, key()->getDialogCount()) << "no second box";
    EXPECT_EQ(box, key()->getMemoryPanicBox());

    key()->minMemory = 0;
    MWTComponent* goOn = box->findChild(String(u"BTN_OK"));
    ASSERT_NE(nullptr, goOn);
    panel->lock();
    box->ui->handleEvent(UICommand::EVENT_POSITIVE, reinterpret_cast<MWORD>(u"BTN_OK"), box);
    panel->unlock();
    show();
    EXPECT_EQ(nullptr, key()->getMemoryPanicBox());
    EXPECT_EQ(nullptr, key()->getTopDlg());
    EXPECT_TRUE(key()->isMapMode());
}

TEST_F(MKeyPanelTest, StartUpShowsTheSplashThenTheTermsOrStarts)
{
    struct Row {
        const char* what;
        const char16_t* term;
        bool terms;
        int connects;
    };
    const Row rows[] = {{"terms not accepted", u"no", true, 0}, {"accepted before", u"YES", false, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        key()->connects = 0;
        key()->splashEvents.clear();
        clientApp->config.setTerm(String(row.term));
        key()->minMemoryAtStart = 0;
        panel->lock();
        key()->showSplash(String(u"go"));
        panel->unlock();
        ASSERT_TRUE(within5s([&] {
            pump();
            return !key()->splashEvents.empty();
        }));
        EXPECT_EQ(std::vector<std::u16string>{u"go"}, key()->splashEvents);
        pump();
        EXPECT_EQ(nullptr, mapPanel->findChild(String(u"SPLASH"))) << "the splash closed";
        MWTComponent* top = key()->getTopDlg();
        EXPECT_EQ(row.terms, top && top->getName() && top->getName()->equals(u"TERMS_DLG"));
        EXPECT_EQ(row.connects, key()->connects);
        if (row.terms) {
            // Accepting the terms starts the client.
            panel->lock();
            static_cast<MCDialog*>(top)->ui->handleEvent(UICommand::EVENT_POSITIVE, 0, top);
            panel->unlock();
            show();
            EXPECT_EQ(1, key()->connects);
            EXPECT_TRUE(clientApp->config.getTerm()->equals(u"yes"));
        }
        EXPECT_EQ(nullptr, key()->getTopDlg());
        EXPECT_TRUE(key()->isMapMode());
    }
}

// The program ends while the terms or the splash wait: the panel takes their commands with it (the leak check sees
// one left behind).
TEST_F(MKeyPanelTest, TheUnansweredTermsAndTheSplashGoWithThePanel)
{
    key()->minMemoryAtStart = 0;
    panel->lock();
    key()->openTermsDlg();
    key()->showSplash(String(u"go"));
    panel->unlock();
    EXPECT_EQ(2, key()->getDialogCount());
    MWTComponent* top = key()->getTopDlg();
    ASSERT_NE(nullptr, top);
    EXPECT_TRUE(top->getName()->equals(u"SPLASH"));
    closePanel();
}

TEST_F(MKeyPanelTest, TooLittleMemoryAtTheStartShowsTheNoticeInsteadOfTheSplash)
{
    key()->minMemoryAtStart = INT64_MAX;
    panel->lock();
    key()->showSplash(String(u"go"));
    panel->unlock();
    show();
    MPenMsgBox* box = dynamic_cast<MPenMsgBox*>(key()->getTopDlg());
    ASSERT_NE(nullptr, box);
    EXPECT_TRUE(box->configKey.equals(u"MEM_APPSTART"));
    EXPECT_EQ(nullptr, mapPanel->findChild(String(u"SPLASH")));
    EXPECT_TRUE(key()->splashEvents.empty());
}

TEST_F(MKeyPanelTest, The3DViewTurnsTheCrosshairIntoTheArrow)
{
    for (bool on : {true, false}) {
        key()->setView3D(on);
        EXPECT_EQ(on, key()->isView3D());
        EXPECT_EQ(on ? MKeyCrosshair::STYLE_3D : MKeyCrosshair::STYLE_PLAIN, key()->getCrosshair()->getStyle());
    }
}

TEST_F(MKeyPanelTest, ARouteRequestCompletesThePlanAndForgetsTheSelectedPoint)
{
    // Without a plan nothing happens.
    key()->prepareRouteRequest();
    EXPECT_EQ(nullptr, key()->getServiceContext()->getRouteParams());
    RoutePlan* plan = key()->getRouteParams(true);
    key()->prepareRouteRequest();
    EXPECT_EQ(56, plan->option2);
    EXPECT_EQ(-1, key()->getSelectedRoutePoint());
    EXPECT_EQ(0, plan->nicValue.length()) << "no \"rtcustom\" parameter";
}

TEST_F(MKeyPanelTest, ARouteWithoutRoutePainterIsLogged)
{
    key()->showRoute(nullptr, false);
    EXPECT_NE(std::string::npos, logText().find("MKeyPanel::showRoute() no painter specified"));
}

// The map area is the panel less the left soft key's height, and less what a caller takes away.
TEST_F(MKeyPanelTest, TheMapAreaLeavesTheSoftKeysRow)
{
    panel->lock();
    key()->setMapArea(0, 0);
    panel->unlock();
    EXPECT_EQ(PANEL_W, key()->getMapWidth());
    EXPECT_EQ(PANEL_H - 18, key()->getMapHeight());
    EXPECT_EQ(PANEL_H - 18, mapPanel->canvasRect.height);
    panel->lock();
    key()->setMapArea(10, 40);
    panel->unlock();
    EXPECT_EQ(PANEL_W - 10, key()->getMapWidth());
    EXPECT_EQ(PANEL_H - 40 - 18, key()->getMapHeight());
}

// The first typed character after a key reaches the menu with the event's modifiers, or, while the key handler is
// in its second function, with the modifier 1 and the handler back in its first function.
TEST_F(MKeyPanelTest, TheKeyHandlersSecondFunctionGivesTheTypedCharacterItsModifier)
{
    struct Row {
        const char* what;
        int mode;
        std::vector<std::u16string> chosen;
    };
    const Row rows[] = {{"first function", 0, {}}, {"second function", 1, {u"SECOND"}}};
    MMCKeyHandler* keys = key()->getKeyHandler();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        key()->chosen.clear();
        panel->lock();
        keys->setMode(row.mode);
        panel->unlock();
        ASSERT_EQ(row.mode, keys->getMode());
        pressKey('6');
        EXPECT_EQ(row.chosen, key()->chosen);
        EXPECT_EQ(0, keys->getMode());
    }
}

TEST_F(MKeyPanelTest, EachTriggerStepTicksTheKeyHandler)
{
    CountingKeys* keys = dynamic_cast<CountingKeys*>(key()->getKeyHandler());
    ASSERT_NE(nullptr, keys);
    stepOnlyByHand(static_cast<UITriggerClient*>(mapPanel));
    const int before = keys->ticks;
    fire(static_cast<UITriggerClient*>(mapPanel));
    fire(static_cast<UITriggerClient*>(mapPanel));
    EXPECT_EQ(before + 2, keys->ticks);
}

// Another menu kind loaded while a dialog was open gives way to the main menu when the keys come back.
TEST_F(MKeyPanelTest, GivingTheKeysBackLoadsTheMainMenu)
{
    MWTComponent* a = open(u"DLG_A");
    panel->lock();
    key()->setMenu(MKeyPanel::MENU_BOOKMARKS);
    panel->unlock();
    ASSERT_NE(nullptr, key()->getMenu()->findChild(String(u"MARK")));
    close(a, true);
    EXPECT_EQ(MKeyPanel::MENU_MAIN, key()->getMenuKind());
    EXPECT_NE(nullptr, key()->getMenu()->findChild(String(u"FIND")));
}

// The boxes the panel opens for its own operations, each answered as its buttons report.
TEST_F(MKeyPanelTest, TheBoxesOfThePanelsOperationsReachTheApplication)
{
    struct Row {
        const char* what;
        void (MKeyPanel::*open)();
        const char16_t* key;
        const char16_t* button;
        int closes;
        std::vector<bool> positioning;
    };
    const Row rows[] = {
        {"shut-down", &MKeyPanel::requestShutdown, u"SHUTDOWN", u"BTN_OK", 1, {}},
        {"GPS", &MKeyPanel::showPositioningChoice, u"GPS_CELL_LOCATE", u"BTN_GPS", 0, {true}},
        {"cell tower", &MKeyPanel::showPositioningChoice, u"GPS_CELL_LOCATE", u"BTN_CELL", 0, {false}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        key()->closes = 0;
        key()->positioning.clear();
        panel->lock();
        (key()->*row.open)();
        panel->unlock();
        show();
        MPenMsgBox* box = dynamic_cast<MPenMsgBox*>(key()->getTopDlg());
        ASSERT_NE(nullptr, box);
        EXPECT_TRUE(box->configKey.equals(row.key));
        ASSERT_NE(nullptr, box->ui);
        panel->lock();
        box->ui->handleEvent(UICommand::EVENT_POSITIVE, reinterpret_cast<MWORD>(row.button), box);
        panel->unlock();
        show();
        EXPECT_EQ(nullptr, key()->getTopDlg()) << "the box closed";
        EXPECT_EQ(row.closes, key()->closes);
        EXPECT_EQ(row.positioning, key()->positioning);
    }
}

// The keypad panel keeps no bookmarks of its own: the bookmark command shows its notice that there are none.
TEST_F(MKeyPanelTest, TheBookmarkListWithoutBookmarksShowsTheNotice)
{
    panel->lock();
    key()->showMyLocations(false);
    panel->unlock();
    show();
    MPenMsgBox* box = dynamic_cast<MPenMsgBox*>(key()->getTopDlg());
    ASSERT_NE(nullptr, box);
    EXPECT_TRUE(box->configKey.equals(u"NO_BM_DEFINED"));
    EXPECT_EQ(key()->getCommand(MMCPanel::COMMAND_BOOKMARK), key()->createBookmarkCommand())
        << "storing a location hands out the panel's own bookmark command";
    close(box, true);
}

// A result panel at the bottom (made hidden by the skin's preloading, with the key handler's mode indicator) for
// the result dialogs.
class MKeyPanelResultTest : public MKeyPanelTest {
protected:
    std::string extraSkin() override
    {
        return "C_RESULTPANEL=test.keypad,ResultHost,#none,0,2,2\nR_RESULTPANEL=0,58,200,40\nPRELOAD=STATUS_MB,RESULTPANEL\n"
               "C_RTRESULT=test.keypad,PlainDlg,#none,0,0,1\nR_RTRESULT=0,0,200,30\n";
    }
    ResultHost* host() { return dynamic_cast<ResultHost*>(key()->getResultPanel()); }
};

TEST_F(MKeyPanelResultTest, TheRouteDescriptionOpensInTheResultPanelOffTheStack)
{
    ASSERT_NE(nullptr, host());
    RouteAnswer* answer = new RouteAnswer(nullptr, nullptr, nullptr);
    key()->getServiceContext()->setRouteAnswer(answer);
    panel->lock();
    key()->setResultPanelVisible(true);
    key()->showRouteDescription();
    panel->unlock();
    show();
    CountingDlg* list = dynamic_cast<CountingDlg*>(mapPanel->findChild(String(u"RTRESULT")));
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(host(), list->parent);
    ASSERT_EQ(1u, host()->lists.size());
    EXPECT_EQ(list, host()->lists[0].dialog);
    EXPECT_FALSE(host()->lists[0].fixed);
    EXPECT_EQ(answer, list->content);
    EXPECT_EQ(key()->getCommand(MMCPanel::COMMAND_ROUTING), list->ui);
    EXPECT_EQ(nullptr, key()->getTopDlg()) << "the dialog stack keeps it out";
    EXPECT_FALSE(key()->isMapMode());
    EXPECT_FALSE(key()->getCrosshair()->isVisible());
    EXPECT_FALSE(key()->getKeyHandler()->isVisible());

    // A dialog over it hides the result panel; closing the dialog gives the keys back to the result panel.
    MWTComponent* b = open(u"DLG_B");
    ASSERT_NE(nullptr, b);
    EXPECT_FALSE(host()->isVisible());
    close(b, true);
    EXPECT_TRUE(host()->isVisible());
    EXPECT_FALSE(key()->isMapMode());
    EXPECT_FALSE(key()->getCrosshair()->isVisible());

    // Each opening makes the dialog anew; the result form is fixed in the panel.
    panel->lock();
    key()->showRouteResult();
    panel->unlock();
    show();
    ASSERT_EQ(3u, host()->lists.size());
    EXPECT_TRUE(host()->lists[2].fixed);
    MWTComponent* result = host()->lists[2].dialog;
    EXPECT_EQ(result, host()->lists[1].dialog);
    EXPECT_NE(static_cast<MWTComponent*>(list), result);

    // With the result panel empty the map takes the keys again.
    close(list, true);
    close(result, true);
    EXPECT_EQ(nullptr, mapPanel->findChild(String(u"RTRESULT")));
    EXPECT_TRUE(key()->isMapMode());
    EXPECT_TRUE(key()->getCrosshair()->isVisible());
}

// The map area leaves the result panel's first dialog and the given widget.
TEST_F(MKeyPanelResultTest, TheMapAreaFitsAboveTheResultPanelsContent)
{
    panel->lock();
    key()->showRouteDescription();
    const bool opened = mapPanel->findChild(String(u"RTRESULT")) != nullptr;
    key()->fitMapToResultPanel(key()->getLeftSoftKey());
    panel->unlock();
    ASSERT_TRUE(opened);
    EXPECT_EQ(PANEL_H - 30 - 18 - 18, key()->getMapHeight());
}

} // namespace

class MKeyPanelScreenTest : public MKeyPanelTest {
protected:
    int brightIn(int left, int top, int right, int bottom)
    {
        int n = 0;
        for (int y = top; y < bottom; y++)
            for (int x = left; x < right; x++) {
                const uint32_t c = colourAt(x, y);
                n += (c >> 16 & 0xFF) > 0xC0 && (c >> 8 & 0xFF) > 0xC0 && (c & 0xFF) > 0xC0;
            }
        return n;
    }
};

// The soft keys along the bottom with their white texts on dark grey, the crosshair in the middle of the map; a
// hidden left key leaves the map's background.
TEST_F(MKeyPanelScreenTest, SoftKeysAlongTheBottomAndTheCrosshairInTheMiddle)
{
    constexpr uint32_t GREY = 0x404040;
    const uint32_t background = colourAt(30, 60);
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_MKEYPANEL_PNG", root.file("mkeypanel.png")));
    EXPECT_EQ(GREY, colourAt(80, PANEL_H - 2)) << "the left key's bottom right";
    EXPECT_EQ(GREY, colourAt(PANEL_W - 2, PANEL_H - 2)) << "the right key's bottom right";
    EXPECT_GT(brightIn(0, PANEL_H - 18, 60, PANEL_H), 0) << "the left key's text";
    EXPECT_GT(brightIn(PANEL_W - 60, PANEL_H - 18, PANEL_W, PANEL_H), 0) << "the right key's text, at the right";
    EXPECT_EQ(0, brightIn(PANEL_W - 90, PANEL_H - 18, PANEL_W - 62, PANEL_H)) << "nothing left of the right text";
    // The crosshair: 20 x 20 in the middle (90..109, 70..89): its square's side 3 pixels inside.
    EXPECT_EQ(0x000000u, colourAt(93, 75)) << "the crosshair's left side";
    EXPECT_EQ(background, colourAt(100, 80)) << "its open middle";

    setSoftKeys(0, 6);
    show();
    EXPECT_EQ(background, colourAt(80, PANEL_H - 10)) << "the hidden left key";
    EXPECT_EQ(GREY, colourAt(PANEL_W - 2, PANEL_H - 2));
    EXPECT_EQ(u"Close", rightText());
}
