// Inflater and Deflater against streams made by Python's zlib, and ours read back by Python.
#include "mzip/DataFormatException.h"
#include "mzip/Deflater.h"
#include "mzip/Inflater.h"
#include "mzip/ZlibTestData.h"
#include "support/LoggedRuntimeTest.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>
#include <zlib.h>

namespace {

// Inflates all of data in chunks of chunk bytes of input and out bytes of output.
std::string inflateAll(Inflater& inf, const std::string& data, int chunk, int out, Exception*& err, bool dummyByte) {
    std::string result;
    std::vector<unsigned char> buf(static_cast<size_t>(out));
    // fed counts the bytes already handed over. setInput gets the whole array with an offset, so
    // 250 bytes in chunks of 100 go in as (0, 100), (100, 100) and (200, 50).
    size_t fed = 0;
    // Static, so the byte outlives this call; inf belongs to the caller and may still point at it
    // after the return.
    static const unsigned char dummy = 0;
    bool dummyGiven = false;
    // The guard bounds the loop. A decoder that neither finishes, fails nor asks for input then
    // shows up as a failed check in the test instead of a hang.
    for (int guard = 0; guard < 1000000 && !inf.finished() && !err; ++guard) {
        if (inf.needsInput()) {
            if (fed < data.size()) {
                int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(chunk), data.size() - fed));
                inf.setInput(bytesOf(data), static_cast<int>(fed), n);
                fed += static_cast<size_t>(n);
            } else if (dummyByte && !dummyGiven) {
                // Callers ask for this extra byte with raw streams, which have no trailer after
                // the data. It is given once at most, and only when data has run out while inf
                // still wants input.
                inf.setInput(&dummy, 0, 1);
                dummyGiven = true;
            } else {
                // Input ran out before the end of the stream: the text so far is returned and
                // finished() stays false, which the caller has to check.
                break;
            }
        }
        int n = inf.inflate(buf.data(), 0, out, err);
        // Appended even when err was set by this call, since inflate can return bytes it produced
        // before it met the error.
        result.append(reinterpret_cast<char*>(buf.data()), static_cast<size_t>(n));
    }
    return result;
}

std::string deflateAll(Deflater& def, const std::string& plain) {
    def.setInput(bytesOf(plain), 0, static_cast<int>(plain.size()));
    // Must come before the loop. Without it deflate only sync-flushes, finished() stays false and,
    // once the input is used up, each call returns 0 without an error, so the loop would not end.
    def.finish();
    std::string out;
    std::vector<unsigned char> buf(4096);
    Exception* err = nullptr;
    // Both conditions are needed: after an error finished() can stay false, as with a Deflater
    // whose set-up failed.
    while (!def.finished() && !err) {
        int n = def.deflate(buf.data(), 0, static_cast<int>(buf.size()), err);
        out.append(reinterpret_cast<char*>(buf.data()), static_cast<size_t>(n));
    }
    EXPECT_EQ(err, nullptr);
    delete err;
    return out;
}

// Gives piece to def and sync-flushes it into a buffer of its own, freed on return; the bytes written.
std::string flushPiece(Deflater& def, const std::string& piece) {
    def.setInput(bytesOf(piece), 0, static_cast<int>(piece.size()));
    // There is a single deflate call, so the flushed piece must fit in one buffer. A 100-byte
    // piece gets 264 bytes, which leaves room for data that does not shrink and for the flush
    // marker.
    std::vector<unsigned char> out(piece.size() * 2 + 64);
    Exception* err = nullptr;
    int n = def.deflate(out.data(), 0, static_cast<int>(out.size()), err);
    EXPECT_EQ(err, nullptr);
    delete err;
    return std::string(reinterpret_cast<char*>(out.data()), static_cast<size_t>(n));
}

}  // namespace

// A fixture and its format: nowrap true means bare deflate data, false means deflate data inside
// the zlib header and trailer.
struct PythonStream {
    const char* file;
    bool nowrap;
};

class InflatePythonStream : public ::testing::TestWithParam<PythonStream> {};

