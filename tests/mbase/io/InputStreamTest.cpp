// Input streams: base reads and skips, filters, data (big-endian, cross-checked with Python's struct),
// buffered, pushback, byte-array and string streams, and chain disposal.
#include <gtest/gtest.h>

#include "StreamTestPeers.h"
#include "mbase/BufferedInputStream.h"
#include "mbase/ByteArrayInputStream.h"
#include "mbase/DataInputStream.h"
#include "mbase/EOFException.h"
#include "mbase/Memory.h"
#include "mbase/PushbackInputStream.h"
#include "mbase/String.h"
#include "mbase/StringInputStream.h"
#include "support/ByteStrings.h"
#include "support/PythonBytes.h"

namespace {

// A source that only has the single-byte read, so the base class's buffer read and skip apply.
class ByteSource : public InputStream {
public:
    explicit ByteSource(int size) : size(size) {}
    using InputStream::read;
    // Each call is counted, also those that return -1, so tests can tell whether the source was
    // touched at all. The mask keeps values within 0 to 255, so a long source never gives a number
    // that is not a byte.
    int read(Exception*& err) override {
        ++reads;
        return pos < size ? (pos++ & 0xFF) : -1;
    }
    int size;
    int pos = 0;
    int reads = 0;
};

// Counts the buffer reads that the base skip makes and their sizes.
class ChunkCounter : public ByteSource {
public:
    using ByteSource::ByteSource;
    // Notes the size that was asked for, not the size delivered, then lets the base class fill the
    // buffer through the single-byte read.
    int read(unsigned char* buffer, int offset, int length, Exception*& err) override {
        chunks.push_back(length);
        return InputStream::read(buffer, offset, length, err);
    }
    using ByteSource::read;
    std::vector<int> chunks;
};

// Asking for nothing gives 0 and leaves the source alone, while the end gives -1, so a caller can
// tell the two apart. A source with 2 bytes fills 2 of 4 before the end is reported.
TEST(InputStream, BufferReadOfNothingReadsNothingAndTheEndIsMinusOne) {
    ByteSource in(2);
    Exception* err = nullptr;
    unsigned char buf[4];
    EXPECT_EQ(0, in.read(buf, 0, 0, err));
    EXPECT_EQ(0, in.reads);
    EXPECT_EQ(2, in.read(buf, 0, 4, err));
    EXPECT_EQ(-1, in.read(buf, 0, 4, err));
    EXPECT_EQ(nullptr, err);
}

TEST(InputStream, SkipReadsInChunksOf512) {
    ChunkCounter big(2000);
    Exception* err = nullptr;
    EXPECT_EQ(1000, big.skip(1000, err));
    // The last chunk is only as large as what remains: 1000 - 512 = 488. A full second chunk would
    // take 24 bytes too many from the source.
    EXPECT_EQ((std::vector<int>{512, 488}), big.chunks);
    ChunkCounter small(700);
    // The end of the source is not an error for skip; the count returned, 700 of 1000, is how the
    // caller learns of it.
    EXPECT_EQ(700, small.skip(1000, err));
    EXPECT_EQ(0, small.skip(0, err));
}

TEST(InputStream, NegativeSkipIsAProgrammingError) {
    ByteSource in(1);
    Exception* err = nullptr;
    EXPECT_DEATH(in.skip(-1, err), "assertion failed: n>= 0");
}

TEST(InputStream, ResetIsNotSupported) {
    ByteSource in(1);
    Exception* err = nullptr;
    in.reset(err);
    EXPECT_EQ("mark/reset not supported", messageOf(err));
    EXPECT_TRUE(err->instanceof(21));
    delete err;
    err = nullptr;
    StringInputStream text(String("abc"));
    // One character is consumed first, so reading 'a' again below proves that this stream, unlike
    // the base class, really goes back to its start.
    text.read(err);
    text.reset(err);
    EXPECT_EQ(nullptr, err);
    EXPECT_EQ('a', text.read(err));
}

TEST(DataInputStream, ReadsBigEndian) {
    // The source hands out at most 3 bytes for each buffer read, so the int and the double are
    // spread over several slices. The last eight bytes, 67 80 and six zeros, are 2^54 as an IEEE
    // double, which is the stored form of 1.0.
    SlicedInputStream* src = new SlicedInputStream(bytesOf({255, 254, 0, 0, 1, 0, 255, 67, 80, 0, 0, 0, 0, 0, 0}), 3);
    DataInputStream in(src, true);
    Exception* err = nullptr;
    EXPECT_EQ(-2, in.readShort(err));
    EXPECT_EQ(256, in.readInt(err));
    EXPECT_EQ(-1, in.readByte(err));
    EXPECT_EQ(1.0, in.readDouble(err));
    EXPECT_EQ(nullptr, err);
}

TEST(DataInputStream, ReadsWhatPythonStructWrote) {
    // The ">" format is big-endian without padding: 2+4+4+8+1 = 19 bytes. The double is packed
    // times 2^54, and readDouble has to undo that scaling.
    std::string bytes = PythonBytes::run(
        "import struct,sys; sys.stdout.buffer.write(struct.pack(\">hiidb\", -12345, -19088744, 2147483647, "
        "-47.123456*2**54, -7))");
    ASSERT_EQ(19u, bytes.size());
    DataInputStream in(new SlicedInputStream(bytes, 5), true);
    Exception* err = nullptr;
    EXPECT_EQ(-12345, in.readShort(err));
    EXPECT_EQ(-19088744, in.readInt(err));
    EXPECT_EQ(2147483647, in.readInt(err));
    EXPECT_EQ(-47.123456, in.readDouble(err));
    EXPECT_EQ(-7, in.readByte(err));
    EXPECT_EQ(nullptr, err);
}

// The end counts as clean only when it comes before the first byte of a value. Running out inside
// a value is an error, as the cut cases below check.
TEST(DataInputStream, CleanEndIsMinusOneWithoutError) {
    DataInputStream in(new SlicedInputStream("", 1), true);
    Exception* err = nullptr;
    EXPECT_EQ(-1, in.readByte(err));
    EXPECT_EQ(-1, in.readShort(err));
    EXPECT_EQ(-1, in.readInt(err));
    EXPECT_EQ(nullptr, err);
}

// Mended: a value cut off by the end used to read as -1 with no error, indistinguishable from data.
struct CutCase {
    const char* name;
    int available;
    int kind;  // 0 short, 1 int, 2 double
};

class DataInputStreamCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(DataInputStreamCut, ValueCutByTheEndReportsEof) {
    const CutCase& c = GetParam();
    // The filler bytes are all 1, so a value put together from the bytes present would not be -1
    // by chance.
    DataInputStream in(new SlicedInputStream(std::string(static_cast<size_t>(c.available), '\1'), 8), true);
    Exception* err = nullptr;
    if (c.kind == 0)
        EXPECT_EQ(-1, in.readShort(err));
    else if (c.kind == 1)
        EXPECT_EQ(-1, in.readInt(err));
    else
        in.readDouble(err);
    ASSERT_NE(nullptr, err);
    // The end-of-file exception answers to 23 and also to the more general 21, which
    // ReadFullyGathersSlicesAndReportsAPrematureEnd checks on the same message.
    EXPECT_TRUE(err->instanceof(23));
    EXPECT_EQ("EOF", messageOf(err));
    delete err;
}

// The case with 4 bytes is the subtle one: the high half is complete and the low half has no bytes
// at all. Under the clean-end rule for a separate int that would give no error, so the double must
// count it as cut. The lambda uses the name field as the test name, so it must be unique and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(Cuts, DataInputStreamCut,
                         ::testing::Values(CutCase{"ShortAfterOneByte", 1, 0}, CutCase{"IntAfterTwoBytes", 2, 1},
                                           CutCase{"IntAfterThreeBytes", 3, 1},
                                           CutCase{"DoubleInsideHighHalf", 3, 2},
                                           CutCase{"DoubleBetweenHalves", 4, 2},
                                           CutCase{"DoubleInsideLowHalf", 6, 2}),
                         [](const ::testing::TestParamInfo<CutCase>& info) { return info.param.name; });

