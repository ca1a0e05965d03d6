// The plain flight over route points: camera steps that speed up by one unit a step to the maximum and brake near
// the end, view heights rising by 150 and falling by 250, the reverse flight, and the smoothed headings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "peloxmc/SimpleRouteAnimation.h"

namespace {

struct Route {
    std::vector<int> xs;
    std::vector<int> ys;
};

SimpleRouteAnimation* generated(const Route& r, bool reverse = false)
{
    auto* a = new SimpleRouteAnimation(r.xs.data(), r.ys.data(), static_cast<int>(r.xs.size()));
    a->reverse = reverse;
    EXPECT_EQ(0, a->generateRouteAnimation());
    return a;
}

// Distance of (x, y) from the segment (ax, ay) to (bx, by).
double fromSegment(double x, double y, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    double t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy);
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return std::hypot(x - (ax + t * dx), y - (ay + t * dy));
}

TEST(SimpleRouteAnimationTest, StraightFlightSpeedsUpThenBrakes)
{
    std::unique_ptr<SimpleRouteAnimation> a(generated({{0, 20000}, {0, 0}}));
    const int n = a->getStepCount();
    ASSERT_GT(n, 40);
    EXPECT_EQ(0, a->cameraX[0]);
    int expected = 2;
    bool braked = false;
    for (int k = 1; k < n; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(0, a->cameraY[k]);
        EXPECT_EQ(a->cameraX[k], a->lookAtX[k]);
        const int spacing = a->cameraX[k] - a->cameraX[k - 1];
        // Braking starts once 95 % of the 20000 units lie behind.
        if (a->cameraX[k - 1] >= 19000) braked = true;
        if (!braked) {
            EXPECT_EQ(expected, spacing);
            expected = expected < 100 ? expected + 1 : 100;
            continue;
        }
        EXPECT_LE(spacing, a->cameraX[k - 1] - a->cameraX[k - 2]);
        EXPECT_GE(spacing, 33);
    }
    EXPECT_TRUE(braked);
    // The flight ends within its last step of the end.
    EXPECT_LE(20000 - a->cameraX[n - 1], a->cameraX[n - 1] - a->cameraX[n - 2] + 1);
    EXPECT_GT(20000 - a->cameraX[n - 1], 0);
}

TEST(SimpleRouteAnimationTest, ViewHeightsRiseAndFall)
{
    // Steps at 0, 2, 5, 9, 14 and 20; the end at 25 lies within the next step.
    std::unique_ptr<SimpleRouteAnimation> shortFlight(generated({{0, 25}, {0, 0}}));
    EXPECT_EQ((std::vector<int>{0, 2, 5, 9, 14, 20}), shortFlight->cameraX);
    EXPECT_EQ((std::vector<int>{500, 650, 800, 950, 700, 500}), shortFlight->viewHeights);

    std::unique_ptr<SimpleRouteAnimation> longFlight(generated({{0, 3000}, {0, 0}}));
    const std::vector<int>& h = longFlight->viewHeights;
    const int n = longFlight->getStepCount();
    ASSERT_GT(n, 8);
    // A rise starting below the maximum passes it once, then the maximum holds until the descent.
    EXPECT_EQ((std::vector<int>{500, 650, 800, 950, 1100, 1000, 1000}), std::vector<int>(h.begin(), h.begin() + 7));
    EXPECT_EQ((std::vector<int>{1000, 750, 500}), std::vector<int>(h.end() - 3, h.end()));
    EXPECT_EQ(1000.0, longFlight->getMaxViewHeight());
    EXPECT_EQ(500, longFlight->getViewHeight(n - 1));
    EXPECT_EQ(0, longFlight->getViewHeight(n));
}

TEST(SimpleRouteAnimationTest, CameraStaysOnTheRouteAndReverseStartsAtItsEnd)
{
    const Route corner{{0, 600, 600}, {0, 0, 400}};
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse);
        std::unique_ptr<SimpleRouteAnimation> a(generated(corner, reverse));
        EXPECT_EQ(reverse ? 600 : 0, a->cameraX[0]);
        EXPECT_EQ(reverse ? 400 : 0, a->cameraY[0]);
        for (int k = 0; k < a->getStepCount(); ++k) {
            // The camera cuts the corner by less than one step of the highest speed.
            const double off = std::min(fromSegment(a->cameraX[k], a->cameraY[k], 0, 0, 600, 0),
                                        fromSegment(a->cameraX[k], a->cameraY[k], 600, 0, 600, 400));
            EXPECT_LT(off, 100.0) << k;
        }
    }
}

TEST(SimpleRouteAnimationTest, PointCountsAtTheEdges)
{
    SimpleRouteAnimation none(nullptr, nullptr, 0);
    EXPECT_EQ(1, none.generateRouteAnimation());
    std::unique_ptr<SimpleRouteAnimation> one(generated({{7}, {9}}));
    EXPECT_EQ(1, one->getStepCount());
    EXPECT_EQ(std::vector<int>{500}, one->viewHeights);
}

TEST(SimpleRouteAnimationTest, HeadingsOfStraightFlights)
{
    struct Row {
        const char* name;
        Route route;
        double heading;
    } rows[] = {
        {"TowardsLargerY", {{0, 0}, {0, 800}}, 3.1415927410125732},
        {"TowardsSmallerY", {{0, 0}, {800, 0}}, 0.0},
        {"TowardsLargerX", {{0, 800}, {0, 0}}, 3 * 3.1415927410125732 / 2},
        {"TowardsSmallerX", {{800, 0}, {0, 0}}, 3.1415927410125732 / 2},
        {"DiagonalDown", {{0, -800}, {0, -800}}, std::atan2(1.0, 1.0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<SimpleRouteAnimation> a(generated(row.route));
        for (int step : {0, 1, a->getStepCount() / 2, a->getStepCount() - 1, a->getStepCount() + 5})
            EXPECT_DOUBLE_EQ(row.heading, a->getHeading(step)) << step;
    }
}

}  // namespace
