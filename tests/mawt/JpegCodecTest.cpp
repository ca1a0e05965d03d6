// JPEG decoding: files made by cjpeg against djpeg's pixels, grey-scale, truncated and broken data. Encoding:
// pixels of every format read back by djpeg, sizes refused, and output larger than the first block.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <random>
#include <string>

#include "CodecFixtures.h"
#include "mawt/JpegCodec.h"
#include "mbase/ByteArrayInputStream.h"
#include "support/TempDir.h"

using namespace codec_test;

namespace {

// A binary PPM (P6) or PGM (P5) as 8-bit RGB triples.
struct Netpbm {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

// Returns a 0 x 0 picture for data without the leading P, which callers detect by the width.
// Otherwise it expects a header without comment lines, a maximum value of at most 255, and all the
// pixel bytes to be present.
Netpbm parseNetpbm(const std::vector<uint8_t>& file) {
    Netpbm img;
    if (file.size() < 2 || file[0] != 'P') return img;
    bool grey = file[1] == '5';
    size_t pos = 2;
    int fields[3] = {0, 0, 0};
    // The fields come in the order width, height, maximum value; the last is read just to step
    // over it.
    for (int& field : fields) {
        while (pos < file.size() && isspace(file[pos])) pos++;
        while (pos < file.size() && isdigit(file[pos])) field = field * 10 + (file[pos++] - '0');
    }
    // Exactly one whitespace byte separates the header from the pixels. Skipping whitespace in a
    // loop here would swallow leading pixels whose value happens to be 0x0A or 0x20.
    pos++;
    img.width = fields[0];
    img.height = fields[1];
    for (int i = 0; i < img.width * img.height; i++) {
        // A grey sample is repeated for all three channels, so both kinds compare alike. For i =
        // 5, PGM reads byte 5 three times and PPM reads bytes 15, 16 and 17.
        for (int c = 0; c < 3; c++) img.rgb.push_back(file[pos + (grey ? i : i * 3 + c)]);
    }
    return img;
}

// Uses the same two file names in dir on each call, so the input and output of an earlier call are
// overwritten. A failed run gives an empty picture, which callers must catch by checking the size.
Netpbm djpeg(const TempDir& dir, const std::vector<uint8_t>& jpeg) {
    std::string in = dir.write("in.jpg", std::string(jpeg.begin(), jpeg.end()));
    std::string out = dir.file("out.pnm");
    // djpeg's exit status is 2 after a warning such as a premature end of data; the picture is still written.
    int status = system(("djpeg -pnm -outfile " + out + " " + in + " 2>/dev/null").c_str());
    // system() returns a wait status, not the exit code, so a normal exit has to be confirmed
    // before WEXITSTATUS means anything.
    if (status == -1 || !WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 2)) return Netpbm();
    std::string bytes = dir.read("out.pnm");
    return parseNetpbm(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// The encoded bytes, released into a vector.
std::vector<uint8_t> take(uint8_t* bytes, int length) {
    // The copy has to come before the free, and the caller's pointer is invalid afterwards. The
    // encoder's buffer is released with free(), not delete[].
    std::vector<uint8_t> out(bytes, bytes + length);
    free(bytes);
    return out;
}

bool near(const uint8_t* got, const uint8_t* want, int tolerance) {
    for (int c = 0; c < 3; c++) {
        if (std::abs(got[c] - want[c]) > tolerance) return false;
    }
    return true;
}

// Compares exactly, but after reducing the reference to the buffer's format, so bits which that
// format cannot hold do not count. The loops follow the reference's size: out may be wider, but
// must not be smaller.
int countMismatches(const PixelBuffer& out, const Netpbm& ref) {
    int mismatches = 0;
    for (int y = 0; y < ref.height; y++) {
        for (int x = 0; x < ref.width; x++) {
            const uint8_t* p = &ref.rgb[(y * ref.width + x) * 3];
            mismatches += out.at(x, y) != truncated(out.format, p[0], p[1], p[2]);
        }
    }
    return mismatches;
}

}  // namespace

TEST(JpegCodec, ReadSizeFromTheHeader) {
    std::vector<uint8_t> jpeg = readFixture("jpeg_640x480.jpg");
    int w = 0, h = 0;
    ASSERT_TRUE(JpegCodec::readSize(jpeg.data(), (int)jpeg.size(), w, h));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
}

// Baseline, progressive and grey-scale files from cjpeg; djpeg's output of the same file is the reference.
TEST(JpegCodec, MatchesDjpegPixelsInEveryFormat) {
    struct Case {
        const char* jpeg;
        const char* reference;
    };
    Case cases[] = {{"jpeg_baseline.jpg", "jpeg_baseline.ppm"},
                    {"jpeg_progressive.jpg", "jpeg_progressive.ppm"},
                    {"jpeg_grey.jpg", "jpeg_grey.pgm"}};
    for (const Case& c : cases) {
        std::vector<uint8_t> jpeg = readFixture(c.jpeg);
        Netpbm ref = parseNetpbm(readFixture(c.reference));
        // An unreadable reference would have no pixels, and countMismatches would then return 0
        // without comparing anything.
        ASSERT_GT(ref.width, 0) << c.reference;
        for (const NamedFormat& nf : allFormats()) {
            SCOPED_TRACE(std::string(c.jpeg) + " " + nf.name);
            PixelBuffer out(nf.format, ref.width, ref.height);
            ASSERT_TRUE(JpegCodec::decode(jpeg.data(), (int)jpeg.size(), out.data(), out.format, out.stride));
            EXPECT_EQ(countMismatches(out, ref), 0);
        }
    }
}

TEST(JpegCodec, TruncatedEntropyDataCompletesAsTheLibraryFillsIt) {
    TempDir dir;
    std::vector<uint8_t> whole = readFixture("jpeg_baseline.jpg");
    // Two thirds of the file keep the headers and cut into the coded pixels. Missing data is a
    // warning for the JPEG library, not an error, so decode must succeed and fill the rest just as
    // djpeg does.
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + whole.size() * 2 / 3);
    Netpbm ref = djpeg(dir, cut);
    ASSERT_EQ(ref.width, 48);
    PixelBuffer out(format24(), 48, 32);
    ASSERT_TRUE(JpegCodec::decode(cut.data(), (int)cut.size(), out.data(), out.format, out.stride));
    EXPECT_EQ(countMismatches(out, ref), 0);
}

TEST(JpegCodec, WiderTargetKeepsTheRestOfEachRow) {
    std::vector<uint8_t> jpeg = readFixture("jpeg_baseline.jpg");
    // Two columns wider than the picture. The marks set in columns 48 and 49 would change if a row
    // were written past the picture's width, or if rows were placed by width and not by stride.
    PixelBuffer out(format16(), 50, 32);
    for (int y = 0; y < 32; y++) {
        out.set(48, y, 0x1234);
        out.set(49, y, 0x5678);
    }
    ASSERT_TRUE(JpegCodec::decode(jpeg.data(), (int)jpeg.size(), out.data(), out.format, out.stride));
    for (int y = 0; y < 32; y++) {
        EXPECT_EQ(out.at(48, y), 0x1234u);
        EXPECT_EQ(out.at(49, y), 0x5678u);
    }
}

TEST(JpegCodec, BrokenDataIsRefused) {
    std::vector<uint8_t> jpeg = readFixture("jpeg_progressive.jpg");
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // A frame header whose length field is 3. The length counts its own two bytes, so a single
    // byte is left where precision, height, width and component count should be.
    std::vector<uint8_t> garbage = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x03, 0x12, 0x34, 0x56};
    std::vector<uint8_t> headerCut(jpeg.begin(), jpeg.begin() + 150);
    // Dropping the first two bytes removes just the FF D8 marker; the rest of the file is intact.
    std::vector<uint8_t> noSoi(jpeg.begin() + 2, jpeg.end());
    // data() of the empty vector may be null, so both functions must cope with a null pointer
    // together with length 0.
    Case cases[] = {{"empty", {}}, {"only the start marker", {0xFF, 0xD8}}, {"broken frame header", garbage},
                    {"header cut short", headerCut}, {"no start-of-image marker", noSoi}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        int w = 0, h = 0;
        EXPECT_FALSE(JpegCodec::readSize(c.bytes.data(), (int)c.bytes.size(), w, h));
        PixelBuffer out(format24(), 48, 32);
        EXPECT_FALSE(JpegCodec::decode(c.bytes.data(), (int)c.bytes.size(), out.data(), out.format, out.stride));
    }
}

