// UTF-8 text of String: decoding with the one-to-three-byte rule and encoding, cross-checked with Python.
#include <gtest/gtest.h>

#include <string>

#include "mbase/Memory.h"
#include "mbase/String.h"
#include "support/PythonBytes.h"

namespace {

std::u16string wide(const String& s) {
    return std::u16string(s.c_str(), static_cast<size_t>(s.length()));
}

std::string encode(const String& s) {
    unsigned char* bytes = nullptr;
    int n = s.toUTF8(bytes);
    std::string out(reinterpret_cast<char*>(bytes), static_cast<size_t>(n));
    mbaseFree(bytes);
    return out;
}

String decode(const std::string& bytes) {
    String s("old text");
    s.fromUTF8(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    return s;
}

TEST(UTF8, OneTwoAndThreeByteForms) {
    EXPECT_EQ(u"A\u00E9\u20AC", wide(decode("A\xC3\xA9\xE2\x82\xAC")));
    EXPECT_EQ("A\xC3\xA9\xE2\x82\xAC", encode(String(u"A\u00E9\u20AC")));
}

TEST(UTF8, BoundariesOfTheForms) {
    EXPECT_EQ("\xDF\xBF", encode(String(u"\u07FF")));
    EXPECT_EQ("\xE0\xA0\x80", encode(String(u"\u0800")));
    EXPECT_EQ("\x7F", encode(String(u"\u007F")));
    EXPECT_EQ("\xC2\x80", encode(String(u"\u0080")));
}

TEST(UTF8, EmptyTexts) {
    unsigned char* bytes = nullptr;
    EXPECT_EQ(0, String().toUTF8(bytes));
    EXPECT_NE(nullptr, bytes);
    mbaseFree(bytes);
    EXPECT_EQ(0, decode("").length());
}

TEST(UTF8, SurrogateHalvesAreEncodedEachOnTheirOwn) {
    EXPECT_EQ("\xED\xA0\xBD\xED\xB8\x80", encode(String(u"\U0001F600")));
}

TEST(UTF8, MatchesPythonForTheBasicPlane) {
    const String text(u"Stra\u00DFe \u041C\u043E\u0441\u043A\u0432\u0430 \u6771\u4EAC ~");
    std::string python = PythonBytes::run(
        "import sys; sys.stdout.buffer.write(\"Stra\\u00dfe \\u041c\\u043e\\u0441\\u043a\\u0432\\u0430 "
        "\\u6771\\u4eac ~\".encode(\"utf-8\"))");
    ASSERT_FALSE(python.empty());
    EXPECT_EQ(python, encode(text));
    EXPECT_EQ(wide(text), wide(decode(python)));
}

TEST(UTF8, MalformedInputDecodesByTheArithmetic) {
    // A stray continuation byte leads a three-byte form; continuation bits are not tested.
    EXPECT_EQ(std::u16string(1, static_cast<char16_t>((0x80 & 15) * 4096 + (0x41 & 63) * 64 + (0x42 & 63))),
              wide(decode("\x80\x41\x42")));
    // A four-byte form: the lead byte is read as a three-byte form and the fourth byte stands alone.
    EXPECT_EQ(2, decode("\xF0\x9F\x98\x80").length());
}

// A String holds no 0 unit: a 0 byte, and the two- and three-byte forms that work out to 0, give U+FFFD, so
// the text read up to its terminator is the whole text.
TEST(UTF8, ZeroDecodesToTheReplacementCharacter) {
    const struct {
        const char* name;
        std::string bytes;
        std::u16string chars;
    } rows[] = {
        {"zero byte inside", std::string("a\0b", 3), u"a\uFFFDb"},
        {"zero byte alone", std::string(1, '\0'), u"\uFFFD"},
        {"two-byte form of 0", "x\xC0\x80y", u"x\uFFFDy"},
        {"three-byte form of 0", "\xE0\x80\x80", u"\uFFFD"},
    };
    for (const auto& row : rows) {
        String s = decode(row.bytes);
        EXPECT_EQ(row.chars, wide(s)) << row.name;
        EXPECT_EQ(std::char_traits<char16_t>::length(s.c_str()), static_cast<size_t>(s.length())) << row.name;
    }
}

// Mended: a sequence cut off by the length must not be read past the given bytes.
TEST(UTF8, CutSequenceStopsAtTheLength) {
    unsigned char* heap = static_cast<unsigned char*>(mbaseMalloc(2));
    heap[0] = 'a';
    heap[1] = 0xE2;
    String s;
    s.fromUTF8(heap, 2);
    mbaseFree(heap);
    EXPECT_EQ(u"a\uFFFD", wide(s));
    const unsigned char two[] = {0xC3, 0xA9, 0xC3};
    s.fromUTF8(two, 3);
    EXPECT_EQ(u"\u00E9\uFFFD", wide(s));
    s.fromUTF8(two, 2);
    EXPECT_EQ(u"\u00E9", wide(s));
}

}  // namespace
