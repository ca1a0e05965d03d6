// Median-cut colour quantizer: axis choice, thresholds, box limits, sampling of large boxes.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "CodecFixtures.h"
#include "mawt/ColorBox.h"
#include "mawt/ColorSampler.h"
#include "mawt/GifCodec.h"

using namespace codec_test;

namespace {

struct Result {
    int count;
    std::vector<uint32_t> palette;
    std::vector<uint8_t> indices;
};

Result quantize(PixelBuffer& image, int x, int y, int w, int h) {
    Result r;
    r.palette.assign(256, 0xDEADBEEF);
    r.indices.assign((size_t)(w > 0 && h > 0 ? w * h : 1), 0xAB);
    r.count = GifCodec::quantize(image.data(), image.format, image.stride, image.width, image.height, x, y, w, h,
                                 r.indices.data(), r.palette.data());
    return r;
}

PixelBuffer row24(const std::vector<uint32_t>& colours) {
    PixelBuffer p(format24(), (int)colours.size(), 1);
    for (size_t i = 0; i < colours.size(); i++) p.set((int)i, 0, colours[i]);
    return p;
}

}  // namespace

TEST(ColorQuantizer, EmptyRegionReturnsZeroAndLeavesOutputs) {
    PixelBuffer image = row24({0x010203});
    for (auto wh : {std::make_pair(0, 1), std::make_pair(1, 0)}) {
        Result r = quantize(image, 0, 0, wh.first, wh.second);
        EXPECT_EQ(r.count, 0);
        EXPECT_EQ(r.palette[0], 0xDEADBEEF);
        EXPECT_EQ(r.indices[0], 0xAB);
    }
}

TEST(ColorQuantizer, SingleColourGivesOneEntry) {
    PixelBuffer one = row24({0x102030});
    Result r = quantize(one, 0, 0, 1, 1);
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(r.palette[0], 0x102030u);
    EXPECT_EQ(r.palette[1], 0xDEADBEEF);
    EXPECT_EQ(r.indices[0], 0);

    PixelBuffer flat(format16(), 40, 30);
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 40; x++) flat.set(x, y, 0x1234);
    r = quantize(flat, 0, 0, 40, 30);
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(r.palette[0], (uint32_t)format16().toRgb(0x1234));
    EXPECT_EQ(std::set<uint8_t>(r.indices.begin(), r.indices.end()), std::set<uint8_t>{0});
}

