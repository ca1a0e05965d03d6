// Images from encoded data: signatures, factories over bytes, streams and files, and the fit and size checks.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "CodecFixtures.h"
#include "DrawingRuntime.h"
#include "GifBytes.h"
#include "mawt/GifCodec.h"
#include "mawt/Image.h"
#include "mawt/JpegCodec.h"
#include "mbase/ByteArrayInputStream.h"
#include "mbase/Exception.h"
#include "mbase/IOException.h"
#include "mbase/String.h"
#include "support/ByteStrings.h"

using namespace codec_test;

namespace {

// The factory's result and error, owned by the test.
struct Made {
    std::unique_ptr<Image> image;
    std::unique_ptr<Exception> error;
};

// Starts from a null error and takes ownership of both pointers, so a test that stops at a failed
// assertion still releases them. Image and error are kept apart because both can be null at once:
// data of no decodable kind gives neither.
Made fromBytes(const std::vector<uint8_t>& bytes, int depth = 16) {
    Exception* error = nullptr;
    Made m;
    m.image.reset(Image::createImage(bytes.data(), (int)bytes.size(), depth, error));
    m.error.reset(error);
    return m;
}

// Returns the stored word of the pixel, not an RGB value. Rows are stride() bytes apart, which can
// be more than width times pixel size: in a 3 x 2 image of depth 16 the stride is 8, so pixel (2,
// 1) lies at byte 8 + 2 * 2 = 12. Nothing is range-checked, so x and y must lie inside the image.
uint32_t pixelAt(Image* image, int x, int y) {
    const uint8_t* p = image->bitmap->pixels + y * image->bitmap->stride() + x * image->format.bytesPerPixel;
    return image->format.bytesPerPixel == 4 ? *(const uint32_t*)p : *(const uint16_t*)p;
}

// An input stream whose first read fails.
class FailingStream : public InputStream {
public:
    // The exception is allocated here and handed out through err; the stream keeps no pointer to
    // it, so whoever receives it has to delete it.
    int read(Exception*& err) override {
        err = new IOException(String("device gone"));
        return -1;
    }
};

}  // namespace

class ImageFactoryTest : public DrawingRuntimeTest {};

TEST_F(ImageFactoryTest, SniffsFormatsBySignature) {
    std::vector<uint8_t> gif = readFixture("gif_sequential.gif");
    std::vector<uint8_t> jpeg = readFixture("jpeg_baseline.jpg");
    const uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
    const uint8_t bmp[] = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0};
    const uint8_t gif87[] = {'G', 'I', 'F', '8', '7', 'a', 1, 0, 1, 0};
    // Begins with the JPEG start-of-image marker but goes on with an APP1 segment (E1). The
    // expected result is 0, so FF D8 FF alone does not count as a JPEG signature.
    const uint8_t exif[] = {0xFF, 0xD8, 0xFF, 0xE1, 0, 16, 'E', 'x', 'i', 'f', 0, 0};
    EXPECT_EQ(Image::sniffFormat(gif.data(), (int)gif.size()), 1);
    EXPECT_EQ(Image::sniffFormat(gif87, sizeof gif87), 1);
    // Nine bytes of a good GIF are too few, while the ten bytes of gif87 above are enough: the
    // length check has its edge between the two.
    EXPECT_EQ(Image::sniffFormat(gif.data(), 9), 0);
    EXPECT_EQ(Image::sniffFormat(jpeg.data(), (int)jpeg.size()), 2);
    EXPECT_EQ(Image::sniffFormat(png, sizeof png), 3);
    EXPECT_EQ(Image::sniffFormat(bmp, sizeof bmp), 4);
    EXPECT_EQ(Image::sniffFormat(exif, sizeof exif), 0);
    // The length claims 100 bytes, so the null pointer itself has to be tested before a byte is
    // looked at.
    EXPECT_EQ(Image::sniffFormat(nullptr, 100), 0);
}

