// Fills: rectangles, the whole-pixel even-odd polygon fill against a per-side stepping reference and the even-odd
// rule at pixel centres, in 12, 16 and 24 bits with clips; the anti-aliased fill's edges; nothing outside the clip.
#include "BitmapTestRuntime.h"

#include <cmath>
#include <random>

#include "bitmapgraphics/DibFill.h"
#include "bitmapgraphics/DibSolidFill.h"
#include "mawt/Color.h"

namespace {

class FillTest : public BitmapTestRuntime {
protected:
    void startImage(int depth, int w, int h)
    {
        delete g;
        delete image;
        image = makeImage(w, h, depth);
        g = graphicsOf(image);
        g->setColor(Color(255, 255, 255, 0));
    }
    void TearDown() override
    {
        delete g;
        delete image;
        BitmapTestRuntime::TearDown();
    }
    bool on(int x, int y) const { return raw(image, x, y) != 0; }

    // The pixels of one side on row y, stepped from its top as the fill steps it (no clip at the top).
    static bool sideRange(int ax, int ay, int bx, int by, int y, int& lo, int& hi)
    {
        int x0 = ax, top = ay, x1 = bx, bottom = by;
        if (by < ay) {
            x0 = bx, top = by, x1 = ax, bottom = ay;
        }
        if (y < top || y > bottom)
            return false;
        if (top == bottom) {
            lo = std::min(x0, x1), hi = std::max(x0, x1);
            return true;
        }
        int dx = x1 - x0, dy = bottom - top, adx = std::abs(dx), step = dx >= 0 ? 1 : -1;
        bool xMajor = adx > dy;
        int err = xMajor ? adx >> 1 : (dy - (step == -1 ? 1 : 0)) >> 1;
        int x = x0;
        for (int row = top; row <= bottom; row++) {
            int first = x, last = x;
            if (row == bottom) {
                first = x, last = x1; // the last row reaches the end point
            } else if (xMajor) {
                do {
                    x += step;
                    err -= dy;
                } while (err >= 0);
                err += adx;
                last = x - step;
            } else {
                err -= adx;
                if (err < 0) {
                    x += step;
                    err += dy;
                }
            }
            if (row == y) {
                lo = std::min(first, last), hi = std::max(first, last);
                return true;
            }
        }
        return false;
    }

    DibImage* image = nullptr;
    DibGraphics* g = nullptr;
};

TEST_F(FillTest, RectanglesAreCutToTheClip)
{
    struct Row {
        int x, y, w, h;
        int l, t, r, b; // expected filled box, r and b exclusive; l == r when nothing
    } rows[] = {{-5, -5, 10, 10, 0, 0, 5, 5}, {3, 4, 0, 5, 0, 0, 0, 0},    {120, 3, 5, 5, 0, 0, 0, 0},
                {95, 95, 10, 10, 95, 95, 100, 100}, {10, 20, 5, 1, 10, 20, 15, 21}, {-50, 3, 20, 3, 0, 0, 0, 0}};
    for (int depth : {12, 16, 24}) {
        for (const Row& r : rows) {
            startImage(depth, 100, 100);
            g->fillRect(r.x, r.y, r.w, r.h);
            for (int y = 0; y < 100; y++)
                for (int x = 0; x < 100; x++)
                    ASSERT_EQ(on(x, y), x >= r.l && x < r.r && y >= r.t && y < r.b)
                        << depth << " rect " << r.x << "," << r.y << " " << r.w << "x" << r.h << " at " << x << "," << y;
        }
    }
}

TEST_F(FillTest, TriangleIncludesItsBoundaryPixels)
{
    startImage(16, 20, 20);
    int xs[] = {0, 10, 0}, ys[] = {0, 0, 10};
    g->fillPolygon(xs, ys, 3, false);
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 20; x++)
            EXPECT_EQ(on(x, y), y <= 10 && x <= 10 - y) << x << "," << y;
}

