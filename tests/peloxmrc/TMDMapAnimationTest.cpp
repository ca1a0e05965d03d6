// The animation's values as tables: size factor by resolution, dash spacing, colour and offset by speed and time,
// the blink, the dash heads and tails along screen lines (with the cap on dashes), and the marker text choice.
#include "peloxmrc/TMDMapAnimation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "mapengine/PointBuffer.h"
#include "peloxmrc/FixedRotation.h"

namespace {

// Calls the parts of TMDMapAnimation directly, with times, resolutions and positions passed in as
// plain numbers, so no map, painter or clock is involved. The dash functions build on each other:
// flowSpacing turns speed and resolution into a spacing, flowShift turns spacing and elapsed time
// into a shift, and placeDashes turns both into heads and tails. These are static, while the size
// factor, speed colours, marker shape and marker text need an animation object. shapeMarker leaves
// its result in the object's head position, outline and disc, which the next call replaces, so the
// tests read them straight after each call.
TEST(TMDMapAnimationTest, SizeFactorByResolution)
{
    TMDMapAnimation a;
    struct Row {
        const char* name;
        double mpp;
        double factor;
    } rows[] = {
        {"smallest at 1000 m", 1000.0, 0.3},
        // 0.3 + 0.7 x (0.0033333 - 0.001) / 0.124 worked by hand.
        {"300 m", 300.0, 0.313172},
        {"full at 8 m", 8.0, 1.0},
        {"held full below 8 m", 2.0, 1.0},
        {"below the smallest at 1500 m", 1500.0, 0.298118},
        {"held full at 0 m", 0.0, 1.0},
        {"no size at a resolution that is no number", std::nan(""), 0.0},
    };
    // The factor is linear in 1/mpp, not in mpp, and is held only at the top: at 1500 m it is 0.3
    // + 0.7 x (0.000667 - 0.001) / 0.124 = 0.298118, already under 0.3. The tolerance covers the
    // six decimals of the table.
    for (const Row& r : rows)
        EXPECT_NEAR(r.factor, a.sizeFactor(r.mpp), 1e-5) << r.name;
}

TEST(TMDMapAnimationTest, SpacingColourAndMphBySpeed)
{
    TMDMapAnimation a;
    struct Row {
        const char* name;
        int64_t kmh;
        double mpp;
        // Pixels between dash heads, cut to a whole number and kept from 10 up to the largest int.
        // At 50 metres per pixel the rows fit 1.6 pixels per km/h: 16 gives 25.6, so 25; 5 gives
        // 8, raised to 10; 2000000000 would give 3200000000 and is held at 2147483647.
        int spacing;
        // The rows fit a division by 1.6093 with a half added before cutting towards zero: 16 km/h
        // is 9.94 mph and becomes 10, while -50 km/h is -31.07, then -30.57, and becomes -30.
        int64_t mph;
        // Points into the animation above, so that object has to outlive the table.
        const Color* colour;
    } rows[] = {
        {"100 km/h close", 100, 50.0, 160, 62, &a.fastColor},
        {"100 km/h middle", 100, 100.0, 96, 62, &a.fastColor},
        {"100 km/h far", 100, 400.0, 48, 62, &a.fastColor},
        {"5 km/h raised to the minimum", 5, 50.0, 10, 3, &a.slowColor},
        {"standing", 0, 50.0, 10, 0, &a.slowColor},
        {"just slow", 15, 50.0, 24, 9, &a.slowColor},
        {"just medium", 16, 50.0, 25, 10, &a.mediumColor},
        {"medium", 25, 50.0, 40, 16, &a.mediumColor},
        {"negative speed", -50, 50.0, 10, -30, &a.slowColor},
        {"speed beyond the int range of pixels", 2000000000, 50.0, 2147483647, 1242776362, &a.fastColor},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.spacing, TMDMapAnimation::flowSpacing(r.kmh, r.mpp)) << r.name;
        EXPECT_EQ(r.mph, TMDMapAnimation::mphOf(r.kmh)) << r.name;
        // Colours are chosen by mph, not km/h, hence the conversion first: 15 km/h is 9 mph and
        // slow, 16 km/h is 10 mph and medium.
        EXPECT_TRUE(r.colour->equals(&a.speedColour(TMDMapAnimation::mphOf(r.kmh)))) << r.name;
    }
    // The loop compares the colours only with the animation's own fields, so a changed field would
    // still pass there; these lines pin one channel of each.
    EXPECT_EQ(255, a.slowColor.getRed());
    EXPECT_EQ(147, a.mediumColor.getGreen());
    EXPECT_EQ(49, a.fastColor.getBlue());
}

