// The pen send dialogs (telephone number and e-mail address) over the pen panel, headless, both made by the pen
// panel's class factory: the send button off until the recipient has two characters, Enter, the send button,
// Escape and Cancel with the codes and the recipient they report, the typed recipient kept for the next opening,
// and the button's state on the screen.
#include "peloxmc/MPenSendDlg.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mwt/TextField.h"
#include "peloxmc/MPenSendEmailDlg.h"
#include "peloxmc/PenDialogFixture.h"
#include "peloxmc/UICommand.h"

namespace {

constexpr uint32_t GREEN = 0x00A000, RED = 0xFF0000;

// Closes the dialog through the panel as the send commands do, and keeps the codes and recipients it was given.
class RecordingCommand : public UICommand {
public:
    explicit RecordingCommand(CommandPanel* panel) : UICommand(panel) {}
    int handleEvent(int code, MWORD value, MWTComponent* dialog) override
    {
        codes.push_back(code);
        const MCHAR* typed = reinterpret_cast<const MCHAR*>(value);
        recipients.push_back(typed ? typed : u"(none)");
        panel->closeDlg(dialog, true);
        return 1;
    }
    std::vector<int> codes;
    std::vector<std::u16string> recipients;
};

const char* const PEN_SKIN = "C_SEND_DLG=com.tarnwell.peloxmc,MPenSendDlg,send,0,0,3\nR_SEND_DLG=10,10,180,100\n"
                             "C_SEND_EMAIL_DLG=com.tarnwell.peloxmc,MPenSendEmailDlg,send,0,0,3\n"
                             "R_SEND_EMAIL_DLG=10,10,180,100\n";

// The recipient's field, the send button green while on and red while off, and Cancel.
const char* const SEND_SKIN =
    "IMAGE=gallery\nR_BGCOL=0,255,255,255\nR_FGCOL=0,0,0,0\nF_FONT=DejaVu Sans,0,12\nR_TILE0=40,0,8,8\n"
    "C_INP_CITY=mwt,TextField,#none,0,0,1\nR_INP_CITY=10,10,160,20\n"
    "C_BTN_SEND=mwt,Button,#none,0,0,1\nR_BTN_SEND=10,60,60,20\nR_BTN_SEND_TILE0=0,0,8,8\nR_BTN_SEND_TILE4=8,0,8,8\n"
    "C_BTN_CANCEL=mwt,Button,#none,0,0,1\nR_BTN_CANCEL=100,60,60,20\n"
    "PRESHOW=INP_CITY,BTN_SEND,BTN_CANCEL\n";

struct DialogRow {
    const char* name;
    const char16_t* id;
    // Whether the skin's class for the id is the e-mail dialog.
    bool email;
};

class MPenSendDlgTest : public PenDialogFixture, public ::testing::WithParamInterface<DialogRow> {
protected:
    void SetUp() override
    {
        PenDialogFixture::SetUp();
        extendSkin(PEN_SKIN);
        root.write("app/skins/test/send.prop", SEND_SKIN);
        openPanel();
        command = std::make_unique<RecordingCommand>(pen());
    }

    // The dialog of the row's id, opened as the panel opens it for a route's sending.
    MPenSendDlg* open()
    {
        panel->lock();
        MPenSendDlg* dlg = dynamic_cast<MPenSendDlg*>(pen()->createDlg(command.get(), String(GetParam().id)));
        panel->unlock();
        show();
        return dlg;
    }
    void type(const char* text)
    {
        for (const char* c = text; *c; ++c)
            pressKey(*c >= 'a' && *c <= 'z' ? *c - 'a' + 'A' : *c);
    }
    bool sendOn(MPenSendDlg* dlg) { return dlg->sendButton && !dlg->sendButton->isDisabled(); }

