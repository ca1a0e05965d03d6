// GIF writing: exact bytes for tiny regions, and our files read back by giflib and ImageMagick.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "CodecFixtures.h"
#include "mawt/ColorSampler.h"
#include "mawt/GifCodec.h"
#include "mbase/Memory.h"
#include "support/TempDir.h"

using namespace codec_test;

namespace {

// Encodes regions of generated pictures with GifCodec and checks the files byte by byte, through
// giflib, through ImageMagick and through GifCodec's own decoder. encodeRegion is the usual entry:
// it quantizes and encodes from one starting state of the shared ColorSampler, so palette and
// indices here are what a reader of bytes should find. Where tests call encode or reserve
// themselves, they own the buffer that comes back and release it with mbaseFree.
struct Encoded {
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> palette;
    std::vector<uint8_t> indices;
};

// Encodes the region and, from the same sampler state, quantizes it again, which must give the same palette and
// indices that the file carries.
Encoded encodeRegion(PixelBuffer& image, int x, int y, int w, int h) {
    uint32_t state = ColorSampler::state.load();
    Encoded e;
    // quantize gets room for 256 colours, the most a GIF table holds, and the vector is then cut
    // to the number it returns.
    e.palette.assign(256, 0);
    e.indices.assign((size_t)w * h, 0);
    int count = GifCodec::quantize(image.data(), image.format, image.stride, image.width, image.height, x, y, w, h,
                                   e.indices.data(), e.palette.data());
    e.palette.resize(count);
    ColorSampler::state.store(state);
    uint8_t* buffer = nullptr;
    // Starting from null and 0 makes encode allocate the buffer. Capacity may exceed what was
    // written, so length is the size of the file.
    int capacity = 0, length = 0;
    GifCodec::encode(image.data(), image.format, image.stride, image.width, image.height, x, y, w, h, buffer,
                     capacity, length);
    e.bytes.assign(buffer, buffer + length);
    mbaseFree(buffer);
    return e;
}

// The read position for giflib's callback. It does not own the bytes, which must outlive the open
// file.
struct Memory {
    const std::vector<uint8_t>* data;
    size_t position;
};

int readMemory(GifFileType* gif, GifByteType* out, int n) {
    Memory* m = (Memory*)gif->UserData;
    int left = (int)(m->data->size() - m->position);
    // At the end of the data this returns fewer bytes than asked, or 0, which giflib takes as a
    // failed read.
    if (n > left) n = left;
    memcpy(out, m->data->data() + m->position, n);
    m->position += n;
    return n;
}

// giflib's reading of the file: its global palette as 0xRRGGBB and the first image's indices.
struct GiflibImage {
    // -1 stays when giflib cannot read the file, so a comparison with the expected width fails.
    int width = -1, height = -1;
    std::vector<uint32_t> palette;
    std::vector<uint8_t> indices;
};

GiflibImage readWithGiflib(const std::vector<uint8_t>& bytes) {
    Memory m{&bytes, 0};
    int error = 0;
    GiflibImage result;
    GifFileType* gif = DGifOpen(&m, readMemory, &error);
    if (gif == nullptr) return result;
    // The colours and indices belong to gif, so they are copied out before DGifCloseFile frees
    // them.
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0 && gif->SColorMap != nullptr) {
        result.width = gif->SavedImages[0].ImageDesc.Width;
        result.height = gif->SavedImages[0].ImageDesc.Height;
        for (int i = 0; i < gif->SColorMap->ColorCount; i++) {
            GifColorType c = gif->SColorMap->Colors[i];
            result.palette.push_back((uint32_t)c.Red << 16 | c.Green << 8 | c.Blue);
        }
        result.indices.assign(gif->SavedImages[0].RasterBits,
                              gif->SavedImages[0].RasterBits + result.width * result.height);
    }
    DGifCloseFile(gif, &error);
    return result;
}

// A picture in format f whose pixel (x, y) comes from colour(x, y) = 0xRRGGBB.
template <typename F>
PixelBuffer picture(const PixelFormat& f, int w, int h, F colour) {
    PixelBuffer p(f, w, h);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            uint32_t c = colour(x, y);
            // Each colour is reduced to what the format can store.
            p.set(x, y, truncated(f, c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF));
        }
    }
    return p;
}

