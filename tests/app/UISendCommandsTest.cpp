// The send dialogs' commands: a positive answer hands the typed number or addresses and the route's texts to the
// phone services, whose messages reach the emulated phone's outbox and whose boxes belong to the main window;
// other answers only close the dialog, and code 9 of the e-mail dialog ends the program (recorded).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/RouteSender.h"
#include "app/UISendEmail.h"
#include "app/UISendSMS.h"
#include "peloxmc/CommandPanelFixture.h"
#include "platform/os/ProcessExit.h"
#include "platform/phone/Outbox.h"
#include "platform/ui/SystemMessageBox.h"
#include "support/OutboxFiles.h"

namespace {

// The send dialogs are widgets of the main window's panel.
class DialogPanel : public commandtest::RecordingPanel {
public:
    using RecordingPanel::RecordingPanel;
    MWTComponent* showMsgBox(UICommand*, const String& key, const String*) override
    {
        TestLabel* dialog = new TestLabel;
        String skin(u"side");
        root->lock();
        dialog->initSkin(root->root, &skin);
        root->root->addChild(dialog, -1);
        root->unlock();
        shown.push_back(key.c_str());
        open.push_back(dialog);
        return dialog;
    }
};

class UISendCommandsTest : public CommandPanelFixture {
protected:
    void SetUp() override
    {
        CommandPanelFixture::SetUp();
        plat::OutboxScript::reset();
        plat::MessageBoxScript::reset();
        plat::setProcessExitsRecordedOnly(true);
        plat::clearRecordedProcessExits();
        RouteSender::setWebAddress(String(u"www.example.org"));
    }
    void TearDown() override
    {
        RouteSender::setWebAddress(String());
        plat::clearRecordedProcessExits();
        plat::setProcessExitsRecordedOnly(false);
        plat::MessageBoxScript::reset();
        plat::OutboxScript::reset();
        CommandPanelFixture::TearDown();
    }
};

TEST_F(UISendCommandsTest, APositiveAnswerSendsTheRouteToWhatTheUserTyped)
{
    struct Row {
        const char* name;
        bool mail;
        int code;
        const char16_t* typed;
        bool sent;
        bool exits;
    };
    const Row rows[] = {
        {"sms sent", false, 4, u"0123456789", true, false},
        {"sms cancelled", false, 5, u"0123456789", false, false},
        {"sms exit only closes", false, 9, u"0123456789", false, false},
        {"mail sent", true, 4, u"a@x.org", true, false},
        {"mail cancelled", true, 5, u"a@x.org", false, false},
        {"mail exit", true, 9, u"a@x.org", false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DialogPanel dialogs(panel);
        plat::clearRecordedProcessExits();
        plat::MessageBoxScript::reset();
        const size_t before = readOutbox(root.path(), row.mail ? "mail" : "sms").size();
        UICommand* command;
        if (row.mail) {
            UISendEmail* mail = new UISendEmail(&dialogs);
            mail->setTexts(new String(u"1. Start"), new String(u"Bremen"), new String(u"Hamburg"));
            command = mail;
        } else {
            UISendSMS* sms = new UISendSMS(&dialogs);
            sms->setTexts(new String(u"1. Start"), nullptr, new String(u"Hamburg"));
            command = sms;
        }
        MWTComponent* dialog = dialogs.showMsgBox(command, String(row.mail ? u"SEND_EMAIL_DLG" : u"SEND_DLG"), nullptr);
        command->handleEvent(row.code, reinterpret_cast<MWORD>(row.typed), dialog);
        const std::vector<OutboxFile> sent = readOutbox(root.path(), row.mail ? "mail" : "sms");
        EXPECT_EQ(before + (row.sent ? 1 : 0), sent.size());
        EXPECT_EQ(row.exits ? std::vector<int>{0} : std::vector<int>{}, plat::recordedProcessExits());
        if (row.exits) {
            // The program would have ended: the command and its dialog are still there.
            EXPECT_EQ(0, dialogs.closed);
            delete command;
            dialogs.closeDlg(dialog, true);
            continue;
        }
        EXPECT_EQ(1, dialogs.closed);
        if (!row.sent)
            continue;
        EXPECT_EQ(row.mail ? "1 SMTP:a@x.org" : "0123456789", sent.back().value("To"));
        EXPECT_NE(std::string::npos, sent.back().body.find("1. Start"));
        EXPECT_NE(std::string::npos, sent.back().body.find("Hamburg"));
        ASSERT_EQ(1u, plat::MessageBoxScript::shown().size());
        EXPECT_EQ(panel->getWindowHandle(), plat::MessageBoxScript::shown()[0].owner);
    }
}

} // namespace
