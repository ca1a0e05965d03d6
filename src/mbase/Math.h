// Math: integer square root and 16.16 vector normalisation, the linear congruential random generator,
// minimum, maximum, absolute value and thin wrappers of the C library's floating-point functions.
#pragma once

#include <cstdint>

class Math {
public:
    static int min(int a, int b) { return a < b ? a : b; }
    static int max(int a, int b) { return a > b ? a : b; }
    static double min(double a, double b) { return a < b ? a : b; }
    static double max(double a, double b) { return a > b ? a : b; }
    // The larger of v and -v; -2^31 stays -2^31.
    static int abs(int v);
    static double abs(double v) { return v < 0 ? -v : v; }

    static double sin(double v);
    static double cos(double v);
    static double sqrt(double v);
    static double atan(double v);
    static double exp(double v);
    static double log(double v);
    static double atan2(double y, double x);
    static double pow(double x, double y);
    // floor(v + 0.5) as an int, so -2.5 gives -2.
    static int round(double v);
    // The integer part of v; out-of-range values saturate and NaN gives 0.
    static int truncate(double v);
    // v held inside the int range.
    static int clampToInt(int64_t v) { return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : (int)v; }

    // Floor of the square root, bit by bit without division.
    static uint32_t isqrt(uint32_t v);
    // Scales (x, y) to a 16.16 unit vector and returns its length; (0, 0) stays and returns 0.
    static int normalize(int& x, int& y);

    // Every random operation advances *seed first (the process-wide seed when seed is null).
    static uint32_t randomInt(uint32_t* seed);
    // A value from 0 to bound - 1 for bounds below 65536.
    static uint32_t randomInt(uint32_t bound, uint32_t* seed);
    // A double in [0, 1).
    static double random(uint32_t* seed);
    static void setSeed(uint32_t s);
};
