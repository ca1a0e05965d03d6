// A text kept in a file of its own: the bytes written (checked against Python's UTF-16LE codec), what a read takes
// from a file, the user-only file and the text field a dialog shows it in.
#include "peloxmc/TextFileSetting.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "mbase/System.h"
#include "mwt/TextField.h"
#include "support/LoggedRuntimeTest.h"
#include "support/PythonBytes.h"

namespace {

class TextFileSettingTest : public LoggedRuntimeTest {
protected:
    void SetUp() override
    {
        LoggedRuntimeTest::SetUp();
        System::setUserDirectory(String(u"\\usr\\"));
        root.write("usr/.keep", "");
    }
    // UTF-16LE bytes of a Python string literal's text and one 0 unit, as Python's codec makes them.
    static std::string python(const std::string& literal)
    {
        // The literal may be an expression such as "k" * 58, so it stands in brackets; otherwise
        // .encode would apply to the 58 alone. The codec "utf-16-le" writes no byte order mark,
        // and the file is expected to have none.
        return PythonBytes::run("import sys; sys.stdout.buffer.write((" + literal +
                                ").encode(\"utf-16-le\") + b\"\\0\\0\")");
    }
    // Low byte first and without a closing zero unit, so that rows can leave it out. Rows that
    // want it add std::string(2, '\0'), as a plain "\0\0" literal would convert to an empty
    // string.
    static std::string units(const std::u16string& text)
    {
        std::string out;
        for (char16_t c : text) {
            out += static_cast<char>(c & 0xFF);
            out += static_cast<char>(c >> 8);
        }
        return out;
    }
};

TEST_F(TextFileSettingTest, WritesTheTrimmedTextAsUnitsAndOneZeroUnit)
{
    struct Row {
        const char* name;
        std::u16string typed;
        // The stored text as a Python string expression.
        std::string python;
    };
    const std::u16string fiftyEight(58, u'k'), sixty(60, u'k');
    // 57 letters and a pair make 59 units. A cut at 58 would keep the high surrogate alone, so the
    // whole pair is dropped and 57 units are stored.
    std::u16string pairAtCut(57, u'p');
    pairAtCut += u"\U0001F600";
    const Row rows[] = {
        {"plain", u"sid42", "\"sid42\""},
        {"beyond latin-1", u"Z\u00FCrich-\u0151\u4E2D", "\"Z\\u00fcrich-\\u0151\\u4e2d\""},
        {"pair", u"a\U0001F600b", "\"a\\U0001F600b\""},
        {"blanks and tabs trimmed", u" \t id 7\t ", "\"id 7\""},
        {"empty", u"   ", "\"\""},
        {"58 kept", fiftyEight, "\"k\" * 58"},
        {"60 cut to 58", sixty, "\"k\" * 58"},
        {"no half pair at the cut", pairAtCut, "\"p\" * 57"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TextFileSetting setting(String(u"peloxmc_sid"));
        ASSERT_TRUE(setting.write(String(row.typed.c_str())));
        const std::string expected = python(row.python);
        // Even the empty text gives the two bytes of its zero unit, so no output at all means that
        // Python failed. Stopping here also keeps the size() - 2 below from wrapping around.
        ASSERT_FALSE(expected.empty()) << "python3 could not be run";
        EXPECT_EQ(expected, root.read("usr/peloxmc_sid"));
        // What is stored reads back.
        const std::string stored = expected.substr(0, expected.size() - 2);
        std::u16string back;
        // Each byte passes through unsigned char first: where char is signed, the FC of the letter
        // U+00FC would otherwise extend to FFFC and spoil the unit.
        for (size_t i = 0; i + 1 < stored.size(); i += 2)
            back += static_cast<char16_t>(static_cast<unsigned char>(stored[i]) |
                                          static_cast<unsigned char>(stored[i + 1]) << 8);
        EXPECT_EQ(back, std::u16string(setting.read().c_str()));
    }
    struct stat st {};
    ASSERT_EQ(0, stat(root.file("usr/peloxmc_sid").c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
    EXPECT_TRUE(root.read("usr/peloxmc_sid.tmp").empty());
}

TEST_F(TextFileSettingTest, AReadTakesOneToFiftyNineUnitsUpToTheFirstZero)
{
    struct Row {
        const char* name;
        std::string bytes;
        std::u16string text;
    };
    // The size decides before the content does: 58 units and the zero, or 59 without it, are 118
    // bytes and are read, while 59 and the zero are 120 bytes and give an empty text. Of five
    // bytes the last is half a unit and is dropped, leaving "ab".
    const Row rows[] = {
        {"58 and the zero", units(std::u16string(58, u'a')) + std::string(2, '\0'), std::u16string(58, u'a')},
        {"59 and the zero", units(std::u16string(59, u'a')) + std::string(2, '\0'), u""},
        {"59 without zero", units(std::u16string(59, u'a')), std::u16string(59, u'a')},
        {"stops at the first zero", units(u"ab") + std::string(2, '\0') + units(u"cd"), u"ab"},
        {"trimmed", units(u"\t x y ") + std::string(2, '\0'), u"x y"},
        {"one byte", "a", u""},
        {"odd byte dropped", units(u"ab") + "c", u"ab"},
        {"only the zero", std::string(2, '\0'), u""},
        {"past 128 bytes", units(std::u16string(80, u'a')), u""},
        {"empty file", "", u""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        root.write("usr/peloxmc_sid", row.bytes);
        // A new object for each row, so the text can only come from the file just written.
        EXPECT_EQ(row.text, std::u16string(TextFileSetting(String(u"peloxmc_sid")).read().c_str()));
    }
    EXPECT_EQ(0, TextFileSetting(String(u"missing")).read().length());
}

TEST_F(TextFileSettingTest, TheClientIdCarriesItsPrefixOnlyWithAText)
{
    TextFileSetting setting(String(u"peloxmc_sid"));
    // Without a stored text the id is empty and not the bare prefix; with "77" stored, "_mobile4"
    // comes before it.
    EXPECT_EQ(0, setting.clientId().length());
    ASSERT_TRUE(setting.write(String(u"77")));
    EXPECT_EQ(u"_mobile477", std::u16string(setting.clientId().c_str()));
}

TEST_F(TextFileSettingTest, TheFieldShowsTheStoredTextAndStoresWhatWasTyped)
{
    MWTComponent dialog;
    TextField* field = new TextField;
    field->name = new String(u"INP_SID");
    // The field starts in createdChildren only, so finding it in children further down shows that
    // toField put it there.
    dialog.createdChildren.addElement(field);
    TextFileSetting setting(String(u"peloxmc_sid"));
    ASSERT_TRUE(setting.write(String(u"first")));

    setting.toField(&dialog, String(u"INP_SID"));
    EXPECT_EQ(u"first", std::u16string(field->getText().c_str()));
    EXPECT_EQ(&dialog, field->listener);
    EXPECT_TRUE(field->isVisible());
    EXPECT_TRUE(dialog.children.contains(field));

    // The blanks are typed on purpose: fromField stores the trimmed text, just as write does.
    field->setText(String(u"  typed  "));
    setting.fromField(&dialog, String(u"INP_SID"));
    EXPECT_EQ(units(u"typed") + std::string(2, '\0'), root.read("usr/peloxmc_sid"));
    // A dialog without the field changes nothing.
    setting.fromField(&dialog, String(u"INP_OTHER"));
    // An unknown field name must leave the stored text as it was, not replace it with an empty
    // one.
    EXPECT_EQ(u"typed", std::u16string(setting.read().c_str()));
}

} // namespace