TEST_F(FillTest, RepeatedClosingPointChangesNothing)
{
    std::mt19937 rng(3);
    for (int i = 0; i < 20; i++) {
        int xs[7], ys[7];
        for (int k = 0; k < 6; k++)
            xs[k] = rng() % 50, ys[k] = rng() % 50;
        xs[6] = xs[0], ys[6] = ys[0];
        startImage(24, 50, 50);
        g->fillPolygon(xs, ys, 6, false);
        auto open = snapshot(image);
        fillRaw(image, 0);
        g->fillPolygon(xs, ys, 7, false);
        EXPECT_EQ(snapshot(image), open) << i;
    }
}

TEST_F(FillTest, DoublyCoveredPartsStayEmpty)
{
    startImage(24, 40, 40);
    int xs[] = {5, 30, 30, 5, 5, 30, 30, 5}, ys[] = {5, 5, 30, 30, 5, 5, 30, 30};
    g->fillPolygon(xs, ys, 8, false);
    EXPECT_TRUE(on(5, 17));
    EXPECT_TRUE(on(30, 17));
    EXPECT_FALSE(on(17, 17));
    fillRaw(image, 0);
    // A five-pointed star: the pentagon in the middle is covered twice.
    int sx[5], sy[5];
    for (int k = 0; k < 5; k++) {
        double a = -M_PI / 2 + k * 4 * M_PI / 5;
        sx[k] = 20 + (int)std::lround(18 * std::cos(a));
        sy[k] = 20 + (int)std::lround(18 * std::sin(a));
    }
    g->fillPolygon(sx, sy, 5, false);
    EXPECT_FALSE(on(20, 21));
    EXPECT_TRUE(on(20, 6));
}

TEST_F(FillTest, SidesFromOneVertexAreOrderedBySlope)
{
    startImage(16, 40, 40);
    // Both sides start at (20, 5); the span between them on their first rows must be right.
    int xs[] = {20, 35, 5}, ys[] = {5, 30, 30};
    g->fillPolygon(xs, ys, 3, false);
    EXPECT_TRUE(on(20, 5));
    EXPECT_FALSE(on(19, 5));
    EXPECT_FALSE(on(21, 5));
    EXPECT_TRUE(on(20, 20));
    EXPECT_TRUE(on(12, 25));
}

