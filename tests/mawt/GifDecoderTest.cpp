// GIF decoding: real files against ImageMagick's pixels, hand-built streams for each rule and each malformed case.
#include <gtest/gtest.h>

#include <string>

#include "CodecFixtures.h"
#include "GifBytes.h"
#include "mawt/GifCodec.h"

using namespace codec_test;

namespace {

// Decodes hand-built GIF streams and fixture files through GifCodec and checks pixels, sizes, the
// transparent colour and refusals. Pixel tests append blocks to a GifBytes, size a PixelBuffer for
// the picture and call decodeInto, which returns this pair; the tests of limited room and of cut
// files call GifCodec::decode directly. The last two tests go beneath that, to the byte cursor and
// the code reader. Here transparent is 0xRRGGBB, or -1 for none, and each test builds its own
// streams and buffers, so they do not depend on run order.
struct Decoded {
    bool ok;
    int transparent;
};

// The caller must give out its format and size first, because its width and height are passed as
// the room the picture may take.
Decoded decodeInto(const std::vector<uint8_t>& gif, PixelBuffer& out) {
    int transparent = -1;
    bool ok = GifCodec::decode(gif.data(), (int)gif.size(), out.data(), out.format, out.stride, out.width,
                               out.height, transparent);
    return {ok, transparent};
}

// A 4-colour 2 x 2 picture whose pixels are the indices 0, 1, 2, 3.
GifBytes fourPixels() {
    GifBytes g;
    // At 3 bits there are 8 codes; four literals, clear and end use 6, so literals() puts two
    // indices after each clear. The codes are 4, 0, 1, 4, 2, 3, 5, all 3 bits wide. No trailer is
    // added, so the caller appends it.
    g.header(2, 2, 2).colors({0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}).descriptor(2, 2).literals(2, {0, 1, 2, 3});
    return g;
}

}  // namespace

TEST(GifDecoder, DecodesHandBuiltPictureInEveryFormat) {
    std::vector<uint8_t> gif = fourPixels().trailer().bytes;
    for (const NamedFormat& nf : allFormats()) {
        SCOPED_TRACE(nf.name);
        PixelBuffer out(nf.format, 2, 2);
        ASSERT_TRUE(decodeInto(gif, out).ok);
        // Index 1 lands at (1, 0) and index 2 at (0, 1), so a swap of rows and columns would show.
        // The expected values pass through truncated() because a narrow format cannot hold all 8
        // bits of a channel.
        EXPECT_EQ(out.at(0, 0), truncated(nf.format, 255, 0, 0));
        EXPECT_EQ(out.at(1, 0), truncated(nf.format, 0, 255, 0));
        EXPECT_EQ(out.at(0, 1), truncated(nf.format, 0, 0, 255));
        EXPECT_EQ(out.at(1, 1), truncated(nf.format, 255, 255, 255));
    }
}

// Files written by ImageMagick and gifsicle; the reference is ImageMagick's own decoding as RGBA.
TEST(GifDecoder, MatchesImageMagickPixelsForRealFiles) {
    const char* files[] = {"gif_sequential", "gif_interlaced", "gif_transparent", "gif_comment", "gif_noise",
                           "gif_gifsicle"};
    for (const char* name : files) {
        std::vector<uint8_t> gif = readFixture(std::string(name) + ".gif");
        std::vector<uint8_t> rgba = readFixture(std::string(name) + ".rgba");
        ASSERT_FALSE(gif.empty()) << name;
        int w = 0, h = 0;
        ASSERT_TRUE(GifCodec::readSize(gif.data(), (int)gif.size(), w, h)) << name;
        // The reference is bare pixels with no size of its own, so its byte count, four per pixel,
        // is the one check that it belongs to a picture of w x h.
        ASSERT_EQ(rgba.size(), (size_t)w * h * 4) << name;
        for (const NamedFormat& nf : allFormats()) {
            SCOPED_TRACE(std::string(name) + " " + nf.name);
            PixelBuffer out(nf.format, w, h);
            Decoded d = decodeInto(gif, out);
            ASSERT_TRUE(d.ok);
            bool sawTransparent = false;
            // Mismatches are counted and checked once after the loops, so a bad decode gives one
            // failure per format, not one per pixel.
            int mismatches = 0;
            for (int y = 0; y < h; y++) {
                for (int x = 0; x < w; x++) {
                    const uint8_t* p = &rgba[(y * w + x) * 4];
                    // Where alpha is 0 the reference colour means nothing. The decoder must have
                    // written its colour key there, so the key it reported is reduced to the pixel
                    // format and compared instead.
                    if (p[3] == 0) {
                        sawTransparent = true;
                        ASSERT_GE(d.transparent, 0);
                        uint32_t key = truncated(nf.format, d.transparent >> 16, d.transparent >> 8 & 0xFF,
                                                 d.transparent & 0xFF);
                        mismatches += out.at(x, y) != key;
                    } else {
                        mismatches += out.at(x, y) != truncated(nf.format, p[0], p[1], p[2]);
                    }
                }
            }
            EXPECT_EQ(mismatches, 0);
            // Checked both ways: gif_transparent must really reach the key branch above, and no
            // other file may contain a transparent pixel.
            EXPECT_EQ(sawTransparent, std::string(name) == "gif_transparent");
        }
    }
}

