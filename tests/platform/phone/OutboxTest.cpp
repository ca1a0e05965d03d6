// The emulated outbox: SMS and e-mail handed over land as files in the device's outbox, refusals write nothing.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/phone/Outbox.h"
#include "platform/text/Utf8.h"
#include "support/DeviceRootScope.h"
#include "support/OutboxFiles.h"
#include "support/PythonBytes.h"
#include "support/TempDir.h"

using namespace plat;

namespace {

// Hands SMS and mail to the outbox and reads them back from the files under outbox/sms and
// outbox/mail in the device root. sendSms and mailSubmit with a store's name go through all the
// steps of one message and answer the first failure. readOutbox takes the message files apart into
// head values, body and attachments, while filesIn lists bare names, so leftovers beside the
// messages show too. Refusals are scripted through OutboxScript, shared state that is reset around
// each test; a dying sender and a full disc are played in a child process by sendWithFileLimit.
class OutboxTest : public ::testing::Test {
protected:
    void SetUp() override { OutboxScript::reset(); }
    void TearDown() override { OutboxScript::reset(); }

    int sendSms(const std::u16string& number, const std::u16string& text) {
        SmsHandle h = 0;
        int r = smsOpen(u"Text Provider", SMS_MODE_SEND, h);
        // Nothing was opened, so there is nothing to close.
        if (r != 0)
            return r;
        SmsMessage m;
        m.addressType = SMS_ADDRESS_INTERNATIONAL;
        m.number = number;
        m.text = text;
        r = smsSend(h, m);
        // Closed after a refused send as well; the answer stays that of smsSend.
        EXPECT_EQ(0, smsClose(h));
        return r;
    }
    mode_t modeOf(const std::string& path) {
        // Zeroed, so that after a failed stat the answer is 0, a mode that no test expects.
        struct stat st {};
        EXPECT_EQ(0, stat(path.c_str(), &st)) << path;
        return st.st_mode & 0777;
    }

