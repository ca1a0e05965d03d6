// CRC-32 values against the known check value and across offsets and single bytes.
#include "mzip/CRC32.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(CRC32, CheckValueOfDigits) {
    CRC32 crc;
    crc.value = 0;
    crc.update(reinterpret_cast<const unsigned char*>("123456789"), 0, 9);
    EXPECT_EQ(crc.value, 0xCBF43926u);
}

TEST(CRC32, OffsetAndSingleBytesGiveTheSameValue) {
    const unsigned char text[] = "xx123456789";
    CRC32 atOffset;
    atOffset.update(text, 2, 9);
    CRC32 byByte;
    for (int i = 2; i < 11; ++i)
        byByte.update(text[i] | 0x100);  // only the low 8 bits count
    EXPECT_EQ(atOffset.value, 0xCBF43926u);
    EXPECT_EQ(byByte.value, 0xCBF43926u);
}

TEST(CRC32, ContinuesAcrossUpdates) {
    CRC32 crc;
    crc.update(reinterpret_cast<const unsigned char*>("1234"), 0, 4);
    crc.update(reinterpret_cast<const unsigned char*>("56789"), 0, 5);
    EXPECT_EQ(crc.value, 0xCBF43926u);
}
