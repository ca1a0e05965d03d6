// The tracking account dialog over the pen panel, headless, made by the client's class factory: the account typed
// and kept in "zund.txt" (three keys, readable by the user only, the password never logged), shown again at the
// next opening with the password masked; the keys and buttons that keep or drop what was typed; an unreadable and
// an unwritable file; a password field that cannot mask.
#include "peloxmc/SettingZundDlg.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "mawt/NativeTextField.h"
#include "mbase/FileInputStream.h"
#include "mbase/Properties.h"
#include "mwt/AWTPeer.h"
#include "mwt/TextField.h"
#include "peloxmc/PenDialogFixture.h"
#include "peloxmc/UICommand.h"
#include "platform/ui/Messages.h"

namespace {

// Closes the dialog through the panel and keeps the codes it was given.
class ClosingCommand : public UICommand {
public:
    explicit ClosingCommand(CommandPanel* panel) : UICommand(panel) {}
    int handleEvent(int code, MWORD, MWTComponent* dialog) override
    {
        codes.push_back(code);
        panel->closeDlg(dialog, true);
        return 1;
    }
    std::vector<int> codes;
};

const char* const PEN_SKIN = "C_ZUND_DLG=com.tarnwell.peloxmc,SettingZundDlg,zund,0,0,3\nR_ZUND_DLG=0,0,200,150\n";

// The identity and period drawn, the password in the system's edit control (or drawn too).
std::string zundSkin(bool nativePassword)
{
    std::string s = "IMAGE=gallery\nR_BGCOL=0,255,255,255\nR_FGCOL=0,0,0,0\nF_FONT=DejaVu Sans,0,12\n"
                    "C_INP_IMEI=mwt,TextField,#none,0,0,1\nR_INP_IMEI=10,10,160,20\n"
                    "C_INP_PERIODE=mwt,TextField,#none,0,0,1\nR_INP_PERIODE=10,70,160,20\n"
                    "C_BTN_OK=mwt,Button,#none,0,0,1\nR_BTN_OK=10,110,60,20\n"
                    "C_BTN_CANCEL=mwt,Button,#none,0,0,1\nR_BTN_CANCEL=100,110,60,20\n"
                    "PRESHOW=INP_IMEI,INP_PASSWD,INP_PERIODE,BTN_OK,BTN_CANCEL\n";
    if (nativePassword)
        s += "C_INP_PASSWD=mwt,AWTPeer,#none,0,0,1\nR_INP_PASSWD=10,40,160,20\nINP_PASSWD_ARGS=TextField\n";
    else
        s += "C_INP_PASSWD=mwt,TextField,#none,0,0,1\nR_INP_PASSWD=10,40,160,20\n";
    return s;
}

class SettingZundDlgTest : public PenDialogFixture {
protected:
    void start(bool nativePassword = true)
    {
        extendSkin(PEN_SKIN);
        root.write("app/skins/test/zund.prop", zundSkin(nativePassword));
        openPanel();
        command = std::make_unique<ClosingCommand>(pen());
    }
    SettingZundDlg* open()
    {
        panel->lock();
        SettingZundDlg* dlg = dynamic_cast<SettingZundDlg*>(pen()->createDlg(command.get(), String(u"ZUND_DLG")));
        panel->unlock();
        show();
        return dlg;
    }
    // Types lower-case letters, digits and blanks into whatever has the focus.
    void type(const char* text)
    {
        for (const char* c = text; *c; ++c)
            pressKey(*c >= 'a' && *c <= 'z' ? *c - 'a' + 'A' : *c);
    }
    // Gives the field the focus by a tap: on its window for the system's edit control.
    void focus(MWTComponent* field)
    {
        AWTPeer* peer = dynamic_cast<AWTPeer*>(field);
        if (!peer || !peer->control) {
            tapMiddle(field);
            return;
        }
        plat::GdiRect r;
        plat::getWindowRect(peer->control->getWindowHandle(), r);
        plat::injectStylus(plat::InputEvent::STYLUS_DOWN, r.left + 3, r.top + 3);
        plat::injectStylus(plat::InputEvent::STYLUS_UP, r.left + 3, r.top + 3);
        pump();
    }
    // Replaces the field's text by typing.
    void retype(MWTComponent* field, const char* text)
    {
        focus(field);
        panel->lock();
        if (AWTPeer* peer = dynamic_cast<AWTPeer*>(field))
            peer->setText(String());
        else
            static_cast<TextField*>(field)->setText(String());
        panel->unlock();
        pump();
        type(text);
    }
    static std::u16string textOf(MWTComponent* field)
    {
        if (AWTPeer* peer = dynamic_cast<AWTPeer*>(field))
            return peer->getText().c_str();
        return static_cast<TextField*>(field)->getText().c_str();
    }
    // The file's entries as the client reads them back.
    std::map<std::u16string, std::u16string> stored()
    {
        std::map<std::u16string, std::u16string> out;
        Exception* err = nullptr;
        FileInputStream in(String(u"\\user\\zund.txt"), err);
        Properties table;
        if (!err)
            table.load(&in, err);
        EXPECT_EQ(nullptr, err);
        delete err;
        for (const char16_t* key : {u"imei", u"passwd", u"periode", u"other"})
            if (const String* value = table.getProperty(String(key)))
                out[key] = value->c_str();
        return out;
    }
    unsigned mode(const std::string& name)
    {
        struct stat st {};
        EXPECT_EQ(0, stat(root.file(name).c_str(), &st));
        return st.st_mode & 0777;
    }

