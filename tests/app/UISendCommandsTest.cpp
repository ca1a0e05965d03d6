// The send dialogs' commands: a positive answer hands the typed number or addresses and the route's texts (and the
// map's picture, if any) to the phone services, whose messages reach the emulated phone's outbox and whose boxes
// belong to the main window; other answers only close the dialog, and code 9 of the e-mail dialogs ends the program
// (recorded).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/RouteSender.h"
#include "app/UISendEmail.h"
#include "app/UISendEmailMap.h"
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
    enum Kind { SMS, MAIL, MAP };
    struct Row {
        const char* name;
        Kind kind;
        int code;
        const char16_t* typed;
        // Messages written: the mail with the map goes into every message store.
        size_t sent;
        bool exits;
    };
    const Row rows[] = {
        {"sms sent", SMS, 4, u"0123456789", 1, false},
        {"sms cancelled", SMS, 5, u"0123456789", 0, false},
        {"sms exit only closes", SMS, 9, u"0123456789", 0, false},
        {"mail sent", MAIL, 4, u"a@x.org", 1, false},
        {"mail cancelled", MAIL, 5, u"a@x.org", 0, false},
        {"mail exit", MAIL, 9, u"a@x.org", 0, true},
        {"map mail sent", MAP, 4, u"a@x.org", 2, false},
        {"map mail cancelled", MAP, 5, u"a@x.org", 0, false},
        {"map mail exit", MAP, 9, u"a@x.org", 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DialogPanel dialogs(panel);
        plat::clearRecordedProcessExits();
        plat::MessageBoxScript::reset();
        const char* outbox = row.kind == SMS ? "sms" : "mail";
        const size_t before = readOutbox(root.path(), outbox).size();
        UICommand* command;
        if (row.kind == MAIL) {
            UISendEmail* mail = new UISendEmail(&dialogs);
            mail->setTexts(new String(u"1. Start"), new String(u"Bremen"), new String(u"Hamburg"));
            command = mail;
        } else if (row.kind == MAP) {
            UISendEmailMap* mail = new UISendEmailMap(&dialogs);
            mail->setTexts(new String(u"1. Start"), new String(u"Bremen"), new String(u"Hamburg"), 120, 90);
            // No canvas: no picture, and the mail goes with an empty attachment.
            EXPECT_FALSE(mail->takeMapPicture(nullptr));
            command = mail;
        } else {
            UISendSMS* sms = new UISendSMS(&dialogs);
            sms->setTexts(new String(u"1. Start"), nullptr, new String(u"Hamburg"));
            command = sms;
        }
        MWTComponent* dialog =
            dialogs.showMsgBox(command, String(row.kind == SMS ? u"SEND_DLG" : u"SEND_EMAIL_DLG"), nullptr);
        command->handleEvent(row.code, reinterpret_cast<MWORD>(row.typed), dialog);
        const std::vector<OutboxFile> sent = readOutbox(root.path(), outbox);
        EXPECT_EQ(before + row.sent, sent.size());
        EXPECT_EQ(row.exits ? std::vector<int>{0} : std::vector<int>{}, plat::recordedProcessExits());
        if (row.exits) {
            // The program would have ended: the command and its dialog are still there.
            EXPECT_EQ(0, dialogs.closed);
            delete command;
            dialogs.closeDlg(dialog, true);
            continue;
        }
        EXPECT_EQ(1, dialogs.closed);
        if (row.sent == 0)
            continue;
        EXPECT_EQ(row.kind == SMS ? "0123456789" : "a@x.org", sent.back().value("To"));
        EXPECT_NE(std::string::npos, sent.back().body.find("1. Start"));
        EXPECT_NE(std::string::npos, sent.back().body.find("Hamburg"));
        // Without a picture the mail with the map still carries "map.gif", empty.
        ASSERT_EQ(row.kind == MAP ? 1u : 0u, sent.back().attachments.size());
        if (row.kind == MAP) {
            EXPECT_EQ("map.gif", sent.back().attachments[0].fileName);
            EXPECT_EQ("0x20000", sent.back().attachments[0].status);
            EXPECT_EQ("", sent.back().attachments[0].data);
        }
        ASSERT_EQ(1u, plat::MessageBoxScript::shown().size());
        EXPECT_EQ(panel->getWindowHandle(), plat::MessageBoxScript::shown()[0].owner);
    }
}

} // namespace
