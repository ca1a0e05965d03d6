// Sharing a route through the phone services, to a typed recipient or a chosen contact: bracketed parts cut, the SMS
// number check and count question, the message text with its greetings, the e-mail recipients, subject and store
// choice, the wait cursor and every outcome's box; the messages are read back from the emulated phone's outbox;
// distances between positions in minutes of arc; the guidance calls handed to the process's voice guidance.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/CellPositionTarget.h"
#include "app/CellTowerLocator.h"
#include "app/MailRouteSender.h"
#include "app/PhoneServices.h"
#include "app/RouteSender.h"
#include "app/SmsRouteSender.h"
#include "app/VoiceGuidance.h"
#include "mbase/System.h"
#include "platform/phone/Contacts.h"
#include "platform/phone/Outbox.h"
#include "platform/phone/WaveSound.h"
#include "platform/ui/SystemMessageBox.h"
#include "support/DeviceRootScope.h"
#include "support/LoggedRuntimeTest.h"
#include "support/OutboxFiles.h"
#include "support/Text16.h"

using namespace plat;

namespace {

// Passed as the owner window to the sends in this suite;
// SmsOutcomesAreShownWithTheWaitCursorAround expects the same number back as the owner of the box.
constexpr WindowHandle MAIN_WINDOW = 41;
// The end of each message body, its own line break included. The address must match the one SetUp
// gives to RouteSender, or the body comparisons fail.
const char* const FOOTER = "\nVisit us on www.example.org";

// The scripts of contacts, outbox and message boxes and the sender's web address are static state
// that outlives a test, so they are put back both before and after each one. The files of the
// emulated phone live in the test's own root.
class PhoneServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ContactsScript::reset();
        OutboxScript::reset();
        MessageBoxScript::reset();
        // Static like the scripts: it holds for each sender made afterwards, until TearDown
        // empties it again.
        RouteSender::setWebAddress(text16(u"www.example.org"));
    }
    void TearDown() override {
        ContactsScript::reset();
        OutboxScript::reset();
        MessageBoxScript::reset();
        RouteSender::setWebAddress(String());
    }
    // Writes the owner's name where the greeting and the mail subject take it from. It may be
    // called between two sends: the next message already uses the new name, as
    // PlainMailGoesToTheSmsStoreWithSubjectAndBody shows.
    void setOwner(const std::string& name) {
        // One registry value per line, its fields separated by tabs: key, value name, type and
        // value. A blank in place of a tab would change the fields.
        root.write("registry.txt", "HKEY_CURRENT_USER\\ControlPanel\\Owner\tName\t1\t" + name + "\n");
    }
    // The default towns give the long greeting, "from Bremen to Hamburg". Tests that compare the
    // short greeting pass an empty destination.
    void sms(const std::u16string& number, const std::u16string& route, const std::u16string& from = u"Bremen",
             const std::u16string& to = u"Hamburg") {
        PhoneServices().sendRouteSms(MAIN_WINDOW, text16(number), text16(route), text16(from), text16(to));
    }
    void mail(const std::u16string& addresses, const std::u16string& route) {
        PhoneServices().sendRouteEmail(MAIN_WINDOW, text16(addresses), text16(route), text16(u"Bremen"),
                                       text16(u"Hamburg"));
    }
    // Reads the phone's folder afresh at each call, so the result grows with each message sent in
    // a test. Rows that share this root therefore compare with a count taken before the send.
    std::vector<OutboxFile> sentSms() { return readOutbox(root.path(), "sms"); }
    std::vector<OutboxFile> sentMail() { return readOutbox(root.path(), "mail"); }
    // The texts of the boxes shown, in order.
    std::vector<std::u16string> boxes() {
        std::vector<std::u16string> out;
        for (const ShownMessageBox& b : MessageBoxScript::shown())
            out.push_back(b.text);
        return out;
    }

    // The emulated phone's folder, with its registry, contacts, settings and outbox. A second
    // DeviceRootScope declared inside a test takes its place while it lives, and such tests read
    // the outbox from that one's path.
    DeviceRootScope root;
};

}  // namespace

TEST_F(PhoneServicesTest, BracketedPartsAreCut) {
    struct Row {
        const char16_t* text;
        const char16_t* cleaned;
    };
    // Brackets nest: in "a[b[c]d]e" the first closing bracket ends only the inner part, so "d"
    // goes too and "ade" is left. A closing bracket without an opening one is dropped alone, and
    // an opening one never closed cuts to the end. Blanks on both sides of a cut stay, which
    // leaves two in "Road  towards".
    const Row rows[] = {
        {u"Turn into Main Road [B75] towards Bremen", u"Turn into Main Road  towards Bremen"},
        {u"a[b[c]d]e", u"ade"},
        {u"a]b", u"ab"},
        {u"a[bc", u"a"},
        {u"[only][brackets]", u""},
        {u"012[x]3456789", u"0123456789"},
        {u"", u""},
    };
    for (const Row& row : rows) {
        // Narrows each character to one byte for the failure label, which is enough because the
        // rows hold plain ASCII.
        SCOPED_TRACE(std::string(row.text, row.text + std::char_traits<char16_t>::length(row.text)));
        EXPECT_EQ(std::u16string(row.cleaned), chars16(PhoneServices::removeBracketedParts(text16(row.text))));
    }
}

