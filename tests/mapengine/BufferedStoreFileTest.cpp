// The buffered store file: windows, big-endian ints, lengths, errors, and the block cache.
#include "mapengine/BufferedStoreFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "StoreTestSupport.h"
#include "mbase/EOFException.h"
#include "mbase/IOException.h"

namespace {

using BufferedStoreFileTest = CrashMediumTest;

// Mode 3 includes the medium's create bit (2), so a name not yet in the medium becomes an empty
// file, while a failed open is reported through e.
std::unique_ptr<BufferedStoreFile> openFile(const char* name, ErrorHolder& e) {
    return std::make_unique<BufferedStoreFile>(String(name), 3, e.err);
}

// Seeking to 28, the current length, is allowed, and the four bytes written there take the file to
// 32. The value 3 lands as 0, 0, 0, 3, highest byte first.
TEST_F(BufferedStoreFileTest, AnIntWrittenAtTheEndGrowsTheFile) {
    medium.setBytes("f", std::string(28, 'x'));
    ErrorHolder e;
    auto f = openFile("f", e);
    ASSERT_EQ(e.err, nullptr);
    EXPECT_EQ(f->getLength(), 28);
    f->seek(28);
    f->writeInt(3, e.err);
    f->flush(e.err);
    ASSERT_EQ(e.err, nullptr);
    EXPECT_EQ(f->getLength(), 32);
    EXPECT_EQ(medium.image("f"), std::string(28, 'x') + bytesOf({0, 0, 0, 3}));
}

// The result -1 is also a value that a stored int can have, so only the error in e tells a failed
// read from a real -1. The message gives the position where the read began, 10, and the 4 bytes
// wanted.
TEST_F(BufferedStoreFileTest, ReadingAnIntAtTheEndIsAnEndOfFileError) {
    medium.setBytes("f", std::string(10, 'x'));
    ErrorHolder e;
    auto f = openFile("f", e);
    f->seek(10);
    EXPECT_EQ(f->readInt(e.err), -1);
    ASSERT_NE(e.err, nullptr);
    EXPECT_TRUE(e.err->instanceof(OID_EOFEXCEPTION));
    EXPECT_EQ(e.message(), "EOF reached @ 10, sz= 4");
}

TEST_F(BufferedStoreFileTest, ReadsIntsBigEndianAcrossWindows) {
    std::string bytes;
    // 3000 ints take 12000 bytes, several windows' worth. Values run from -100000 upwards and are
    // negative up to i = 12, so sign bytes are checked as well.
    for (int i = 0; i < 3000; ++i)
        bytes += bigEndian(i * 7919 - 100000);
    medium.setBytes("f", bytes);
    ErrorHolder e;
    auto f = openFile("f", e);
    // Positions that straddle the 4096-byte window and others far apart, forwards and backwards.
    for (int i : {0, 1, 1023, 1024, 1025, 2999, 500, 1500, 0}) {
        f->seek(4 * i);
        EXPECT_EQ(f->readInt(e.err), i * 7919 - 100000) << i;
    }
    // Six bytes from 4090 end at 4095, the last byte before the 4096 boundary, straight after a
    // read at position 0.
    f->seek(4090);
    unsigned char six[6];
    ASSERT_TRUE(f->readFully(six, 0, 6, e.err));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(six), 6), bytes.substr(4090, 6));
    EXPECT_EQ(e.err, nullptr);
}

TEST_F(BufferedStoreFileTest, WritingFarFromTheWindowFlushesTheOldWindowFirst) {
    ErrorHolder e;
    auto f = openFile("f", e);
    f->seek(10);
    f->write(ubytes("first"), 0, 5, e.err);
    f->seek(9000);
    f->write(ubytes("second"), 0, 6, e.err);
    // Checked before the explicit flush: the write at 9000 must itself have pushed out the window
    // holding "first". Had it not, the image would still be empty and substr(10, 5) would throw
    // instead of comparing.
    EXPECT_EQ(medium.image("f").substr(10, 5), "first");
    f->flush(e.err);
    ASSERT_EQ(e.err, nullptr);
    std::string image = medium.image("f");
    // 9000 + 6 bytes; the gap between the two writes reads as zeros.
    ASSERT_EQ(image.size(), 9006u);
    EXPECT_EQ(image.substr(10, 5), "first");
    EXPECT_EQ(image.substr(9000, 6), "second");
    EXPECT_EQ(image.substr(15, 100), std::string(100, '\0'));
}

// Once cut to 0 the image looks the same whether or not the pending bytes were written, so the
// medium's log of successful writes is what proves the order: one write, at position 0.
TEST_F(BufferedStoreFileTest, SetLengthWritesPendingBytesThenTruncates) {
    ErrorHolder e;
    auto f = openFile("f", e);
    f->write(ubytes("pending"), 0, 7, e.err);
    ASSERT_TRUE(f->setLength(0, e.err));
    EXPECT_EQ(f->getLength(), 0);
    EXPECT_EQ(medium.image("f"), "");
    // The pending bytes reached the file before it was cut.
    ASSERT_EQ(medium.writes.size(), 1u);
    EXPECT_EQ(medium.writes[0].second, 0);
}

// A window kept from before the cut would still hold bytes 50 to 199, and flushing it could grow
// the file again. The expected image is 10 + 2 + 38 = 50 bytes, with only "zz" changed.
TEST_F(BufferedStoreFileTest, AShorterLengthDropsTheWindowSoItsTailIsNotWrittenBack) {
    medium.setBytes("f", std::string(200, 'a'));
    ErrorHolder e;
    auto f = openFile("f", e);
    f->seek(0);
    f->readInt(e.err);  // the window now holds all 200 bytes
    ASSERT_TRUE(f->setLength(50, e.err));
    f->seek(10);
    f->write(ubytes("zz"), 0, 2, e.err);
    f->flush(e.err);
    ASSERT_EQ(e.err, nullptr);
    EXPECT_EQ(medium.image("f"), std::string(10, 'a') + "zz" + std::string(38, 'a'));
    EXPECT_EQ(f->getLength(), 50);
}