TEST(DataInputStream, ReadFullyGathersSlicesAndReportsAPrematureEnd) {
    DataInputStream in(new SlicedInputStream("abcdefg", 2), true);
    Exception* err = nullptr;
    unsigned char buf[8] = {};
    // The 5 bytes arrive as "ab", "cd" and "e" and are stored from index 1 on. That leaves "fg",
    // so the next request for 4 bytes cannot be met.
    in.readFully(buf, 1, 5, err);
    ASSERT_EQ(nullptr, err);
    EXPECT_EQ("abcde", std::string(reinterpret_cast<char*>(buf) + 1, 5));
    in.readFully(buf, 4, err);
    EXPECT_EQ("EOF", messageOf(err));
    EXPECT_TRUE(err->instanceof(21));
    delete err;
}

TEST(BufferedInputStream, RefillsUntilTheRequestIsMet) {
    SlicedInputStream* src = new SlicedInputStream("0123456789ABC", 3);
    BufferedInputStream in(src, true, 16);
    Exception* err = nullptr;
    unsigned char buf[10];
    EXPECT_EQ(10, in.read(buf, 0, 10, err));
    // Four slices of 3 bring 12 bytes, the first total that covers 10. "A" and "B" stay in the
    // buffer for the reads below, and "C" is still in the source, which is why the next large read
    // gives 2.
    EXPECT_EQ(4, src->bufferReads);
    EXPECT_EQ("0123456789", std::string(reinterpret_cast<char*>(buf), 10));
    EXPECT_EQ('A', in.read(err));
    EXPECT_EQ(2, in.read(buf, 0, 10, err));
    EXPECT_EQ(-1, in.read(buf, 0, 10, err));
    EXPECT_EQ(-1, in.read(err));
    EXPECT_EQ(0, in.read(buf, 0, 0, err));
    EXPECT_EQ(nullptr, err);
}

