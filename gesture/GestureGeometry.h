// The geometry of the gesture recogniser: direction of a pen path, continuation of a gesture, packed points.
#pragma once

#include <cstdint>

#include "platform/PlatformTypes.h"

struct GesturePoint {
    int32_t x;
    int32_t y;
};

class GestureGeometry {
public:
    // Direction codes, as the stroke library's line codes.
    enum : int {
        NONE = -1,
        UP = 0,
        DOWN = 1,
        LEFT = 2,
        RIGHT = 3,
    };
    // The most points the start-move test collects.
    static constexpr int kMaxPoints = 200;

    // The axis direction of the path from points[i] to points[j] when it lies within angle degrees (at most 45) of
    // the axis; NONE for a slanting path or indexes outside 0 <= i < j < kMaxPoints.
    static int classifyDirection(const GesturePoint* points, int i, int j, int angle);
    // Whether a stroke from start to end continues a gesture of the code that ended at previousEnd: it starts on
    // the gesture's way on, at most sideways pixels aside from its line.
    static bool continuesGesture(int code, GesturePoint previousEnd, GesturePoint start, GesturePoint end,
                                 int sideways);
    // x in the low 16 bits (cut), y in the high ones.
    static uint32_t pack(int x, int y) { return (uint32_t)y << 16 | ((uint32_t)x & 0xFFFF); }
};
