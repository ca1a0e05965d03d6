// test-labels: threads
// The keypad's choosers headless in the keypad panel: the group chooser's soft keys apply the groups switched before
// they report (Cancel too), the location choice sets its soft keys' texts at each opening, and the bookmark name
// dialog's left soft key is on while the name has a character.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mwt/Menu.h"
#include "mwt/TextField.h"
#include "peloxmc/MKeyBookMarkPositionDlg.h"
#include "peloxmc/MKeyLocSelectPanel.h"
#include "peloxmc/MKeyPoiGroupDlg.h"
#include "peloxmc/PoiGroupTable.h"
#include "peloxmc/UICommand.h"
#include "KeyDialogFixture.h"

namespace {

using namespace keydialog;

// Three groups in a table of plain cells; the location choice's list and soft-key texts.
const char* const GROUPS_SKIN =
    "IMAGE=none\nR_BGCOL=0,255,255,255\nR_FGCOL=0,0,0,0\nF_FONT=DejaVu Sans,0,12\nPRESHOW=LIST_RESULTS\n"
    "C_LIST_RESULTS=com.tarnwell.peloxmc,PoiGroupTable,#none,0,0,1\nR_LIST_RESULTS=0,0,180,100\n"
    "LIST_RESULTS_ARGS=BODY,none,none,none,none,none,none\nLIST_RESULTS_ROWHEIGHT=20\n"
    "LIST_RESULTS_T_POIGROUP_IDS=Food,eat,9|Fuel,x,39|Park,p,7\n"
    "C_BODY=mwt,TablePanel,#none,5,5,1\nR_BODY=0,0,0,0\n"
    "C_LR_REFCELL4CHECKBOX=mwt,Button,#none,0,0,2\nR_LR_REFCELL4CHECKBOX=0,0,0,0\n"
    "C_LR_REFCELL4CHECKBOX_SEL=mwt,Button,#none,0,0,2\nR_LR_REFCELL4CHECKBOX_SEL=0,0,0,0\n"
    "C_LR_REFCELL=mwt,LIButton,#none,0,0,2\nR_LR_REFCELL=0,0,0,0\nLR_REFCELL_ARGS=none,none,row\n"
    "C_LR_REFCELL_SEL=mwt,LIButton,#none,0,0,2\nR_LR_REFCELL_SEL=0,0,0,0\nLR_REFCELL_SEL_ARGS=none,none,row\n"
    "C_LR_REFCELL_IMG=mwt,MWTComponent,#none,0,0,2\nR_LR_REFCELL_IMG=0,0,0,0\n"
    "C_LR_REFCELL_SEL_IMG=mwt,MWTComponent,#none,0,0,2\nR_LR_REFCELL_SEL_IMG=0,0,0,0\n";
// The texts differ from the Ok and Cancel of the group chooser, so a test can tell that they were
// read from this skin.
const char* const CHOICE_SKIN =
    "IMAGE=none\nR_BGCOL=0,255,255,255\nR_FGCOL=0,0,0,0\nF_FONT=DejaVu Sans,0,12\n"
    "C_LIST_RESULTS=com.tarnwell.peloxmc,MKeyLocationTable,#none,0,0,1\nR_LIST_RESULTS=0,0,180,100\n"
    "T_LEFTBTN=Take\nT_RIGHTBTN=Back\n";

// Sets up three dialogs under one panel. The recorder keeps the codes they report.
class MKeyChoosersTest : public KeyDialogFixture {
protected:
    std::string dialogSkin() override
    {
        return "C_POIGROUPDLG=com.tarnwell.peloxmc,MKeyPoiGroupDlg,keygroups,0,0,3\nR_POIGROUPDLG=0,0,180,120\n"
               "C_LOCSELECT=com.tarnwell.peloxmc,MKeyLocSelectPanel,keychoice,0,0,3\nR_LOCSELECT=0,0,180,120\n"
               "C_BMPOSITION=com.tarnwell.peloxmc,MKeyBookMarkPositionDlg,keyname,0,0,3\nR_BMPOSITION=0,0,180,60\n"
               // The menu reads its templates under its own name; the menu the chooser may be given.
               "MENU_MENU_ARGS=ITEM,ITEM,ITEM,none,16,6,4\nINOSATMENU=All groups|Other\n";
    }
    // The file names match the third field of the C_ lines in dialogSkin; a dialog added there
    // needs its skin written here too.
    void writeDialogSkins() override
    {
        root.write("app/skins/test/keygroups.prop", GROUPS_SKIN);
        root.write("app/skins/test/keychoice.prop", CHOICE_SKIN);
        root.write("app/skins/test/keyname.prop", "IMAGE=none\nR_BGCOL=0,255,255,255\nR_FGCOL=0,0,0,0\n"
                                                  "F_FONT=DejaVu Sans,0,12\nC_INP_NAME=mwt,TextField,#none,0,0,1\n"
                                                  "R_INP_NAME=4,4,170,18\nPRESHOW=INP_NAME\n");
    }
    // Opens the chooser with no hidden groups and fills its table. Returns null when the dialog
    // could not be opened, so callers check before they switch a group.
    MKeyPoiGroupDlg* openGroups()
    {
        // The setting outlives one opening: the first round of the menu test leaves Fuel in it,
        // and the second expects it empty.
        clientApp->config.setHideLayers(String());
        MKeyPoiGroupDlg* dlg = open<MKeyPoiGroupDlg>(u"POIGROUPDLG", &recorder);
        if (!dlg)
            return nullptr;
        // The table is filled while the panel's lock is held, and the lock is released again
        // before show().
        panel->lock();
        dlg->showGroups();
        panel->unlock();
        show();
        return dlg;
    }
    // Switches the group of row in the table, as a tap on its check box does.
    void switchGroup(MKeyPoiGroupDlg* dlg, int row)
    {
        panel->lock();
        dlg->table->select(row, 2, false);
        panel->unlock();
    }
    std::u16string hidden()
    {
        // A setting that is missing reads as "(none)", so a comparison with the empty text fails
        // for it instead of passing by accident.
        const String* value = clientApp->config.getHideLayers();
        return value ? std::u16string(value->c_str()) : u"(none)";
    }