TEST_F(FillTest, RandomConvexPolygonsMatchTheSideStepping)
{
    std::mt19937 rng(2024);
    for (int depth : {12, 16, 24}) {
        for (int i = 0; i < 40; i++) {
            startImage(depth, 80, 70);
            int l = rng() % 15, r = 80 - rng() % 15, b = 70 - rng() % 15;
            g->setClip(l, 0, r - l, b);
            // Convex: points on an ellipse in angle order.
            int n = 3 + rng() % 12;
            std::vector<double> angles;
            for (int k = 0; k < n; k++)
                angles.push_back((rng() % 10000) * 2 * M_PI / 10000);
            std::sort(angles.begin(), angles.end());
            double cx = rng() % 80, cy = 20 + rng() % 40, rx = 5 + rng() % 40, ry = 5 + rng() % 25;
            std::vector<int> xs, ys;
            for (double a : angles) {
                xs.push_back((int)std::lround(cx + rx * std::cos(a)));
                ys.push_back(std::max(0, (int)std::lround(cy + ry * std::sin(a))));
            }
            g->fillPolygon(xs.data(), ys.data(), n, false);
            for (int y = 0; y < 70; y++) {
                int lo = INT32_MAX, hi = INT32_MIN;
                for (int k = 0; k < n; k++) {
                    int a, b;
                    int prev = (k + n - 1) % n;
                    if (sideRange(xs[k], ys[k], xs[prev], ys[prev], y, a, b))
                        lo = std::min(lo, a), hi = std::max(hi, b);
                }
                for (int x = 0; x < 80; x++) {
                    bool want = x >= lo && x <= hi && x >= l && x < r && y < b;
                    ASSERT_EQ(on(x, y), want) << depth << " polygon " << i << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST_F(FillTest, RandomPolygonsFollowTheEvenOddRuleAwayFromTheirSides)
{
    std::mt19937 rng(77);
    for (int depth : {12, 16, 24}) {
        for (int i = 0; i < 30; i++) {
            startImage(depth, 90, 90);
            int l = rng() % 20, t = rng() % 20;
            g->setClip(l, t, 90 - l - rng() % 20, 90 - t - rng() % 20);
            int n = 3 + rng() % 30;
            std::vector<int> xs, ys;
            for (int k = 0; k < n; k++)
                xs.push_back((int)(rng() % 130) - 20), ys.push_back((int)(rng() % 130) - 20);
            g->fillPolygon(xs.data(), ys.data(), n, false);
            for (int y = 0; y < 90; y++) {
                for (int x = 0; x < 90; x++) {
                    bool inClip = x >= g->clipLeft && x < g->clipRight && y >= g->clipTop && y < g->clipBottom;
                    if (!inClip) {
                        ASSERT_FALSE(on(x, y)) << "outside the clip at " << x << "," << y;
                        continue;
                    }
                    double px = x, py = y, nearest = 1e9;
                    bool inside = false;
                    for (int k = 0, j = n - 1; k < n; j = k++) {
                        double ax = xs[j], ay = ys[j], bx = xs[k], by = ys[k];
                        if ((ay > py) != (by > py) && px < (bx - ax) * (py - ay) / (by - ay) + ax)
                            inside = !inside;
                        double vx = bx - ax, vy = by - ay, len2 = vx * vx + vy * vy;
                        double t = len2 > 0 ? std::clamp(((px - ax) * vx + (py - ay) * vy) / len2, 0.0, 1.0) : 0;
                        nearest = std::min(nearest, std::hypot(px - ax - t * vx, py - ay - t * vy));
                    }
                    if (nearest > 1.5)
                        ASSERT_EQ(on(x, y), inside) << depth << " polygon " << i << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST_F(FillTest, PolygonWhoseLowerPartEntersTheClipIsDrawn)
{
    startImage(16, 60, 60);
    g->setClip(0, 0, 50, 50);
    // Every side's upper end lies right of the clip; only the bottom vertex reaches into it.
    int xs[] = {100, 120, 10}, ys[] = {0, 0, 40};
    g->fillPolygon(xs, ys, 3, false);
    EXPECT_TRUE(on(12, 39));
    EXPECT_TRUE(on(49, 25));
    EXPECT_FALSE(on(50, 25));
}

TEST_F(FillTest, HugeZoomedInPolygonsStayInsideTheClip)
{
    std::mt19937 rng(11);
    const int big[] = {INT32_MIN + 3, -2000000000, -70000, -1, 0, 33, 70000, 2000000000, INT32_MAX - 2};
    for (int depth : {12, 16, 24}) {
        for (bool aa : {false, true}) {
            for (int i = 0; i < 60; i++) {
                startImage(depth, 40, 40);
                g->setAntiAliasing(aa);
                g->setClip(4, 5, 30, 28);
                g->translate((int)(rng() % 7) - 3, (int)(rng() % 7) - 3);
                int n = 3 + rng() % 6;
                std::vector<int> xs, ys;
                for (int k = 0; k < n; k++) {
                    xs.push_back(rng() % 2 ? big[rng() % 9] : (int)(rng() % 40));
                    ys.push_back(rng() % 2 ? big[rng() % 9] : (int)(rng() % 40));
                }
                g->fillPolygon(xs.data(), ys.data(), n, false);
                for (int y = 0; y < 40; y++)
                    for (int x = 0; x < 40; x++)
                        if (x < 4 || x >= 34 || y < 5 || y >= 33)
                            ASSERT_FALSE(on(x, y)) << depth << "/" << aa << " polygon " << i << " " << x << "," << y;
            }
            // A zoomed-in map area: a square far larger than the image covers every clip pixel.
            startImage(depth, 40, 40);
            g->setAntiAliasing(aa);
            int xs[] = {-1500000000, 1500000000, 1500000000, -1500000000}, ys[] = {-1500000000, -1500000000, 1500000000, 1500000000};
            g->fillPolygon(xs, ys, 4, false);
            for (uint32_t v : snapshot(image))
                ASSERT_NE(v, 0u) << depth << "/" << aa;
        }
    }
}

TEST_F(FillTest, DegenerateAndOutsidePolygonsDrawOnlyTheirBoundaryInsideTheClip)
{
    struct Row {
        const char* name;
        int xs[3], ys[3];
        int l, t, r, b; // expected full box, r and b exclusive; l == r when nothing
        bool smoothToo;  // the anti-aliased fill draws it as well (its flat sides are lines; a zero-width span is not)
    } rows[] = {
        {"points coincide", {7, 7, 7}, {6, 6, 6}, 7, 6, 8, 7, true},
        {"flat", {2, 9, 5}, {3, 3, 3}, 2, 3, 10, 4, true},
        {"vertical", {4, 4, 4}, {2, 9, 5}, 4, 2, 5, 10, false},
        {"above", {2, 9, 5}, {-9, -9, -1}, 0, 0, 0, 0, true},
        {"below", {2, 9, 5}, {20, 20, 28}, 0, 0, 0, 0, true},
        {"left", {-9, -1, -5}, {2, 2, 9}, 0, 0, 0, 0, true},
        {"right", {20, 28, 24}, {2, 2, 9}, 0, 0, 0, 0, true},
    };
    for (int depth : {12, 16, 24}) {
        for (bool aa : {false, true}) {
            for (const Row& r : rows) {
                startImage(depth, 20, 20);
                g->setAntiAliasing(aa);
                g->fillPolygon(r.xs, r.ys, 3, false);
                for (int y = 0; y < 20; y++)
                    for (int x = 0; x < 20; x++) {
                        bool want = x >= r.l && x < r.r && y >= r.t && y < r.b && (!aa || r.smoothToo);
                        uint32_t full = depth == 24 ? 0xFFFFFF : depth == 16 ? 0xFFFF : 0x0FFF;
                        if (want || !aa || !r.smoothToo)
                            ASSERT_EQ(raw(image, x, y), want ? full : 0u)
                                << depth << "/" << aa << " " << r.name << " at " << x << "," << y;
                        else
                            ASSERT_FALSE(on(x, y) && (x < r.l - 1 || x > r.r || y < r.t - 1 || y > r.b))
                                << depth << "/" << aa << " " << r.name << " at " << x << "," << y;
                    }
            }
        }
    }
}

TEST_F(FillTest, ObtainKeepsAFillOfTheWantedKindAndReplacesAnother)
{
    startImage(16, 8, 8);
    Color red(255, 0, 0, 0);
    DibFill* solid = DibFill::obtain(g, nullptr, &red, 0, false);
    EXPECT_EQ(solid->kind, 2);
    EXPECT_EQ(static_cast<DibSolidFill*>(solid)->pixel16, 0xF800);
    EXPECT_EQ(DibFill::obtain(g, solid, &red, 0, false), solid);
    DibFill* smooth = DibFill::obtain(g, solid, &red, 0, true);
    EXPECT_EQ(smooth->kind, 3);
    delete smooth;
}

TEST_F(FillTest, SmoothFillHasFullPixelsAtVerticalSidesAndAFullTopLine)
{
    startImage(24, 40, 40);
    g->setAntiAliasing(true);
    int xs[] = {10, 30, 30, 10}, ys[] = {5, 5, 25, 25};
    g->fillPolygon(xs, ys, 4, false);
    EXPECT_EQ(raw(image, 10, 15), 0xFFFFFFu);
    EXPECT_EQ(raw(image, 9, 15), 0u);
    EXPECT_EQ(raw(image, 10, 5), 0xFFFFFFu); // the top edge, full coverage
    EXPECT_EQ(raw(image, 20, 4), 0u);
    // A slanted side gives partial pixels.
    startImage(24, 40, 40);
    g->setAntiAliasing(true);
    int tx[] = {5, 35, 5}, ty[] = {5, 20, 35};
    g->fillPolygon(tx, ty, 3, false);
    int partial = 0;
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 40; x++) {
            uint32_t v = raw(image, x, y);
            partial += v != 0 && v != 0xFFFFFF;
        }
    EXPECT_GT(partial, 20);
}

}