TEST_F(ImageFactoryTest, UnrecognisedDataGivesNullAndNoError) {
    const uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
    std::vector<uint8_t> gif = readFixture("gif_sequential.gif");
    // sniffFormat knows the PNG (3) but not the nine-byte GIF (0), yet the factory answers both
    // with no image and no error. A caller must therefore test the image pointer; a null error
    // does not mean success.
    for (const std::vector<uint8_t>& bytes :
         {std::vector<uint8_t>(png, png + sizeof png), std::vector<uint8_t>(gif.begin(), gif.begin() + 9)}) {
        Made m = fromBytes(bytes);
        EXPECT_EQ(m.image, nullptr);
        EXPECT_EQ(m.error, nullptr);
    }
}

TEST_F(ImageFactoryTest, DecodesGifAndJpegInEachDepth) {
    for (int depth : {12, 16, 24}) {
        SCOPED_TRACE(depth);
        std::vector<uint8_t> gif = readFixture("gif_interlaced.gif");
        Made g = fromBytes(gif, depth);
        ASSERT_NE(g.image, nullptr) << messageOf(g.error.get());
        EXPECT_EQ(g.image->getWidth(), 37);
        EXPECT_EQ(g.image->getHeight(), 23);
        EXPECT_EQ(g.image->format.colorDepth, depth);
        // Same pixels as the decoder writes on its own.
        PixelBuffer direct(g.image->format, 37, 23);
        int transparent = -1;
        // The buffer takes over the factory image's own format, so stored words can be compared
        // without conversion. Comparing pixel by pixel lets each side use its own stride and
        // leaves any padding at the row ends out of it.
        ASSERT_TRUE(GifCodec::decode(gif.data(), (int)gif.size(), direct.data(), direct.format, direct.stride,
                                     direct.width, direct.height, transparent));
        for (int y = 0; y < 23; y++)
            for (int x = 0; x < 37; x++) ASSERT_EQ(pixelAt(g.image.get(), x, y), direct.at(x, y));

        Made j = fromBytes(readFixture("jpeg_progressive.jpg"), depth);
        ASSERT_NE(j.image, nullptr) << messageOf(j.error.get());
        EXPECT_EQ(j.image->getWidth(), 48);
        EXPECT_EQ(j.image->getHeight(), 32);
    }
}

TEST_F(ImageFactoryTest, TransparentGifGivesImageWithTransparentColour) {
    Made m = fromBytes(readFixture("gif_transparent.gif"));
    ASSERT_NE(m.image, nullptr);
    EXPECT_TRUE(m.image->hasTransparentColor());
}

TEST_F(ImageFactoryTest, GreyScaleJpegDecodesAsRgb) {
    Made m = fromBytes(readFixture("jpeg_grey.jpg"), 24);
    ASSERT_NE(m.image, nullptr);
    EXPECT_EQ(m.error, nullptr);
    // djpeg's grey value of the first pixel, in all three channels.
    std::vector<uint8_t> pgm = readFixture("jpeg_grey.pgm");
    // A binary PGM ends with one byte per pixel, so for a 48 x 32 picture the first pixel is 1536
    // bytes before the end, and the header need not be parsed.
    uint8_t grey = pgm[pgm.size() - 48 * 32];
    // Shifts bind tighter than |, so a grey of 0x7F would give 0x7F7F7F. Exact equality is
    // possible because depth 24 drops no channel bits.
    EXPECT_EQ(m.image->getPixel(0, 0), grey << 16 | grey << 8 | grey);
}

