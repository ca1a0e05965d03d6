// The phone's contacts: the file read line by line with damaged lines skipped by number and reason, written back the
// same, the store written whole for the user only, its sessions and the scripted chooser.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/phone/Contacts.h"
#include "platform/phone/ContactsFile.h"
#include "support/DeviceRootScope.h"

using namespace plat;

namespace {

// Checks the contacts on two levels: ContactsFile::parse and format, which turn text into contacts
// and back without a device, and the store in contacts.csv of the device root, reached through
// saveContacts, sessions and chooseContact. contact() builds the values that the first level
// compares and the second one saves. A session handle comes from contactsLogon and serves
// contactsItem until contactsLogoff ends it. ContactsScript is state shared by all tests, so the
// fixture resets it before and after each of its own.
Contact contact(const std::u16string& first, const std::u16string& last, const std::u16string& mobile,
                const std::u16string& email1 = u"", const std::u16string& email2 = u"")
{
    Contact c;
    c.firstName = first;
    c.lastName = last;
    c.mobile = mobile;
    // Two of the three e-mail slots can be given here; a test that needs the third sets it on the
    // result.
    c.email[0] = email1;
    c.email[1] = email2;
    return c;
}

class ContactsTest : public ::testing::Test {
protected:
    void SetUp() override { ContactsScript::reset(); }
    void TearDown() override
    {
        ContactsScript::reset();
        EXPECT_EQ(0, ContactsScript::openSessions());
    }

    DeviceRootScope root;
};

}  // namespace

TEST(ContactsFileTest, LinesBecomeContactsInFileOrder)
{
    // One file holds the variations that are no damage: a byte order mark before a comment line,
    // both line endings, a blank line, blanks around quoted fields, a doubled quote for a single
    // one, a line of two fields, letters beyond ASCII and a last line without an end.
    const std::string file = "\xEF\xBB\xBF# first, last, mobile, e-mail\r\n"
                             "Anna,Berg,+49 555 0100,anna@example.org\r\n"
                             "\n"
                             "  \"Berg, Jr.\" , \"Say \"\"hi\"\"\",0555-0101,,b2@example.net,b3@example.com\n"
                             "J,Doe\n"
                             "J\xC3\xBCrgen,M\xC3\xBCller,0555 0102";
    std::vector<ContactsFile::Skipped> skipped;
    const std::vector<Contact> got = ContactsFile::parse(file, &skipped);
    // The empty fourth field keeps its place: email[0] stays empty, b2 goes to email[1] and b3 to
    // email[2], with no moving up.
    Contact second = contact(u"Berg, Jr.", u"Say \"hi\"", u"0555-0101", u"", u"b2@example.net");
    second.email[2] = u"b3@example.com";
    const std::vector<Contact> expected = {contact(u"Anna", u"Berg", u"+49 555 0100", u"anna@example.org"), second,
                                           contact(u"J", u"Doe", u""),
                                           contact(u"J\u00fcrgen", u"M\u00fcller", u"0555 0102")};
    EXPECT_EQ(expected, got);
    EXPECT_TRUE(skipped.empty());
}

