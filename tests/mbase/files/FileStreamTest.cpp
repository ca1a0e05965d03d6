// File streams: opening, reading to the end, writing, closing and disposing, under a temporary device root.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "mbase/BufferedOutputStream.h"
#include "mbase/DataInputStream.h"
#include "mbase/DataOutputStream.h"
#include "mbase/Exception.h"
#include "mbase/FileInputStream.h"
#include "mbase/FileOutputStream.h"
#include "mbase/PrintStream.h"
#include "mbase/String.h"
#include "platform/fs/DevicePath.h"
#include "support/ByteStrings.h"
#include "support/DeviceRootScope.h"
#include "support/PythonBytes.h"

namespace {

// A failed open still leaves a usable object, only closed. Errors come back through err, which the
// caller owns: each one is deleted and err set to null before the next call, so a new error can be
// told from an old one.
TEST(FileInputStream, MissingFileThenReadOnAClosedStream) {
    DeviceRootScope root;
    Exception* err = nullptr;
    FileInputStream in(String("\\missing"), err);
    EXPECT_EQ("File not found.", messageOf(err));
    // Id 21 sets this error apart from others; the one File::list gives for a path that is no
    // folder does not answer to it.
    EXPECT_TRUE(err->instanceof(21));
    delete err;
    err = nullptr;
    // Reading a closed stream answers 0, not the -1 used at the end of a file, so only err tells
    // this failure from a zero byte.
    EXPECT_EQ(0, in.read(err));
    EXPECT_EQ("FileInputStream::read : invalid file handle", messageOf(err));
    delete err;
    err = nullptr;
    unsigned char buf[4];
    EXPECT_EQ(0, in.read(buf, 0, 4, err));
    EXPECT_EQ("FileInputStream::read : invalid file handle", messageOf(err));
    delete err;
}

TEST(FileInputStream, ReadsToTheEndWithoutError) {
    DeviceRootScope root;
    root.write("data/sixty.bin", std::string(60, 'x'));
    Exception* err = nullptr;
    FileInputStream in(String("\\data\\sixty.bin"), err);
    ASSERT_EQ(nullptr, err);
    unsigned char buf[100];
    EXPECT_EQ(0, in.read(buf, 0, 0, err));
    // A null buffer skips bytes: 10 of the 60 are consumed, which is why the next request for 100
    // gets 50.
    EXPECT_EQ(10, in.read(nullptr, 0, 10, err));  // read and dropped
    EXPECT_EQ(50, in.read(buf, 0, 100, err));
    // The end is -1 with err left null, for the block read and the single-byte read alike.
    EXPECT_EQ(-1, in.read(buf, 0, 100, err));
    EXPECT_EQ(-1, in.read(err));
    EXPECT_EQ(nullptr, err);
}

TEST(FileInputStream, SingleBytesAndReopen) {
    DeviceRootScope root;
    root.write("a", "\xff\x01");
    root.write("b", "B");
    Exception* err = nullptr;
    FileInputStream in(String("\\a"), err);
    // The byte 0xff must come back as 255; widened as a signed char it would be -1 and pass for
    // the end of the file.
    EXPECT_EQ(255, in.read(err));
    // Opening again drops the rest of the first file: its second byte, 1, is never delivered.
    in.open(String("\\b"), err);
    EXPECT_EQ('B', in.read(err));
    EXPECT_EQ(-1, in.read(err));
    EXPECT_EQ(nullptr, err);
}

TEST(FileInputStream, AReadErrorIsReportedByBothReadsAndNotTakenForTheEnd) {
    // The process's own memory file opens for reading, and reading it at offset 0 fails with an I/O error.
    plat::setDeviceRoot("/proc/self");
    Exception* err = nullptr;
    FileInputStream in(String("\\mem"), err);
    // The root matters only while the path is resolved, so it is put back at once and the open
    // stream goes on reading the same file.
    plat::setDeviceRoot("");
    ASSERT_EQ(nullptr, err);
    // The return value is the same -1 as at the end of a file; a caller has to look at err to tell
    // the two apart.
    EXPECT_EQ(-1, in.read(err));
    EXPECT_EQ("File read error", messageOf(err));
    delete err;
    err = nullptr;
    unsigned char buf[8];
    EXPECT_EQ(-1, in.read(buf, 0, 8, err));
    EXPECT_EQ("File read error", messageOf(err));
    delete err;
}

TEST(FileInputStream, DisposeClosesTheFile) {
    DeviceRootScope root;
    root.write("a", "abc");
    Exception* err = nullptr;
    FileInputStream in(String("\\a"), err);
    InputStream* base = &in;
    // Called through the base pointer, so the override must be reached. Disposing an input stream
    // closes it, unlike an output stream (see DisposeLeavesItOpen).
    base->dispose(err);
    EXPECT_FALSE(in.isOpen());
    EXPECT_EQ(nullptr, err);
}

TEST(FileOutputStream, StartsEmptyWithOrWithoutUpdate) {
    DeviceRootScope root;
    // The update flag does not keep the old contents: both rounds must start from an empty file.
    for (bool update : {false, true}) {
        root.write("f", "old contents");
        Exception* err = nullptr;
        {
            FileOutputStream out(String("\\f"), err, update);
            ASSERT_EQ(nullptr, err);
            const unsigned char abc[] = {'a', 'b', 'c'};
            // Offset 1 and length 2 pick "bc" from the array; the later call without an offset
            // writes from the start.
            out.write(abc, 1, 2, err);
            out.write('!', err);
            out.flush(err);
            EXPECT_EQ("bc!", root.read("f"));
            out.write(abc, 3, err);
            ASSERT_EQ(nullptr, err);
        }
        // Nothing flushed or closed the stream after the last write, so leaving the block must
        // itself bring "abc" to the file.
        EXPECT_EQ("bc!abc", root.read("f"));
    }
}

TEST(FileOutputStream, NewFilesAreForTheUserOnly) {
    DeviceRootScope root;
    Exception* err = nullptr;
    FileOutputStream out(String("\\settings.ini"), err);
    ASSERT_EQ(nullptr, err);
    struct stat st;
    ASSERT_EQ(0, stat(root.file("settings.ini").c_str(), &st));
    // The mask drops the file type bits and leaves only the permissions.
    EXPECT_EQ(0600u, st.st_mode & 0777);
}

TEST(FileOutputStream, CloseTwiceAndWriteAfterClose) {
    DeviceRootScope root;
    Exception* err = nullptr;
    FileOutputStream out(String("\\f"), err);
    out.close(err);
    EXPECT_EQ(nullptr, err);
    // Only the first close succeeds. The second one reports an error, so a caller that may close
    // twice has to expect an exception to delete.
    out.close(err);
    EXPECT_EQ("cannot close file", messageOf(err));
    delete err;
    err = nullptr;
    out.write('x', err);
    EXPECT_EQ("file not opened", messageOf(err));
    delete err;
}

TEST(FileOutputStream, BytesLostWhenTheBufferGoesOutAreReportedByFlushAndByClose) {
    // Every write to the full device fails with "no space"; small writes wait in the C runtime's buffer, so the
    // failure shows first when that buffer goes out.
    const unsigned char bytes[] = {'d', 'a', 't', 'a'};
    for (bool flushFirst : {true, false}) {
        SCOPED_TRACE(flushFirst ? "flush, then close" : "close alone");
        plat::setDeviceRoot("/dev");
        Exception* err = nullptr;
        FileOutputStream out(String("\\full"), err);
        plat::setDeviceRoot("");
        ASSERT_EQ(nullptr, err);
        // Four bytes fit in the buffer, so this write succeeds although the data can never be
        // stored.
        out.write(bytes, 4, err);
        ASSERT_EQ(nullptr, err);
        if (flushFirst) {
            out.flush(err);
            EXPECT_EQ("cannot write to file", messageOf(err));
            delete err;
            err = nullptr;
        }
        // close reports the loss even when flush already did, and it gives up the handle although
        // it fails.
        out.close(err);
        EXPECT_EQ("cannot close file", messageOf(err));
        EXPECT_FALSE(out.isOpen());
        delete err;
    }
}

TEST(FileOutputStream, AFailedFlushUnderADataStreamFailsItsClose) {
    // The chain a saved file goes through: the data stream's close flushes, then closes the file.
    plat::setDeviceRoot("/dev");
    Exception* err = nullptr;
    // The data stream is given the file stream with true and the test never deletes it;
    // DataChainsMatchPythonStruct passes false for streams on the stack.
    DataOutputStream out(new FileOutputStream(String("\\full"), err), true);
    plat::setDeviceRoot("");
    ASSERT_EQ(nullptr, err);
    out.writeInt(42, err);
    ASSERT_EQ(nullptr, err);
    out.close(err);
    EXPECT_NE(nullptr, err);
    delete err;
}

TEST(FileOutputStream, CannotOpenInAMissingFolder) {
    DeviceRootScope root;
    Exception* err = nullptr;
    // Opening creates the file but no folders above it.
    FileOutputStream out(String("\\no\\such\\f"), err);
    EXPECT_EQ("cannot open file", messageOf(err));
    EXPECT_FALSE(out.isOpen());
    delete err;
}

TEST(FileOutputStream, DisposeLeavesItOpen) {
    DeviceRootScope root;
    Exception* err = nullptr;
    FileOutputStream out(String("\\f"), err);
    OutputStream* base = &out;
    // Dispose on an output stream leaves the file open, so the write below still works and an
    // explicit close is what ends it.
    base->dispose(err);
    EXPECT_TRUE(out.isOpen());
    out.write('k', err);
    out.close(err);
    EXPECT_EQ(nullptr, err);
    EXPECT_EQ("k", root.read("f"));
}

// Both streams answer to 45, so that id cannot tell them apart; 44 is answered only by the input
// stream and 50 only by the output stream.
TEST(FileStreams, ClassIdsCollideAtFortyFive) {
    DeviceRootScope root;
    Exception* err = nullptr;
    FileOutputStream out(String("\\f"), err);
    FileInputStream in(String("\\f"), err);
    EXPECT_TRUE(out.instanceof(45));
    EXPECT_TRUE(in.instanceof(45));
    EXPECT_TRUE(in.instanceof(44));
    EXPECT_FALSE(in.instanceof(50));
    EXPECT_TRUE(out.instanceof(50));
    EXPECT_FALSE(out.instanceof(44));
}

// The usual chain of the settings and cache code, checked against Python's struct in both directions.
TEST(FileStreams, DataChainsMatchPythonStruct) {
    DeviceRootScope root;
    Exception* err = nullptr;
    {
        FileOutputStream file(String("\\ours.bin"), err);
        // The record is 4 + 2 + 8 = 14 bytes and fits in the 16-byte buffer, so closing the data
        // stream has to push it down to the file.
        BufferedOutputStream buffered(&file, 16);
        DataOutputStream out(&buffered, false);
        out.writeInt(-5, err);
        out.writeShort(513, err);
        out.writeDouble(0.1, err);
        out.close(err);
        ASSERT_EQ(nullptr, err);
    }
    // The format is big-endian without padding. writeDouble stores the value times 2**54; scaling
    // by a power of two changes only the exponent, so 0.1 reads back exactly and EXPECT_EQ is
    // enough.
    std::string python = PythonBytes::run(
        "import struct,sys; sys.stdout.buffer.write(struct.pack(\">ihd\", -5, 513, 0.1*2**54))");
    ASSERT_EQ(14u, python.size());
    EXPECT_EQ(python, root.read("ours.bin"));

    root.write("theirs.bin", python);
    DataInputStream in(new FileInputStream(String("\\theirs.bin"), err), true);
    EXPECT_EQ(-5, in.readInt(err));
    EXPECT_EQ(513, in.readShort(err));
    EXPECT_EQ(0.1, in.readDouble(err));
    EXPECT_EQ(-1, in.readByte(err));
    EXPECT_EQ(nullptr, err);
}

TEST(FileStreams, PrintStreamOverAFileAsTheLogUsesIt) {
    DeviceRootScope root;
    Exception* err = nullptr;
    FileOutputStream* file = new FileOutputStream(String("\\log.txt"), err);
    PrintStream* print = new PrintStream(file, true);
    print->println(String("line one"));
    print->println(2);
    // Read while the stream is still open and with no flush by the test, so each println must
    // reach the file by itself. Lines end in a bare newline.
    EXPECT_EQ("line one\n2\n", root.read("log.txt"));
    print->dispose(err);
    delete print;
    EXPECT_EQ(nullptr, err);
}

}  // namespace