TEST_F(BufferedStoreFileTest, ReadFullyPastTheEndFailsWithEndOfFile) {
    medium.setBytes("f", "0123456789");
    ErrorHolder e;
    auto f = openFile("f", e);
    unsigned char buffer[20];
    f->seek(0);
    EXPECT_FALSE(f->readFully(buffer, 0, 20, e.err));
    // The first ten bytes are read, and the error arises at position 10 on the next attempt. The
    // size reported is 1, neither the 20 bytes asked for nor the 10 still lacking.
    EXPECT_EQ(e.message(), "EOF reached @ 10, sz= 1");
}

TEST_F(BufferedStoreFileTest, FailuresCarryTheirMessages) {
    ErrorHolder missing;
    // Mode 1 lacks the create bit, so the missing file is an error here instead of being created.
    BufferedStoreFile absent(String("nothing"), 1, missing.err);
    EXPECT_EQ(missing.message(), "File not found, fn= nothing");

    ErrorHolder e;
    auto f = openFile("f", e);
    medium.capacity = 1000;
    EXPECT_FALSE(f->setLength(5000, e.err));
    EXPECT_EQ(e.message(), "Out of space @ 5000");
    // The refused growth must leave the reported length at its old value.
    EXPECT_EQ(f->getLength(), 0);
    e.clear();
    // Zero lifts the limit, so the next failure comes from failAt and not from lack of space.
    medium.capacity = 0;
    f->seek(4096);
    f->writeInt(1, e.err);
    // The medium numbers its changes, so operations + 1 makes exactly the next one fail, here the
    // write of the four pending bytes at 4096.
    medium.failAt = medium.operations + 1;
    f->flush(e.err);
    EXPECT_EQ(e.message(), "Write error @ 4096, sz= 4");
    e.clear();
    medium.failAt = medium.operations + 1;
    EXPECT_FALSE(f->sync(e.err));
    EXPECT_TRUE(e.err && e.err->instanceof(OID_IOEXCEPTION));
}

// In this medium a file's own sync makes its bytes durable but not its creation; crash() erases a
// file whose folder was never synced. Finding "data" afterwards therefore shows that the folder
// was synced too.
TEST_F(BufferedStoreFileTest, ACreatedFileSurvivesAPowerLossOnlyThroughItsFolder) {
    ErrorHolder e;
    {
        auto f = openFile("new", e);
        f->write(ubytes("data"), 0, 4, e.err);
        f->flush(e.err);
        ASSERT_TRUE(f->sync(e.err));
    }
    medium.crash();
    EXPECT_EQ(medium.durable("new"), "data");
}

// 9000 zeros after one byte pass both 4096 and 8192, and "y" must follow directly at 9001.
TEST_F(BufferedStoreFileTest, WriteZerosFillsAcrossWindows) {
    ErrorHolder e;
    auto f = openFile("f", e);
    f->write(ubytes("x"), 0, 1, e.err);
    f->writeZeros(9000, e.err);
    f->write(ubytes("y"), 0, 1, e.err);
    f->flush(e.err);
    EXPECT_EQ(medium.image("f"), "x" + std::string(9000, '\0') + "y");
}

// With the block cache on, every read answers what the file holds, including bytes written after a block was
// cached, and the cache stays within its budget by dropping blocks.
TEST_F(BufferedStoreFileTest, TheBlockCacheAnswersWhatTheFileHolds) {
    // The fixed seed repeats the same steps on each run. The model string mirrors the file and
    // carries over from one budget to the next, as the file does.
    std::mt19937 random(7);
    std::string model;
    for (int i = 0; i < 40000; ++i)
        model += static_cast<char>(random());
    medium.setBytes("f", model);
    // The first two budgets are smaller than the 40000-byte file, so blocks have to be dropped;
    // the last could hold it whole.
    for (int budget : {2048, 20000, 1 << 20}) {
        SCOPED_TRACE(budget);
        ErrorHolder e;
        auto f = openFile("f", e);
        f->setBlockCache(budget, 10);
        f->preload();
        for (int step = 0; step < 400; ++step) {
            // Starting below 39000, a write of up to 600 bytes or a read of up to 900 ends by
            // 39899, so no step meets the end of the file or changes its length.
            int at = static_cast<int>(random() % 39000);
            if (step % 5 == 0) {
                std::string bytes(1 + random() % 600, static_cast<char>('a' + step % 26));
                f->seek(at);
                f->write(ubytes(bytes), 0, static_cast<int>(bytes.size()), e.err);
                // Flushed at once so that later reads are compared with bytes already in the file,
                // where a stale cached block would show.
                f->flush(e.err);
                model.replace(static_cast<size_t>(at), bytes.size(), bytes);
                continue;
            }
            int n = 1 + static_cast<int>(random() % 900);
            std::string got(static_cast<size_t>(n), '\0');
            f->seek(at);
            ASSERT_TRUE(f->readFully(reinterpret_cast<unsigned char*>(&got[0]), 0, n, e.err));
            ASSERT_EQ(got, model.substr(static_cast<size_t>(at), static_cast<size_t>(n))) << step;
        }
        ASSERT_EQ(e.err, nullptr);
    }
}

} // namespace
