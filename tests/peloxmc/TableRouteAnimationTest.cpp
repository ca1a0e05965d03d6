// The three-pass flight over table paths: camera steps checked against the route's points (on the polyline,
// speeding up gently, ending exactly at the last point), remaining distances summed from the camera steps, view
// heights from the table, look-at points ahead on the route, table lookups, and the logged failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "peloxmc/TableFlightPath.h"
#include "peloxmc/TableRouteAnimation.h"
#include "support/LoggedRuntimeTest.h"

namespace {

// Distance of (x, y) from the polyline.
double fromPolyline(double x, double y, const std::vector<int>& xs, const std::vector<int>& ys)
{
    double best = 1e300;
    for (size_t i = 1; i < xs.size(); ++i) {
        const double ax = xs[i - 1], ay = ys[i - 1], dx = xs[i] - ax, dy = ys[i] - ay;
        double t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy);
        t = t < 0 ? 0 : t > 1 ? 1 : t;
        best = std::min(best, std::hypot(x - (ax + t * dx), y - (ay + t * dy)));
    }
    return best;
}

class TableRouteAnimationTest : public LoggedRuntimeTest {
protected:
    TableFlightPath* path(std::vector<int> xs, std::vector<int> ys)
    {
        return new TableFlightPath(xs.data(), ys.data(), static_cast<int>(xs.size()));
    }
};

TEST_F(TableRouteAnimationTest, StraightFlightFollowsTheRoute)
{
    std::unique_ptr<TableFlightPath> p(path({0, 3000}, {0, 0}));
    p->setSpeedTable({{0, 20.0}});
    std::unique_ptr<TableRouteAnimation> a(static_cast<TableRouteAnimation*>(p->createAnimation(nullptr)));
    ASSERT_NE(nullptr, a);
    const int n = a->getStepCount();
    const int end = n - 1;
    ASSERT_GT(n, 100);
    EXPECT_EQ(0, a->cameraX[0]);
    EXPECT_EQ(1, a->cameraX[1]);
    EXPECT_EQ(3000, a->cameraX[end]);
    int widest = 0;
    for (int k = 1; k < n; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(0, a->cameraY[k]);
        EXPECT_EQ(0, a->lookAtY[k]);
        const int spacing = a->cameraX[k] - a->cameraX[k - 1];
        EXPECT_GE(spacing, 0);
        // The speed rises by a tenth of a unit a step towards the table's 20.
        // The last step jumps onto the route's end from within twice the speed.
        EXPECT_LE(spacing, k < end ? 21 : 42);
        if (k < end) {
            EXPECT_GE(spacing, widest);
            widest = std::max(widest, spacing);
        }
        EXPECT_GE(a->lookAtX[k], a->lookAtX[k - 1]);
        EXPECT_EQ(1, a->routeIndex[k]);
        EXPECT_EQ(2000, a->getViewHeight(k));
    }
    // Speeding up stops within one unit below the speed class.
    EXPECT_EQ(19, widest);
    EXPECT_EQ(3000, a->lookAtX[end]);

    // Without a map the remaining distance is the camera's raster path still to fly, truncated.
    EXPECT_EQ(0, a->remainingMetres[end]);
    double flown = 0;
    for (int k = 1; k < end; ++k) {
        flown += a->cameraX[k] - a->cameraX[k - 1];
        EXPECT_NEAR(a->remainingMetres[0] - flown, a->remainingMetres[k], 1.0) << k;
    }
    EXPECT_LE(a->remainingMetres[0], 3000);
    EXPECT_GE(a->remainingMetres[0], 3000 - 2 * 21);
    EXPECT_NE(std::string::npos, logText().find("M3DRouteControl::generateRouteAnimation routeLength = 3000"));
}

