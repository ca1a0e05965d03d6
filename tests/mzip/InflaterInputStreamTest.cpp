// The inflating stream over in-memory compressed bytes: reads, single bytes, skip, end, errors and close.
#include "mbase/ByteArrayInputStream.h"
#include "mbase/EOFException.h"
#include "mzip/Deflater.h"
#include "mzip/Inflater.h"
#include "mzip/InflaterInputStream.h"
#include "mzip/ZipException.h"
#include "mzip/ZlibTestData.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Chains a byte array stream, an inflater and the inflating stream under test over one compressed
// string. Members are built in declaration order, so the string exists before the inner stream
// takes its bytes, and both the inner stream and the inflater outlive the stream that uses them.
struct Fixture {
    explicit Fixture(const std::string& compressed, bool nowrap = false, int size = 512)
        : data(compressed),
          inner(bytesOf(data), static_cast<int>(data.size()), false),
          inf(nowrap),
          in(&inner, &inf, size) {}
    ~Fixture() {
        // The stream has to be closed before it is destroyed, or its destructor ends the process,
        // as the death test below expects. A test may already have closed it, because a second
        // close does nothing.
        Exception* err = nullptr;
        in.close(err);
        delete err;
    }
    std::string data;
    ByteArrayInputStream inner;
    Inflater inf;
    InflaterInputStream in;
};

// Reads in pieces of up to 700 bytes until a read gives 0, a negative count or an error. Bytes
// counted by a read that also sets an error are dropped. The error must be null on entry, or the
// loop stops after its first read.
std::string readAll(InputStream& in, Exception*& err) {
    std::string out;
    unsigned char buf[700];
    for (;;) {
        int n = in.read(buf, 0, sizeof buf, err);
        if (n <= 0 || err)
            break;
        out.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
    }
    return out;
}

// Compresses at level 9 with the zlib header, which suits a fixture whose nowrap is false.
std::string zlibOf(const std::string& plain) {
    Deflater def(9, false);
    def.setInput(bytesOf(plain), 0, static_cast<int>(plain.size()));
    // Without this the deflater would wait for more input and never report that it is finished, so
    // the loop below could not end.
    def.finish();
    std::string out;
    unsigned char buf[4096];
    Exception* err = nullptr;
    while (!def.finished() && !err) {
        int n = def.deflate(buf, 0, sizeof buf, err);
        out.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
    }
    return out;
}

}  // namespace

TEST(InflaterInputStream, ReadsPythonStreamToTheEnd) {
    Fixture f(readFixture("zlib15.bin"));
    Exception* err = nullptr;
    EXPECT_EQ(readAll(f.in, err), zlibFixtureText());
    EXPECT_EQ(err, nullptr);
    unsigned char b[4];
    // The end is lasting: another read gives -1 again and sets no error.
    EXPECT_EQ(f.in.read(b, 0, 4, err), -1);
    EXPECT_EQ(f.in.available(err), 0);
    EXPECT_EQ(err, nullptr);
}

// A negative length asks for nothing as well; it must not leave the stream asking the inflater for ever.
TEST(InflaterInputStream, ReadOfNothingTouchesNothing) {
    for (int length : {0, -1}) {
        SCOPED_TRACE(length);
        Fixture f(readFixture("zlib15.bin"));
        Exception* err = nullptr;
        unsigned char b[1];
        EXPECT_EQ(f.in.read(b, 0, length, err), 0);
        // No compressed byte has reached the inflater, so the full text can still be read
        // afterwards.
        EXPECT_EQ(f.inf.getTotalIn(), 0);
        EXPECT_EQ(f.in.available(err), 1);
        EXPECT_EQ(readAll(f.in, err), zlibFixtureText());
        EXPECT_EQ(err, nullptr);
    }
}

TEST(InflaterInputStream, SingleByteReadOfFFIs255) {
    // The explicit length makes two bytes. 0xFF taken as a signed char would be -1, the same as
    // the end of the stream.
    Fixture f(zlibOf(std::string("\xff\x01", 2)));
    Exception* err = nullptr;
    EXPECT_EQ(f.in.read(err), 255);
    EXPECT_EQ(f.in.read(err), 1);
    EXPECT_EQ(f.in.read(err), -1);
    EXPECT_EQ(err, nullptr);
}

TEST(InflaterInputStream, SkipsExactly) {
    Fixture f(readFixture("raw15.bin"), true, 64);
    Exception* err = nullptr;
    EXPECT_EQ(f.in.skip(0, err), 0);
    // Skipping inflates and discards, so the next read starts at plain byte 100.
    EXPECT_EQ(f.in.skip(100, err), 100);
    std::string rest = readAll(f.in, err);
    EXPECT_EQ(rest, zlibFixtureText().substr(100));
}

TEST(InflaterInputStream, SkipPastTheEndStopsAtIt) {
    Fixture f(zlibOf("short"));
    Exception* err = nullptr;
    // The text has 5 bytes, so the count is what was really skipped, not the 1000 asked for.
    EXPECT_EQ(f.in.skip(1000, err), 5);
    EXPECT_EQ(f.in.available(err), 0);
}