    std::unique_ptr<RecordingCommand> command;
};

// Typed into the field: one character leaves the button off, and neither it nor Enter sends; the second character
// turns it on at its key's release, and Enter then sends the recipient (code 4).
TEST_P(MPenSendDlgTest, TheSecondCharacterTurnsTheButtonOnAndEnterSends)
{
    MPenSendDlg* dlg = open();
    ASSERT_NE(nullptr, dlg);
    EXPECT_EQ(GetParam().email, dynamic_cast<MPenSendEmailDlg*>(dlg) != nullptr);
    ASSERT_NE(nullptr, dlg->recipient);
    EXPECT_EQ(dlg->recipient, panel->focusOwner) << "the field has the focus";
    EXPECT_FALSE(sendOn(dlg));
    type("5");
    EXPECT_FALSE(sendOn(dlg)) << "one character";
    pressKey(plat::KEY_RETURN);
    tapMiddle(dlg->sendButton);
    EXPECT_TRUE(command->codes.empty()) << "neither Enter nor the button sends one character";
    ASSERT_EQ(dlg, pen()->getTopDlg());
    // Back in the field, the second character.
    tapMiddle(dlg->recipient);
    type("5");
    EXPECT_TRUE(sendOn(dlg));
    pressKey(plat::KEY_RETURN);
    EXPECT_EQ(std::vector<int>{UICommand::EVENT_POSITIVE}, command->codes);
    EXPECT_EQ(std::vector<std::u16string>{u"55"}, command->recipients);
    EXPECT_EQ(nullptr, pen()->getTopDlg());
}

// The answers: the send button (while on) sends the recipient, Cancel and Escape close with code 5 and none.
TEST_P(MPenSendDlgTest, TheButtonSendsCancelAndEscapeClose)
{
    struct Answer {
        const char* name;
        const char16_t* button;
        int key;
        int code;
        std::u16string recipient;
    };
    const Answer answers[] = {
        {"send", u"BTN_SEND", 0, UICommand::EVENT_POSITIVE, u"555"},
        {"cancel", u"BTN_CANCEL", 0, UICommand::EVENT_NEGATIVE, u"(none)"},
        {"escape", nullptr, plat::KEY_ESCAPE, UICommand::EVENT_NEGATIVE, u"(none)"},
    };
    for (const Answer& a : answers) {
        SCOPED_TRACE(a.name);
        command->codes.clear();
        command->recipients.clear();
        MPenSendDlg* dlg = open();
        ASSERT_NE(nullptr, dlg);
        panel->lock();
        dlg->recipient->setText(String());
        panel->unlock();
        type("555");
        if (a.button)
            tapMiddle(dlg->findChild(String(a.button)));
        else
            pressKey(a.key);
        EXPECT_EQ(std::vector<int>{a.code}, command->codes);
        EXPECT_EQ(std::vector<std::u16string>{a.recipient}, command->recipients);
        EXPECT_EQ(nullptr, pen()->getTopDlg());
    }
}

// The panel keeps the dialog with its recipient; at the next opening the button follows what the field holds, and
// on the screen it shows its state.
TEST_P(MPenSendDlgTest, TheRecipientStaysForTheNextOpeningWithTheButtonOn)
{
    MPenSendDlg* dlg = open();
    ASSERT_NE(nullptr, dlg);
    MWTComponent* button = dlg->sendButton;
    ASSERT_NE(nullptr, button);
    const int x = 10 + button->bounds.x + 4, y = 10 + button->bounds.y + 4;
    EXPECT_EQ(RED, colourAt(x, y)) << "off";
    type("12");
    pressKey(plat::KEY_ESCAPE);
    ASSERT_EQ(nullptr, pen()->getTopDlg());
    EXPECT_EQ(dlg, open()) << "the same dialog again";
    EXPECT_EQ(u"12", std::u16string(dlg->recipient->getText().c_str()));
    EXPECT_TRUE(sendOn(dlg));
    show();
    EXPECT_EQ(GREEN, colourAt(x, y)) << "on";
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_SEND_PNG", root.file("send.png")));
    pressKey(plat::KEY_ESCAPE);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, MPenSendDlgTest,
                         ::testing::Values(DialogRow{"Sms", u"SEND_DLG", false},
                                           DialogRow{"Email", u"SEND_EMAIL_DLG", true}),
                         [](const ::testing::TestParamInfo<DialogRow>& info) { return std::string(info.param.name); });

} // namespace
