// RandomAccessFile: modes, little-endian typed values (cross-checked with Python's struct), the end of the
// file, lengths and 64-bit positions, under a temporary device root.
#include <gtest/gtest.h>

#include "LoggedFileTest.h"
#include "mbase/File.h"
#include "mbase/RandomAccessFile.h"
#include "mbase/String.h"
#include "support/ByteStrings.h"
#include "support/DeviceRootScope.h"
#include "support/PythonBytes.h"

namespace {

// The constructor has no error parameter, so a failed open shows only in the log and in what later
// calls return: -1 from length and read, false from write.
TEST_F(LoggedFileTest, MissingFileReadOnlyFailsAndIsLogged) {
    RandomAccessFile f(String("\\missing"), RandomAccessFile::MODE_READ);
    EXPECT_EQ(-1, f.length());
    EXPECT_TRUE(logged("RandomAccessFile::pdOpen, winerror: "));
    unsigned char b;
    EXPECT_EQ(-1, f.read(&b, 1));
    EXPECT_FALSE(f.write(1));
}

TEST(RandomAccessFile, WriteModesCreateEmptyAndReadWriteKeepsContents) {
    DeviceRootScope root;
    {
        // The inner block destroys this object before the next file is set up. A length of 0
        // rather than -1 proves that the file was created and is open.
        RandomAccessFile created(String("\\new.dat"), RandomAccessFile::MODE_WRITE);
        EXPECT_EQ(0, created.length());
    }
    root.write("keep.dat", "abcdef");
    RandomAccessFile kept(String("\\keep.dat"), RandomAccessFile::MODE_READWRITE);
    EXPECT_EQ(6, kept.length());
    unsigned char buf[6];
    EXPECT_TRUE(kept.readFully(buf, 6));
    EXPECT_EQ("abcdef", std::string(reinterpret_cast<char*>(buf), 6));
    File file(String("\\keep.dat"));
    RandomAccessFile byFile(&file, RandomAccessFile::MODE_READ);
    EXPECT_EQ(6, byFile.length());
    // The cast picks the File overload, since a bare nullptr does not say which pointer type is
    // meant. A null File gives an object that was never opened but can still be used and
    // destroyed.
    RandomAccessFile none(static_cast<const File*>(nullptr), RandomAccessFile::MODE_READ);
    EXPECT_EQ(-1, none.length());
    EXPECT_TRUE(none.instanceof(43));
}

TEST(RandomAccessFile, TypedValuesAreLittleEndian) {
    DeviceRootScope root;
    RandomAccessFile f(String("\\v.dat"), RandomAccessFile::MODE_READWRITE);
    EXPECT_TRUE(f.writeInt(0x01020304));
    // The file is read back while f is still open, so written bytes must reach the file system
    // without waiting for a close.
    EXPECT_EQ(bytesOf({4, 3, 2, 1}), root.read("v.dat"));
    EXPECT_TRUE(f.write(reinterpret_cast<const unsigned char*>("\xfe\xff"), 2));
    f.seek(4);
    // The bytes FE FF, low byte first, make 0xFFFE, which is -2 as a signed 16-bit value. The same
    // FE read alone is also -2, and the FF after it gives 255 because that read is unsigned.
    EXPECT_EQ(-2, f.readShort());
    f.seek(4);
    EXPECT_EQ(-2, f.readByte());
    EXPECT_EQ(255, f.readUnsignedByte());
}

TEST(RandomAccessFile, MatchesPythonStructBothWays) {
    DeviceRootScope root;
    {
        RandomAccessFile f(String("\\ours.dat"), RandomAccessFile::MODE_WRITE);
        EXPECT_TRUE(f.writeShort(-12345));
        EXPECT_TRUE(f.writeInt(-19088744));
        EXPECT_TRUE(f.writeLong(-1234567890123456789LL));
        EXPECT_TRUE(f.writeFloat(3.25f));
        EXPECT_TRUE(f.writeDouble(-47.123456));
        // Only the low 8 bits are written, so 0x1AB is stored as 0xAB.
        EXPECT_TRUE(f.write(0x1AB));
    }
    // The "<" format means little-endian without padding, so the sizes add up to 2+4+8+4+8+1 = 27
    // bytes. The double is scaled by 2^54 to match the stored form of writeDouble, while the float
    // is stored as it is.
    std::string python = PythonBytes::run(
        "import struct,sys; sys.stdout.buffer.write(struct.pack(\"<hiqfdB\", -12345, -19088744, "
        "-1234567890123456789, 3.25, -47.123456*2**54, 0xAB))");
    ASSERT_EQ(27u, python.size());
    EXPECT_EQ(python, root.read("ours.dat"));

    // The reading half starts from Python's bytes, not from our own, so a mistake made alike in
    // writing and reading cannot cancel itself out.
    root.write("theirs.dat", python);
    RandomAccessFile in(String("\\theirs.dat"), RandomAccessFile::MODE_READ);
    EXPECT_EQ(-12345, in.readShort());
    EXPECT_EQ(-19088744, in.readInt());
    EXPECT_EQ(-1234567890123456789LL, in.readLong());
    EXPECT_EQ(3.25f, in.readFloat());
    EXPECT_EQ(-47.123456, in.readDouble());
    EXPECT_EQ(0xAB, in.readUnsignedByte());
}

// A plain read may give fewer bytes than asked, here 2 of 4, and gives -1 only when nothing is
// left. readFully accepts no such shortfall: 3 bytes from a file of 2 is false.
TEST(RandomAccessFile, EndOfFileIsMinusOneAndReadFullyOfNothingIsTrue) {
    DeviceRootScope root;
    root.write("f", "ab");
    RandomAccessFile f(String("\\f"), RandomAccessFile::MODE_READ);
    unsigned char buf[4];
    EXPECT_TRUE(f.readFully(buf, 0));
    EXPECT_EQ(2, f.read(buf, 4));
    EXPECT_EQ(-1, f.read(buf, 4));
    f.seek(0);
    EXPECT_FALSE(f.readFully(buf, 3));
}

// Mended: a negative length used to pass for a full read of nothing.
TEST(RandomAccessFile, ReadFullyOfANegativeLengthFailsAndReadsNothing) {
    DeviceRootScope root;
    root.write("f", "abc");
    RandomAccessFile f(String("\\f"), RandomAccessFile::MODE_READ);
    unsigned char buf[4];
    EXPECT_FALSE(f.readFully(buf, -1));
    // The position must not have moved, so a caller that gets false for a bad length can go on
    // reading from where it was.
    EXPECT_EQ(0, f.getFilePointer());
}

// Mended: a typed read past the end used to hand back whatever the stack held.
TEST(RandomAccessFile, TypedReadsPastTheEndGiveZeroBytes) {
    DeviceRootScope root;
    root.write("f", "\x7f");
    RandomAccessFile f(String("\\f"), RandomAccessFile::MODE_READ);
    // The one byte present lands in the lowest place and the three missing ones count as zero,
    // giving 0x0000007F. Typed reads have no error result, so a caller that must notice the end
    // has to compare the position with the length.
    EXPECT_EQ(0x7f, f.readInt());
    EXPECT_EQ(0, f.readInt());
    EXPECT_EQ(0, f.readLong());
    EXPECT_EQ(0.0, f.readDouble());
    EXPECT_EQ(0, f.readShort());
    EXPECT_EQ(0, f.readUnsignedByte());
}

TEST(RandomAccessFile, SetLengthKeepsOrMovesThePosition) {
    DeviceRootScope root;
    root.write("f", std::string(100, 'x'));
    RandomAccessFile f(String("\\f"), RandomAccessFile::MODE_READWRITE);
    f.seek(50);
    // Cutting the file to 10 bytes leaves the position at 50, beyond the new end.
    f.setLength(10);
    EXPECT_EQ(10, f.length());
    EXPECT_EQ(50, f.getFilePointer());
    f.setLength(100);
    // Growing the file moves the position to the new end, so it has to be set back to 50 here for
    // the next step to show the move to 200.
    f.seek(50);
    f.setLength(200);
    EXPECT_EQ(200, f.length());
    EXPECT_EQ(200, f.getFilePointer());
    // A negative length is ignored and the file keeps its 200 bytes.
    f.setLength(-1);
    EXPECT_EQ(200, f.length());
    f.flush();
}

// Mended: positions and lengths are 64-bit all the way to the file system.
TEST(RandomAccessFile, PositionsBeyondFourGigabytes) {
    DeviceRootScope root;
    RandomAccessFile f(String("\\sparse.dat"), RandomAccessFile::MODE_READWRITE);
    // The value is 4294967312. Cut to 32 bits it would be 16, so the int would land near the start
    // and the length would come out as 20, which the checks below would catch.
    const int64_t far = (int64_t(1) << 32) + 16;
    f.seek(far);
    EXPECT_TRUE(f.writeInt(42));
    EXPECT_EQ(far + 4, f.length());
    EXPECT_EQ(far + 4, f.getFilePointer());
    f.seek(far);
    EXPECT_EQ(42, f.readInt());
    f.setLength(far);
    EXPECT_EQ(far, f.length());
}

TEST(RandomAccessFile, CloseTwiceIsHarmless) {
    DeviceRootScope root;
    RandomAccessFile f(String("\\f"), RandomAccessFile::MODE_WRITE);
    f.close();
    f.close();
    // A closed file behaves like one that never opened: the length is -1 and writes return false.
    EXPECT_EQ(-1, f.length());
    EXPECT_FALSE(f.writeInt(1));
}

}  // namespace