TEST(InflaterInputStream, InnerStreamEndingEarlyIsEOFException) {
    std::string data = readFixture("zlib15.bin");
    Fixture f(data.substr(0, data.size() / 2));
    Exception* err = nullptr;
    readAll(f.in, err);
    ASSERT_NE(err, nullptr);
    EXPECT_TRUE(err->instanceof(OID_EOFEXCEPTION));
    EXPECT_TRUE(err->getMessage().equals(u"Unexpected end of ZLIB input stream"));
    delete err;
}

// An inner stream that answers requests with 0 bytes, which no stream should do. After a few hundred of them it
// answers the end, so that a stream that keeps asking fails the test instead of hanging it.
class SilentStream : public InputStream {
public:
    static constexpr int PATIENCE = 256;
    using InputStream::read;
    // Calls 1 to 256 answer 0 and call 257 answers -1, so a count below 256 proves the reader gave
    // up by itself.
    int read(unsigned char*, int, int, Exception*&) override { return ++calls > PATIENCE ? -1 : 0; }
    int read(Exception*&) override { return -1; }
    int calls = 0;
};

TEST(InflaterInputStream, InnerStreamGivingNothingIsAnUnexpectedEnd) {
    SilentStream inner;
    Inflater inf(false);
    InflaterInputStream in(&inner, &inf, 64);
    Exception* err = nullptr;
    unsigned char buf[16];
    // The failure shows only in the error; the count is 0, not -1.
    EXPECT_EQ(in.read(buf, 0, sizeof buf, err), 0);
    ASSERT_NE(err, nullptr);
    EXPECT_TRUE(err->instanceof(OID_EOFEXCEPTION));
    EXPECT_TRUE(err->getMessage().equals(u"Unexpected end of ZLIB input stream"));
    // The first empty answer ends it: the stream did not keep asking.
    EXPECT_LT(inner.calls, SilentStream::PATIENCE);
    delete err;
    err = nullptr;
    in.close(err);
    delete err;
}

TEST(InflaterInputStream, MalformedDataIsZipException) {
    std::string data = readFixture("zlib15.bin");
    // XOR with a non-zero value changes a byte whatever it held, and offset 40 lies beyond the
    // two-byte zlib header, so the damage is in the compressed data.
    data[40] = static_cast<char>(data[40] ^ 0x55);
    data[41] = static_cast<char>(data[41] ^ 0xAA);
    Fixture f(data);
    Exception* err = nullptr;
    readAll(f.in, err);
    ASSERT_NE(err, nullptr);
    EXPECT_TRUE(err->instanceof(OID_ZIPEXCEPTION));
    EXPECT_TRUE(err->instanceof(OID_IOEXCEPTION));
    EXPECT_TRUE(err->getMessage().equals(u"Data Error"));
    delete err;
}

TEST(InflaterInputStream, ClosedStreamReportsStreamClosed) {
    Fixture f(zlibOf("abc"));
    Exception* err = nullptr;
    f.in.close(err);
    ASSERT_EQ(err, nullptr);
    f.in.close(err);  // the second close does nothing
    EXPECT_EQ(err, nullptr);
    // On a closed stream the single-byte read gives -1 and the array read below gives 0, so a
    // caller must check the error to tell this from a normal end.
    EXPECT_EQ(f.in.read(err), -1);
    ASSERT_NE(err, nullptr);
    EXPECT_TRUE(err->getMessage().equals(u"Stream closed"));
    delete err;
    err = nullptr;
    unsigned char b[4];
    EXPECT_EQ(f.in.read(b, 0, 4, err), 0);
    ASSERT_NE(err, nullptr);
    delete err;
    EXPECT_TRUE(f.in.instanceof(OID_INFLATERINPUTSTREAM));
    EXPECT_TRUE(f.in.instanceof(OID_FILTERINPUTSTREAM));
}

// The block runs in a child process. The inflating stream is destroyed first, still open, and the
// child must die with "closed" in its error output.
TEST(InflaterInputStreamDeathTest, DestroyedWithoutCloseFails) {
    EXPECT_DEATH(
        {
            std::string data = zlibOf("x");
            ByteArrayInputStream inner(bytesOf(data), static_cast<int>(data.size()), false);
            Inflater inf(false);
            InflaterInputStream in(&inner, &inf, 16);
        },
        "closed");
}

TEST(InflaterInputStream, StreamAskingForADictionaryEndsWithAnError) {
    // A zlib header with the preset-dictionary flag: the stream can never go on, so a read must not loop.
    const unsigned char head[] = {0x78, 0xBB, 0x04, 0x18, 0x01, 0xA0, 0x4B, 0x4C, 0x4A, 0x06, 0x00};
    Fixture f(std::string(reinterpret_cast<const char*>(head), sizeof head));
    Exception* err = nullptr;
    unsigned char buf[16];
    EXPECT_EQ(f.in.read(buf, 0, sizeof buf, err), 0);
    ASSERT_NE(err, nullptr);
    EXPECT_TRUE(err->instanceof(OID_ZIPEXCEPTION));
    delete err;
}