TEST(JpegCodec, MemorySourceHandsOutItsBytesOnce) {
    const uint8_t data[] = {1, 2, 3, 4, 5};
    Exception* error = nullptr;
    // With bytes given and a null stream, the source reads from memory. It keeps its position
    // between calls: five bytes through a buffer of four come out as 4, then 1, then 0 at the end.
    JpegSource source{data, 0, 5, nullptr, error};
    uint8_t buffer[4];
    EXPECT_EQ(JpegCodec::readSource(&source, buffer, 4), 4);
    EXPECT_EQ(JpegCodec::readSource(&source, buffer, 4), 1);
    // A short read also starts at the front of the buffer, so the fifth byte replaces the first.
    EXPECT_EQ(buffer[0], 5);
    EXPECT_EQ(JpegCodec::readSource(&source, buffer, 4), 0);
}

TEST(JpegCodec, FlatColoursTruncateToTheFormat) {
    // Blocks of 16 x 16 pixels of white, pure red and grey 127, without chroma subsampling at quality 100.
    TempDir dir;
    std::string ppm = "P6\n48 16\n255\n";
    const uint8_t colours[3][3] = {{255, 255, 255}, {255, 0, 0}, {127, 127, 127}};
    // x / 16 picks the colour: columns 0 to 15 are white, 16 to 31 red and 32 to 47 grey. Blocks
    // of 16 line up with JPEG's 8 x 8 blocks, so no coded block mixes two colours, and the samples
    // below are taken inside each area.
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 48; x++)
            for (int c = 0; c < 3; c++) ppm += (char)colours[x / 16][c];
    std::string in = dir.write("flat.ppm", ppm);
    std::string out = dir.file("flat.jpg");
    ASSERT_EQ(system(("cjpeg -quality 100 -sample 1x1 -outfile " + out + " " + in).c_str()), 0);
    std::string bytes = dir.read("flat.jpg");
    std::vector<uint8_t> jpeg(bytes.begin(), bytes.end());
    PixelBuffer out16(format16(), 48, 16);
    ASSERT_TRUE(JpegCodec::decode(jpeg.data(), (int)jpeg.size(), out16.data(), out16.format, out16.stride));
    EXPECT_EQ(out16.at(8, 8), 0xFFFFu);
    EXPECT_EQ(out16.at(24, 8), 0xF800u);
    // 127 loses three bits in red and blue and two in green, giving 15, 31 and 15: 0x7800 | 0x03E0
    // | 0x000F = 0x7BEF.
    EXPECT_EQ(out16.at(40, 8), 0x7BEFu);
    PixelBuffer out24(format24(), 48, 16);
    ASSERT_TRUE(JpegCodec::decode(jpeg.data(), (int)jpeg.size(), out24.data(), out24.format, out24.stride));
    EXPECT_EQ(out24.at(8, 8), 0x00FFFFFFu);
    EXPECT_EQ(out24.at(40, 8), 0x007F7F7Fu);
}

