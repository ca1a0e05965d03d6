// The z_stream holder: a stream whose set-up failed, and the end and reset of one that runs.
#include "mzip/ZlibStream.h"
#include "support/LoggedRuntimeTest.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace {

class ZlibStreamTest : public LoggedRuntimeTest {};

TEST_F(ZlibStreamTest, FailedSetUpIsLoggedAndResetDropsTheInputWithAnError) {
    ZlibStream stream(deflateEnd);
    // Level 42 is outside zlib's range, so deflateInit2 fails and setUp receives the error code
    // together with the text to log.
    stream.setUp(deflateInit2(stream.get(), 42, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), "no stream here.");
    EXPECT_FALSE(stream.initialized());
    EXPECT_NE(logText().find("no stream here."), std::string::npos) << logText();
    const unsigned char in[] = "abc";
    stream.setInput(in, 0, 3);
    EXPECT_EQ(stream.remaining(), 3);
    // Reset reports the missing stream but still drops the three waiting bytes.
    EXPECT_EQ(stream.reset(deflateReset), Z_STREAM_ERROR);
    EXPECT_EQ(stream.remaining(), 0);
}

TEST_F(ZlibStreamTest, TheEndIsMarkedUntilReset) {
    ZlibStream stream(deflateEnd);
    stream.setUp(deflateInit2(stream.get(), 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), "unused");
    ASSERT_TRUE(stream.initialized());
    const unsigned char in[] = "abcabcabc";
    // Offset 2 and length 5 select "cabca" from the middle of the array, so totalIn must be 5, not
    // 9.
    stream.setInput(in, 2, 5);
    unsigned char out[64];
    int produced = -1;
    // Output starts at index 1 with 63 bytes of room. produced starts at -1, so a run that left it
    // unset would fail the checks below.
    EXPECT_EQ(stream.run(::deflate, Z_FINISH, out, 1, sizeof out - 1, produced), Z_STREAM_END);
    EXPECT_TRUE(stream.finished());
    EXPECT_EQ(stream.totalIn(), 5);
    EXPECT_EQ(stream.totalOut(), produced);
    EXPECT_GT(produced, 0);
    EXPECT_EQ(stream.reset(deflateReset), Z_OK);
    EXPECT_FALSE(stream.finished());
    EXPECT_EQ(stream.totalIn(), 0);
}

}  // namespace