// The ASSERTs return from this helper alone; the calling test goes on after a failure.
void expectGiflibReadsOurPaletteAndIndices(const Encoded& e, int w, int h) {
    GiflibImage g = readWithGiflib(e.bytes);
    ASSERT_EQ(g.width, w);
    ASSERT_EQ(g.height, h);
    // GIF tables hold a power of two of at least 2 entries. Three colours need 4, so the last
    // entry is padding and must be black.
    size_t tableSize = 2;
    while (tableSize < e.palette.size()) tableSize *= 2;
    ASSERT_EQ(g.palette.size(), tableSize);
    for (size_t i = 0; i < tableSize; i++) {
        EXPECT_EQ(g.palette[i], i < e.palette.size() ? e.palette[i] : 0u) << "entry " << i;
    }
    EXPECT_TRUE(g.indices == e.indices);
}

}  // namespace

TEST(GifEncoder, OnePixelGivesTheSmallestFile) {
    PixelBuffer image = picture(format24(), 1, 1, [](int, int) { return 0x123456u; });
    Encoded e = encodeRegion(image, 0, 0, 1, 1);
    // The codes 4, 0, 5 at 3 bits, lowest bits first, are 4 + (0 << 3) + (5 << 6) = 0x144, stored
    // as 0x44, 0x01. One colour still takes a 2-entry table and code size 2, the smallest that GIF
    // allows.
    const std::vector<uint8_t> expected = {
        'G', 'I', 'F', '8', '7', 'a', 1, 0, 1, 0, 0xF0, 0xFF, 0,  // screen, 2-entry table
        0x12, 0x34, 0x56, 0, 0, 0,                                   // the colour, then black
        0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2,                          // image descriptor, code size 2
        2, 0x44, 0x01, 0, 0x3B};                                     // clear 4, index 0, end 5 at 3 bits
    EXPECT_EQ(e.bytes, expected);
}

TEST(GifEncoder, EmptyRegionHoldsOnlyClearAndEndCodes) {
    PixelBuffer image = picture(format16(), 4, 4, [](int, int) { return 0xFFFFFFu; });
    uint8_t* buffer = nullptr;
    int capacity = 0, length = 0;
    GifCodec::encode(image.data(), image.format, image.stride, 4, 4, 1, 1, 0, 3, buffer, capacity, length);
    // Width 0 and height 3 are written as they are, with an all-black table. Clear and end give 4
    // + (5 << 3) = 0x2C in one byte.
    const std::vector<uint8_t> expected = {
        'G', 'I', 'F', '8', '7', 'a', 0, 0, 3, 0, 0xF0, 0xFF, 0, 0, 0, 0, 0, 0, 0,
        0x2C, 0, 0, 0, 0, 0, 0, 3, 0, 0, 2, 1, 0x2C, 0, 0x3B};
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + length), expected);
    // The null buffer first grows for the largest header; flushing the codes after the 30 header bytes makes room
    // for a whole staging area of sub-blocks.
    EXPECT_EQ(capacity, 2 * (30 + 4096 + 32));
    // Buffer and capacity are passed back in for a second picture. It fits in what is there, so
    // neither may change.
    uint8_t* first = buffer;
    GifCodec::encode(image.data(), image.format, image.stride, 4, 4, 0, 0, 4, 4, buffer, capacity, length);
    EXPECT_EQ(buffer, first);
    EXPECT_EQ(capacity, 2 * (30 + 4096 + 32));
    mbaseFree(buffer);
}

