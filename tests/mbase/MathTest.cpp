// test-labels: threads
// Math: the random generator's exact sequence, integer square root, 16.16 normalisation and the small helpers.
#include "mbase/Math.h"
#include "mbase/System.h"
#include "mbase/SystemContext.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <thread>
#include <vector>

namespace {

// Checks integer and floating-point helpers against exact results, with tolerances only where an
// approximation is expected. The random functions advance a seed given by pointer, or the one in
// the system context when the pointer is null, and that path needs System::init first. The
// expected numbers fix the sequence itself, so another generator would fail even if it were just
// as random. The remaining tests concentrate on the ends of the number ranges, where a plain
// conversion or product would overflow.
TEST(MathTest, RandomSequenceFromZero)
{
    uint32_t seed = 0;
    EXPECT_EQ(1u, Math::randomInt(&seed));
    EXPECT_EQ(134775814u, Math::randomInt(&seed));
    EXPECT_EQ(3698175007u, Math::randomInt(&seed));
    EXPECT_EQ(3698175007u, seed);
}

// The result is the new seed divided by 2^32. The largest seed, 2^32 - 1, still gives less than 1,
// and a double holds each 32-bit value exactly, so the comparison needs no tolerance.
TEST(MathTest, RandomDoubleFromZeroIsTwoToTheMinusThirtyTwo)
{
    uint32_t seed = 0;
    EXPECT_EQ(std::ldexp(1.0, -32), Math::random(&seed));
    EXPECT_EQ(1u, seed);
    for (int i = 0; i < 10000; i++) {
        double r = Math::random(&seed);
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
        ASSERT_EQ(seed * std::ldexp(1.0, -32), r);
    }
}

TEST(MathTest, BoundedRandom)
{
    uint32_t seed = 12345;
    // The bound scales the new seed instead of taking a remainder: 1655067934 * 1000 / 2^32 is
    // 385.35, cut to 385, while the remainder would be 934.
    EXPECT_EQ(385u, Math::randomInt(1000, &seed));
    EXPECT_EQ(1655067934u, seed);
    // Bounds below 65536 stay below the bound.
    for (int i = 0; i < 10000; i++)
        ASSERT_LT(Math::randomInt(7, &seed), 7u);
    EXPECT_EQ(0u, Math::randomInt(0, &seed));
}

TEST(MathTest, NullSeedUsesTheProcessSeed)
{
    System::init();
    Math::setSeed(0);
    EXPECT_EQ(0u, System::getSystemContext()->randomSeed);
    EXPECT_EQ(1u, Math::randomInt(nullptr));
    EXPECT_EQ(1u, System::getSystemContext()->randomSeed);
    Math::setSeed(12345);
    EXPECT_EQ(385u, Math::randomInt(1000, nullptr));
    EXPECT_EQ(1655067934u, System::getSystemContext()->randomSeed);
    Math::setSeed(0);
    EXPECT_EQ(std::ldexp(1.0, -32), Math::random(nullptr));
    System::deinit();
}

// The order in which threads draw does not matter, since each draw moves the one seed a step
// further. After 4 * 5000 draws it must equal a private seed advanced 20000 times; two threads
// starting from the same value would leave it behind.
TEST(MathTest, ConcurrentDrawsFromTheProcessSeedAreNeverLost)
{
    constexpr int THREADS = 4;
    constexpr int DRAWS = 5000;
    System::init();
    Math::setSeed(0);
    std::vector<std::thread> threads;
    for (int i = 0; i < THREADS; i++) {
        threads.emplace_back([] {
            for (int d = 0; d < DRAWS; d++)
                Math::randomInt(nullptr);
        });
    }
    for (std::thread& t : threads)
        t.join();
    uint32_t expected = 0;
    for (int i = 0; i < THREADS * DRAWS; i++)
        Math::randomInt(&expected);
    EXPECT_EQ(expected, System::getSystemContext()->randomSeed);
    System::deinit();
}

// The root is rounded down, so 24 gives 4. 4294836225 is 65535 squared and the largest square in
// 32 bits; everything above it must also give 65535.
TEST(MathTest, IntegerSquareRoot)
{
    struct Row { uint32_t v; uint32_t root; };
    const Row rows[] = {{0, 0}, {1, 1}, {3, 1}, {4, 2}, {24, 4}, {25, 5}, {65535, 255}, {65536, 256},
                        {4294836225u, 65535}, {4294967295u, 65535}};
    for (const Row& r : rows)
        EXPECT_EQ(r.root, Math::isqrt(r.v)) << r.v;
    for (uint32_t v = 0; v < 200000; v += 7) {
        uint32_t g = Math::isqrt(v);
        // Widened before multiplying, so that the products cannot wrap.
        ASSERT_LE(uint64_t(g) * g, v);
        ASSERT_GT(uint64_t(g + 1) * (g + 1), v);
    }
}

// The vector is replaced in place by its direction with 65536 standing for 1, and the old length
// is returned. 3 / 5 * 65536 is 39321.6, cut to 39321, and the negative case gives -39321, so the
// cut goes toward zero.
TEST(MathTest, Normalize)
{
    struct Row { const char* name; int x, y; int ex, ey, len; };
    const Row rows[] = {
        {"3-4-5", 3, 4, 39321, 52428, 5},
        {"negative y axis", 0, -7, 0, -65536, 7},
        {"negative x axis", -7, 0, -65536, 0, 7},
        {"both negative", -3, -4, -39321, -52428, 5},
        {"already in range", 30000, 40000, 39321, 52428, 50000},
    };
    for (const Row& r : rows) {
        int x = r.x, y = r.y;
        EXPECT_EQ(r.len, Math::normalize(x, y)) << r.name;
        EXPECT_EQ(r.ex, x) << r.name;
        EXPECT_EQ(r.ey, y) << r.name;
    }
    // A zero vector has no direction: it stays as it is and the length 0 tells the caller.
    int x = 0, y = 0;
    EXPECT_EQ(0, Math::normalize(x, y));
    EXPECT_EQ(0, x);
    EXPECT_EQ(0, y);
}

TEST(MathTest, NormalizeOfLongVectorsShiftsTheLengthBack)
{
    int x = 3000000, y = 4000000;
    int len = Math::normalize(x, y);
    EXPECT_NEAR(5000000, len, 5000000 / 1000);
    EXPECT_NEAR(39321, x, 40);
    EXPECT_NEAR(52428, y, 40);
    // The extremes of int neither wrap nor divide by zero.
    x = INT_MIN;
    y = INT_MIN;
    len = Math::normalize(x, y);
    // On the diagonal both parts are 65536 divided by the root of 2, about 46340.9.
    EXPECT_NEAR(46340, -x, 50);
    EXPECT_NEAR(46340, -y, 50);
    // The length, about 3037000500, is above INT_MAX and comes back as a negative int; read as
    // unsigned it is right.
    EXPECT_GT(static_cast<uint32_t>(len), 3000000000u);
}

TEST(MathTest, AbsMinMaxRound)
{
    EXPECT_EQ(5, Math::abs(-5));
    EXPECT_EQ(5, Math::abs(5));
    // 2^31 does not fit into an int, so the result stays negative and callers cannot rely on abs
    // for this value.
    EXPECT_EQ(INT_MIN, Math::abs(INT_MIN));
    EXPECT_EQ(2.5, Math::abs(-2.5));
    EXPECT_EQ(-3, Math::min(-3, 4));
    EXPECT_EQ(4, Math::max(-3, 4));
    EXPECT_EQ(1.5, Math::min(1.5, 2.0));
    EXPECT_EQ(2.0, Math::max(1.5, 2.0));
    // For doubles the second argument wins unless the first is strictly smaller or larger.
    EXPECT_TRUE(std::isnan(Math::min(1.0, NAN)));
    EXPECT_EQ(1.0, Math::min(NAN, 1.0));
    // Halves go up, as with floor(x + 0.5): -2.5 gives -2, while -2.51 gives floor(-2.01) = -3.
    EXPECT_EQ(-2, Math::round(-2.5));
    EXPECT_EQ(3, Math::round(2.5));
    EXPECT_EQ(-3, Math::round(-2.51));
    // Out of range saturates and NaN gives 0 instead of undefined conversion.
    EXPECT_EQ(INT_MAX, Math::round(1e12));
    EXPECT_EQ(INT_MIN, Math::round(-1e12));
    EXPECT_EQ(0, Math::round(NAN));
    // Truncation goes toward zero and saturates the same way.
    EXPECT_EQ(-2, Math::truncate(-2.9));
    EXPECT_EQ(2, Math::truncate(2.9));
    EXPECT_EQ(INT_MAX, Math::truncate(1e12));
    EXPECT_EQ(INT_MIN, Math::truncate(-1e12));
    EXPECT_EQ(0, Math::truncate(NAN));
}

TEST(MathTest, LibraryWrappers)
{
    EXPECT_DOUBLE_EQ(std::sin(0.5), Math::sin(0.5));
    EXPECT_DOUBLE_EQ(std::cos(0.5), Math::cos(0.5));
    EXPECT_DOUBLE_EQ(3.0, Math::sqrt(9.0));
    EXPECT_DOUBLE_EQ(std::atan(2.0), Math::atan(2.0));
    EXPECT_DOUBLE_EQ(std::exp(1.0), Math::exp(1.0));
    EXPECT_DOUBLE_EQ(0.0, Math::log(1.0));
    // Arguments of different sign show their order: (1, -1) is three quarters of pi, swapped it
    // would be minus a quarter.
    EXPECT_DOUBLE_EQ(std::atan2(1.0, -1.0), Math::atan2(1.0, -1.0));
    EXPECT_DOUBLE_EQ(8.0, Math::pow(2.0, 3.0));
}

} // namespace
