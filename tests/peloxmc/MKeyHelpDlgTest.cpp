// test-labels: threads
// The keypad's help and terms dialogs headless in the keypad panel: the skin's text in the scroll pane, which takes
// the focus, and the soft keys' answers to the command (help dismissed with code 3; terms agreed with 4, the program
// left with 9).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mwt/Label.h"
#include "mwt/ScrollPane.h"
#include "peloxmc/MKeyHelpDlg.h"
#include "peloxmc/MKeyTermsDlg.h"
#include "peloxmc/UICommand.h"
#include "KeyDialogFixture.h"

namespace {

using namespace keydialog;

class Recorder : public UICommand {
public:
    Recorder() : UICommand(nullptr) {}
    int handleEvent(int code, MWORD, MWTComponent*) override
    {
        codes.push_back(code);
        return 1;
    }
    std::vector<int> codes;
};

const char* const TEXT_SKIN =
    "IMAGE=none\nR_BGCOL=0,255,255,255\nR_FGCOL=0,0,0,0\nF_FONT=DejaVu Sans,0,12\n"
    "C_SCROLLPANE=mwt,ScrollPane,#none,0,0,1\nR_SCROLLPANE=4,4,172,96\nSCROLLPANE_ARGS=none,none,n,LABEL\n"
    "C_LABEL=mwt,Label,#none,0,0,1\nR_LABEL=0,0,-1,-1\nPRESHOW=SCROLLPANE\nT_LABEL_TEXT=Read me first\n";

class MKeyHelpDlgTest : public KeyDialogFixture {
protected:
    std::string dialogSkin() override
    {
        return "C_HELP_DLG=com.tarnwell.peloxmc,MKeyHelpDlg,keytext,0,0,3\nR_HELP_DLG=0,0,180,110\n"
               "C_TERMS_DLG=com.tarnwell.peloxmc,MKeyTermsDlg,keytext,0,0,3\nR_TERMS_DLG=0,0,180,110\n"
               "MB_CLOSE=Close\nMB_IAGREE=Agree\nMB_EXIT=Exit\n";
    }
    void writeDialogSkins() override { root.write("app/skins/test/keytext.prop", TEXT_SKIN); }
    static std::u16string shownText(MKeyHelpDlg* dlg)
    {
        ScrollPane* pane = dynamic_cast<ScrollPane*>(dlg->getScrollPane());
        Label* label = pane ? dynamic_cast<Label*>(pane->content) : nullptr;
        return label && label->lineCount() > 0 ? std::u16string(label->lineAt(0).c_str()) : u"(none)";
    }

    Recorder recorder;
};

TEST_F(MKeyHelpDlgTest, HelpShowsItsTextAndTheLeftSoftKeyDismissesIt)
{
    MKeyHelpDlg* dlg = open<MKeyHelpDlg>(u"HELP_DLG", &recorder);
    ASSERT_NE(nullptr, dlg);
    EXPECT_EQ(u"Read me first", shownText(dlg));
    EXPECT_EQ(dlg->getScrollPane(), panel->focusOwner);
    EXPECT_TRUE(key()->getLeftSoftKey()->isVisible());
    EXPECT_FALSE(key()->getRightSoftKey()->isVisible()) << "help has no second key";
    pressKey(VK_RIGHT_SOFT);
    EXPECT_TRUE(recorder.codes.empty());
    pressKey(VK_LEFT_SOFT);
    EXPECT_EQ(std::vector<int>{3}, recorder.codes);
}

TEST_F(MKeyHelpDlgTest, TermsAreAgreedOnTheLeftAndTheProgramLeftOnTheRight)
{
    MKeyTermsDlg* dlg = open<MKeyTermsDlg>(u"TERMS_DLG", &recorder);
    ASSERT_NE(nullptr, dlg);
    EXPECT_EQ(u"Read me first", shownText(dlg));
    EXPECT_TRUE(key()->getLeftSoftKey()->isVisible());
    EXPECT_TRUE(key()->getRightSoftKey()->isVisible());
    pressKey(VK_RIGHT_SOFT);
    pressKey(VK_LEFT_SOFT);
    EXPECT_EQ((std::vector<int>{9, 4}), recorder.codes);
}

} // namespace
