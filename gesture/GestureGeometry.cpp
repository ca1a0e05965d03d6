// The geometry of the gesture recogniser: direction of a pen path, continuation of a gesture, packed points.
#include "GestureGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

int GestureGeometry::classifyDirection(const GesturePoint* points, int i, int j, int angle)
{
    if (i < 0 || j <= 0 || i >= j || j >= kMaxPoints)
        return NONE;
    angle = std::min(angle, 45);
    const int64_t dx = (int64_t)points[j].x - points[i].x, dy = (int64_t)points[j].y - points[i].y;
    const int vertical = dy > 0 ? DOWN : dy < 0 ? UP : NONE;
    const int horizontal = dx > 0 ? RIGHT : LEFT;
    if (dx == 0)
        return vertical;
    if (dy == 0)
        return horizontal;
    const double r = std::fabs((double)dy / (double)dx);
    // tan(90° - angle) is 1 / tan(angle); comparing r · tan(angle) with 1 keeps a path at exactly 45° on neither
    // side when the angle is 45°.
    const double t = angle == 45 ? 1.0 : std::tan(angle * M_PI / 180.0);
    if (r < t)
        return horizontal;
    if (r * t > 1.0)
        return vertical;
    return NONE;
}

bool GestureGeometry::continuesGesture(int code, GesturePoint p, GesturePoint s, GesturePoint e, int sideways)
{
    const int64_t yd = sideways;
    switch (code) {
    case 0:
        return s.y <= p.y && std::llabs((int64_t)p.x - s.x) <= yd;
    case 1:
        return s.y >= p.y && std::llabs((int64_t)p.x - s.x) <= yd;
    case 2:
        return s.x <= p.x && std::llabs((int64_t)p.y - s.y) <= yd;
    case 3:
        return s.x >= p.x && std::llabs((int64_t)p.y - s.y) <= yd;
    case 8:
    case 9:
    case 10:
    case 11: {
        // The line through the stroke's ends, and where the previous end lies from it.
        const double lengthSquared = ((double)e.x - s.x) * (e.x - s.x) + ((double)e.y - s.y) * (e.y - s.y);
        // A stroke whose ends coincide has no line to continue along.
        if (lengthSquared == 0)
            return false;
        const double cross = (double)p.x * (s.y - e.y) + ((double)e.x - s.x) * p.y + (double)s.x * e.y -
                             (double)s.y * e.x;
        const double distance = std::trunc(std::fabs(cross) / std::sqrt(lengthSquared) + 0.5);
        const double foot = std::trunc(p.x - cross * ((double)s.y - e.y) / lengthSquared + 0.5);
        if (distance > yd)
            return false;
        return code == 8 || code == 10 ? foot <= s.x : foot >= s.x;
    }
    default:
        return false;
    }
}
