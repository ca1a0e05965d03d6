// The dictionary of user-interface texts: its records (quotes, escapes, brackets, UTF-8 of every length), damaged
// input that must not cost the next record, and the translation of skin values.
#include <gtest/gtest.h>

#include <string>

#include "mbase/ByteArrayInputStream.h"
#include "mbase/Exception.h"
#include "mbase/HashtableEnumeration.h"
#include "mbase/InputStream.h"
#include "peloxmc/DictionaryProperties.h"
#include "support/ByteStrings.h"
#include "support/LoggedRuntimeTest.h"
#include "support/Text16.h"

namespace {

class DictionaryTest : public LoggedRuntimeTest {
protected:
    // Passes the length along with the bytes, so a zero byte inside a record reaches the reader. A
    // reported exception fails the test here, which is why the read error test calls loadCsv
    // itself.
    void load(const std::string& bytes)
    {
        ByteArrayInputStream in(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()),
                                false);
        Exception* err = nullptr;
        dictionary.loadCsv(&in, err);
        EXPECT_EQ(messageOf(err), "");
        delete err;
    }
    // The marker keeps a key that is absent apart from one stored with an empty text, which gives
    // an empty string.
    std::u16string text(const char* key)
    {
        const String* value = dictionary.getProperty(String(key));
        return value ? chars16(*value) : u"<none>";
    }
    int count()
    {
        HashtableEnumeration keys;
        dictionary.keys(keys);
        int n = 0;
        for (; keys.hasMoreElements(); keys.nextElement())
            ++n;
        return n;
    }
    DictionaryProperties dictionary;
};

// The file holds raw bytes, while the expected text is UTF-16, so each case also checks the
// decoding.
struct RecordCase {
    const char* name;
    std::string file;
    const char* key;
    std::u16string text;
};

class DictionaryRecordTest : public DictionaryTest, public ::testing::WithParamInterface<RecordCase> {};

// The appended record shows where reading resumed. If a cut sequence such as E2 82 swallowed the
// quote behind it, the text would run on and NEXT would be lost.
TEST_P(DictionaryRecordTest, ReadsTheRecordAndTheOneAfterIt)
{
    const RecordCase& c = GetParam();
    load(c.file + "\r\n\"NEXT\";\"after\"\r\n");
    EXPECT_EQ(text(c.key), c.text);
    EXPECT_EQ(text("NEXT"), u"after");
}

// Damaged UTF-8 becomes U+FFFD, but not always one per byte: the cut E2 82 gives one, the overlong
// C0 AF two and the encoded surrogate ED A0 80 three. A backslash escapes a single character, so
// in \\n the second backslash is the text and the n is an ordinary letter. The zero byte case
// states its length, 9, since a plain literal would end at the zero.
const RecordCase recordCases[] = {
    {"plain", "\"BTN_OK\";\"OK\"", "BTN_OK", u"OK"},
    {"separators_outside_quotes_skipped", "junk \"A\" , more \"b c\" x", "A", u"b c"},
    {"line_feed_escape", "\"A\";\"one\\ntwo\"", "A", u"one\ntwo"},
    {"escaped_quote_kept", "\"A\";\"say \\\"hi\\\"\"", "A", u"say \"hi\""},
    {"brackets_vanish_unless_escaped", "\"A\";\"[x] \\[y\\]\"", "A", u"x [y]"},
    {"carriage_return_dropped", "\"A\";\"a\rb\"", "A", u"ab"},
    {"escaped_backslash_then_quote_closes", "\"PATH\";\"C:\\\\\"", "PATH", u"C:\\"},
    {"escaped_backslash_ends_the_escape", "\"A\";\"\\\\n\\\\[\"", "A", u"\\n\\"},
    {"other_escaped_letter_kept", "\"A\";\"\\t\"", "A", u"t"},
    {"two_byte_utf8", "\"A\";\"Gr\xc3\xbc\xc3\x9f\"", "A", u"Gr\u00fc\u00df"},
    {"three_byte_utf8", "\"A\";\"\xe2\x82\xac 5\"", "A", u"\u20ac 5"},
    {"four_byte_utf8_surrogate_pair", "\"A\";\"\xf0\x9f\x98\x80\"", "A", u"\U0001F600"},
    {"utf8_key", "\"K\xc3\xa4\";\"v\"", "K\xe4", u"v"},
    {"cut_sequence_before_quote", "\"A\";\"x\xe2\x82\"", "A", u"x\uFFFD"},
    {"lone_lead_before_quote", "\"A\";\"\xf0\"", "A", u"\uFFFD"},
    {"stray_continuation", "\"A\";\"\x80z\"", "A", u"\uFFFDz"},
    {"overlong_form", "\"A\";\"\xc0\xafz\"", "A", u"\uFFFD\uFFFDz"},
    {"encoded_surrogate", "\"A\";\"\xed\xa0\x80\"", "A", u"\uFFFD\uFFFD\uFFFD"},
    {"zero_byte", std::string("\"A\";\"a\0b\"", 9), "A", u"a\uFFFDb"},
    {"empty_text", "\"A\";\"\"", "A", u""},
};