// A stream that fails after handing over some bytes is not asked again: asked with the error already set,
// a file stream reports anew and the first exception would be lost.
TEST(BufferedInputStream, AnErrorThatComesWithBytesEndsTheRead) {
    SlicedInputStream source("abcdefgh", 4);
    source.failAt = 6;
    BufferedInputStream in(&source, false, 4);
    Exception* err = nullptr;
    unsigned char buf[10];
    // The first slice brings "abcd" and the second "ef" together with the error. The caller gets
    // both the count and the error, so it must not drop the 6 bytes because err is set.
    EXPECT_EQ(6, in.read(buf, 0, 10, err));
    EXPECT_EQ("abcdef", std::string(reinterpret_cast<char*>(buf), 6));
    EXPECT_EQ("source failed", messageOf(err));
    EXPECT_EQ(2, source.bufferReads);
    delete err;
}

// Mended: skip and available used to ignore the bytes already buffered.
TEST(BufferedInputStream, SkipAndAvailableCountBufferedBytes) {
    BufferedInputStream in(new SlicedInputStream("abcdefghijklmnop", 16), true, 4);
    Exception* err = nullptr;
    EXPECT_EQ('a', in.read(err));  // buffers "abcd"
    // Three of the four buffered bytes are unread and 12 are still in the source, which makes 15.
    EXPECT_EQ(15, in.available(err));
    EXPECT_EQ(2, in.skip(2, err));  // drops "bc" from the buffer
    EXPECT_EQ('d', in.read(err));
    EXPECT_EQ('e', in.read(err));  // buffers "efgh"
    EXPECT_EQ(5, in.skip(5, err));  // "fgh" from the buffer, "ij" from the stream
    EXPECT_EQ('k', in.read(err));
    EXPECT_EQ(nullptr, err);
}

TEST(PushbackInputStream, UnreadBytesComeBackInReverseOrder) {
    PushbackInputStream in(new SlicedInputStream("xyz", 8), true, 2);
    Exception* err = nullptr;
    in.unread('a', err);
    in.unread('b', err);
    ASSERT_EQ(nullptr, err);
    // The room for 2 bytes is used up, so the third is refused with an error, and the two already
    // pushed back stay intact for the reads below.
    in.unread('c', err);
    EXPECT_EQ("PushbackInputStream::unread : buffer overflow", messageOf(err));
    delete err;
    err = nullptr;
    EXPECT_EQ('b', in.read(err));
    EXPECT_EQ('a', in.read(err));
    EXPECT_EQ('x', in.read(err));
    const unsigned char again[] = {'1', '2'};
    // An array goes back as a block and comes out in its own order, '1' before '2', unlike bytes
    // that are pushed back one by one.
    in.unread(again, 0, 2, err);
    unsigned char buf[4];
    // One read takes the two pushed-back bytes first and then fills up from the wrapped stream.
    EXPECT_EQ(4, in.read(buf, 0, 4, err));
    EXPECT_EQ("12yz", std::string(reinterpret_cast<char*>(buf), 4));
    EXPECT_EQ(-1, in.read(buf, 0, 4, err));
    EXPECT_EQ(nullptr, err);
}

