// Perspective tables: worked table values, the flat case, the horizon, and the integer projection beside a
// camera computed with vectors in doubles.
#include "mapengine/PerspectiveProjection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {

// A pinhole camera E pixels from the focus point, tilted by t towards the viewer, looking at the focus point:
// the screen offset of plane point (x, y) at height h and its size factor, from dot products.
struct Camera {
    double t, e;
    void look(double x, double y, double h, double& sx, double& sy, double& k) const
    {
        double cx = 0, cy = e * std::sin(t), cz = e * std::cos(t);
        double dx = 0, dy = -std::sin(t), dz = -std::cos(t);  // viewing direction
        double ux = 0, uy = std::cos(t), uz = -std::sin(t);   // screen down
        double wx = x - cx, wy = y - cy, wz = h - cz;
        double depth = wx * dx + wy * dy + wz * dz;
        sx = e * wx / depth;
        sy = e * (wx * ux + wy * uy + wz * uz) / depth;
        k = e / depth;
    }
};

constexpr double SIXTY_DEGREES = 1.0471975511965976;
constexpr double EIGHTY_DEGREES = 3.1415927410125732 * 0.4444444444444445;

}  // namespace

// 60 degrees, eye distance 280 on a 480 x 640 canvas with the focus in the middle. The values come from the
// camera above in Python (horizon -161.66 rows; plane rows found by bisection on the camera).
TEST(PerspectiveProjectionTest, WorkedTablesAtSixtyDegrees)
{
    PerspectiveProjection p;
    p.build(SIXTY_DEGREES, 280, -320, 640);
    EXPECT_EQ(p.firstRow, -158);
    EXPECT_EQ(p.skyRows, 162);
    EXPECT_EQ(p.farLimit, -15361);
    EXPECT_EQ(p.nearLimit, 216);
    EXPECT_EQ(p.nearTableLimit, 322);
    EXPECT_EQ(p.nearCount, 42);
    EXPECT_EQ(p.cosTilt1024, 512);
    EXPECT_EQ(p.sinTilt1024, -886);

    struct Row { int i, scale, y, scale16, y16; };
    const Row far[] = {{0, 32666, 0, 33624, -14},  {4, 31222, -7, 32096, -21}, {8, 18287, -71, 18584, -80},
                       {12, 2397, -149, 2402, -151}, {20, 10, -161, 10, -161},  {31, 0, -161, 0, -161}};
    for (const Row& r : far) {
        SCOPED_TRACE(r.i);
        EXPECT_EQ(p.farScale[r.i], r.scale);
        EXPECT_EQ(p.farY[r.i], r.y);
        EXPECT_EQ(p.farScale16[r.i], r.scale16);
        EXPECT_EQ(p.farY16[r.i], r.y16);
    }
    EXPECT_EQ(p.farInverse[8], (1 << 30) / 18287);
    EXPECT_EQ(p.farInverse[31], 1 << 30);
    struct Near { int j, scale, scale16; };
    for (const Near& r : {Near{0, 32768, 33731}, Near{1, 33599, 34613}, Near{10, 43541, 45260}}) {
        EXPECT_EQ(p.nearScale[r.j], r.scale);
        EXPECT_EQ(p.nearScale16[r.j], r.scale16);
    }
}

TEST(PerspectiveProjectionTest, FlatTablesLeavePointsInPlace)
{
    PerspectiveProjection p;
    p.build(0, 280, -320, 640);
    EXPECT_EQ(p.skyRows, 0);
    EXPECT_EQ(p.firstRow, -320);
    const int points[][2] = {{0, 0}, {17, -5}, {-240, -320}, {239, 319}, {-100000, 123456}, {5, -70000}};
    for (auto& pt : points) {
        int sx, sy;
        p.project(pt[0], pt[1], 0, sx, sy);
        EXPECT_EQ(sx, pt[0]);
        EXPECT_EQ(sy, pt[1]);
        EXPECT_DOUBLE_EQ(p.scaleAt(pt[1], 0), 1.0);
        int x, y;
        p.unproject(pt[0], pt[1] < -320 ? -320 : pt[1], x, y);
        EXPECT_EQ(x, pt[0]);
    }
}

TEST(PerspectiveProjectionTest, RowsAboveTheFirstDrawnRowUnprojectToIt)
{
    PerspectiveProjection p;
    p.build(EIGHTY_DEGREES, 280, -320, 640);
    ASSERT_GT(p.skyRows, 0);
    int x0, y0;
    p.unproject(0, p.firstRow, x0, y0);
    for (int row : {p.firstRow - 1, -320, -10000}) {
        int x, y;
        p.unproject(0, row, x, y);
        EXPECT_EQ(y, y0);
    }
    // The horizon lies three rows above the first drawn row.
    Camera cam{EIGHTY_DEGREES, 280};
    double sx, sy, k;
    cam.look(0, -1e12, 0, sx, sy, k);
    EXPECT_EQ(p.firstRow, (int)sy + 3);
}

TEST(PerspectiveProjectionTest, SecondBuildWithTheSameInputsKeepsTheTables)
{
    PerspectiveProjection p;
    p.build(SIXTY_DEGREES, 280, -320, 640);
    int* near = p.nearScale;
    p.farScale[3] = 12345;  // a build that ran would rewrite this
    p.build(SIXTY_DEGREES, 280, -320, 640);
    EXPECT_EQ(p.nearScale, near);
    EXPECT_EQ(p.farScale[3], 12345);
    p.build(SIXTY_DEGREES, 281, -320, 640);
    EXPECT_NE(p.farScale[3], 12345);
}