TEST(JpegCodec, StreamSourceReadsThroughTheStream) {
    const uint8_t data[] = {9, 8, 7};
    ByteArrayInputStream stream(data, 3, false);
    Exception* error = nullptr;
    JpegSource source{nullptr, 0, 0, &stream, error};
    uint8_t buffer[8];
    EXPECT_EQ(JpegCodec::readSource(&source, buffer, 8), 3);
    EXPECT_EQ(buffer[2], 7);
    // Either 0 or a negative count may mark the end of the stream, so the test accepts both. The
    // end is no failure, hence the null error after it.
    EXPECT_LE(JpegCodec::readSource(&source, buffer, 8), 0);
    EXPECT_EQ(error, nullptr);
}

// Four quarters of flat colour (channels every format keeps exactly), in each format with rows wider than the picture
// and their tails painted black: djpeg reads the file back at the picture's size, each quarter's colour in its middle
// and right up to the right edge.
TEST(JpegCodec, EncodedPixelsOfEveryFormatReadBackInDjpeg) {
    TempDir dir;
    // The low four bits of each value are zero, so a format that drops up to four bits per channel
    // still stores it unchanged.
    const uint8_t quarters[4][3] = {{0xF0, 0x00, 0x00}, {0x00, 0x80, 0xF0}, {0xF0, 0xF0, 0xF0}, {0x80, 0xF0, 0x00}};
    const int w = 64, h = 48;
    for (const NamedFormat& nf : allFormats()) {
        SCOPED_TRACE(nf.name);
        // The five extra columns make the stride longer than the picture. An encoder that stepped
        // by width would shear the rows, and one that read into the tail would darken the right
        // edge.
        PixelBuffer in(nf.format, w + 5, h);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                // The row half counts 2 and the column half 1: (48, 12) gives 0 + 1, the top
                // right, and (16, 36) gives 2 + 0, the bottom left.
                const uint8_t* c = quarters[(y >= h / 2) * 2 + (x >= w / 2)];
                in.set(x, y, truncated(nf.format, c[0], c[1], c[2]));
            }
        uint8_t* bytes = nullptr;
        int length = 0;
        ASSERT_TRUE(JpegCodec::encode(in.data(), in.format, in.stride, w, h, 90, bytes, length));
        ASSERT_NE(nullptr, bytes);
        Netpbm back = djpeg(dir, take(bytes, length));
        ASSERT_EQ(w, back.width);
        ASSERT_EQ(h, back.height);
        struct Spot {
            const char* name;
            int x, y, quarter;
        };
        // The quarters meet at x = 32 and y = 24. If chroma is halved, a coded block spans 16
        // pixels, and the one covering rows 16 to 31 mixes two colours. The spots lie in rows 12,
        // 36 and 47, outside it, so a tolerance of 6 has to absorb just the ordinary coding loss.
        const Spot spots[] = {{"top left", 16, 12, 0}, {"top right", 48, 12, 1}, {"bottom left", 16, 36, 2},
                              {"bottom right", 48, 36, 3}, {"right edge", w - 1, 12, 1}, {"bottom edge", 48, h - 1, 3}};
        for (const Spot& s : spots) {
            const uint8_t* got = &back.rgb[(s.y * w + s.x) * 3];
            EXPECT_TRUE(near(got, quarters[s.quarter], 6))
                << s.name << ": " << (int)got[0] << "," << (int)got[1] << "," << (int)got[2];
        }
    }
}

