// The transport's field codecs over bytes in memory: integers, masked and packed strings, doubles, framing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/PackedText.h"
#include "TransportTestStreams.h"
#include "mbase/Double.h"
#include "mbase/String.h"
#include "support/ByteStrings.h"
#include "support/Text16.h"

namespace {

using Transport = MemoryTransport<TPIO>;
using protocoltables::STRING_MASK_EVEN;
using protocoltables::STRING_MASK_ODD;

// The mask alternates with the index of the character in the text, not of the byte in the stream.
// A character that takes three bytes still moves the index by one.
unsigned char maskAt(int i) {
    return (i & 1) ? STRING_MASK_ODD : STRING_MASK_EVEN;
}

TEST(TPIOIntegers, AreBigEndianBothWays) {
    Transport t;
    Exception* err = nullptr;
    t.io.writeByte(-2, err);
    t.io.writeShort(-12345, err);
    // -19088744 is 0xFEDCBA98 in two's complement, so four different bytes expose any swap in
    // their order.
    t.io.writeInt(-19088744, err);
    t.io.writeShort(0x7FEB, err);
    ASSERT_EQ(nullptr, err);
    // Python: struct.pack(">bhih", -2, -12345, -19088744, 0x7FEB)
    std::string expected = bytesOf({0xFE, 0xCF, 0xC7, 0xFE, 0xDC, 0xBA, 0x98, 0x7F, 0xEB});
    EXPECT_EQ(expected, t.written());

    // A slice of 1 hands over one byte at a time, so the short and the int must be assembled
    // across several refills.
    Transport back(expected, 1);
    EXPECT_EQ(-2, back.io.readByte(err));
    EXPECT_EQ(-12345, back.io.readShort(err));
    EXPECT_EQ(-19088744, back.io.readInt(err));
    // The short 0x7FEB written above has the same two bytes as the closing magic, so endRead
    // accepts it here.
    back.io.endRead(err);
    EXPECT_EQ(nullptr, err);
    Transport unsignedByte(bytesOf({0xFE}));
    EXPECT_EQ(254, unsignedByte.io.readUnsignedByte(err));
}

TEST(TPIOIntegers, EndOfDataIsEOFAndLaterReadsDoNothing) {
    Transport t(bytesOf({1, 2, 3}));
    Exception* err = nullptr;
    // Three bytes cannot fill an int: the read gives 0 and sets err instead of returning a partial
    // value.
    EXPECT_EQ(0, t.io.readInt(err));
    EXPECT_EQ("EOF", messageOf(err));
    Exception* first = err;
    EXPECT_EQ(0, t.io.readByte(err));
    // Comparing pointers shows that a read entered with an error pending keeps that very
    // exception, so there is one object to delete.
    EXPECT_EQ(first, err);
    delete err;
}

TEST(TPIOFraming, EndReadWantsTheMagicAndEndWriteWritesIt) {
    Transport good(bytesOf({0x7F, 0xEB}));
    Exception* err = nullptr;
    good.io.endRead(err);
    EXPECT_EQ(nullptr, err);
    Transport bad(bytesOf({0x7F, 0xEC}));
    bad.io.endRead(err);
    EXPECT_EQ("TOMAGIC not read", messageOf(err));
    delete err;
    // Deleting leaves err dangling, and calls look at it for an earlier failure, so it must be
    // null before it is used again.
    err = nullptr;
    Transport out;
    out.io.beginWrite(err);
    out.io.endWrite(err);
    EXPECT_EQ(bytesOf({0x7F, 0xEB}), out.written());
}

TEST(TPIOWriteString, LengthByteUpTo254ThenEscapedInt16) {
    struct Row {
        const char* name;
        int length;
        std::string head;
    } rows[] = {
        {"empty", 0, bytesOf({0})},
        {"254 characters", 254, bytesOf({254})},
        {"255 characters", 255, bytesOf({255, 0, 255})},
        {"32767 characters", 32767, bytesOf({255, 0x7F, 0xFF})},
    };
    for (const Row& row : rows) {
        Transport t;
        Exception* err = nullptr;
        t.io.writeString(text16(std::u16string(static_cast<size_t>(row.length), u'x')), err);
        ASSERT_EQ(nullptr, err) << row.name;
        std::string bytes = t.written();
        // Each 'x' takes one byte after the head. 254 characters give 1 + 254 bytes, while 255
        // give 3 + 255, because the byte 255 is reserved as the mark of the long form.
        ASSERT_EQ(row.head.size() + static_cast<size_t>(row.length), bytes.size()) << row.name;
        EXPECT_EQ(row.head, bytes.substr(0, row.head.size())) << row.name;
    }
}

TEST(TPIOWriteString, MasksLatinCharactersAndEscapesWideOnes) {
    Transport t;
    Exception* err = nullptr;
    t.io.writeString(text16(u"a\u00E9\u20ACz"), err);
    ASSERT_EQ(nullptr, err);
    // The euro sign does not fit one byte, so it goes as the bare mask of its position followed by
    // its raw high and low bytes. The bare mask is what a character 0 would become, which is why
    // that character cannot be sent. The z uses maskAt(3), although it is byte 6 of the output.
    std::string expected = bytesOf({4, 'a' ^ maskAt(0), 0xE9 ^ maskAt(1), maskAt(2), 0x20, 0xAC, 'z' ^ maskAt(3)});
    EXPECT_EQ(expected, t.written());
    EXPECT_EQ(7, t.counters.getSent());
}

TEST(TPIOWriteString, RefusesOverlongTextAndTheCharacterZeroBeforeWriting) {
    Transport tooLong;
    Exception* err = nullptr;
    tooLong.io.writeString(text16(std::u16string(32768, u'x')), err);
    EXPECT_EQ("string longer than 32767 characters", messageOf(err));
    delete err;
    err = nullptr;
    // The check comes before any output: not even a length byte is left behind to upset the fields
    // after it.
    EXPECT_EQ("", tooLong.written());

    Transport zero;
    String withZero("ab");
    // The zero is put in afterwards because a C string literal would end at it.
    withZero.setCharAt(1, 0);
    zero.io.writeString(withZero, err);
    EXPECT_EQ("string holds the character 0", messageOf(err));
    delete err;
    err = nullptr;
    EXPECT_EQ("", zero.written());
}

TEST(TPIOReadString, ThreeFrequentCharactersTakeTwoBytesAndTheNextFieldFollows) {
    std::u16string three = {protocoltables::PACKED_CHARS[0], protocoltables::PACKED_CHARS[1],
                            protocoltables::PACKED_CHARS[14]};
    // After the length 3, the nibbles 0, 1 and 14 are indexes into PACKED_CHARS, and the last
    // nibble is padding. The short 0x1234 starts on the next whole byte.
    std::string bytes = bytesOf({3, 0x01, 0xE0, 0x12, 0x34});
    Transport t(bytes);
    Exception* err = nullptr;
    String s("old text");
    EXPECT_EQ(3, t.io.readString(s, err));
    EXPECT_EQ(three, chars16(s));
    EXPECT_EQ(0x1234, t.io.readShort(err));
    EXPECT_EQ(nullptr, err);
}

TEST(TPIOReadString, EscapeCodesGiveLatinAndWideCharacters) {
    struct Row {
        const char* name;
        std::string bytes;
        std::u16string text;
    } rows[] = {
        // codes 15, 4, 1 and a low nibble that carries nothing
        {"A", bytesOf({1, 0xF4, 0x10}), u"A"},
        // codes 15, 0, 0, 2, 0, 10, 12
        {"euro sign", bytesOf({1, 0xF0, 0x02, 0x0A, 0xC0}), u"\u20AC"},
        {"escaped zero character", bytesOf({1, 0xF0, 0x00, 0x00, 0x00}), u"\uFFFD"},
        {"empty", bytesOf({0}), u""},
        {"mixed", packedBytes(u"Stra\u00DFe 12, \u4E2D.", true), u"Stra\u00DFe 12, \u4E2D."},
        {"long form length", packedBytes(std::u16string(300, u'Q'), true), std::u16string(300, u'Q')},
        {"negative long length reads nothing", bytesOf({255, 0xFF, 0xFE}), u""},
    };
    // Slices of one byte decode code by code; whole slices decode straight from the stream's window.
    for (int slice : {1, 1 << 20}) {
        for (const Row& row : rows) {
            // The magic after each text shows where the string ended: one byte too many or too few
            // consumed makes endRead fail.
            Transport t(row.bytes + bytesOf({0x7F, 0xEB}), slice);
            Exception* err = nullptr;
            String s;
            int n = t.io.readString(s, err);
            ASSERT_EQ(nullptr, err) << row.name;
            EXPECT_EQ(row.text, chars16(s)) << row.name << ", slice " << slice;
            EXPECT_EQ(static_cast<int>(row.text.size()), n) << row.name;
            t.io.endRead(err);
            EXPECT_EQ(nullptr, err) << row.name << ": the next field starts right after the string";
            delete err;
        }
    }
}

TEST(TPIOReadString, AnEscapedZeroCharacterIsAReplacementSoTheTextEndsAtItsLength) {
    // Nothing that reads a text up to its terminator may stop inside it, nor read past a shorter text it is
    // compared with.
    const std::string bytes = packedBytes(std::u16string(u"km\0x", 4), true);
    for (int slice : {1, 1 << 20}) {
        Transport t(bytes, slice);
        Exception* err = nullptr;
        String s;
        EXPECT_EQ(4, t.io.readString(s, err));
        ASSERT_EQ(nullptr, err);
        EXPECT_EQ(u"km\uFFFDx", chars16(s)) << "slice " << slice;
        // Building from c_str() stops at the first zero, so a zero kept inside the text would
        // shorten this to "km".
        EXPECT_EQ(std::u16string(u"km\uFFFDx"), std::u16string(s.c_str())) << "slice " << slice;
        EXPECT_FALSE(s.equals(u"km")) << "slice " << slice;
    }
}

TEST(TPIOReadString, CutOffStringIsEOFAndLeavesItEmpty) {
    // Five characters are announced, but the single byte holds only two codes. Both the old text
    // and the partly decoded one must be gone after the failure.
    Transport t(bytesOf({5, 0x01}));
    Exception* err = nullptr;
    String s("keep?");
    EXPECT_EQ(0, t.io.readString(s, err));
    EXPECT_EQ("EOF", messageOf(err));
    EXPECT_EQ(0, s.length());
    delete err;
}

TEST(TPIODoubles, TextWrittenForEachValue) {
    struct Row {
        double value;
        const char* text;
    } rows[] = {
        {0.5, "0.5"},
        {1.0, "1."},
        {-47.123456, "-47.123456"},
        {0.1 + 0.2, "0.3"},
        {1e20, "1.e+020"},
        {1.5e-5, "1.5e-005"},
        {123456789012345678.0, "1.234567890123457e+017"},
        {0.0, "0."},
        {std::numeric_limits<double>::infinity(), "1.#INF"},
        {-std::numeric_limits<double>::infinity(), "-1.#INF"},
        {std::numeric_limits<double>::quiet_NaN(), "1.#QNAN"},
    };
    for (const Row& row : rows) {
        // The text keeps 16 significant digits, drops trailing zeros but not the point, and pads
        // the exponent to three digits. So 0.1 + 0.2, which is 0.30000000000000004, becomes "0.3".
        EXPECT_EQ(row.text, narrow(TPIO::doubleText(row.value))) << row.text;
        Transport t;
        Exception* err = nullptr;
        t.io.writeDouble(row.value, err);
        ASSERT_EQ(nullptr, err);
        Transport expected;
        expected.io.writeString(String(row.text), err);
        // A double travels as an ordinary masked string of its text, so both transports must hold
        // the same bytes.
        EXPECT_EQ(expected.written(), t.written()) << row.text;
    }
}

TEST(TPIODoubles, ValueReadFromEachText) {
    struct Row {
        const char16_t* text;
        double value;
    } rows[] = {
        {u"0.5", 0.5},
        {u"1.", 1.0},
        {u"1.e+020", 1e20},
        {u"1e+20", 1e20},
        {u"-47.123456", -47.123456},
        {u" 7", 7.0},
        {u"12abc", 12.0},
        {u"abc", 0.0},
        {u"", 0.0},
        {u"1.#INF", 0.0},
        {u"-1.#IND", 0.0},
        {u"1.#QNAN", 0.0},
        {u"inf", 0.0},
        {u"nan", 0.0},
        {u"1e999", 0.0},
    };
    for (const Row& row : rows) {
        Transport t(packedBytes(row.text, false));
        Exception* err = nullptr;
        // The leading number counts and text after it is ignored, so "12abc" gives 12. Text
        // without a number, the "#" forms and values out of range give 0 without an error; an
        // infinity that was written therefore does not come back as one.
        double d = t.io.readDouble(err);
        ASSERT_EQ(nullptr, err);
        EXPECT_EQ(row.value, d) << narrow(String(row.text));
    }
}

TEST(TPIODoubles, SixteenDigitsComeBackWithinTheLastDigit) {
    const double values[] = {3.141592653589793, -0.000123456789, 6.02214076e23, 1.0 / 3.0, 47.5};
    for (double v : values) {
        Transport t;
        Exception* err = nullptr;
        t.io.writeDouble(v, err);
        std::string sent = t.written();
        // The service side's view: unmask the text and parse it like the reader does.
        std::u16string text;
        // Index 0 is the length byte, so byte i holds character i - 1. This holds because these
        // texts are short and plain ASCII, one byte per character.
        for (size_t i = 1; i < sent.size(); ++i)
            text += static_cast<char16_t>(static_cast<unsigned char>(sent[i]) ^ maskAt(static_cast<int>(i - 1)));
        // Strings are written masked but read packed, so the sent bytes cannot be fed back
        // directly and the text is packed anew.
        Transport back(packedBytes(text));
        double d = back.io.readDouble(err);
        ASSERT_EQ(nullptr, err);
        // Some doubles need 17 digits to come back exactly. Rounding to 16 shifts a value by at
        // most 5e-16 of its size, which the relative tolerance covers.
        EXPECT_NEAR(v, d, std::fabs(v) * 1e-15);
    }
}

TEST(TPIOCounters, CountBytesReadAndWritten) {
    Transport t(bytesOf({0, 0, 0, 1, 2}));
    Exception* err = nullptr;
    t.io.readInt(err);
    // The int uses four bytes, yet five are counted: received bytes count when they are fetched
    // into the buffer, not when a field consumes them.
    EXPECT_EQ(5, t.counters.getReceived());
    t.io.writeInt(7, err);
    // Sent bytes count only when the buffer is flushed, which written() does.
    EXPECT_EQ(0, t.counters.getSent());
    t.written();
    EXPECT_EQ(4, t.counters.getSent());
    EXPECT_EQ(1, t.sink->flushes);
    // Without counters the transport keeps working, and the old object stays at 4 despite two more
    // bytes going out.
    t.io.setCounters(nullptr);
    t.io.writeShort(7, err);
    t.written();
    EXPECT_EQ(4, t.counters.getSent());
}

TEST(TPIOBuffering, LargeWritesPassThroughTheBufferInOrder) {
    Transport t;
    Exception* err = nullptr;
    std::string expected;
    for (int i = 0; i < 10000; ++i) {
        t.io.writeInt(i * 7919, err);
        expected += bytesOf({(i * 7919) >> 24 & 255, (i * 7919) >> 16 & 255, (i * 7919) >> 8 & 255, (i * 7919) & 255});
    }
    ASSERT_EQ(nullptr, err);
    // This looks at the sink before written() flushes: of the 40000 bytes, at least one buffer's
    // worth must already have gone out by itself.
    EXPECT_GE(t.sink->bytes.size(), static_cast<size_t>(TPIO::BUFFER_SIZE));
    EXPECT_EQ(expected, t.written());
}

} // namespace