    std::unique_ptr<ClosingCommand> command;
};

// Typed and kept with OK: exactly the three keys (an old extra key goes), the blank period stored empty, the file
// readable by the user only although the old one was not; at the next opening the fields show what was kept, the
// password masked by the edit control and focused. The password is in no log line.
TEST_F(SettingZundDlgTest, TheAccountIsKeptForTheUserOnlyAndShownAgainMasked)
{
    root.write("user/zund.txt", "imei=old\nother=x\n");
    ASSERT_EQ(0, chmod(root.file("user/zund.txt").c_str(), 0644));
    start();
    SettingZundDlg* dlg = open();
    ASSERT_NE(nullptr, dlg);
    ASSERT_NE(nullptr, dlg->passwordField);
    EXPECT_TRUE(dlg->passwordMasked);
    EXPECT_EQ(u"old", textOf(dlg->imeiField));
    retype(dlg->imeiField, "356938035643809");
    retype(dlg->passwordField, "secret pw7");
    retype(dlg->periodField, "  ");
    tapMiddle(dlg->findChild(String(u"BTN_OK")));
    EXPECT_EQ(std::vector<int>{UICommand::EVENT_NEGATIVE}, command->codes);
    EXPECT_EQ(nullptr, pen()->getTopDlg());

    const std::map<std::u16string, std::u16string> expected{
        {u"imei", u"356938035643809"}, {u"passwd", u"secret pw7"}, {u"periode", u""}};
    EXPECT_EQ(expected, stored());
    EXPECT_EQ(0600u, mode("user/zund.txt"));
    EXPECT_TRUE(root.read("user/zund.txt.tmp").empty());

    SettingZundDlg* again = open();
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(u"356938035643809", textOf(again->imeiField));
    EXPECT_EQ(u"secret pw7", textOf(again->passwordField));
    EXPECT_EQ(u"", textOf(again->periodField));
    AWTPeer* peer = dynamic_cast<AWTPeer*>(again->passwordField);
    ASSERT_NE(nullptr, peer);
    NativeTextField* edit = dynamic_cast<NativeTextField*>(peer->control);
    ASSERT_NE(nullptr, edit);
    EXPECT_EQ(SettingZundDlg::PASSWORD_MASK, edit->getEchoChar());
    EXPECT_EQ(SettingZundDlg::PASSWORD_MASK,
              static_cast<MCHAR>(plat::sendMessage(edit->getWindowHandle(), plat::EDIT_GETPASSWORDCHAR, 0, 0)));
    EXPECT_EQ(again->passwordField, panel->focusOwner);
    pressKey(plat::KEY_ESCAPE);
    EXPECT_EQ(std::string::npos, logText().find("secret pw7")) << logText();
}

// The keys and buttons: Enter, the left soft key and OK keep what was typed; Escape, the right soft key and Cancel
// leave the file as it was. Each closes the dialog and tells its command 5.
TEST_F(SettingZundDlgTest, EnterLeftSoftKeyAndOkKeepEscapeRightSoftKeyAndCancelDrop)
{
    struct Row {
        const char* name;
        int key;
        const char16_t* button;
        bool kept;
    };
    const Row rows[] = {
        {"enter", plat::KEY_RETURN, nullptr, true},   {"soft left", 164, nullptr, true},
        {"ok", 0, u"BTN_OK", true},                  {"escape", plat::KEY_ESCAPE, nullptr, false},
        {"soft right", 165, nullptr, false},          {"cancel", 0, u"BTN_CANCEL", false},
    };
    start();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        root.write("user/zund.txt", "imei=before\npasswd=p\nperiode=5\n");
        command->codes.clear();
        SettingZundDlg* dlg = open();
        ASSERT_NE(nullptr, dlg);
        retype(dlg->imeiField, "after");
        // A drawn field types the soft keys' codes as characters: the keys go to the dialog itself.
        panel->lock();
        dlg->requestFocus();
        panel->unlock();
        if (row.button)
            tapMiddle(dlg->findChild(String(row.button)));
        else
            pressKey(row.key);
        EXPECT_EQ(std::vector<int>{UICommand::EVENT_NEGATIVE}, command->codes);
        EXPECT_EQ(nullptr, pen()->getTopDlg());
        EXPECT_EQ(row.kept ? u"after" : u"before", stored()[u"imei"]);
    }
}

