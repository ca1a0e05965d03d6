// Packed coordinates: sizes, the plain, thinned and bounding-box decoders on hand-worked byte strings.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "mapengine/PointBuffer.h"
#include "protocol/PackedGeometry.h"
#include "support/ByteStrings.h"

namespace {

using Points = std::vector<std::pair<int, int>>;

// Format 0x24 (4-byte deltas) for absolute points.
std::string wideForm(const Points& points) {
    // The list must not be empty, because the first point is read unconditionally. It is written
    // as two absolute 4-byte values after the format byte, and every later point only as its
    // difference from the one before.
    std::string out = bytesOf({0x24}) + be32(points[0].first) + be32(points[0].second);
    // The subtraction is done in unsigned because a signed one could overflow, which is undefined.
    // From INT_MIN to INT_MAX the step becomes 0xFFFFFFFF, that is -1, and a decoder that wraps
    // gets back to INT_MAX by adding it.
    for (size_t i = 1; i < points.size(); ++i)
        out += be32(static_cast<int>(unsigned(points[i].first) - unsigned(points[i - 1].first))) +
               be32(static_cast<int>(unsigned(points[i].second) - unsigned(points[i - 1].second)));
    return out;
}

// Goes by count, not capacity, since the buffer may have room for more points than were decoded.
Points pointsOf(const PointBuffer& b) {
    Points out;
    for (int i = 0; i < b.count; ++i)
        out.emplace_back(b.x[i], b.y[i]);
    return out;
}

// The pointer lasts only as long as the string, so callers pass a named string and not a
// temporary.
const unsigned char* bytePtr(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

// pointCount is the number handed to the decoder, start point included. points can be shorter,
// because a repeated step byte uses up a count without yielding a point.
struct DecodeRow {
    const char* name;
    std::string packed;
    int pointCount;
    Points points;
};

// Below 64 the format byte holds two widths, x in bits 3 to 5 and y in bits 0 to 2, so 0x21 means
// 4 and 1. From 64 on, each step is one byte with x in the high nibble and y in the low one, both
// offset by 8 and shifted left by the format minus 64. With format 66, 0x9A moves by (1 << 2, 2 <<
// 2) = (4, 8).
TEST(PackedGeometry, DecodesEveryFormatExactly) {
    DecodeRow rows[] = {
        {"2-byte deltas", bytesOf({0x12}) + be32(100) + be32(200) + bytesOf({0, 1, 0xFF, 0xFF, 0xFE, 0xD4, 0, 5}), 3,
         {{100, 200}, {101, 199}, {-199, 204}}},
        {"widths 0 read as 1 byte", bytesOf({0x00}) + be32(0) + be32(0) + bytesOf({5, 0xFB, 0x80, 0x7F}), 3,
         {{0, 0}, {5, -5}, {-123, 122}}},
        {"4-byte x, 1-byte y", bytesOf({0x21}) + be32(0) + be32(0) + bytesOf({0x80, 0, 0, 0, 0x7F}), 2,
         {{0, 0}, {INT_MIN, 127}}},
        {"x wraps around", bytesOf({0x21}) + be32(INT_MAX) + be32(0) + bytesOf({0, 0, 0, 1, 0}), 2,
         {{INT_MAX, 0}, {INT_MIN, 0}}},
        {"7-byte x delta keeps its low 32 bits", bytesOf({0x38}) + be32(10) + be32(10) +
                                                     bytesOf({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 1}),
         2, {{10, 10}, {8, 11}}},
        {"3-byte deltas", bytesOf({0x1B}) + be32(0) + be32(0) + bytesOf({0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF}), 2,
         {{0, 0}, {-1, 8388607}}},
        {"step bytes, repeat moves without a point, a later 0x88 is a point", bytesOf({64}) + be32(10) + be32(10) +
                                                                                   bytesOf({0x99, 0x99, 0x77, 0x88}),
         5, {{10, 10}, {11, 11}, {11, 11}, {11, 11}}},
        {"leading 0x88 moves nothing", bytesOf({64}) + be32(10) + be32(10) + bytesOf({0x88, 0x99}), 3,
         {{10, 10}, {11, 11}}},
        {"trailing repeats add no point", bytesOf({66}) + be32(0) + be32(0) + bytesOf({0x9A, 0x9A, 0x9A}), 4,
         {{0, 0}, {4, 8}}},
        {"shift 4, negative nibble", bytesOf({68}) + be32(0) + be32(0) + bytesOf({0x08}), 2, {{0, 0}, {-128, 0}}},
        {"shift 31 wraps", bytesOf({95}) + be32(0) + be32(0) + bytesOf({0x98}), 2, {{0, 0}, {INT_MIN, 0}}},
        {"shift 32 and more moves nothing", bytesOf({96}) + be32(3) + be32(4) + bytesOf({0x19, 0xF0}), 3,
         {{3, 4}, {3, 4}, {3, 4}}},
        {"start point only", bytesOf({0x12}) + be32(-5) + be32(6), 1, {{-5, 6}}},
    };
    for (const DecodeRow& row : rows) {
        // An exact-size heap copy: a read past the packed bytes is caught by the address sanitizer.
        std::vector<unsigned char> exact(row.packed.begin(), row.packed.end());
        // Must hold before decoding: if the size rule and the row disagree, the decoder would run
        // on a buffer of the wrong length, so the test stops here.
        ASSERT_EQ(static_cast<int>(exact.size()), packedGeometrySize(exact[0], row.pointCount)) << row.name;
        PointBuffer b;
        int n = decodeObjectGeometry(exact.data(), row.pointCount, b);
        EXPECT_EQ(static_cast<int>(row.points.size()), n) << row.name;
        EXPECT_EQ(row.points, pointsOf(b)) << row.name;
        // Room is made for the full count, even in rows where repeats leave fewer points.
        EXPECT_GE(b.capacity, row.pointCount) << row.name;
    }
}

TEST(PackedGeometry, SizesCountAZeroWidthAsOneByte) {
    EXPECT_EQ(2, packedStepSize(0x00));
    EXPECT_EQ(2, packedStepSize(0x08));
    EXPECT_EQ(8, packedStepSize(0x38));
    EXPECT_EQ(14, packedStepSize(0x3F));
    EXPECT_EQ(1, packedStepSize(64));
    EXPECT_EQ(1, packedStepSize(255));
    // One format byte and two 4-byte start coordinates make 9. The start point has no step, so 3
    // points add only two steps of 4 bytes: 17.
    EXPECT_EQ(9, packedGeometrySize(0x12, 1));
    EXPECT_EQ(17, packedGeometrySize(0x12, 3));
    EXPECT_EQ(13, packedGeometrySize(64, 5));
    EXPECT_EQ(-1, packedGeometrySize(0x12, 0));
    EXPECT_EQ(-1, packedGeometrySize(0x12, -3));
    EXPECT_EQ(-1, packedGeometrySize(64, MAX_PACKED_POINTS + 1));
    EXPECT_EQ(9 + MAX_PACKED_POINTS - 1, packedGeometrySize(64, MAX_PACKED_POINTS));
}

TEST(PackedGeometry, CountsOutsideTheRangeDecodeNothing) {
    std::string packed = bytesOf({0x12}) + be32(1) + be32(2);
    PointBuffer b;
    // A leftover count shows that a rejected call resets it to 0 instead of leaving the old value
    // for a reader to trust.
    b.count = 7;
    for (int count : {0, -1, INT_MIN, MAX_PACKED_POINTS + 1}) {
        EXPECT_EQ(0, decodeObjectGeometry(bytePtr(packed), count, b)) << count;
        EXPECT_EQ(0, b.count);
        EXPECT_EQ(0, decodeObjectGeometryClipped(bytePtr(packed), count, 0, 0, 10, 10, 1, b)) << count;
        // Starting from 9 makes untouched outputs visible, as they would add up to 36.
        int x = 9, y = 9, w = 9, h = 9;
        decodeLayerGeometry(bytePtr(packed), count, x, y, w, h);
        EXPECT_EQ(0, x + y + w + h) << count;
    }
    // Still 0 after all the rejected counts: the range is checked before any memory is reserved,
    // so a huge count costs nothing.
    EXPECT_EQ(0, b.capacity);
}

TEST(PackedGeometry, LayerBoxCoversEveryPositionIncludingRepeats) {
    int x, y, w, h;
    std::string steps = bytesOf({66}) + be32(0) + be32(0) + bytesOf({0x9A, 0x9A, 0x9A});
    decodeLayerGeometry(bytePtr(steps), 4, x, y, w, h);
    // The last vertex (12, 24) is inside the box though the point decoder draws only up to (4, 8).
    EXPECT_EQ(0, x);
    EXPECT_EQ(0, y);
    EXPECT_EQ(12, w);
    EXPECT_EQ(24, h);
    // x runs from -7 to 5 and y from -3 to 10, so the sizes are the plain differences 12 and 13,
    // without an extra 1.
    std::string wide = wideForm({{5, -3}, {-7, 10}, {2, 2}});
    decodeLayerGeometry(bytePtr(wide), 3, x, y, w, h);
    EXPECT_EQ(-7, x);
    EXPECT_EQ(-3, y);
    EXPECT_EQ(12, w);
    EXPECT_EQ(13, h);
    std::string huge = wideForm({{INT_MIN, 0}, {INT_MAX, 0}});
    decodeLayerGeometry(bytePtr(huge), 2, x, y, w, h);
    EXPECT_EQ(INT_MIN, x);
    // The true width, 4294967295, does not fit an int. It is capped at INT_MAX, where wrapping
    // would give -1.
    EXPECT_EQ(INT_MAX, w);
}

struct ClipRow {
    const char* name;
    Points input;
    int tolerance;
    Points kept;
};

TEST(PackedGeometry, ClippedDecoderThinsRunsOutsideAndClosePoints) {
    // The start and the three points after it are always kept, so four points inside come first
    // and the run outside is judged by the merging rule alone.
    Points outsideRun = {{50, 50}, {60, 50}, {70, 50}, {80, 50}};
    for (int i = 1; i <= 5; ++i)
        outsideRun.push_back({-10 * i, 50});
    // The last four steps are kept too. These four points take up that allowance, so the end of
    // the run can still be merged.
    for (int i = 1; i <= 4; ++i)
        outsideRun.push_back({10 * i, 10 * i});

    // After -10 is kept, the 16 points from -20 to -170 are merged and -180 has to be kept. A new
    // run then merges -190, and -200 stays as the last point before the line comes back inside.
    Points longRun = {{50, 50}, {60, 50}, {70, 50}, {80, 50}};
    for (int i = 1; i <= 20; ++i)
        longRun.push_back({-10 * i, 50});
    for (int i = 1; i <= 4; ++i)
        longRun.push_back({10 * i, 10 * i});

    // Closeness is measured from the last kept point, not from the previous input point. With
    // tolerance 5, (32, 2) and (34, 4) are dropped against (30, 0), while (36, 6) is 6 away and
    // stays.
    ClipRow rows[] = {
        {"a run left of the rectangle collapses", outsideRun, 1,
         {{50, 50}, {60, 50}, {70, 50}, {80, 50}, {-10, 50}, {-50, 50}, {10, 10}, {20, 20}, {30, 30}, {40, 40}}},
        {"at most 16 merged in a row", longRun, 1,
         {{50, 50}, {60, 50}, {70, 50}, {80, 50}, {-10, 50}, {-180, 50}, {-200, 50}, {10, 10}, {20, 20}, {30, 30},
          {40, 40}}},
        {"points within the tolerance are dropped, the last four steps kept",
         {{0, 0}, {10, 0}, {20, 0}, {30, 0}, {32, 2}, {34, 4}, {36, 6}, {37, 6}, {38, 6}, {39, 6}, {40, 6}}, 5,
         {{0, 0}, {10, 0}, {20, 0}, {30, 0}, {36, 6}, {37, 6}, {38, 6}, {39, 6}, {40, 6}}},
        {"tolerance 0 drops repeated points only",
         {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 0}, {1, 0}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}}, 0,
         {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 0}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}}},
        {"first three after the start are always kept",
         {{500, 500}, {600, 500}, {700, 500}, {800, 500}}, 1,
         {{500, 500}, {600, 500}, {700, 500}, {800, 500}}},
    };
    for (const ClipRow& row : rows) {
        std::string packed = wideForm(row.input);
        PointBuffer b;
        int n = decodeObjectGeometryClipped(bytePtr(packed), static_cast<int>(row.input.size()), 0, 0, 100, 100,
                                            row.tolerance, b);
        EXPECT_EQ(static_cast<int>(row.kept.size()), n) << row.name;
        EXPECT_EQ(row.kept, pointsOf(b)) << row.name;
    }
}

