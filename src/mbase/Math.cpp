// Math: integer square root and 16.16 vector normalisation, the linear congruential random generator,
// minimum, maximum, absolute value and thin wrappers of the C library's floating-point functions.
#include "mbase/Math.h"

#include "mbase/Assert.h"
#include "mbase/System.h"
#include "mbase/SystemContext.h"

#include <climits>
#include <cmath>

int Math::abs(int v)
{
    // Negated in unsigned arithmetic so that -2^31 wraps to itself instead of overflowing.
    int negated = static_cast<int>(0u - static_cast<uint32_t>(v));
    return v > negated ? v : negated;
}

double Math::sin(double v) { return std::sin(v); }
double Math::cos(double v) { return std::cos(v); }
double Math::sqrt(double v) { return std::sqrt(v); }
double Math::atan(double v) { return std::atan(v); }
double Math::exp(double v) { return std::exp(v); }
double Math::log(double v) { return std::log(v); }
double Math::atan2(double y, double x) { return std::atan2(y, x); }
double Math::pow(double x, double y) { return std::pow(x, y); }

int Math::round(double v)
{
    double r = std::floor(v + 0.5);
    // Out-of-range values saturate and NaN gives 0, as the processor's own conversion does.
    if (std::isnan(r))
        return 0;
    if (r >= 2147483647.0)
        return INT_MAX;
    if (r <= -2147483648.0)
        return INT_MIN;
    return static_cast<int>(r);
}

int Math::truncate(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return INT_MAX;
    if (v <= -2147483648.0)
        return INT_MIN;
    return static_cast<int>(v);
}

uint32_t Math::isqrt(uint32_t v)
{
    uint32_t g = 0;
    for (int k = 15; k >= 0; k--) {
        uint32_t b = 1u << k;
        // (2g + b) * 2^k stays below 2^33; computed wide so the top step cannot wrap.
        uint64_t trial = (static_cast<uint64_t>(2 * g + b)) << k;
        if (v >= trial) {
            g += b;
            v -= static_cast<uint32_t>(trial);
        }
    }
    return g;
}

int Math::normalize(int& x, int& y)
{
    if (x == 0 && y == 0)
        return 0;
    bool negX = x < 0;
    bool negY = y < 0;
    uint64_t ax = negX ? 0u - static_cast<uint64_t>(static_cast<int64_t>(x)) : static_cast<uint64_t>(x);
    uint64_t ay = negY ? 0u - static_cast<uint64_t>(static_cast<int64_t>(y)) : static_cast<uint64_t>(y);
    // The sum is kept in 64 bits so that two halves near 2^31 cannot wrap.
    uint64_t s = ax + ay;
    int n = 0;
    if (s >= 65536) {
        while (s >= 65536) {
            s >>= 1;
            n++;
        }
        ax >>= n;
        ay >>= n;
    } else if (s < 32768) {
        while (s < 32768) {
            s <<= 1;
            n--;
        }
        ax <<= -n;
        ay <<= -n;
    }
    uint32_t s32 = static_cast<uint32_t>(s);
    uint32_t ax32 = static_cast<uint32_t>(ax);
    uint32_t ay32 = static_cast<uint32_t>(ay);
    uint32_t len = isqrt(s32 * s32 - 2u * ax32 * ay32);
    uint32_t ux = (ax32 << 16) / len;
    uint32_t uy = (ay32 << 16) / len;
    x = negX ? -static_cast<int>(ux) : static_cast<int>(ux);
    y = negY ? -static_cast<int>(uy) : static_cast<int>(uy);
    uint32_t length = n > 0 ? len << n : len >> -n;
    return static_cast<int>(length);
}

namespace {

constexpr uint32_t MULTIPLIER = 134775813u;

uint32_t step(uint32_t s)
{
    return s * MULTIPLIER + 1u;
}

// Advances *seed, or the process-wide seed when seed is null, and answers the new value. Several threads may
// draw from the process-wide seed at once; each advance is one atomic exchange, so no draw is torn or lost.
uint32_t advance(uint32_t* seed)
{
    if (seed) {
        *seed = step(*seed);
        return *seed;
    }
    SystemContext* context = System::getSystemContext();
    MASSERT(context != nullptr);
    uint32_t* shared = &context->randomSeed;
    uint32_t current = __atomic_load_n(shared, __ATOMIC_RELAXED);
    uint32_t next = step(current);
    while (!__atomic_compare_exchange_n(shared, &current, next, true, __ATOMIC_RELAXED, __ATOMIC_RELAXED))
        next = step(current);
    return next;
}

} // namespace

uint32_t Math::randomInt(uint32_t* seed)
{
    return advance(seed);
}

uint32_t Math::randomInt(uint32_t bound, uint32_t* seed)
{
    uint32_t s = advance(seed);
    uint32_t bh = bound >> 16, bl = bound & 0xFFFFu;
    uint32_t sh = s >> 16, sl = s & 0xFFFFu;
    // bound * s / 2^32 without a 64-bit product; the low halves contribute only their top 8 bits.
    uint32_t t = (bl >> 8) * (sl >> 8) + bl * sh + bh * sl;
    return (t >> 16) + bh * sh;
}

double Math::random(uint32_t* seed)
{
    return advance(seed) * (1.0 / 4294967296.0);
}

void Math::setSeed(uint32_t s)
{
    SystemContext* context = System::getSystemContext();
    MASSERT(context != nullptr);
    __atomic_store_n(&context->randomSeed, s, __ATOMIC_RELAXED);
}