TEST(PerspectiveProjectionTest, HeightSixteenHitsTheLiftedTablesExactly)
{
    PerspectiveProjection p;
    p.build(SIXTY_DEGREES, 280, -320, 640);
    for (int i = 0; i < 31; i++) {
        int sx, sy;
        p.project(1000, -(1 << i), 16, sx, sy);
        EXPECT_EQ(sy, p.farY16[i]) << i;
        EXPECT_EQ(sx, (1000 * p.farScale16[i]) >> 15) << i;
    }
}

TEST(PerspectiveProjectionTest, BeyondTheNearTableTheLastPairIsReused)
{
    PerspectiveProjection p;
    p.build(SIXTY_DEGREES, 280, -320, 640);
    int last = p.nearCount - 2;
    int a = p.nearScale[last], b = p.nearScale[last + 1];
    for (int y : {p.nearTableLimit + 1, p.nearTableLimit + 13, 100000}) {
        int k = a + (((b - a) * (y & 7)) >> 3);
        int sx, sy;
        p.project(4096, y, 0, sx, sy);
        EXPECT_EQ(sx, (int)((4096LL * k) >> 15)) << y;
    }
}

TEST(PerspectiveProjectionTest, CopiesOwnTheirNearTables)
{
    PerspectiveProjection* p = new PerspectiveProjection();
    p->build(SIXTY_DEGREES, 280, -320, 640);
    PerspectiveProjection copy(*p);
    EXPECT_NE(copy.nearScale, p->nearScale);
    int sx1, sy1;
    p->project(-37, 150, 5, sx1, sy1);
    delete p;
    int sx2, sy2;
    copy.project(-37, 150, 5, sx2, sy2);
    EXPECT_EQ(sx1, sx2);
    EXPECT_EQ(sy1, sy2);
}

TEST(PerspectiveProjectionTest, LengthsScaleWithDistance)
{
    PerspectiveProjection p;
    p.build(SIXTY_DEGREES, 280, -320, 640);
    // At y = -256 the camera shrinks lengths to 18287 / 32768.
    EXPECT_EQ(p.scaleLength(1000, -256), 558);
    EXPECT_NEAR(p.unscaleLength(1000, -256), 1000 * 32768.0 / 18287, 2);
    EXPECT_EQ(p.scaleLength(1000, 0), 1000);
    EXPECT_EQ(p.unscaleLength(1000, 0), 1000);
    EXPECT_NEAR(p.unscaleLength(100000, -4096), 100000 * 32768.0 / 2397, 100000 * 32768.0 / 2397 * 1e-3);
}

// The integer projection beside the camera: every tilt up to the maximum, eye distances of small and large
// screens (a canvas 2E high and wide), points on both sides and at heights. The far side interpolates its depth
// linearly between powers of two, so the deviation grows with the tilt; the largest is printed and bounded.
TEST(PerspectiveProjectionTest, IntegerProjectionFollowsTheCamera)
{
    struct Case { double tilt; double bound; double nearBound; };
    const Case cases[] = {{0.0, 1.5, 1.5},           {0.05, 2.7, 1.7}, {0.3, 14.0, 1.5},  {0.6, 24.5, 1.5},
                          {SIXTY_DEGREES, 31.5, 2.0}, {1.2, 31.0, 2.0}, {EIGHTY_DEGREES, 30.5, 3.1}};
    for (const Case& c : cases) {
        double worst = 0, worstNear = 0, worstScale = 0;
        for (int e : {140, 280, 560}) {
            PerspectiveProjection p;
            int height = 2 * e;
            p.build(c.tilt, e, -height / 2, height);
            Camera cam{c.tilt, (double)e};
            for (int y = p.farLimit; y <= p.nearLimit; y += 3) {
                for (int x : {-3 * e, -e, -e / 3, -1, 0, 5, e / 2, 2 * e}) {
                    for (int h : {0, 8, 16}) {
                        double rx, ry, k;
                        cam.look(x, y, h, rx, ry, k);
                        if (ry < p.firstRow || ry > height / 2 || rx < -e || rx > e) continue;
                        int sx, sy;
                        p.project(x, y, h, sx, sy);
                        double err = std::hypot(sx - rx, sy - ry);
                        worst = std::fmax(worst, err);
                        if (y >= 0) worstNear = std::fmax(worstNear, err);
                        if (h == 0) worstScale = std::fmax(worstScale, std::fabs(p.scaleAt(y, 0) - k) / k);
                    }
                }
            }
        }
        std::printf("tilt %.4f: largest deviation %.2f px (near side %.2f px)\n", c.tilt, worst, worstNear);
        EXPECT_LT(worst, c.bound) << c.tilt;
        EXPECT_LT(worstNear, c.nearBound) << c.tilt;
        EXPECT_LT(worstScale, 1e-12) << c.tilt;
    }
}

// Mended: with the focus point below the canvas the near rows end above the focus, the near table limit came out
// negative and the tables had a single entry, so every near projection read before the array.
TEST(PerspectiveProjectionTest, AFocusBelowTheCanvasKeepsTwoNearEntries)
{
    PerspectiveProjection p;
    p.build(SIXTY_DEGREES, 280, -700, 640);
    EXPECT_LT(p.nearLimit, 0);
    EXPECT_GE(p.nearCount, 2);
    int sx, sy;
    p.project(100, 20, 0, sx, sy);
    p.project(100, 20, 16, sx, sy);
    EXPECT_GT(p.scaleLength(100, 20), 0);
    EXPECT_GT(p.unscaleLength(100, 20), 0);
    // The farthest representable row is the last far entry itself.
    p.project(5, INT32_MIN, 0, sx, sy);
    EXPECT_EQ(sy, p.farY[31]);
}
