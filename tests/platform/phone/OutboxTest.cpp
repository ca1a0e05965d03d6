// The emulated outbox: SMS and e-mail handed over land as files in the device's outbox, refusals write nothing.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/phone/Outbox.h"
#include "support/DeviceRootScope.h"
#include "support/OutboxFiles.h"

using namespace plat;

namespace {

class OutboxTest : public ::testing::Test {
protected:
    void SetUp() override { OutboxScript::reset(); }
    void TearDown() override { OutboxScript::reset(); }

    int sendSms(const std::u16string& number, const std::u16string& text) {
        SmsHandle h = 0;
        int r = smsOpen(u"Text Provider", SMS_MODE_SEND, h);
        if (r != 0)
            return r;
        SmsMessage m;
        m.addressType = SMS_ADDRESS_INTERNATIONAL;
        m.number = number;
        m.text = text;
        r = smsSend(h, m);
        EXPECT_EQ(0, smsClose(h));
        return r;
    }
    mode_t modeOf(const std::string& path) {
        struct stat st {};
        EXPECT_EQ(0, stat(path.c_str(), &st)) << path;
        return st.st_mode & 0777;
    }

    DeviceRootScope root;
};

MailMessage mail(const std::u16string& subject, const std::u16string& body) {
    MailMessage m;
    m.flags = 0x28;
    m.status = 0x20000;
    m.subject = subject;
    m.body = body;
    m.recipients.push_back({1, u"SMTP", u"a@example.org"});
    m.recipients.push_back({1, u"SMTP", u"b@example.org"});
    return m;
}

// Runs send in a child process whose files may not grow past limit bytes. With kills, the write that reaches the
// limit ends the child as a crash would, in the middle of the message; without, that write fails as on a full disc and
// the child ends with 0 when send answered 0, 1 otherwise. Answers the child's wait status (-1: not ended in 10 s).
int sendWithFileLimit(rlim_t limit, bool kills, const std::function<int()>& send) {
    int ended[2];
    if (pipe(ended) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(ended[0]);
        const rlimit noCore{0, 0};
        const rlimit cut{limit, limit};
        setrlimit(RLIMIT_CORE, &noCore);
        if (!kills)
            signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &cut);
        _exit(send() == 0 ? 0 : 1);
    }
    close(ended[1]);
    // The pipe's far end closes when the child ends.
    pollfd p{ended[0], POLLIN, 0};
    const bool ends = child > 0 && poll(&p, 1, 10000) == 1;
    close(ended[0]);
    int status = -1;
    if (child > 0) {
        if (!ends)
            kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    return ends ? status : -1;
}

int sendDyingAt(rlim_t limit, const std::function<void()>& send) {
    return sendWithFileLimit(limit, true, [&] {
        send();
        return 0;
    });
}

// The names of the files in an outbox folder.
std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST_F(OutboxTest, SmsLandsAsOneFileEachInSendingOrder) {
    ASSERT_EQ(0, sendSms(u"0123456789", u"Hi,\nthe route \u00fcber Stra\u00dfe"));
    ASSERT_EQ(0, sendSms(u"+491234567890", u"second"));
    std::vector<OutboxFile> sent = readOutbox(root.path(), "sms");
    ASSERT_EQ(2u, sent.size());
    EXPECT_EQ("0123456789", sent[0].value("To"));
    EXPECT_EQ("1", sent[0].value("Address-Type"));
    EXPECT_EQ("1", sent[0].value("Class"));
    EXPECT_EQ("0", sent[0].value("Options"));
    EXPECT_EQ("Hi,\nthe route \xc3\xbc" "ber Stra\xc3\x9f" "e", sent[0].body);
    EXPECT_EQ("+491234567890", sent[1].value("To"));
    EXPECT_EQ("second", sent[1].body);
    EXPECT_EQ(0600u, modeOf(root.file("outbox/sms/1.txt")));
    EXPECT_EQ(0700u, modeOf(root.file("outbox/sms")));
}

TEST_F(OutboxTest, ProviderChecksAndRefusals) {
    SmsHandle h = 0;
    EXPECT_EQ(OUTBOX_E_INVALID_ARG, smsOpen(u"", SMS_MODE_SEND, h));
    EXPECT_EQ(OUTBOX_E_INVALID_ARG, smsOpen(u"Text Provider", 1, h));
    EXPECT_EQ(OUTBOX_E_INVALID_ARG, smsSend(12345, SmsMessage()));

    OutboxScript::refuseSmsProvider(true);
    EXPECT_EQ(OUTBOX_E_REFUSED, sendSms(u"0123456789", u"x"));
    OutboxScript::refuseSmsProvider(false);
    OutboxScript::refuseSms(true);
    EXPECT_EQ(OUTBOX_E_REFUSED, sendSms(u"0123456789", u"x"));
    EXPECT_TRUE(readOutbox(root.path(), "sms").empty());
    OutboxScript::refuseSms(false);
    EXPECT_EQ(0, sendSms(u"0123456789", u"x"));
    EXPECT_EQ(1u, readOutbox(root.path(), "sms").size());
}

TEST_F(OutboxTest, HeadValuesCannotAddHeadLines) {
    ASSERT_EQ(0, sendSms(u"0123\nSubject: forged\\", u"body"));
    std::vector<OutboxFile> sent = readOutbox(root.path(), "sms");
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("0123\\nSubject: forged\\\\", sent[0].value("To"));
    EXPECT_TRUE(sent[0].values("Subject").empty());
    EXPECT_EQ("body", sent[0].body);
}

TEST_F(OutboxTest, MailGoesToAKnownStoreWithRecipientsSubjectAndAttachments) {
    MailMessage m = mail(u"Routing information.", u"Hi\nthere");
    m.attachments.push_back({u"map.gif", 0x20000, {'G', 'I', 'F', '8', '7', 'a', 0, 1}});
    m.attachments.push_back({u"../escape", 0, {'x'}});
    ASSERT_EQ(0, mailSubmit(u"SMS", m));
    EXPECT_EQ(OUTBOX_E_INVALID_ARG, mailSubmit(u"Elsewhere", m));
    std::vector<OutboxFile> sent = readOutbox(root.path(), "mail");
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("SMS", sent[0].value("Store"));
    EXPECT_EQ("0x28", sent[0].value("Flags"));
    EXPECT_EQ("0x20000", sent[0].value("Status"));
    EXPECT_EQ((std::vector<std::string>{"1 SMTP:a@example.org", "1 SMTP:b@example.org"}), sent[0].values("To"));
    EXPECT_EQ("Routing information.", sent[0].value("Subject"));
    EXPECT_EQ("Hi\nthere", sent[0].body);
    EXPECT_EQ((std::vector<std::string>{"1.1.map.gif 0x20000 8 map.gif", "1.2.attachment 0x0 1 ../escape"}),
              sent[0].values("Attachment"));
    EXPECT_EQ(std::string("GIF87a\0\1", 8), root.read("outbox/mail/1.1.map.gif"));
    EXPECT_EQ("x", root.read("outbox/mail/1.2.attachment"));
}

TEST_F(OutboxTest, MessageStoresComeFromTheDeviceDescription) {
    EXPECT_EQ((std::vector<std::u16string>{u"SMS", u"E-mail"}), messageStores());
    root.write("device.ini", "messageStores= Work , SMS,,Home\n");
    EXPECT_EQ((std::vector<std::u16string>{u"Work", u"SMS", u"Home"}), messageStores());
    EXPECT_EQ(0, mailSubmit(u"Home", mail(u"s", u"b")));
    EXPECT_EQ(OUTBOX_E_INVALID_ARG, mailSubmit(u"E-mail", mail(u"s", u"b")));
}

TEST_F(OutboxTest, RefusedMailWritesNothing) {
    OutboxScript::refuseMail(true);
    MailMessage m = mail(u"s", u"b");
    m.attachments.push_back({u"map.gif", 0, {1, 2}});
    EXPECT_EQ(OUTBOX_E_REFUSED, mailSubmit(u"SMS", m));
    EXPECT_TRUE(readOutbox(root.path(), "mail").empty());
}

TEST_F(OutboxTest, SenderDyingMidWriteLeavesNoCutMessage) {
    const std::u16string longText(3000, u'x');
    int status = sendDyingAt(1000, [&] { sendSms(u"0123456789", longText); });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    EXPECT_TRUE(readOutbox(root.path(), "sms").empty());

    MailMessage m = mail(u"s", u"b");
    m.attachments.push_back({u"map.gif", 0, std::vector<uint8_t>(3000, 7)});
    status = sendDyingAt(1000, [&] { mailSubmit(u"SMS", m); });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    EXPECT_TRUE(readOutbox(root.path(), "mail").empty());

    // What the dead sender left does not keep the next messages out.
    ASSERT_EQ(0, sendSms(u"0123456789", u"whole"));
    ASSERT_EQ(0, mailSubmit(u"SMS", m));
    std::vector<OutboxFile> sms = readOutbox(root.path(), "sms");
    ASSERT_EQ(1u, sms.size());
    EXPECT_EQ("whole", sms[0].body);
    std::vector<OutboxFile> mails = readOutbox(root.path(), "mail");
    ASSERT_EQ(1u, mails.size());
    ASSERT_EQ(1u, mails[0].values("Attachment").size());
    const std::string attachment = mails[0].values("Attachment")[0];
    EXPECT_EQ(std::string(3000, 7), root.read("outbox/mail/" + attachment.substr(0, attachment.find(' '))));
}

// A disc that fills up while a message is written: the message is refused and leaves no file of it, whole or cut, in
// the outbox.
TEST_F(OutboxTest, AMessageRefusedForAFullDiscLeavesNothingBehind) {
    struct Case {
        const char* name;
        const char* kind;
        std::vector<size_t> attachmentSizes;
    };
    const Case cases[] = {
        {"sms text", "sms", {}},
        {"mail text", "mail", {}},
        {"first attachment", "mail", {3000}},
        {"later attachment", "mail", {10, 3000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceRootScope fresh;
        MailMessage m = mail(u"s", std::u16string(3000, u'b'));
        for (size_t size : c.attachmentSizes)
            m.attachments.push_back({u"map.gif", 0, std::vector<uint8_t>(size, 7)});
        const bool sms = std::string(c.kind) == "sms";
        const int status = sendWithFileLimit(1000, false, [&] {
            return sms ? sendSms(u"0123456789", std::u16string(3000, u'x')) : mailSubmit(u"SMS", m);
        });
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(1, WEXITSTATUS(status));
        EXPECT_EQ(std::vector<std::string>(), filesIn(fresh.file(std::string("outbox/") + c.kind)));
    }
}