    DeviceRootScope root;
};

// A mail that is accepted as it stands, for tests to alter. Recipients of type 1 appear under To
// in the file and those of type 2 under Cc; flags and status come back in its head as 0x28 and
// 0x20000.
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

// Submits a mail from the drafts folder of the store of that name, step by step; the first step's result that is not
// 0, else 0. The session is logged off in any case.
int mailSubmit(const std::u16string& storeName, const MailMessage& content) {
    MailHandle session = 0, store = 0, drafts = 0, message = 0;
    int r = mailLogon(session);
    if (r != 0)
        return r;
    std::vector<MailStoreRow> rows;
    r = mailStoreTable(session, rows);
    // An entry that no store has. For an unknown name the lookup itself does not fail; opening the
    // store does, and its result is the one answered.
    std::u16string entry = u"none";
    for (const MailStoreRow& row : rows)
        if (row.displayName == storeName)
            entry = row.entryId;
    if (r == 0)
        r = mailOpenStore(session, entry, store);
    if (r == 0)
        r = mailOpenDrafts(store, drafts);
    if (r == 0)
        r = mailCreateMessage(drafts, message);
    // The argument types choose the outbox's own mailSubmit here, which takes a message handle and
    // not a store's name, so this is no recursion.
    if (r == 0)
        r = mailSubmit(message, content);
    // Handles opened in the session end with it, so store, drafts and message are not closed one
    // by one.
    EXPECT_EQ(0, mailLogoff(session));
    return r;
}

// A small GIF made by ImageMagick.
std::vector<uint8_t> magickGif(const TempDir& dir) {
    const std::string path = dir.file("made.gif");
    // Any result other than 0, as when convert is not installed, gives an empty vector, which the
    // calling test asserts against before it uses the bytes.
    if (std::system(("convert -size 24x16 xc:skyblue -fill navy -draw 'rectangle 4,4 12,10' '" + path + "'").c_str()) !=
        0)
        return {};
    const std::string bytes = dir.read("made.gif");
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// What ImageMagick makes of the bytes: its format name, or "" when it knows none.
std::string identified(const TempDir& dir, const std::string& bytes) {
    const std::string path = dir.write("attachment.bin", bytes);
    // Python prints identify's standard output alone and drops its error text, so bytes that are
    // no image leave the answer empty.
    return PythonBytes::run("import subprocess; print(subprocess.run([\"identify\", \"-format\", \"%m\", \"" + path +
                            "\"], capture_output=True, text=True).stdout, end=\"\")");
}

// Runs send in a child process whose files may not grow past limit bytes. With kills, the write that reaches the
// limit ends the child as a crash would, in the middle of the message; without, that write fails as on a full disc and
// the child ends with 0 when send answered 0, 1 otherwise. Answers the child's wait status (-1: not ended in 10 s).
int sendWithFileLimit(rlim_t limit, bool kills, const std::function<int()>& send) {
    // Nothing is written to this pipe. The child holds the write end for as long as it lives, so
    // its end can be waited for with a timeout, which waitpid does not offer.
    int ended[2];
    if (pipe(ended) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(ended[0]);
        // SIGXFSZ by default also dumps core; a core size of 0 keeps such a file from being
        // written.
        const rlimit noCore{0, 0};
        const rlimit cut{limit, limit};
        setrlimit(RLIMIT_CORE, &noCore);
        // With the signal ignored, a write past the limit fails with an error and the sender goes
        // on to handle it.
        if (!kills)
            signal(SIGXFSZ, SIG_IGN);
        // The limit applies to each file by itself, not to their sum, and to the child alone; the
        // parent's own files are not affected.
        setrlimit(RLIMIT_FSIZE, &cut);
        // _exit leaves without returning into the test framework, without exit handlers and
        // without flushing a second time the output buffers copied from the parent.
        _exit(send() == 0 ? 0 : 1);
    }
    // The parent's copy of the write end has to go: with it open, the pipe would outlast the child
    // and poll would wait its full 10 seconds.
    close(ended[1]);
    // The pipe's far end closes when the child ends.
    pollfd p{ended[0], POLLIN, 0};
    // The closing is reported as a hang-up, which poll answers without being asked for it, so 1
    // means that the child has ended and 0 that the time is up. After a failed fork there is
    // nothing to wait for.
    const bool ends = child > 0 && poll(&p, 1, 10000) == 1;
    close(ended[0]);
    int status = -1;
    if (child > 0) {
        // A child that hangs is killed first, or waitpid would block for as long as it hangs.
        if (!ends)
            kill(child, SIGKILL);
        // Collected in both cases, so no ended child stays behind in the process table.
        waitpid(child, &status, 0);
    }
    // Without this, the SIGKILL sent above would be reported as if the child had died by itself.
    return ends ? status : -1;
}

// The 0 is reached only when send gets through below the limit. The child then exits normally, and
// the callers' check for a death by SIGXFSZ fails.
int sendDyingAt(rlim_t limit, const std::function<void()>& send) {
    return sendWithFileLimit(limit, true, [&] {
        send();
        return 0;
    });
}

// The names of the files in an outbox folder.
std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    // With an error code, a folder that does not exist gives an empty list and no exception, so a
    // message refused before its folder was made counts as nothing written.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        names.push_back(e.path().filename().string());
    // A directory is listed in no fixed order. Sorting is by text, so 10.txt would come before
    // 2.txt.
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
    // The literal is split behind the escapes, because a hex escape takes in all hex digits that
    // follow: without the gap, the b of "ber" and the last e would be read as part of the number.
    EXPECT_EQ("Hi,\nthe route \xc3\xbc" "ber Stra\xc3\x9f" "e", sent[0].body);
    EXPECT_EQ("+491234567890", sent[1].value("To"));
    EXPECT_EQ("second", sent[1].body);
    // Files are numbered from 1 in the order of sending and, like their folder, are open to the
    // owner alone.
    EXPECT_EQ(0600u, modeOf(root.file("outbox/sms/1.txt")));
    EXPECT_EQ(0700u, modeOf(root.file("outbox/sms")));
    EXPECT_EQ((std::vector<std::string>{"1.txt", "2.txt"}), filesIn(root.file("outbox/sms"))) << "nothing beside";
}

TEST_F(OutboxTest, ProviderChecksAndRefusals) {
    SmsHandle h = 0;
    // An empty provider name, another mode than sending and a handle that smsOpen did not give are
    // invalid arguments, a different answer from the scripted refusals below.
    EXPECT_EQ(OUTBOX_E_INVALID_ARG, smsOpen(u"", SMS_MODE_SEND, h));
    EXPECT_EQ(OUTBOX_E_INVALID_ARG, smsOpen(u"Text Provider", 1, h));
    EXPECT_EQ(OUTBOX_E_INVALID_ARG, smsSend(12345, SmsMessage()));

    // Refused first at the provider, so sendSms fails on opening, then at the message, so it fails
    // on sending. Both switches hold until they are turned off, and neither refusal may leave a
    // file.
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
    // Written raw, the line feed would begin a head line of its own. It is written as a backslash
    // and an n, and a backslash in the value is doubled, so the two can be told apart.
    ASSERT_EQ(0, sendSms(u"0123\nSubject: forged\\", u"body"));
    std::vector<OutboxFile> sent = readOutbox(root.path(), "sms");
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("0123\\nSubject: forged\\\\", sent[0].value("To"));
    EXPECT_TRUE(sent[0].values("Subject").empty());
    EXPECT_EQ("body", sent[0].body);
}

// A mail is one MIME file that a mail reader takes apart into the store's headers, the recipients, the subject, the
// text and the attachments inside it: a GIF that ImageMagick knows again, and a file of another name.
TEST_F(OutboxTest, MailIsOneMimeFileWithItsAttachmentsInside) {
    TempDir made;
    const std::vector<uint8_t> gif = magickGif(made);
    ASSERT_FALSE(gif.empty()) << "ImageMagick made no GIF";
    MailMessage m = mail(u"Routing information.", u"Hi\nthere \u00fcber Stra\u00dfe\r\n");
    m.recipients.push_back({2, u"SMTP", u"c@example.org"});
    m.attachments.push_back({u"map.gif", 0x20000, gif});
    m.attachments.push_back({u"../escape", 0, {'x'}});
    ASSERT_EQ(0, mailSubmit(u"SMS", m));
    // The store is not in the table, so nothing is sent and the count below stays at 1.
    EXPECT_EQ(OUTBOX_E_INVALID_ARG, mailSubmit(u"Elsewhere", m));
    std::vector<OutboxFile> sent = readOutbox(root.path(), "mail");
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("1.eml", sent[0].name);
    EXPECT_EQ(std::vector<std::string>(), sent[0].defects);
    EXPECT_EQ("SMS", sent[0].value("X-Message-Store"));
    EXPECT_EQ("0x28", sent[0].value("X-Message-Flags"));
    EXPECT_EQ("0x20000", sent[0].value("X-Message-Status"));
    EXPECT_EQ((std::vector<std::string>{"a@example.org", "b@example.org"}), sent[0].values("To"));
    EXPECT_EQ((std::vector<std::string>{"c@example.org"}), sent[0].values("Cc"));
    EXPECT_EQ("Routing information.", sent[0].value("Subject"));
    // Lines of a mail end in CRLF, yet the text's single line feed and its CRLF both come back as
    // given.
    EXPECT_EQ("Hi\nthere \xc3\xbc" "ber Stra\xc3\x9f" "e\r\n", sent[0].body);
    ASSERT_EQ(2u, sent[0].attachments.size());
    const OutboxAttachment& map = sent[0].attachments[0];
    EXPECT_EQ("map.gif", map.fileName);
    EXPECT_EQ("image/gif", map.contentType);
    EXPECT_EQ("0x20000", map.status);
    // Compared byte for byte, so any loss in encoding the attachment shows up here, before
    // ImageMagick is asked.
    EXPECT_EQ(std::string(gif.begin(), gif.end()), map.data);
    EXPECT_EQ("GIF", identified(made, map.data));
    EXPECT_EQ("attachment", sent[0].attachments[1].fileName) << "a name that is no leaf is not kept";
    EXPECT_EQ("application/octet-stream", sent[0].attachments[1].contentType);
    EXPECT_EQ("x", sent[0].attachments[1].data);
    EXPECT_EQ((std::vector<std::string>{"1.eml"}), filesIn(root.file("outbox/mail"))) << "nothing beside it";
    EXPECT_EQ(0600u, modeOf(root.file("outbox/mail/1.eml")));
    EXPECT_EQ(0700u, modeOf(root.file("outbox/mail")));
    // Both calls logged off, the one refused for its unknown store included.
    EXPECT_EQ(0, OutboxScript::openMailSessions());
}

// A subject beyond printable ASCII travels as encoded words and reads back as written; a long one too.
TEST_F(OutboxTest, SubjectsOutsideAsciiAreEncodedWords) {
    // The 200 letters have no blank at which a head line could be folded. The last subject already
    // has the form of an encoded word: left as it is, a reader would decode it and show another
    // text than the one typed.
    const std::u16string subjects[] = {u"Anna \u00d6zt\u00fcrk has sent you routing information.",
                                       u"\u5c71\u7530\u592a\u90ce has sent you routing information.",
                                       std::u16string(200, u'x'), u"=?UTF-8?B?Zm9yZ2Vk?= stays as typed"};
    for (const std::u16string& subject : subjects)
        ASSERT_EQ(0, mailSubmit(u"SMS", mail(subject, u"b")));
    std::vector<OutboxFile> sent = readOutbox(root.path(), "mail");
    // One file for each subject in the order of sending, so the index i below fits both lists.
    ASSERT_EQ(std::size(subjects), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(plat::toUtf8(subjects[i].data(), subjects[i].size()), sent[i].value("Subject"));
        EXPECT_EQ(std::vector<std::string>(), sent[i].defects);
    }
    const std::string file = root.read("outbox/mail/1.eml");
    // The byte C3 begins the UTF-8 form of both letters beyond ASCII in the first subject. The
    // body is a plain b, so the whole file can be searched for it.
    EXPECT_EQ(std::string::npos, file.find("\xc3")) << "no raw UTF-8 in the head";
}

// Content that would break the head or say other recipients than those given is refused whole: nothing is written.
TEST_F(OutboxTest, MailThatWouldBreakItsHeadIsRefused) {
    struct Row {
        const char* name;
        std::u16string subject;
        std::vector<MailRecipient> to;
    };
    // Each row has one flaw and is otherwise acceptable, so the refusal can be put down to it. A
    // line feed would begin a head line of its own, and a comma would make two recipients of one.
    const Row rows[] = {
        {"a line feed in an address", u"s", {{1, u"SMTP", u"a@example.org\nBcc: c@example.org"}}},
        {"a return in an address", u"s", {{1, u"SMTP", u"a@example.org\r"}}},
        {"a comma in an address", u"s", {{1, u"SMTP", u"a@example.org,c@example.org"}}},
        {"angle brackets", u"s", {{1, u"SMTP", u"<a@example.org>"}}},
        {"a blank", u"s", {{1, u"SMTP", u"a b@example.org"}}},
        {"an empty address", u"s", {{1, u"SMTP", u""}}},
        {"no recipient", u"s", {}},
        {"another address type", u"s", {{1, u"X400", u"a@example.org"}}},
        {"a line feed in the subject", u"s\nBcc: c@example.org", {{1, u"SMTP", u"a@example.org"}}},
        {"a line separator in the subject", u"s\u2028t", {{1, u"SMTP", u"a@example.org"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MailMessage m = mail(row.subject, u"b");
        // Replaces the two recipients that mail() put in, so the row's list is the whole list.
        m.recipients = row.to;
        EXPECT_EQ(OUTBOX_E_INVALID_ARG, mailSubmit(u"SMS", m));
    }
    EXPECT_EQ(std::vector<std::string>(), filesIn(root.file("outbox/mail")));
}

// Every step of sending a mail can be made to fail, once; a message is submitted once.
TEST_F(OutboxTest, EachMailStepCanFail) {
    // Relies on the steps being numbered from 0 without gaps, with MAIL_STEPS as their count.
    for (int step = 0; step < OutboxScript::MAIL_STEPS; ++step) {
        SCOPED_TRACE(step);
        OutboxScript::failMailStep(static_cast<OutboxScript::MailStep>(step));
        EXPECT_EQ(OUTBOX_E_REFUSED, mailSubmit(u"SMS", mail(u"s", u"b")));
        EXPECT_EQ(0, mailSubmit(u"SMS", mail(u"s", u"b"))) << "once";
    }
    // The 2 lets the first submit pass and makes the second one fail.
    OutboxScript::failMailStep(OutboxScript::SUBMIT, 2);
    EXPECT_EQ(0, mailSubmit(u"SMS", mail(u"s", u"b")));
    EXPECT_EQ(OUTBOX_E_REFUSED, mailSubmit(u"SMS", mail(u"s", u"b")));
    // One mail got through in each round of the loop, and one more before the delayed failure.
    EXPECT_EQ(size_t(OutboxScript::MAIL_STEPS) + 1, readOutbox(root.path(), "mail").size());

    // The steps are taken by hand from here, because the helper keeps its handles to itself and
    // logs off before they could be used a second time.
    MailHandle session = 0, store = 0, drafts = 0, message = 0;
    ASSERT_EQ(0, mailLogon(session));
    ASSERT_EQ(0, mailOpenStore(session, u"store:SMS", store));
    ASSERT_EQ(0, mailOpenDrafts(store, drafts));
    ASSERT_EQ(0, mailCreateMessage(drafts, message));
    EXPECT_EQ(0, mailSubmit(message, mail(u"s", u"b")));
    EXPECT_EQ(OUTBOX_E_INVALID_ARG, mailSubmit(message, mail(u"s", u"b"))) << "submitted once";
    EXPECT_EQ(OUTBOX_E_INVALID_ARG, mailOpenDrafts(message, drafts)) << "a handle of another kind";
    EXPECT_EQ(1, OutboxScript::openMailSessions());
    EXPECT_EQ(0, mailLogoff(session));
    EXPECT_EQ(OUTBOX_E_INVALID_ARG, mailCreateMessage(drafts, message)) << "gone with its session";
    EXPECT_EQ(0, OutboxScript::openMailSessions());
}

TEST_F(OutboxTest, MessageStoresComeFromTheDeviceDescription) {
    EXPECT_EQ((std::vector<std::u16string>{u"SMS", u"E-mail"}), messageStores());
    // The description is read again on asking, so a file written in the middle of the test takes
    // effect. Blanks around a name are cut, the empty entry between two commas is dropped and the
    // order is kept.
    root.write("device.ini", "messageStores= Work , SMS,,Home\n");
    EXPECT_EQ((std::vector<std::u16string>{u"Work", u"SMS", u"Home"}), messageStores());
    EXPECT_EQ(0, mailSubmit(u"Home", mail(u"s", u"b")));
    // E-mail was there without a description and is unknown now: the list takes the place of the
    // default stores and does not add to them.
    EXPECT_EQ(OUTBOX_E_INVALID_ARG, mailSubmit(u"E-mail", mail(u"s", u"b")));
    EXPECT_EQ("Home", readOutbox(root.path(), "mail")[0].value("X-Message-Store"));
}

TEST_F(OutboxTest, RefusedMailWritesNothing) {
    OutboxScript::refuseMail(true);
    MailMessage m = mail(u"s", u"b");
    // With an attachment, a part written ahead of the refusal would show up in the folder as well.
    m.attachments.push_back({u"map.gif", 0, {1, 2}});
    EXPECT_EQ(OUTBOX_E_REFUSED, mailSubmit(u"SMS", m));
    EXPECT_EQ(std::vector<std::string>(), filesIn(root.file("outbox/mail")));
}

TEST_F(OutboxTest, SenderDyingMidWriteLeavesNoCutMessage) {
    // 3000 letters against a limit of 1000 bytes, so the limit is reached while the text is being
    // written.
    const std::u16string longText(3000, u'x');
    int status = sendDyingAt(1000, [&] { sendSms(u"0123456789", longText); });
    // A child that failed before writing would leave the outbox empty too. Death by SIGXFSZ proves
    // that a write was under way when it ended.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    // Asks for messages and not for file names: a dead sender cannot tidy up, so a remnant may lie
    // there, but it must not be read as a message.
    EXPECT_TRUE(readOutbox(root.path(), "sms").empty());

    MailMessage m = mail(u"s", u"b");
    // The text is a single letter this time, so it is the attachment that takes the file past the
    // limit.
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
    ASSERT_EQ(1u, mails[0].attachments.size());
    EXPECT_EQ(std::string(3000, 7), mails[0].attachments[0].data);
    // The new message got the first number, and whatever the dead sender left is gone by now.
    EXPECT_EQ((std::vector<std::string>{"1.eml"}), filesIn(root.file("outbox/mail")));
    EXPECT_EQ((std::vector<std::string>{"1.txt"}), filesIn(root.file("outbox/sms")));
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
        // A root for this case alone, made before the fork, so the child writes to the very folder
        // that the parent looks into afterwards.
        DeviceRootScope fresh;
        MailMessage m = mail(u"s", std::u16string(3000, u'b'));
        for (size_t size : c.attachmentSizes)
            m.attachments.push_back({u"map.gif", 0, std::vector<uint8_t>(size, 7)});
        const bool sms = std::string(c.kind) == "sms";
        const int status = sendWithFileLimit(1000, false, [&] {
            return sms ? sendSms(u"0123456789", std::u16string(3000, u'x')) : mailSubmit(u"SMS", m);
        });
        // The child must end by itself: the signal is ignored here, so the failed write comes back
        // to the sender as an error.
        ASSERT_TRUE(WIFEXITED(status)) << status;
        // 1 stands for a send that answered something other than 0.
        EXPECT_EQ(1, WEXITSTATUS(status));
        // Names are listed, not messages: unlike a dead sender, one that is told of the failure
        // can remove its file, so no remnant of any name may stay.
        EXPECT_EQ(std::vector<std::string>(), filesIn(fresh.file(std::string("outbox/") + c.kind)));
    }
}
