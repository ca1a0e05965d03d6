// test-labels: threads
// The keypad's plain GPS dialog headless in the keypad panel, made by the keypad factory from a skin entry as a skin
// would (nothing in the client opens it): a keypad dialog that shows its skin's text, takes the focus as the panel
// opens it, and reports nothing to its command, whatever key comes.
#include "peloxmc/KeyGpsDialog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "peloxmc/MKeyFactory.h"
#include "peloxmc/MPenDlg.h"
#include "peloxmc/UISettings.h"
#include "KeyDialogFixture.h"

namespace {

using namespace keydialog;

// A line of black text on white.
const char* const GPS_SKIN = "IMAGE=none\nR_BGCOL=0,255,255,255\nR_FGCOL=0,0,0,0\nF_FONT=DejaVu Sans,0,12\n"
                             "C_LBL_TEXT=mwt,Label,#none,0,0,1\nR_LBL_TEXT=4,4,-1,-1\n"
                             "LBL_TEXT_ARGS=Acquiring satellites...,0,0\nPRESHOW=LBL_TEXT\n";

class KeyGpsDialogTest : public KeyDialogFixture {
protected:
    std::string dialogSkin() override
    {
        return "C_GPSDLG=com.tarnwell.peloxmc,KeyGpsDialog,keygpsdlg,0,0,3\nR_GPSDLG=0,0,180,60\n";
    }
    void writeDialogSkins() override { root.write("app/skins/test/keygpsdlg.prop", GPS_SKIN); }

    DialogCommand command;
};

TEST_F(KeyGpsDialogTest, TheFactoryMakesAKeypadDialog)
{
    EXPECT_EQ(std::u16string(u"KeyGpsDialog"),
              std::u16string(MKeyFactory::classOf(String(u"com.tarnwell.peloxmc.KeyGpsDialog"))));
    KeyGpsDialog* dlg = open<KeyGpsDialog>(u"GPSDLG", &command);
    ASSERT_NE(nullptr, dlg);
    EXPECT_TRUE(dlg->instanceof(OID_KEYPAD_DIALOG));
    EXPECT_TRUE(dlg->instanceof(OID_MCDIALOG));
    EXPECT_FALSE(dlg->instanceof(OID_MPENDLG)) << "no pen dialog";
    EXPECT_FALSE(dlg->cacheable);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(&command, dlg->ui);
}

// The soft keys, the arrows, Enter and Escape: none of them reaches the command, and the dialog stays.
TEST_F(KeyGpsDialogTest, NoKeyReachesTheCommand)
{
    KeyGpsDialog* dlg = open<KeyGpsDialog>(u"GPSDLG", &command);
    ASSERT_NE(nullptr, dlg);
    for (int vk : {VK_LEFT_SOFT, VK_RIGHT_SOFT, VK_UP, VK_DOWN, 13, 27})
        pressKey(vk);
    EXPECT_TRUE(command.codes.empty());
    EXPECT_TRUE(dlg->isVisible());
}

// On the screen: its text at the top left on white, white beside it.
TEST_F(KeyGpsDialogTest, ItShowsItsSkinsText)
{
    KeyGpsDialog* dlg = open<KeyGpsDialog>(u"GPSDLG", &command);
    ASSERT_NE(nullptr, dlg);
    show();
    int dark = 0;
    for (int y = 4; y < 20; ++y)
        for (int x = 4; x < 150; ++x) {
            const uint32_t c = colourAt(dlg->bounds.x + x, dlg->bounds.y + y);
            dark += (c >> 16 & 0xFF) < 0x60 && (c >> 8 & 0xFF) < 0x60 && (c & 0xFF) < 0x60;
        }
    EXPECT_GT(dark, 40) << "the text's line";
    EXPECT_EQ(0xFFFFFFu, colourAt(dlg->bounds.x + 170, dlg->bounds.y + 40)) << "white beside the text";
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_KEYGPSDLG_PNG", root.file("keygpsdlg.png")));
}

} // namespace
