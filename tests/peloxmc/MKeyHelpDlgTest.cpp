// test-labels: threads
// The keypad's help, terms and information dialogs headless in the keypad panel: the skin's text in the scroll pane,
// which takes the focus, and the soft keys' answers to the command (help dismissed with code 3; terms agreed with 4,
// the program left with 9); the information page of a kind other than "0" hides the soft keys, and any key closes it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mwt/Label.h"
#include "mwt/ScrollPane.h"
#include "peloxmc/MKeyHelpDlg.h"
#include "peloxmc/MKeyInfoDlg.h"
#include "peloxmc/MKeyTermsDlg.h"
#include "peloxmc/DialogFaces.h"
#include "peloxmc/UICommand.h"
#include "KeyDialogFixture.h"

namespace {

using namespace keydialog;

// Both the help and the terms dialog load this skin. SCROLLPANE_ARGS names LABEL as its last
// argument, so the text sits inside the pane and not directly in the dialog; shownText therefore
// reaches it through the pane's content.
const char* const TEXT_SKIN =
    "IMAGE=none\nR_BGCOL=0,255,255,255\nR_FGCOL=0,0,0,0\nF_FONT=DejaVu Sans,0,12\n"
    "C_SCROLLPANE=mwt,ScrollPane,#none,0,0,1\nR_SCROLLPANE=4,4,172,96\nSCROLLPANE_ARGS=none,none,n,LABEL\n"
    "C_LABEL=mwt,Label,#none,0,0,1\nR_LABEL=0,0,-1,-1\nPRESHOW=SCROLLPANE\nT_LABEL_TEXT=Read me first\n";

class MKeyHelpDlgTest : public KeyDialogFixture {
protected:
    // Help and terms name the same skin, keytext, while the information dialog has its own,
    // keyinfo. The MB_ texts at the end are the words the tests expect on the soft keys.
    std::string dialogSkin() override
    {
        return "C_HELP_DLG=com.tarnwell.peloxmc,MKeyHelpDlg,keytext,0,0,3\nR_HELP_DLG=0,0,180,110\n"
               "C_TERMS_DLG=com.tarnwell.peloxmc,MKeyTermsDlg,keytext,0,0,3\nR_TERMS_DLG=0,0,180,110\n"
               "C_INFO_DLG=com.tarnwell.peloxmc,MKeyInfoDlg,keyinfo,0,0,3\nR_INFO_DLG=0,0,180,110\n"
               "MB_CLOSE=Close\nMB_IAGREE=Agree\nMB_EXIT=Exit\n";
    }
    void writeDialogSkins() override
    {
        root.write("app/skins/test/keytext.prop", TEXT_SKIN);
        root.write("app/skins/test/keyinfo.prop",
                   "IMAGE=none\nR_BGCOL=0,255,255,255\nR_FGCOL=0,0,0,0\nF_FONT=DejaVu Sans,0,12\n"
                   "C_LBL_MSG=mwt,Label,#none,0,0,1\nR_LBL_MSG=4,4,170,16\nT_ABOUT_1=Map data\nT_ABOUT_0=Ostrel\n");
    }
    MKeyInfoDlg* openInfo(const char16_t* kind)
    {
        // The kind has to reach the dialog between its creation and show(), because it decides
        // which text the page carries. Creation and handing over happen under one hold of the
        // panel's lock. A dialog of another class comes back as null, which the test asserts on.
        String page(kind);
        panel->lock();
        MWTComponent* dlg = key()->createDlg(&recorder, String(u"INFO_DLG"));
        DialogFaces::setContent(dlg, &page);
        panel->unlock();
        show();
        opened.push_back(dlg);
        return dynamic_cast<MKeyInfoDlg*>(dlg);
    }
    static std::u16string message(MCDialog* dlg)
    {
        // A missing child, a child that is no label and a label without lines all give "(none)",
        // so that a broken skin fails the comparison instead of crashing the test. Just the first
        // line is compared.
        Label* label = dynamic_cast<Label*>(dlg->findChild(String(u"LBL_MSG")));
        return label && label->lineCount() > 0 ? std::u16string(label->lineAt(0).c_str()) : u"(none)";
    }
    static std::u16string shownText(MKeyHelpDlg* dlg)
    {
        ScrollPane* pane = dynamic_cast<ScrollPane*>(dlg->getScrollPane());
        Label* label = pane ? dynamic_cast<Label*>(pane->content) : nullptr;
        return label && label->lineCount() > 0 ? std::u16string(label->lineAt(0).c_str()) : u"(none)";
    }

    // Both soft keys show, as on the map.
    void setSoftKeysShown()
    {
        panel->lock();
        key()->setSoftKeys(MKeyPanel::SOFT_MENU, MKeyPanel::SOFT_INFO);
        panel->unlock();
    }

    DialogCommand recorder;
};

TEST_F(MKeyHelpDlgTest, HelpShowsItsTextAndTheLeftSoftKeyDismissesIt)
{
    MKeyHelpDlg* dlg = open<MKeyHelpDlg>(u"HELP_DLG", &recorder);
    ASSERT_NE(nullptr, dlg);
    EXPECT_EQ(u"Read me first", shownText(dlg));
    EXPECT_EQ(dlg->getScrollPane(), panel->focusOwner);
    EXPECT_EQ(u"Close", leftText());
    EXPECT_EQ(u"(hidden)", rightText()) << "help has no second key";
    // The hidden right key is pressed first: it must add no code and must leave the dialog open,
    // or the left key after it would have nothing to dismiss.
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
    EXPECT_EQ(u"Agree", leftText());
    EXPECT_EQ(u"Exit", rightText());
    // The recorder just notes the codes, so the dialog still answers the second key and one
    // opening covers both. The order of the presses gives the order of the codes, 9 and then 4.
    pressKey(VK_RIGHT_SOFT);
    pressKey(VK_LEFT_SOFT);
    EXPECT_EQ((std::vector<int>{9, 4}), recorder.codes);
}

// The kind is the content handed to the dialog; the text and softKeys are what is expected of it.
// Kind "0" takes T_ABOUT_0, "Ostrel", and keeps both keys; kind "1" takes T_ABOUT_1, "Map data",
// and hides both.
struct InfoRow {
    const char* name;
    const char16_t* kind;
    const char16_t* text;
    bool softKeys;
};

class MKeyInfoDlgTest : public MKeyHelpDlgTest, public ::testing::WithParamInterface<InfoRow> {};

TEST_P(MKeyInfoDlgTest, ThePageOfItsKindClosesOnAnyKey)
{
    const InfoRow& row = GetParam();
    // The keys are shown before the dialog opens, so that hidden keys afterwards are the dialog's
    // doing and not the state they started in.
    setSoftKeysShown();
    MKeyInfoDlg* dlg = openInfo(row.kind);
    ASSERT_NE(nullptr, dlg);
    EXPECT_EQ(std::u16string(row.text), message(dlg));
    EXPECT_EQ(row.softKeys, key()->getLeftSoftKey()->isVisible());
    EXPECT_EQ(row.softKeys, key()->getRightSoftKey()->isVisible());
    // The down arrow stands for any key: it is neither soft key, yet it closes the page with code
    // 5, also where the soft keys are hidden.
    pressKey(VK_DOWN);
    EXPECT_EQ(std::vector<int>{5}, recorder.codes);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MKeyInfoDlgTest,
                         ::testing::Values(InfoRow{"Plain", u"0", u"Ostrel", true},
                                           InfoRow{"Other", u"1", u"Map data", false}),
                         [](const ::testing::TestParamInfo<InfoRow>& info) { return info.param.name; });

} // namespace