TEST(ContactsFileTest, DamagedLinesAreSkippedByNumberAndReason)
{
    struct Row {
        const char* name;
        std::string line;
        const char* reason;
    };
    // 255 letters are one over the field's cap of 254. The long line has 2 + 4100 bytes against a
    // cap of 4096; its second field is over the field's cap too, so the expected reason also fixes
    // that the line's length is judged first.
    const Row rows[] = {
        {"seven fields", "a,b,c,d,e,f,g", "more than six fields"},
        {"unclosed quote", "\"a,b", "a broken quote"},
        {"text after a closing quote", "\"a\"b,c", "a broken quote"},
        {"quote inside a bare field", "a\"b,c", "a quote inside an unquoted field"},
        {"not UTF-8", "a\xFF,b", "not UTF-8"},
        {"control character", "a\x01,b", "a control character"},
        {"field over the cap", std::string(255, 'x') + ",b", "a field longer than 254 characters"},
        {"line over the cap", "a," + std::string(4100, 'x'), "a line longer than 4096 bytes"},
        {"only empty fields", ",,,", "no field"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<ContactsFile::Skipped> skipped;
        // The damaged line stands between two good ones, so a parser that lost its place, for
        // instance by reading on inside an unclosed quote, would miss B.
        const std::vector<Contact> got = ContactsFile::parse("A,One\n" + row.line + "\nB,Two\n", &skipped);
        ASSERT_EQ(2u, got.size()) << "the lines around it are read";
        EXPECT_EQ(u"B", got[1].firstName);
        ASSERT_EQ(1u, skipped.size());
        // Lines are counted from 1, so the damaged one is number 2.
        EXPECT_EQ(2u, skipped[0].line);
        EXPECT_EQ(row.reason, skipped[0].reason);
    }
}

TEST(ContactsFileTest, CapsOnContactsAndBytesEndTheReading)
{
    std::string many;
    // Runs up to and including kMaxContacts, which makes one contact more than the cap allows.
    for (size_t i = 0; i <= ContactsFile::kMaxContacts; i++)
        many += "N" + std::to_string(i) + ",L\n";
    std::vector<ContactsFile::Skipped> skipped;
    EXPECT_EQ(ContactsFile::kMaxContacts, ContactsFile::parse(many, &skipped).size());
    ASSERT_EQ(1u, skipped.size());
    // With one contact to a line, the first line too many is number kMaxContacts + 1.
    EXPECT_EQ(ContactsFile::kMaxContacts + 1, skipped[0].line);

    // A line that runs over the byte cap is not read half.
    std::string big;
    const std::string line = "Name,Last," + std::string(200, '1') + "\n";
    // A line has 10 + 200 + 1 = 211 bytes. Of those, 4969 fit into 1 MiB and 117 bytes remain, so
    // the one line added afterwards crosses the cap in its middle. This needs a kMaxContacts of at
    // least that many, or the other cap would end the reading first.
    while (big.size() + line.size() <= ContactsFile::kMaxBytes)
        big += line;
    const size_t whole = big.size() / line.size();
    big += line;
    skipped.clear();
    EXPECT_EQ(whole, ContactsFile::parse(big, &skipped).size());
    ASSERT_EQ(1u, skipped.size());
    EXPECT_EQ("past the file's size cap of 1 MiB", skipped[0].reason);
}

TEST(ContactsFileTest, WrittenContactsReadBackTheSame)
{
    // Each of the last three holds something that a bare field would lose or change: blanks at the
    // edges, a comma, quotes, a leading # that makes a line a comment, and U+FEFF, which is also
    // the byte order mark.
    const std::vector<Contact> contacts = {
        contact(u"Anna", u"Berg", u"+49 555 0100", u"anna@example.org"),
        contact(u" padded ", u"a,b", u"\"quoted\""),
        contact(u"#hash", u"", u"", u"", u"x@example.org"),
        contact(u"\uFEFFmark", u"\u00fcml\u00e4ut", u""),
    };
    std::string bytes;
    ASSERT_TRUE(ContactsFile::format(contacts, bytes));
    std::vector<ContactsFile::Skipped> skipped;
    EXPECT_EQ(contacts, ContactsFile::parse(bytes, &skipped));
    EXPECT_TRUE(skipped.empty());

    struct Row {
        const char* name;
        Contact refused;
    };
    // format refuses what could not be read back. An unpaired surrogate has no UTF-8 form, a line
    // feed would split the contact in two, and a contact without any value would give a line that
    // parse skips as "no field".
    const Row rows[] = {
        {"a line feed", contact(u"a\nb", u"", u"")},
        {"a C1 control", contact(u"a\u0085b", u"", u"")},
        {"an unpaired surrogate", contact(u"a\xD800", u"", u"")},
        {"a field over the cap", contact(std::u16string(255, u'x'), u"", u"")},
        {"nothing at all", Contact()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Shows that a refusal leaves the caller's string as it was and does not hand out half a
        // file.
        std::string out = "untouched";
        EXPECT_FALSE(ContactsFile::format({row.refused}, out));
        EXPECT_EQ("untouched", out);
    }
}

TEST_F(ContactsTest, TheStoreIsWrittenWholeForTheUserOnly)
{
    ASSERT_TRUE(saveContacts({contact(u"Anna", u"Berg", u"0555 0100")}));
    struct stat st {};
    ASSERT_EQ(0, stat(contactsPath().c_str(), &st));
    // The mask drops the file type bits of st_mode; what is left is reading and writing for the
    // owner and nothing for others.
    EXPECT_EQ(0600u, st.st_mode & 0777);
    // The three empty e-mail fields at the end are left off and leave no commas.
    EXPECT_EQ("Anna,Berg,0555 0100\n", root.read("contacts.csv"));
    EXPECT_FALSE(saveContacts({contact(u"a\rb", u"", u"")}));
    EXPECT_EQ("Anna,Berg,0555 0100\n", root.read("contacts.csv")) << "a refused store leaves the old one";
    struct stat tmp {};
    // No temporary file stays beside the store, neither after the write nor after the refusal.
    EXPECT_NE(0, stat((contactsPath() + ".tmp").c_str(), &tmp));
}

TEST_F(ContactsTest, SessionsReadTheStoreAndEndOnLogoff)
{
    root.write("contacts.csv", "Anna,Berg,0555 0100\nbroken\"line\nBen,Cole,,ben@example.org\n");
    ContactsSession session = 0;
    ASSERT_EQ(0, contactsLogon(session));
    EXPECT_EQ(1, ContactsScript::openSessions());
    Contact c;
    ASSERT_EQ(0, contactsItem(session, 2, c));
    EXPECT_EQ(u"Ben", c.firstName);
    EXPECT_EQ(CONTACTS_E_NOT_FOUND, contactsItem(session, 3, c));
    EXPECT_EQ(CONTACTS_E_NOT_FOUND, contactsItem(session, 0, c));
    EXPECT_EQ(0, contactsLogoff(session));
    // A dead handle is an invalid argument, which a caller can tell from the "not found" of a live
    // session asked for a missing item.
    EXPECT_EQ(CONTACTS_E_INVALID_ARG, contactsItem(session, 1, c));
    EXPECT_EQ(CONTACTS_E_INVALID_ARG, contactsLogoff(session));

    ContactsScript::refuseLogon(true);
    EXPECT_EQ(CONTACTS_E_FAILED, contactsLogon(session));
    ContactsScript::refuseLogon(false);
    // A missing store is an empty one.
    DeviceRootScope empty;
    ASSERT_EQ(0, contactsLogon(session));
    EXPECT_EQ(CONTACTS_E_NOT_FOUND, contactsItem(session, 1, c));
    EXPECT_EQ(0, contactsLogoff(session));
}

TEST_F(ContactsTest, TheChooserTakesTheScriptedAnswerOrTheFirstFittingContact)
{
    root.write("contacts.csv", "Anna,Berg,,anna@example.org\nBen,Cole,0555 0101\n");
    struct Row {
        const char* name;
        int answer;  // -1: none scripted
        uint32_t property;
        int result;
        ContactId chosen;
    };
    // Anna is contact 1 with an address and no number, Ben contact 2 with a number and no address,
    // so without a script the property alone decides. A scripted answer is taken as it is: 1 is
    // chosen for a mobile number though Anna has none. An answer of 0 cancels, and so does 3, an
    // id past the two contacts.
    const Row rows[] = {
        {"first with a mobile number", -1, CONTACT_PROPERTY_MOBILE, 0, 2},
        {"first with an address", -1, CONTACT_PROPERTY_EMAIL, 0, 1},
        {"scripted", 1, CONTACT_PROPERTY_MOBILE, 0, 1},
        {"scripted cancel", 0, CONTACT_PROPERTY_MOBILE, CONTACTS_E_CANCELLED, 0},
        {"scripted id the store lacks", 3, CONTACT_PROPERTY_MOBILE, CONTACTS_E_CANCELLED, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ContactsScript::reset();
        // -1 marks a row without a script, because 0 is itself an answer, the cancel.
        if (row.answer >= 0)
            ContactsScript::answerNext(static_cast<ContactId>(row.answer));
        ContactChooserRequest request;
        request.requiredProperties.push_back(row.property);
        EXPECT_EQ(row.result, chooseContact(request));
        EXPECT_EQ(row.chosen, request.chosen);
        ASSERT_EQ(1u, ContactsScript::requests().size());
        EXPECT_EQ(std::vector<uint32_t>{row.property}, ContactsScript::requests()[0].requiredProperties);
    }
    root.write("contacts.csv", "Anna,Berg\n");
    ContactChooserRequest request;
    request.requiredProperties.push_back(CONTACT_PROPERTY_MOBILE);
    EXPECT_EQ(CONTACTS_E_CANCELLED, chooseContact(request)) << "no contact fits";
}