TEST(TMDMapAnimationTest, DashOffsetMovesOneSpacingEveryThreeSeconds)
{
    struct Row {
        const char* name;
        int64_t kmh;
        int spacing;
        int64_t elapsed;
        // Added to the shift whole, without reducing it by the spacing: 5 + 7 gives 12 for a
        // spacing of 10. placeDashes takes the remainder later.
        int number;
        // Needs 64 bits: in the last row the number and the moved part add up to 4294251466, and
        // the product before the division by 3000 is larger still.
        int64_t shift;
    } rows[] = {
        {"start", 5, 10, 0, 0, 0},
        {"half way", 5, 10, 1500, 0, 5},
        {"just before the period", 5, 10, 2999, 0, 9},
        {"one period on", 5, 10, 3000, 0, 0},
        {"many periods on", 5, 10, 3000LL * 1000000 + 600, 0, 2},
        {"out of step by the object's number", 5, 10, 1500, 7, 12},
        {"standing: only the number", 0, 10, 1500, 7, 7},
        {"wide spacing", 100, 160, 750, 0, 40},
        {"largest number and spacing", 100, 2147483647, 2999, 2147483647, 2147483647LL + 2147483647LL * 2999 / 3000},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.shift, TMDMapAnimation::flowShift(r.kmh, r.spacing, r.elapsed, r.number)) << r.name;
}

TEST(TMDMapAnimationTest, MarkersBlinkEverySecond)
{
    // The time alone decides, by its remainder over 2000 ms: below 1000 the markers show.
    // 1765000001500 leaves 1500, so they are hidden. Markers asked about at the same time
    // therefore blink together.
    struct Row {
        int64_t now;
        bool shown;
    } rows[] = {{0, true}, {999, true}, {1000, false}, {1999, false}, {2000, true}, {1765000000000LL + 500, true},
                {1765000001500LL, false}};
    for (const Row& r : rows)
        EXPECT_EQ(r.shown, TMDMapAnimation::markersShown(r.now)) << r.now;
}

struct DashRow {
    const char* name;
    std::vector<std::pair<int, int>> line;
    // Distance of the first head from the line's start, before reduction to the range 0 to spacing
    // - 1: both 23 and -7 become 3 for a spacing of 10.
    int64_t shift;
    int spacing;
    // False means the line gave no dashes because it could not be used, as with a single point. A
    // line too short to reach the first head is still true, with empty buffers.
    bool placed;
    std::vector<std::pair<int, int>> heads;
    // Tail i belongs to head i. It lies 10 pixels straight back along the head's own segment,
    // whatever the spacing: in the diagonal row the spacing is 20, yet the tail is (6, 8) behind.
    // It does not bend round corners, so the head (6, 4) has its tail at (6, -6).
    std::vector<std::pair<int, int>> tails;
};