TEST(PushbackInputStream, AvailableAndSkipCountPushedBackBytes) {
    PushbackInputStream in(new SlicedInputStream("abcdef", 8), true, 4);
    Exception* err = nullptr;
    in.unread('z', err);
    // One byte pushed back plus six in the source make 7. The skip of 3 then drops 'z', 'a' and
    // 'b' in that order, so 'c' comes next.
    EXPECT_EQ(7, in.available(err));
    EXPECT_EQ(3, in.skip(3, err));
    EXPECT_EQ('c', in.read(err));
    EXPECT_EQ(nullptr, err);
}

TEST(PushbackInputStream, SizeMustBePositive) {
    EXPECT_DEATH(PushbackInputStream(nullptr, false, 0), "assertion failed");
}

// A negative count is the wrapped stream's to refuse, not silently nothing.
TEST(BufferedInputStream, NegativeSkipReachesTheWrappedStream) {
    ByteSource src(4);
    BufferedInputStream in(&src, false, 4);
    Exception* err = nullptr;
    // The death test runs its statement in a child process, so neither the failed assertion nor
    // any change of state reaches the streams checked below.
    EXPECT_DEATH(in.skip(-1, err), "assertion failed: n>= 0");
    EXPECT_EQ(0, in.skip(0, err));
    EXPECT_EQ(0, src.reads);
}

TEST(PushbackInputStream, AfterDisposeEveryReadReportsStreamClosed) {
    bool deleted = false;
    // Allocated with new although the wrapper is told not to own it, because dispose deletes the
    // wrapped stream whatever that flag says. A stream on the stack must not go through dispose.
    SlicedInputStream* src = new SlicedInputStream("abc", 8);
    src->deleted = &deleted;
    PushbackInputStream in(src, false, 2);
    Exception* err = nullptr;
    in.dispose(err);
    EXPECT_TRUE(deleted);
    unsigned char buf[2];
    // Reads after dispose return 0, not -1, so a loop that waits only for -1 would not stop;
    // callers have to look at err.
    EXPECT_EQ(0, in.read(err));
    EXPECT_EQ("Stream closed", messageOf(err));
    delete err;
    err = nullptr;
    EXPECT_EQ(0, in.read(buf, 0, 2, err));
    EXPECT_EQ("Stream closed", messageOf(err));
    delete err;
    err = nullptr;
    // The open check comes before the count is looked at.
    EXPECT_EQ(0, in.skip(-1, err));
    EXPECT_EQ("Stream closed", messageOf(err));
    delete err;
}

// Mended: close freed the buffer and the destructor freed it again.
TEST(PushbackInputStream, CloseThenDestroyFreesTheBufferOnce) {
    SlicedInputStream src("abc", 8);
    Exception* err = nullptr;
    {
        // The inner block makes the destructor run after close, within the test. The source is on
        // the stack and not owned, so it may be closed but not deleted.
        PushbackInputStream in(&src, false, 4);
        in.unread('q', err);
        in.close(err);
        EXPECT_EQ(nullptr, err);
        EXPECT_EQ(1, src.closes);
        // Closed: reads report instead of touching the released buffer.
        EXPECT_EQ(0, in.read(err));
        EXPECT_EQ("Stream closed", messageOf(err));
        delete err;
    }
}

