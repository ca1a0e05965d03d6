// The fixed-point turn against a turn in doubles written here from the angle's sine and cosine, the worked
// coefficients, scale 0, the extremes of the int range, and the buffer copies and moves.
#include "peloxmrc/FixedRotation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "mapengine/PointBuffer.h"
#include "peloxmrc/DoublePointBuffer.h"

namespace {

constexpr double PI = 3.14159265358979323846;

struct TurnRow {
    const char* name;
    double pixels;  // the scale times 65536: the size in pixels of a 16.16 unit shape
    // In radians; a positive angle turns the x axis toward the y axis, so (1, 0) goes to (cos,
    // sin).
    double theta;
};

class FixedRotationTableTest : public ::testing::TestWithParam<TurnRow> {};

// An outline of a marker in 16.16 around its origin, as the animated layers turn it, plus points off its axes.
std::vector<std::pair<int, int>> outline()
{
    std::vector<std::pair<int, int>> points;
    // Steps of 15 degrees round an ellipse with half axes 1.5 and 1: i = 0 gives (98304, 0), i = 6
    // gives (0, 65536).
    for (int i = 0; i < 24; i++) {
        double a = i * 2 * PI / 24;
        points.emplace_back(int(std::lround(1.5 * 65536 * std::cos(a))), int(std::lround(65536 * std::sin(a))));
    }
    points.emplace_back(0, 0);
    points.emplace_back(65536, -65536);
    points.emplace_back(-2 * 65536 + 12345, 3 * 65536 - 1);
    // One below a whole unit: 65535 has whole part 0 and a full fraction, while -65535 splits into
    // whole part -1 and fraction 1.
    points.emplace_back(0xFFFF, -0xFFFF);
    return points;
}

}  // namespace

TEST_P(FixedRotationTableTest, TurnsAndScalesWithinOneUnitOfTheDoubleTurn)
{
    const TurnRow& row = GetParam();
    double scale = row.pixels / 65536.0;
    FixedRotation turn(scale, row.theta);
    double c = std::cos(row.theta), s = std::sin(row.theta);
    for (auto [px, py] : outline()) {
        int x = px, y = py;
        // rotate overwrites both arguments, so each overload starts from its own copy of the
        // point.
        turn.rotate(x, y);
        double wantX = scale * (px * c - py * s);
        double wantY = scale * (px * s + py * c);
        EXPECT_NEAR(x, wantX, 1.0) << "point " << px << ", " << py;
        EXPECT_NEAR(y, wantY, 1.0) << "point " << px << ", " << py;
        double dx = px, dy = py;
        turn.rotate(dx, dy);
        // Far tighter than 15-bit coefficients could reach, so the double overload has to turn
        // with the full sine and cosine. The added 1 keeps the tolerance above zero where the
        // expected value is near 0.
        EXPECT_NEAR(dx, wantX, 1e-9 * (1 + std::fabs(wantX)));
        EXPECT_NEAR(dy, wantY, 1e-9 * (1 + std::fabs(wantY)));
    }
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    AnglesAndScales, FixedRotationTableTest,
    ::testing::Values(TurnRow{"OnePixelUnturned", 1, 0}, TurnRow{"OnePixelQuarter", 1, PI / 2},
                      TurnRow{"HalfPixelSixth", 0.5, PI / 6}, TurnRow{"TenPixelsEighth", 10, PI / 4},
                      TurnRow{"FortyEightPixelsTwoThirds", 48, 2 * PI / 3}, TurnRow{"TwelvePixelsHalf", 12, PI},
                      TurnRow{"SeventyPixelsBack", 70, -PI / 3}, TurnRow{"TwoHundredPixelsOdd", 200, 5.5},
                      TurnRow{"ThousandPixels", 1000, 1.0}, TurnRow{"TinyScale", 0.01, 2.0},
                      TurnRow{"NegativeScale", -20, 0.7}),
    [](const ::testing::TestParamInfo<TurnRow>& info) { return info.param.name; });