TEST(ColorQuantizer, CutsOnTheWidestChannelAtTheRoundedUpMean) {
    struct Case {
        const char* name;
        std::vector<uint32_t> colours;
        std::vector<uint32_t> palette;
        std::vector<uint8_t> indices;
    };
    Case cases[] = {
        {"red spread 1: threshold 11", {0x0A0000, 0x0B0000}, {0x0A0000, 0x0B0000}, {0, 1}},
        // Equal spreads in all channels: the cut is on blue, so the pixel with blue 0 comes first.
        {"equal spreads: blue", {0x000002, 0x020200}, {0x020200, 0x000002}, {1, 0}},
        // Red and green equal above blue: the cut is on green.
        {"red = green > blue: green", {0x000205, 0x020005}, {0x020005, 0x000205}, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PixelBuffer image = row24(c.colours);
        Result r = quantize(image, 0, 0, (int)c.colours.size(), 1);
        ASSERT_EQ(r.count, (int)c.palette.size());
        for (size_t i = 0; i < c.palette.size(); i++) EXPECT_EQ(r.palette[i], c.palette[i]) << i;
        EXPECT_EQ(r.indices, c.indices);
    }
}

TEST(ColorQuantizer, ManyColoursStopAtTwoHundredFiftySix) {
    // Regions in each accumulator width: up to 22017 pixels, up to 66051, and beyond.
    for (auto wh : {std::make_pair(40, 40), std::make_pair(200, 120), std::make_pair(300, 250)}) {
        SCOPED_TRACE(wh.first * wh.second);
        PixelBuffer image(format24(), wh.first, wh.second);
        for (int y = 0; y < wh.second; y++)
            for (int x = 0; x < wh.first; x++) image.set(x, y, (uint32_t)(x * 0x030000 + y * 0x000205));
        Result r = quantize(image, 0, 0, wh.first, wh.second);
        EXPECT_EQ(r.count, 256);
        for (uint8_t i : r.indices) ASSERT_LT(i, 256);
    }
}

TEST(ColorQuantizer, FewColoursComeOutExactInEveryWidth) {
    // Fewer than 256 distinct colours: cutting ends when no box has spread left, so every pixel keeps its colour.
    for (auto wh : {std::make_pair(30, 20), std::make_pair(200, 120), std::make_pair(300, 250)}) {
        SCOPED_TRACE(wh.first * wh.second);
        PixelBuffer image(format16(), wh.first, wh.second);
        for (int y = 0; y < wh.second; y++)
            for (int x = 0; x < wh.first; x++) image.set(x, y, (uint32_t)((x * 7 + y * 3) % 50) * 0x0421);
        Result r = quantize(image, 2, 1, wh.first - 2, wh.second - 1);
        ASSERT_LE(r.count, 50);
        int w = wh.first - 2;
        for (size_t i = 0; i < r.indices.size(); i++) {
            uint32_t source = format16().toRgb(image.at(2 + (int)i % w, 1 + (int)i / w));
            ASSERT_EQ(r.palette[r.indices[i]], source) << i;
        }
    }
}

TEST(ColorQuantizer, OnlyBoxesOfFiveHundredTwelveOrMoreAreSampled) {
    struct Case {
        int pixels;
        bool sampled;
    };
    for (Case c : {Case{511, false}, Case{512, true}}) {
        SCOPED_TRACE(c.pixels);
        PixelBuffer image(format24(), c.pixels, 1);
        for (int x = 0; x < c.pixels; x++) image.set(x, 0, x % 2 ? 0x808080 : 0x000000);
        uint32_t before = ColorSampler::state.load();
        Result r = quantize(image, 0, 0, c.pixels, 1);
        EXPECT_EQ(r.count, 2);
        uint32_t expected = before;
        for (int i = 0; i < (c.sampled ? 128 : 0); i++) ColorSampler::draw(expected, 1);
        EXPECT_EQ(ColorSampler::state.load(), expected);
    }
}

TEST(ColorQuantizer, SampledBoxWithoutSpreadIsMeasuredExactly) {
    // 1000 pixels of one colour and a single odd one: the sample almost surely misses it, and the exact measure
    // still finds the spread and cuts.
    PixelBuffer image(format24(), 1000, 1);
    for (int x = 0; x < 1000; x++) image.set(x, 0, x == 999 ? 0xFFFFFF : 0x000000);
    ColorSampler::state.store(0);
    Result r = quantize(image, 0, 0, 1000, 1);
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(r.indices[999], 1);
}

TEST(ColorQuantizer, DrawsStayInsideTheBox) {
    uint32_t state = 0;
    EXPECT_EQ(ColorSampler::draw(state, 1000), 0u);  // the first draw after state 0 picks the first entry
    EXPECT_EQ(state, 1u);
    for (uint32_t n : {512u, 513u, 22018u, 65535u, 65536u, 70001u, 16843010u}) {
        for (int i = 0; i < 2000; i++) ASSERT_LT(ColorSampler::draw(state, n), n);
    }
}

TEST(ColorQuantizer, SplitKeepsTheLowPartAndMovesTheRest) {
    ColorEntry entries[4] = {{0, 0x300000}, {1, 0x100000}, {2, 0x400000}, {3, 0x200000}};
    ColorBox<uint32_t, uint32_t, uint32_t> box{}, rest{};
    box.entries = entries;
    box.count = 4;
    box.sumRed = 0x30 + 0x10 + 0x40 + 0x20;
    box.setMeans();
    box.split<uint32_t>(&rest, 0x28u << 16, 0xFF0000);
    EXPECT_EQ(box.count, 2u);
    EXPECT_EQ(box.meanRed, 0x18u);
    EXPECT_EQ(rest.count, 2u);
    EXPECT_EQ(rest.meanRed, 0x38u);
    EXPECT_EQ(rest.entries, entries + 2);
    EXPECT_EQ(box.measureSpread<uint64_t>(), 2u * 8 * 8);
}

// A second implementation of the same algorithm, in Python (tests/data/mawt/quantizer_reference.py), gives the
// palette and a hash of the indices for pictures measured exactly, sampled from state 0, and large enough for the
// wider accumulators.
TEST(ColorQuantizer, MatchesTheReferenceImplementation) {
    struct Case {
        const char* name;
        int w, h;
        uint32_t (*colour)(int, int);
    };
    Case cases[] = {
        {"exact", 20, 20,
         [](int x, int y) { return (uint32_t)(((x * 13) % 256) << 16 | ((y * 11) % 256) << 8 | ((x * y * 7) % 256)); }},
        {"sampled", 40, 30,
         [](int x, int y) { return (uint32_t)((x / 5) * 30 << 16 | (y / 6) * 40 << 8 | ((x + y) % 7) * 30); }},
        {"wide_key", 160, 150,
         [](int x, int y) { return (uint32_t)((x * 3 % 256) << 16 | (y * 5 % 256) << 8 | ((x ^ y) % 256)); }},
        {"wide_spread", 270, 250,
         [](int x, int y) { return (uint32_t)((x % 256) << 16 | (y % 256) << 8 | ((x * y) % 251)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> text = readFixture(std::string("quantizer_") + c.name + ".ref");
        std::istringstream in(std::string(text.begin(), text.end()));
        int count = 0;
        uint32_t hash = 0;
        in >> count;
        std::vector<uint32_t> palette(count);
        for (uint32_t& p : palette) in >> std::hex >> p;
        in >> std::hex >> hash;
        ASSERT_TRUE(in) << "reference file unreadable";

        PixelBuffer image(format24(), c.w, c.h);
        for (int y = 0; y < c.h; y++)
            for (int x = 0; x < c.w; x++) image.set(x, y, c.colour(x, y));
        ColorSampler::state.store(0);
        Result r = quantize(image, 0, 0, c.w, c.h);
        ASSERT_EQ(r.count, count);
        for (int i = 0; i < count; i++) ASSERT_EQ(r.palette[i], palette[i]) << "entry " << i;
        uint32_t fnv = 0x811C9DC5;
        for (uint8_t i : r.indices) fnv = (fnv ^ i) * 0x01000193;
        EXPECT_EQ(fnv, hash);
    }
}
