// DibGraphics: pen and fill caching, the deferred clear, the runtime flag that skips polylines, polylines in runs,
// closed outlines, clearPixel, and the image blit with its colour key, opacity and clipping in 12, 16 and 24 bits.
#include "BitmapTestRuntime.h"

#include <random>

#include "bitmapgraphics/DibPen.h"
#include "mawt/Color.h"

namespace {

class DibGraphicsTest : public BitmapTestRuntime {};

// The pen must stay the same object through a colour change and a width change. Each check follows
// another drawLine, so it holds whether the pen is updated by the setter or only when drawing.
TEST_F(DibGraphicsTest, SetColorRecoloursTheCachedPenAndSetStrokeResizesIt)
{
    DibImage* image = makeImage(20, 20, 16);
    DibGraphics* g = graphicsOf(image);
    g->setStroke(5, nullptr, 1);
    g->setColor(Color(255, 0, 0, 0));
    g->drawLine(2, 10, 15, 10);
    DibPen* pen = g->currentPen;
    ASSERT_NE(pen, nullptr);
    g->setColor(Color(0, 0, 255, 0));
    g->drawLine(2, 10, 15, 10);
    EXPECT_EQ(g->currentPen, pen);
    // In 16 bits red, green and blue take 5, 6 and 5 bits, so full blue is the low five bits,
    // 0x001F.
    EXPECT_EQ(pen->pixel16, 0x001F);
    g->setStroke(9, nullptr, 1);
    g->drawLine(2, 10, 15, 10);
    EXPECT_EQ(g->currentPen, pen);
    EXPECT_EQ(pen->width, 9);
    delete g;
    delete image;
}

TEST_F(DibGraphicsTest, DeferredClearHappensAtTheNextDrawingInTheRememberedColour)
{
    DibImage* image = makeImage(10, 10, 24);
    DibGraphics* g = graphicsOf(image);
    g->setDeferredFill(true);
    g->setColor(Color(0, 255, 0, 0));
    g->fillRect(0, 0, 10, 10);
    // The fill covers the whole image but is only remembered so far, so the pixel still has its
    // initial 0.
    EXPECT_EQ(raw(image, 5, 5), 0u);
    EXPECT_TRUE(g->fillPending);
    // The colour changes while the fill waits. The clear must still come out green and the line
    // red, which shows that the fill keeps its own colour.
    g->setColor(Color(255, 0, 0, 0));
    g->drawLine(0, 0, 3, 0);
    EXPECT_EQ(raw(image, 5, 5), 0x00FF00u);
    EXPECT_EQ(raw(image, 1, 0), 0xFF0000u);
    // The next fill gets the fill colour back.
    g->fillRect(6, 6, 2, 2);
    EXPECT_EQ(raw(image, 6, 6), 0xFF0000u);
    delete g;
    delete image;
}

TEST_F(DibGraphicsTest, DeferredClearUnderATranslationNearTheIntLimitsFillsExactlyTheClip)
{
    // In x the rectangle's right edge, INT32_MAX - 100 + 200, does not fit an int before the
    // translation is added, though the device edge is only 99. The edges therefore cannot be
    // summed in plain int arithmetic.
    for (int depth : {12, 16, 24}) {
        DibImage* image = makeImage(30, 20, depth);
        DibGraphics* g = graphicsOf(image);
        g->setClip(4, 6, 20, 10);
        g->setTranslation(INT32_MIN, INT32_MAX);
        g->setDeferredFill(true);
        // White is non-zero in all three depths, so a pixel that is not 0 has been painted.
        g->setColor(Color(255, 255, 255, 0));
        g->fillRect(INT32_MAX - 100, INT32_MIN, 200, 100); // device (-101, -1) to (99, 99): the whole clip
        EXPECT_TRUE(g->fillPending);
        // The next drawing (here a point far off the image) paints the waiting fill first.
        g->drawLine(0, 0, 1, 0);
        EXPECT_FALSE(g->fillPending);
        // The comparison works both ways: pixels in columns 4 to 23 and rows 6 to 15 must be
        // painted, and all others must still be 0.
        for (int y = 0; y < 20; y++)
            for (int x = 0; x < 30; x++)
                EXPECT_EQ(raw(image, x, y) != 0, x >= 4 && x < 24 && y >= 6 && y < 16) << depth << " " << x << "," << y;
        delete g;
        delete image;
    }
}

TEST_F(DibGraphicsTest, PolylineOfOnePointOrUnderTheRuntimeFlagDrawsNothing)
{
    DibImage* image = makeImage(10, 10, 16);
    DibGraphics* g = graphicsOf(image);
    g->setColor(Color(255, 255, 255, 0));
    int xs[] = {1, 8}, ys[] = {1, 8};
    g->drawPolyline(xs, ys, 1);
    // The flag belongs to System, not to this graphics, so it is switched off again after each
    // use.
    System::setFlag(4, true);
    g->drawPolyline(xs, ys, 2);
    System::setFlag(4, false);
    g->setStroke(1, nullptr, 2); // dashed: through the platform, but still skipped
    System::setFlag(4, true);
    g->drawPolyline(xs, ys, 2);
    System::setFlag(4, false);
    for (uint32_t v : snapshot(image))
        EXPECT_EQ(v, 0u);
    delete g;
    delete image;
}

TEST_F(DibGraphicsTest, PolylinesInRunsDrawWhatEachPolylineDrawsInTurn)
{
    // Pens of every kind the runs reach: aliased, thin and wide anti-aliased (odd and even widths), dashed.
    struct Stroke {
        int width, style;
        bool smooth;
    } strokes[] = {{1, 1, false}, {3, 1, false}, {1, 1, true}, {3, 1, true}, {4, 1, true}, {7, 1, true},
                   {9, 1, true}, {2, 2, false}};
    std::mt19937 rng(23);
    for (int depth : {12, 16, 24}) {
        for (const Stroke& st : strokes) {
            // Short pieces along both axes meeting end to end and crossing, sloped ones, some reaching past the
            // image, runs of one point and none, and counts marked negative.
            std::vector<int> runs;
            // Each run is stored as its count, then all x values, then all y values. A negative
            // count has the same size as its positive one, so a reader must take the magnitude
            // before stepping on.
            for (int line = 0; line < 40; line++) {
                // Every seventh line gets no point or one, which must draw nothing and yet be
                // stepped over correctly; the others get two to five points.
                int n = line % 7 == 3 ? (int)(rng() % 2) : 2 + (int)(rng() % 4);
                runs.push_back(line % 3 == 1 ? -n : n);
                std::vector<int> xs(n), ys(n);
                int x = (int)(rng() % 70) - 5, y = (int)(rng() % 50) - 5;
                for (int i = 0; i < n; i++) {
                    xs[i] = x;
                    ys[i] = y;
                    // Kinds 0 to 3 move right, left, down and up by 2 to 9 pixels. Kind 4 slopes,
                    // moving half a step across and a full step down.
                    int step = 2 + (int)(rng() % 8), kind = (int)(rng() % 5);
                    x += kind == 0 ? step : kind == 1 ? -step : kind == 4 ? step / 2 : 0;
                    y += kind == 2 ? step : kind == 3 ? -step : kind == 4 ? step : 0;
                }
                runs.insert(runs.end(), xs.begin(), xs.end());
                runs.insert(runs.end(), ys.begin(), ys.end());
            }
            // images[0] holds the polylines drawn one call at a time and serves as the reference
            // for images[1], drawn in a single call.
            std::vector<uint32_t> images[2];
            for (int batched = 0; batched < 2; batched++) {
                DibImage* image = makeImage(64, 48, depth);
                // Smooth edges mix with what lies beneath, so the ground is not 0: a pixel blended
                // twice or in another order can then show up as a difference.
                fillRaw(image, depth == 24 ? 0x405060 : 0x0456);
                DibGraphics* g = graphicsOf(image);
                g->translate(1, -2);
                g->setAntiAliasing(st.smooth);
                g->setStroke(st.width, nullptr, st.style);
                g->setColor(Color(240, 200, 40, 0));
                if (batched) {
                    g->drawPolylines(runs.data(), runs.size());
                } else {
                    for (size_t i = 0; i < runs.size();) {
                        int n = runs[i] < 0 ? -runs[i] : runs[i];
                        g->drawPolyline(&runs[i + 1], &runs[i + 1 + n], n);
                        // A run takes 1 + 2n numbers: with three points that is 7, the count,
                        // three x and three y.
                        i += 1 + 2 * (size_t)n;
                    }
                }
                images[batched] = snapshot(image);
                delete g;
                delete image;
            }
            EXPECT_EQ(images[1], images[0]) << depth << " bits, width " << st.width << " style " << st.style
                                            << (st.smooth ? " smooth" : "");
        }
    }
}

TEST_F(DibGraphicsTest, PolylinesWithoutALineLeaveTheDeferredClearWaiting)
{
    DibImage* image = makeImage(10, 10, 16);
    DibGraphics* g = graphicsOf(image);
    g->setDeferredFill(true);
    g->setColor(Color(0, 255, 0, 0));
    g->fillRect(0, 0, 10, 10);
    g->setAntiAliasing(true);
    g->setStroke(5, nullptr, 1);
    // Three runs: no points, the point (4, 4), and the point (6, 6) under a negative count. None
    // has a segment, so nothing may trigger the waiting fill.
    int none[] = {0, 1, 4, 4, -1, 6, 6};
    g->drawPolylines(none, 7);
    EXPECT_TRUE(g->fillPending);
    EXPECT_EQ(raw(image, 5, 5), 0u);
    // A single point, then a line from (2, 5) to (8, 5). The second run has a segment, so the fill
    // must be painted first.
    int one[] = {1, 4, 4, 2, 2, 8, 5, 5};
    g->drawPolylines(one, 8);
    EXPECT_FALSE(g->fillPending);
    // The corner lies well away from the five-pixel line on row 5, so its full green can only come
    // from the fill.
    EXPECT_EQ(raw(image, 0, 9), 0x07E0u);
    // Under the flag even a run with a segment is skipped, and a skipped drawing must leave the
    // new fill waiting too.
    System::setFlag(4, true);
    g->fillRect(0, 0, 10, 10);
    g->drawPolylines(one, 8);
    System::setFlag(4, false);
    EXPECT_TRUE(g->fillPending);
    delete g;
    delete image;
}

TEST_F(DibGraphicsTest, FilledPolygonWithOutlineClosesItsLastSide)
{
    DibImage* image = makeImage(30, 30, 24);
    DibGraphics* g = graphicsOf(image);
    g->setColor(Color(0, 0, 255, 0));
    Color red(255, 0, 0, 0);
    // The first corner is not repeated at the end, so the fourth side appears only if the outline
    // is closed for the caller.
    int xs[] = {5, 25, 25, 5}, ys[] = {5, 5, 25, 25};
    g->setStroke(1, &red, 1);
    g->fillPolygon(xs, ys, 4, true);
    EXPECT_EQ(raw(image, 15, 15), 0xFFu);
    EXPECT_EQ(raw(image, 5, 15), 0xFF0000u); // the closing side from (5, 25) back to (5, 5)
    EXPECT_EQ(raw(image, 15, 5), 0xFF0000u);
    delete g;
    delete image;
}

TEST_F(DibGraphicsTest, ClearPixelOnlyInsideTheClip)
{
    DibImage* image = makeImage(10, 10, 16);
    fillRaw(image, 0x1234);
    DibGraphics* g = graphicsOf(image);
    // The clip covers 2 to 5 on both axes, so (6, 6) is the first pixel past its far corner and
    // (1, 1) the last before its near one.
    g->setClip(2, 2, 4, 4);
    g->clearPixel(1, 1);
    g->clearPixel(3, 3);
    g->clearPixel(6, 6);
    EXPECT_EQ(raw(image, 1, 1), 0x1234u);
    EXPECT_EQ(raw(image, 3, 3), 0u);
    EXPECT_EQ(raw(image, 6, 6), 0x1234u);
    delete g;
    delete image;
}

TEST_F(DibGraphicsTest, TakeBufferMovesPensToTheNewGraphics)
{
    DibImage* image = makeImage(10, 10, 16);
    DibGraphics* first = graphicsOf(image);
    first->setStroke(4, nullptr, 1);
    first->setColor(Color(255, 255, 255, 0));
    first->drawLine(1, 1, 8, 8);
    DibPen* disc = first->getPen(4, 1, false);
    // The first graphics is given up here: from now on only the second is used and deleted.
    DibGraphics* second = static_cast<DibGraphics*>(image->getGraphics(first));
    EXPECT_EQ(second->getPen(4, 1, false), disc);
    // The pen points back at its graphics, so moving it must also redirect that pointer, or it
    // would still refer to the one given up.
    EXPECT_EQ(disc->graphics, second);
    delete second;
    delete image;
}

// The blit reference: per pixel, cut to source and clip, keyed pixels skipped, channels blended.
uint32_t blendReference(int depth, uint32_t s, uint32_t d, int alpha)
{
    // Full opacity needs its own case: in 24 bits the weight below would be 255 of 256, turning a
    // source of 255 over 0 into 254.
    if (alpha >= 255)
        return s;
    // The opacity is scaled up, then rounded to a weight out of 256, 32 or 16, depending on the
    // depth. For alpha 128, A is 16384 and the weights are 128, 16 and 8, a half each time.
    int A = alpha * 128;
    // floor matters when the source is darker than the destination: from 5 towards 0 at 16 of 32
    // the change is -2.5, which becomes -3 and gives 2. Integer division would cut it to -2 and
    // give 3.
    auto mix = [](int sc, int dc, int a, int den) { return dc + (int)std::floor((sc - dc) * (double)a / den); };
    if (depth == 24) {
        int a = (A + 64) >> 7;
        uint32_t out = 0;
        for (int sh : {0, 8, 16})
            out |= (uint32_t)mix((s >> sh) & 255, (d >> sh) & 255, a, 256) << sh;
        return out;
    }
    if (depth == 16) {
        int a = (A + 512) >> 10;
        return (uint32_t)(mix(s >> 11, d >> 11, a, 32) << 11 | mix((s >> 5) & 63, (d >> 5) & 63, a, 32) << 5 |
                          mix(s & 31, d & 31, a, 32));
    }
    // With only 16 steps, an alpha of 7 or less rounds to weight 0 and leaves the destination
    // unchanged, while 8 is the first to give weight 1.
    int a = (A + 1024) >> 11;
    return (uint32_t)(mix((s >> 8) & 15, (d >> 8) & 15, a, 16) << 8 | mix((s >> 4) & 15, (d >> 4) & 15, a, 16) << 4 |
                      mix(s & 15, d & 15, a, 16));
}

TEST_F(DibGraphicsTest, RandomBlitsMatchThePerPixelReference)
{
    std::mt19937 rng(555);
    for (int depth : {12, 16, 24}) {
        uint32_t mask = depth == 24 ? 0xFFFFFF : depth == 16 ? 0xFFFF : 0x0FFF;
        for (int i = 0; i < 60; i++) {
            int sw = 1 + rng() % 20, sh = 1 + rng() % 20;
            DibImage* src = makeImage(sw, sh, depth);
            // About a quarter of the source pixels are forced to 0, the key colour, which random
            // values would seldom hit.
            for (int y = 0; y < sh; y++)
                for (int x = 0; x < sw; x++)
                    setRaw(src, x, y, rng() % 4 == 0 ? 0 : rng() & mask);
            bool keyed = rng() % 2;
            if (keyed)
                src->setTransparentColor(Color(0, 0, 0, 0));
            DibImage* dst = makeImage(30, 30, depth);
            for (int y = 0; y < 30; y++)
                for (int x = 0; x < 30; x++)
                    setRaw(dst, x, y, rng() & mask);
            // The reference blends over the old destination, so it has to be kept before the blit
            // overwrites it.
            std::vector<uint32_t> before = snapshot(dst);
            DibGraphics* g = graphicsOf(dst);
            int l = rng() % 8, t = rng() % 8;
            // The clip starts at 0 to 7 and stays at least 16 pixels wide and high without leaving
            // the image, so it cuts many blits but is never empty.
            g->setClip(l, t, 30 - l - rng() % 8, 30 - t - rng() % 8);
            g->translate((int)(rng() % 5) - 2, (int)(rng() % 5) - 2);
            int x = (int)(rng() % 40) - 10, y = (int)(rng() % 40) - 10;
            // The source corner can be negative and the size can exceed the source, so blits are
            // cut at every edge. Both rectangles share w and h, which keeps the copy unscaled.
            int sx = (int)(rng() % 10) - 4, sy = (int)(rng() % 10) - 4, w = 1 + rng() % 24, h = 1 + rng() % 24;
            int alpha = rng() % 3 == 0 ? 255 : (int)(rng() % 256);
            g->drawImage(src, x, y, w, h, sx, sy, w, h, alpha);
            for (int py = 0; py < 30; py++)
                for (int px = 0; px < 30; px++) {
                    uint32_t want = before[(size_t)py * 30 + px];
                    // Runs the blit's mapping backwards: with a translation of 1, x = 3 and sx =
                    // 2, destination column 10 comes from source column 10 - 1 - 3 + 2 = 8.
                    int ux = px - g->tx - x + sx, uy = py - g->ty - y + sy; // source pixel under (px, py)
                    // A pixel changes only if it passes three limits: the clip, the bounds of the
                    // source image, and the requested rectangle. Alpha 0 rules out all of them.
                    bool inside = px >= g->clipLeft && px < g->clipRight && py >= g->clipTop && py < g->clipBottom &&
                                  ux >= 0 && uy >= 0 && ux < sw && uy < sh && ux >= sx && uy >= sy && ux < sx + w &&
                                  uy < sy + h && alpha != 0;
                    if (inside) {
                        uint32_t s = raw(src, ux, uy);
                        // A keyed pixel keeps the old destination value, whatever the alpha.
                        if (!(keyed && s == 0))
                            want = blendReference(depth, s, want, alpha);
                    }
                    // Stops at the first wrong pixel, as one faulty blit could otherwise report
                    // hundreds.
                    ASSERT_EQ(raw(dst, px, py), want) << depth << " blit " << i << " at " << px << "," << py;
                }
            delete g;
            delete dst;
            delete src;
        }
    }
}

TEST_F(DibGraphicsTest, BlitEdgeCases)
{
    DibImage* src = makeImage(10, 4, 24);
    fillRaw(src, 0x808080);
    DibImage* dst = makeImage(20, 10, 24);
    DibGraphics* g = graphicsOf(dst);
    g->drawImage(src, 2, 2, 0); // alpha 0: nothing, also through the platform
    g->drawImage(src, 2, 2, 20, 8, 0, 0, 10, 4, 0);
    for (uint32_t v : snapshot(dst))
        ASSERT_EQ(v, 0u);
    g->drawImage(src, 0, 0, 10, 4, -3, 0, 10, 4, 255); // srcX = -3: three pixels right, three narrower
    // Columns 0 to 2 would need source columns -3 to -1, which do not exist. Columns 3 to 9 take
    // source columns 0 to 6, and column 10 lies past the requested width.
    EXPECT_EQ(raw(dst, 2, 0), 0u);
    EXPECT_EQ(raw(dst, 3, 0), 0x808080u);
    EXPECT_EQ(raw(dst, 9, 0), 0x808080u);
    EXPECT_EQ(raw(dst, 10, 0), 0u);
    // A scaled copy goes to the platform's stretch.
    g->drawImage(src, 0, 5, 20, 5, 0, 0, 10, 4, 255);
    // The far corner of the stretched area, reached only if the 10 by 4 source really grows to 20
    // by 5.
    EXPECT_EQ(raw(dst, 19, 9), 0x808080u);
    delete g;
    delete dst;
    delete src;
}

TEST_F(DibGraphicsTest, PackageFlagSendsImagesToThePlatform)
{
    // Replaces the 0 that SetUp installed, before the graphics is made, which then carries the
    // value as its packageFlags. TearDown uninstalls it, so later tests are not affected.
    DibImage::installFactory(2);
    DibImage* src = makeImage(4, 4, 16);
    fillRaw(src, 0xFFFF);
    DibImage* dst = makeImage(8, 8, 16);
    DibGraphics* g = graphicsOf(dst);
    EXPECT_EQ(g->packageFlags, 2);
    g->drawImage(src, 1, 1, 128); // the platform draws opaque
    // White at alpha 128 over 0 would come out near half strength if blended, so full white shows
    // which path drew it.
    EXPECT_EQ(raw(dst, 2, 2), 0xFFFFu);
    delete g;
    delete dst;
    delete src;
}

}