// Noise at the highest quality makes a file larger than the first output block: it grows and stays whole.
TEST(JpegCodec, EncodedOutputGrowsPastItsFirstBlock) {
    TempDir dir;
    const int w = 256, h = 256;
    PixelBuffer in(format24(), w, h);
    // A fixed seed gives the same noise, and so the same file, on each run. Noise compresses
    // badly, which is what makes the output large.
    std::mt19937 random(7);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) in.set(x, y, random() & 0xFFFFFF);
    uint8_t* bytes = nullptr;
    int length = 0;
    ASSERT_TRUE(JpegCodec::encode(in.data(), in.format, in.stride, w, h, 100, bytes, length));
    // 65536 bytes, a third of the picture's 196608 raw bytes.
    EXPECT_GT(length, 4 * 16384);
    Netpbm back = djpeg(dir, take(bytes, length));
    ASSERT_EQ(w, back.width);
    ASSERT_EQ(h, back.height);
    long error = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const uint32_t p = in.at(x, y);
            const uint8_t* got = &back.rgb[(y * w + x) * 3];
            error += std::abs(got[0] - (int)(p >> 16 & 0xFF)) + std::abs(got[1] - (int)(p >> 8 & 0xFF)) +
                     std::abs(got[2] - (int)(p & 0xFF));
        }
    // The division is by the 196608 samples and rounds down, so any sum below 2359296 passes. Two
    // unrelated noise pictures would differ by about 85 on average, so output lost or repeated
    // while the buffer grows would push the mean far past 12.
    EXPECT_LT(error / (w * h * 3), 12) << "mean error per channel";
}

TEST(JpegCodec, EncodingRefusesSizesOutOfRange) {
    PixelBuffer in(format24(), 8, 8);
    struct Case {
        const char* name;
        bool pixels;
        int width, height;
    };
    // The buffer is just 8 x 8, so the oversized cases must be refused before a pixel is read.
    // Both sides are tried at one past the bound.
    const Case cases[] = {{"no pixels", false, 8, 8},
                          {"no width", true, 0, 8},
                          {"negative height", true, 8, -1},
                          {"wider than the bound", true, JpegCodec::MAX_ENCODE_SIDE + 1, 1},
                          {"taller than the bound", true, 1, JpegCodec::MAX_ENCODE_SIDE + 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both outputs start with junk, to show that a refusal resets them to null and 0 and that
        // a caller may then free the pointer without a check. The address is no heap block, so the
        // encoder must overwrite it and not free it.
        uint8_t* bytes = reinterpret_cast<uint8_t*>(&in);
        int length = 5;
        EXPECT_FALSE(JpegCodec::encode(c.pixels ? in.data() : nullptr, in.format, in.stride, c.width, c.height, 80,
                                       bytes, length));
        EXPECT_EQ(nullptr, bytes);
        EXPECT_EQ(0, length);
    }
}
