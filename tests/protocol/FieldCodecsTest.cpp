// Compact integers, the sorted key search and the big-endian store, as exact bytes and hand-worked tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/FieldCodecs.h"
#include "support/ByteStrings.h"

namespace {

std::string bytesAt(const unsigned char* b, int n) {
    return std::string(reinterpret_cast<const char*>(b), static_cast<size_t>(n));
}

TEST(CompactInt, CodesOfTheRangeEdges) {
    // A first byte of 16 to 255 is the whole value plus 16. A first byte of 0 to 14 starts a
    // two-byte form, which ends at 14 * 256 + 255 = 3839. The byte 15 marks a four-byte form whose
    // value fills the three bytes after it.
    struct Row {
        int value;
        std::string code;
    } rows[] = {
        {0, bytesOf({16})},
        {1, bytesOf({17})},
        {239, bytesOf({255})},
        {240, bytesOf({0, 240})},
        {255, bytesOf({0, 255})},
        {256, bytesOf({1, 0})},
        {3839, bytesOf({14, 255})},
        {3840, bytesOf({15, 0, 15, 0})},
        {65536, bytesOf({15, 1, 0, 0})},
        {16777215, bytesOf({15, 255, 255, 255})},
    };
    for (const Row& row : rows) {
        // The filler on both sides of the code shows a write that strays outside it.
        unsigned char b[8] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
        int end = writeCompactInt(b, 2, row.value);
        int size = static_cast<int>(row.code.size());
        EXPECT_EQ(2 + size, end) << row.value;
        EXPECT_EQ(row.code, bytesAt(b + 2, size)) << row.value;
        EXPECT_EQ(0xAA, b[1]) << row.value;
        EXPECT_EQ(0xAA, b[2 + size]) << row.value;
        // The size function takes an offset and returns it moved past the code, so 5 comes back as
        // 5 + size.
        EXPECT_EQ(5 + size, compactIntSize(5, row.value)) << row.value;
        EXPECT_EQ(size, compactIntLength(b[2])) << row.value;
        EXPECT_EQ(row.value, readCompactInt(b, 2)) << row.value;
    }
}

TEST(CompactInt, TwoByteFormOfASmallValueStillReads) {
    const unsigned char b[] = {0, 5};
    EXPECT_EQ(5, readCompactInt(b, 0));
    EXPECT_EQ(2, compactIntLength(b[0]));
}

TEST(FindSortedKey, EmptyTableAndTheTwoKeyExample) {
    const int empty[] = {0};
    EXPECT_EQ(-1, findSortedKey(empty, 3));
    // A count comes first, then key and value pairs, so keys sit at odd indices. A miss gives the
    // negated index of the first larger key: 7 belongs before the 9 at index 3, hence -3, and 10
    // lies past the end, hence -5.
    const int two[] = {2, 5, 500, 9, 900};
    EXPECT_EQ(1, findSortedKey(two, 5));
    EXPECT_EQ(3, findSortedKey(two, 9));
    EXPECT_EQ(-3, findSortedKey(two, 7));
    EXPECT_EQ(-1, findSortedKey(two, 4));
    EXPECT_EQ(-5, findSortedKey(two, 10));
}

TEST(FindSortedKey, EveryKeyAndEveryGapOfLargerTables) {
    for (int pairs = 1; pairs <= 33; ++pairs) {
        std::vector<int> table = {pairs};
        for (int k = 0; k < pairs; ++k) {
            table.push_back(10 * k);
            table.push_back(-k);
        }
        // With keys at multiples of 10, steps of 5 meet each key, each gap and both outer ends.
        for (int key = -5; key <= 10 * pairs; key += 5) {
            // Independent rule: the odd index of the key, or of the first larger key (or just past the end).
            int at = 1;
            while (at < 2 * pairs && table[at] < key)
                at += 2;
            int expected = at < 2 * pairs && table[at] == key ? at : -at;
            EXPECT_EQ(expected, findSortedKey(table.data(), key)) << pairs << " pairs, key " << key;
        }
    }
}

TEST(WriteIntBE, HighByteFirst) {
    unsigned char b[6] = {0, 0, 0, 0, 0, 0};
    writeIntBE(b, 1, -2);
    EXPECT_EQ(bytesOf({0, 0xFF, 0xFF, 0xFF, 0xFE, 0}), bytesAt(b, 6));
    // This write overlaps the first one; index 1 lies before its offset and must keep the old
    // 0xFF.
    writeIntBE(b, 2, 0x12345678);
    EXPECT_EQ(bytesOf({0, 0xFF, 0x12, 0x34, 0x56, 0x78}), bytesAt(b, 6));
}

} // namespace