TEST(GifDecoder, TransparentIndexGetsAColourKeyNoOtherEntryHas) {
    struct Case {
        const char* name;
        PixelFormat format;
        uint32_t entry0;  // the colour table's first entry; the others are a grey ramp from 0x212121
        int expectedKey;  // 0xRRGGBB
    };
    // The key is the first of black, (8,8,8), (16,16,16) and so on that no entry equals once
    // reduced to the pixel format. In 4:4:4 a channel keeps its top 4 bits: 8 >> 4 is 0, which is
    // black again and taken, while 16 >> 4 is 1, giving the free value 0x111.
    Case cases[] = {
        {"no black: key black", format16(), 0x404040, 0x000000},
        {"black taken: key (8,8,8)", format16(), 0x000000, 0x080808},
        {"4:4:4 (8,8,8) is black again", format12(), 0x000000, 0x101010},
        {"8:8:8", format24(), 0x000000, 0x080808},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GifBytes g;
        // Flag 1 makes index 5 transparent. Pixel 0 uses that index and must become the key; pixel
        // 1 uses index 1, an ordinary entry, and must stay distinct from it.
        g.header(2, 1, 3).colors({c.entry0}).rampColors(7).graphicControl(1, 5).descriptor(2, 1).literals(3, {5, 1});
        PixelBuffer out(c.format, 2, 1);
        Decoded d = decodeInto(g.trailer().bytes, out);
        ASSERT_TRUE(d.ok);
        uint32_t key = truncated(c.format, c.expectedKey >> 16, c.expectedKey >> 8 & 0xFF, c.expectedKey & 0xFF);
        EXPECT_EQ(out.at(0, 0), key);
        // The reported colour is the stored pixel value expanded back to RGB, so a caller
        // comparing it with pixels read from the image finds them equal.
        EXPECT_EQ(d.transparent, c.format.toRgb(key));
        EXPECT_NE(out.at(1, 0), key);
    }
}

TEST(GifDecoder, ColourKeyScanRestartsUntilNoEntryMatches) {
    PixelFormat f = format24();
    // The order matters. Black matches entry 1, so the scan moves to (8,8,8), which equals entry
    // 0, already passed. Without starting again at entry 0 that clash would go unseen. Then
    // (16,16,16) hits entry 2, and (24,24,24) is free.
    uint32_t palette[3] = {truncated(f, 8, 8, 8), 0, truncated(f, 16, 16, 16)};
    uint32_t key = 1;
    // The second argument is the last index, not a count: with 2, entry 2 still takes part,
    // otherwise (16,16,16) would be the answer.
    GifCodec::chooseColorKey(palette, 2, f, key);
    EXPECT_EQ(key, truncated(f, 24, 24, 24));
    uint16_t small[2] = {0, 0x0111};
    uint16_t key12 = 1;
    // (24,24,24) is also 0x111 here, as 24 >> 4 is 1, so the first free step is (32,32,32), stored
    // as 0x222.
    GifCodec::chooseColorKey(small, 1, format12(), key12);
    EXPECT_EQ(key12, 0x0222);  // (8,8,8) is 0 and (16,16,16) is 0x111 in 4:4:4
}