TEST(FixedRotationTest, ScaleOneUnturnedKeepsFourteenBitsAndThePoint)
{
    FixedRotation turn(1.0, 0.0);
    // A coefficient is scale * cos * 2^shift, here 1 * 2^14 = 16384, which takes 15 bits; a shift
    // of 15 would need a sixteenth.
    EXPECT_EQ(turn.shift, 14);
    EXPECT_EQ(turn.cosX, 16384);
    EXPECT_EQ(turn.cosY, 16384);
    EXPECT_EQ(turn.sinX, 0);
    EXPECT_EQ(turn.sinY, 0);
    // The product 655360 * 16384 is 10 * 2^30, beyond 32 bits, so the point only survives if the
    // multiplication is done wider before shifting back by 14.
    int x = 10 * 65536, y = 0;
    turn.rotate(x, y);
    EXPECT_EQ(x, 10 * 65536);
    EXPECT_EQ(y, 0);
}

TEST(FixedRotationTest, AQuarterTurnOfThirtyUnitsAtPixelScaleEndsOnTheYAxis)
{
    FixedRotation turn(1.0 / 65536, PI / 2);
    // The small scale leaves room for more fractional bits: 2^30 / 65536 is again 16384. The point
    // then ends at 30 * 2^16 * 2^14 / 2^30 = 30.
    EXPECT_EQ(turn.shift, 30);
    int x = 30 * 65536, y = 0;
    turn.rotate(x, y);
    EXPECT_NEAR(x, 0, 1);
    EXPECT_NEAR(y, 30, 1);
}

// Infinite scales count as zero here, unlike huge finite ones, whose results are held at the ends
// of the int range.
TEST(FixedRotationTest, ScaleZeroAndScalesThatAreNoNumberSendEveryPointToTheOrigin)
{
    for (double scale : {0.0, std::nan(""), double(INFINITY), -double(INFINITY)}) {
        FixedRotation turn(scale, 1.0);
        EXPECT_EQ(turn.shift, 30) << scale;
        for (auto [px, py] : outline()) {
            int x = px, y = py;
            turn.rotate(x, y);
            EXPECT_EQ(x, 0) << scale;
            EXPECT_EQ(y, 0) << scale;
        }
        int x = INT32_MIN, y = INT32_MAX;
        turn.rotate(x, y);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
    }
}

// The coefficients of large scales have fewer fractional bits than 16; the whole part is then multiplied up,
// and results beyond the int range are held at its ends.
TEST(FixedRotationTest, LargeScalesMultiplyTheWholePartAndHoldTheIntRange)
{
    FixedRotation turn(1000.0, PI / 6);
    // The cosine coefficient stands for about 866, and 866 * 2^16 would need 26 bits, so 15 bits
    // leave fewer than 16 for the fraction.
    EXPECT_LT(turn.shift, 16);
    int x = 3 * 65536 + 777, y = -65536;
    turn.rotate(x, y);
    double c = std::cos(PI / 6), s = std::sin(PI / 6);
    // Since y is -65536, the term -y * s becomes +65536 * s. The results, about 203.7 and 41.9
    // million, lie inside the int range, so this part measures precision and not the holding.
    double wantX = 1000.0 * ((3 * 65536 + 777) * c + 65536 * s);
    double wantY = 1000.0 * ((3 * 65536 + 777) * s - 65536 * c);
    // Fifteen significant bits of the coefficients.
    EXPECT_NEAR(x, wantX, std::fabs(wantX) / 16384);
    EXPECT_NEAR(y, wantY, std::fabs(wantY) / 16384);

    // With these points a positive scale drives x to the upper end and y to the lower, a negative
    // one the reverse. At -1e300 even the product in doubles overflows.
    for (double scale : {1e6, 1e30, -1e300}) {
        FixedRotation big(scale, 0.3);
        int bx = INT32_MAX, by = INT32_MIN;
        big.rotate(bx, by);
        bool atEnds = (bx == INT32_MAX || bx == INT32_MIN) && (by == INT32_MAX || by == INT32_MIN);
        EXPECT_TRUE(atEnds) << scale << ": " << bx << ", " << by;
    }
}

// At the int range's ends the coefficients' 15 bits dominate: each coefficient unit weighs 2^31 / 2^30 = 2 units,
// and a coefficient is off by up to 1.5 (the truncation of a negative value plus 0.5).
TEST(FixedRotationTest, ExtremePointsAtPixelScaleStayWithinTheCoefficientsPrecision)
{
    for (double theta : {0.1, -2.5, PI / 4}) {
        FixedRotation turn(1.0 / 65536, theta);
        for (auto [px, py] : std::vector<std::pair<int, int>>{
                 {INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MIN}, {INT32_MIN, INT32_MAX}, {INT32_MAX, 0}}) {
            int x = px, y = py;
            turn.rotate(x, y);
            double wantX = (double(px) * std::cos(theta) - double(py) * std::sin(theta)) / 65536;
            double wantY = (double(px) * std::sin(theta) + double(py) * std::cos(theta)) / 65536;
            // Two products, each off by up to 1.5 coefficient units of weight 2, give 2 * 3 = 6.
            EXPECT_NEAR(x, wantX, 6.0);
            EXPECT_NEAR(y, wantY, 6.0);
        }
    }
}

