// Glyph rasteriser and bitmap text: coverage of hand-made supersampled glyphs, direction, the coverage-grid cache,
// clipping, substitutes, measuring, and text through DibGraphics and its font metrics.
#include "FontTestRuntime.h"

#include <random>
#include <string>
#include <vector>

#include "bitmapgraphics/DISystemFontRendererProvider.h"
#include "bitmapgraphics/DibFontMetrics.h"
#include "mawt/Color.h"
#include "mawt/Rectangle.h"

using namespace MDIG;

namespace {

class GlyphRasterTest : public FontTestRuntime {
protected:
    RenderTarget targetOf(DibImage* image)
    {
        return RenderTarget{image->pixels, image->bitsPerPixel(), image->bytesPerPixel(), image->stride, 0, 0,
                            image->getWidth(), image->getHeight()};
    }
    DIGlyphCache* cache()
    {
        DIGlyphCache* c = nullptr;
        renderer.attachGlyphCache(&c);
        caches.push_back(c);
        return c;
    }
    void TearDown() override
    {
        for (auto* c : caches)
            delete c;
        FontTestRuntime::TearDown();
    }
    DIBitmapFontRendererEntry renderer{nullptr, nullptr, 1};
    std::vector<DIGlyphCache*> caches;
    void SetUp() override
    {
        FontTestRuntime::SetUp();
        renderer.pool = context->glyphPool;
    }
};

// Each ink subpixel is spread over the four pixels around its position, so a pixel is fully covered where it
// and the subpixels reaching into it from the left and above are ink: inside an ink area, not at its first edge.
TEST_F(GlyphRasterTest, WholePixelsInsideInkGetFullCoverageAndCoverageIsConserved)
{
    for (int depth : {12, 16, 24}) {
        DibImage* image = makeImage(12, 12, depth);
        // s = 1: 6 by 6 ink subpixels, 3 by 3 device pixels of ink in all.
        DIGlyph* g = handMade(renderer, u'A', {"######", "######", "######", "######", "######", "######"}, 6, 0, 7);
        RenderTarget t = targetOf(image);
        uint32_t white = depth == 24 ? 0xFFFFFF : depth == 16 ? 0xFFFF : 0x0FFF;
        int advance = renderer.rasterize(cache(), &t, g, 3 << 16, 7 << 16, 0x10000, 0, white);
        EXPECT_EQ(advance, 7 << 15);
        // Top-left corner at (3, 7 - 3).
        for (int y : {5, 6})
            for (int x : {4, 5})
                EXPECT_EQ(raw(image, x, y), white) << depth << " " << x << "," << y;
        EXPECT_NE(raw(image, 3, 4), white);
        EXPECT_NE(raw(image, 3, 4), 0u);
        double total = 0;
        for (int y = 0; y < 12; y++)
            for (int x = 0; x < 12; x++)
                total += (image->getPixel(x, y) & 0xFF) / (depth == 24 ? 255.0 : depth == 16 ? 248.0 : 240.0);
        EXPECT_NEAR(total, 9.0, depth == 12 ? 0.6 : 0.35) << depth; // 12 bits blend in sixteenths
        EXPECT_EQ(raw(image, 2, 5), 0u);
        EXPECT_EQ(raw(image, 4, 3), 0u);
        delete image;
        renderer.clearChains();
    }
}

TEST_F(GlyphRasterTest, SpaceDrawsNothingAndAdvances)
{
    DibImage* image = makeImage(10, 10, 16);
    DIGlyph* space = handMade(renderer, u' ', {}, 0, 0, 7);
    RenderTarget t = targetOf(image);
    EXPECT_EQ(renderer.rasterize(cache(), &t, space, 2 << 16, 5 << 16, 0x10000, 0, 0xFFFF), 7 << 15);
    for (uint32_t v : snapshot(image))
        EXPECT_EQ(v, 0u);
    delete image;
}

TEST_F(GlyphRasterTest, WideGlyphsFromAFileMeasureAndDrawWithoutOverflow)
{
    // Fields at the ends of the file's 16 bits: in 16.16 (s = 1) each advance is about 2^30, so four of them pass
    // the int range. Bounds are summed in 64 bits and held at the int limits.
    handMade(renderer, u'W', {"##", "##"}, -32768, 32767, 32767);
    Rectangle bounds;
    renderer.measureString(u"WWWW", u'?', &bounds);
    EXPECT_EQ(bounds.x, 32767 << 15);
    EXPECT_EQ(bounds.width, INT32_MAX);
    EXPECT_EQ(bounds.y, 32768 << 15);
    EXPECT_EQ(bounds.height, 2 << 15);
    // Drawn through a graphics, the pen walks past the int range too.
    DibImage* image = makeImage(20, 20, 16);
    DibGraphics* g = graphicsOf(image);
    renderer.attachGlyphCache(&g->glyphCache);
    Color white(255, 255, 255, 0);
    renderer.drawString(g, u"WWWWWW", u'?', 5 << 16, 5 << 16, 0x10000, 0, &white);
    g->translate(30000, 0);
    renderer.drawChar(g, u'W', INT32_MAX - 5, 0, 0x10000, 0, &white);
    renderer.detachGlyphCache(g->glyphCache);
    delete g;
    delete image;
}

TEST_F(GlyphRasterTest, AnotherGlyphForTheSameCodeGetsItsOwnGrid)
{
    // A font read again (or a file naming a character twice) holds another, larger glyph for the same code; a
    // cache that drew the first one at the same place must not hand its grid to the second.
    DIGlyph* small = handMade(renderer, u'B', {"#."}, 6, 0, 2);
    DIGlyph* large = handMade(renderer, u'B', {"######", "######", "######", "######", "######", "######"}, 6, 0, 7);
    for (int depth : {12, 16, 24}) {
        DibImage* shared = makeImage(16, 16, depth);
        DibImage* fresh = makeImage(16, 16, depth);
        RenderTarget ts = targetOf(shared), tf = targetOf(fresh);
        DIGlyphCache* c = cache();
        renderer.rasterize(c, &ts, small, 3 << 16, 9 << 16, 0x10000, 0, 0xFFF);
        fillRaw(shared, 0);
        renderer.rasterize(c, &ts, large, 3 << 16, 9 << 16, 0x10000, 0, 0xFFF);
        renderer.rasterize(cache(), &tf, large, 3 << 16, 9 << 16, 0x10000, 0, 0xFFF);
        EXPECT_EQ(snapshot(shared), snapshot(fresh)) << depth;
        int inked = 0;
        for (uint32_t v : snapshot(fresh))
            inked += v != 0;
        EXPECT_GT(inked, 9) << depth;
        delete shared;
        delete fresh;
    }
}

TEST_F(GlyphRasterTest, UpsideDownTextLandsOnTheSamePixelsAsFromTheOtherEnd)
{
    DIGlyph* g = handMade(renderer, u'L', {"#...", "#...", "#...", "####"}, 4, 0, 4);
    DibImage* a = makeImage(20, 20, 24);
    DibImage* b = makeImage(20, 20, 24);
    RenderTarget ta = targetOf(a), tb = targetOf(b);
    // Drawn upright at (8, 10), and turned by 180 degrees with its pen at the glyph's opposite corner.
    renderer.rasterize(cache(), &ta, g, 8 << 16, 10 << 16, 0x10000, 0, 0xFFFFFF);
    renderer.rasterize(cache(), &tb, g, 10 << 16, 8 << 16, -0x10000, 0, 0xFFFFFF);
    // The turned glyph is the upright one turned by 180 degrees: compare within both ink boxes.
    auto box = [](DibImage* img, int& x0, int& y0, int& x1, int& y1) {
        x0 = y0 = 99;
        x1 = y1 = -1;
        for (int y = 0; y < 20; y++)
            for (int x = 0; x < 20; x++)
                if (raw(img, x, y)) {
                    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
                }
    };
    int ax0, ay0, ax1, ay1, bx0, by0, bx1, by1;
    box(a, ax0, ay0, ax1, ay1);
    box(b, bx0, by0, bx1, by1);
    ASSERT_GE(ax1, ax0);
    EXPECT_EQ(ax1 - ax0, bx1 - bx0);
    EXPECT_EQ(ay1 - ay0, by1 - by0);
    for (int j = 0; j <= by1 - by0; j++)
        for (int i = 0; i <= bx1 - bx0; i++)
            EXPECT_EQ(raw(b, bx0 + i, by0 + j), raw(a, ax1 - i, ay1 - j)) << i << "," << j;
    // It lies on the other side of the pen: left of and below the pen for a glyph above the baseline.
    EXPECT_LE(bx1, 10);
    EXPECT_GE(by0, 8);
    delete a;
    delete b;
}

// A coverage grid made for one format and drawn again in 16 bits, or drawn again at a whole-pixel offset, blends
// exactly as a grid made afresh for that draw, upright, turned and slanted, over a background of mixed pixels.
TEST_F(GlyphRasterTest, ACachedGridDrawsLikeAFreshOneInSixteenBits)
{
    DIGlyph* g = handMade(renderer, u'K', {"#..#", "#.#.", "##..", "#.#.", "#..#"}, 5, 0, 5);
    const struct {
        int dx, dy;
    } directions[] = {{0x10000, 0}, {-0x10000, 0}, {0xB505, 0xB505}, {-0x8000, 0xDDB4}};
    auto background = [](DibImage* image) {
        for (int y = 0; y < image->getHeight(); y++)
            for (int x = 0; x < image->getWidth(); x++)
                reinterpret_cast<uint16_t*>(image->pixels + (size_t)y * image->stride)[x] =
                    (uint16_t)(x * 0x0841 ^ y * 0x1863);
    };
    const int x = (12 << 16) + 0x5A3C, y = (11 << 16) + 0x2E91;
    for (const auto& d : directions) {
        DibImage* fresh = makeImage(24, 24, 16);
        DibImage* after24 = makeImage(24, 24, 16);
        DibImage* shifted = makeImage(24, 24, 16);
        DibImage* wide = makeImage(24, 24, 24);
        background(fresh);
        background(after24);
        background(shifted);
        RenderTarget tf = targetOf(fresh), ta = targetOf(after24), ts = targetOf(shifted), tw = targetOf(wide);
        renderer.rasterize(cache(), &tf, g, x, y, d.dx, d.dy, 0xF81F);
        DIGlyphCache* shared = cache();
        renderer.rasterize(shared, &tw, g, x, y, d.dx, d.dy, 0xFF00FF);
        renderer.rasterize(shared, &ta, g, x, y, d.dx, d.dy, 0xF81F);
        // Two pixels right and one down over the background moved alike.
        for (int j = 0; j < 24; j++)
            for (int i = 0; i < 24; i++)
                reinterpret_cast<uint16_t*>(shifted->pixels + (size_t)j * shifted->stride)[i] =
                    (uint16_t)((i - 2) * 0x0841 ^ (j - 1) * 0x1863);
        renderer.rasterize(shared, &ts, g, x + (2 << 16), y + (1 << 16), d.dx, d.dy, 0xF81F);
        int inked = 0;
        for (int j = 0; j < 24; j++)
            for (int i = 0; i < 24; i++) {
                EXPECT_EQ(raw(after24, i, j), raw(fresh, i, j)) << d.dx << "," << d.dy << " at " << i << "," << j;
                if (i >= 2 && j >= 1)
                    EXPECT_EQ(raw(shifted, i, j), raw(fresh, i - 2, j - 1)) << d.dx << "," << d.dy << " at " << i
                                                                            << "," << j;
                inked += raw(fresh, i, j) != (uint16_t)(i * 0x0841 ^ j * 0x1863);
            }
        EXPECT_GT(inked, 4) << d.dx << "," << d.dy;
        delete fresh;
        delete after24;
        delete shifted;
        delete wide;
    }
}

TEST_F(GlyphRasterTest, SixtyEighthPositionEmptiesTheCacheOnce)
{
    DIGlyph* g = handMade(renderer, u'x', {"##", "##"}, 2, 0, 2);
    DibImage* image = makeImage(40, 40, 16);
    RenderTarget t = targetOf(image);
    DIGlyphCache* c = cache();
    int resets = 0;
    int previous = 0;
    for (int i = 0; i < 68; i++) {
        renderer.rasterize(c, &t, g, (5 << 16) + i * 16, 10 << 16, 0x10000, 0, 0xFFFF);
        if (c->table->count < previous)
            resets++;
        previous = c->table->count;
    }
    EXPECT_EQ(resets, 1);
    // The same position again is a hit: nothing is counted.
    int before = c->table->count;
    renderer.rasterize(c, &t, g, (5 << 16) + 67 * 16, 10 << 16, 0x10000, 0, 0xFFFF);
    EXPECT_EQ(c->table->count, before);
    delete image;
}

// A cache decodes each glyph's ink once and keeps it while its grids are emptied, and empties it in turn after
// many glyphs: grids made in a long-used cache, for ink of several runs per row at any direction and sub-pixel
// place, blend exactly as those of a fresh cache.
TEST_F(GlyphRasterTest, GridsFromKeptInkMatchThoseOfAFreshCache)
{
    std::mt19937 rng(7);
    const int glyphCount = DIGlyphCache::MAX_RUNS + 44;
    std::vector<DIGlyph*> glyphs;
    for (int i = 0; i < glyphCount; i++) {
        std::vector<std::string> rows(9, std::string(11, '.'));
        for (std::string& row : rows)
            for (char& cell : row)
                cell = rng() % 3 ? '.' : '#';
        rows[i % 9] = std::string(11, '#');
        std::vector<const char*> text;
        for (const std::string& row : rows)
            text.push_back(row.c_str());
        glyphs.push_back(handMade(renderer, (MCHAR)(0x100 + i), text, 8, (int)(rng() % 3) - 1, 6));
    }
    DIGlyphCache* shared = cache();
    for (int pass = 0; pass < 2; pass++) {
        for (DIGlyph* g : glyphs) {
            const double angle = (rng() % 3600) * M_PI / 1800;
            const int dx = (int)std::lround(std::cos(angle) * 65536), dy = (int)std::lround(std::sin(angle) * 65536);
            const int x = (12 << 16) + (int)(rng() % 65536), y = (12 << 16) + (int)(rng() % 65536);
            DibImage* kept = makeImage(24, 24, 16);
            DibImage* fresh = makeImage(24, 24, 16);
            RenderTarget tk = targetOf(kept), tf = targetOf(fresh);
            renderer.rasterize(shared, &tk, g, x, y, dx, dy, 0xFFFF);
            renderer.rasterize(cache(), &tf, g, x, y, dx, dy, 0xFFFF);
            ASSERT_EQ(snapshot(kept), snapshot(fresh)) << "glyph " << g->code - 0x100 << " pass " << pass;
            delete kept;
            delete fresh;
        }
    }
}

TEST_F(GlyphRasterTest, RotatedGlyphsNeverWriteOutsideTheClip)
{
    std::mt19937 rng(21);
    DIGlyph* g = handMade(renderer, u'B', {"####....", "#..##...", "#...#...", "#####...", "#...##..", "#....#..", "######.."},
                          7, -1, 9);
    for (int depth : {12, 16, 24}) {
        for (int i = 0; i < 80; i++) {
            DibImage* image = makeImage(24, 24, depth);
            RenderTarget t = targetOf(image);
            t.clipLeft = 6, t.clipTop = 5, t.clipRight = 18, t.clipBottom = 17;
            double angle = (rng() % 3600) * M_PI / 1800;
            int dx = (int)std::lround(std::cos(angle) * 65536), dy = (int)std::lround(std::sin(angle) * 65536);
            int x = (int)(rng() % (30 << 16)) - (3 << 16), y = (int)(rng() % (30 << 16)) - (3 << 16);
            renderer.rasterize(cache(), &t, g, x, y, dx, dy, 0xFFFFFF);
            for (int py = 0; py < 24; py++) {
                for (int px = 0; px < 24; px++) {
                    if (px < 6 || px >= 18 || py < 5 || py >= 17) {
                        ASSERT_EQ(raw(image, px, py), 0u) << depth << " angle " << angle;
                    }
                }
            }
            delete image;
        }
    }
}

TEST_F(GlyphRasterTest, MeasureStringUsesSubstitutesAndAnEmptyStringHasNoSize)
{
    handMade(renderer, u'a', {"##", "##"}, 2, 1, 4);
    handMade(renderer, u'?', {"#", "#", "#"}, 3, 0, 2);
    Rectangle r;
    renderer.measureString(u"aa", u'?', &r);
    EXPECT_EQ(r.x, 1 << 15);
    EXPECT_EQ(r.width, 6 << 15); // from 1 to 4 + 1 + 2
    EXPECT_EQ(r.y, -(2 << 15));
    EXPECT_EQ(r.height, 2 << 15);
    renderer.measureString(u"aZ", u'?', &r); // Z has no glyph: '?'
    EXPECT_EQ(r.height, 3 << 15);
    renderer.measureString(u"", u'?', &r);
    EXPECT_EQ(r.x, 0x40000000);
    EXPECT_EQ(r.y, 0x40000000);
    EXPECT_EQ(r.width, 0);
    EXPECT_EQ(r.height, 0);
}

class BitmapTextTest : public FontTestRuntime {};

TEST_F(BitmapTextTest, GraphicsDrawsTextWithTheBitmapFontAtWholeAndFixedPositions)
{
    context->fontFactory->addProvider(new DISystemFontRendererProvider(context->glyphPool, 1));
    for (int depth : {12, 16, 24}) {
        DibImage* a = makeImage(120, 40, depth);
        DibImage* b = makeImage(120, 40, depth);
        DibGraphics* ga = graphicsOf(a);
        DibGraphics* gb = graphicsOf(b);
        Font f = font(u"Sans", 0, 14);
        for (DibGraphics* g : {ga, gb}) {
            g->setFont(f);
            g->setColor(Color(255, 255, 255, 0));
        }
        ga->drawString(String(u"Alex 42"), 3, 25);
        gb->drawStringFixed(String(u"Alex 42"), 3 << 16, 25 << 16, 0x10000, 0);
        EXPECT_EQ(snapshot(a), snapshot(b)) << depth;
        EXPECT_NE(ga->renderer, nullptr);
        int ink = 0;
        for (uint32_t v : snapshot(a))
            ink += v != 0;
        EXPECT_GT(ink, 40) << depth;
        // Clipped text changes nothing outside the clip.
        DibImage* c = makeImage(120, 40, depth);
        DibGraphics* gc = graphicsOf(c);
        gc->setFont(f);
        gc->setColor(Color(255, 255, 255, 0));
        gc->setClip(10, 12, 20, 8);
        gc->drawString(String(u"Alex 42"), 3, 25);
        for (int y = 0; y < 40; y++) {
            for (int x = 0; x < 120; x++) {
                if (x < 10 || x >= 30 || y < 12 || y >= 20) {
                    ASSERT_EQ(raw(c, x, y), 0u);
                }
            }
        }
        delete gc;
        delete c;
        delete ga;
        delete gb;
        delete a;
        delete b;
    }
}

// Whole-pixel positions and the translation become 16.16 on the way to the renderer: one 65536 pixels off the image
// must not come back into it, while a far position brought near by the translation is drawn where it lands. Fixed
// rows hand the same place to drawStringFixed.
TEST_F(BitmapTextTest, TextPlacedFarOffTheImageStaysOff)
{
    context->fontFactory->addProvider(new DISystemFontRendererProvider(context->glyphPool, 1));
    Font f = font(u"Sans", 0, 14);
    DibImage* reference = makeImage(120, 40, 16);
    DibGraphics* gr = graphicsOf(reference);
    gr->setFont(f);
    gr->setColor(Color(255, 255, 255, 0));
    gr->drawString(String(u"Alex 42"), 3, 25);
    struct Row {
        const char* name;
        int tx, ty, x, y;
        bool drawn;
        bool fixed;
    };
    const Row rows[] = {
        {"right", 0, 0, 3 + 65536, 25, false, false},
        {"above", 0, 0, 3, 25 - 131072, false, false},
        {"left by the translation", -65536, 0, 3, 25, false, false},
        {"brought back by the translation", -65536, 0, 3 + 65536, 25, true, false},
        {"far below, brought back", 0, -1000000, 3, 25 + 1000000, true, false},
        {"fixed, right by the translation", 65536, 0, 3, 25, false, true},
        {"fixed, above by the translation", 0, -131072, 3, 25, false, true},
        {"fixed, translation at the int limit", INT32_MAX, 0, 3, 25, false, true},
        {"fixed, brought back by the translation", -20000, 0, 20003, 25, true, true},
    };
    for (const Row& row : rows) {
        DibImage* image = makeImage(120, 40, 16);
        DibGraphics* g = graphicsOf(image);
        g->setFont(f);
        g->setColor(Color(255, 255, 255, 0));
        g->translate(row.tx, row.ty);
        if (row.fixed) {
            g->drawStringFixed(String(u"Alex 42"), row.x * 65536, row.y * 65536, 0x10000, 0);
            // A single character takes a path of its own.
            if (!row.drawn)
                g->drawStringFixed(String(u"A"), row.x * 65536, row.y * 65536, 0x10000, 0);
        } else {
            g->drawString(String(u"Alex 42"), row.x, row.y);
        }
        if (row.drawn) {
            EXPECT_EQ(snapshot(image), snapshot(reference)) << row.name;
        } else {
            for (uint32_t v : snapshot(image))
                ASSERT_EQ(v, 0u) << row.name;
        }
        delete g;
        delete image;
    }
    delete gr;
    delete reference;
}

TEST_F(BitmapTextTest, TextWithoutAnyGlyphDrawsNothing)
{
    DIBitmapFontRendererEntry* empty = new DIBitmapFontRendererEntry(context->glyphPool, nullptr, 1);
    context->fontFactory->setDefaultRenderer(empty);
    DibImage* image = makeImage(40, 20, 16);
    DibGraphics* g = graphicsOf(image);
    g->setColor(Color(255, 255, 255, 0));
    g->drawString(String(u"xyz"), 2, 15);
    for (uint32_t v : snapshot(image))
        EXPECT_EQ(v, 0u);
    delete g;
    delete image;
}

TEST_F(BitmapTextTest, FontMetricsOfTheBitmapFont)
{
    context->fontFactory->addProvider(new DISystemFontRendererProvider(context->glyphPool, 1));
    DibImage* image = makeImage(10, 10, 16);
    DibGraphics* g = graphicsOf(image);
    Font f = font(u"Sans", 0, 14);
    FontMetrics* m = g->getFontMetrics(f);
    ASSERT_NE(dynamic_cast<DibFontMetrics*>(m), nullptr);
    EXPECT_GT(m->getHeight(), 12);
    EXPECT_GT(m->getAscent(), 8);
    int widths[257];
    widths[256] = -12345;
    EXPECT_TRUE(m->getWidths(widths));
    EXPECT_EQ(widths[256], -12345);
    EXPECT_EQ(widths[(int)u'i'], m->charWidth(u'i'));
    EXPECT_GT(m->stringWidth(String(u"Hamburg")), m->stringWidth(String(u"Ham")));
    delete m;
    delete g;
    delete image;
}

}