TEST_F(TableRouteAnimationTest, CornerFlightStaysNearTheRouteWithTableHeights)
{
    const std::vector<int> xs{0, 2000, 2000}, ys{0, 0, 2000};
    std::unique_ptr<TableFlightPath> p(path(xs, ys));
    p->setSpeedTable({{0, 20.0}});
    p->setHeightTable({{2, 800}, {0, 3000}});
    std::unique_ptr<TableRouteAnimation> a(static_cast<TableRouteAnimation*>(p->createAnimation(nullptr)));
    ASSERT_NE(nullptr, a);
    const int n = a->getStepCount();
    EXPECT_EQ(2000, a->cameraX[n - 1]);
    EXPECT_EQ(2000, a->cameraY[n - 1]);
    EXPECT_EQ(2000, a->lookAtX[n - 1]);
    EXPECT_EQ(2000, a->lookAtY[n - 1]);
    for (int k = 0; k < n; ++k) {
        SCOPED_TRACE(k);
        // The camera turns towards the next point once within five steps of the corner.
        EXPECT_LT(fromPolyline(a->cameraX[k], a->cameraY[k], xs, ys), 5 * 21.0);
        // The look-at point runs along the legs, cutting the corner by no more than rounding.
        EXPECT_LE(fromPolyline(a->lookAtX[k], a->lookAtY[k], xs, ys), 1.5);
        if (k > 0) {
            EXPECT_GE(a->routeIndex[k], a->routeIndex[k - 1]);
            EXPECT_LE(a->remainingMetres[k], a->remainingMetres[k - 1]);
        }
        EXPECT_EQ(a->routeIndex[k] < 2 ? 3000 : 800, a->viewHeights[k]);
    }
}

TEST_F(TableRouteAnimationTest, RemainingDistanceBeyondTheIntRangeStopsAtItsEnd)
{
    // A route across the whole int range, as the service's points may lie: about twice the largest int long.
    std::vector<int> xs, ys;
    for (int64_t x = -2000000000; x <= 2000000000; x += 60000) {
        xs.push_back(static_cast<int>(x));
        ys.push_back(0);
    }
    std::unique_ptr<TableFlightPath> p(path(xs, ys));
    // Fast enough to stay within the most steps a flight has.
    p->setSpeedTable({{0, 50000.0}});
    std::unique_ptr<TableRouteAnimation> a(static_cast<TableRouteAnimation*>(p->createAnimation(nullptr)));
    ASSERT_NE(nullptr, a);
    const int n = a->getStepCount();
    EXPECT_EQ(INT_MAX, a->remainingMetres[0]);
    EXPECT_EQ(0, a->remainingMetres[n - 1]);
    // Once within the range, what is left is the raster path still to fly, short of the last jump onto the end by
    // a few steps of the speed.
    const int leftAt = n / 2;
    EXPECT_NEAR(2000000000.0 - a->cameraX[leftAt], a->remainingMetres[leftAt], 6 * 50000.0);
    for (int k = 1; k < n; ++k) {
        ASSERT_GE(a->remainingMetres[k], 0) << k;
        ASSERT_LE(a->remainingMetres[k], a->remainingMetres[k - 1]) << k;
    }
}

