// test-labels: threads
// The point-of-interest groups dialog on the pen panel, headless: its check-box table built from the skin's groups
// with their symbols, the check boxes switched by taps, Enter and the action key, OK and Cancel both applying the
// choice ("hidelayers" and the layer switches of the dynamic map manager's command API), and the table on the
// screen: a checked and an unchecked row, a symbol and an empty symbol cell.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "mawt/Event.h"
#include "mutil/Listener.h"
#include "mwt/SkinRP.h"
#include "mwt/TablePanel.h"
#include "peloxmc/ConnectSettings.h"
#include "peloxmc/MDMapManager.h"
#include "peloxmc/MMCLocation.h"
#include "peloxmc/PenTestPanel.h"
#include "peloxmc/MPenPoiGroupDlg.h"
#include "peloxmc/PeloxMobileClient.h"
#include "peloxmc/PoiGroup.h"
#include "peloxmc/PoiGroupTable.h"
#include "peloxmc/UICommand.h"
#include "peloxmc/UIPoiGroups.h"
#include "peloxmrc/PeloxMLC.h"
#include "platform/ui/WindowSystem.h"
#include "protocol/MGeneric.h"
#include "support/ByteStrings.h"
#include "support/MapletPanelFixture.h"
#include "support/ScreenWindow.h"
#include "support/Within.h"