TEST_F(ImageFactoryTest, FailuresAreReportedWithTheirMessages) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    std::vector<Case> cases;
    {
        // Eleven bytes are enough to be recognised as a GIF but two short of the 13 that signature
        // and screen descriptor take. This is the one case that expects "No GIF" instead of a
        // corrupt-data message.
        const uint8_t shortGif[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0};
        cases.push_back({"GIF too short for its header", std::vector<uint8_t>(shortGif, shortGif + sizeof shortGif),
                         "No GIF"});
    }
    {
        GifBytes g;
        g.header(32, 32, 1).colors({0, 0xFFFFFF}).descriptor(40, 40).literals(2, {0}).trailer();
        cases.push_back({"image larger than its screen", g.bytes, "GIF corrupt"});
    }
    {
        GifBytes g;
        // 0x80 is the descriptor's flag for a local colour table, and the second colors call
        // supplies the two entries that the flag announces.
        g.header(4, 4, 1).colors({0, 0xFFFFFF}).descriptor(4, 4, 0x80).colors({0, 0}).literals(2, {0}).trailer();
        cases.push_back({"local colour table", g.bytes, "GIF corrupt"});
    }
    {
        GifBytes g;
        g.header(0, 0, 1).colors({0, 0xFFFFFF}).descriptor(0, 0).literals(2, {0}).trailer();
        cases.push_back({"zero-size picture", g.bytes, "GIF corrupt"});
    }
    {
        // A header that asks for 5000 x 5000 is refused before any image is made.
        GifBytes g;
        g.header(5000, 5000, 1).colors({0, 0xFFFFFF}).descriptor(5000, 5000).literals(2, {0}).trailer();
        cases.push_back({"GIF picture over the size bound", g.bytes, "GIF corrupt"});
    }
    {
        std::vector<uint8_t> jpeg = readFixture("jpeg_baseline.jpg");
        // Looks for the baseline frame header, FF C0. Two length bytes and one precision byte
        // follow the marker, which puts the height at offsets 5 and 6 and the width at 7 and 8;
        // the loop bound keeps all four writes inside the vector. 5000 is stored as 0x13, 0x88.
        // Had no marker matched, the file would stay decodable and the null-image check below
        // would fail.
        for (size_t i = 0; i + 8 < jpeg.size(); i++) {
            if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
                jpeg[i + 5] = 5000 >> 8;  // height, then width, big-endian
                jpeg[i + 6] = 5000 & 0xFF;
                jpeg[i + 7] = 5000 >> 8;
                jpeg[i + 8] = 5000 & 0xFF;
                break;
            }
        }
        cases.push_back({"JPEG picture over the size bound", jpeg, "JPG corrupt"});
    }
    {
        std::vector<uint8_t> jpeg = readFixture("jpeg_baseline.jpg");
        // The piece must still be long enough to pass as a JPEG, since the case expects an error
        // and not the silent null of unrecognised data.
        std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + 30);
        cases.push_back({"JPEG header cut short", cut, "JPG corrupt"});
    }
    {
        // The header reads, but the second scan of the progressive file asks for an impossible band.
        std::vector<uint8_t> jpeg = readFixture("jpeg_progressive.jpg");
        int scans = 0;
        for (size_t i = 0; i + 1 < jpeg.size(); i++) {
            // The increment stands last in the && chain, so it counts real FF DA markers and not
            // every byte tried.
            if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA && ++scans == 2) {
                // jpeg[i + 4] holds the number of components in the scan, each described by two
                // bytes, and the first and last coefficient of the band come after them. With one
                // component they are at i + 7 and i + 8. Writing 63 and 1 makes the band end
                // before it starts.
                size_t ss = i + 5 + 2 * jpeg[i + 4];
                jpeg[ss] = 63;
                jpeg[ss + 1] = 1;
                break;
            }
        }
        // Confirms that the patch was applied; with fewer than two scans the file would be
        // unchanged and the case would prove nothing.
        ASSERT_EQ(scans, 2);
        int w = 0, h = 0;
        ASSERT_TRUE(JpegCodec::readSize(jpeg.data(), (int)jpeg.size(), w, h));
        cases.push_back({"JPEG whose pixels do not decode", jpeg, "JPG corrupt"});
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Made m = fromBytes(c.bytes);
        EXPECT_EQ(m.image, nullptr);
        EXPECT_EQ(messageOf(m.error.get()), c.message);
    }
}

