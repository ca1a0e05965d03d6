// DibImage: the factory, direct pixel access in the three formats, pixel reads and the transparent pixel.
#include "BitmapTestRuntime.h"

#include "mawt/Color.h"
#include "mbase/Exception.h"
#include "mbase/GlobalContext.h"
#include "mbase/Memory.h"
#include "mbase/StandardColors.h"

namespace {

// Checks an in-memory image whose pixels can be reached directly, from its creation by a
// replaceable factory through raw writes, colour conversion and drawing to a GIF round trip.
// Pixels are packed as 5-6-5 bits at depth 16, as 4-4-4 in the low bits of a 16-bit word at depth
// 12, and as a 32-bit word at depth 24. The factory is state shared by the whole process, so the
// kind of image createImage returns depends on the last installFactory call.
class DibImageTest : public BitmapTestRuntime {};

TEST_F(DibImageTest, FactoryMakesDirectImagesWithStrideAndDibGraphics)
{
    Image* img = Image::createImage(10, 10, 16);
    ASSERT_NE(img, nullptr);
    DibImage* dib = static_cast<DibImage*>(img);
    EXPECT_EQ(dib->directAccess, 1);
    // 10 pixels of 2 bytes make 20, already a multiple of four, so no padding is added.
    EXPECT_EQ(dib->stride, 20);
    EXPECT_EQ(dib->bitsPerPixel(), 16);
    EXPECT_NE(dib->pixels, nullptr);
    Graphics* g = dib->createGraphics();
    EXPECT_NE(dynamic_cast<DibGraphics*>(g), nullptr);
    delete g;
    delete img;
}

TEST_F(DibImageTest, FactoryAnswersNullWhenTheBitmapCannotBeMade)
{
    struct Row {
        const char* name;
        // A 24-bit pixel takes 4 bytes, so 8192 x 4 x 4097 is 134250496 bytes, one row more than
        // 128 MiB, although both sides are within or below the 8192 limit.
        int width, height, depth;
    } rows[] = {{"too wide", 8193, 1, 16}, {"too tall", 1, 8193, 24}, {"over 128 MiB", 8192, 4097, 24},
                {"empty", 0, 5, 16},       {"negative", 5, -2, 16},   {"unsupported depth", 4, 4, 8}};
    for (const Row& r : rows) {
        Image* img = Image::createImage(r.width, r.height, r.depth);
        EXPECT_EQ(img, nullptr) << r.name;
        delete img;
    }
    // The edge itself is made.
    Image* edge = Image::createImage(8192, 1, 16);
    ASSERT_NE(edge, nullptr);
    EXPECT_NE(static_cast<DibImage*>(edge)->pixels, nullptr);
    delete edge;
}

TEST_F(DibImageTest, StrideRoundsUpToFourBytes)
{
    struct Row {
        int width, depth, stride;
    } rows[] = {{1, 12, 4}, {3, 16, 8}, {5, 24, 20}, {7, 12, 16}};
    for (const Row& r : rows) {
        DibImage* img = makeImage(r.width, 2, r.depth);
        EXPECT_EQ(img->stride, r.stride) << r.width << "x" << r.depth;
        delete img;
    }
}

TEST_F(DibImageTest, GetPixelConvertsEachFormatAndAnswersZeroOutside)
{
    struct Row {
        int depth;
        uint32_t raw;
        int rgb;
    } rows[] = {{16, 0xFFFF, 0xF8FCF8}, {12, 0x0FFF, 0xF0F0F0}, {24, 0x00123456, 0x123456}, {16, 0x8410, 0x808080}};
    for (const Row& r : rows) {
        DibImage* img = makeImage(4, 3, r.depth);
        setRaw(img, 1, 2, r.raw);
        EXPECT_EQ(img->getPixel(1, 2), r.rgb) << r.depth;
        EXPECT_EQ(img->getPixel(-1, 0), 0);
        EXPECT_EQ(img->getPixel(4, 0), 0);
        EXPECT_EQ(img->getPixel(0, 3), 0);
        delete img;
    }
}

TEST_F(DibImageTest, TransparentColourIsKeptAsAPixelOfTheImagesFormat)
{
    Color c;
    c.setRGB(0x123456);
    DibImage* img16 = makeImage(2, 2, 16);
    img16->setTransparentColor(c);
    // 0x12 >> 3 = 2, 0x34 >> 2 = 13 and 0x56 >> 3 = 10, packed as 2 << 11 | 13 << 5 | 10.
    EXPECT_EQ(img16->transparentPixel16, 0x11AA);
    EXPECT_TRUE(img16->hasTransparentColor());
    DibImage* img24 = makeImage(2, 2, 24);
    img24->setTransparentColor(c);
    EXPECT_EQ(img24->transparentPixel32, 0x123456);
    DibImage* img12 = makeImage(2, 2, 12);
    img12->setTransparentColor(c);
    EXPECT_EQ(img12->transparentPixel16, 0x0135);
    delete img16;
    delete img24;
    delete img12;
}

TEST_F(DibImageTest, PixelConversionsOfHandWorkedColours)
{
    Color c(255, 128, 64, 0);
    DibImage* img16 = makeImage(1, 1, 16);
    DibImage* img12 = makeImage(1, 1, 12);
    EXPECT_EQ(img16->toPixel16(c), 0xFC08);
    EXPECT_EQ(img12->toPixel16(c), 0x0F84);
    // The colour's fourth component is 0 and the top byte stays clear.
    EXPECT_EQ(DibImage::toPixel32(c), 0x00FF8040);
    delete img16;
    delete img12;
}

TEST_F(DibImageTest, RemovingTheFactoryTwiceIsHarmlessAndGivesPlainImages)
{
    // -1 uninstalls the factory; the second call finds none installed.
    DibImage::installFactory(-1);
    DibImage::installFactory(-1);
    Image* img = Image::createImage(4, 4, 16);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(dynamic_cast<DibImage*>(img), nullptr);
    delete img;
    // Installing again over an installed prototype replaces it.
    DibImage::installFactory(0);
    DibImage::installFactory(2);
    EXPECT_EQ(DibImage::getFactoryFlags(), 2);
    img = Image::createImage(4, 4, 16);
    EXPECT_NE(dynamic_cast<DibImage*>(img), nullptr);
    delete img;
}

TEST_F(DibImageTest, GdiGraphicsDrawsThroughThePlatformAndKeepsThePixels)
{
    DibImage* img = makeImage(8, 8, 24);
    uint8_t* pixels = img->pixels;
    Graphics* g = img->getGdiGraphics();
    ASSERT_NE(g, nullptr);
    // This graphics is not the direct-access kind, yet it must draw into the same pixel memory,
    // which may not move.
    EXPECT_EQ(dynamic_cast<DibGraphics*>(g), nullptr);
    EXPECT_EQ(img->pixels, pixels);
    Color white(255, 255, 255, 0);
    g->setColor(white);
    g->fillRect(0, 0, 8, 8);
    delete g;
    EXPECT_EQ(img->getPixel(3, 3), 0xFFFFFF);
    void* p = nullptr;
    int stride = 0, depth = 0;
    img->getPixelAccess(p, stride, depth);
    EXPECT_EQ(p, pixels);
    EXPECT_EQ(stride, 32);
    EXPECT_EQ(depth, 24);
    delete img;
}

TEST_F(DibImageTest, GifOfTheOwnPixelsDecodesToTheSamePicture)
{
    DibImage* img = makeImage(6, 4, 16);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 6; x++)
            setRaw(img, x, y, (x + y) % 2 ? 0xF800 : 0x001F);
    // Starting from null and zero capacity makes encodeGif provide the buffer, which the caller
    // then owns and releases with mbaseFree.
    uint8_t* buffer = nullptr;
    int capacity = 0, length = 0;
    img->encodeGif(buffer, capacity, length);
    ASSERT_GT(length, 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 3), "GIF");
    Exception* err = nullptr;
    // Decoding at the source's depth of 16 lets both images widen their colours alike, so getPixel
    // can be compared exactly.
    Image* back = Image::createImage(buffer, length, 16, err);
    ASSERT_NE(back, nullptr);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 6; x++)
            EXPECT_EQ(back->getPixel(x, y), img->getPixel(x, y));
    delete back;
    mbaseFree(buffer);
    delete img;
}

}
