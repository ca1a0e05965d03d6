// Properties: the key=value reader, defaults, and a store that loads back to exactly the same table.
#include <gtest/gtest.h>
#include <map>

#include "../io/StreamTestPeers.h"
#include "mbase/ByteArrayOutputStream.h"
#include "mbase/Exception.h"
#include "mbase/FileInputStream.h"
#include "mbase/FileOutputStream.h"
#include "mbase/HashtableEnumeration.h"
#include "mbase/Properties.h"
#include "mbase/String.h"
#include "mbase/StringInputStream.h"
#include "support/DeviceRootScope.h"

namespace {

using Table = std::map<std::u16string, std::u16string>;

// A missing property shows up as the text "<null>", so a comparison against it fails with a
// readable message instead of following a null pointer. The length comes from the String itself,
// not from a search for the terminator.
std::u16string wide(const String* s) {
    return s ? std::u16string(s->c_str(), static_cast<size_t>(s->length())) : u"<null>";
}

// A stream over raw bytes (each byte one character for the reader).
class BytesIn : public SlicedInputStream {
public:
    // A buffer read hands over at most seven bytes, so a longer text needs several of them, and a
    // line, a CR LF pair or an escape may be split between two reads.
    explicit BytesIn(const std::string& bytes) : SlicedInputStream(bytes, 7) {}
};

// Collects the keys by enumeration and fetches each value through getProperty, as a caller would.
// The map sorts its entries, so comparing two tables does not depend on the order in which
// Properties enumerates them.
Table tableOf(Properties& p) {
    Table t;
    HashtableEnumeration e;
    p.keys(e);
    while (e.hasMoreElements()) {
        // The enumeration hands out its elements untyped; the cast relies on the keys of a
        // Properties being Strings.
        String* key = static_cast<String*>(e.nextElement());
        t[wide(key)] = wide(p.getProperty(*key));
    }
    return t;
}

// Loads into a fresh Properties, so the result holds nothing but what the bytes gave. The error is
// checked with EXPECT because ASSERT returns without a value and cannot be used in a function that
// returns a Table.
Table load(const std::string& bytes) {
    Properties p;
    BytesIn in(bytes);
    Exception* err = nullptr;
    p.load(&in, err);
    EXPECT_EQ(nullptr, err);
    delete err;
    return tableOf(p);
}

// Gives back the stored bytes as a copy, because the stream's buffer belongs to out and out ends
// with the function. A null header is passed on as it is and stores no header line.
std::string store(Properties& p, const String* header) {
    ByteArrayOutputStream out;
    Exception* err = nullptr;
    p.store(&out, header, err);
    EXPECT_EQ(nullptr, err);
    delete err;
    return std::string(reinterpret_cast<char*>(out.getBuffer()), static_cast<size_t>(out.size()));
}

TEST(PropertiesLoad, SeparatorsAndEmptyParts) {
    // Blanks around a separator are dropped, and a blank alone separates too, as "d 4" shows. A
    // line with no separator becomes a key with an empty value, and "=6" gives an empty key.
    Table expected{{u"a", u"1"}, {u"b", u"2"}, {u"c", u"3"}, {u"d", u"4"}, {u"e", u""}, {u"", u"6"}};
    EXPECT_EQ(expected, load("a=1\nb = 2\r\nc:3\n  d 4\ne\n=6"));
}

TEST(PropertiesLoad, CommentsAndHashesInsideValues) {
    // A '#' or '!' starts a comment only as the first character of a line that is not a blank or
    // tab. Inside a value it is plain text, even directly after the separator as in "g=!z".
    Table expected{{u"f", u"x#y"}, {u"g", u"!z"}};
    EXPECT_EQ(expected, load("# top\n   # note\n\t! other\nf=x#y\ng=!z\n#last"));
}

TEST(PropertiesLoad, SecondSeparatorBelongsToTheValue) {
    // In "m := w" the blank and the colon together end the key, and one '=' is left over, so the
    // value is "= w" with its inner blank kept.
    Table expected{{u"k", u"=v"}, {u"m", u"= w"}};
    EXPECT_EQ(expected, load("k==v\nm := w"));
}

TEST(PropertiesLoad, ContinuedLines) {
    // The leading blanks and tabs of the following line are dropped when the lines are joined. CR
    // LF counts as one line end here, and a lone CR as one too, so "x\", CR, "y" gives "xy".
    Table expected{{u"a", u"onetwo"}, {u"b", u"threefour"}, {u"c", u"fivesix"}, {u"d", u"xy"}};
    EXPECT_EQ(expected, load("a=one\\\n    two\nb=three\\\r\n\tfour\nc=five\\\r  six\nd=x\\\ry"));
}

TEST(PropertiesLoad, Escapes) {
    // An escape without a meaning of its own yields its character, so "\q" is q. Repeated u's are
    // accepted before the hex digits, and blanks at the end of a value are kept.
    Table expected{{u"g", u"A\u00E9"}, {u"h", u"C:\\dir"}, {u"i", u"q"}, {u"j", u"\n\t\r"},
                   {u"u", u"\u20AC"}, {u"trail", u"x  "}};
    EXPECT_EQ(expected, load("g=\\u0041\\u00e9\nh=C:\\\\dir\ni=\\q\nj=\\n\\t\\r\nu=\\uuu20AC\ntrail=x  "));
}

TEST(PropertiesLoad, ShortUnicodeEscapeStopsAtTheEnd) {
    Table expected{{u"a", u"Ax"}, {u"b", u""}};
    EXPECT_EQ(expected, load("a=\\u41x\nb=\\u"));
}

TEST(PropertiesLoad, BackslashAtTheVeryEnd) {
    Table expected{{u"a", u"x\uFFFF"}};
    EXPECT_EQ(expected, load("a=x\\"));
}

TEST(PropertiesLoad, LaterValueWinsAndBytesAreLatin1) {
    // UTF-8 is not decoded: the two bytes C3 A9 become two characters, while the single byte E9 is
    // the one character U+00E9.
    Table expected{{u"k", u"second"}, {u"name", u"Jos\u00E9"}, {u"utf8", u"\u00C3\u00A9"}};
    EXPECT_EQ(expected, load("k=first\nk=second\nname=Jos\xE9\nutf8=\xC3\xA9"));
}

TEST(PropertiesLoad, ControlCharactersStartKeys) {
    // U+0001 lies below the blank in code order but is not skipped as leading white space, so it
    // stays the first character of the key.
    Table expected{{u"\u0001x", u"1"}};
    EXPECT_EQ(expected, load("\x01x=1"));
}

TEST(PropertiesLoad, ReadErrorKeepsWhatCameBefore) {
    // Fails once the reader has taken seven bytes.
    class Failing : public InputStream {
    public:
        using InputStream::read;
        int read(Exception*& err) override {
            // Seven bytes are "a=1", the line end and "b=2". The second line is therefore still
            // open when the read fails, and its entry is expected all the same. The failing read
            // returns 0, not -1, so the reader has to look at err to notice it.
            if (pos == 7) {
                err = new IOException("gone");
                return 0;
            }
            return pos < text.size() ? text[pos++] : -1;
        }
        std::string text = "a=1\nb=2\nc=3";
        size_t pos = 0;
    } in;
    Properties p;
    Exception* err = nullptr;
    p.load(&in, err);
    ASSERT_NE(nullptr, err);
    delete err;
    Table expected{{u"a", u"1"}, {u"b", u"2"}};
    EXPECT_EQ(expected, tableOf(p));
}

TEST(Properties, DefaultsAnswerMissingKeys) {
    Properties* defaults = new Properties();
    defaults->setProperty(String("shared"), String("from defaults"));
    Properties p(defaults);
    p.setProperty(String("own"), String("mine"));
    // The same key is in both tables; the entry set on p itself hides the one in its defaults.
    p.setProperty(String("shared"), String("overridden"));
    EXPECT_EQ(u"mine", wide(p.getProperty(String("own"))));
    EXPECT_EQ(u"overridden", wide(p.getProperty(String("shared"))));
    Properties q(nullptr);
    EXPECT_EQ(nullptr, q.getProperty(String("none")));
    String fallback("fallback");
    // Compares addresses: the caller's own fallback object comes back, not an equal copy.
    EXPECT_EQ(&fallback, q.getProperty(String("none"), &fallback));
    Properties* d2 = new Properties();
    d2->setProperty(String("x"), String("dx"));
    Properties r(d2);
    // The defaults are asked before the fallback, so "dx" wins although a fallback was given.
    EXPECT_EQ(u"dx", wide(r.getProperty(String("x"), &fallback)));
    EXPECT_TRUE(r.instanceof(7));
}

TEST(PropertiesStore, ExactBytesOfHeaderAndEntry) {
    Properties p;
    p.setProperty(String("k"), String("v"));
    String header("x");
    // Line breaks come before a line, not after it: CR LF, the header, CR LF, the entry, and
    // nothing behind the last entry. Without a header the text still starts with CR LF.
    EXPECT_EQ("\r\n# x\r\nk=v", store(p, &header));
    EXPECT_EQ("\r\nk=v", store(p, nullptr));
}

TEST(PropertiesStore, NullStreamIsReported) {
    Properties p;
    Exception* err = nullptr;
    p.store(nullptr, nullptr, err);
    ASSERT_NE(nullptr, err);
    EXPECT_EQ(u"OutputStream is null", std::u16string(err->getMessage().c_str()));
    delete err;
}

TEST(PropertiesStore, StopsAtTheFailingWrite) {
    Properties p;
    p.setProperty(String("a"), String("1"));
    p.setProperty(String("b"), String("2"));
    RecordingOutputStream sink;
    // A stored entry here is CR, LF, a key of one letter, '=' and a value. Three bytes take the
    // sink up to the key of the first entry, and the '=' is refused.
    sink.failAfter = 3;
    Exception* err = nullptr;
    p.store(&sink, nullptr, err);
    ASSERT_NE(nullptr, err);
    delete err;
    EXPECT_EQ(3u, sink.bytes.size());
}

// Mended: the stored form used to be raw UTF-8 without escapes, so a value with a line break injected
// settings and every non-ASCII character changed on each save.
Table awkwardTable() {
    // Rows hold text that the reader would otherwise take for syntax: separators and comment marks
    // at the start of a key, outer blanks, line ends, backslashes. The last row is a backslash
    // followed by "u0041" as plain text, which must not come back as 'A'. No row contains a 0
    // unit, since the Strings are built from c_str().
    return Table{{u"plain", u"value"},
                 {u"name", u"Jos\u00E9 \u6771\u4EAC \u20AC"},
                 {u"lines", u"one\ntwo\r\nthree\rfour"},
                 {u"inject", u"x\nevil=1"},
                 {u"k=e:y", u"v=a:l"},
                 {u"#hash", u"!bang"},
                 {u"!bang", u"#hash"},
                 {u"key with blanks", u"  leading and trailing  "},
                 {u"tab\tkey", u"\ttabbed"},
                 {u"back\\slash", u"C:\\dir\\"},
                 {u"", u"empty key"},
                 {u"empty value", u""},
                 {u"=first", u"=second"},
                 {u":colon", u":"},
                 {u"ctrl\u0001", u"\u0007bell\u007F\u00A0"},
                 {u"high", u"\uFFFF\uFFFE\U0001F600"},
                 {u"u", u"\\u0041"}};
}

TEST(PropertiesStore, LoadsBackToTheSameTable) {
    Properties p;
    for (const auto& [key, value] : awkwardTable())
        p.setProperty(String(key.c_str()), String(value.c_str()));
    // The second line of the header looks like an entry. If it were written without a comment mark
    // or an escape, loading would find an additional key "not" and the tables would differ.
    String header(u"Settings \u00E9\nnot=an entry");
    std::string stored = store(p, &header);
    // Tab, control characters and everything from 0x7F up must be escaped to pass; CR and LF are
    // the only bytes outside the printable ASCII range that may appear raw.
    for (unsigned char c : stored)
        EXPECT_TRUE(c == '\r' || c == '\n' || (c >= 0x20 && c < 0x7F)) << "byte " << int(c);
    EXPECT_EQ(awkwardTable(), load(stored));
    // Loaded and stored again, the text does not change, byte for byte.
    Properties again;
    // Equal text needs more than equal tables: the entries also have to be written in the same
    // order after loading.
    BytesIn in(stored);
    Exception* err = nullptr;
    again.load(&in, err);
    EXPECT_EQ(nullptr, err);
    EXPECT_EQ(stored, store(again, &header));
}

TEST(PropertiesStore, RoundTripThroughAFile) {
    DeviceRootScope root;
    Exception* err = nullptr;
    {
        // The block ends the life of the output stream before the file is opened for reading. One
        // err runs through opening, storing and closing and is checked once at the end.
        Properties p;
        for (const auto& [key, value] : awkwardTable())
            p.setProperty(String(key.c_str()), String(value.c_str()));
        FileOutputStream out(String("\\settings.ini"), err);
        p.store(&out, nullptr, err);
        out.close(err);
        ASSERT_EQ(nullptr, err);
    }
    Properties back;
    FileInputStream in(String("\\settings.ini"), err);
    back.load(&in, err);
    ASSERT_EQ(nullptr, err);
    EXPECT_EQ(awkwardTable(), tableOf(back));
    // The value of "inject" contains a line break followed by "evil=1"; unescaped, it would have
    // come back as an entry of its own.
    EXPECT_EQ(nullptr, back.getProperty(String("evil")));
}

TEST(PropertiesLoad, KeysTakeEscapes) {
    // An escaped '=' or blank does not end the key: the first separator without a backslash does,
    // so the first line splits after "y".
    Table expected{{u"k=e y", u"v"}, {u"\u00E9", u"x"}};
    EXPECT_EQ(expected, load("k\\=e\\ y=v\n\\u00E9=x"));
}

}  // namespace