namespace {

constexpr uint32_t WHITE = 0xFFFFFF, BLUE = 0x0000FF, CYAN = 0x00FFFF, ORANGE = 0xFF8000, LIME = 0x00FF00;
// The device's action key (virtual key) and the right soft key.
constexpr int VK_ACTION = 134;
constexpr int VK_SOFT_RIGHT = 165;

using PoiPenPanel = pentest::TestPenPanel;

class PoiFactory : public ClassFactory {
public:
    Object* createInstance(const String& className) override
    {
        if (className.endsWith(u".MPenPoiGroupDlg"))
            return new MPenPoiGroupDlg;
        if (className.endsWith(u".PoiGroupTable"))
            return new PoiGroupTable;
        return nullptr;
    }
};

// Closes the dialog through the panel as the groups command does, and keeps the codes it was given.
class RecordingCommand : public UICommand {
public:
    explicit RecordingCommand(CommandPanel* panel) : UICommand(panel) {}
    int handleEvent(int code, MWORD, MWTComponent* dialog) override
    {
        codes.push_back(code);
        panel->closeDlg(dialog, true);
        return 1;
    }
    std::vector<int> codes;
};

// Keeps the layer switches the command API hands it, each as "<control>:<id>,<id>...".
class SwitchKeeper : public Listener {
public:
    int notification(ListenerSupport*, MWORD, MWORD w2, MWORD, MWORD, MWORD, MWORD) override
    {
        std::unique_ptr<MGeneric> envelope(reinterpret_cast<MGeneric*>(w2));
        MGeneric* command = envelope->getMGENERIC(3);
        std::string line = narrow(String(command->getSTRING(0))) + ":";
        for (int e = 0; e < command->getARRLength(1); ++e)
            line += (e ? "," : "") + narrow(String(command->getARRSTRING(1, e)));
        switches.push_back(line);
        return 0;
    }
    std::vector<std::string> switches;
};

// Four groups: two symbols and two layers; one symbol; a symbol id that is no number between two; four ids of
// which three are shown. The symbols lie in the strips symNT0 and symNT1.
const char* const GROUPS = " Food , eat, 5-12, 9, 19 | Fuel,x,3,39 | |Shop,s,7-zz-4,88|Park,p,1-2-3-4,7";

// The dialog over the whole panel with the table (rows 20 high; columns 16, 100 and three of 20) and its buttons;
// the toolbar, menu button and slider of the pen panel.
const char* const PEN_SKIN =
    "C_POIGROUPDLG=com.tarnwell.peloxmc,MPenPoiGroupDlg,poidlg,0,0,3\nR_POIGROUPDLG=0,0,200,160\n"
    "C_TBAR=mwt,MWTComponent,#none,0,0,2\nR_TBAR=0,0,200,16\n"
    "C_SLIDER=mwt,MWTComponent,#none,0,0,2\nR_SLIDER=180,20,16,80\n"
    "C_BTN_MENU=mwt,Button,#none,0,0,2\nR_BTN_MENU=0,150,40,10\nPRESHOW=TBAR,SLIDER,BTN_MENU\n";

// Cells over the gallery strip: check boxes white, blue when checked; name cells white, cyan when selected; symbol
// cells grey with the orange empty image.
const std::string DIALOG_SKIN = std::string("IMAGE=gallery\nR_BGCOL=0,255,255,255\nR_FGCOL=0,0,0,0\n"
                                            "F_FONT=DejaVu Sans,0,12\nPRESHOW=LIST_RESULTS,BTN_OK,BTN_CANCEL\n"
                                            "C_LIST_RESULTS=com.tarnwell.peloxmc,PoiGroupTable,#none,0,0,1\n"
                                            "R_LIST_RESULTS=0,0,200,130\n"
                                            "LIST_RESULTS_ARGS=BODY,none,none,none,none,none,VBAR\n"
                                            "LIST_RESULTS_ROWHEIGHT=20\nLIST_RESULTS_COLWIDTH0=14\n"
                                            "LIST_RESULTS_COLWIDTH1=100\nLIST_RESULTS_COLWIDTH2=20\n"
                                            "R_LIST_RESULTS_EMPTY_S0=56,0,8,8\nLIST_RESULTS_T_POIGROUP_IDS=") +
                                GROUPS +
                                "\n"
                                "C_BODY=mwt,TablePanel,#none,5,5,1\nR_BODY=0,0,0,0\n"
                                "C_VBAR=mwt,Scrollbar,#none,0,0,2\nR_VBAR=8,0,8,100\nR_VBAR_TILE0=16,0,8,8\n"
                                "VBAR_ARGS=UP,DOWN,THUMB,8,V\nC_UP=mwt,Button,#none,0,0,1\nR_UP=0,0,8,8\n"
                                "C_DOWN=mwt,Button,#none,0,2,1\nR_DOWN=0,8,8,8\nR_THUMB_TILE0=24,0,8,8\n"
                                "C_LR_REFCELL4CHECKBOX=mwt,Button,#none,0,0,2\nR_LR_REFCELL4CHECKBOX=0,0,0,0\n"
                                "R_LR_REFCELL4CHECKBOX_TILE0=40,0,8,8\nR_LR_REFCELL4CHECKBOX_TILE2=24,0,8,8\n"
                                "C_LR_REFCELL4CHECKBOX_SEL=mwt,Button,#none,0,0,2\nR_LR_REFCELL4CHECKBOX_SEL=0,0,0,0\n"
                                "R_LR_REFCELL4CHECKBOX_SEL_TILE0=40,0,8,8\nR_LR_REFCELL4CHECKBOX_SEL_TILE2=24,0,8,8\n"
                                "C_LR_REFCELL=mwt,LIButton,#none,0,0,2\nR_LR_REFCELL=0,0,0,0\n"
                                "R_LR_REFCELL_TILE0=40,0,8,8\nLR_REFCELL_ARGS=none,none,row\n"
                                "LR_REFCELL_LIPOS=0,0,0,0,0,0,2,2,0,0\n"
                                "C_LR_REFCELL_SEL=mwt,LIButton,#none,0,0,2\nR_LR_REFCELL_SEL=0,0,0,0\n"
                                "R_LR_REFCELL_SEL_TILE0=48,0,8,8\nLR_REFCELL_SEL_ARGS=none,none,row\n"
                                "LR_REFCELL_SEL_LIPOS=0,0,0,0,0,0,2,2,0,0\n"
                                "C_LR_REFCELL_IMG=mwt,MWTComponent,#none,0,0,2\nR_LR_REFCELL_IMG=0,0,0,0\n"
                                "R_LR_REFCELL_IMG_TILE0=16,0,8,8\n"
                                "C_LR_REFCELL_SEL_IMG=mwt,MWTComponent,#none,0,0,2\nR_LR_REFCELL_SEL_IMG=0,0,0,0\n"
                                "R_LR_REFCELL_SEL_IMG_TILE0=16,0,8,8\n"
                                "C_BTN_OK=mwt,LIButton,#none,0,0,1\nR_BTN_OK=10,134,60,20\nR_BTN_OK_TILE0=0,0,8,8\n"
                                "BTN_OK_ARGS=none,none,OK\n"
                                "C_BTN_CANCEL=mwt,LIButton,#none,0,0,1\nR_BTN_CANCEL=100,134,60,20\n"
                                "R_BTN_CANCEL_TILE0=8,0,8,8\nBTN_CANCEL_ARGS=none,none,Cancel\n";

std::vector<bool> shownOf(PoiGroupList* groups)
{
    std::vector<bool> out;
    for (int i = 0; groups && i < groups->size(); ++i)
        out.push_back(groups->groupAt(i)->shown);
    return out;
}

} // namespace

