// The stroke-recognition library's recogniser: one code per point sequence, and the gesture code of joined codes.
#include "StrokeRecognizer.h"

#include <algorithm>
#include <cmath>

namespace {

// A stroke no wider and no higher than this many pixels is a tap.
constexpr int kTapExtent = 2;
// A stroke is a line while no point strays further from the line between its ends than this share of its length
// (and at least kLineSlack pixels are always allowed).
constexpr double kLineStray = 0.25;
constexpr double kLineSlack = 3.0;
// A stroke is closed when its ends lie within this share of its larger extent of each other.
constexpr double kClosedGap = 0.35;

// The code characters: 'A' + code, and '?' for a stroke of no known kind.
constexpr char16_t kFirstCode = u'A';
constexpr char16_t kUnknown = u'?';

}  // namespace

int StrokeRecognizer::lineDirection(double dx, double dy)
{
    // Degrees counter-clockwise from the right on the screen, whose y grows downwards.
    double angle = std::atan2(-dy, dx) * 180.0 / M_PI;
    if (angle >= -22.5 && angle < 22.5)
        return RIGHT;
    if (angle >= 22.5 && angle < 67.5)
        return UP_RIGHT;
    if (angle >= 67.5 && angle < 112.5)
        return UP;
    if (angle >= 112.5 && angle < 157.5)
        return UP_LEFT;
    if (angle >= -67.5 && angle < -22.5)
        return DOWN_RIGHT;
    if (angle >= -112.5 && angle < -67.5)
        return DOWN;
    if (angle >= -157.5 && angle < -112.5)
        return DOWN_LEFT;
    return LEFT;
}

int StrokeRecognizer::classify(const int32_t* points, int count)
{
    int64_t left = points[0], right = points[0], top = points[1], bottom = points[1];
    for (int i = 1; i < count; ++i) {
        left = std::min<int64_t>(left, points[2 * i]);
        right = std::max<int64_t>(right, points[2 * i]);
        top = std::min<int64_t>(top, points[2 * i + 1]);
        bottom = std::max<int64_t>(bottom, points[2 * i + 1]);
    }
    if (right - left <= kTapExtent && bottom - top <= kTapExtent)
        return TAP;
    const double sx = points[0], sy = points[1];
    const double dx = (double)points[2 * count - 2] - sx, dy = (double)points[2 * count - 1] - sy;
    const double length = std::sqrt(dx * dx + dy * dy);
    // The point furthest from the line between the ends, and on which side it lies.
    double furthest = 0, side = 0;
    for (int i = 1; i < count - 1; ++i) {
        const double px = points[2 * i] - sx, py = points[2 * i + 1] - sy;
        const double cross = dx * py - dy * px;
        const double distance = length > 0 ? std::fabs(cross) / length : std::sqrt(px * px + py * py);
        if (distance > furthest) {
            furthest = distance;
            side = cross;
        }
    }
    if (length > 0 && furthest <= std::max(kLineSlack, length * kLineStray))
        return lineDirection(dx, dy);
    if (length <= kClosedGap * (double)std::max(right - left, bottom - top)) {
        // Twice the enclosed area, positive for a loop drawn clockwise on a screen whose y grows downwards.
        double area = 0;
        for (int i = 0; i < count; ++i) {
            const int j = (i + 1) % count;
            area += (double)points[2 * i] * points[2 * j + 1] - (double)points[2 * j] * points[2 * i + 1];
        }
        if (area == 0)
            return NO_ACTION;
        return area > 0 ? LOOP_CLOCKWISE : LOOP_ANTICLOCKWISE;
    }
    return side > 0 ? BEND_CLOCKWISE : BEND_ANTICLOCKWISE;
}

bool StrokeRecognizer::recognize(const int32_t* points, int count, char16_t* codes)
{
    if (!points || count < 1 || !codes)
        return false;
    const int code = classify(points, count);
    codes[0] = code == NO_ACTION ? kUnknown : (char16_t)(kFirstCode + code);
    codes[1] = 0;
    return true;
}

int StrokeRecognizer::takeAction(const char16_t* codes)
{
    if (!codes || !codes[0])
        return NO_ACTION;
    const char16_t first = codes[0];
    int length = 0;
    for (; codes[length]; ++length) {
        if (length >= kJoinedLimit || codes[length] != first)
            return NO_ACTION;
    }
    if (first < kFirstCode || first > kFirstCode + TAP)
        return NO_ACTION;
    return first - kFirstCode;
}