TEST(ByteArrayInputStream, OwnFormsOnlyThroughItsOwnType) {
    // The stream is created as owner of the array and frees it, so the memory has to come from
    // mbaseMalloc and is not freed in this test.
    unsigned char* data = static_cast<unsigned char*>(mbaseMalloc(6));
    for (int i = 0; i < 6; ++i)
        data[i] = static_cast<unsigned char>('a' + i);
    ByteArrayInputStream in(data, 1, 4, true);
    InputStream* base = &in;
    Exception* err = nullptr;
    EXPECT_EQ(4, in.available());
    // The form with an error parameter still answers as the base class does, with 0. Code that
    // holds only an InputStream pointer therefore does not see the 4 bytes that in.available()
    // reports.
    EXPECT_EQ(0, base->available(err));
    EXPECT_EQ('b', in.read(err));
    EXPECT_EQ(2, in.skip(2));
    unsigned char buf[4];
    EXPECT_EQ(1, in.read(buf, 0, 4, err));
    EXPECT_EQ('e', buf[0]);
    EXPECT_EQ(-1, in.read(buf, 0, 4, err));
    EXPECT_EQ(-1, in.read(err));
    // This goes back to index 0 of the array, not to the start offset 1 given to the constructor,
    // so the next byte is 'a' and not 'b'.
    in.reset();
    EXPECT_EQ('a', in.read(err));
    base->reset(err);
    EXPECT_EQ("mark/reset not supported", messageOf(err));
    delete err;
    EXPECT_TRUE(in.instanceof(44));
}

TEST(StringInputStream, EachCharacterGivesItsLowByte) {
    const MCHAR text[] = {u'a', 321, u'z', 0};
    // The extra parentheses are needed: without them the line would declare a function with a
    // parameter named text instead of a stream.
    StringInputStream in((String(text)));
    Exception* err = nullptr;
    EXPECT_EQ('a', in.read(err));
    // The character 321 is 0x141, and its low byte 0x41 is 65.
    EXPECT_EQ(65, in.read(err));
    unsigned char buf[4];
    // A null buffer or a negative offset gives 0 without an error and consumes nothing, so 'z' is
    // still there for the next read.
    EXPECT_EQ(0, in.read(nullptr, 0, 4, err));
    EXPECT_EQ(0, in.read(buf, -1, 4, err));
    EXPECT_EQ(1, in.read(buf, 0, 4, err));
    EXPECT_EQ(-1, in.read(buf, 0, 4, err));
    // The cast reaches the base form of available, which gives 0 here; the stream's own form
    // without err gives the real count below.
    EXPECT_EQ(0, static_cast<InputStream&>(in).available(err));
    in.reset(err);
    EXPECT_EQ(3, in.available());
    EXPECT_EQ(2, in.skip(2, err));
    EXPECT_EQ(1, in.skip(5, err));
    EXPECT_TRUE(in.instanceof(49));
    EXPECT_EQ(nullptr, err);
}

TEST(FilterInputStream, DisposeReleasesTheWholeChain) {
    bool deleted = false;
    SlicedInputStream* src = new SlicedInputStream("abc", 8);
    src->deleted = &deleted;
    // Neither wrapper owns what it wraps, so the source can be deleted only by dispose passing
    // down from one stream to the next.
    DataInputStream* data = new DataInputStream(new BufferedInputStream(src, false, 8), false);
    Exception* err = nullptr;
    data->dispose(err);
    EXPECT_TRUE(deleted);
    // The pointer is cleared, so deleting the outer stream afterwards does not reach for a stream
    // that is already gone.
    EXPECT_EQ(nullptr, data->getIn());
    delete data;
}

TEST(FilterInputStream, CloseKeepsTheStreamAndOwnershipDeletesIt) {
    bool deleted = false;
    SlicedInputStream* src = new SlicedInputStream("abc", 8);
    src->deleted = &deleted;
    {
        DataInputStream data(src, true);
        Exception* err = nullptr;
        data.close(err);
        EXPECT_EQ(1, src->closes);
        // Close is passed on to the source but the link stays, and the owned source is deleted
        // only when data leaves the block.
        EXPECT_EQ(src, data.getIn());
        EXPECT_FALSE(deleted);
    }
    EXPECT_TRUE(deleted);
}

TEST(InputStream, InstanceofFollowsTheBases) {
    SlicedInputStream src("", 1);
    // Three wrappers share one source on the stack, so each must be created as not owning it.
    BufferedInputStream buffered(&src, false, 4);
    PushbackInputStream pushback(&src, false, 1);
    DataInputStream data(&src, false);
    EXPECT_TRUE(buffered.instanceof(47));
    EXPECT_TRUE(buffered.instanceof(46));
    EXPECT_TRUE(buffered.instanceof(44));
    EXPECT_FALSE(buffered.instanceof(48));
    EXPECT_TRUE(pushback.instanceof(55));
    EXPECT_TRUE(data.instanceof(48));
    EXPECT_TRUE(data.instanceof(1));
}

}  // namespace
