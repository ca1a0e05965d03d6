// The pen help and terms dialogs over the pen panel, headless, made by the pen panel's class factory: the skin's
// text in the label of the scroll pane, the scroll pane's focus, the codes of OK, Cancel and a tap on the text (the
// help closes, the terms stay), a skin without the scroll pane, and the text on the screen.
#include "peloxmc/MPenHelpDlg.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mwt/Label.h"
#include "peloxmc/MPenHelpDlgLabel.h"
#include "peloxmc/MPenTermsDlg.h"
#include "peloxmc/MPenTermsDlgLabel.h"
#include "peloxmc/PenDialogFixture.h"
#include "peloxmc/UICommand.h"

namespace {

constexpr uint32_t YELLOW = 0xFFFF00;

// Closes the dialog through the panel on every code but 9 (which would end the program), and keeps the codes.
class RecordingCommand : public UICommand {
public:
    explicit RecordingCommand(CommandPanel* panel) : UICommand(panel) {}
    int handleEvent(int code, MWORD, MWTComponent* dialog) override
    {
        codes.push_back(code);
        if (code != EVENT_EXIT)
            panel->closeDlg(dialog, true);
        return 1;
    }
    std::vector<int> codes;
};

const char* const PEN_SKIN = "C_HELP_DLG=com.tarnwell.peloxmc,MPenHelpDlg,help,0,0,3\nR_HELP_DLG=10,10,180,140\n"
                             "C_TERMS_DLG=com.tarnwell.peloxmc,MPenTermsDlg,terms,0,0,3\nR_TERMS_DLG=10,10,180,140\n"
                             "C_BARE_HELP=com.tarnwell.peloxmc,MPenHelpDlg,barehelp,0,0,3\n"
                             "R_BARE_HELP=10,10,180,140\n";

// Yellow, with the text in a scroll pane over the top and the buttons below it.
std::string textSkin(const char* labelClass, const char* text)
{
    return std::string("IMAGE=gallery\nR_BGCOL=0,255,255,0\nR_FGCOL=0,0,0,0\nF_FONT=DejaVu Sans,0,12\n"
                       "R_TILE0=32,0,8,8\n"
                       "C_SCROLLPANE=mwt,ScrollPane,#none,0,0,1\nR_SCROLLPANE=4,4,172,96\n"
                       "SCROLLPANE_ARGS=none,none,n,LABEL\n"
                       "C_LABEL=com.tarnwell.peloxmc,") +
           labelClass +
           ",#none,0,0,1\nR_LABEL=0,0,-1,-1\n"
           "C_BTN_OK=mwt,Button,#none,0,0,1\nR_BTN_OK=10,110,60,20\nR_BTN_OK_TILE0=0,0,8,8\n"
           "C_BTN_CANCEL=mwt,Button,#none,0,0,1\nR_BTN_CANCEL=100,110,60,20\nR_BTN_CANCEL_TILE0=8,0,8,8\n"
           "T_LABEL_TEXT=" +
           text + "\nPRESHOW=SCROLLPANE,BTN_OK,BTN_CANCEL\n";
}

class MPenHelpDlgTest : public PenDialogFixture {
protected:
    void SetUp() override
    {
        PenDialogFixture::SetUp();
        extendSkin(PEN_SKIN);
        root.write("app/skins/test/help.prop", textSkin("MPenHelpDlgLabel", "Tap the map\\nto centre it"));
        root.write("app/skins/test/terms.prop", textSkin("MPenTermsDlgLabel", "Use at your own risk"));
        root.write("app/skins/test/barehelp.prop",
                   "IMAGE=gallery\nR_TILE0=32,0,8,8\nC_BTN_OK=mwt,Button,#none,0,0,1\nR_BTN_OK=10,110,60,20\n"
                   "R_BTN_OK_TILE0=0,0,8,8\nT_LABEL_TEXT=None\nPRESHOW=BTN_OK\n");
        openPanel();
        command = std::make_unique<RecordingCommand>(pen());
    }

    MPenHelpDlg* open(const char16_t* id)
    {
        panel->lock();
        MPenHelpDlg* dlg = dynamic_cast<MPenHelpDlg*>(pen()->createDlg(command.get(), String(id)));
        panel->unlock();
        show();
        return dlg;
    }
    std::vector<std::u16string> lines(Label* label)
    {
        std::vector<std::u16string> out;
        for (int i = 0; label && i < label->lineCount(); ++i)
            out.push_back(label->lineAt(i).c_str());
        return out;
    }

