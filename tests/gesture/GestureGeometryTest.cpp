// The recogniser's geometry: which way a pen path heads, whether a stroke continues a gesture, packed points.
#include <gtest/gtest.h>

#include "gesture/GestureGeometry.h"

namespace {

// Pen paths are judged by plain functions on screen points, where y grows downwards, so the tests
// need no recogniser and keep no state between them. A path gets a direction from its two end
// points and an allowed angle, and a later stroke is compared with the direction code and end
// point of the gesture before it. Packing squeezes a point into one 32-bit number. Most rows sit
// close to a limit, just inside or just outside it, so that a shifted comparison is noticed.
TEST(GestureGeometryTest, APathHeadsAlongAnAxisOnlyWithinTheAngle)
{
    struct Row {
        const char* name;
        GesturePoint from, to;
        int angle;
        int expected;
    };
    // The angle is the largest slant off an axis. At 45 the ranges of both axes meet, and a path
    // exactly on the diagonal belongs to neither. A larger angle would let the ranges overlap,
    // which the cut to 45 prevents: 40 across and 23 down is about 30 degrees and stays RIGHT.
    const Row rows[] = {
        {"straight down", {10, 10}, {10, 50}, 15, GestureGeometry::DOWN},
        {"straight up", {10, 50}, {10, 10}, 15, GestureGeometry::UP},
        {"straight left", {50, 10}, {10, 10}, 15, GestureGeometry::LEFT},
        {"straight right", {10, 10}, {50, 10}, 15, GestureGeometry::RIGHT},
        {"not moved", {10, 10}, {10, 10}, 15, GestureGeometry::NONE},
        // 10° off the horizontal (rise 7 over 40), and 10° off the vertical.
        {"slightly slanting right", {0, 0}, {40, 7}, 15, GestureGeometry::RIGHT},
        {"slightly slanting down", {0, 0}, {7, 40}, 15, GestureGeometry::DOWN},
        // 70° from the horizontal is 20° off the vertical.
        {"70 degrees with 15", {0, 0}, {15, 41}, 15, GestureGeometry::NONE},
        {"70 degrees with 25", {0, 0}, {15, 41}, 25, GestureGeometry::DOWN},
        {"45 degrees with 15", {0, 0}, {30, 30}, 15, GestureGeometry::NONE},
        {"45 degrees with 45", {0, 0}, {30, -30}, 45, GestureGeometry::NONE},
        // Angles above 45 are used as 45.
        {"30 degrees with 60", {0, 0}, {40, 23}, 60, GestureGeometry::RIGHT},
        {"60 degrees with 60", {0, 0}, {23, 40}, 60, GestureGeometry::DOWN},
    };
    for (const Row& row : rows) {
        const GesturePoint points[] = {row.from, row.to};
        EXPECT_EQ(row.expected, GestureGeometry::classifyDirection(points, 0, 1, row.angle)) << row.name;
    }
}

TEST(GestureGeometryTest, IndexesOutsideThePointsHaveNoDirection)
{
    GesturePoint points[GestureGeometry::kMaxPoints] = {};
    // The other points are zero, so the path from index 0 to 199 runs 40 straight down. Index 199
    // is the last one accepted.
    points[199] = {0, 40};
    EXPECT_EQ(GestureGeometry::DOWN, GestureGeometry::classifyDirection(points, 0, 199, 15));
    EXPECT_EQ(GestureGeometry::NONE, GestureGeometry::classifyDirection(points, 0, 200, 15));
    EXPECT_EQ(GestureGeometry::NONE, GestureGeometry::classifyDirection(points, -1, 199, 15));
    // A path from a point to itself has no length, so it has no direction whatever the index.
    EXPECT_EQ(GestureGeometry::NONE, GestureGeometry::classifyDirection(points, 5, 5, 15));
    EXPECT_EQ(GestureGeometry::NONE, GestureGeometry::classifyDirection(points, 0, 0, 15));
}

TEST(GestureGeometryTest, AStrokeContinuesAGestureOnItsWayOnWithinTheSidewaysTolerance)
{
    struct Row {
        const char* name;
        // Codes 0 to 3 stand for up, down, left and right, and 8 to 11 for the diagonals named in
        // the rows. A shape such as code 4 has no way on, so nothing continues it.
        int code;
        GesturePoint previousEnd, start, end;
        bool expected;
    };
    // A stroke has to start further along the gesture's direction than the previous end, and not
    // too far to its side. With the tolerance of 120 used below, a start at y = 170 is just
    // accepted after an end at y = 50, and 171 is refused. A stroke whose ends coincide gives no
    // line to measure from and is refused too.
    const Row rows[] = {
        {"right, starting further right and a little lower", 3, {100, 50}, {110, 60}, {180, 60}, true},
        {"right, starting left of the end", 3, {100, 50}, {90, 50}, {180, 50}, false},
        {"right, too far below", 3, {100, 50}, {110, 171}, {180, 171}, false},
        {"right, at the sideways limit", 3, {100, 50}, {110, 170}, {180, 170}, true},
        {"left, starting further left", 2, {100, 50}, {90, 50}, {20, 50}, true},
        {"left, starting right of the end", 2, {100, 50}, {110, 50}, {20, 50}, false},
        {"up, starting higher", 0, {50, 100}, {55, 90}, {55, 20}, true},
        {"up, starting lower", 0, {50, 100}, {55, 110}, {55, 20}, false},
        {"down, starting lower", 1, {50, 100}, {45, 110}, {45, 180}, true},
        {"down, too far aside", 1, {50, 100}, {171, 110}, {171, 180}, false},
        // Diagonals: the previous end lies near the stroke's line, behind its start.
        {"down and right, behind the start", 8, {90, 90}, {100, 100}, {150, 150}, true},
        {"down and right, ahead of the start", 8, {110, 110}, {100, 100}, {150, 150}, false},
        {"up and left, behind the start", 9, {110, 110}, {100, 100}, {50, 50}, true},
        {"up and right, behind the start", 10, {90, 110}, {100, 100}, {150, 50}, true},
        {"down and left, behind the start", 11, {110, 90}, {100, 100}, {50, 150}, true},
        {"down and right, far off the line", 8, {300, 0}, {100, 100}, {150, 150}, false},
        {"a stroke whose ends coincide", 8, {90, 90}, {100, 100}, {100, 100}, false},
        {"a shape code", 4, {90, 90}, {100, 100}, {150, 150}, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.expected,
                  GestureGeometry::continuesGesture(row.code, row.previousEnd, row.start, row.end, 120))
            << row.name;
}

TEST(GestureGeometryTest, PointsPackXLowAndYHigh)
{
    // 40 is 0x28 in the low half and 20 is 0x14 in the high half.
    EXPECT_EQ(0x00140028u, GestureGeometry::pack(40, 20));
    // x is cut to 16 bits; y takes the high ones.
    EXPECT_EQ(0x0001FFFFu, GestureGeometry::pack(-1, 1));
    // The low 16 bits of 0x10000 are all zero, so x becomes 0, and its upper bit must not spill
    // into y, which stays 5.
    EXPECT_EQ(0x00050000u, GestureGeometry::pack(0x10000, 5));
}

}  // namespace
