// Fills: rectangles, the whole-pixel even-odd polygon fill against exact rules at pixel centres (the even-odd rule
// and the half-pixel reach of its sides, in integers), in 12, 16 and 24 bits with clips; the anti-aliased fill's
// edges; nothing outside the clip.
#include "BitmapTestRuntime.h"

#include <cmath>
#include <random>

#include "bitmapgraphics/DibFill.h"
#include "bitmapgraphics/DibSolidFill.h"
#include "mawt/Color.h"

namespace {

class FillTest : public ImageDrawingTest {
protected:
    void startImage(int depth, int w, int h)
    {
        ImageDrawingTest::startImage(depth, w, h);
        g->setColor(Color(255, 255, 255, 0));
    }
    bool on(int x, int y) const { return raw(image, x, y) != 0; }

    // The exact rules the references below are made of, on pixel centres (integer points) and the polygon's sides
    // in integers only.

    // Inside by the even-odd rule: a ray to the right crosses an odd number of sides (each side taken half-open in
    // y). The point must not lie on a side.
    static bool evenOddInside(const std::vector<int>& xs, const std::vector<int>& ys, int64_t px, int64_t py)
    {
        bool inside = false;
        size_t n = xs.size();
        for (size_t k = 0, j = n - 1; k < n; j = k++) {
            int64_t ax = xs[j], ay = ys[j], bx = xs[k], by = ys[k];
            if ((ay > py) == (by > py))
                continue;
            // The crossing lies right of px: px < ax + (py - ay) (bx - ax) / (by - ay), multiplied out by by - ay.
            int64_t lhs = (px - ax) * (by - ay), rhs = (py - ay) * (bx - ax);
            if (by > ay ? lhs < rhs : lhs > rhs)
                inside = !inside;
        }
        return inside;
    }

    // How near side (a, b) passes pixel (px, py) along its minor axis, the axis of its smaller extent: twice the
    // distance times the major extent, compared with the major extent. -1: nearer than half a pixel, 0: exactly
    // half, 1: farther or outside the side's major range.
    static int sideNearness(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t px, int64_t py)
    {
        int64_t dx = bx - ax, dy = by - ay;
        bool xMajor = std::llabs(dx) > std::llabs(dy);
        int64_t major = xMajor ? dx : dy;
        if (major == 0)
            return px == ax && py == ay ? -1 : 1;
        int64_t t = xMajor ? px - ax : py - ay; // along the major axis from a
        if ((major > 0 && (t < 0 || t > major)) || (major < 0 && (t > 0 || t < major)))
            return 1;
        // The minor coordinate of the ideal side at this major coordinate is a + t * minor / major.
        int64_t minor = xMajor ? dy : dx, m = xMajor ? py - ay : px - ax;
        int64_t twice = 2 * std::llabs(m * major - t * minor), span = std::llabs(major);
        return twice < span ? -1 : twice == span ? 0 : 1;
    }

    // Twice the squared distance from (px, py) to side (a, b), at least 4 * limit² or not: exact in integers.
    static bool fartherThan(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t px, int64_t py, int64_t limit2x4)
    {
        int64_t vx = bx - ax, vy = by - ay, wx = px - ax, wy = py - ay;
        int64_t len2 = vx * vx + vy * vy, dot = wx * vx + wy * vy;
        if (len2 == 0 || dot <= 0)
            return 4 * (wx * wx + wy * wy) > limit2x4;
        if (dot >= len2)
            return 4 * ((px - bx) * (px - bx) + (py - by) * (py - by)) > limit2x4;
        __int128 cross = (__int128)wx * vy - (__int128)wy * vx;
        return 4 * cross * cross > (__int128)limit2x4 * len2;
    }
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

TEST_F(FillTest, RandomConvexPolygonsCoverTheirInsideAndTheirSidesToHalfAPixel)
{
    // A pixel is filled when its centre lies inside the polygon (even-odd) or a side passes nearer than half a pixel
    // along the side's minor axis (a Bresenham side's pixels); it stays empty when it lies outside and every side
    // passes farther than that. A side passing exactly half a pixel away may go either way.
    std::mt19937 rng(2024);
    int filled = 0, ties = 0;
    for (int depth : {12, 16, 24}) {
        for (int i = 0; i < 40; i++) {
            startImage(depth, 80, 70);
            int l = rng() % 15, r = 80 - rng() % 15, b = 70 - rng() % 15;
            g->setClip(l, 0, r - l, b);
            // Convex: points on an ellipse in angle order, none above the clip (no side is cut at the top).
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
                for (int x = 0; x < 80; x++) {
                    bool inClip = x >= l && x < r && y < b;
                    int nearest = 1;
                    for (int k = 0, j = n - 1; k < n; j = k++)
                        nearest = std::min(nearest, sideNearness(xs[j], ys[j], xs[k], ys[k], x, y));
                    bool inside = nearest < 0 || (nearest > 0 && evenOddInside(xs, ys, x, y));
                    if (!inClip) {
                        ASSERT_FALSE(on(x, y)) << depth << " polygon " << i << " outside the clip at " << x << "," << y;
                    } else if (nearest == 0 && !evenOddInside(xs, ys, x, y)) {
                        ties++;
                    } else {
                        ASSERT_EQ(on(x, y), inside || nearest == 0) << depth << " polygon " << i << " at " << x << "," << y;
                        filled += inside;
                    }
                }
            }
        }
    }
    // The rules decided nearly every pixel.
    EXPECT_GT(filled, 30000);
    EXPECT_LT(ties, filled / 50);
}

TEST_F(FillTest, RandomPolygonsFollowTheEvenOddRuleAwayFromTheirSides)
{
    // Self-crossing polygons, cut by the clip on every side: pixels on a side are filled, and pixels farther than
    // 1.5 from every side follow the even-odd rule. Nearer to a side, the side's rounding decides.
    std::mt19937 rng(77);
    int decided = 0;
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
                    bool onSide = false, far = true;
                    for (int k = 0, j = n - 1; k < n; j = k++) {
                        // A side cut at the clip's top restarts there from a truncated column, so only sides whose
                        // upper end lies in the clip keep their exact pixels.
                        bool whole = std::min(ys[j], ys[k]) >= g->clipTop;
                        onSide = onSide || (whole && !fartherThan(xs[j], ys[j], xs[k], ys[k], x, y, 0));
                        far = far && fartherThan(xs[j], ys[j], xs[k], ys[k], x, y, 9); // (2 x 1.5)²
                    }
                    if (onSide) {
                        ASSERT_TRUE(on(x, y)) << depth << " polygon " << i << " side pixel " << x << "," << y;
                    } else if (far) {
                        ASSERT_EQ(on(x, y), evenOddInside(xs, ys, x, y)) << depth << " polygon " << i << " at " << x << "," << y;
                        decided++;
                    }
                }
            }
        }
    }
    EXPECT_GT(decided, 100000);
}