class PoiGroupDialogTest : public MapletPanelFixture {
protected:
    void SetUp() override
    {
        MapletPanelFixture::SetUp();
        root.write("user/.keep", "");
        System::setUserDirectory(String(u"\\user\\"));
        extendSkin(PEN_SKIN);
        root.write("app/skins/test/poidlg.prop", DIALOG_SKIN);
        root.write("app/skins/test/gallery.gif", galleryStrip());
        for (const char* strip : {"symNT0.gif", "symNT1.gif"})
            root.write(std::string("app/resUnified/") + strip, dataFile(std::string("peloxmc/resUnified/") + strip));
        openClientApp();
        app->registerFactory(&factory, true);
        openPanel();
        // The symbols reach the map panel's resources through the root of the widget tree.
        panel->lock();
        panel->root = mapPanel;
        panel->unlock();
    }
    void TearDown() override
    {
        pump();
        if (panel && top) {
            panel->lock();
            panel->root = top;
            panel->unlock();
        }
        closePanel();
        delete manager;
        manager = nullptr;
        if (app)
            app->registerFactory(&factory, false);
        MapletPanelFixture::TearDown();
        screenwindow::resetHeadless();
    }
    static std::string dataFile(const std::string& name)
    {
        std::ifstream in(std::string(OSTREL_TEST_DATA_DIR) + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static std::string galleryStrip() { return dataFile("mwt/skin/gallery.gif"); }
    // The test application as the client's: its configuration holds "hidelayers".
    void openClientApp()
    {
        client = new PeloxMobileClient;
        openAppWith(client);
    }
    MapletPanel* makePanel() override { return new PoiPenPanel; }
    MPenPanel* pen() { return static_cast<MPenPanel*>(mapPanel); }

    // Opened as the application panel opens it: the dialog of "POIGROUPDLG" with the command, then the groups.
    MPenPoiGroupDlg* openGroups(UICommand* command)
    {
        panel->lock();
        MPenPoiGroupDlg* dlg = dynamic_cast<MPenPoiGroupDlg*>(pen()->createDlg(command, String(u"POIGROUPDLG")));
        if (dlg) {
            dlg->dmapManager = manager;
            dlg->showGroups();
        }
        panel->unlock();
        show();
        return dlg;
    }
    PoiGroupTable* tableOf(MPenPoiGroupDlg* dlg) { return dlg ? dlg->table : nullptr; }
    // The table's cell on show at a column and row, or null.
    MWTComponent* cell(PoiGroupTable* table, int column, int row) { return table->body->cellAt(column, row); }
    void pressKey(int key)
    {
        plat::injectKey(key, true);
        plat::injectKey(key, false);
        pump();
    }
    std::string hidden()
    {
        String* value = client->config.getHideLayers();
        return value ? narrow(*value) : std::string("(none)");
    }
    // Waits until every symbol of the table's rows has arrived and been drawn.
    bool symbolsShown(PoiGroupTable* table)
    {
        return within5s([&] {
            pump();
            panel->lock();
            const bool ready = table->symbolsReady;
            panel->unlock();
            return ready;
        });
    }

    PeloxMobileClient* client = nullptr;
    PoiFactory factory;
    MDMapManager* manager = nullptr;
};

TEST_F(PoiGroupDialogTest, TheTableShowsEachGroupWithUpToThreeSymbols)
{
    RecordingCommand command(pen());
    MPenPoiGroupDlg* dlg = openGroups(&command);
    ASSERT_NE(nullptr, dlg);
    PoiGroupTable* table = tableOf(dlg);
    ASSERT_NE(nullptr, table);
    EXPECT_TRUE(dlg->cacheable);
    ASSERT_EQ(4, table->getRowCount()) << "the empty group is skipped";
    EXPECT_EQ(5, table->getColumnCount());
    EXPECT_EQ(0, table->getSelected());
    EXPECT_EQ(table, panel->focusOwner);
    // Symbol numbers per row and symbol column; -1 where the row shows the empty image.
    const std::vector<std::vector<int>> symbols = {{5, 12, -1}, {3, -1, -1}, {7, -1, 4}, {1, 2, 3}};
    const char* const names[] = {"Food", "Fuel", "Shop", "Park"};
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(names[row]);
        EXPECT_EQ(names[row], narrow(*static_cast<String*>(table->rowNames.elementAt(row))));
        for (int k = 0; k < 3; ++k) {
            MMCLocation* item = table->symbolAt(2 + k, row);
            EXPECT_EQ(symbols[row][k], item ? item->symbol : -1) << "column " << 2 + k;
        }
    }
    EXPECT_EQ((std::vector<bool>{true, true, true, true}), shownOf(dlg->getGroups()));
}

// A skin whose rows and name column are as large as an int goes: the table's heights and widths stop at the int
// range, and the table opens on its first group, which fills it.
TEST_F(PoiGroupDialogTest, RowsAndColumnsAtTheIntLimitStopTheTablesSizesThere)
{
    std::string skin = DIALOG_SKIN;
    for (const auto& change : {std::make_pair("LIST_RESULTS_ROWHEIGHT=20", "LIST_RESULTS_ROWHEIGHT=2147483647"),
                               std::make_pair("LIST_RESULTS_COLWIDTH1=100", "LIST_RESULTS_COLWIDTH1=2147483647")})
        skin.replace(skin.find(change.first), std::string(change.first).size(), change.second);
    root.write("app/skins/test/poidlg.prop", skin);
    RecordingCommand command(pen());
    MPenPoiGroupDlg* dlg = openGroups(&command);
    ASSERT_NE(nullptr, dlg);
    PoiGroupTable* table = tableOf(dlg);
    ASSERT_NE(nullptr, table);
    panel->lock();
    ASSERT_GT(table->getRowCount(), 1);
    EXPECT_EQ(INT_MAX, table->getRowsHeight(TablePanel::BODY, 0, table->getRowCount()));
    EXPECT_EQ(INT_MAX, table->getColumnsWidth(TablePanel::BODY, 0, 3));
    EXPECT_EQ(0, table->body->firstRow);
    EXPECT_EQ(1, table->body->endRow);
    panel->unlock();
}

TEST_F(PoiGroupDialogTest, SymbolIdsAreDecimalNumbersOfTheSymbolRange)
{
    struct Row {
        const char16_t* id;
        int number;
    };
    const Row rows[] = {{u"0", 0},      {u"7", 7},        {u"007", 7},   {u"32767", 32767}, {u"32768", -1},
                        {u"999999", -1}, {u"", -1},       {u"-3", -1},   {u"1a", -1},       {u" 4", -1}};
    for (const Row& r : rows)
        EXPECT_EQ(r.number, PoiGroupTable::symbolNumber(String(r.id))) << narrow(String(r.id));
}

// A tap on a row selects and switches it; Enter and the action key switch the selected row; moving the selection
// switches nothing.
TEST_F(PoiGroupDialogTest, TapEnterAndTheActionKeySwitchTheGroup)
{
    RecordingCommand command(pen());
    MPenPoiGroupDlg* dlg = openGroups(&command);
    ASSERT_NE(nullptr, dlg);
    PoiGroupTable* table = tableOf(dlg);
    struct Step {
        const char* name;
        int key;        // 0: a tap on the name cell of row
        int row;
        int selected;
        std::vector<bool> shown;
    };
    const Step steps[] = {
        {"tap on the third row", 0, 2, 2, {true, true, false, true}},
        {"tap on its check box", -1, 2, 2, {true, true, true, true}},
        {"down", plat::KEY_DOWN, 0, 3, {true, true, true, true}},
        {"Enter", plat::KEY_RETURN, 0, 3, {true, true, true, false}},
        {"end on the last row", plat::KEY_END, 0, 3, {true, true, true, false}},
        {"Enter again", plat::KEY_RETURN, 0, 3, {true, true, true, true}},
        // The root panel keeps the device's action key from the widgets.
        {"the platform's action key", VK_ACTION, 0, 3, {true, true, true, true}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.key > 0) {
            pressKey(s.key);
        } else {
            MWTComponent* target = cell(table, s.key == 0 ? 1 : 0, s.row);
            ASSERT_NE(nullptr, target);
            tap(target);
        }
        EXPECT_EQ(s.selected, table->getSelected());
        EXPECT_EQ(s.shown, shownOf(dlg->getGroups()));
    }
    EXPECT_TRUE(command.codes.empty()) << "switching reports nothing to the command";
    EXPECT_EQ("(none)", hidden()) << "nothing stored before the dialog closes";
}

// OK, Cancel and the right soft key all apply the choice; only the code differs. The dialog closes and stays for the
// next opening.
TEST_F(PoiGroupDialogTest, OkCancelAndTheSoftKeyAllApplyTheChoice)
{
    struct Row {
        const char* name;
        const char16_t* button;     // null: the soft key
        int code;
    };
    const Row rows[] = {
        {"OK", u"BTN_OK", UICommand::EVENT_POSITIVE},
        {"Cancel", u"BTN_CANCEL", UICommand::EVENT_NEGATIVE},
        {"soft key", nullptr, UICommand::EVENT_POSITIVE},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        client->config.setHideLayers(String());
        RecordingCommand command(pen());
        MPenPoiGroupDlg* dlg = openGroups(&command);
        ASSERT_NE(nullptr, dlg);
        PoiGroupTable* table = tableOf(dlg);
        // Fuel and Park off.
        tap(cell(table, 1, 1));
        tap(cell(table, 0, 3));
        if (r.button)
            tap(dlg->findChild(String(r.button)));
        else
            pressKey(VK_SOFT_RIGHT);
        EXPECT_EQ(std::vector<int>{r.code}, command.codes);
        EXPECT_EQ(",Fuel,Park", hidden());
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_EQ(nullptr, pen()->getTopDlg());
        EXPECT_TRUE(mapPanel->children.contains(dlg)) << "kept for the next opening";
    }
}

// The stored names switch exactly those groups off at the next opening (the empty first part ignored, "Foo" is not
// "Food"); the rows are built anew, not added to the old ones.
TEST_F(PoiGroupDialogTest, HiddenGroupsAreReadBackAtEachOpening)
{
    struct Row {
        const char16_t* stored;
        std::vector<bool> shown;
        // Stored again when the dialog closes unchanged.
        const char* after;
    };
    const Row rows[] = {
        {u",Food,Shop", {false, true, false, true}, ",Food,Shop"},
        {u",Foo,Park,", {true, true, true, false}, ",Park"},
        {u"", {true, true, true, true}, ""},
    };
    MPenPoiGroupDlg* first = nullptr;
    for (const Row& r : rows) {
        SCOPED_TRACE(narrow(String(r.stored)));
        client->config.setHideLayers(String(r.stored));
        UIPoiGroups* command = new UIPoiGroups(pen());
        MPenPoiGroupDlg* dlg = openGroups(command);
        ASSERT_NE(nullptr, dlg);
        if (!first)
            first = dlg;
        EXPECT_EQ(first, dlg) << "the cached dialog";
        PoiGroupTable* table = tableOf(dlg);
        EXPECT_EQ(4, table->getRowCount());
        EXPECT_EQ(r.shown, shownOf(dlg->getGroups()));
        for (int row = 0; row < 4; ++row) {
            MWTComponent* check = cell(table, 0, row);
            ASSERT_NE(nullptr, check);
            EXPECT_EQ(r.shown[row], (check->flags & MWTComponent::SELECTED) != 0) << "check box of row " << row;
        }
        // Closed unchanged through the groups command, which deletes itself.
        pressKey(VK_SOFT_RIGHT);
        EXPECT_EQ(nullptr, pen()->getTopDlg());
        EXPECT_EQ(r.after, hidden());
    }
}

// With the dynamic map manager's command API, the layers of the hidden groups are disabled, then those of the shown
// ones enabled; without a manager the choice is only stored.
TEST_F(PoiGroupDialogTest, TheLayersAreSwitchedThroughTheManagersCommandApi)
{
    struct Row {
        const char* name;
        bool withManager;
        std::vector<std::string> switches;
    };
    const Row rows[] = {
        {"manager", true, {"DISABLE:39,7", "ENABLE:9,19,88"}},
        {"no manager", false, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        SwitchKeeper keeper;
        delete manager;
        manager = nullptr;
        if (r.withManager) {
            manager = new MDMapManager;
            manager->loadSettings(app, nullptr, nullptr);
            ASSERT_NE(nullptr, manager->getCommands());
            manager->getCommands()->setListener(&keeper, true);
        }
        client->config.setHideLayers(String(u",Fuel,Park"));
        RecordingCommand command(pen());
        MPenPoiGroupDlg* dlg = openGroups(&command);
        ASSERT_NE(nullptr, dlg);
        tap(dlg->findChild(String(u"BTN_OK")));
        if (manager)
            manager->getCommands()->setListener(&keeper, false);
        EXPECT_EQ(r.switches, keeper.switches);
        EXPECT_EQ(",Fuel,Park", hidden());
    }
}

class PoiGroupScreenTest : public PoiGroupDialogTest {};

// The check box of a shown group is blue, of a hidden one white; a symbol is drawn from its strip in the middle of
// its cell, a missing one as the skin's empty image; the selected row's name cell is cyan.
TEST_F(PoiGroupScreenTest, CheckedAndUncheckedRowsAndTheSymbolCells)
{
    client->config.setHideLayers(String(u",Fuel"));
    RecordingCommand command(pen());
    MPenPoiGroupDlg* dlg = openGroups(&command);
    ASSERT_NE(nullptr, dlg);
    PoiGroupTable* table = tableOf(dlg);
    ASSERT_TRUE(symbolsShown(table));
    show();
    // Rows are 20 high from the table's top; columns: check box 0..15, name 16..115, symbols from 116, 136, 156.
    const int bodyX = table->body->bounds.x, bodyY = table->body->bounds.y;
    auto at = [&](int x, int y) { return colourAt(bodyX + x, bodyY + y); };
    EXPECT_EQ(BLUE, at(8, 10)) << "checked: Food";
    EXPECT_EQ(WHITE, at(8, 30)) << "unchecked: Fuel";
    EXPECT_EQ(CYAN, at(110, 10)) << "the selected row's name cell";
    EXPECT_EQ(WHITE, at(110, 30)) << "another row's name cell";
    // Symbol 5: a block of 6 x 5 in strip 0, centred in the 20 x 20 cell; symbol 3 of row 1 is 4 x 5.
    EXPECT_EQ(LIME, at(116 + 10, 10)) << "symbol 5 of Food";
    EXPECT_EQ(LIME, at(116 + 9, 20 + 10)) << "symbol 3 of Fuel";
    // The empty image (8 x 8, orange) centred in the third symbol cell of Food and the second of Fuel.
    EXPECT_EQ(ORANGE, at(156 + 10, 10)) << "Food has two symbols";
    EXPECT_EQ(ORANGE, at(136 + 10, 20 + 10)) << "Fuel has one";
    EXPECT_EQ(ORANGE, at(136 + 10, 40 + 10)) << "Shop's id that is no number";
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_POIGROUPS_PNG", root.file("poigroups.png")));
}

// A skin whose empty image has sizes at the ends of the int range: the table is drawn as before and the empty cells
// show nothing of that image.
TEST_F(PoiGroupScreenTest, AnEmptyImageOfSizesAtTheIntLimitsLeavesTheRestOfTheTable)
{
    std::string skin = DIALOG_SKIN;
    const std::string empty = "R_LIST_RESULTS_EMPTY_S0=56,0,8,8";
    skin.replace(skin.find(empty), empty.size(), "R_LIST_RESULTS_EMPTY_S0=56,0,-2147483648,-2147483648");
    root.write("app/skins/test/poidlg.prop", skin);
    RecordingCommand command(pen());
    MPenPoiGroupDlg* dlg = openGroups(&command);
    ASSERT_NE(nullptr, dlg);
    PoiGroupTable* table = tableOf(dlg);
    ASSERT_TRUE(symbolsShown(table));
    show();
    const int bodyX = table->body->bounds.x, bodyY = table->body->bounds.y;
    auto at = [&](int x, int y) { return colourAt(bodyX + x, bodyY + y); };
    EXPECT_EQ(BLUE, at(8, 10)) << "checked: Food";
    EXPECT_EQ(LIME, at(116 + 10, 10)) << "symbol 5 of Food";
    EXPECT_NE(ORANGE, at(156 + 10, 10)) << "no empty image";
}