TEST_F(TableRouteAnimationTest, CornersAtTheIntEndsKeepTheCameraOnTheMap)
{
    // At full motorway speed the camera's smoothed direction carries it past a corner before it turns; a corner
    // the service puts at an end of the int range leaves it no room beyond.
    const int hi = INT_MAX, lo = INT_MIN, leg = 60000, turn = 1500;
    struct Row {
        const char* name;
        std::vector<int> xs, ys;
    } rows[] = {
        {"RightEdge", {hi - leg, hi, hi}, {0, 0, turn}},
        {"LeftEdge", {lo + leg, lo, lo}, {0, 0, turn}},
        {"BottomEdge", {0, 0, turn}, {hi - leg, hi, hi}},
        {"TopEdge", {0, 0, turn}, {lo + leg, lo, lo}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<TableFlightPath> p(path(row.xs, row.ys));
        p->setSpeedTable({{0, 200.0}});
        std::unique_ptr<TableRouteAnimation> a(static_cast<TableRouteAnimation*>(p->createAnimation(nullptr)));
        ASSERT_NE(nullptr, a);
        const int n = a->getStepCount();
        EXPECT_EQ(row.xs[2], a->cameraX[n - 1]);
        EXPECT_EQ(row.ys[2], a->cameraY[n - 1]);
        // Within the five steps of the turn from the route, at the speed and its one unit of slack.
        for (int k = 0; k < n; ++k)
            ASSERT_LT(fromPolyline(a->cameraX[k], a->cameraY[k], row.xs, row.ys), 5 * 201.0) << k;
    }
}

TEST_F(TableRouteAnimationTest, TableLookupsByPointIndex)
{
    std::unique_ptr<TableFlightPath> p(path({0, 1}, {0, 0}));
    EXPECT_EQ(20, p->getSpeedClass(3));
    EXPECT_EQ(2000, p->getViewHeight(3));
    p->setSpeedTable({{5, 30.7}, {3, 10.2}, {8, 50.0}});
    p->setHeightTable({{4, 900}, {1, 1200}});
    const struct {
        int point, speed, height;
    } rows[] = {{0, 10, 1200}, {3, 10, 1200}, {4, 10, 900}, {5, 30, 900}, {7, 30, 900}, {8, 50, 900}, {99, 50, 900}};
    for (const auto& row : rows) {
        EXPECT_EQ(row.speed, p->getSpeedClass(row.point)) << row.point;
        EXPECT_EQ(row.height, p->getViewHeight(row.point)) << row.point;
    }
}

TEST_F(TableRouteAnimationTest, FailuresAreLogged)
{
    struct Row {
        const char* name;
        std::vector<int> xs, ys;
        const char* message;
    } rows[] = {
        {"OnePoint", {5}, {5}, "called while routeLength==0"},
        {"AllPointsEqual", {5, 5, 5}, {7, 7, 7}, "called while routeLength==0"},
        {"JumpTooLarge", {0, 70000}, {0, 0}, "getRouteLength: distance too large."},
        {"TooShortForTwoSteps", {0, 1}, {0, 0}, "steps <= 1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<TableFlightPath> p(path(row.xs, row.ys));
        EXPECT_EQ(nullptr, p->createAnimation(nullptr));
        EXPECT_NE(std::string::npos, logText().find(row.message));
    }
}

}  // namespace

// A route whose flight would have more than MAX_STEPS steps (forty legs of 65536 units at 20 units a step) is not
// generated: the generation ends there instead of growing its arrays and running on with the route's length.
TEST_F(TableRouteAnimationTest, AFlightOfMoreThanTheMostStepsIsNotGenerated)
{
    std::vector<int> xs, ys;
    for (int i = 0; i < 41; ++i) {
        xs.push_back(65536 * i);
        ys.push_back(0);
    }
    std::unique_ptr<TableFlightPath> p(path(xs, ys));
    p->setSpeedTable({{0, 20.0}});
    EXPECT_EQ(nullptr, p->createAnimation(nullptr));
    EXPECT_NE(std::string::npos, logText().find("M3DRouteControl::generateRouteAnimation steps > 100000"));
}

// Speeds asked for that stop the path on the given call.
class StoppingPath : public TableFlightPath {
public:
    using TableFlightPath::TableFlightPath;
    int getSpeedClass(int point) override
    {
        if (++asked == stopAt) requestStop();
        return TableFlightPath::getSpeedClass(point);
    }
    int asked = 0;
    int stopAt = 0;
};

// A stop asked for from another thread ends the generation at its next step, in each of the three passes.
TEST_F(TableRouteAnimationTest, AStoppedGenerationEndsAtItsNextStep)
{
    std::vector<int> xs, ys;
    for (int i = 0; i < 200; ++i) {
        xs.push_back(40 * i);
        ys.push_back(0);
    }
    StoppingPath whole(xs.data(), ys.data(), 200);
    std::unique_ptr<RouteAnimation> done(whole.createAnimation(nullptr));
    ASSERT_NE(nullptr, done);
    const int calls = whole.asked;
    for (int stopAt : {1, calls / 4, calls / 2, calls - 5}) {
        SCOPED_TRACE(stopAt);
        StoppingPath p(xs.data(), ys.data(), 200);
        p.stopAt = stopAt;
        EXPECT_EQ(nullptr, p.createAnimation(nullptr));
        EXPECT_LE(p.asked, stopAt + 1);
    }
}