// The length that counts is the one after cleaning, and it must be exactly 10 or 12 characters; 11
// and 13 are refused.
TEST_F(PhoneServicesTest, TypedNumbersAreCleanedAndCheckedByLength) {
    struct Row {
        const char* name;
        const char16_t* typed;
        const char* sentTo;  // nullptr: refused
    };
    // "0123x456y789" has 12 characters as typed but 10 once x and y are dropped, and passes as 10.
    // In "01234567p9w1" the p and the w are kept and count, which makes 12. The plus counts as
    // well: "+49123456789" is the sign and 11 digits.
    const Row rows[] = {
        {"ten digits with a dash and a space", u"012-345 6789", "0123456789"},
        {"eleven digits", u"01234567890", nullptr},
        {"twelve beginning with a plus", u"+49123456789", "+49123456789"},
        {"thirteen", u"+491234567890", nullptr},
        {"letters other than p and w dropped", u"0123x456y789", "0123456789"},
        {"pause and wait characters kept", u"01234567p9w1", "01234567p9w1"},
        {"a bracketed part cut first", u"012[x]3456789", "0123456789"},
        {"other text is dropped, not passed on", u"0123456789; rm -rf /", "0123456789"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MessageBoxScript::reset();
        // The outbox is kept from row to row while the boxes are reset, so a sent message shows as
        // one more than before and a refused one as the same count.
        size_t before = sentSms().size();
        sms(row.typed, u"Start");
        std::vector<OutboxFile> sent = sentSms();
        if (row.sentTo) {
            ASSERT_EQ(before + 1, sent.size());
            EXPECT_EQ(row.sentTo, sent.back().value("To"));
            EXPECT_EQ((std::vector<std::u16string>{u"The route has been sent."}), boxes());
            continue;
        }
        // A refused number must leave nothing in the outbox and show the error as the single box,
        // without a success box after it.
        EXPECT_EQ(before, sent.size());
        ASSERT_EQ(1u, MessageBoxScript::shown().size());
        EXPECT_EQ(u"Invalid cell phone number!", MessageBoxScript::shown()[0].text);
        EXPECT_EQ(u" SMS Sending Error", MessageBoxScript::shown()[0].caption);
        EXPECT_EQ(0x10u, MessageBoxScript::shown()[0].type);
    }
}

TEST_F(PhoneServicesTest, GreetingFollowsDestinationAndOwner) {
    // Which of the greetings is used depends on three things: a usable owner, a usable destination
    // and a chosen contact. A name counts from two letters on, so "A" as owner and "H" as
    // destination are treated like none.
    struct Row {
        const char* name;
        const char* owner;  // nullptr: none in the registry
        const char16_t* to;
        const char* contact;  // the chosen contact's line of the contacts file; nullptr: a typed number
        const char* greeting;
    };
    // The contact is greeted by name only when the owner is usable too; without one the text is
    // the same as for a typed number. A first name of one letter gives way to the last name, so
    // "C,Diaz" becomes "Hi Diaz,". With neither usable the name stays empty and "Hi ," is left.
    const Row rows[] = {
        {"no owner, no destination", nullptr, u"", nullptr,
         "Hi, the following route has been sent to you using Ostrel.\n"},
        {"one-letter owner counts as none", "A", u"H", nullptr,
         "Hi, the following route has been sent to you using Ostrel.\n"},
        {"owner, no destination", "Anna Berg", u"H", nullptr,
         "Hi, Anna Berg has sent you the following route using Ostrel.\n"},
        {"no owner, destination", nullptr, u"Hamburg", nullptr,
         "Hi, the following route from Bremen to Hamburg has been sent to you using Ostrel.\n"},
        {"owner and destination", "Anna Berg", u"Hamburg", nullptr,
         "Hi, Anna Berg has sent you the following route from Bremen to Hamburg using Ostrel.\n"},
        {"contact, owner and destination", "Anna Berg", u"Hamburg", "Carla,Diaz,202-555-0143",
         "Hi Carla, Anna Berg has sent you the following route from Bremen to Hamburg using Ostrel.\n"},
        {"contact and owner, no destination", "Anna Berg", u"H", "Carla,Diaz,202-555-0143",
         "Hi Carla, Anna Berg has sent you the following route using Ostrel.\n"},
        {"contact with a one-letter first name", "Anna Berg", u"Hamburg", "C,Diaz,202-555-0143",
         "Hi Diaz, Anna Berg has sent you the following route from Bremen to Hamburg using Ostrel.\n"},
        {"contact with no usable name", "Anna Berg", u"Hamburg", "C,,202-555-0143",
         "Hi , Anna Berg has sent you the following route from Bremen to Hamburg using Ostrel.\n"},
        {"contact, no owner", nullptr, u"Hamburg", "Carla,Diaz,202-555-0143",
         "Hi, the following route from Bremen to Hamburg has been sent to you using Ostrel.\n"},
        {"contact, one-letter owner", "A", u"H", "Carla,Diaz,202-555-0143",
         "Hi, the following route has been sent to you using Ostrel.\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new phone for each row, so that an owner or contact written for one row cannot reach
        // the next. The message is then the first and only one in its outbox.
        DeviceRootScope device;
        if (row.owner)
            device.write("registry.txt",
                         std::string("HKEY_CURRENT_USER\\ControlPanel\\Owner\tName\t1\t") + row.owner + "\n");
        // No answer is scripted for the chooser, so it makes its own choice and takes the one
        // contact in the file, whose mobile number is filled.
        if (row.contact) {
            device.write("contacts.csv", std::string(row.contact) + "\n");
            PhoneServices().sendRouteSmsToContact(MAIN_WINDOW, text16(u"1. Start"), text16(u"Bremen"),
                                                  text16(row.to));
        } else {
            PhoneServices().sendRouteSms(MAIN_WINDOW, text16(u"0123456789"), text16(u"1. Start"), text16(u"Bremen"),
                                         text16(row.to));
        }
        std::vector<OutboxFile> sent = readOutbox(device.path(), "sms");
        ASSERT_EQ(1u, sent.size());
        // The greeting ends with its own line break, and the one added here makes the blank line
        // before the route.
        EXPECT_EQ(std::string(row.greeting) + "\n1. Start" + FOOTER, sent[0].body);
    }
}

TEST_F(PhoneServicesTest, MessageTextIsTrimmedAndBracketsLeaveGreetingAndFooter) {
    // Cutting the brackets leaves an empty route. The message is sent all the same, with greeting
    // and footer around nothing.
    sms(u"0123456789", u"[all of it bracketed]", u"Bremen", u"");
    // Line breaks and blanks at the ends of the route text end up inside the message, between
    // greeting and footer, and survive there. Trimming concerns the ends of the whole message.
    sms(u"0123456789", u"\n \n1. Start\n\n", u"Bremen", u"");
    // Without an address the footer's last blank becomes the end of the message and is trimmed, so
    // the text ends right after "on". TearDown and the next SetUp restore the address for other
    // tests.
    RouteSender::setWebAddress(String());
    sms(u"0123456789", u"1. Start", u"Bremen", u"");
    std::vector<OutboxFile> sent = sentSms();
    ASSERT_EQ(3u, sent.size());
    const std::string greeting = "Hi, the following route has been sent to you using Ostrel.\n";
    EXPECT_EQ(greeting + "\n" + FOOTER, sent[0].body);
    EXPECT_EQ(greeting + "\n\n \n1. Start\n\n" + FOOTER, sent[1].body);
    EXPECT_EQ(greeting + "\n1. Start\nVisit us on", sent[2].body);
}

TEST_F(PhoneServicesTest, LongTextsAskHowManyMessagesFirst) {
    // The final text's length follows the route text's one for one; measure it once on a short route.
    sms(u"0123456789", u"x");
    ASSERT_EQ(1u, sentSms().size());
    // Everything but the route: greeting, blank line and footer, less the one "x". With the
    // default towns that is 83 + 28 = 111 characters. Bytes equal characters here because the text
    // is plain ASCII.
    const int fixed = (int)sentSms()[0].body.size() - 1;
    struct Row {
        int length;
        const char16_t* question;  // nullptr: sent without asking
    };
    // The question starts at 300 characters. Its counts fit length / 150 + 1 in whole numbers: 300
    // gives 3 and 450 gives 4, while 299 goes out without a question.
    const Row rows[] = {
        {299, nullptr},
        {300, u"This route will send 3 SMS messages. Normal SMS rates apply. Do you want to continue?"},
        {450, u"This route will send 4 SMS messages. Normal SMS rates apply. Do you want to continue?"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.length);
        MessageBoxScript::reset();
        size_t before = sentSms().size();
        // Fills the route so that the whole message has exactly the row's length: for 300 that is
        // 300 - 111 = 189 letters. The towns must be the same as in the measuring send, or the
        // fixed part differs.
        sms(u"0123456789", std::u16string(row.length - fixed, u'r'));
        std::vector<OutboxFile> sent = sentSms();
        ASSERT_EQ(before + 1, sent.size());
        EXPECT_EQ((size_t)row.length, sent.back().body.size());
        std::vector<ShownMessageBox> shown = MessageBoxScript::shown();
        // With no answer scripted the question lets the message go, so a long text shows two
        // boxes, the question and then the outcome.
        ASSERT_EQ(row.question ? 2u : 1u, shown.size());
        if (row.question) {
            EXPECT_EQ(row.question, shown[0].text);
            EXPECT_EQ(u" Send SMS", shown[0].caption);
            EXPECT_EQ(0x34u, shown[0].type);
        }
    }
    MessageBoxScript::reset();
    MessageBoxScript::answerNext(MBOX_ID_NO);
    size_t before = sentSms().size();
    // Here the 300 letters are the route alone; with the 111 of greeting and footer the message
    // has 411, well over the limit, so the question comes.
    sms(u"0123456789", std::u16string(300, u'r'));
    EXPECT_EQ(before, sentSms().size());
    EXPECT_EQ(1u, MessageBoxScript::shown().size()) << "nothing more after No";
}

TEST_F(PhoneServicesTest, SmsOutcomesAreShownWithTheWaitCursorAround) {
    struct Row {
        const char* name;
        bool refuseProvider;
        bool refuseSending;
        const char16_t* text;
        const char16_t* caption;
        uint32_t type;
        size_t written;
    };
    // Failing to open the provider and failing to send look the same to the user: one error box
    // and nothing written.
    const Row rows[] = {
        {"sent", false, false, u"The route has been sent.", u" Sending Route", 0x40, 1},
        {"provider cannot be opened", true, false, u"Unable to send the SMS!", u" SMS Sending Error", 0x10, 0},
        {"sending refused", false, true, u"Unable to send the SMS!", u" SMS Sending Error", 0x10, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DeviceRootScope device;
        MessageBoxScript::reset();
        // Both refusals are set on each row, false included, which switches off the one the row
        // before asked for.
        OutboxScript::refuseSmsProvider(row.refuseProvider);
        OutboxScript::refuseSms(row.refuseSending);
        sms(u"0123456789", u"1. Start");
        EXPECT_EQ(row.written, readOutbox(device.path(), "sms").size());
        std::vector<ShownMessageBox> shown = MessageBoxScript::shown();
        ASSERT_EQ(1u, shown.size());
        EXPECT_EQ(row.text, shown[0].text);
        EXPECT_EQ(row.caption, shown[0].caption);
        EXPECT_EQ(row.type, shown[0].type);
        EXPECT_EQ(MAIN_WINDOW, shown[0].owner);
        // The first cursor recorded must be the wait cursor, and after the call the usual one must
        // be current again, on the failing rows as well. The check for an empty list guards the
        // access to its front.
        std::vector<MUWORD> cursors = MessageBoxScript::cursors();
        ASSERT_FALSE(cursors.empty());
        EXPECT_EQ(loadSystemCursor(CURSOR_WAIT), cursors.front());
        EXPECT_EQ(loadSystemCursor(CURSOR_APPSTARTING), currentCursor());
    }
}

// All the addresses typed end up as recipients of one mail, not as one mail each.
TEST_F(PhoneServicesTest, MailAddressListsSplitIntoRecipients) {
    struct Row {
        const char* name;
        const char16_t* typed;
        std::vector<std::string> to;
    };
    const Row rows[] = {
        {"semicolon", u"a@x.org;b@y.org", {"a@x.org", "b@y.org"}},
        {"space", u"a@x.org b@y.org", {"a@x.org", "b@y.org"}},
        {"semicolon and space", u"a@x.org; b@y.org", {"a@x.org", "b@y.org"}},
        {"trailing semicolon", u"  a@x.org;", {"a@x.org"}},
        {"bracketed part cut", u"a@x[junk].org", {"a@x.org"}},
        {"an address with a line break refused", u"a@x.org;b@y.org\r\nBcc: c@z.org", {"a@x.org", "c@z.org"}},
        {"an address with a tab refused", u"a@x.org b\t@y.org", {"a@x.org"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DeviceRootScope device;
        mail(row.typed, u"1. Start");
        std::vector<OutboxFile> sent = readOutbox(device.path(), "mail");
        ASSERT_EQ(1u, sent.size());
        EXPECT_EQ(row.to, sent[0].values("To"));
    }
}

TEST_F(PhoneServicesTest, PlainMailGoesToTheSmsStoreWithSubjectAndBody) {
    // The SMS store stands between two others, so that choosing the first or the last store
    // instead of looking for the name would fail.
    root.write("device.ini", "messageStores=Work,SMS,Home\n");
    // The cut of "[B6]" leaves the blank before it, which is why the expected body has "Start "
    // before the line break.
    mail(u"a@x.org", u"1. Start [B6]\n2. End");
    std::vector<OutboxFile> sent = sentMail();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("SMS", sent[0].value("X-Message-Store"));
    EXPECT_EQ("0x28", sent[0].value("X-Message-Flags"));
    EXPECT_EQ("0x20000", sent[0].value("X-Message-Status"));
    EXPECT_EQ("Routing information.", sent[0].value("Subject"));
    EXPECT_TRUE(sent[0].attachments.empty());
    EXPECT_TRUE(sent[0].defects.empty());
    EXPECT_EQ("Hi, the following route from Bremen to Hamburg has been sent to you using Ostrel.\n\n1. Start \n2. End" +
                  std::string(FOOTER),
              sent[0].body);
    ASSERT_EQ(1u, MessageBoxScript::shown().size());
    EXPECT_EQ(u"E-Mail has been sent.", MessageBoxScript::shown()[0].text);
    EXPECT_EQ(u" Sending Route", MessageBoxScript::shown()[0].caption);
    EXPECT_EQ(0x40u, MessageBoxScript::shown()[0].type);

    // The owner set after the first mail changes the subject of the second, so the name must not
    // be kept from the first send.
    setOwner("Anna Berg");
    mail(u"a@x.org", u"1. Start");
    ASSERT_EQ(2u, sentMail().size());
    EXPECT_EQ("Anna Berg has sent you routing information.", sentMail()[1].value("Subject"));
}

TEST_F(PhoneServicesTest, MailWithMapGoesToEveryStoreAndFreesTheImage) {
    root.write("device.ini", "messageStores=Work,SMS\n");
    const char gif[] = "GIF87a-map";
    // Handed over for good: the call frees the buffer and sets the caller's pointer to null, so
    // the test never frees it itself. It has to come from malloc. The size less one leaves out the
    // string's closing zero.
    uint8_t* image = (uint8_t*)malloc(sizeof gif - 1);
    memcpy(image, gif, sizeof gif - 1);
    int bytes = (int)sizeof gif - 1;
    PhoneServices().sendRouteEmailWithMap(MAIN_WINDOW, text16(u"a@x.org"), text16(u"1. Start"), text16(u"Bremen"),
                                          text16(u"Hamburg"), image, bytes);
    EXPECT_EQ(nullptr, image);
    std::vector<OutboxFile> sent = sentMail();
    // With a map the mail is written once for each store, in the order of the stores in
    // device.ini, unlike the plain mail, which goes to the SMS store alone.
    ASSERT_EQ(2u, sent.size());
    EXPECT_EQ("Work", sent[0].value("X-Message-Store"));
    EXPECT_EQ("SMS", sent[1].value("X-Message-Store"));
    for (const OutboxFile& f : sent) {
        ASSERT_EQ(1u, f.attachments.size());
        EXPECT_EQ("map.gif", f.attachments[0].fileName);
        EXPECT_EQ("image/gif", f.attachments[0].contentType);
        EXPECT_EQ("0x20000", f.attachments[0].status);
        EXPECT_EQ("GIF87a-map", f.attachments[0].data);
    }

    // A null image of zero bytes is accepted and the mail still goes to both stores: two from
    // before and two now make the four expected.
    uint8_t* none = nullptr;
    int zero = 0;
    PhoneServices().sendRouteEmailWithMap(MAIN_WINDOW, text16(u"a@x.org"), text16(u"r"), text16(u"A"), text16(u"B"),
                                          none, zero);
    EXPECT_EQ(4u, sentMail().size());
}

TEST_F(PhoneServicesTest, RefusedMailShowsTheSetupQuestion) {
    OutboxScript::refuseMail(true);
    mail(u"a@x.org", u"1. Start");
    EXPECT_TRUE(sentMail().empty());
    ASSERT_EQ(1u, MessageBoxScript::shown().size());
    EXPECT_EQ(u"Unable to send the E-Mail!\nHas your E-Mail account been setup?", MessageBoxScript::shown()[0].text);
    EXPECT_EQ(u" E-Mail Sending Error", MessageBoxScript::shown()[0].caption);
    EXPECT_EQ(0x10u, MessageBoxScript::shown()[0].type);

    // The refusal is lifted first, so that the second failure can come only from the list of
    // stores, which has none named SMS. The user sees the same box for both.
    OutboxScript::refuseMail(false);
    root.write("device.ini", "messageStores=Work\n");
    MessageBoxScript::reset();
    mail(u"a@x.org", u"1. Start");
    EXPECT_TRUE(sentMail().empty()) << "no store named SMS";
    EXPECT_EQ(u"Unable to send the E-Mail!\nHas your E-Mail account been setup?", MessageBoxScript::shown()[0].text);
}

// A typed list that holds no address leaves nobody to deliver to: nothing is handed over, with or without the map,
// and the box says the mail could not be sent rather than that it was.
TEST_F(PhoneServicesTest, AListWithoutAnAddressSendsNothing) {
    // Both kinds of mail find their store here, so what fails is the empty list of recipients
    // alone.
    root.write("device.ini", "messageStores=Work,SMS\n");
    struct Row {
        const char* name;
        const char16_t* typed;
        bool withMap;
    };
    const Row rows[] = {
        {"two blanks", u"  ", false},
        {"separators only", u"; ;", false},
        {"all of it bracketed", u"[a@x.org]", false},
        {"separators only, with the map", u";;", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MessageBoxScript::reset();
        if (row.withMap) {
            // The buffer is taken over even when nothing is sent: the pointer must come back null
            // on this way out too, or the image would leak.
            uint8_t* image = (uint8_t*)malloc(4);
            memcpy(image, "GIF8", 4);
            int bytes = 4;
            PhoneServices().sendRouteEmailWithMap(MAIN_WINDOW, text16(row.typed), text16(u"1. Start"),
                                                  text16(u"Bremen"), text16(u"Hamburg"), image, bytes);
            EXPECT_EQ(nullptr, image);
        } else {
            mail(row.typed, u"1. Start");
        }
        EXPECT_TRUE(sentMail().empty());
        EXPECT_EQ((std::vector<std::u16string>{u"Unable to send the E-Mail!\nHas your E-Mail account been setup?"}),
                  boxes());
    }
}

// Sending to a contact the user picks: the chooser asks for the property the message needs, the contact's number is
// cleaned as a typed one, the outcome is shown and the contacts connection is closed on every way out.
TEST_F(PhoneServicesTest, SmsToAContactGoesToItsCleanedMobileNumber) {
    // The owner is needed for the check of "Hi Carla, " below, because the greeting leaves out the
    // contact's name when there is none.
    setOwner("Anna Berg");
    // The fields are first name, last name, mobile number and e-mail address. Contacts are
    // numbered by line from 1, so answer 2 is Dan, whose number cleans to 55501 and is too short,
    // and answer 3 is Erin, whose number is empty.
    root.write("contacts.csv",
               "Carla,Diaz,(202) 555-0143,carla@example.org\n"
               "Dan,Eve,555-01\n"
               "Erin,Fox,,erin@example.org\n");
    struct Row {
        const char* name;
        int answer;  // -1: the chooser's own choice; 0: cancelled
        bool refuseLogon;
        int result;
        const char* sentTo;  // nullptr: nothing sent
        std::vector<std::u16string> boxes;
    };
    const std::u16string invalid = u"Invalid cell phone number!";
    // The result is 1 only for a message sent. A number that cannot be used shows the error box,
    // but a cancelled chooser and a refused log-on end without any box.
    const Row rows[] = {
        {"first contact with a number", -1, false, 1, "2025550143", {u"The route has been sent."}},
        {"chosen contact", 1, false, 1, "2025550143", {u"The route has been sent."}},
        {"number too short", 2, false, 0, nullptr, {invalid}},
        {"no number at all", 3, false, 0, nullptr, {invalid}},
        {"chooser cancelled", 0, false, 0, nullptr, {}},
        {"contacts log-on refused", 1, true, 0, nullptr, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ContactsScript::reset();
        MessageBoxScript::reset();
        ContactsScript::refuseLogon(row.refuseLogon);
        // Zero is a scripted answer as well and means cancel. Only -1 leaves the chooser without
        // one, so that it picks by itself.
        if (row.answer >= 0)
            ContactsScript::answerNext(static_cast<ContactId>(row.answer));
        const size_t before = sentSms().size();
        EXPECT_EQ(row.result, SmsRouteSender().sendToContact(MAIN_WINDOW, text16(u"1. Start"), text16(u"Bremen"),
                                                            text16(u"Hamburg")));
        const std::vector<OutboxFile> sent = sentSms();
        ASSERT_EQ(before + (row.sentTo ? 1 : 0), sent.size());
        if (row.sentTo) {
            EXPECT_EQ(row.sentTo, sent.back().value("To"));
            // Searching backwards from position 0 can match only at the very beginning, so a
            // result of 0 means the body starts with the greeting.
            EXPECT_EQ(0u, sent.back().body.rfind("Hi Carla, ", 0)) << sent.back().body;
        }
        EXPECT_EQ(row.boxes, boxes());
        EXPECT_EQ(0, ContactsScript::openSessions());
        if (row.refuseLogon)
            continue;
        ASSERT_EQ(1u, ContactsScript::requests().size());
        EXPECT_EQ(std::vector<uint32_t>{CONTACT_PROPERTY_MOBILE}, ContactsScript::requests()[0].requiredProperties);
        EXPECT_EQ(52u, ContactsScript::requests()[0].size);
        EXPECT_EQ(0x18u, ContactsScript::requests()[0].flags);
    }
    // A No to the count question sends nothing and closes the connection too.
    MessageBoxScript::reset();
    // Two answers are scripted for one call: contact 1 for the chooser and then No for the count
    // question, which the 300 letters of the route bring up even before the greeting is added.
    MessageBoxScript::answerNext(MBOX_ID_NO);
    ContactsScript::answerNext(1);
    const size_t before = sentSms().size();
    EXPECT_EQ(0, SmsRouteSender().sendToContact(MAIN_WINDOW, text16(std::u16string(300, u'r')), text16(u"Bremen"),
                                                text16(u"Hamburg")));
    EXPECT_EQ(before, sentSms().size());
    EXPECT_EQ(0, ContactsScript::openSessions());
}

TEST_F(PhoneServicesTest, MailToAContactGoesToItsFirstUsableAddress) {
    root.write("device.ini", "messageStores=Work,SMS\n");
    // The e-mail addresses start at the fourth field, and a contact may have several. Carla's "ab"
    // is too short and her second address is used; none of Erin's has more than two characters;
    // Finn has no address at all.
    root.write("contacts.csv",
               "Carla,Diaz,,ab,carla@example.org,c2@example.org\n"
               "Dan,Eve,,dan@example.net\n"
               "Erin,Fox,,ab,,x\n"
               "Finn,Gray,202-555-0143\n");
    // The owner's name is written as UTF-8 bytes and must come back as the same bytes in subject
    // and body, so a lossy conversion on the way shows up here.
    setOwner("J\xC3\xBCrgen M\xC3\xBCller");
    const std::u16string unable = u"Unable to send the E-Mail!\nHas your E-Mail account been setup?";
    struct Row {
        const char* name;
        int answer;  // -1: the chooser's own choice; 0: cancelled
        bool withMap;
        int result;
        std::vector<std::string> stores;  // the mails written, by store
        const char* to;
        const char* greeting;
        std::vector<std::u16string> boxes;
    };
    // The result does not tell whether a mail went out. Erin, whose addresses are all too short,
    // gives 1 together with the error box, while Finn without an address and a cancelled chooser
    // give 0 and no box.
    const Row rows[] = {
        {"first contact with an address, its 2-character first address skipped", -1, false, 1, {"SMS"},
         "carla@example.org", "Hi Carla, ", {u"E-Mail has been sent."}},
        {"chosen contact", 2, false, 1, {"SMS"}, "dan@example.net", "Hi Dan, ", {u"E-Mail has been sent."}},
        {"with the map into every store", 2, true, 1, {"Work", "SMS"}, "dan@example.net", "Hi Dan, ",
         {u"E-Mail has been sent."}},
        {"no address longer than 2 characters", 3, false, 1, {}, nullptr, nullptr, {unable}},
        {"no address at all", 4, false, 0, {}, nullptr, nullptr, {}},
        {"chooser cancelled", 0, true, 0, {}, nullptr, nullptr, {}},
    };
    const std::string gif = "GIF89a\x01\x00\x01\x00\x00\x00\x00;";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ContactsScript::reset();
        MessageBoxScript::reset();
        OutboxScript::reset();
        if (row.answer >= 0)
            ContactsScript::answerNext(static_cast<ContactId>(row.answer));
        const size_t before = sentMail().size();
        MailRouteSender sender;
        // Unlike PhoneServices::sendRouteEmailWithMap, the sender itself only reads the image and
        // leaves it to the caller, so the same bytes serve for each row with a map.
        const int result =
            row.withMap ? sender.sendWithMapToContact(MAIN_WINDOW, text16(u"1. Start"), text16(u"Bremen"),
                                                      text16(u"Hamburg"), (const uint8_t*)gif.data(), (int)gif.size())
                        : sender.sendToContact(MAIN_WINDOW, text16(u"1. Start"), text16(u"Bremen"), text16(u"Hamburg"));
        EXPECT_EQ(row.result, result);
        const std::vector<OutboxFile> sent = sentMail();
        ASSERT_EQ(before + row.stores.size(), sent.size());
        EXPECT_EQ(row.boxes, boxes());
        EXPECT_EQ(0, ContactsScript::openSessions());
        EXPECT_EQ(0, OutboxScript::openMailSessions());
        if (row.answer != 0) {
            ASSERT_EQ(1u, ContactsScript::requests().size());
            EXPECT_EQ(std::vector<uint32_t>{CONTACT_PROPERTY_EMAIL}, ContactsScript::requests()[0].requiredProperties);
        }
        // The mails of this row start after the ones counted before and must follow the order of
        // the stores listed in the row.
        for (size_t k = 0; k < row.stores.size(); k++) {
            const OutboxFile& mail = sent[before + k];
            EXPECT_EQ(row.stores[k], mail.value("X-Message-Store"));
            EXPECT_EQ(std::vector<std::string>{row.to}, mail.values("To"));
            EXPECT_EQ("J\xC3\xBCrgen M\xC3\xBCller has sent you routing information.", mail.value("Subject"));
            // A mail with a map has one more line break between the route and the footer than a
            // plain one.
            EXPECT_EQ(std::string(row.greeting) +
                          "J\xC3\xBCrgen M\xC3\xBCller has sent you the following route from Bremen to Hamburg using "
                          "Ostrel.\n\n1. Start" +
                          (row.withMap ? "\n" : "") + FOOTER,
                      mail.body);
            EXPECT_TRUE(mail.defects.empty());
            ASSERT_EQ(row.withMap ? 1u : 0u, mail.attachments.size());
            if (row.withMap) {
                EXPECT_EQ("map.gif", mail.attachments[0].fileName);
                EXPECT_EQ(gif, mail.attachments[0].data);
            }
        }
        // The wait cursor shows while the mail is handed over and the usual one is back after.
        if (!row.stores.empty()) {
            // One cursor is recorded for each mail submitted, so two stores give two entries, and
            // the wait cursor must still show at the second.
            const std::vector<MUWORD> cursors = OutboxScript::cursorsAtSubmit();
            ASSERT_EQ(row.stores.size(), cursors.size());
            for (MUWORD c : cursors)
                EXPECT_EQ(loadSystemCursor(CURSOR_WAIT), c);
            EXPECT_EQ(loadSystemCursor(CURSOR_APPSTARTING), currentCursor());
        }
    }
}

// Every step of handing over a mail can fail: the mail is not sent, the box says so, the wait cursor is gone and no
// session is left open.
TEST_F(PhoneServicesTest, EachFailingMailStepShowsTheSetupQuestion) {
    root.write("contacts.csv", "Carla,Diaz,,carla@example.org\n");
    // Runs over the enum from LOGON up to, but not including, MAIL_STEPS. A step added between the
    // two is tested without a change here.
    for (int step = OutboxScript::LOGON; step < OutboxScript::MAIL_STEPS; step++) {
        SCOPED_TRACE(step);
        ContactsScript::reset();
        MessageBoxScript::reset();
        // The reset removes the failure of the round before, so that exactly one step fails at a
        // time.
        OutboxScript::reset();
        OutboxScript::failMailStep(static_cast<OutboxScript::MailStep>(step));
        const size_t before = sentMail().size();
        // Still 1: a contact with a usable address was found, and the failure is told by the box
        // alone.
        EXPECT_EQ(1, MailRouteSender().sendToContact(MAIN_WINDOW, text16(u"1. Start"), text16(u"Bremen"),
                                                     text16(u"Hamburg")));
        EXPECT_EQ(before, sentMail().size());
        EXPECT_EQ((std::vector<std::u16string>{u"Unable to send the E-Mail!\nHas your E-Mail account been setup?"}),
                  boxes());
        EXPECT_EQ(loadSystemCursor(CURSOR_APPSTARTING), currentCursor());
        EXPECT_EQ(0, ContactsScript::openSessions());
        EXPECT_EQ(0, OutboxScript::openMailSessions());
    }
}

// The wait cursor and the usual one in its place, set in the platform; a position handed to the target of the last
// cell-tower start, and to nobody before one.
TEST(PhoneServicesFacade, CursorsAndTheRecordedPositionTarget) {
    PhoneServices::showWaitCursor();
    EXPECT_EQ(loadSystemCursor(CURSOR_WAIT), currentCursor());
    PhoneServices::restoreCursor();
    EXPECT_EQ(loadSystemCursor(CURSOR_APPSTARTING), currentCursor());

    // Keeps each position it is given, in order, so that one handed over too early would show as
    // an extra entry.
    struct Recorder : CellPositionTarget {
        std::vector<std::pair<double, double>> found;
        void cellPositionFound(double latitude, double longitude) override { found.push_back({latitude, longitude}); }
    } target;
    PhoneServices services;
    // Sent before any start, so it must reach nobody: the pair 1, 2 is not among the positions
    // expected at the end.
    services.notifyTarget(1, 2);
    services.startCellTowerLocation(&target, false);
    services.notifyTarget(3121.5, 596.25);
    // The locator is one shared instance and the target lives on this test's stack, so it must be
    // forgotten before the test returns, or the locator would keep a dangling pointer.
    CellTowerLocator::instance().forget(&target);
    EXPECT_EQ((std::vector<std::pair<double, double>>{{3121.5, 596.25}}), target.found);
}

// Great-circle distances of positions in minutes of arc.
TEST(PhoneServicesDistance, MinutesOfArcBecomeMetres) {
    struct Row {
        const char* name;
        double lat1, lon1, lat2, lon2;
        double metres;
        double tolerance;
    };
    // 3000 minutes are 50 degrees and 3600 are 60. A minute of longitude shrinks with the cosine
    // of the latitude, and cos 60 is 0.5, so 1853 m become 926.5 m. One metre of tolerance leaves
    // room for the earth radius used. For equal points it is almost zero, and a NaN from rounding
    // would fail as well.
    const Row rows[] = {
        {"one minute of latitude: a nautical mile", 3000.0, 600.0, 3001.0, 600.0, 1853.0, 1.0},
        {"one minute of longitude at 60 degrees: half of it", 3600.0, 600.0, 3600.0, 601.0, 926.5, 1.0},
        {"the same point", 3000.0, 600.0, 3000.0, 600.0, 0.0, 1e-6},
        {"either way round", 3001.0, 600.0, 3000.0, 600.0, 1853.0, 1.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NEAR(row.metres, PhoneServices::distanceMeters(row.lat1, row.lon1, row.lat2, row.lon2), row.tolerance);
    }
}

namespace {

// The guidance through the facade, with the program folder as the sounds' home.
class PhoneServicesGuidance : public LoggedRuntimeTest {
protected:
    void SetUp() override {
        LoggedRuntimeTest::SetUp();
        // The folder is given with its closing backslash; the paths of the sounds are this folder
        // followed by "Sound" and the file's name.
        System::setAppDirectory(text16(u"\\Programs\\Ostrel\\"));
        clearRecordedWavePlays();
    }
    void TearDown() override {
        // The guidance is one instance for the whole process, so it is stopped here and does not
        // run on into the next test. The recorded sounds are cleared after the stop, in case it
        // adds one.
        PhoneServices().stopGuidance(false);
        clearRecordedWavePlays();
        LoggedRuntimeTest::TearDown();
    }
};

}  // namespace

TEST_F(PhoneServicesGuidance, CallsReachTheOneGuidance) {
    {
        // This object is gone before the checks begin. What it was given must live on in
        // VoiceGuidance::instance(), and the PhoneServices objects made below have to reach the
        // same guidance.
        PhoneServices services;
        services.resetGuidance();
        // The first two numbers are latitude and longitude in minutes of arc, the next two the
        // place on the map, and the fifth is the turn that getNextManeuverInfo gives back.
        services.addGuidanceManeuver(3000, 600, 11, 12, 0, 99, text16(u"Start [A1] here"), 0);
        services.addGuidanceManeuver(3002, 600, 21, 22, 2, 99, text16(u"Turn right [B6]"), 0);
        services.addGuidanceManeuver(3002, 602, 31, 32, 0, 99, text16(u"Arrive"), 0);
        // Steps of 0.5 are exact in binary, so the loop does reach 3002 and adds five points going
        // north. The sixth, added after it, leads east to the destination.
        for (double latitude = 3000; latitude <= 3002; latitude += 0.5)
            services.addGuidanceRoutePoint(latitude, 600);
        services.addGuidanceRoutePoint(3002, 602);
        services.startGuidance(true);
    }
    const VoiceGuidance& guidance = VoiceGuidance::instance();
    ASSERT_EQ(3, guidance.getManeuverCount());
    // The texts are cut like a message's but not trimmed: two blanks stay inside the first and one
    // at the end of the second.
    EXPECT_EQ(u"Start  here", chars16(guidance.getManeuver(0)->text));
    EXPECT_EQ(u"Turn right ", chars16(guidance.getManeuver(1)->text));
    EXPECT_EQ(21, guidance.getManeuver(1)->mapX);
    EXPECT_EQ(22, guidance.getManeuver(1)->mapY);
    std::vector<WavePlay> plays = recordedWavePlays();
    ASSERT_EQ(1u, plays.size());
    EXPECT_EQ(u"\\Programs\\Ostrel\\Sound\\nav_started.wav", plays[0].path);

    int turn = 0;
    double latitude = 0, longitude = 0;
    PhoneServices().getNextManeuverInfo(turn, latitude, longitude);
    // Started but not yet matched to a position, the guidance has no next maneuver and reports -1
    // as the turn.
    EXPECT_EQ(-1, turn);
    // Half a minute along the first leg the start lies behind, so the next maneuver is the right
    // turn at 3002, 600.
    PhoneServices().findNearestSegment(3000.5, 600);
    PhoneServices().getNextManeuverInfo(turn, latitude, longitude);
    EXPECT_EQ(2, turn);
    EXPECT_EQ(3002.0, latitude);
    EXPECT_EQ(600.0, longitude);

    clearRecordedWavePlays();
    // About 480 m before the right turn.
    PhoneServices().updateGuidance(3001.7, 600, 0, 0);
    // The update before this one was 0.3 minutes from the turn, about 556 m, and this one is 0.26,
    // about 482 m. The two together must play the 500 m announcement once, not at each update.
    PhoneServices().updateGuidance(3001.74, 600, 0, 0);
    plays = recordedWavePlays();
    ASSERT_EQ(1u, plays.size());
    EXPECT_EQ(u"\\Programs\\Ostrel\\Sound\\500_right.wav", plays[0].path);
    // The last maneuver, at longitude 602, is still ahead, and the position lies on the first leg,
    // so neither an arrival nor a new calculation is due.
    EXPECT_FALSE(PhoneServices().isArrived());
    EXPECT_FALSE(PhoneServices().isRecalculationNeeded());

    clearRecordedWavePlays();
    // Stopping with true plays the closing sound and empties the list of maneuvers. The reference
    // taken above stays valid, because the instance itself remains.
    PhoneServices().stopGuidance(true);
    EXPECT_EQ(0, guidance.getManeuverCount());
    plays = recordedWavePlays();
    ASSERT_EQ(1u, plays.size());
    EXPECT_EQ(u"\\Programs\\Ostrel\\Sound\\nav_ended.wav", plays[0].path);
}
