// The map service peer's reading of request frames: records whose descriptors name types beyond the known ones.
#include <gtest/gtest.h>

#include <string>

#include "support/ByteStrings.h"
#include "support/PackedText.h"
#include "support/VorlinkPeer.h"

namespace {

const std::string MAGIC = bytesOf({0x7F, 0xEB});

// A call (10042, request id 9, no parameters) whose record is a field of the given type and wire bytes, then the
// int field "n" = 42.
std::string callWith(int type, const std::string& valueBytes) {
    return be16(10042) + masked("call") + be32(9) + be16(0) + be16(2) + be16(type) + masked("odd") + be16(4) +
           masked("n") + valueBytes + be32(42) + MAGIC;
}

} // namespace

// A field of a type outside the value and array types carries its count alone, as an array's, and no elements.
TEST(VorlinkPeerRequestTest, AFieldOfAnUnknownTypeIsReadAsItsCountAlone) {
    struct Row {
        const char* name;
        int type;
        std::string count;
    } rows[] = {
        {"a type between the value and array types", 7, be16(0)},
        {"a type beyond the array types, counted in 16 bits", 135, be16(3)},
        {"a type beyond the array types, counted in 32 bits", 200, be16(-1) + be32(100000)},
    };
    for (const Row& row : rows) {
        const std::string bytes = callWith(row.type, row.count);
        vorlinkpeer::Frame frame;
        std::string error;
        size_t pos = 0;
        ASSERT_EQ(1, vorlinkpeer::parseRequest(bytes, pos, frame, error)) << row.name << ": " << error;
        EXPECT_EQ(bytes.size(), pos) << row.name;
        EXPECT_TRUE(frame.magicOk) << row.name;
        ASSERT_EQ(1u, frame.record.count("n")) << row.name;
        EXPECT_EQ("42", frame.record["n"].text) << row.name;
        EXPECT_TRUE(frame.record["odd"].elements.empty()) << row.name;
    }
}