TEST(PackedGeometry, ClippedDecoderStartsAt100PointsAndGrowsBySevenFifths) {
    // The zigzag moves 10 in x and y at each step and stays within the rectangle, so nothing is
    // thinned and the buffer has to grow for all 300 points.
    Points line;
    for (int i = 0; i < 300; ++i)
        line.push_back({i * 10, (i % 2) * 10});
    std::string packed = wideForm(line);
    PointBuffer b;
    int n = decodeObjectGeometryClipped(bytePtr(packed), 300, 0, 0, 3000, 20, 1, b);
    EXPECT_EQ(300, n);
    // Growing must carry over the points already written, or the early part of the line would be
    // lost.
    EXPECT_EQ(line, pointsOf(b));
    // 100, then 7 x 99 / 5 = 138, 7 x 137 / 5 = 191, 7 x 190 / 5 = 266, 7 x 265 / 5 = 371.
    EXPECT_EQ(371, b.capacity);

    PointBuffer small;
    decodeObjectGeometryClipped(bytePtr(packed), 3, 0, 0, 3000, 20, 1, small);
    EXPECT_EQ(100, small.capacity);
}

TEST(PackedGeometry, ClippedDecoderFollowsTheRepeatRuleOfStepBytes) {
    std::string steps = bytesOf({66}) + be32(0) + be32(0) + bytesOf({0x9A, 0x9A, 0x9A});
    PointBuffer b;
    // The count of 4 covers the start and three steps, but the second and third 0x9A repeat the
    // first and give no point. Keeping the first three steps does not bring them back.
    EXPECT_EQ(2, decodeObjectGeometryClipped(bytePtr(steps), 4, -100, -100, 100, 100, 1, b));
    EXPECT_EQ((Points{{0, 0}, {4, 8}}), pointsOf(b));
}

TEST(PointBuffer, KeepsPointsOnlyWhenAsked) {
    PointBuffer b;
    b.ensureCapacity(2, false);
    b.x[0] = 1;
    b.x[1] = 2;
    b.y[0] = 3;
    b.y[1] = 4;
    // A request below the current capacity leaves the buffer as it is; it never shrinks here.
    b.ensureCapacity(1, true);
    EXPECT_EQ(2, b.capacity);
    // x and y share one block, with y starting capacity entries after x. Growing from 2 to 5
    // therefore moves the y values from offset 2 to offset 5, and copying the block unchanged
    // would misplace them.
    b.ensureCapacity(5, true);
    EXPECT_EQ(5, b.capacity);
    EXPECT_EQ(2, b.x[1]);
    EXPECT_EQ(4, b.y[1]);
    EXPECT_EQ(b.x + 5, b.y);
}

} // namespace
