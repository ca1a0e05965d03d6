// The store's typed stream against Python's struct: big-endian integers, IEEE doubles, int16-length UTF-8 strings.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "mapengine/StoreDataIO.h"
#include "mbase/BufferedOutputStream.h"
#include "mbase/ByteArrayInputStream.h"
#include "mbase/ByteArrayOutputStream.h"
#include "mbase/DataInputStream.h"
#include "mbase/DataOutputStream.h"
#include "mbase/Memory.h"
#include "mbase/String.h"
#include "support/ByteStrings.h"
#include "support/MemoryStore.h"
#include "support/PythonBytes.h"
#include "support/Text16.h"

namespace {

// Counts closes and keeps the bytes that reach it.
class ClosingSink : public OutputStream {
public:
    using OutputStream::write;
    // Keeps the low eight bits of b and never sets err, so an error seen in a test using this sink
    // comes from the streams above it.
    void write(int b, Exception*& err) override { bytes += static_cast<char>(b); }
    void close(Exception*& err) override { ++closes; }
    std::string bytes;
    int closes = 0;
};

// One value of each kind goes through a single stream, so a wrong width or byte order in one
// shifts everything behind it and the comparison as a whole fails.
TEST(StoreDataIO, WritesWhatPythonStructPacks) {
    MemoryStore s;
    Exception* err = nullptr;
    s.io.writeByte(-7, err);
    s.io.writeShort(-12345, err);
    s.io.writeInt(-19088744, err);
    s.io.writeDouble(-47.123456, err);
    s.io.writeDouble(6.02e23, err);
    s.io.writeString(String("abc"), err);
    // A default-constructed String is written like an empty one: the length 0 and no bytes.
    s.io.writeString(String(), err);
    s.io.writeString(text16(u"\u00E9\u20AC"), err);
    ASSERT_EQ(nullptr, err);
    std::string expected = PythonBytes::run(
        "import struct,sys; u=\"\\u00e9\\u20ac\".encode(\"utf-8\"); "
        "sys.stdout.buffer.write(struct.pack(\">bhidd\", -7, -12345, -19088744, -47.123456, 6.02e23) + "
        "struct.pack(\">h\", 3) + b\"abc\" + struct.pack(\">h\", 0) + struct.pack(\">h\", len(u)) + u)");
    // With ">" struct adds no padding: 1+2+4+8+8 is 23 bytes, then 2+3 for "abc", 2 for the empty
    // string, and 2+5 for the last one, whose two characters take 2 and 3 bytes.
    ASSERT_EQ(37u, expected.size());
    EXPECT_EQ(expected, s.written());
}

TEST(StoreDataIO, ReadsWhatPythonStructPacks) {
    std::string input = PythonBytes::run(
        "import struct,sys; u=\"Stra\\u00dfe \\u4e2d\".encode(\"utf-8\"); "
        "sys.stdout.buffer.write(struct.pack(\">bBhidd\", -128, 255, 32767, -2147483648, 1.0/3, -0.0) + "
        "struct.pack(\">h\", len(u)) + u + struct.pack(\">h\", 0))");
    ASSERT_FALSE(input.empty());
    MemoryStore s(input);
    Exception* err = nullptr;
    // The reads must follow the order of the packed values. Byte 0x80 comes back signed as -128,
    // while the next one, 0xFF, comes back unsigned as 255.
    EXPECT_EQ(-128, s.io.readByte(err));
    EXPECT_EQ(255, s.io.readUnsignedByte(err));
    EXPECT_EQ(32767, s.io.readShort(err));
    EXPECT_EQ(INT32_MIN, s.io.readInt(err));
    EXPECT_EQ(1.0 / 3, s.io.readDouble(err));
    double negativeZero = s.io.readDouble(err);
    EXPECT_EQ(0.0, negativeZero);
    // -0.0 compares equal to 0.0, so only the sign bit shows that the double arrived unchanged.
    EXPECT_TRUE(std::signbit(negativeZero));
    String text("old");
    // The result counts UTF-8 bytes, not characters: eight characters, of which one takes two
    // bytes and one three, give 11.
    EXPECT_EQ(11, s.io.readString(text, err));
    EXPECT_EQ(u"Stra\u00DFe \u4E2D", chars16(text));
    // The text still holds the previous string here, so a length of 0 has to empty it rather than
    // leave it alone.
    EXPECT_EQ(0, s.io.readString(text, err));
    EXPECT_EQ(0, text.length());
    EXPECT_EQ(nullptr, err);
}

TEST(StoreDataIO, StringEdgeCases) {
    struct Row {
        const char* name;
        std::u16string text;
        std::string bytes;
    } rows[] = {
        {"abc", u"abc", bytesOf({0, 3, 0x61, 0x62, 0x63})},
        {"empty", u"", bytesOf({0, 0})},
        {"e acute", u"\u00E9", bytesOf({0, 2, 0xC3, 0xA9})},
    };
    for (const Row& row : rows) {
        MemoryStore w;
        Exception* err = nullptr;
        w.io.writeString(text16(row.text), err);
        EXPECT_EQ(row.bytes, w.written()) << row.name;
        MemoryStore r(row.bytes);
        // Starts non-empty so that the "empty" row proves the old content is replaced.
        String text("x");
        // The two bytes taken off are the length prefix, which the result leaves out.
        EXPECT_EQ(static_cast<int>(row.bytes.size()) - 2, r.io.readString(text, err)) << row.name;
        EXPECT_EQ(row.text, chars16(text)) << row.name;
        EXPECT_EQ(nullptr, err) << row.name;
    }
}

TEST(StoreDataIO, RefusesStringsBeyond32767BytesAndNegativeCounts) {
    MemoryStore w;
    Exception* err = nullptr;
    w.io.writeString(text16(std::u16string(32767, u'a')), err);
    EXPECT_EQ(nullptr, err);
    EXPECT_EQ(2u + 32767u, w.written().size());
    // The longest text, and texts on both sides of the size read through the stack, come back whole.
    for (int length : {32767, 257, 256}) {
        // The prefix is built by hand, high byte first: 257 becomes 1, 1 and 32767 becomes 127,
        // 255.
        MemoryStore back(bytesOf({length >> 8, length & 255}) + std::string(static_cast<size_t>(length), 'a'));
        String text;
        EXPECT_EQ(length, back.io.readString(text, err));
        EXPECT_EQ(std::u16string(static_cast<size_t>(length), u'a'), chars16(text));
    }
    MemoryStore tooLong;
    // 16384 two-byte characters are 32768 bytes of UTF-8.
    tooLong.io.writeString(text16(std::u16string(16384, u'\u00E9')), err);
    EXPECT_EQ("string longer than 32767 bytes", messageOf(err));
    // The length is checked before anything goes out, so a refused string leaves no stray prefix
    // in the stream.
    EXPECT_EQ("", tooLong.written());
    // The caller owns the exception; err is set back to null so that the next check sees only its
    // own error.
    delete err;
    err = nullptr;

    // 0xFF 0xFE is -2 as an int16. The call reports the error, returns 0 and leaves the text as it
    // was.
    MemoryStore negative(bytesOf({0xFF, 0xFE, 'a', 'b'}));
    String text("kept");
    EXPECT_EQ(0, negative.io.readString(text, err));
    EXPECT_EQ("negative string length", messageOf(err));
    EXPECT_EQ("kept", narrow(text));
    delete err;
}

TEST(StoreDataIO, EndOfInputIsTheInputsErrorAndReadsGiveZero) {
    MemoryStore s(bytesOf({1, 2}));
    Exception* err = nullptr;
    // Four bytes are needed and two are there: the partial value is dropped and 0 returned.
    EXPECT_EQ(0, s.io.readInt(err));
    EXPECT_EQ("EOF", messageOf(err));
    delete err;
    err = nullptr;
    // The prefix promises five bytes but two follow, so the end comes inside the string and the
    // text must stay untouched.
    MemoryStore cut(bytesOf({0, 5, 'a', 'b'}));
    String text("kept");
    EXPECT_EQ(0, cut.io.readString(text, err));
    EXPECT_EQ("EOF", messageOf(err));
    EXPECT_EQ("kept", narrow(text));
    Exception* first = err;
    EXPECT_EQ(0, cut.io.readByte(err));
    // A read made with an error already pending keeps that same exception object, which is why a
    // single delete is enough.
    EXPECT_EQ(first, err);
    delete err;
}

TEST(StoreDataIO, FlushClosesTheOutputAfterWritingItOut) {
    ClosingSink sink;
    BufferedOutputStream buffered(&sink, 64);
    DataOutputStream out(&buffered, false);
    StoreDataIO io(nullptr, &out);
    Exception* err = nullptr;
    io.writeInt(0x01020304, err);
    // Four bytes do not fill the buffer of 64, so nothing has reached the sink yet.
    EXPECT_EQ("", sink.bytes);
    io.flush(err);
    EXPECT_EQ(nullptr, err);
    EXPECT_EQ(bytesOf({1, 2, 3, 4}), sink.bytes);
    // The close passes through both wrapping streams and arrives exactly once; flush therefore
    // belongs after the last write.
    EXPECT_EQ(1, sink.closes);
    EXPECT_TRUE(io.isFinished());
    EXPECT_TRUE(io.instanceof(DataIO::OID_DATAIO));
    // The input was given as null, which a read reports as an error instead of using the pointer.
    io.readInt(err);
    EXPECT_EQ("no input stream", messageOf(err));
    delete err;
}

TEST(StoreDataIO, InlineFormsGiveTheSameValues) {
    MemoryStore s(bytesOf({0xFF, 0xFE, 0xFF, 0xFE, 0xFD, 0xFC, 0xFB, 0x80}));
    Exception* err = nullptr;
    EXPECT_EQ(-1, s.io.nextByte(err));
    EXPECT_EQ(0xFE, s.io.nextUnsignedByte(err));
    EXPECT_EQ(-2, s.io.nextShort(err));
    // Each of the four bytes has its top bit set, so sign-extending one while joining them would
    // spoil the bytes above it.
    EXPECT_EQ(static_cast<int>(0xFDFCFB80u), s.io.nextInt(err));
    s.io.putByte(1, err);
    s.io.putShort(0x0203, err);
    s.io.putInt(0x04050607, err);
    // Only the put bytes appear: what a MemoryStore was given to read stays apart from what is
    // written to it.
    EXPECT_EQ(bytesOf({1, 2, 3, 4, 5, 6, 7}), s.written());
    EXPECT_EQ(nullptr, err);
}

} // namespace