TEST_P(InflatePythonStream, RestoresTheText) {
    std::string data = readFixture(GetParam().file);
    ASSERT_FALSE(data.empty());
    Inflater inf(GetParam().nowrap);
    Exception* err = nullptr;
    // Small, unequal sizes (100 bytes in, 333 out) make inflate stop many times, now for want of
    // input and now for want of room, so its state has to carry over between calls.
    std::string plain = inflateAll(inf, data, 100, 333, err, GetParam().nowrap);
    EXPECT_EQ(err, nullptr);
    EXPECT_TRUE(inf.finished());
    EXPECT_EQ(plain, zlibFixtureText());
    EXPECT_EQ(inf.getTotalOut(), static_cast<int>(plain.size()));
    // This holds for the raw stream too, so the extra byte from inflateAll must not be counted as
    // consumed.
    EXPECT_EQ(inf.getTotalIn(), static_cast<int>(data.size()));
    delete err;
}

INSTANTIATE_TEST_SUITE_P(Formats, InflatePythonStream,
                         ::testing::Values(PythonStream{"zlib15.bin", false}, PythonStream{"raw15.bin", true}),
                         [](const auto& info) { return std::string(info.param.nowrap ? "Raw" : "Zlib"); });

TEST(Inflater, AfterTheEndNothingMoreUntilReset) {
    std::string data = readFixture("zlib15.bin");
    Inflater inf(false);
    Exception* err = nullptr;
    inflateAll(inf, data, 4096, 65536, err, false);
    ASSERT_TRUE(inf.finished());
    unsigned char buf[16];
    // The fixture's end was reached, so a further call gives 0 bytes, leaves err null and does not
    // restart the stream.
    EXPECT_EQ(inf.inflate(buf, 0, sizeof buf, err), 0);
    EXPECT_TRUE(inf.finished());
    // Leaves ten bytes waiting on purpose, so that the getRemaining check below proves reset drops
    // pending input and doesn't merely find none.
    inf.setInput(bytesOf(data), 0, 10);
    EXPECT_EQ(inf.reset(), 0);
    EXPECT_FALSE(inf.finished());
    EXPECT_EQ(inf.getRemaining(), 0);
    EXPECT_EQ(inf.getTotalIn(), 0);
    EXPECT_EQ(inf.getTotalOut(), 0);
    // A new stream in the same format inflates after the reset.
    EXPECT_EQ(inflateAll(inf, data, 4096, 65536, err, false), zlibFixtureText());
    EXPECT_EQ(err, nullptr);
}

TEST(Inflater, CorruptInputGivesDataFormatExceptionWithBytesBeforeIt) {
    // A stored block of "hello", then a block of the reserved type 3.
    const unsigned char raw[] = {0x00, 0x05, 0x00, 0xFA, 0xFF, 'h', 'e', 'l', 'l', 'o', 0x07, 0xFF, 0xFF};
    Inflater inf(true);
    inf.setInput(raw, 0, sizeof raw);
    unsigned char out[64];
    Exception* err = nullptr;
    int n = inf.inflate(out, 0, sizeof out, err);
    // The five good bytes and the error come from the same call. A caller that looks at err first
    // and ignores the count would lose them.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(n)), "hello");
    ASSERT_NE(err, nullptr);
    EXPECT_TRUE(err->instanceof(OID_DATAFORMATEXCEPTION));
    EXPECT_TRUE(err->getMessage().equals(u"Data Error"));
    delete err;
}

// zlib answers such a stream with Z_NEED_DICT, and neither more input nor more room changes that.
// inflate has to turn it into an exception, or a caller looping until finished() would go round
// for ever.
TEST(Inflater, DictionaryRequestEndsInAnErrorNotAnEndlessLoop) {
    // A zlib stream whose header asks for a preset dictionary (FDICT set, Adler-32 of "dict").
    const unsigned char head[] = {0x78, 0xBB, 0x04, 0x18, 0x01, 0xA0, 0x4B, 0x4C, 0x4A, 0x06, 0x00};
    Inflater inf(false);
    inf.setInput(head, 0, sizeof head);
    unsigned char out[64];
    Exception* err = nullptr;
    int n = inf.inflate(out, 0, sizeof out, err);
    EXPECT_EQ(n, 0);
    ASSERT_NE(err, nullptr);
    EXPECT_TRUE(err->instanceof(OID_DATAFORMATEXCEPTION));
    delete err;
}

// Built on the logged runtime because these tests check what inflate writes to the log, read back
// through logText(), and not its result.
class InflaterLog : public LoggedRuntimeTest {};