INSTANTIATE_TEST_SUITE_P(Records, DictionaryRecordTest, ::testing::ValuesIn(recordCases),
                         [](const ::testing::TestParamInfo<RecordCase>& info) { return info.param.name; });

TEST_F(DictionaryTest, ARecordWithoutItsLastQuoteIsDropped)
{
    load("\"A\";\"1\"\n\"B\";\"2");
    EXPECT_EQ(text("A"), u"1");
    EXPECT_EQ(text("B"), u"<none>");
    // The count also rules out that the unfinished record was stored under some other key.
    EXPECT_EQ(count(), 1);
}

TEST_F(DictionaryTest, LongTextsGrowTheirBuffers)
{
    std::string key(120, 'K');
    std::string value(10000, 'v');
    load("\"" + key + "\";\"" + value + "\"");
    // Looking up with all 120 characters shows that the key was not cut either.
    const String* stored = dictionary.getProperty(String(key.c_str()));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->length(), 10000);
}

// Hands out its bytes, then fails.
class FailingStream : public InputStream {
public:
    explicit FailingStream(std::string bytes) : bytes(std::move(bytes)) {}
    int read(Exception*& err) override
    {
        // The cast keeps bytes from 0x80 up positive, so none of them can be mistaken for the -1
        // of a failure.
        if (at < bytes.size())
            return static_cast<unsigned char>(bytes[at++]);
        err = new Exception(String(u"device gone"));
        return -1;
    }
    std::string bytes;
    size_t at = 0;
};

TEST_F(DictionaryTest, AReadErrorKeepsWhatWasStored)
{
    // The failure strikes inside the text of B, after A is complete, so A must stay and the
    // half-read 2 must not be stored.
    FailingStream in("\"A\";\"1\"\n\"B\";\"2");
    Exception* err = nullptr;
    dictionary.loadCsv(&in, err);
    EXPECT_EQ(messageOf(err), "device gone");
    delete err;
    EXPECT_EQ(text("A"), u"1");
    EXPECT_EQ(count(), 1);
    // The error is both handed to the caller, who deletes it, and written to the log.
    EXPECT_NE(logText().find("device gone"), std::string::npos);
}

struct TranslateCase {
    const char* name;
    const char* value;
    const char* translated;
    bool logged;
};

class TranslateTest : public DictionaryTest, public ::testing::WithParamInterface<TranslateCase> {};

TEST_P(TranslateTest, SubstitutesBracketedKeys)
{
    // The escaped brackets put the literal text [OK] go under GO, so a substitution can insert
    // something that looks like a key itself.
    load("\"OK\";\"Fine\" \"GO\";\"\\[OK\\] go\" \"EMPTY\";\"\"");
    const TranslateCase& c = GetParam();
    Properties skin;
    skin.setProperty(String(u"BTN"), String(c.value));
    // Kept to compare the pointer later, since equal text alone would not show whether the value
    // was written again.
    String* before = skin.getProperty(String(u"BTN"));
    dictionary.translate(&skin);
    EXPECT_EQ(narrow(*skin.getProperty(String(u"BTN"))), c.translated);
    // A value without any substitution is not written back.
    if (std::string(c.value) == c.translated) {
        EXPECT_EQ(skin.getProperty(String(u"BTN")), before);
    }
    // The message names the skin's key, BTN, and not the bracketed key that was not found.
    EXPECT_EQ(logText().find("Value to key BTN was null!") != std::string::npos, c.logged);
}

// The search goes on behind the inserted text: [GO] becomes [OK] go and stays so, where a second
// pass would give Fine go. An unknown key keeps its brackets and does not stop the next one from
// being replaced. An empty text counts as found, so <[EMPTY]> becomes <> without a log line.
const TranslateCase translateCases[] = {
    {"key", "x[OK]y", "xFiney", false},
    {"l1_prefix", "[L1:OK]", "Fine", false},
    {"two_keys", "[OK]/[OK]", "Fine/Fine", false},
    {"inserted_text_not_searched", "[GO]", "[OK] go", false},
    {"unknown_stays_and_is_logged", "[NOPE] [OK]", "[NOPE] Fine", true},
    {"unclosed_bracket", "a [OK", "a [OK", false},
    {"empty_text", "<[EMPTY]>", "<>", false},
    {"no_brackets", "plain", "plain", false},
};

INSTANTIATE_TEST_SUITE_P(Values, TranslateTest, ::testing::ValuesIn(translateCases),
                         [](const ::testing::TestParamInfo<TranslateCase>& info) { return info.param.name; });

TEST_F(DictionaryTest, TranslatingNothingIsLogged)
{
    // A null table must be survived and leave a trace in the log.
    dictionary.translate(nullptr);
    EXPECT_NE(logText().find("Properties are null!"), std::string::npos);
}

} // namespace