    DialogCommand recorder;
};

struct KeyRow {
    const char* name;
    int key;
    int code;
};

class MKeyGroupKeysTest : public MKeyChoosersTest, public ::testing::WithParamInterface<KeyRow> {};

// Both keys are held to the same result. Cancel reports its own code but does not take the switch
// back.
TEST_P(MKeyGroupKeysTest, BothSoftKeysApplyTheSwitchedGroupsBeforeTheyReport)
{
    const KeyRow& row = GetParam();
    MKeyPoiGroupDlg* dlg = openGroups();
    ASSERT_NE(nullptr, dlg);
    // switchGroup goes through this pointer, so the test has to stop here if it is null.
    ASSERT_NE(nullptr, dlg->table);
    EXPECT_EQ(u"Ok", leftText());
    EXPECT_EQ(u"Cancel", rightText());
    // The skin lists Food, Fuel and Park, so row 1 is Fuel, the name looked for in the setting
    // below.
    switchGroup(dlg, 1);
    EXPECT_EQ(u"", hidden()) << "nothing is applied before the chooser closes";
    pressKey(row.key);
    EXPECT_EQ(std::vector<int>{row.code}, recorder.codes);
    // Only the name is searched for, which leaves the rest of the setting's format open.
    EXPECT_NE(std::u16string::npos, hidden().find(u"Fuel"));
}

INSTANTIATE_TEST_SUITE_P(Keys, MKeyGroupKeysTest,
                         ::testing::Values(KeyRow{"Ok", VK_LEFT_SOFT, UICommand::EVENT_POSITIVE},
                                           KeyRow{"Cancel", VK_RIGHT_SOFT, UICommand::EVENT_NEGATIVE}),
                         [](const ::testing::TestParamInfo<KeyRow>& info) { return info.param.name; });

// A menu that reports to the group chooser: its entry "INOSATMENU" + 0 finishes the chooser as OK does, with the
// switched groups applied; any other entry only closes the menu and gives the table the focus again.
TEST_F(MKeyChoosersTest, TheMenuEntryZeroFinishesTheGroupChooserAndOthersReturnToTheTable)
{
    struct Row {
        const char* name;
        const char16_t* entry;
        // An empty list means that the chooser stays open and nothing is reported.
        std::vector<int> codes;
    };
    const Row rows[] = {{"entry zero", u"INOSATMENU0", {UICommand::EVENT_POSITIVE}}, {"entry one", u"INOSATMENU1", {}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both rounds share the recorder, so the code of the first would otherwise still be there
        // in the second.
        recorder.codes.clear();
        MKeyPoiGroupDlg* dlg = openGroups();
        ASSERT_NE(nullptr, dlg);
        switchGroup(dlg, 1);
        Menu* menu = dynamic_cast<Menu*>(key()->getMenu());
        ASSERT_NE(nullptr, menu);
        panel->lock();
        // The dialog is passed as the listener, so the choice goes to the chooser. The two texts
        // of the skin line become INOSATMENU0 and INOSATMENU1.
        menu->setMenu(String(u"INOSATMENU"), dlg);
        key()->showMenu(true);
        panel->unlock();
        show();
        ASSERT_TRUE(menu->isVisible());
        MWTComponent* entry = menu->findItem(String(row.entry));
        ASSERT_NE(nullptr, entry);
        tap(entry);
        EXPECT_EQ(row.codes, recorder.codes);
        EXPECT_FALSE(menu->isVisible());
        // The chooser is still open in this case, so the test closes it itself after its checks.
        if (row.codes.empty()) {
            EXPECT_EQ(dlg->table, panel->focusOwner);
            EXPECT_EQ(u"Ok", leftText());
            EXPECT_EQ(u"", hidden()) << "nothing applied yet";
            panel->lock();
            key()->closeDlg(dlg, true);
            panel->unlock();
        } else {
            EXPECT_NE(std::u16string::npos, hidden().find(u"Fuel")) << "the switched group applied";
        }
    }
}

TEST_F(MKeyChoosersTest, TheLocationChoiceSetsItsSoftKeysAtEachOpening)
{
    MKeyLocSelectPanel* choice = open<MKeyLocSelectPanel>(u"LOCSELECT", &recorder);
    ASSERT_NE(nullptr, choice);
    EXPECT_EQ(u"Take", leftText());
    EXPECT_EQ(u"Back", rightText());
    panel->lock();
    key()->closeDlg(choice, true);
    // Other texts are put on the keys while the choice is closed. Otherwise the second opening
    // would pass with the texts left over from the first.
    key()->setSoftKeys(MKeyPanel::SOFT_MENU, MKeyPanel::SOFT_INFO);
    panel->unlock();
    // Confirms that the text really changed before the choice is opened again.
    EXPECT_EQ(u"Menu", leftText());
    open<MKeyLocSelectPanel>(u"LOCSELECT", &recorder);
    EXPECT_EQ(u"Take", leftText());
    EXPECT_EQ(u"Back", rightText());
}

TEST_F(MKeyChoosersTest, TheBookmarkNameIsConfirmedOnlyWithACharacterAndCancelledAlways)
{
    // This test has a command of its own because it also compares the texts, one for each report.
    DialogCommand named(true);
    MKeyBookMarkPositionDlg* dlg = open<MKeyBookMarkPositionDlg>(u"BMPOSITION", &named);
    ASSERT_NE(nullptr, dlg);
    EXPECT_FALSE(leftKeyEnabled());
    // Pressing the key as well shows that the disabled state blocks the report and is not just a
    // matter of looks.
    pressKey(VK_LEFT_SOFT);
    EXPECT_TRUE(named.codes.empty()) << "no name, no OK";
    type("h");
    EXPECT_TRUE(leftKeyEnabled());
    pressKey(VK_RIGHT_SOFT);
    // The dialog still answers after it has reported the cancel, so one opening covers both keys.
    // Each report carries the name typed so far, "h".
    pressKey(VK_LEFT_SOFT);
    EXPECT_EQ((std::vector<int>{UICommand::EVENT_NEGATIVE, UICommand::EVENT_POSITIVE}), named.codes);
    EXPECT_EQ((std::vector<std::u16string>{u"h", u"h"}), named.texts);
}

} // namespace
