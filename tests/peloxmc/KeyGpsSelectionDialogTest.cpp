// test-labels: threads
// The keypad's GPS receiver choice headless in the keypad panel, made by the keypad factory from a skin entry as a
// skin would (nothing in the client opens it): the receivers' names in the list, the soft keys' texts from its skin,
// Take enabled only once a row is chosen and then opening that receiver, Cancel always, and the list on the screen.
#include "peloxmc/KeyGpsSelectionDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mwt/List.h"
#include "peloxmc/UISettings.h"
#include "KeyDialogFixture.h"
#include "RecordingGps.h"

namespace {

using namespace keydialog;

// Rows 20 high, black on white.
const char* const GPS_SKIN =
    "IMAGE=none\nR_BGCOL=0,255,255,255\nR_FGCOL=0,0,0,0\nF_FONT=DejaVu Sans,0,11\n"
    "C_LIST_DEVICES=mwt,List,#none,0,0,1\nR_LIST_DEVICES=4,4,170,80\n"
    "LIST_DEVICES_ARGS=LBODY,none,none,none,none,none,none\nLIST_DEVICES_LIST_ARGS=LCELL,LCELLSEL,LCELLSEL,20\n"
    "C_LBODY=mwt,TablePanel,#none,5,5,1\nR_LBODY=0,0,0,0\n"
    "C_LCELL=mwt,LIButton,#none,0,0,2\nR_LCELL=0,0,0,0\nLCELL_ARGS=none,none,row\nLCELL_LIPOS=0,0,0,0,0,0,2,2,0,0\n"
    "C_LCELLSEL=mwt,LIButton,#none,0,0,2\nR_LCELLSEL=0,0,0,0\nLCELLSEL_ARGS=none,none,row\n"
    "LCELLSEL_LIPOS=0,0,0,0,0,0,2,2,0,0\n"
    "T_LEFTBTN=Take\nT_RIGHTBTN=Back\nPRESHOW=LIST_DEVICES\n";

class KeyGpsSelectionDialogTest : public KeyDialogFixture {
protected:
    std::string dialogSkin() override
    {
        return "C_GPSSELECTION=com.tarnwell.peloxmc,KeyGpsSelectionDialog,keygps,0,0,3\n"
               "R_GPSSELECTION=0,0,180,100\n";
    }
    void writeDialogSkins() override { root.write("app/skins/test/keygps.prop", GPS_SKIN); }
    // Opened for the command and filled with three receivers, as the GPS command fills it.
    KeyGpsSelectionDialog* openFilled()
    {
        KeyGpsSelectionDialog* dlg = open<KeyGpsSelectionDialog>(u"GPSSELECTION", &gps);
        if (!dlg)
            return nullptr;
        MCHAR com1[] = u"COM1", com4[] = u"COM4", sim[] = u"Simulation";
        MCHAR* names[] = {com1, com4, sim, nullptr};
        panel->lock();
        dlg->fill(names);
        panel->unlock();
        show();
        return dlg;
    }
    bool takeEnabled() { return !key()->getLeftSoftKey()->isDisabled(); }

    RecordingGps gps;
};

TEST_F(KeyGpsSelectionDialogTest, TheListHoldsTheReceiversAndTheSoftKeysReadTheSkinsTexts)
{
    KeyGpsSelectionDialog* dlg = openFilled();
    ASSERT_NE(nullptr, dlg);
    EXPECT_TRUE(dlg->instanceof(OID_KEYPAD_DIALOG));
    EXPECT_TRUE(dlg->cacheable);
    ASSERT_NE(nullptr, dlg->getList());
    ASSERT_EQ(3, dlg->getList()->getRowCount());
    EXPECT_EQ(u"COM4", std::u16string(dlg->getList()->itemAt(1).c_str()));
    EXPECT_EQ(dlg->getList(), panel->focusOwner);
    EXPECT_EQ(u"Take", leftText());
    EXPECT_EQ(u"Back", rightText());
}

// No row chosen: Take does nothing. The arrows choose a row and Take opens it, then reports 1; the key is enabled
// again for the next dialog.
TEST_F(KeyGpsSelectionDialogTest, TakeOpensTheChosenReceiverOnlyOnceARowIsChosen)
{
    KeyGpsSelectionDialog* dlg = openFilled();
    ASSERT_NE(nullptr, dlg);
    EXPECT_FALSE(takeEnabled());
    pressKey(VK_LEFT_SOFT);
    EXPECT_TRUE(gps.codes.empty());
    EXPECT_TRUE(dlg->isVisible());
    pressKey(VK_DOWN);
    pressKey(VK_DOWN);
    ASSERT_EQ(1, dlg->getList()->selected);
    EXPECT_TRUE(takeEnabled()) << "refreshed as the key came up";
    pressKey(VK_LEFT_SOFT);
    EXPECT_EQ(std::vector<std::u16string>{u"COM4"}, gps.opened);
    EXPECT_EQ(std::vector<int>{KeyGpsSelectionDialog::CODE_TAKEN}, gps.codes);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(takeEnabled());
}

TEST_F(KeyGpsSelectionDialogTest, CancelReportsZeroWithOrWithoutARow)
{
    for (int downs : {0, 1}) {
        SCOPED_TRACE(downs);
        gps.codes.clear();
        KeyGpsSelectionDialog* dlg = openFilled();
        ASSERT_NE(nullptr, dlg);
        for (int i = 0; i < downs; ++i)
            pressKey(VK_DOWN);
        pressKey(VK_RIGHT_SOFT);
        EXPECT_EQ(std::vector<int>{KeyGpsSelectionDialog::CODE_CANCELLED}, gps.codes);
        EXPECT_TRUE(gps.opened.empty());
        EXPECT_FALSE(dlg->isVisible());
    }
}

// On the screen: the three names in their rows, white below them.
TEST_F(KeyGpsSelectionDialogTest, TheNamesShowInTheirRows)
{
    KeyGpsSelectionDialog* dlg = openFilled();
    ASSERT_NE(nullptr, dlg);
    show();
    auto dark = [this, dlg](int top) {
        int n = 0;
        for (int y = top; y < top + 20; ++y)
            for (int x = 6; x < 120; ++x) {
                const uint32_t c = colourAt(dlg->bounds.x + x, dlg->bounds.y + y);
                n += (c >> 16 & 0xFF) < 0x60 && (c >> 8 & 0xFF) < 0x60 && (c & 0xFF) < 0x60;
            }
        return n;
    };
    // The list at 4, 4 of the dialog; rows 20 high.
    for (int row = 0; row < 3; ++row)
        EXPECT_GT(dark(4 + row * 20), 15) << "row " << row;
    EXPECT_EQ(0xFFFFFFu, colourAt(dlg->bounds.x + 140, dlg->bounds.y + 4 + 70)) << "white below the rows";
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_KEYGPS_PNG", root.file("keygps.png")));
}

} // namespace