TEST(FixedRotationTest, WholeBuffersAreTurnedMovedAndCopied)
{
    PointBuffer ints;
    ints.ensureCapacity(3, false);
    int xs[3] = {65536, 0, -65536}, ys[3] = {0, 65536, 0};
    for (int i = 0; i < 3; i++) {
        ints.x[i] = xs[i] * 10;
        ints.y[i] = ys[i] * 10;
    }
    // Writing through the arrays does not change count, so it is set by hand before the calls that
    // work on the whole buffer.
    ints.count = 3;
    FixedRotation turn(1.0 / 65536, PI / 2);
    turn.rotateAll(ints);
    FixedRotation::translateAll(ints, 100, 200);
    // The first point is (10, 0) in pixels: the quarter turn makes it (0, 10), the move (100,
    // 210). The second, (0, 10), becomes (-10, 0) and then (90, 200).
    EXPECT_NEAR(ints.x[0], 100, 1);
    EXPECT_NEAR(ints.y[0], 210, 1);
    EXPECT_NEAR(ints.x[1], 90, 1);
    EXPECT_NEAR(ints.y[1], 200, 1);

    DoublePointBuffer doubles;
    doubles.ensureCapacity(3, false);
    for (int i = 0; i < 3; i++) {
        doubles.x[i] = xs[i] / 65536.0;
        doubles.y[i] = ys[i] / 65536.0;
    }
    doubles.count = 3;
    FixedRotation doubleTurn(2.0, PI);
    doubleTurn.rotateAll(doubles);
    FixedRotation::translateAll(doubles, 0.5, -0.25);
    // A half turn at scale 2 takes (1, 0) to (-2, 0) and (0, 1) to (0, -2); the move then adds 0.5
    // and -0.25.
    EXPECT_NEAR(doubles.x[0], -1.5, 1e-12);
    EXPECT_NEAR(doubles.y[1], -2.25, 1e-12);

    PointBuffer fromDoubles;
    // The target comes first and starts without any capacity, so copy has to make room itself.
    FixedRotation::copy(fromDoubles, doubles);
    EXPECT_EQ(fromDoubles.count, 3);
    EXPECT_EQ(fromDoubles.x[0], -1);  // integer part of -1.5
    // Cut toward zero from -2.25; rounding down would give -3 here and -2 for the x above.
    EXPECT_EQ(fromDoubles.y[1], -2);

    PointBuffer intCopy;
    FixedRotation::copy(intCopy, ints);
    EXPECT_EQ(intCopy.count, 3);
    EXPECT_EQ(intCopy.x[2], ints.x[2]);

    DoublePointBuffer doubleCopy;
    FixedRotation::copy(doubleCopy, doubles);
    EXPECT_EQ(doubleCopy.count, 3);
    EXPECT_EQ(doubleCopy.y[2], doubles.y[2]);

    // Moves near the int limits stay at the limits.
    FixedRotation::translateAll(ints, INT32_MAX, INT32_MIN);
    // The first move already holds x at the top, but y, near 210, only reaches about INT32_MIN +
    // 210. This second move takes y past the lower end.
    FixedRotation::translateAll(ints, 0, -1000);
    EXPECT_EQ(ints.x[0], INT32_MAX);
    EXPECT_EQ(ints.y[0], INT32_MIN);
}

TEST(FixedRotationTest, DoubleBuffersKeepLargerArraysOnlyWhenAsked)
{
    DoublePointBuffer points;
    points.ensureCapacity(8, false);
    double* first = points.x;
    // With true, a larger array is kept, so the pointer must stay the same. With false, the
    // capacity becomes exactly the size asked for, and first is not used again because its array
    // may have been replaced.
    points.ensureCapacity(5, true);
    EXPECT_EQ(points.capacity, 8);
    EXPECT_EQ(points.x, first);
    points.ensureCapacity(5, false);
    EXPECT_EQ(points.capacity, 5);
    points.ensureCapacity(5, false);
    EXPECT_EQ(points.capacity, 5);
}