TEST_F(InflaterLog, UnusableStreamLogsTheFixedTextAlone) {
    const unsigned char head[] = {0x78, 0xBB, 0x04, 0x18, 0x01, 0xA0, 0x4B, 0x4C, 0x4A, 0x06, 0x00};
    Inflater inf(false);
    inf.setInput(head, 0, sizeof head);
    unsigned char out[64];
    Exception* err = nullptr;
    inf.inflate(out, 0, sizeof out, err);
    // The exception is of no interest here; it is freed at once because the caller owns it.
    delete err;
    const std::string text = "Inflater::inflate, ::inflate return value not implemented.";
    std::string log = logText();
    size_t at = log.find(text);
    ASSERT_NE(at, std::string::npos) << log;
    // Nothing follows the text on its line (no zlib result number).
    std::string rest = log.substr(at + text.size());
    // An empty rest means the log ends with the text; otherwise a line break of either style must
    // come next.
    EXPECT_TRUE(rest.empty() || rest[0] == '\r' || rest[0] == '\n') << log;
}

TEST_F(InflaterLog, DataErrorLogsZlibsMessageRightAfterTheText) {
    const unsigned char raw[] = {0x07, 0xFF, 0xFF};  // a block of the reserved type 3
    Inflater inf(true);
    inf.setInput(raw, 0, sizeof raw);
    unsigned char out[8];
    Exception* err = nullptr;
    inf.inflate(out, 0, sizeof out, err);
    delete err;
    // The fixed text and zlib's own message are joined without a separator. The log says "Data
    // error" while the exception's message is "Data Error", so the two can't be searched for with
    // one exact string.
    EXPECT_NE(logText().find("Inflater::inflate: Data errorinvalid block type"), std::string::npos) << logText();
}

// Calls inflate before any setInput. zlib reports Z_BUF_ERROR for a call that can make no
// progress, and that must reach the caller as 0 bytes with err still null.
TEST(Inflater, NoInputIsNoProgressNotAnError) {
    Inflater inf(false);
    unsigned char out[8];
    Exception* err = nullptr;
    EXPECT_TRUE(inf.needsInput());
    EXPECT_EQ(inf.inflate(out, 0, sizeof out, err), 0);
    EXPECT_EQ(err, nullptr);
    EXPECT_FALSE(inf.finished());
}

TEST(Deflater, Level9RawRoundTrip) {
    std::string plain = zlibFixtureText();
    Deflater def(9, true);
    std::string packed = deflateAll(def, plain);
    EXPECT_TRUE(def.finished());
    // The fixture repeats "record" and "xyz" on thousands of lines, so level 9 has to get it below
    // a quarter of its size; a result near the full size would mean the level or the matching had
    // no effect.
    EXPECT_LT(packed.size(), plain.size() / 4);
    EXPECT_EQ(def.getTotalIn(), static_cast<int>(plain.size()));
    EXPECT_EQ(def.getTotalOut(), static_cast<int>(packed.size()));
    Inflater inf(true);
    Exception* err = nullptr;
    EXPECT_EQ(inflateAll(inf, packed, 1000, 4096, err, true), plain);
    EXPECT_EQ(err, nullptr);
}

TEST(Deflater, SyncFlushEndsWithEmptyStoredBlock) {
    std::string plain = "some record bytes, some record bytes";
    Deflater def(9, true);
    def.setInput(bytesOf(plain), 0, static_cast<int>(plain.size()));
    unsigned char out[512];
    Exception* err = nullptr;
    // finish() was not called, so this deflate compresses the waiting input and ends with a sync
    // flush.
    int n = def.deflate(out, 0, sizeof out, err);
    ASSERT_EQ(err, nullptr);
    // Stops the test before out[n - 4] could index in front of the buffer.
    ASSERT_GE(n, 4);
    // An empty stored block carries the length 0x0000 and then its complement 0xFFFF, which gives
    // the closing bytes 00 00 FF FF.
    EXPECT_EQ(out[n - 4], 0x00);
    EXPECT_EQ(out[n - 3], 0x00);
    EXPECT_EQ(out[n - 2], 0xFF);
    EXPECT_EQ(out[n - 1], 0xFF);
    EXPECT_FALSE(def.finished());
    // All input so far is decodable from the output so far.
    Inflater inf(true);
    inf.setInput(out, 0, n);
    unsigned char back[512];
    int m = inf.inflate(back, 0, sizeof back, err);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back), static_cast<size_t>(m)), plain);
    // Flushing again without new input is no progress, not a failure.
    EXPECT_EQ(def.deflate(out, 0, sizeof out, err), 0);
    EXPECT_EQ(err, nullptr);
}

