// Output streams: data (big-endian, cross-checked with Python's struct), buffered, print and memory streams.
#include <cstring>
#include <gtest/gtest.h>

#include "StreamTestPeers.h"
#include "mbase/BufferedOutputStream.h"
#include "mbase/ByteArrayOutputStream.h"
#include "mbase/DataOutputStream.h"
#include "mbase/Memory.h"
#include "mbase/PrintStream.h"
#include "mbase/String.h"
#include "support/ByteStrings.h"
#include "support/PythonBytes.h"

namespace {

TEST(DataOutputStream, WritesBigEndianAndCounts) {
    RecordingOutputStream sink;
    DataOutputStream out(&sink, false);
    Exception* err = nullptr;
    out.writeShort(-2, err);
    EXPECT_EQ(2, out.size());
    out.writeInt(256, err);
    // Only the low 8 bits count, so 0x1FF is written as 255. The size grows by the width of each
    // value: 2+4+1 = 7.
    out.writeByte(0x1FF, err);
    ASSERT_EQ(nullptr, err);
    EXPECT_EQ(bytesOf({255, 254, 0, 0, 1, 0, 255}), sink.bytes);
    EXPECT_EQ(7, out.size());
}

TEST(DataOutputStream, DoubleIsTheLongBitsPattern) {
    RecordingOutputStream sink;
    DataOutputStream out(&sink, false);
    Exception* err = nullptr;
    out.writeDouble(1.0, err);
    // The bytes 67 80 start the IEEE pattern 0x4350000000000000, which is 2^54. The stored form of
    // 1.0 is thus not the plain IEEE double, and a reader must scale it back as DataInputStream
    // does.
    EXPECT_EQ(bytesOf({67, 80, 0, 0, 0, 0, 0, 0}), sink.bytes);
    EXPECT_EQ(8, out.size());
}

TEST(DataOutputStream, MatchesPythonStruct) {
    RecordingOutputStream sink;
    DataOutputStream out(&sink, false);
    Exception* err = nullptr;
    out.writeShort(-12345, err);
    out.writeInt(-19088744, err);
    out.writeInt(2147483647, err);
    out.writeDouble(-47.123456, err);
    out.writeDouble(6.02e23, err);
    out.writeByte(-7, err);
    ASSERT_EQ(nullptr, err);
    // The long-bits pattern is the IEEE pattern of the value times 2^54.
    std::string expected = PythonBytes::run(
        "import struct,sys; sys.stdout.buffer.write(struct.pack(\">hiidd\", -12345, -19088744, 2147483647, "
        "-47.123456*2**54, 6.02e23*2**54) + struct.pack(\">b\", -7))");
    // The widths add up to 2+4+4+8+8+1 = 27. Checking the size first makes a failed Python run
    // show up as such and not as a difference in the bytes.
    ASSERT_EQ(27u, expected.size());
    EXPECT_EQ(expected, sink.bytes);
}

TEST(DataOutputStream, CountsOnlyBytesWrittenWithoutError) {
    RecordingOutputStream sink;
    sink.failAfter = 3;
    DataOutputStream out(&sink, false);
    Exception* err = nullptr;
    out.writeShort(1, err);
    EXPECT_EQ(nullptr, err);
    out.writeInt(7, err);
    ASSERT_NE(nullptr, err);
    // The short fits within the 3 bytes the sink accepts, but the int does not. A value that fails
    // adds nothing to the count, so it stays at 2.
    EXPECT_EQ(2, out.size());
    delete err;
}

TEST(BufferedOutputStream, GathersFlushesAndWritesLargeBuffersStraightThrough) {
    RecordingOutputStream sink;
    BufferedOutputStream out(&sink, 4);
    Exception* err = nullptr;
    const unsigned char three[] = {1, 2, 3};
    out.write(three, 3, err);
    EXPECT_EQ("", sink.bytes);
    EXPECT_EQ(3, out.getCount());
    // The fourth byte fills the buffer exactly and still waits. Only the fifth, which finds no
    // room, pushes the four out and then waits alone.
    out.write(4, err);
    EXPECT_EQ("", sink.bytes);
    out.write(5, err);
    EXPECT_EQ(bytesOf({1, 2, 3, 4}), sink.bytes);
    EXPECT_EQ(1, out.getCount());
    unsigned char ten[10];
    for (int i = 0; i < 10; ++i)
        ten[i] = static_cast<unsigned char>(10 + i);
    // Ten bytes exceed the buffer of 4, so they are not gathered. The waiting 5 has to go out
    // before them, or the order in the sink would be wrong.
    out.write(ten, 10, err);
    ASSERT_EQ(nullptr, err);
    EXPECT_EQ(bytesOf({1, 2, 3, 4, 5, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}), sink.bytes);
    EXPECT_EQ(0, out.getCount());
}

TEST(BufferedOutputStream, FailedFlushDropsWaitingBytes) {
    RecordingOutputStream sink;
    sink.failAfter = 0;
    BufferedOutputStream out(&sink, 8);
    Exception* err = nullptr;
    out.write(1, err);
    out.flush(err);
    ASSERT_NE(nullptr, err);
    // The waiting byte is given up even though it was not written, so a second flush would not
    // send it again. The sink's own flush is not called after a failed write.
    EXPECT_EQ(0, out.getCount());
    EXPECT_EQ(0, sink.flushes);
    delete err;
}

// Refuses every write, even of no bytes, as a file stream does once it is closed.
class ClosedSink : public OutputStream {
public:
    using OutputStream::write;
    void write(const unsigned char* buffer, int offset, int length, Exception*& err) override {
        err = new IOException("file not opened");
    }
    void write(int b, Exception*& err) override { err = new IOException("file not opened"); }
    void flush(Exception*& err) override { ++flushes; }
    int flushes = 0;
};

TEST(BufferedOutputStream, FlushWithNothingWaitingStillWritesThrough) {
    ClosedSink sink;
    BufferedOutputStream out(&sink, 4);
    Exception* err = nullptr;
    // The flush hands the sink a write of zero bytes, which is how a closed sink gets to report
    // its error. Leaving out the empty write would make this flush appear to succeed.
    out.flush(err);
    EXPECT_EQ("file not opened", messageOf(err));
    EXPECT_EQ(0, sink.flushes);
    delete err;
}

TEST(BufferedOutputStream, UnflushedBytesAreLostOnDestruction) {
    RecordingOutputStream sink;
    {
        BufferedOutputStream out(&sink, 8);
        Exception* err = nullptr;
        out.write(1, err);
    }
    // Destruction does not flush, and nobody could receive an error from it, so whoever writes
    // must call flush before the stream goes away.
    EXPECT_EQ("", sink.bytes);
}

TEST(PrintStream, AutoFlushAtNewlineOnly) {
    RecordingOutputStream sink;
    PrintStream print(&sink, true);
    print.println(-42);
    EXPECT_EQ("-42\n", sink.bytes);
    // The newline triggers a single flush of the sink, while the 7 printed after it has none and
    // leaves the count at 1.
    EXPECT_EQ(1, sink.flushes);
    print.print(7);
    EXPECT_EQ(1, sink.flushes);

    RecordingOutputStream quiet;
    PrintStream noFlush(&quiet, false);
    noFlush.println(12);
    EXPECT_EQ(0, quiet.flushes);
}

TEST(PrintStream, PrintsEachKindOfValue) {
    RecordingOutputStream sink;
    PrintStream print(&sink, false);
    print.print(true);
    print.print(' ');
    print.print(static_cast<int64_t>(-9000000000LL));
    print.print(' ');
    print.print(1.5);
    print.print(' ');
    // A null String prints as the word null; the cast is needed to choose this overload.
    print.print(static_cast<const String*>(nullptr));
    print.print(MCHAR(0x141));  // low 8 bits only: 'A'
    print.print("xy");
    print.print(u"\u0142z");    // 0x42 'B', then 'z'
    // The second argument is the number of characters to print, so only "ab" comes out.
    print.print(u"abcdef", 2);
    print.print(String("S"));
    // An Object pointer prints no text. The println form adds just its line end, and with the
    // empty println after it the output closes with two newlines.
    print.print(static_cast<const Object*>(&sink));
    print.println(static_cast<const Object*>(&sink));
    print.println();
    EXPECT_EQ("true -9000000000 1.5 nullAxyBzabS\n\n", sink.bytes);
    EXPECT_FALSE(print.checkError());
}

TEST(PrintStream, ErrorFlagStaysSet) {
    RecordingOutputStream sink;
    sink.failAfter = 2;
    PrintStream print(&sink, false);
    print.print("abcd");
    EXPECT_TRUE(print.checkError());
    // The sink accepts writes again from here, yet the flag stays set: checkError tells whether
    // anything has failed so far, not whether the last print worked.
    sink.failAfter = -1;
    print.print("ok");
    EXPECT_TRUE(print.checkError());
}

TEST(PrintStream, ErrFormsReportAndLeaveTheFlag) {
    RecordingOutputStream sink;
    sink.failAfter = 0;
    PrintStream print(&sink, false);
    Exception* err = nullptr;
    print.write(65, err);
    ASSERT_NE(nullptr, err);
    delete err;
    // The forms with an err parameter give the failure to the caller, and only the forms without
    // one record it in the flag. A caller that mixes both has to check both.
    EXPECT_FALSE(print.checkError());
}

// Shows the capacity that the growth rule chose.
class CapacityProbe : public ByteArrayOutputStream {
public:
    int getCapacity() const { return capacity; }
};

TEST(ByteArrayOutputStream, GrowsToTwiceOrToWhatIsNeeded) {
    CapacityProbe one;
    Exception* err = nullptr;
    EXPECT_EQ(32, one.getCapacity());
    for (int i = 0; i < 33; ++i)
        one.write(i, err);
    EXPECT_EQ(33, one.size());
    // The 33rd byte does not fit into 32, and twice the old capacity, 64, is more than the 33
    // needed. Below, 100 bytes at once exceed 64, so the capacity becomes exactly 100.
    EXPECT_EQ(64, one.getCapacity());
    unsigned char hundred[100] = {};
    CapacityProbe big;
    big.write(hundred, 100, err);
    EXPECT_EQ(100, big.size());
    EXPECT_EQ(100, big.getCapacity());
    unsigned char* copy = one.toByteArray(nullptr);
    for (int i = 0; i < 33; ++i)
        EXPECT_EQ(i, copy[i]);
    // toByteArray returns a separate copy that the caller must free; the stream keeps its own
    // buffer.
    mbaseFree(copy);
    EXPECT_EQ(nullptr, err);
}

TEST(ByteArrayOutputStream, ResetDetachAndWriteTo) {
    ByteArrayOutputStream out;
    Exception* err = nullptr;
    const unsigned char abc[] = {'a', 'b', 'c'};
    out.write(abc, 3, err);
    RecordingOutputStream sink;
    out.writeTo(&sink, err);
    EXPECT_EQ("abc", sink.bytes);
    out.reset();
    EXPECT_EQ(0, out.size());
    out.write('z', err);
    // Ownership of the buffer passes to the caller, who frees it. The stream is left with a null
    // buffer and size 0, and the next write has to allocate a new one.
    unsigned char* detached = out.detachBuffer();
    EXPECT_EQ('z', detached[0]);
    mbaseFree(detached);
    EXPECT_EQ(0, out.size());
    EXPECT_EQ(nullptr, out.getBuffer());
    out.write('q', err);
    EXPECT_EQ('q', out.getBuffer()[0]);
    EXPECT_EQ(1, out.size());
}

TEST(FilterOutputStream, DisposeReleasesTheWholeChain) {
    bool deleted = false;
    RecordingOutputStream* sink = new RecordingOutputStream();
    sink->deleted = &deleted;
    DataOutputStream* data = new DataOutputStream(sink, false);
    Exception* err = nullptr;
    data->dispose(err);
    // The sink was passed as not owned, so this deletion comes from dispose alone. The cleared
    // pointer checked next lets data be deleted afterwards.
    EXPECT_TRUE(deleted);
    EXPECT_EQ(nullptr, data->getOut());
    delete data;
}

TEST(FilterOutputStream, CloseFlushesThenClosesAndOwnershipDeletes) {
    bool deleted = false;
    RecordingOutputStream* sink = new RecordingOutputStream();
    sink->deleted = &deleted;
    {
        DataOutputStream data(sink, true);
        Exception* err = nullptr;
        data.close(err);
        // Close flushes the sink itself, so the caller needs no flush of its own before it. The
        // sink is deleted only at the end of the block, which is why the flag is declared outside.
        EXPECT_EQ(1, sink->flushes);
        EXPECT_EQ(1, sink->closes);
    }
    EXPECT_TRUE(deleted);
}

TEST(OutputStream, InstanceofFollowsTheBases) {
    RecordingOutputStream sink;
    DataOutputStream data(&sink, false);
    PrintStream print(&sink, false);
    EXPECT_TRUE(data.instanceof(53));
    EXPECT_TRUE(data.instanceof(51));
    EXPECT_TRUE(data.instanceof(50));
    EXPECT_TRUE(data.instanceof(1));
    EXPECT_FALSE(data.instanceof(52));
    EXPECT_TRUE(print.instanceof(54));
    EXPECT_TRUE(ByteArrayOutputStream().instanceof(50));
}

}  // namespace
