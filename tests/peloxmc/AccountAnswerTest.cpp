// The account server's answer: its header and status, quoted fields, columns and numbers, and the import that
// replaces the addresses imported before while the user's own bookmarks stay.
#include "peloxmc/AccountAnswer.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "peloxmc/BookmarkManager.h"
#include "peloxmc/MMCBookmarks.h"
#include "support/LoggedRuntimeTest.h"
#include "support/Text16.h"

namespace {

// Feeds complete account answers to the importer and compares three things: the result code, the
// log and the bookmarks in the store. An answer runs in order through a version line, header
// lines, an empty line, a descriptor naming the columns and one line for each address, and the
// tests break it at each of these stages. Stores are compared as lists of short texts in store
// order, so sorting is checked along with content. Across the tests a successful import replaces
// the earlier imported bookmarks, while a failed one changes nothing.
class AccountAnswerTest : public LoggedRuntimeTest {
protected:
    static String text(const std::string& s) { return String(s.c_str()); }

    // Line feeds become "|".
    static std::string narrow(const String& s)
    {
        // Each code unit is cut down to one char, so this suits ASCII text only.
        std::string out;
        for (char16_t c : chars16(s))
            out += c == u'\n' ? '|' : static_cast<char>(c);
        return out;
    }
    // The store's bookmarks as "kind:name@x,y".
    static std::vector<std::string> contents(BookmarkManager& store)
    {
        std::vector<std::string> out;
        for (int i = 0; i < store.size(); ++i) {
            MMCBookmarks* b = store.elementAt(i);
            // The numbers' text drops the point of a whole number.
            std::string x = narrow(MMCBookmarks::numberText(b->x)), y = narrow(MMCBookmarks::numberText(b->y));
            // A whole number such as 3000 comes as "3000." and is shown as "3000", while 600.5
            // stays as it is.
            if (x.back() == '.')
                x.pop_back();
            if (y.back() == '.')
                y.pop_back();
            out.push_back(std::to_string(b->kind) + ":" + narrow(b->name) + "@" + x + "," + y);
        }
        return out;
    }
    // Adds a bookmark of the given kind at 1,2, which is why such entries read "@1,2" below. The
    // kind is set before the insertion, and the object is handed to the store and not deleted
    // here.
    static void addOwn(BookmarkManager& store, const char16_t* name, int32_t kind)
    {
        MMCBookmarks* b = new MMCBookmarks(String(name), 1.0, 2.0, 0.0, 0.0, 0.0, 0.0);
        b->kind = kind;
        store.insertSorted(b);
    }
};

// The empty line at the end closes the header, so whatever a test appends begins with the
// descriptor.
const char* const GOOD_HEAD = "V1.0\nStatus=0\n\n";

TEST_F(AccountAnswerTest, HeaderDecidesBetweenFormatErrorServerErrorAndAddresses)
{
    struct Row {
        const char* name;
        std::string answer;
        int result;
        std::string logged;
    };
    // One column and one record, so a row that gets through must leave exactly one bookmark.
    const std::string addresses = "\"NAME\"\n\"Home\"\n";
    // Without a line named exactly Status the value stays at -1000 and counts as a server error.
    // Leading digits are enough, so "-2x" is -2, and a number too large stops at INT_MAX. Text
    // with no digits reads as 0 and passes. Some expected log texts end in a blank to prove that
    // the number ends there.
    const Row rows[] = {
        {"empty", "", AccountAnswer::HEADER_ERROR, "Version line expected"},
        {"version line only", "V1.0\n", AccountAnswer::HEADER_ERROR, "Response not terminated by new line"},
        {"header not ended", "V1.0\nStatus=0\nX=1", AccountAnswer::HEADER_ERROR,
         "Response not terminated by new line"},
        {"carriage returns", "V1.0\r\nStatus=0\r\n\r\n" + addresses, AccountAnswer::HEADER_ERROR,
         "Format error in response header."},
        {"no status", "V1.0\nOther=0\n\n" + addresses, AccountAnswer::SERVER_ERROR,
         "Server error: Status=-1000 ErrorText='\"NAME\"\n\"Home\"\n'"},
        {"status in other case", "V1.0\nstatus=0\n\n" + addresses, AccountAnswer::SERVER_ERROR, "Status=-1000"},
        {"status not 0", "V1.0\nStatus=7\n\nbad login", AccountAnswer::SERVER_ERROR,
         "Server error: Status=7 ErrorText='bad login'"},
        {"leading digits", "V1.0\nStatus=-2x\n\n", AccountAnswer::SERVER_ERROR, "Status=-2 "},
        {"beyond int", "V1.0\nStatus=99999999999\n\n", AccountAnswer::SERVER_ERROR,
         "Status=" + std::to_string(INT_MAX) + " "},
        {"status not a number", "V1.0\nStatus=abc\n\n" + addresses, AccountAnswer::OK, ""},
        {"status blanks trimmed", "V1.0\n \tStatus =\t0 \n\n" + addresses, AccountAnswer::OK, ""},
        {"line without equals", "V1.0\nStatus\n\n" + addresses, AccountAnswer::OK, ""},
        {"last status wins", "V1.0\nStatus=3\nStatus=0\n\n" + addresses, AccountAnswer::OK, ""},
        {"no descriptor", std::string(GOOD_HEAD), AccountAnswer::ADDRESS_ERROR, "No descriptor line"},
        {"empty descriptor", std::string(GOOD_HEAD) + "\n\"Home\"\n", AccountAnswer::ADDRESS_ERROR,
         "Descriptor is empty"},
        {"unquoted descriptor", std::string(GOOD_HEAD) + "NAME\n\"Home\"\n", AccountAnswer::ADDRESS_ERROR,
         "Expected double qoute (\")"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BookmarkManager store;
        // Cleared for each row, so that a message from an earlier row cannot satisfy this one.
        logSink->reset();
        EXPECT_EQ(row.result, AccountAnswer::importAddresses(&store, text(row.answer)));
        // Rows that succeed expect an empty text, which is found in any log, so for them this line
        // checks nothing.
        EXPECT_NE(std::string::npos, logText().find(row.logged)) << logText();
        EXPECT_EQ(row.result == AccountAnswer::OK ? 1 : 0, store.size());
    }
}

TEST_F(AccountAnswerTest, QuotedFieldsOfOneLine)
{
    struct Row {
        const char* name;
        std::u16string line;
        std::vector<std::u16string> fields;
        const char* logged;
    };
    // Fields read before a fault are kept and the faulty one is dropped: an unclosed second field
    // still leaves "a". A comma at the end of the line opens no further empty field, although ""
    // between commas is a field.
    const Row rows[] = {
        {"two fields", u"\"a\",\"b\"", {u"a", u"b"}, nullptr},
        {"doubled quote", u"\"a\"\"b\"", {u"a\"b"}, nullptr},
        {"comma inside", u"\"a,b\"", {u"a,b"}, nullptr},
        {"empty fields", u"\"\",\"x\",\"\"", {u"", u"x", u""}, nullptr},
        {"comma at the end", u"\"a\",", {u"a"}, nullptr},
        {"empty line", u"", {}, nullptr},
        {"not quoted", u"a,\"b\"", {}, "Expected double qoute (\")"},
        {"blank before quote", u"\"a\", \"b\"", {u"a"}, "Expected double qoute (\")"},
        {"text after quote", u"\"a\"x,\"b\"", {}, "Expected comma (,)"},
        {"quote not closed", u"\"a\",\"b", {u"a"}, "Unexpected end of line"},
        {"carriage return after quote", u"\"a\"\r", {}, "Expected comma (,)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        logSink->reset();
        // The line is followed by more text: a field never reads past its line.
        const String all = text16(row.line + u"\n\"next\"");
        // The limit is the length of the line alone, though the text goes on after it, so an
        // unclosed quote must stop here and not at the quote of the next line.
        const int end = static_cast<int>(row.line.size());
        std::vector<std::u16string> got;
        String field;
        // The call moves the position past each field and returns false both at the end of the
        // line and on a fault. Only the log tells these two apart.
        for (int pos = 0; AccountAnswer::readQuotedField(field, all, pos, end);) {
            got.push_back(chars16(field));
            ASSERT_LE(pos, end);
        }
        EXPECT_EQ(row.fields, got);
        // Rows without a message require an empty log, which shows that the loop stopped at the
        // end of the line and not on a fault.
        if (row.logged)
            EXPECT_NE(std::string::npos, logText().find(row.logged)) << logText();
        else
            EXPECT_EQ("", logText());
    }
}

TEST_F(AccountAnswerTest, ColumnsNumbersAndBookmarkNames)
{
    struct Row {
        const char* name;
        std::string descriptor;
        std::string record;
        std::string bookmark;
    };
    // The place is built as "ZIP CITY, STREET" on a second line of the name, and the blank after
    // the ZIP stays even when no city follows. Numbers are read as far as they go: "-3e2xyz" gives
    // -300, "1,5" gives 1 and "0x10" gives 0. Whatever cannot be held as a finite number, such as
    // 1e999 or "inf", becomes 0. Missing columns leave their default, and surplus fields are
    // ignored.
    const Row rows[] = {
        {"full place", "\"NAME\",\"ZIP\",\"CITY\",\"STREET\",\"X\",\"Y\"",
         "\"Home\",\"12345\",\"Town\",\"Main St 4\",\"600.5\",\"3000\"", "1:Home|12345 Town, Main St 4@600.5,3000"},
        {"city only", "\"NAME\",\"CITY\"", "\"Office\",\"Town\"", "1:Office|Town@0,0"},
        {"zip only keeps its blank", "\"NAME\",\"ZIP\"", "\"A\",\"999\"", "1:A|999 @0,0"},
        {"street only", "\"NAME\",\"STREET\"", "\"A\",\"Road 1\"", "1:A|Road 1@0,0"},
        {"no place", "\"NAME\",\"COUNTRY\",\"PHONE\"", "\"A\",\"DE\",\"123\"", "1:A@0,0"},
        {"columns in any order", "\"Y\",\"X\",\"NAME\"", "\"2\",\"1\",\"A\"", "1:A@1,2"},
        {"names compared exactly", "\"name\",\"x\",\"NAME\"", "\"a\",\"5\",\"B\"", "1:B@0,0"},
        {"unknown column ignored", "\"NAME\",\"OTHER\",\"X\"", "\"A\",\"7\",\"8\"", "1:A@8,0"},
        {"more fields than names", "\"NAME\"", "\"A\",\"B\",\"C\"", "1:A@0,0"},
        {"fewer fields than names", "\"NAME\",\"CITY\",\"X\"", "\"A\"", "1:A@0,0"},
        {"quoting error keeps the fields before", "\"X\",\"NAME\",\"CITY\"", "\"4\",\"A\",\"Town\"x,\"Road\"", "1:A@4,0"},
        {"empty line gives an empty record", "\"NAME\"", "", "1:@0,0"},
        {"leading blanks, sign and exponent", "\"X\",\"Y\"", "\" -3e2xyz\",\"+7.\"", "1:@-300,7"},
        {"fraction without digits before", "\"X\",\"Y\"", "\".5\",\"1,5\"", "1:@0.5,1"},
        {"no number", "\"X\",\"Y\"", "\"abc\",\"\"", "1:@0,0"},
        {"beyond the double range", "\"X\",\"Y\"", "\"1e999\",\"-1e999\"", "1:@0,0"},
        {"infinity and nan", "\"X\",\"Y\"", "\"inf\",\"nan\"", "1:@0,0"},
        {"hexadecimal reads its 0", "\"X\"", "\"0x10\"", "1:@0,0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BookmarkManager store;
        const std::string answer = std::string(GOOD_HEAD) + row.descriptor + "\n" + row.record + "\n";
        ASSERT_EQ(AccountAnswer::OK, AccountAnswer::importAddresses(&store, text(answer)));
        EXPECT_EQ(std::vector<std::string>{row.bookmark}, contents(store));
    }
}

TEST_F(AccountAnswerTest, LinesToTheEndOfTheText)
{
    BookmarkManager store;
    // The last line needs no line feed; a final line feed opens no further record.
    EXPECT_EQ(AccountAnswer::OK,
              AccountAnswer::importAddresses(&store, text(std::string(GOOD_HEAD) + "\"NAME\"\n\"B\"\n\"A\"")));
    // B was sent before A, so the order here is the store's sorting and not that of the answer.
    EXPECT_EQ((std::vector<std::string>{"1:A@0,0", "1:B@0,0"}), contents(store));
    BookmarkManager other;
    EXPECT_EQ(AccountAnswer::OK,
              AccountAnswer::importAddresses(&other, text(std::string(GOOD_HEAD) + "\"NAME\"\n\"B\"\n")));
    EXPECT_EQ(std::vector<std::string>{"1:B@0,0"}, contents(other));
    // A descriptor with no records is no failure: the imported addresses are gone.
    addOwn(other, u"Mine", MMCBookmarks::KIND_DEVICE);
    EXPECT_EQ(AccountAnswer::OK, AccountAnswer::importAddresses(&other, text(std::string(GOOD_HEAD) + "\"NAME\"")));
    EXPECT_EQ(std::vector<std::string>{"0:Mine@1,2"}, contents(other));
}

TEST_F(AccountAnswerTest, ImportReplacesTheAccountsBookmarksAndKeepsTheUsersOwn)
{
    BookmarkManager store;
    addOwn(store, u"Alpha", MMCBookmarks::KIND_DEVICE);
    addOwn(store, u"Old import", MMCBookmarks::KIND_ACCOUNT);
    addOwn(store, u"Zulu", MMCBookmarks::KIND_DEVICE);
    // Sorted by name, the two imported entries stand next to each other between the user's own.
    // Removing one must not make the pass over the store skip its neighbour.
    addOwn(store, u"Older import", MMCBookmarks::KIND_ACCOUNT);
    const std::string answer = std::string(GOOD_HEAD) + "\"NAME\",\"X\",\"Y\"\n\"Beta\",\"10\",\"20\"\n"
                                                        "\"Home\",\"30\",\"40\"\n";
    ASSERT_EQ(AccountAnswer::OK, AccountAnswer::importAddresses(&store, text(answer)));
    // The new entries are sorted in among the ones that stayed, with Zulu last again.
    EXPECT_EQ((std::vector<std::string>{"0:Alpha@1,2", "1:Beta@10,20", "1:Home@30,40", "0:Zulu@1,2"}),
              contents(store));
    // The same import again leaves one of each.
    ASSERT_EQ(AccountAnswer::OK, AccountAnswer::importAddresses(&store, text(answer)));
    // Two of the user's own and two imported; without the removal the second import would make it
    // six.
    EXPECT_EQ(4, store.size());
}

TEST_F(AccountAnswerTest, FailedImportLeavesTheStoreAsItWas)
{
    // The answers fail at three different points: a header never closed by an empty line, a status
    // other than 0, and an empty descriptor.
    const char* const answers[] = {
        "V1.0\nStatus=0\n",
        "V1.0\nStatus=1\n\n\"NAME\"\n\"New\"\n",
        "V1.0\nStatus=0\n\n\n\"New\"\n",
    };
    for (const char* answer : answers) {
        SCOPED_TRACE(answer);
        BookmarkManager store;
        addOwn(store, u"Mine", MMCBookmarks::KIND_DEVICE);
        addOwn(store, u"Imported", MMCBookmarks::KIND_ACCOUNT);
        EXPECT_NE(AccountAnswer::OK, AccountAnswer::importAddresses(&store, text(answer)));
        // The imported entry must survive too, so the old addresses may be removed only once the
        // whole answer has been accepted.
        EXPECT_EQ((std::vector<std::string>{"1:Imported@1,2", "0:Mine@1,2"}), contents(store));
    }
}

TEST_F(AccountAnswerTest, AnswerWithTooManyAddressesIsRefusedWhole)
{
    // There is no line feed at the end, since each record brings its own in front. The line added
    // further down is therefore exactly one record too many.
    std::string most = std::string(GOOD_HEAD) + "\"NAME\"";
    for (int i = 0; i < AccountAnswer::MAX_ADDRESSES; ++i)
        most += "\n\"A" + std::to_string(i) + "\"";
    BookmarkManager store;
    // The limit itself is still allowed, so the refusal below starts at MAX_ADDRESSES + 1.
    ASSERT_EQ(AccountAnswer::OK, AccountAnswer::importAddresses(&store, text(most)));
    EXPECT_EQ(AccountAnswer::MAX_ADDRESSES, store.size());
    logSink->reset();
    EXPECT_EQ(AccountAnswer::ADDRESS_ERROR, AccountAnswer::importAddresses(&store, text(most + "\n\"one more\"")));
    EXPECT_NE(std::string::npos, logText().find("Too many addresses"));
    // The full store from the first import is still there, so the answer over the limit neither
    // emptied it nor replaced part of it.
    EXPECT_EQ(AccountAnswer::MAX_ADDRESSES, store.size());
}

TEST_F(AccountAnswerTest, ServerErrorTextIsLoggedCut)
{
    BookmarkManager store;
    logSink->reset();
    // Long enough that the logged text has to be cut; it is one repeated letter, so the length
    // that remains can be checked exactly.
    const std::string long_text(5000, 'e');
    EXPECT_EQ(AccountAnswer::SERVER_ERROR,
              AccountAnswer::importAddresses(&store, text("V1\nStatus=5\n\n" + long_text)));
    // The quotes on both sides make the length exact: one letter more or fewer than
    // MAX_LOGGED_ERROR would not match.
    EXPECT_NE(std::string::npos, logText().find("ErrorText='" + std::string(AccountAnswer::MAX_LOGGED_ERROR, 'e') + "'"));
}

} // namespace
