// The compressed transport over bytes in memory: message headers, zlib data made by Python's zlib, raw tails.
#include <gtest/gtest.h>

#include <string>

#include "TransportTestStreams.h"
#include "protocol/ProtocolClassIds.h"
#include "support/ByteStrings.h"
#include "support/PythonBytes.h"

namespace {

using Transport = MemoryTransport<TPIOCompressed>;

std::string int32(uint32_t v) {
    return bytesOf({int(v >> 24), int(v >> 16 & 255), int(v >> 8 & 255), int(v & 255)});
}

// Python's zlib.compress of the bytes given as a Python expression.
std::string zlibOf(const std::string& pythonBytes) {
    std::string out = PythonBytes::run("import sys,zlib; sys.stdout.buffer.write(zlib.compress(" + pythonBytes + ", 9))");
    EXPECT_FALSE(out.empty()) << "python3 with zlib is needed";
    return out;
}

// The ints 0 .. n-1, big-endian, as a Python expression.
std::string intsExpression(int n) {
    return "b\"\".join(i.to_bytes(4, \"big\") for i in range(" + std::to_string(n) + "))";
}

std::string compressedHeader(size_t length) {
    return int32(0x10000000u | static_cast<uint32_t>(length));
}

TEST(TPIOCompressed, UncompressedMessageIsReadRawAndWritingIsPlain) {
    Transport t(int32(0) + int32(77) + int32(0) + int32(78));
    Exception* err = nullptr;
    EXPECT_TRUE(t.io.instanceof(OID_TPIOCOMPRESSED));
    EXPECT_TRUE(t.io.instanceof(OID_TPIO));
    t.io.beginRead(err);
    EXPECT_FALSE(t.io.isCompressing());
    EXPECT_EQ(77, t.io.readInt(err));
    t.io.endRead(err);
    t.io.beginRead(err);
    EXPECT_EQ(78, t.io.readInt(err));
    EXPECT_EQ(nullptr, err);
    t.io.writeInt(5, err);
    t.io.endWrite(err);
    EXPECT_EQ(int32(5) + bytesOf({0x7F, 0xEB}), t.written());
}

TEST(TPIOCompressed, InflatesAcrossChunksThenReadsTheRawTail) {
    // More inflated bytes than two windows hold, so fields also span the windows' seams.
    const int ints = (2 * TPIOCompressed::INFLATED_SIZE + 1000) / 4;
    std::string z = zlibOf(intsExpression(ints));
    std::string frame = compressedHeader(z.size()) + z + bytesOf({0x7F, 0xEB}) + int32(0) + int32(99);
    for (int slice : {1, 7, 512, 1 << 20}) {
        Transport t(frame, slice);
        Exception* err = nullptr;
        t.io.beginRead(err);
        EXPECT_TRUE(t.io.isCompressing());
        bool allRead = true;
        for (int i = 0; i < ints; ++i)
            allRead = allRead && t.io.readInt(err) == i;
        EXPECT_TRUE(allRead) << "slice " << slice;
        // The closing magic comes raw, after the zlib stream; endRead does not look at it.
        EXPECT_EQ(0x7FEB, t.io.readShort(err));
        EXPECT_FALSE(t.io.isCompressing());
        t.io.endRead(err);
        t.io.beginRead(err);
        EXPECT_EQ(99, t.io.readInt(err));
        EXPECT_EQ(nullptr, err) << messageOf(err);
        EXPECT_EQ(static_cast<int64_t>(frame.size()), t.counters.getReceived());
    }
}

TEST(TPIOCompressed, FieldMaySpanTheEndOfTheZlibStreamAndTheRawTail) {
    std::string z = zlibOf("b\"\\x00\\x00\"");
    Transport t(compressedHeader(z.size()) + z + bytesOf({0x01, 0x2A}), 3);
    Exception* err = nullptr;
    t.io.beginRead(err);
    EXPECT_EQ(0x12A, t.io.readInt(err));
    EXPECT_EQ(nullptr, err) << messageOf(err);
}

TEST(TPIOCompressed, AnnouncedLengthCountsTheCompressedBytesAndSkipsTheUnusedOnes) {
    std::string z = zlibOf(intsExpression(2));
    ASSERT_LT(z.size(), 16u);
    // Length bits 16: sixteen compressed bytes follow, the zlib stream and filler up to 16.
    std::string padded = z + std::string(16 - z.size(), '\x55');
    Transport t(int32(0x10000010u) + padded + int32(7), 5);
    Exception* err = nullptr;
    t.io.beginRead(err);
    EXPECT_EQ(0, t.io.readInt(err));
    EXPECT_EQ(1, t.io.readInt(err));
    EXPECT_EQ(7, t.io.readInt(err));
    EXPECT_EQ(nullptr, err) << messageOf(err);
}

TEST(TPIOCompressed, NewHeaderDropsWhatIsLeftOfTheCompressedMessage) {
    std::string first = zlibOf(intsExpression(300));
    std::string second = zlibOf(intsExpression(3));
    std::string bytes = compressedHeader(first.size()) + first + compressedHeader(second.size()) + second +
                        int32(0) + int32(123);
    Transport t(bytes, 64);
    Exception* err = nullptr;
    t.io.beginRead(err);
    EXPECT_EQ(0, t.io.readInt(err));
    EXPECT_EQ(1, t.io.readInt(err));
    // Only two of 300 values read: the next message starts with a fresh inflater at its own header.
    t.io.beginRead(err);
    EXPECT_TRUE(t.io.isCompressing());
    EXPECT_EQ(0, t.io.readInt(err));
    EXPECT_EQ(1, t.io.readInt(err));
    EXPECT_EQ(2, t.io.readInt(err));
    t.io.beginRead(err);
    EXPECT_FALSE(t.io.isCompressing());
    EXPECT_EQ(123, t.io.readInt(err));
    EXPECT_EQ(nullptr, err) << messageOf(err);
}

// A header may announce up to 2^28-1 bytes; once the zlib stream has ended, announced bytes far beyond it are a
// lie, not filler to skip: skipping them would swallow every later message.
TEST(TPIOCompressed, ALengthFarBeyondTheZlibStreamIsAnError) {
    std::string z = zlibOf(intsExpression(2));
    std::string next = int32(0) + int32(123) + std::string(4096, '\0');
    struct Row {
        const char* name;
        uint32_t length;
        int reads;  // ints read before the next header
    } rows[] = {
        {"read to the end of the message", 0x0FFFFFFFu, 2},
        {"read beyond the end of the message", 0x0FFFFFFFu, 3},
        {"one chunk more than the stream", static_cast<uint32_t>(z.size() + TPIOCompressed::CHUNK_SIZE + 1), 2},
    };
    for (const Row& row : rows) {
        Transport t(int32(0x10000000u | row.length) + z + next, 5);
        Exception* err = nullptr;
        t.io.beginRead(err);
        for (int i = 0; i < row.reads && !err; ++i)
            t.io.readInt(err);
        t.io.beginRead(err);
        EXPECT_EQ("Decompression error: announced length beyond the compressed data", messageOf(err)) << row.name;
        delete err;
    }
}

// A message whose zlib stream was only flushed, not finished, ends with its announced bytes: the next header follows.
TEST(TPIOCompressed, AStreamLeftOpenEndsWithItsAnnouncedBytes) {
    std::string open = PythonBytes::run("import sys,zlib; c=zlib.compressobj(9); sys.stdout.buffer.write(c.compress(" +
                                        intsExpression(3) + ") + c.flush(zlib.Z_SYNC_FLUSH))");
    ASSERT_FALSE(open.empty());
    for (int reads : {2, 3}) {
        Transport t(compressedHeader(open.size()) + open + int32(0) + int32(77), 4);
        Exception* err = nullptr;
        t.io.beginRead(err);
        for (int i = 0; i < reads; ++i)
            EXPECT_EQ(i, t.io.readInt(err)) << reads;
        t.io.beginRead(err);
        EXPECT_FALSE(t.io.isCompressing());
        EXPECT_EQ(77, t.io.readInt(err)) << reads;
        EXPECT_EQ(nullptr, err) << messageOf(err);
        delete err;
    }
}

TEST(TPIOCompressed, BrokenStreamsAreErrorsNotLoops) {
    std::string z = zlibOf(intsExpression(100));
    std::string corrupt = z;
    corrupt[4] = static_cast<char>(corrupt[4] ^ 0xFF);
    corrupt[5] = static_cast<char>(corrupt[5] ^ 0xFF);
    struct Row {
        const char* name;
        std::string bytes;
        std::string message;
    } rows[] = {
        // The announced bytes end before the zlib stream does; raw bytes follow that must not be inflated.
        {"truncated", compressedHeader(z.size() - 8) + z.substr(0, z.size() - 8) + std::string(600, '\0'),
         "Decompression error: compressed data ends early"},
        {"corrupt", compressedHeader(corrupt.size()) + corrupt, "Decompression error: Data Error"},
        {"connection ends inside", compressedHeader(z.size()) + z.substr(0, 10), "EOF"},
        {"not zlib at all", compressedHeader(40) + std::string(40, '\x42'), "Decompression error: Data Error"},
    };
    for (const Row& row : rows) {
        Transport t(row.bytes, 9);
        Exception* err = nullptr;
        t.io.beginRead(err);
        int reads = 0;
        while (!err && reads < 1000) {
            t.io.readInt(err);
            ++reads;
        }
        EXPECT_EQ(row.message, messageOf(err)) << row.name;
        EXPECT_LT(reads, 1000) << row.name;
        delete err;
    }
}

} // namespace