TEST(Deflater, ResetStartsANewStream) {
    Deflater def(6, false);
    std::string first = deflateAll(def, "first record");
    EXPECT_EQ(def.reset(), 0);
    EXPECT_FALSE(def.finished());
    EXPECT_EQ(def.getTotalIn(), 0);
    // No input is waiting after the reset, so the new level is accepted at once; compare the
    // refusal in LevelChangeWithInputWaitingWritesNothingAndLosesNothing.
    EXPECT_EQ(def.setLevel(1), 0);
    // This is a complete zlib stream with its own header, so a fresh Inflater can read it without
    // the bytes of first.
    std::string second = deflateAll(def, zlibFixtureText());
    Inflater inf(false);
    Exception* err = nullptr;
    EXPECT_EQ(inflateAll(inf, second, 4096, 4096, err, false), zlibFixtureText());
}

// Each deflate call writes into a buffer of its own that the caller may free afterwards. A level change while input
// waits cannot be done without output room; it must not write into the earlier call's buffer (and lose those bytes).
TEST(Deflater, LevelChangeWithInputWaitingWritesNothingAndLosesNothing) {
    const std::string first = "the first piece, flushed into a buffer that is freed afterwards; ";
    const std::string second = "the second piece, waiting while the level changes; ";
    const std::string third = zlibFixtureText();
    Deflater def(9, true);
    // The buffer this was written to is gone when flushPiece returns, so def must not use its old
    // output position again.
    std::string packed = flushPiece(def, first);
    def.setInput(bytesOf(second), 0, static_cast<int>(second.size()));
    EXPECT_EQ(def.setLevel(1), Z_BUF_ERROR);
    // flushPiece hands second over again, replacing the waiting input. Had the refused setLevel
    // already consumed part of it, those bytes would turn up twice in the final comparison.
    packed += flushPiece(def, second);
    // Once the waiting input went out, the change needs no room.
    EXPECT_EQ(def.setLevel(1), Z_OK);
    packed += deflateAll(def, third);

    Inflater inf(true);
    Exception* err = nullptr;
    // packed is one raw stream: two flushed pieces and a finished rest, written at different
    // levels. A single Inflater has to read across the joins.
    EXPECT_EQ(inflateAll(inf, packed, 4096, 4096, err, true), first + second + third);
    EXPECT_EQ(err, nullptr);
    delete err;
}

TEST(Deflater, FailedSetUpIsReportedByDeflate) {
    // The constructor has no error parameter, so a failed set-up stays hidden through setInput and
    // finish and first shows in deflate, as an IOException with 0 bytes written.
    Deflater def(42, true);  // no such level
    const unsigned char in[] = "abc";
    def.setInput(in, 0, 3);
    def.finish();
    unsigned char out[64];
    Exception* err = nullptr;
    EXPECT_EQ(def.deflate(out, 0, sizeof out, err), 0);
    ASSERT_NE(err, nullptr);
    EXPECT_TRUE(err->instanceof(OID_IOEXCEPTION));
    delete err;
    EXPECT_FALSE(def.finished());
}

class PythonReadsOurs : public ::testing::TestWithParam<bool> {};

TEST_P(PythonReadsOurs, InflatesInPython) {
    bool nowrap = GetParam();
    std::string plain = zlibFixtureText();
    Deflater def(9, nowrap);
    std::string packed = deflateAll(def, plain);
    TempDir dir;
    std::string packedPath = dir.write("packed.bin", packed);
    std::string plainPath = dir.write("plain.txt", plain);
    // Python exits with 0 for equal text, 3 for different text and 1 when zlib raises an error, so
    // any mismatch makes the command's result non-zero. The window argument is negative for raw
    // data and positive for data in the zlib format.
    std::string cmd = "python3 -c \"import sys, zlib; d = zlib.decompress(open(sys.argv[1], 'rb').read(), " +
                      std::string(nowrap ? "-15" : "15") +
                      "); sys.exit(0 if d == open(sys.argv[2], 'rb').read() else 3)\" " + packedPath + " " + plainPath;
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, PythonReadsOurs, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Raw" : "Zlib"); });
