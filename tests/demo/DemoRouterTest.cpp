// Routes over the demo town: the mode decides which roads count, steps follow streets with their turns.
#include "demo/DemoRouter.h"

#include <gtest/gtest.h>

using demo::DemoRouter;
using demo::DemoTown;
using demo::Point;
using demo::RouteMode;

namespace {

// Routes between raster points of one shared town are worked out in each mode and compared with
// distances, times and turns that can be added up by hand. Turn angles are checked first on their
// own, since the steps of a route carry them. The route tests then read a result from its parts to
// its totals: found before steps, steps before points. The town is built on the first call and is
// only read afterwards, so the tests can run in any order.
const DemoTown& town() {
    static const DemoTown t;
    return t;
}

} // namespace

// Raster y grows southwards, so {0, 1} heads south and east to south is a right turn. Angles come
// in fixed sizes: the 45 degrees from {1, 0} to {1, 1} are answered as 35.
TEST(DemoRouterTest, TurnAnglesAreQuantisedWithRightPositive) {
    struct Row {
        const char* name;
        Point before, after;
        int angle;
    };
    const Row rows[] = {
        {"straight on", {1, 0}, {5, 0}, 0},          {"east then south: right", {1, 0}, {0, 1}, 90},
        {"east then north: left", {1, 0}, {0, -1}, -90}, {"back", {1, 0}, {-1, 0}, 180},
        {"slight right", {1, 0}, {1, 1}, 35},         {"slight left", {0, 1}, {1, 1}, -35},
    };
    for (const Row& r : rows)
        EXPECT_EQ(DemoRouter::turnAngle(r.before, r.after), r.angle) << r.name;
}

TEST(DemoRouterTest, CarRouteToTheMotorwayFollowsCastleRoadTheLinkAndTheMotorway) {
    const auto route = DemoRouter(town()).route(Point{2000, 2000}, Point{3800, 0}, RouteMode::CAR);
    ASSERT_TRUE(route.found);
    // The size must hold before the loop below, which indexes expected by the step number.
    ASSERT_EQ(route.steps.size(), 3u);
    struct Expected {
        const char16_t* street;
        int angle, metres, seconds;
    };
    // 1400 m at 50 km/h, 400 m at 80 km/h, 2000 m at 120 km/h.
    const Expected expected[] = {{u"Castle Road", 0, 1400, 101}, {u"Harbour Link", 0, 400, 18},
                                 {u"Motorway A 7", -90, 2000, 60}};
    for (size_t i = 0; i < route.steps.size(); ++i) {
        EXPECT_EQ(route.steps[i].street, expected[i].street) << i;
        EXPECT_EQ(route.steps[i].angle, expected[i].angle) << i;
        EXPECT_EQ(route.steps[i].metres, expected[i].metres) << i;
        EXPECT_EQ(route.steps[i].seconds, expected[i].seconds) << i;
    }
    EXPECT_EQ(route.metres, 3800);
    EXPECT_EQ(route.seconds, 179);
    EXPECT_EQ(route.points.front(), (Point{2000, 2000}));
    EXPECT_EQ(route.points.back(), (Point{3800, 0}));
    EXPECT_EQ(route.steps[2].at, (Point{3800, 2000}));
    EXPECT_EQ(route.steps[1].points, (std::vector<Point>{{3400, 2000}, {3800, 2000}}));
}

TEST(DemoRouterTest, OnFootTheParkWalkCutsTheCornerThatCarsDriveAround) {
    const Point from{1400, 2200}, to{1600, 2400};
    const auto walk = DemoRouter(town()).route(from, to, RouteMode::PEDESTRIAN);
    ASSERT_TRUE(walk.found);
    ASSERT_EQ(walk.steps.size(), 1u);
    EXPECT_EQ(walk.steps[0].street, u"Park Walk");
    EXPECT_EQ(walk.metres, 283);
    EXPECT_EQ(walk.seconds, 204);  // 283 m at 5 km/h

    const auto drive = DemoRouter(town()).route(from, to, RouteMode::SHORTEST);
    ASSERT_TRUE(drive.found);
    EXPECT_EQ(drive.metres, 400);
    ASSERT_EQ(drive.steps.size(), 2u);
    // Both ways round the block are 200 m + 200 m, and one turns left where the other turns right,
    // so only the size of the angle is fixed.
    EXPECT_EQ(std::abs(drive.steps[1].angle), 90);
}

TEST(DemoRouterTest, WalkersNeverUseTheMotorway) {
    const auto walk = DemoRouter(town()).route(Point{2000, 2000}, Point{3800, 0}, RouteMode::PEDESTRIAN);
    ASSERT_TRUE(walk.found);
    for (const auto& step : walk.steps) {
        EXPECT_NE(step.street, u"Motorway A 7");
        EXPECT_NE(step.street, u"Harbour Link");
    }
    // The goal snaps to a node open to walkers, so the route is found although it ends west of the
    // motorway.
    EXPECT_LT(walk.points.back().x, 3800);
}

TEST(DemoRouterTest, StartAndGoalAtOneNodeGiveAnEmptyFoundRoute) {
    // Both points snap to the crossing at (2000, 2000). Such a route counts as found, which tells
    // it apart from a failed search.
    const auto route = DemoRouter(town()).route(Point{2000, 2000}, Point{2001, 2001}, RouteMode::CAR);
    EXPECT_TRUE(route.found);
    EXPECT_TRUE(route.steps.empty());
    EXPECT_EQ(route.metres, 0);
}