TEST(GifDecoder, TransparentColourFromBackgroundOrGraphicControl) {
    struct Case {
        const char* name;
        GifBytes gif;
        int expected;
    };
    GifBytes noExtensions;
    // With no graphic control, the background index names the transparent colour: index 0 gives
    // the first entry, 0x123456.
    noExtensions.header(1, 1, 2, 0, "GIF87a").colors({0x123456, 0x010101, 0x020202, 0x030303});
    GifBytes backgroundOutside;
    // The table has 2^4 = 16 entries, so background index 20 names no colour and the result must
    // be -1, not a read past the table.
    backgroundOutside.header(1, 1, 4, 20).colors({0x123456}).rampColors(15);
    GifBytes flagClear;
    // Background 0 is a valid index here too, but a graphic control whose transparency flag is
    // clear overrides it, so nothing is transparent.
    flagClear.header(1, 1, 2, 0).colors({0x123456, 0x010101, 0x020202, 0x030303}).graphicControl(0, 1);
    Case cases[] = {{"GIF87a, background 0", noExtensions, 0x123456},
                    {"background beyond the table", backgroundOutside, -1},
                    {"transparency flag clear", flagClear, -1}};
    // The reference is not const because the image blocks are appended to the case's own builder.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.gif.descriptor(1, 1).literals(2, {1}).trailer();
        PixelBuffer out(format24(), 1, 1);
        Decoded d = decodeInto(c.gif.bytes, out);
        EXPECT_TRUE(d.ok);
        EXPECT_EQ(d.transparent, c.expected);
    }
}

