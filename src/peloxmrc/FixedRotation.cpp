// A combined turn and scale of point shapes, in 16.16 fixed point with 32-bit products or in doubles, and the
// copy and move operations over whole point buffers.
#include "peloxmrc/FixedRotation.h"

#include <cmath>
#include <cstdint>

#include "mapengine/PointBuffer.h"
#include "mapengine/ViewMath.h"
#include "mbase/Math.h"
#include "peloxmrc/DoublePointBuffer.h"

namespace {

// high * 2^16 + low, divided by 2^n and rounded to the nearest unit, held in the int range. Below 16 fractional
// bits the whole part is multiplied by 2^(16 - n) (never a shifted negative).
int combine(int64_t high, int64_t low, int n)
{
    if (n >= 16) {
        // high * 2^16 + low as a shift of the unsigned bits (every sum fits 48 bits), rounded once; with 16 or
        // more fractional bits the scale is below 1/2 and the result lies within the int range.
        int64_t exact = int64_t(uint64_t(high) << 16) + low;
        return int((exact + (INT64_C(1) << (n - 1))) >> n);
    }
    if (n >= 0) {
        int64_t rounded = n > 0 ? (low + (INT64_C(1) << (n - 1))) >> n : low;
        return Math::clampToInt(high * (INT64_C(1) << (16 - n)) + rounded);
    }
    // Scales beyond 2^16: the result leaves the int range unless it is 0; doubles decide which end.
    return ViewMath::truncInt(std::ldexp(double(high) * 65536.0 + double(low), -n));
}

int truncToInt(double v) { return ViewMath::truncInt(v); }

}  // namespace

FixedRotation::FixedRotation(double scale, double theta)
{
    if (!std::isfinite(scale))
        scale = 0.0;
    double s = scale * 65536.0;
    double size = std::fabs(s);
    int n = 16;
    while (size < 16384.0 && n < 30) {
        s *= 2.0;
        size *= 2.0;
        n++;
    }
    while (size >= 32768.0) {
        s *= 0.5;
        size *= 0.5;
        n--;
    }
    double sine = std::sin(theta), cosine = std::cos(theta);
    shift = n;
    scaleX = scaleY = truncToInt(s);
    sinX = truncToInt(sine * s);
    cosX = truncToInt(cosine * s);
    sinY = truncToInt(sine * s + 0.5);
    cosY = truncToInt(cosine * s + 0.5);
    sinScale = sine * scale;
    cosScale = cosine * scale;
}

void FixedRotation::rotate(int& x, int& y) const
{
    // Whole part (arithmetic shift) and low 16 bits: every product has a factor of at most 2^16 - 1 and one of at
    // most 2^15, so it fits 32 bits; only the sums are 64 bits wide.
    int xh = x >> 16, yh = y >> 16;
    int xl = x & 0xFFFF, yl = y & 0xFFFF;
    int64_t highX = int64_t(xh * cosY) - int64_t(yh * sinX);
    int64_t lowX = int64_t(xl * cosY) - int64_t(yl * sinX);
    int64_t highY = int64_t(xh * sinY) + int64_t(yh * cosX);
    int64_t lowY = int64_t(xl * sinY) + int64_t(yl * cosX);
    x = combine(highX, lowX, shift);
    y = combine(highY, lowY, shift);
}

void FixedRotation::rotate(double& x, double& y) const
{
    double nx = cosScale * x - sinScale * y;
    double ny = cosScale * y + sinScale * x;
    x = nx;
    y = ny;
}

void FixedRotation::rotateAll(PointBuffer& points) const
{
    int* xs = points.x;
    int* ys = points.y;
    if (shift < 16) {
        for (int i = 0; i < points.count; i++)
            rotate(xs[i], ys[i]);
        return;
    }
    // The usual case (scales below 1/2) without the per-point choice of rotate.
    const int n = shift;
    const int64_t half = INT64_C(1) << (n - 1);
    for (int i = 0; i < points.count; i++) {
        int x = xs[i], y = ys[i];
        int xh = x >> 16, yh = y >> 16, xl = x & 0xFFFF, yl = y & 0xFFFF;
        int64_t ex = int64_t(uint64_t(int64_t(xh * cosY) - int64_t(yh * sinX)) << 16) + int64_t(xl * cosY) -
                     int64_t(yl * sinX);
        int64_t ey = int64_t(uint64_t(int64_t(xh * sinY) + int64_t(yh * cosX)) << 16) + int64_t(xl * sinY) +
                     int64_t(yl * cosX);
        xs[i] = int((ex + half) >> n);
        ys[i] = int((ey + half) >> n);
    }
}

void FixedRotation::rotateAll(DoublePointBuffer& points) const
{
    for (int i = 0; i < points.count; i++)
        rotate(points.x[i], points.y[i]);
}

void FixedRotation::translateAll(PointBuffer& points, int dx, int dy)
{
    for (int i = 0; i < points.count; i++) {
        points.x[i] = Math::clampToInt(int64_t(points.x[i]) + dx);
        points.y[i] = Math::clampToInt(int64_t(points.y[i]) + dy);
    }
}

void FixedRotation::translateAll(DoublePointBuffer& points, double dx, double dy)
{
    for (int i = 0; i < points.count; i++) {
        points.x[i] += dx;
        points.y[i] += dy;
    }
}

void FixedRotation::copy(PointBuffer& target, const PointBuffer& source)
{
    target.ensureCapacity(source.count, false);
    for (int i = 0; i < source.count; i++) {
        target.x[i] = source.x[i];
        target.y[i] = source.y[i];
    }
    target.count = source.count;
}

void FixedRotation::copy(PointBuffer& target, const DoublePointBuffer& source)
{
    target.ensureCapacity(source.count, false);
    for (int i = 0; i < source.count; i++) {
        target.x[i] = truncToInt(source.x[i]);
        target.y[i] = truncToInt(source.y[i]);
    }
    target.count = source.count;
}

void FixedRotation::copy(DoublePointBuffer& target, const DoublePointBuffer& source)
{
    // Sized exactly when smaller: the contents are replaced anyway.
    target.ensureCapacity(source.count, true);
    for (int i = 0; i < source.count; i++) {
        target.x[i] = source.x[i];
        target.y[i] = source.y[i];
    }
    target.count = source.count;
}