TEST_F(FillTest, ASideCrossingItsNeighbourWithinARowKeepsItsPixels)
{
    // The shallow side from (78, 47) to (42, 59) covers (65..67, 51) and runs across the vertical side at x = 67 on
    // that row; (66, 51) lies exactly on it.
    for (int depth : {12, 16, 24}) {
        startImage(depth, 90, 90);
        int xs[] = {78, 42, 67, 67}, ys[] = {47, 59, 60, 40};
        g->fillPolygon(xs, ys, 4, false);
        for (int x : {65, 66, 67})
            EXPECT_TRUE(on(x, 51)) << depth << " at " << x;
        EXPECT_FALSE(on(64, 51)) << depth;
        EXPECT_FALSE(on(68, 51)) << depth;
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
                for (int y = 0; y < 40; y++) {
                    for (int x = 0; x < 40; x++) {
                        if (x < 4 || x >= 34 || y < 5 || y >= 33) {
                            ASSERT_FALSE(on(x, y)) << depth << "/" << aa << " polygon " << i << " " << x << "," << y;
                        }
                    }
                }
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
        {"flat across the image", {12, -5, 30}, {19, 19, 19}, 0, 19, 20, 20, true},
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

TEST_F(FillTest, BoxesAlongTheAxesFillTheirBoundaryInAnyCornerOrder)
{
    // Four corners whose sides run along the axes, from any corner, either way round, with or without the closing
    // point: the box from its left to its right column and its top to its bottom row, both included, cut to the
    // clip, wherever the origin is moved.
    struct Row {
        const char* name;
        int left, top, right, bottom; // corners, inclusive
        int clipL, clipT, clipR, clipB;
        int tx, ty;
    } rows[] = {
        {"inside", 3, 4, 9, 12, 0, 0, 20, 20, 0, 0},
        {"one pixel", 5, 5, 5, 5, 0, 0, 20, 20, 0, 0},
        {"a row", 2, 7, 15, 7, 0, 0, 20, 20, 0, 0},
        {"a column", 6, 1, 6, 18, 0, 0, 20, 20, 0, 0},
        {"cut on every side", -4, -3, 25, 30, 2, 3, 17, 15, 0, 0},
        {"cut left and top", -10, -10, 4, 5, 0, 0, 20, 20, 0, 0},
        {"on the clip's last row and column", 10, 10, 19, 19, 0, 0, 20, 20, 0, 0},
        {"just outside the clip", 3, 3, 8, 8, 9, 0, 20, 20, 0, 0},
        {"moved origin", 1, 2, 6, 7, 0, 0, 20, 20, 5, 4},
        {"moved out of the clip", 1, 2, 6, 7, 0, 0, 20, 20, -20, 0},
    };
    for (int depth : {12, 16, 24})
        for (const Row& r : rows)
            for (int start = 0; start < 4; start++)
                for (bool backwards : {false, true})
                    for (bool closed : {false, true}) {
                        const int cx[] = {r.left, r.right, r.right, r.left}, cy[] = {r.top, r.top, r.bottom, r.bottom};
                        std::vector<int> xs, ys;
                        for (int k = 0; k < 4; k++) {
                            int c = backwards ? (start + 4 - k) % 4 : (start + k) % 4;
                            xs.push_back(cx[c]);
                            ys.push_back(cy[c]);
                        }
                        if (closed) {
                            xs.push_back(xs[0]);
                            ys.push_back(ys[0]);
                        }
                        startImage(depth, 20, 20);
                        g->setClip(r.clipL, r.clipT, r.clipR - r.clipL, r.clipB - r.clipT);
                        g->translate(r.tx, r.ty);
                        g->fillPolygon(xs.data(), ys.data(), (int)xs.size(), false);
                        for (int y = 0; y < 20; y++)
                            for (int x = 0; x < 20; x++) {
                                bool inBox = x >= r.left + r.tx && x <= r.right + r.tx && y >= r.top + r.ty &&
                                             y <= r.bottom + r.ty;
                                bool inClip = x >= r.clipL && x < r.clipR && y >= r.clipT && y < r.clipB;
                                ASSERT_EQ(on(x, y), inBox && inClip) << depth << " " << r.name << " from corner " << start
                                                                     << (backwards ? " backwards" : "")
                                                                     << (closed ? " closed" : "") << " at " << x << ","
                                                                     << y;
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