TEST(TMDMapAnimationTest, DashHeadsAndTailsAlongTheLine)
{
    const DashRow rows[] = {
        {"25 pixels, spacing 10, shift 3", {{100, 50}, {125, 50}}, 3, 10, true,
         {{103, 50}, {113, 50}, {123, 50}}, {{93, 50}, {103, 50}, {113, 50}}},
        {"20 pixels, shift 0: the last head on the end point", {{0, 0}, {20, 0}}, 0, 10, true,
         {{0, 0}, {10, 0}, {20, 0}}, {{-10, 0}, {0, 0}, {10, 0}}},
        {"shift beyond the spacing starts at its remainder", {{100, 50}, {125, 50}}, 23, 10, true,
         {{103, 50}, {113, 50}, {123, 50}}, {{93, 50}, {103, 50}, {113, 50}}},
        {"negative shift starts inside the first spacing", {{100, 50}, {125, 50}}, -7, 10, true,
         {{103, 50}, {113, 50}, {123, 50}}, {{93, 50}, {103, 50}, {113, 50}}},
        {"upwards", {{10, 40}, {10, 15}}, 3, 10, true, {{10, 37}, {10, 27}, {10, 17}}, {{10, 47}, {10, 37}, {10, 27}}},
        {"around a corner, repeated points passed over", {{0, 0}, {6, 0}, {6, 0}, {6, 20}}, 0, 10, true,
         {{0, 0}, {6, 4}, {6, 14}}, {{-10, 0}, {6, -6}, {6, 4}}},
        {"diagonal 3-4-5", {{0, 0}, {30, 40}}, 5, 20, true, {{3, 4}, {15, 20}, {27, 36}}, {{-3, -4}, {9, 12}, {21, 28}}},
        {"shorter than the offset", {{0, 0}, {5, 0}}, 8, 10, true, {}, {}},
        {"one point", {{0, 0}}, 0, 10, false, {}, {}},
    };
    for (const DashRow& r : rows) {
        PointBuffer line, heads, tails;
        // The points are written straight into the arrays below and counted by hand, so room must
        // be made first.
        line.ensureCapacity(static_cast<int>(r.line.size()), false);
        for (const auto& p : r.line) {
            line.x[line.count] = p.first;
            line.y[line.count++] = p.second;
        }
        EXPECT_EQ(r.placed, TMDMapAnimation::placeDashes(line, r.shift, r.spacing, heads, tails)) << r.name;
        // Stops the test on a mismatch, because the loop below indexes the expected vectors by
        // heads.count and could run past their ends.
        ASSERT_EQ(static_cast<int>(r.heads.size()), heads.count) << r.name;
        ASSERT_EQ(heads.count, tails.count) << r.name;
        for (int i = 0; i < heads.count; i++) {
            EXPECT_EQ(r.heads[i], std::make_pair(heads.x[i], heads.y[i])) << r.name << " head " << i;
            EXPECT_EQ(r.tails[i], std::make_pair(tails.x[i], tails.y[i])) << r.name << " tail " << i;
        }
    }
}

// 1001 dashes fit on a line; when one more is due the line gets none at all. Buffers grow past their estimate.
TEST(TMDMapAnimationTest, AtMost1001DashesOnALine)
{
    struct Row {
        const char* name;
        int length;
        bool placed;
        // A head stands at 0 and at the end point too, so 10000 pixels at spacing 10 make 10000 /
        // 10 + 1 = 1001 dashes, and 10010 pixels make 1002.
        int count;
    } rows[] = {{"1001 dashes", 10000, true, 1001}, {"1002 due", 10010, false, 0}, {"far more due", 100000, false, 0}};
    for (const Row& r : rows) {
        PointBuffer line, heads, tails;
        line.ensureCapacity(2, false);
        line.x[0] = 0;
        line.y[0] = 0;
        line.x[1] = r.length;
        line.y[1] = 0;
        line.count = 2;
        EXPECT_EQ(r.placed, TMDMapAnimation::placeDashes(line, 0, 10, heads, tails)) << r.name;
        // A refused line must leave the buffer empty, not holding the heads placed before the
        // limit was met.
        ASSERT_EQ(r.count, heads.count) << r.name;
        if (r.count > 0) {
            EXPECT_EQ(r.length, heads.x[r.count - 1]) << r.name;
        }
    }
}

// The marker's tip lies on the position and its head 30 scaled pixels behind, against the heading (clockwise from
// north on a screen whose y grows downwards); the inner disc (13 pixels) lies around the head.
TEST(TMDMapAnimationTest, MarkerTipOnThePositionHeadBehind)
{
    TMDMapAnimation a;
    const double pi = 3.14159265358979323846;
    struct Row {
        const char* name;
        int heading;
        double size;
        int headX, headY;  // relative to the position (200, 100)
    } rows[] = {
        {"east", 90, 1.0, -30, 0},       {"south", 180, 1.0, 0, -30}, {"west", 270, 1.0, 30, 0},
        {"north", 0, 1.0, 0, 30},         {"east, small", 90, 0.313172, -9, 0},
        {"north-east", 45, 1.0, -21, 21},
    };
    for (const Row& r : rows) {
        // shapeMarker's angle 0 points right on the screen, while heading 0 is north, hence the 90
        // degrees taken off. North-east becomes -45 degrees, which puts the head 30 x 0.707 = 21
        // pixels left of and below the tip.
        a.shapeMarker(r.size, (r.heading - 90) * pi / 180.0, 200, 100);
        EXPECT_NEAR(200 + r.headX, a.headX, 1) << r.name;
        EXPECT_NEAR(100 + r.headY, a.headY, 1) << r.name;
        ASSERT_EQ(27, a.markerOutline.count) << r.name;
        // The two tip points of the outline.
        for (int i : {13, 14}) {
            EXPECT_NEAR(200, a.markerOutline.x[i], 1) << r.name;
            EXPECT_NEAR(100, a.markerOutline.y[i], 1) << r.name;
        }
        ASSERT_EQ(24, a.markerDisc.count) << r.name;
        for (int i = 0; i < a.markerDisc.count; i++) {
            double dx = a.markerDisc.x[i] - a.headX, dy = a.markerDisc.y[i] - a.headY;
            EXPECT_NEAR(13.0 * r.size, std::sqrt(dx * dx + dy * dy), 1.5) << r.name << " disc point " << i;
        }
    }
    // Positions at the edge of the int range stay in it.
    a.shapeMarker(1.0, 0.0, -2147483647, 2147483647);
    // The head would lie 30 pixels left of the position, at -2147483677, and is held at the
    // smallest int instead of wrapping round to the far right.
    EXPECT_EQ(-2147483648LL, static_cast<long long>(a.headX));
    EXPECT_EQ(2147483647, a.headY);
}