    std::unique_ptr<RecordingCommand> command;
};

// Both dialogs put the skin's text into the label of their scroll pane, which the label knows them by, and give the
// scroll pane the focus.
TEST_F(MPenHelpDlgTest, TheSkinsTextFillsTheLabelOfTheScrollPane)
{
    MPenHelpDlg* help = open(u"HELP_DLG");
    ASSERT_NE(nullptr, help);
    ASSERT_NE(nullptr, help->scrollPane);
    auto* helpLabel = dynamic_cast<MPenHelpDlgLabel*>(help->label);
    ASSERT_NE(nullptr, helpLabel);
    EXPECT_EQ(help, helpLabel->dialog);
    EXPECT_EQ((std::vector<std::u16string>{u"Tap the map", u"to centre it"}), lines(help->label));
    EXPECT_EQ(help->scrollPane, panel->focusOwner);
    tapMiddle(help->okButton);

    auto* terms = dynamic_cast<MPenTermsDlg*>(open(u"TERMS_DLG"));
    ASSERT_NE(nullptr, terms);
    auto* termsLabel = dynamic_cast<MPenTermsDlgLabel*>(terms->label);
    ASSERT_NE(nullptr, termsLabel);
    EXPECT_EQ(terms, termsLabel->dialog);
    EXPECT_EQ((std::vector<std::u16string>{u"Use at your own risk"}), lines(terms->label));
    EXPECT_EQ(terms->scrollPane, panel->focusOwner);
    tapMiddle(terms->okButton);
}

struct AnswerRow {
    const char* name;
    const char16_t* id;
    // Where the tap goes: a button's name, or null for the text.
    const char16_t* button;
    // The codes reported; none leaves the dialog open.
    std::vector<int> codes;
};

class MPenHelpDlgAnswers : public MPenHelpDlgTest, public ::testing::WithParamInterface<AnswerRow> {};

TEST_P(MPenHelpDlgAnswers, EachTapReportsItsCode)
{
    const AnswerRow& row = GetParam();
    MPenHelpDlg* dlg = open(row.id);
    ASSERT_NE(nullptr, dlg);
    if (row.button)
        tapMiddle(dlg->findChild(String(row.button)));
    else
        tap(dlg->label, 4, 4);
    EXPECT_EQ(row.codes, command->codes);
    // Only code 5 and 4 close here; the command of code 9 ends the program instead.
    const bool closes = !row.codes.empty() && row.codes[0] != UICommand::EVENT_EXIT;
    EXPECT_EQ(closes ? nullptr : dlg, pen()->getTopDlg());
    if (pen()->getTopDlg())
        tapMiddle(dlg->okButton);
}

INSTANTIATE_TEST_SUITE_P(
    Taps, MPenHelpDlgAnswers,
    ::testing::Values(AnswerRow{"HelpOk", u"HELP_DLG", u"BTN_OK", {UICommand::EVENT_POSITIVE}},
                      AnswerRow{"HelpText", u"HELP_DLG", nullptr, {UICommand::EVENT_NEGATIVE}},
                      AnswerRow{"TermsOk", u"TERMS_DLG", u"BTN_OK", {UICommand::EVENT_POSITIVE}},
                      AnswerRow{"TermsCancelLeavesTheProgram", u"TERMS_DLG", u"BTN_CANCEL", {UICommand::EVENT_EXIT}},
                      AnswerRow{"TermsTextDoesNothing", u"TERMS_DLG", nullptr, {}}),
    [](const ::testing::TestParamInfo<AnswerRow>& info) { return std::string(info.param.name); });

// Without a scroll pane the help opens with neither pane nor label, and OK closes it.
TEST_F(MPenHelpDlgTest, AHelpWithoutScrollPaneStillOpensAndCloses)
{
    MPenHelpDlg* dlg = open(u"BARE_HELP");
    ASSERT_NE(nullptr, dlg);
    EXPECT_EQ(nullptr, dlg->scrollPane);
    EXPECT_EQ(nullptr, dlg->findChild(String(u"SCROLLPANE"))) << "looked up, not made";
    EXPECT_EQ(nullptr, dlg->label);
    tapMiddle(dlg->okButton);
    EXPECT_EQ(std::vector<int>{UICommand::EVENT_POSITIVE}, command->codes);
    EXPECT_EQ(nullptr, pen()->getTopDlg());
}

// On the screen the help shows its two lines of text in the pane over its surface.
TEST_F(MPenHelpDlgTest, TheHelpTextShowsInThePane)
{
    MPenHelpDlg* help = open(u"HELP_DLG");
    ASSERT_NE(nullptr, help);
    show();
    auto dark = [this](int left, int top, int width, int height) {
        int n = 0;
        for (int y = top; y < top + height; ++y)
            for (int x = left; x < left + width; ++x) {
                const uint32_t c = colourAt(x, y);
                n += (c >> 16 & 0xFF) < 0x60 && (c >> 8 & 0xFF) < 0x60 && (c & 0xFF) < 0x60;
            }
        return n;
    };
    const int lineHeight = help->label->bounds.height / 2;
    // The pane lies at (4, 4) of the dialog at (10, 10).
    EXPECT_GT(dark(14, 14, 150, lineHeight), 20) << "the first line";
    EXPECT_GT(dark(14, 14 + lineHeight, 150, lineHeight), 20) << "the second line";
    EXPECT_EQ(YELLOW, colourAt(14 + 160, 14 + 80)) << "the dialog's surface below the text";
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_HELP_PNG", root.file("help.png")));
    tapMiddle(help->okButton);
}

} // namespace
