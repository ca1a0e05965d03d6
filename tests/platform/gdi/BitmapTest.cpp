// Bitmaps: pixel formats of the three depths, row strides, zero fill and refused sizes.
#include "platform/gdi/Bitmap.h"

#include <gtest/gtest.h>

#include <memory>

using plat::Bitmap;
using plat::ChannelMasks;

namespace {

// Checks how bitmaps are laid out and built: mask and depth reporting, row padding, zeroed memory,
// colour conversion, row order and the requests that are refused. A FormatRow table feeds the
// parameterised format test, one row per run, while the other tests build their bitmaps directly.
// Creation returns a raw pointer, null on refusal, so a test that goes on to use a bitmap puts it
// into a unique_ptr first.
struct FormatRow {
    const char* name;
    int depth;
    int width;
    int bitsPerPixel;
    int stride;
    ChannelMasks masks;
};

class BitmapFormatTest : public ::testing::TestWithParam<FormatRow> {};

TEST_P(BitmapFormatTest, MasksStrideAndZeroFill)
{
    const FormatRow& row = GetParam();
    std::unique_ptr<Bitmap> b(Bitmap::createForDepth(row.width, 2, row.depth));
    ASSERT_TRUE(b);
    EXPECT_EQ(row.bitsPerPixel, b->bitsPerPixel());
    EXPECT_EQ(row.stride, b->stride());
    EXPECT_EQ(row.depth, b->depth());
    EXPECT_EQ(row.masks.red, b->masks().red);
    EXPECT_EQ(row.masks.green, b->masks().green);
    EXPECT_EQ(row.masks.blue, b->masks().blue);
    // The loop runs to the full stride of both rows, so padding bytes must be zero as well as
    // pixels.
    for (int i = 0; i < b->stride() * 2; i++)
        ASSERT_EQ(0, b->pixels()[i]);
}

// Widths 3 and 5 at 2 bytes per pixel need padding, from 6 to 8 and from 10 to 12 bytes; width 4
// and the 4-byte format fill their rows exactly.
INSTANTIATE_TEST_SUITE_P(Depths, BitmapFormatTest,
                         ::testing::Values(FormatRow{"d16w3", 16, 3, 16, 8, {0xF800, 0x07E0, 0x001F}},
                                           FormatRow{"d12w5", 12, 5, 16, 12, {0x0F00, 0x00F0, 0x000F}},
                                           FormatRow{"d24w3", 24, 3, 32, 12, {0xFF0000, 0x00FF00, 0x0000FF}},
                                           FormatRow{"d16w4", 16, 4, 16, 8, {0xF800, 0x07E0, 0x001F}}),
                         [](const ::testing::TestParamInfo<FormatRow>& info) { return std::string(info.param.name); });

TEST(BitmapTest, ColourWordsKeepTheHighBitsOfEachChannel)
{
    std::unique_ptr<Bitmap> b16(Bitmap::createForDepth(1, 1, 16));
    std::unique_ptr<Bitmap> b12(Bitmap::createForDepth(1, 1, 12));
    std::unique_ptr<Bitmap> b24(Bitmap::createForDepth(1, 1, 24));
    EXPECT_EQ(0xFFFFu, b16->toPixel(0xFFFFFF));
    // Channels come back with zeros in the lost low bits: 31 in five bits gives 0xF8 and 63 in six
    // bits gives 0xFC, so white does not return as 0xFFFFFF.
    EXPECT_EQ(0xF8FCF8u, b16->toColorRef(0xFFFF));
    EXPECT_EQ(0xF800u, b16->toPixel(0x0000FF)); // red is the low byte of a colour word
    EXPECT_EQ(0x0000F8u, b16->toColorRef(0xF800));
    EXPECT_EQ(0xF0F0F0u, b12->toColorRef(0x0FFF));
    EXPECT_EQ(0x0F00u, b12->toPixel(0x0000FF));
    EXPECT_EQ(0x123456u, b24->toPixel(0x563412));
    EXPECT_EQ(0x563412u, b24->toColorRef(0x123456));
}

TEST(BitmapTest, RefusesSizesAndMasksItCannotMake)
{
    ChannelMasks good = {0xF800, 0x07E0, 0x001F};
    EXPECT_EQ(nullptr, Bitmap::create(0, 5, 16, good));
    EXPECT_EQ(nullptr, Bitmap::create(5, -1, 16, good));
    EXPECT_EQ(nullptr, Bitmap::create(Bitmap::kMaxSide + 1, 1, 16, good));
    // Within the side limit but over the byte limit: refused before allocating.
    EXPECT_EQ(nullptr, Bitmap::create(Bitmap::kMaxSide, Bitmap::kMaxSide, 32, {0xFF0000, 0xFF00, 0xFF}));
    EXPECT_EQ(nullptr, Bitmap::create(4, 4, 24, good));
    // Red and green would share bit 0x0800.
    EXPECT_EQ(nullptr, Bitmap::create(4, 4, 16, {0xF800, 0x0FE0, 0x001F}));  // overlapping
    EXPECT_EQ(nullptr, Bitmap::create(4, 4, 16, {0xF100, 0x07E0, 0x001F}));  // not one run
    EXPECT_EQ(nullptr, Bitmap::create(4, 4, 32, {0x1FF0000, 0xFF00, 0xFF})); // 9 bits
    EXPECT_EQ(nullptr, Bitmap::create(4, 4, 16, {0xFF0000, 0xFF00, 0xFF}));  // wider than the pixel
    EXPECT_EQ(nullptr, Bitmap::createForDepth(4, 4, 8));
    // Depth 24 already gives 32-bit pixels, and 32 is not accepted as another name for it.
    EXPECT_EQ(nullptr, Bitmap::createForDepth(4, 4, 32));
}

TEST(BitmapTest, SizeCapsAre8192ASideAnd128MiB)
{
    // Sides and bytes are capped separately: 8192 x 4097 x 4 is 32768 bytes over 128 MiB though
    // both sides pass, while 16384 x 16 x 2 is just 512 KiB and fails on its width.
    struct Row {
        const char* name;
        int width, height, depth;
        bool made;
    } rows[] = {
        {"widest row", 8192, 1, 16, true},
        {"one column too wide", 8193, 1, 16, false},
        {"tallest column", 1, 8192, 24, true},
        {"one row too tall", 1, 8193, 24, false},
        {"8192 square in 2 bytes, exactly 128 MiB", 8192, 8192, 16, true},
        {"8192 x 4096 in 4 bytes, exactly 128 MiB", 8192, 4096, 24, true},
        {"one row over 128 MiB", 8192, 4097, 24, false},
        {"16384 wide", 16384, 16, 16, false},
    };
    for (const Row& r : rows) {
        std::unique_ptr<Bitmap> b(Bitmap::createForDepth(r.width, r.height, r.depth));
        EXPECT_EQ(b != nullptr, r.made) << r.name;
    }
}

TEST(BitmapTest, RowsRunTopToBottom)
{
    std::unique_ptr<Bitmap> b(Bitmap::createForDepth(3, 3, 24));
    b->setRawPixel(1, 2, 0xABCDEF);
    // Row 2 starts two strides into the buffer and x = 1 lies 4 bytes further, so row 0 comes
    // first in memory.
    EXPECT_EQ(0xABCDEFu, *(const uint32_t*)(b->pixels() + 2 * b->stride() + 4));
    EXPECT_EQ(0xABCDEFu, b->rawPixel(1, 2));
}

} // namespace