TEST(GifDecoder, InterlacedRowsComeInPassOrder) {
    struct Case {
        int height;
        std::vector<int> rowOrder;
    };
    // Interlacing sends every 8th row from 0, every 8th from 4, every 4th from 2, then every 2nd
    // from 1. For height 10 that is 0, 8, then 4, then 2, 6, then the odd rows. Height 3 has no
    // row 4, so the second pass is empty and must be stepped over.
    Case cases[] = {{3, {0, 2, 1}}, {10, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        // Stream pixel i has colour index i, so each row shows when it was written.
        std::vector<int> indices;
        GifBytes g;
        g.header(1, c.height, 4);
        // The header announces 2^4 = 16 entries, so all 16 are written even when the picture uses
        // fewer. Entry i holds i in its green byte, which lets a pixel be read back as its
        // position in the stream.
        for (int i = 0; i < 16; i++) g.colors({(uint32_t)(i * 0x100)});
        for (int i = 0; i < c.height; i++) indices.push_back(i);
        // Flag 0x40 marks the image as interlaced. The width is 1, so one stream pixel is one row.
        g.descriptor(1, c.height, 0x40).literals(4, indices).trailer();
        PixelBuffer out(format24(), 1, c.height);
        ASSERT_TRUE(decodeInto(g.bytes, out).ok);
        for (int i = 0; i < c.height; i++) {
            EXPECT_EQ(out.at(0, c.rowOrder[i]), (uint32_t)(i * 0x100)) << "stream row " << i;
        }
    }
}

TEST(GifDecoder, StreamWithoutLeadingClearStartsFromIndexZero) {
    // Code 6 (the first free code) before any entry: the previous code and first index are taken as 0.
    GifBytes g;
    // Code 6 is not in the table yet, so it stands for the previous string plus its own first
    // index: 0, 0. Code 1 then gives the third pixel. These two codes fill entries 6 and 7, so
    // autoCodes writes the end code 5 at 4 bits.
    g.header(3, 1, 2).colors({0x111111, 0x222222, 0x333333, 0x444444}).descriptor(3, 1).autoCodes(2, {6, 1, 5});
    PixelBuffer out(format24(), 3, 1);
    ASSERT_TRUE(decodeInto(g.trailer().bytes, out).ok);
    EXPECT_EQ(out.at(0, 0), 0x111111u);
    EXPECT_EQ(out.at(1, 0), 0x111111u);
    EXPECT_EQ(out.at(2, 0), 0x222222u);
}

TEST(GifDecoder, ExtensionsOfManySubBlocksAreSkipped) {
    std::vector<uint8_t> block(255, 'x');
    struct Case {
        const char* name;
        int label;
        std::vector<std::vector<uint8_t>> subBlocks;
    };
    // A sub-block's length is one byte, so 255 is the longest and larger extensions must be
    // chained. The skip has to follow the chain to the zero length, even for a graphic control,
    // whose data normally is a single block of 4.
    Case cases[] = {
        {"looping application extension", 0xFF, {std::vector<uint8_t>(11, 'N'), {1, 0, 0}}},
        {"comment of three sub-blocks", 0xFE, {block, block, {'e', 'n', 'd'}}},
        {"XMP-like application data", 0xFF, {std::vector<uint8_t>(11, 'X'), block, block, block, {1}}},
        {"graphic control with a trailing sub-block", 0xF9, {{0, 0, 0, 0}, {9, 9}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GifBytes g;
        g.header(8, 8, 2).colors({0x010203, 0x040506, 0x070809, 0x0A0B0C}).extension(c.label, c.subBlocks);
        g.descriptor(2, 1).literals(2, {2, 3}).trailer();
        int w = 0, h = 0;
        ASSERT_TRUE(GifCodec::readSize(g.bytes.data(), (int)g.bytes.size(), w, h));
        // The screen is 8 x 8 and the image 2 x 1, so these sizes prove that the scan got past the
        // extension to the descriptor and did not fall back to the screen size.
        EXPECT_EQ(w, 2);
        EXPECT_EQ(h, 1);
        PixelBuffer out(format24(), 2, 1);
        ASSERT_TRUE(decodeInto(g.bytes, out).ok);
        EXPECT_EQ(out.at(1, 0), 0x0A0B0Cu);
    }
}

TEST(GifDecoder, ReadSizeGivesTheFirstImageOrTheScreen) {
    GifBytes image;
    // The stream stops right after the descriptor: reading the size needs no image data.
    image.header(32, 32, 1).colors({0, 0xFFFFFF}).descriptor(16, 8);
    int w = 0, h = 0;
    ASSERT_TRUE(GifCodec::readSize(image.bytes.data(), (int)image.bytes.size(), w, h));
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 8);

    GifBytes cut;
    // The comment announces 10 bytes and holds one, so no descriptor can be reached and the screen
    // size, 32 x 24, is the answer.
    cut.header(32, 24, 1).colors({0, 0xFFFFFF}).raw({0x21, 0xFE, 10, 'a'});
    ASSERT_TRUE(GifCodec::readSize(cut.bytes.data(), (int)cut.bytes.size(), w, h));
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 24);

    // Long enough for a signature and screen, so it is the signature that gets it refused.
    const uint8_t notGif[] = "PNG89a..........";
    EXPECT_FALSE(GifCodec::readSize(notGif, sizeof notGif, w, h));
    // The signature is right, but the data ends after the screen width.
    const uint8_t shortGif[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0};
    EXPECT_FALSE(GifCodec::readSize(shortGif, sizeof shortGif, w, h));
    EXPECT_FALSE(GifCodec::readSize(nullptr, 0, w, h));
}

TEST(GifDecoder, CodeSizeStaysAtTwelveBitsOnceTheTableIsFull) {
    // Literal zeros fill the table up to code 4095; the codes after that are read at 12 bits with no new entries.
    std::vector<int> list = {4};
    int pixels = 0;
    // The first zero after the clear adds no entry and each later one adds one. The loop writes
    // 4091 zeros, which gives 4090 entries, codes 6 to 4095, and brings next to 4096.
    for (int next = 6; next <= 4096; next++) {
        list.push_back(0);
        pixels++;
    }
    // Were the decoder to widen to 13 bits or to overwrite an entry, these last codes would come
    // out wrong. They give 1 + 2 + 1 pixels, and the end code none.
    list.insert(list.end(), {1, 4095, 1, 5});  // 4095 is the string "0 0"
    pixels += 4;
    GifBytes g;
    g.header(pixels, 1, 2).colors({0x000000, 0xFFFFFF, 0x111111, 0x222222}).descriptor(pixels, 1).autoCodes(2, list);
    PixelBuffer out(format24(), pixels, 1);
    ASSERT_TRUE(decodeInto(g.trailer().bytes, out).ok);
    EXPECT_EQ(out.at(pixels - 5, 0), 0u);
    EXPECT_EQ(out.at(pixels - 4, 0), 0xFFFFFFu);
    EXPECT_EQ(out.at(pixels - 3, 0), 0u);
    EXPECT_EQ(out.at(pixels - 2, 0), 0u);
    EXPECT_EQ(out.at(pixels - 1, 0), 0xFFFFFFu);
}

TEST(GifDecoder, DataEndingWithoutEndCodeIsWholeOnlyWithEveryPixel) {
    // Four codes of 3 bits and one of 4 fill exactly two bytes, so no padding can pass for a code.
    GifBytes complete;
    // The third index brings the next free code to 8, so the last one is written at 4 bits: 4 * 3
    // + 4 = 16 bits.
    complete.header(4, 1, 2).colors({1, 2, 3, 4}).descriptor(4, 1).autoCodes(2, {4, 1, 2, 3, 0});
    PixelBuffer out(format24(), 4, 1);
    EXPECT_TRUE(decodeInto(complete.trailer().bytes, out).ok);
    EXPECT_EQ(out.at(3, 0), 1u);

    GifBytes missing;
    // The same codes for a width of 5 leave the last pixel unset, so the decode must fail.
    missing.header(5, 1, 2).colors({1, 2, 3, 4}).descriptor(5, 1).autoCodes(2, {4, 1, 2, 3, 0});
    PixelBuffer out5(format24(), 5, 1);
    EXPECT_FALSE(decodeInto(missing.trailer().bytes, out5).ok);
}

// Every kind of malformed data is refused; under AddressSanitizer none may read or write outside its buffer.
TEST(GifDecoder, MalformedDataIsRefused) {
    struct Case {
        const char* name;
        GifBytes gif;
    };
    // The stream ends at the descriptor's flags byte, ready for a case to add its own image data.
    // The screen stays 2 x 2 whatever w and h are.
    auto base = [](int w = 2, int h = 2) {
        GifBytes g;
        g.header(2, 2, 2).colors({0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}).descriptor(w, h);
        return g;
    };
    std::vector<Case> cases;
    {
        GifBytes g;
        g.raw({'P', 'N', 'G', '8', '9', 'a', 2, 0, 2, 0, 0xF1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        cases.push_back({"not GIF", g});
    }
    {
        GifBytes g;
        // Three colour bits announce 8 entries, 24 bytes, and only 12 follow.
        g.header(2, 2, 3).rampColors(4);
        cases.push_back({"colour table cut short", g});
    }
    {
        GifBytes g;
        g.header(2, 2, 2).colors({1, 2, 3, 4}).raw({0x3B});
        cases.push_back({"trailer before any image", g});
    }
    {
        GifBytes g;
        // 0x42 starts no GIF block. The image after it is complete, so the stray byte alone must
        // cause the refusal.
        g.header(2, 2, 2).colors({1, 2, 3, 4}).raw({0x42}).descriptor(2, 2).literals(2, {0, 1, 2, 3});
        cases.push_back({"junk before the image", g});
    }
    {
        GifBytes g;
        // The first sub-block is whole; the second announces 5 bytes and holds one.
        g.header(2, 2, 2).colors({1, 2, 3, 4}).raw({0x21, 0xFE, 3, 'a', 'b', 'c', 5, 'd'});
        cases.push_back({"extension cut inside a sub-block", g});
    }
    {
        GifBytes g;
        // The block has 2 bytes where a graphic control needs 4, so there is no transparent index
        // to read. The image itself is complete.
        g.header(2, 2, 2).colors({1, 2, 3, 4}).raw({0x21, 0xF9, 2, 1, 0, 0}).descriptor(2, 2).literals(2, {0, 1, 2, 3});
        cases.push_back({"graphic control block too short", g});
    }
    {
        GifBytes g;
        g.header(32, 32, 2).colors({1, 2, 3, 4}).descriptor(40, 40).literals(2, {0});
        cases.push_back({"image larger than the screen", g});
    }
    {
        GifBytes g;
        g.header(2, 2, 2).colors({1, 2, 3, 4}).descriptor(2, 3).literals(2, {0});
        cases.push_back({"image higher than the screen", g});
    }
    {
        GifBytes g;
        g.header(2, 2, 2).colors({1, 2, 3, 4}).descriptor(0, 2).literals(2, {0});
        cases.push_back({"zero-width image", g});
    }
    {
        GifBytes g;
        g.header(0, 0, 2).colors({1, 2, 3, 4}).descriptor(0, 0).literals(2, {0});
        cases.push_back({"zero-size screen and image", g});
    }
    {
        GifBytes g = base();
        // The last byte of base() is the descriptor's flags, and bit 0x80 there announces a local
        // colour table.
        g.bytes.back() = 0x80;
        g.colors({1, 2, 3, 4}).literals(2, {0, 1, 2, 3});
        cases.push_back({"local colour table", g});
    }
    {
        GifBytes g;
        // A code size of 3 makes 0 to 7 valid literals, but the table has 4 entries, so index 5
        // passes the LZW step and must be stopped at the colour lookup.
        g.header(2, 2, 2).colors({1, 2, 3, 4}).descriptor(2, 2).literals(3, {0, 5, 1, 1});
        cases.push_back({"colour index beyond the table", g});
    }
    // Indices are bytes, so 8 is the largest size with a use and 9 is one above it. The size must
    // be checked before it serves as a shift count, since shifting an int by 255 is undefined.
    for (int size : {0, 9, 12, 255}) {
        GifBytes g = base();
        g.raw({size, 1, 0});
        cases.push_back({"code size out of range", g});
    }
    {
        GifBytes g = base();
        // After the clear and one literal the next free code is 6, the highest that may appear.
        // Code 7 is one further and refers to no entry.
        g.autoCodes(2, {4, 0, 7, 5});
        cases.push_back({"code beyond the next free code", g});
    }
    {
        GifBytes g = base();
        // Five indices for a 2 x 2 image: the fifth comes after the last pixel has been filled.
        g.literals(2, {0, 1, 2, 3, 0});
        cases.push_back({"more pixels than the image holds", g});
    }
    {
        GifBytes g = base(1, 1);
        // Code 1 already fills the single pixel, so both pixels of code 6 would fall outside the
        // image.
        g.autoCodes(2, {4, 1, 6});  // the string of code 6 is two pixels long
        cases.push_back({"a string longer than the pixels left", g});
    }
    {
        GifBytes g = base();
        // The one sub-block is whole, but two of four pixels are there and neither an end code nor
        // another length byte follows.
        g.autoCodes(2, {4, 1, 2}, false);
        cases.push_back({"image data cut before the end", g});
    }
    {
        GifBytes g = base();
        // The code size is valid, but the data ends where the first sub-block's length should be.
        g.raw({2});
        cases.push_back({"no image data after the code size", g});
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const NamedFormat& nf : allFormats()) {
            // The buffer is exactly the picture's size so that a stray write shows.
            PixelBuffer out(nf.format, 2, 2);
            EXPECT_FALSE(decodeInto(c.gif.bytes, out).ok) << nf.name;
        }
    }
}

TEST(GifDecoder, AnImageLargerThanItsRoomFailsBeforeWriting) {
    // A 4 x 3 image: the room is checked against the descriptor the decoder reads, whatever was read before.
    GifBytes g;
    g.header(4, 3, 2).colors({0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}).descriptor(4, 3).literals(2,
        {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3});
    std::vector<uint8_t> gif = g.trailer().bytes;
    struct Room {
        int w, h;
        bool ok;
    } rooms[] = {{4, 3, true}, {5, 4, true}, {3, 3, false}, {4, 2, false}, {1, 1, false}};
    // Room equal to or larger than the picture is enough. The refused cases are short in width, in
    // height and in both, so each dimension is tested on its own.
    for (const Room& r : rooms) {
        // The real buffer is 5 x 4 whatever room is passed, so a write made before the refusal
        // lands in memory that can be compared with the copy.
        PixelBuffer out(format24(), 5, 4);
        std::vector<uint8_t> before = out.bytes;
        int transparent = -1;
        bool ok = GifCodec::decode(gif.data(), (int)gif.size(), out.data(), out.format, out.stride, r.w, r.h,
                                   transparent);
        EXPECT_EQ(ok, r.ok) << r.w << "x" << r.h;
        if (!r.ok) {
            EXPECT_EQ(out.bytes, before) << r.w << "x" << r.h;
        }
    }
}

TEST(GifDecoder, EveryTruncationOfARealFileFails) {
    for (const char* name : {"gif_interlaced.gif", "gif_gifsicle.gif", "gif_transparent.gif"}) {
        std::vector<uint8_t> gif = readFixture(name);
        int w = 0, h = 0;
        ASSERT_TRUE(GifCodec::readSize(gif.data(), (int)gif.size(), w, h));
        // One buffer serves all cuts, as the pixels of a failed decode are not looked at.
        PixelBuffer out(format16(), w, h);
        // Without the block terminator and trailer the image is still whole (its end code is in the data).
        for (size_t cut = 0; cut + 2 < gif.size(); cut++) {
            std::vector<uint8_t> part(gif.begin(), gif.begin() + cut);
            // Asks for storage that ends with the data, so that AddressSanitizer can notice a read
            // past the cut. For cut 0 the pointer may be null, with size 0.
            part.shrink_to_fit();
            int transparent = -1;
            ASSERT_FALSE(GifCodec::decode(part.data(), (int)part.size(), out.data(), out.format, out.stride,
                                          out.width, out.height, transparent))
                << name << " cut at " << cut;
        }
    }
}

TEST(GifDecoder, CursorReadsWithinTheData) {
    const uint8_t data[] = {1, 0x34, 0x12, 9};
    GifCodec::Cursor c(data, 4);
    EXPECT_EQ(c.readByte(), 1);
    // Shorts are little-endian: 0x34, 0x12 gives 0x1234.
    EXPECT_EQ(c.readShort(), 0x1234);
    EXPECT_FALSE(c.overrun);
    EXPECT_EQ(c.skipPeek(0), 9);
    // Skipping the 9 puts the position at the end of the data. Reads there give 0 and set overrun;
    // since 0 is also a valid byte, the flag is what tells the two apart.
    EXPECT_EQ(c.skipPeek(1), 0);
    EXPECT_TRUE(c.overrun);
    EXPECT_EQ(c.readByte(), 0);
}

TEST(GifDecoder, ReadCodeTakesBitsLeastSignificantFirstAcrossSubBlocks) {
    // Codes 5, 3, 6 of 3 bits: 101 011 110 -> bits 0..8 = 1,0,1,1,1,0,0,1,1 -> bytes 0x9D, 0x01, in two sub-blocks.
    const uint8_t data[] = {1, 0x9D, 1, 0x01, 0};
    GifCodec::Cursor c(data, sizeof data);
    // These three carry the reader's state between calls: bytes left in the current sub-block,
    // unused bits and their number. With left at 0 the first call begins by reading a length byte.
    int left = 0, bitCount = 0;
    uint32_t bits = 0;
    EXPECT_EQ(GifCodec::readCode(c, left, 3, bits, bitCount), 5);
    EXPECT_EQ(GifCodec::readCode(c, left, 3, bits, bitCount), 3);
    // Two bits of this code come from 0x9D and the third from 0x01, so a code may straddle two
    // sub-blocks.
    EXPECT_EQ(GifCodec::readCode(c, left, 3, bits, bitCount), 6);
    // 7 padding bits are left; an 8-bit code needs the next sub-block, and there is none.
    EXPECT_EQ(GifCodec::readCode(c, left, 8, bits, bitCount), GifCodec::CODE_END_OF_BLOCKS);
    // Two bytes hold the first sub-block complete, 8 bits. The third code needs a ninth bit, and
    // the data ends where the next length byte should be, which is told apart from a proper
    // terminator.
    GifCodec::Cursor cut(data, 2);
    // The state must be reset with the new cursor, or the 7 bits still held would be taken as the
    // start of its first code.
    left = bitCount = 0;
    bits = 0;
    EXPECT_EQ(GifCodec::readCode(cut, left, 3, bits, bitCount), 5);
    EXPECT_EQ(GifCodec::readCode(cut, left, 3, bits, bitCount), 3);
    EXPECT_EQ(GifCodec::readCode(cut, left, 3, bits, bitCount), GifCodec::CODE_TRUNCATED);
}
