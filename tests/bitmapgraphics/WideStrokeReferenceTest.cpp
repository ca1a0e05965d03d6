// Seeded wide anti-aliased strokes compared pixel for pixel with the output kept in
// tests/data/bitmapgraphics/wide_strokes.bin.gz, so that work on the wide pen's speed cannot move a single pixel.
// OSTREL_WRITE_WIDE_STROKES=<file> writes the frames to that file instead of comparing (make_wide_strokes.sh).
#include "BitmapTestRuntime.h"

#include <zlib.h>

#include <cstdlib>
#include <random>
#include <sstream>

#include "mawt/Color.h"

namespace {

// One frame: a surface format, and how the strokes meet its edges.
struct Frame {
    const char* name;
    int depth;
    enum Setup { WHOLE, INNER_CLIP, SHIFTED_CLIP, MAP_PIECES } setup;
};

const Frame kFrames[] = {
    {"16-bit whole surface", 16, Frame::WHOLE},
    {"16-bit inner clip", 16, Frame::INNER_CLIP},
    {"16-bit shifted and clipped", 16, Frame::SHIFTED_CLIP},
    {"16-bit casing and body pieces", 16, Frame::MAP_PIECES},
    {"24-bit whole surface", 24, Frame::WHOLE},
    {"24-bit casing and body pieces", 24, Frame::MAP_PIECES},
    {"12-bit inner clip", 12, Frame::INNER_CLIP},
    {"12-bit casing and body pieces", 12, Frame::MAP_PIECES},
};

const int kW = 160, kH = 120;
// The widths of the smooth pen's branches: the square tip of 2, the tipless 3, the short formula below 41, the
// square root from 41.
const int kWidths[] = {64, 41, 40, 17, 12, 9, 7, 6, 5, 4, 3, 2};

int bytesOf(int depth) { return depth == 24 ? 3 : 2; }

class WideStrokeReferenceTest : public BitmapTestRuntime {
protected:
    // The frame's pixels, little-endian, 2 bytes a pixel (3 for 24 bits), row by row.
    std::string draw(const Frame& f, uint32_t seed)
    {
        DibImage* image = makeImage(kW, kH, f.depth);
        DibGraphics* g = graphicsOf(image);
        // A background of tiles in many colours, so that the blended rims show any change of weight.
        uint32_t mask = f.depth == 24 ? 0xFFFFFF : f.depth == 16 ? 0xFFFF : 0x0FFF;
        for (int y = 0; y < kH; y++)
            for (int x = 0; x < kW; x++)
                setRaw(image, x, y, (uint32_t)((x / 8) * 0x2F1D0B + (y / 8) * 0x0B1D2F) & mask);
        g->setAntiAliasing(true);
        std::mt19937 rng(seed);
        auto pick = [&](int lo, int hi) { return lo + (int)(rng() % (uint32_t)(hi - lo + 1)); };
        // Draws are made one statement at a time, the last argument of a call first: the order in which the kept
        // frames were taken, whatever order a compiler gives a call's arguments.
        auto colour = [&] {
            int blue = (int)(rng() & 255), green = (int)(rng() & 255), red = (int)(rng() & 255);
            return Color(red, green, blue, 0);
        };
        if (f.setup == Frame::INNER_CLIP)
            g->setClip(7, 5, kW - 19, kH - 13);
        if (f.setup == Frame::SHIFTED_CLIP) {
            g->translate(-23, 17);
            g->setClip(-10, -9, kW - 4, kH - 30);
        }
        if (f.setup == Frame::MAP_PIECES) {
            // Streets as the map draws them: short pieces, the casing two wider under the body, over the edges.
            for (int street = 0; street < 40; street++) {
                int n = pick(2, 12);
                std::vector<int> xs{pick(-20, kW + 20)}, ys{pick(-20, kH + 20)};
                for (int k = 1; k < n; k++) {
                    xs.push_back(xs.back() + pick(-9, 9));
                    ys.push_back(ys.back() + pick(-9, 9));
                }
                int body = pick(1, 6);
                Color casing = colour(), inner = colour();
                g->setColor(casing);
                g->setStroke(body + 2, nullptr, 1);
                g->drawPolyline(xs.data(), ys.data(), n);
                if (body >= 2) {
                    g->setColor(inner);
                    g->setStroke(body, nullptr, 1);
                    g->drawPolyline(xs.data(), ys.data(), n);
                }
            }
        } else {
            // The widest first, so that the narrower ones drawn over them stay seen.
            for (int width : kWidths) {
                g->setStroke(width, nullptr, 1);
                // Random ends reaching past every edge, then for the narrower pens the exact axes, diagonals and
                // a dot.
                for (int i = 0; i < (width >= 40 ? 2 : 6); i++) {
                    g->setColor(colour());
                    int y1 = pick(-40, kH + 40), x1 = pick(-40, kW + 40);
                    int y0 = pick(-40, kH + 40), x0 = pick(-40, kW + 40);
                    g->drawLine(x0, y0, x1, y1);
                }
                if (width >= 40)
                    continue;
                int x = pick(0, kW), y = pick(0, kH), d = pick(1, 50);
                const int ends[][2] = {{d, 0}, {0, d}, {d, d}, {d, -d}, {-d, 1}, {1, -d}, {0, 0}, {-3, -40}};
                for (const auto& e : ends) {
                    g->setColor(colour());
                    g->drawLine(x, y, x + e[0], y + e[1]);
                }
            }
        }
        std::string out;
        for (int y = 0; y < kH; y++)
            for (int x = 0; x < kW; x++) {
                uint32_t v = raw(image, x, y);
                for (int b = 0; b < bytesOf(f.depth); b++)
                    out.push_back((char)(v >> (8 * b)));
            }
        delete g;
        delete image;
        return out;
    }

    std::string drawAll()
    {
        std::string all;
        uint32_t seed = 4011;
        for (const Frame& f : kFrames)
            all += draw(f, seed++);
        return all;
    }
};

TEST_F(WideStrokeReferenceTest, EveryFrameMatchesTheKeptPixels)
{
    std::string drawn = drawAll();
    if (const char* target = std::getenv("OSTREL_WRITE_WIDE_STROKES")) {
        gzFile out = gzopen(target, "wb9");
        ASSERT_NE(out, nullptr) << target;
        EXPECT_EQ(gzwrite(out, drawn.data(), (unsigned)drawn.size()), (int)drawn.size());
        EXPECT_EQ(gzclose(out), Z_OK);
        GTEST_SKIP() << "wrote " << target;
    }
    std::string path = std::string(OSTREL_TEST_DATA_DIR) + "/bitmapgraphics/wide_strokes.bin.gz";
    gzFile in = gzopen(path.c_str(), "rb");
    ASSERT_NE(in, nullptr) << path;
    std::string kept(drawn.size() + 1, '\0');
    int got = gzread(in, kept.data(), (unsigned)kept.size());
    gzclose(in);
    ASSERT_EQ(got, (int)drawn.size()) << "the kept frames differ in size";
    kept.resize(drawn.size());
    size_t at = 0;
    for (const Frame& f : kFrames) {
        int bytes = bytesOf(f.depth), moved = 0;
        std::ostringstream first;
        for (int i = 0; i < kW * kH; i++, at += bytes) {
            if (drawn.compare(at, bytes, kept, at, bytes) == 0)
                continue;
            if (moved++ == 0)
                first << " first at " << i % kW << "," << i / kW;
        }
        EXPECT_EQ(moved, 0) << f.name << ": pixels moved," << first.str();
    }
}

}