// A missing file leaves the fields empty and is logged; a file that cannot be written is logged, and the dialog
// closes all the same.
TEST_F(SettingZundDlgTest, AMissingOrUnwritableFileIsLoggedAndTheDialogStillCloses)
{
    start();
    SettingZundDlg* dlg = open();
    ASSERT_NE(nullptr, dlg);
    for (MWTComponent* field : {dlg->imeiField, dlg->passwordField, dlg->periodField})
        EXPECT_EQ(u"", textOf(field));
    EXPECT_NE(std::string::npos, logText().find("HelperZundSetting::load(): error loading file zund.txt: "));

    retype(dlg->passwordField, "hidden9");
    // A folder in the file's place cannot be replaced by the file.
    root.write("user/zund.txt/.keep", "");
    tapMiddle(dlg->findChild(String(u"BTN_OK")));
    EXPECT_EQ(std::vector<int>{UICommand::EVENT_NEGATIVE}, command->codes);
    EXPECT_EQ(nullptr, pen()->getTopDlg());
    EXPECT_NE(std::string::npos, logText().find("HelperZundSetting::save(): error writing file zund.txt: "));
    EXPECT_EQ(std::string::npos, logText().find("hidden9"));
}

// A drawn password field cannot mask: it shows nothing, and left empty it keeps the stored password; what is typed
// into it replaces the password.
TEST_F(SettingZundDlgTest, APasswordFieldThatCannotMaskShowsNothingAndKeepsThePassword)
{
    root.write("user/zund.txt", "imei=1\npasswd=stored\nperiode=5\n");
    start(false);
    SettingZundDlg* dlg = open();
    ASSERT_NE(nullptr, dlg);
    EXPECT_FALSE(dlg->passwordMasked);
    EXPECT_EQ(u"", textOf(dlg->passwordField));
    EXPECT_NE(std::string::npos, logText().find("SettingZundDlg: the password field cannot hide its text"));
    pressKey(plat::KEY_RETURN);
    EXPECT_EQ(u"stored", stored()[u"passwd"]);

    dlg = open();
    retype(dlg->passwordField, "new1");
    pressKey(plat::KEY_RETURN);
    EXPECT_EQ(u"new1", stored()[u"passwd"]);
}

} // namespace
