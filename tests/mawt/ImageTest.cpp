// Images: pixel formats of the three depths, refused sizes, pixel access, transparency, graphics, the factory.
#include "mawt/Image.h"

#include <memory>

#include "DrawingRuntime.h"
#include "mawt/GdiGraphics.h"
#include "mawt/Rectangle.h"
#include "mbase/GlobalContext.h"
#include "mbase/Memory.h"
#include "mbase/StandardColors.h"

namespace {

class ImageTest : public DrawingRuntimeTest {};

// Runs its tests on a 24-bit screen; the plain fixture has a 16-bit one, as ToolkitPixelFormats
// checks.
class ImageOn24BitScreenTest : public DrawingRuntimeTest {
protected:
    ImageOn24BitScreenTest() : DrawingRuntimeTest(24) {}
};

// Taking the array by reference lets a test pass a braced list directly. More than eight values do
// not compile, but a shorter list is filled up with zeros, so give all eight.
void expectFormat(const PixelFormat& f, const int (&v)[8])
{
    // This order matches the braced PixelFormat initialisers used in these tests, and the index in
    // a failure message counts along it: field 3 is greenLoss.
    const int got[8] = {f.redShift, f.redLoss, f.greenShift, f.greenLoss, f.blueShift, f.blueLoss, f.bytesPerPixel,
                        f.colorDepth};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(v[i], got[i]) << "field " << i;
}

TEST_F(ImageTest, ToolkitPixelFormats)
{
    Toolkit* tk = Toolkit::getDefaultToolkit();
    EXPECT_EQ(16, tk->getColorDepth());
    PixelFormat f = {};
    tk->getPixelFormat(12, f);
    // A channel keeps 8 minus its loss in bits. Here each keeps 4, and red sits at bit 8, so its
    // mask is 0x0F << 8 = 0x0F00. In the 16-bit format green loses 2 and keeps 6 at bit 5: 0x3F <<
    // 5 = 0x07E0.
    expectFormat(f, {8, 4, 4, 4, 0, 4, 2, 12});
    EXPECT_EQ(0x0F00u, f.redMask());
    tk->getPixelFormat(16, f);
    expectFormat(f, {11, 3, 5, 2, 0, 3, 2, 16});
    EXPECT_EQ(0x07E0u, f.greenMask());
    tk->getPixelFormat(24, f);
    expectFormat(f, {16, 0, 8, 0, 0, 0, 4, 24});
    // Depth 0 stands for the screen's own depth, which is 16 in this fixture.
    tk->getPixelFormat(0, f);
    expectFormat(f, {11, 3, 5, 2, 0, 3, 2, 16});

    for (int depth : {8, 32}) {
        // An unsupported depth must leave the caller's struct alone. Eight different values make
        // any write to it show up, and tell which field was hit.
        PixelFormat kept = {1, 2, 3, 4, 5, 6, 7, 8};
        tk->getPixelFormat(depth, kept);
        expectFormat(kept, {1, 2, 3, 4, 5, 6, 7, 8});
    }
    EXPECT_NE(std::string::npos,
              logText().find("color depth not supported - Check 'Start > Settings > Control Panel > Display > "
                             "Settings > Color palette'"));
}

TEST_F(ImageOn24BitScreenTest, DepthZeroTakesTheScreensDepth)
{
    std::unique_ptr<Image> image(Image::createImage(3, 3, 0));
    ASSERT_TRUE(image);
    EXPECT_EQ(24, image->format.colorDepth);
    EXPECT_EQ(4, image->format.bytesPerPixel);
    // Colour depth and storage size differ here: 24 bits of colour are kept in 32-bit words.
    EXPECT_EQ(32, image->bitmap->dib->bitsPerPixel());
}

TEST_F(ImageTest, BitmapsOfTheThreeDepths)
{
    // Strides are rounded up to a multiple of four bytes: three 2-byte pixels take 6 and get 8,
    // five take 10 and get 12, while three 4-byte pixels fill 12 exactly. Depth 12 is stored in
    // 16-bit words whose top four bits belong to no mask.
    struct Row {
        int width, height, depth, bpp, stride;
        uint32_t red, green, blue;
    } rows[] = {{3, 2, 16, 16, 8, 0xF800, 0x07E0, 0x001F},
                {5, 1, 12, 16, 12, 0x0F00, 0x00F0, 0x000F},
                {3, 2, 24, 32, 12, 0xFF0000, 0x00FF00, 0x0000FF}};
    for (const Row& r : rows) {
        std::unique_ptr<Image> image(Image::createImage(r.width, r.height, r.depth));
        ASSERT_TRUE(image) << r.depth;
        EXPECT_TRUE(image->isValid());
        EXPECT_EQ(r.width, image->getWidth());
        EXPECT_EQ(r.height, image->getHeight());
        EXPECT_EQ(r.stride, image->bitmap->stride()) << r.depth;
        EXPECT_EQ(r.bpp, image->bitmap->info.bitsPixel);
        EXPECT_EQ(r.red, image->bitmap->dib->masks().red);
        EXPECT_EQ(r.green, image->bitmap->dib->masks().green);
        EXPECT_EQ(r.blue, image->bitmap->dib->masks().blue);
        // The bitmap's pixel pointer is the DIB's own memory and not a copy, so direct reads and
        // writes act on the DIB itself.
        EXPECT_EQ(image->bitmap->pixels, image->bitmap->dib->pixels());
        // Runs over stride times height, so the padding at the row ends must be zero too.
        for (int i = 0; i < r.stride * r.height; i++)
            ASSERT_EQ(0, image->bitmap->pixels[i]);
    }
}

TEST_F(ImageTest, BitmapsThatCannotBeMadeGiveNoImage)
{
    // Covers an empty side, a negative side, one pixel past the bound and two unsupported depths.
    // 100000 x 100000 at four bytes a pixel is 40,000,000,000 bytes, which does not fit in 32
    // bits, so a size check made after a 32-bit multiplication could be fooled.
    struct Row {
        int width, height, depth;
    } rows[] = {{0, 5, 16}, {5, -1, 16}, {Image::MAX_SIDE + 1, 1, 24}, {100000, 100000, 24}, {4, 4, 8}, {4, 4, 32}};
    for (const Row& r : rows)
        EXPECT_EQ(nullptr, Image::createImage(r.width, r.height, r.depth)) << r.width << "x" << r.height << "@"
                                                                           << r.depth;
    Image image;
    EXPECT_FALSE(image.createDIB(4, 4, 7));
    EXPECT_FALSE(image.isValid());
    EXPECT_EQ(nullptr, image.bitmap);
}

TEST_F(ImageTest, AnImageWithoutBitmap)
{
    Image image;
    EXPECT_EQ(-1, image.getWidth());
    EXPECT_EQ(-1, image.getHeight());
    EXPECT_FALSE(image.isValid());
    EXPECT_EQ(nullptr, image.getGraphics(nullptr));
    // White is also the answer for coordinates outside a real bitmap, so getPixel cannot tell a
    // caller whether it failed; setPixel can, through -1.
    EXPECT_EQ(0xFFFFFF, image.getPixel(0, 0));
    EXPECT_EQ(-1, image.setPixel(0, 0, 0));
    image.setTransparentColor(Color(1, 2, 3, 0));
    EXPECT_TRUE(image.hasTransparentColor());
}

TEST_F(ImageTest, PixelsConvertThroughTheFormat)
{
    for (int depth : {12, 16, 24}) {
        std::unique_ptr<Image> image(Image::createImage(4, 3, depth));
        ASSERT_TRUE(image);
        const PixelFormat& f = image->format;
        image->setPixel(2, 1, 0x00FF8040);
        // The expected value goes through the format because the low bits are lost. At depth 16,
        // FF 80 40 becomes 31, 32 and 8, stored as 0xFC08, and reads back as 0xF88040.
        int expected = f.toRgb(f.fromRgb(0xFF, 0x80, 0x40));
        EXPECT_EQ(expected, image->getPixel(2, 1)) << depth;
        // Reads the word straight from memory, so that matching mistakes in setPixel and getPixel
        // cannot cancel each other out.
        const uint8_t* p = image->bitmap->pixels + 1 * image->bitmap->stride() + 2 * f.bytesPerPixel;
        uint32_t raw = f.bytesPerPixel == 2 ? *(const uint16_t*)p : *(const uint32_t*)p;
        EXPECT_EQ(f.fromRgb(0xFF, 0x80, 0x40), raw) << depth;
        EXPECT_EQ(0xFFFFFF, image->getPixel(4, 0));
        EXPECT_EQ(0xFFFFFF, image->getPixel(0, -1));
        EXPECT_EQ(-1, image->setPixel(-1, 0, 0));
    }
}

TEST_F(ImageTest, PixelFormatConversions)
{
    PixelFormat f16 = {11, 3, 5, 2, 0, 3, 2, 16}, f12 = {8, 4, 4, 4, 0, 4, 2, 12};
    // Lost bits come back as zeros and are not filled up, so white does not survive the round
    // trip. Likewise a red of 0x0F below is stored as 1 and returns as 8.
    EXPECT_EQ(0xF8FCF8, f16.toRgb(0xFFFF));
    EXPECT_EQ(0xFFFFu, f16.fromRgb(255, 255, 255));
    EXPECT_EQ(0xF0F0F0, f12.toRgb(0x0FFF));
    EXPECT_EQ(0x080000, f16.toRgb(f16.fromRgb(0x0F, 0, 0)));
    int r, g, b;
    f16.toChannels(0xF800, r, g, b);
    EXPECT_EQ(0xF8, r);
    EXPECT_EQ(0, g);
    EXPECT_EQ(0, b);
}

TEST_F(ImageTest, TransparentColourIsKeptAsAPlatformColourWord)
{
    std::unique_ptr<Image> image(Image::createImage(2, 2, 16));
    EXPECT_FALSE(image->hasTransparentColor());
    Color c;
    c.setRGB(0x123456);
    image->setTransparentColor(c);
    EXPECT_TRUE(image->hasTransparentColor());
    // The platform word has red in the lowest byte, the reverse of 0xRRGGBB, so 0x123456 turns
    // into 0x563412.
    EXPECT_EQ(0x563412u, image->bitmap->transparentColor);
    image->clearTransparentColor();
    EXPECT_FALSE(image->hasTransparentColor());
    // Clearing drops the flag but leaves the colour word in place, so ask hasTransparentColor
    // before using the word.
    EXPECT_EQ(0x563412u, image->bitmap->transparentColor);
}

TEST_F(ImageTest, GraphicsDrawIntoEveryDepth)
{
    for (int depth : {12, 16, 24}) {
        std::unique_ptr<Image> image(Image::createImage(20, 10, depth));
        std::unique_ptr<Graphics> g(image->getGraphics(nullptr));
        ASSERT_TRUE(g);
        Rectangle clip;
        g->getClipBounds(clip);
        EXPECT_EQ(20, clip.width);
        EXPECT_EQ(10, clip.height);
        g->setColor(Color(255, 0, 0, 0));
        // Covers 2 to 6 in both directions, so (6, 6) is the last red pixel and (7, 7) stays
        // black.
        g->fillRect(2, 2, 5, 5);
        g->setColor(Color(0, 0, 255, 0));
        // The end point is left out, as GDI lines do: pixels 0 to 18 turn blue and (19, 9) stays
        // black.
        g->drawLine(0, 9, 19, 9);
        g.reset();
        int red = image->format.toRgb(image->format.fromRgb(255, 0, 0));
        EXPECT_EQ(red, image->getPixel(2, 2)) << depth;
        EXPECT_EQ(red, image->getPixel(6, 6)) << depth;
        EXPECT_EQ(0, image->getPixel(7, 7)) << depth;
        EXPECT_EQ(image->format.toRgb(image->format.fromRgb(0, 0, 255)), image->getPixel(18, 9)) << depth;
        EXPECT_EQ(0, image->getPixel(19, 9)) << depth;
    }
}

TEST_F(ImageTest, GraphicsLeaveTheImageContextAsTheyFoundIt)
{
    std::unique_ptr<Image> image(Image::createImage(10, 10, 16));
    // Remembers what is selected in the image's device context. The graphics below sets a font and
    // colour and draws, and its destructor, run at the closing brace, must select these three
    // back. GDI objects must not be deleted while still selected, so a leftover selection would
    // cause trouble later.
    plat::Pen* pen = image->bitmap->dc->pen();
    plat::Brush* brush = image->bitmap->dc->brush();
    plat::GdiFont* font = image->bitmap->dc->font();
    {
        std::unique_ptr<Graphics> g(image->getGraphics(nullptr));
        g->setFont(Font(u"Arial", 1, 15, 0, false));
        g->setColor(Color(1, 2, 3, 0));
        g->drawString(String(u"x"), 0, 9);
        g->fillRect(0, 0, 1, 1);
    }
    EXPECT_EQ(pen, image->bitmap->dc->pen());
    EXPECT_EQ(brush, image->bitmap->dc->brush());
    EXPECT_EQ(font, image->bitmap->dc->font());
}

TEST_F(ImageTest, GifOfTheImage)
{
    std::unique_ptr<Image> image(Image::createImage(6, 4, 16));
    image->setPixel(1, 1, 0xFF0000);
    // Starts with no buffer and zero capacity, so the encoder has to allocate. The caller owns the
    // result and returns it with mbaseFree.
    uint8_t* buffer = nullptr;
    int capacity = 0, length = 0;
    image->encodeGif(buffer, capacity, length);
    ASSERT_NE(nullptr, buffer);
    // 13 bytes are the GIF signature plus the screen descriptor, so a longer result holds more
    // than a header. Width and height follow the signature, low byte first.
    ASSERT_GT(length, 13);
    EXPECT_EQ(0, memcmp(buffer, "GIF87a", 6));
    EXPECT_EQ(6, buffer[6] | buffer[7] << 8);
    EXPECT_EQ(4, buffer[8] | buffer[9] << 8);
    mbaseFree(buffer);
}

// A prototype image class, as the bitmap graphics installs one.
class PrototypeImage : public Image {
public:
    Image* makeImage(int width, int height, int depth) override
    {
        // createDIB can fail after the object exists; deleting it here means the caller sees
        // either a usable image or null.
        PrototypeImage* image = new PrototypeImage();
        if (!image->createDIB(width, height, depth)) {
            delete image;
            return nullptr;
        }
        return image;
    }
};

TEST_F(ImageTest, TheInstalledFactoryMakesTheImages)
{
    StandardColors* table = static_cast<StandardColors*>(GlobalContext::getSlot(GlobalContext::SLOT_COLORS));
    ASSERT_NE(nullptr, table);
    PrototypeImage prototype;
    table->imageFactory = &prototype;
    std::unique_ptr<Image> made(Image::createImage(4, 4, 24));
    // The table holds a bare pointer to a local object, so it must be reset before prototype goes
    // out of scope. It also has to happen before the ASSERT, which would leave the function early
    // and keep the dangling pointer installed for later tests.
    table->imageFactory = nullptr;
    ASSERT_TRUE(made);
    EXPECT_NE(nullptr, dynamic_cast<PrototypeImage*>(made.get()));
    std::unique_ptr<Image> plain(Image::createImage(4, 4, 24));
    EXPECT_EQ(nullptr, dynamic_cast<PrototypeImage*>(plain.get()));
}

} // namespace
