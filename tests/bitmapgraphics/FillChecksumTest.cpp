// The pixels of thousands of seeded random polygons, wide lines and streets of axis pieces, hashed: the values the
// fills and pens give as checked against their references, so that a change made for speed cannot move a single
// pixel unnoticed.
#include "BitmapTestRuntime.h"

#include <random>

#include "mawt/Color.h"

namespace {

// The seeded draws below are made one statement at a time, the last argument of a call first: the order in which
// the kept checksums were taken, whatever order a compiler gives a call's arguments.
Color randomColour(std::mt19937& rng)
{
    int blue = (int)(rng() & 255), green = (int)(rng() & 255), red = (int)(rng() & 255);
    return Color(red, green, blue, 0);
}

// FNV-1a over the raw pixel words.
uint64_t hashPixels(const std::vector<uint32_t>& pixels, uint64_t h)
{
    for (uint32_t v : pixels) {
        for (int b = 0; b < 4; b++) {
            h ^= (v >> (8 * b)) & 0xFF;
            h *= 0x100000001B3ull;
        }
    }
    return h;
}

class FillChecksumTest : public BitmapTestRuntime {
protected:
    static uint64_t drawAll(bool lines);
    static uint64_t drawAxisPieces(uint32_t seed, int bodies, bool twoColours);
};

uint64_t FillChecksumTest::drawAll(bool lines)
{
    std::mt19937 rng(lines ? 515 : 2718);
    uint64_t h = 0xCBF29CE484222325ull;
    for (int depth : {12, 16, 24}) {
        for (int size : {8, 33, 64, 130}) {
            for (bool aa : {false, true}) {
                DibImage* image = static_cast<DibImage*>(Image::createImage(size, size + 3, depth));
                DibGraphics* g = static_cast<DibGraphics*>(image->getGraphics(nullptr));
                g->setAntiAliasing(aa);
                for (int i = 0; i < 750; i++) {
                    if (i % 50 == 0) {
                        int clipH = size - (int)(rng() % 9), clipW = size - (int)(rng() % 9);
                        int clipY = (int)(rng() % 5), clipX = (int)(rng() % 5);
                        g->setClip(clipX, clipY, clipW, clipH);
                        int dy = (int)(rng() % 7) - 3, dx = (int)(rng() % 7) - 3;
                        g->translate(dx, dy);
                    }
                    g->setColor(randomColour(rng));
                    int n = lines ? 2 + (int)(rng() % 3) : 3 + (int)(rng() % 43);
                    std::vector<int> xs, ys;
                    for (int k = 0; k < n; k++) {
                        xs.push_back((int)(rng() % (unsigned)(size + 40)) - 20);
                        ys.push_back((int)(rng() % (unsigned)(size + 40)) - 20);
                    }
                    if (lines) {
                        g->setStroke(1 + (int)(rng() % 9), nullptr, 1);
                        g->drawPolyline(xs.data(), ys.data(), n);
                    } else {
                        g->fillPolygon(xs.data(), ys.data(), n, false);
                    }
                    if (i % 25 == 24)
                        h = hashPixels(snapshot(image), h);
                }
                delete g;
                delete image;
            }
        }
    }
    return h;
}

// Streets of short pieces along the axes, as a city grid gives them: casings with their narrower bodies over them,
// lone dots, pieces shorter than the caps, and streets running over the clip's edges. Bodies from 2 to bodies + 1
// pixels wide; with twoColours every casing and body takes one of two colours, so caps and span ends often fall on
// the pen's own colour where pieces join or overlap.
uint64_t FillChecksumTest::drawAxisPieces(uint32_t seed, int bodies, bool twoColours)
{
    std::mt19937 rng(seed);
    const Color pair[2] = {Color(200, 120, 40, 0), Color(30, 90, 220, 0)};
    uint64_t h = 0xCBF29CE484222325ull;
    for (int depth : {12, 16, 24}) {
        DibImage* image = static_cast<DibImage*>(Image::createImage(96, 80, depth));
        DibGraphics* g = static_cast<DibGraphics*>(image->getGraphics(nullptr));
        g->setAntiAliasing(true);
        for (int i = 0; i < 600; i++) {
            if (i % 40 == 0) {
                int clipH = 80 - (int)(rng() % 17), clipW = 96 - (int)(rng() % 17);
                int clipY = (int)(rng() % 9), clipX = (int)(rng() % 9);
                g->setClip(clipX, clipY, clipW, clipH);
            }
            bool across = rng() & 1;
            int n = 2 + (int)(rng() % 9), at = (int)(rng() % 120) - 12, from = (int)(rng() % 120) - 12;
            std::vector<int> along{from};
            for (int k = 1; k < n; k++) {
                int step = (int)(rng() % 13);
                along.push_back(along.back() + (rng() % 5 == 0 ? -step : step));
            }
            std::vector<int> fixed((size_t)n, at);
            const int* xs = across ? along.data() : fixed.data();
            const int* ys = across ? fixed.data() : along.data();
            int body = 2 + (int)(rng() % (unsigned)bodies);
            auto colour = [&] { return twoColours ? pair[rng() & 1] : randomColour(rng); };
            g->setColor(colour());
            g->setStroke(body + 2, nullptr, 1);
            g->drawPolyline(xs, ys, n);
            g->setColor(colour());
            g->setStroke(body, nullptr, 1);
            g->drawPolyline(xs, ys, n);
            if (i % 20 == 19)
                h = hashPixels(snapshot(image), h);
        }
        delete g;
        delete image;
    }
    return h;
}

TEST_F(FillChecksumTest, RandomPolygonsKeepTheirPixels)
{
    EXPECT_EQ(drawAll(false), 10318413507219524512ull);
}

TEST_F(FillChecksumTest, RandomWideLinesKeepTheirPixels)
{
    EXPECT_EQ(drawAll(true), 5945439326551346351ull);
}

TEST_F(FillChecksumTest, AxisPiecesKeepTheirPixels)
{
    EXPECT_EQ(drawAxisPieces(3141, 19, false), 6108595742080509054ull);
}

TEST_F(FillChecksumTest, NarrowAxisPiecesOverTheirOwnColoursKeepTheirPixels)
{
    EXPECT_EQ(drawAxisPieces(2024, 7, true), 18185055749999405514ull);
}

}