TEST_F(ImageFactoryTest, DecodeRefusesAPictureLargerThanTheImage) {
    std::unique_ptr<Image> image(Image::createImage(8, 8, 16));
    ASSERT_NE(image, nullptr);
    for (const char* name : {"gif_noise.gif", "jpeg_baseline.jpg"}) {
        std::vector<uint8_t> bytes = readFixture(name);
        EXPECT_FALSE(image->decode(bytes.data(), (int)bytes.size())) << name;
    }
    // New images start zeroed, so a non-zero word here would mean that a refused decode had
    // written pixels before it checked the size.
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) ASSERT_EQ(pixelAt(image.get(), x, y), 0u);

    // A larger image takes the picture at its top-left corner.
    std::unique_ptr<Image> large(Image::createImage(100, 40, 16));
    std::vector<uint8_t> gif = readFixture("gif_sequential.gif");
    EXPECT_TRUE(large->decode(gif.data(), (int)gif.size()));
}

TEST_F(ImageFactoryTest, StreamsAreReadWholeThroughAGrowingBuffer) {
    std::vector<uint8_t> gif = readFixture("gif_sequential.gif");
    // Exactly one first buffer's worth: the decoder ignores what follows the image.
    gif.resize(4096, 0x3B);
    // A length equal to the buffer size is the edge case: the read that fills the buffer does not
    // show that the stream has ended, so the reader has to ask again.
    for (const std::vector<uint8_t>& bytes : {gif, readFixture("gif_noise.gif")}) {
        ByteArrayInputStream stream(bytes.data(), (int)bytes.size(), false);
        Exception* error = nullptr;
        std::unique_ptr<Image> image(Image::createImage(&stream, 16, error));
        EXPECT_EQ(error, nullptr);
        ASSERT_NE(image, nullptr);
        EXPECT_GT(image->getWidth(), 0);
    }

    // A stream that ends at once counts as unrecognised data, not as a failure: no image and no
    // error.
    ByteArrayInputStream empty(gif.data(), 0, false);
    Exception* error = nullptr;
    EXPECT_EQ(Image::createImage(&empty, 16, error), nullptr);
    EXPECT_EQ(error, nullptr);

    FailingStream failing;
    // Here the stream's own exception reaches the caller, unlike in readStream, which drops it.
    // error is a raw pointer in this test, hence the delete at the end.
    EXPECT_EQ(Image::createImage(&failing, 16, error), nullptr);
    EXPECT_EQ(messageOf(error), "device gone");
    delete error;
}

TEST_F(ImageFactoryTest, FilesAreOpenedByDevicePath) {
    std::vector<uint8_t> jpeg = readFixture("jpeg_baseline.jpg");
    // Written with forward slashes below root and opened by a backslash path, so the path mapping
    // is tested along with the decoding.
    root.write("pictures/photo.jpg", std::string(jpeg.begin(), jpeg.end()));
    std::unique_ptr<Image> image(Image::createImage(String(u"\\pictures\\photo.jpg"), 16));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getWidth(), 48);
    // This overload has no error parameter, so a null image is all the caller learns about a
    // missing file.
    EXPECT_EQ(Image::createImage(String(u"\\pictures\\missing.jpg"), 16), nullptr);
}

TEST_F(ImageFactoryTest, ReadStreamReadsOnceAndHidesErrors) {
    const uint8_t data[] = {1, 2, 3};
    ByteArrayInputStream stream(data, 3, false);
    uint8_t buffer[8];
    EXPECT_EQ(Image::readStream(buffer, 8, &stream), 3);
    // End of stream comes back as 0, not -1, and the failing stream below gives 0 as well, so a
    // caller cannot tell the two apart.
    EXPECT_EQ(Image::readStream(buffer, 8, &stream), 0);
    FailingStream failing;
    EXPECT_EQ(Image::readStream(buffer, 8, &failing), 0);
}