TEST(GifEncoder, GiflibReadsExactlyOurPaletteAndIndices) {
    struct Case {
        const char* name;
        PixelFormat format;
        int w, h;
        uint32_t (*colour)(int, int);
        int expectedFlags;
    };
    Case cases[] = {
        {"three colours", format24(), 7, 5, [](int x, int y) { return (uint32_t)((x + y) % 3) * 0x404040; }, 0xF1},
        {"200 colours", format24(), 20, 10, [](int x, int y) { return (uint32_t)(y * 20 + x) * 0x010301; }, 0xF7},
        {"256 colours", format24(), 16, 16, [](int x, int y) { return (uint32_t)(y * 16 + x) * 0x010101; }, 0xF7},
        {"4:4:4 pixels", format12(), 9, 9, [](int x, int y) { return (uint32_t)(x * 0x1C0000 + y * 0x001C1C); }, 0xF6},
        {"5:6:5 pixels", format16(), 12, 3, [](int x, int y) { return (uint32_t)(x * 0x150000 + y * 0x4040); }, 0xF5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PixelBuffer image = picture(c.format, c.w, c.h, c.colour);
        Encoded e = encodeRegion(image, 0, 0, c.w, c.h);
        // Byte 10 is the screen flags, whose low three bits are the table's bit count less one.
        // The 4:4:4 case has 9 * 9 = 81 colours, so 128 entries, 7 bits and 0xF6; the 5:6:5 case
        // has 12 * 3 = 36, so 64 entries and 0xF5.
        EXPECT_EQ(e.bytes[10], c.expectedFlags);
        expectGiflibReadsOurPaletteAndIndices(e, c.w, c.h);
        // Below 256 distinct colours every box is one colour, so the file shows the picture exactly.
        for (int i = 0; i < c.w * c.h; i++) {
            // The source is read back from the image, not from the colour function, since the
            // format has already dropped low bits.
            uint32_t source = image.format.toRgb(image.at(i % c.w, i / c.w));
            ASSERT_EQ(e.palette[e.indices[i]], source) << "pixel " << i;
        }
    }
}

TEST(GifEncoder, LargeRegionsResetTheCodeTableAndStillReadBack) {
    struct Case {
        const char* name;
        int w, h;
        uint32_t (*colour)(int, int);
    };
    // The unsigned constants make the noise products wrap instead of overflowing an int. The
    // single colour tests the opposite extreme: the n-th LZW code can cover n pixels, so about
    // 1414 codes hold the million (1414 * 1415 / 2 = 1000405).
    Case cases[] = {
        {"noise beyond 4096 codes", 300, 200,
         [](int x, int y) { return (uint32_t)((x * 2654435761u) ^ (y * 40503u * 2654435761u)) & 0xFFFFFF; }},
        {"one colour, long runs", 1000, 1000, [](int, int) { return 0x336699u; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PixelBuffer image = picture(format24(), c.w, c.h, c.colour);
        Encoded e = encodeRegion(image, 0, 0, c.w, c.h);
        expectGiflibReadsOurPaletteAndIndices(e, c.w, c.h);
        // Our decoder reads it back too.
        PixelBuffer back(format24(), c.w, c.h);
        int transparent = -1;
        ASSERT_TRUE(GifCodec::decode(e.bytes.data(), (int)e.bytes.size(), back.data(), back.format, back.stride,
                                     back.width, back.height, transparent));
        // A step of 97 shares no factor with 300 or 1000, so the samples wander over the columns.
        // They are compared with the palette colour, not the source, because noise has more
        // colours than the table.
        for (int i = 0; i < c.w * c.h; i += 97) {
            ASSERT_EQ(back.at(i % c.w, i / c.w), e.palette[e.indices[i]]);
        }
    }
}

TEST(GifEncoder, ImageMagickReadsTheSamePixels) {
    TempDir dir;
    // In the region, red takes 22 values after 5:6:5 rounding (x * 7 >> 3 runs from 2 to 23) and
    // the rows give 11 more, so 242 colours. That is under 256, which is why the exact source
    // pixels can be expected below.
    PixelBuffer image = picture(format16(), 33, 17, [](int x, int y) { return (uint32_t)(x * 0x070000 + y * 0x000F0F); });
    Encoded e = encodeRegion(image, 3, 2, 25, 11);
    std::string gifPath = dir.path() + "/out.gif";
    std::string rgbPath = dir.path() + "/out.rgb";
    FILE* f = fopen(gifPath.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(e.bytes.data(), 1, e.bytes.size(), f);
    fclose(f);
    // Needs ImageMagick's convert on the path. The file is closed first so that its buffered bytes
    // are on disk. The output is raw RGB with no header, 3 bytes per pixel.
    ASSERT_EQ(system(("convert " + gifPath + " -depth 8 rgb:" + rgbPath).c_str()), 0);
    std::vector<uint8_t> rgb;
    FILE* in = fopen(rgbPath.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    // ch is an int so that a 0xFF byte is not mistaken for EOF.
    for (int ch; (ch = fgetc(in)) != EOF;) rgb.push_back((uint8_t)ch);
    fclose(in);
    ASSERT_EQ(rgb.size(), 25u * 11 * 3);
    for (int i = 0; i < 25 * 11; i++) {
        uint32_t expected = image.format.toRgb(image.at(3 + i % 25, 2 + i / 25));
        ASSERT_EQ((uint32_t)(rgb[i * 3] << 16 | rgb[i * 3 + 1] << 8 | rgb[i * 3 + 2]), expected) << "pixel " << i;
    }
}

TEST(GifEncoder, RegionOutsideTheImageIsClipped) {
    struct Case {
        const char* name;
        int x, y, w, h;
        int expectedW, expectedH;
    };
    // Clipping cuts the overhang and does not move the region: x from -5 to 5 leaves 0 to 5, width
    // 5, and y from -3 to 7 leaves height 7. Each axis is clipped on its own, so a region with no
    // width keeps its height.
    Case cases[] = {
        {"hanging over the top-left", -5, -3, 10, 10, 5, 7},
        {"hanging over the bottom-right", 6, 6, 10, 10, 2, 2},
        {"wholly outside", 20, 0, 4, 4, 0, 4},
        {"negative size", 2, 2, -4, 3, 0, 3},
    };
    PixelBuffer image = picture(format24(), 8, 8, [](int x, int y) { return (uint32_t)(x * 0x200000 + y * 0x20); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t* buffer = nullptr;
        int capacity = 0, length = 0;
        GifCodec::encode(image.data(), image.format, image.stride, 8, 8, c.x, c.y, c.w, c.h, buffer, capacity,
                         length);
        // More than the 13 bytes of signature and screen must be there before bytes 6 to 9, the
        // little-endian width and height, are read.
        ASSERT_GT(length, 13);
        EXPECT_EQ(buffer[6] | buffer[7] << 8, c.expectedW);
        EXPECT_EQ(buffer[8] | buffer[9] << 8, c.expectedH);
        if (c.expectedW * c.expectedH > 0) {
            std::vector<uint8_t> bytes(buffer, buffer + length);
            EXPECT_EQ(readWithGiflib(bytes).width, c.expectedW);
        }
        mbaseFree(buffer);
    }
}

TEST(GifEncoder, ReserveGrowsToTwiceTheNeedAndKeepsTheBytes) {
    uint8_t* buffer = (uint8_t*)mbaseMalloc(8);
    memcpy(buffer, "abcdefgh", 8);
    int capacity = 8;
    // 6 bytes used and 2 wanted fill the 8 exactly, so nothing grows.
    uint8_t* p = GifCodec::reserve(buffer, buffer + 6, capacity, 2);
    EXPECT_EQ(p, buffer + 6);
    EXPECT_EQ(capacity, 8);
    // 6 + 10 is over 8, so the block grows and may move. The caller must go on with the returned
    // pointer, which keeps its offset of 6; the old one may be stale.
    p = GifCodec::reserve(buffer, buffer + 6, capacity, 10);
    EXPECT_EQ(capacity, 2 * (6 + 10 + 32));
    EXPECT_EQ(p, buffer + 6);
    EXPECT_EQ(memcmp(buffer, "abcdef", 6), 0);
    mbaseFree(buffer);

    // The encoder's first reservation on a null buffer: room for the largest header.
    uint8_t* none = nullptr;
    int noCapacity = 0;
    // 792 is 13 bytes of signature and screen, 256 * 3 = 768 of colours, 10 of descriptor and 1 of
    // code size.
    EXPECT_NE(GifCodec::reserve(none, none, noCapacity, 792), nullptr);
    EXPECT_EQ(noCapacity, 2 * (792 + 32));
    mbaseFree(none);
}