// Every marker's outline is the teardrop turned and scaled by the general 16.16 turn and moved to the head, and
// its disc the turned disc scaled and moved, whatever the heading, size and place (near the int range's edge too).
TEST(TMDMapAnimationTest, MarkerOutlineIsTheTeardropTurnedInFixedPoint)
{
    TMDMapAnimation a;
    PointBuffer expected;
    struct Row {
        const char* name;
        double size;
        int sx, sy;
    } rows[] = {
        {"full size", 1.0, 240, 320},         {"smallest", 0.3, 17, 603},
        {"odd size", 0.713, -50, 2000},       {"large", 3.5, 100, 100},
        {"near the int edge", 1.0, 2147483600, -2147483600},
    };
    for (const Row& r : rows) {
        for (int degrees = 0; degrees < 360; degrees += 7) {
            double radians = degrees * 3.14159265358979323846 / 180.0;
            a.shapeMarker(r.size, radians, r.sx, r.sy);
            // Dividing the size by 65536, the unit of a 16.16 number, brings the turned points out
            // in pixels.
            FixedRotation turn(r.size / 65536.0, radians);
            // Turning and moving work in place, so the teardrop is copied first and stays unturned
            // for the next heading.
            FixedRotation::copy(expected, a.teardrop);
            turn.rotateAll(expected);
            FixedRotation::translateAll(expected, a.headX, a.headY);
            ASSERT_EQ(expected.count, a.markerOutline.count) << r.name;
            for (int i = 0; i < expected.count; i++) {
                // Equality is exact here, so shapeMarker must round just as the general turn does;
                // a result one pixel off fails. The disc below is checked against floating point
                // and gets a pixel of tolerance.
                EXPECT_EQ(expected.x[i], a.markerOutline.x[i]) << r.name << " at " << degrees << " point " << i;
                EXPECT_EQ(expected.y[i], a.markerOutline.y[i]) << r.name << " at " << degrees << " point " << i;
            }
            // The disc: 13 pixels at 1 radian from each of its 24 points, scaled and truncated.
            for (int i = 0; i < a.markerDisc.count; i++) {
                double angle = 3.14159265358979323846 / 12.0 * i + 1.0;
                double dx = 13.0 * std::cos(angle) * r.size, dy = 13.0 * std::sin(angle) * r.size;
                EXPECT_NEAR(a.headX + dx, a.markerDisc.x[i], 1.0) << r.name << " disc point " << i;
                EXPECT_NEAR(a.headY + dy, a.markerDisc.y[i], 1.0) << r.name << " disc point " << i;
            }
        }
    }
}

TEST(TMDMapAnimationTest, TeardropDescriptionChoosesTheMarkerText)
{
    TMDMapAnimation a;
    struct Row {
        const char16_t* key;
        const char16_t* value;
        // 1 writes the delay on the marker, 0 the speed.
        int markerText;
    } rows[] = {{u"TEARDROP_DESCRIPTION", u"TD_DELAY", 1},
                {u"TEARDROP_DESCRIPTION", u"TD_OTHER", 1},
                {u"OTHER_KEY", u"TD_SPEED", 1},
                {u"TEARDROP_DESCRIPTION", u"TD_SPEED", 0},
                {u"TEARDROP_DESCRIPTION", u"", 0}};
    // The rows share one animation and depend on their order: the row with the other key expects
    // the 1 left by the row before it, and would fail if it came after the TD_SPEED row.
    for (const Row& r : rows) {
        a.setSkinString(String(r.key), String(r.value));
        EXPECT_EQ(r.markerText, a.markerText);
    }
}

}  // namespace
