// test-labels: threads
// TrigTables: the exact fixed-point sine and arctangent tables, the angle of a vector, and one shared build.
#include "mbase/GlobalContext.h"
#include "mbase/System.h"
#include "mbase/SystemContext.h"
#include "mbase/TrigTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace {

// Every test runs between its own System::init and System::deinit, so it starts with a system
// context that holds no tables yet; the nullptr check in BuiltOnceAndKeptByTheSystemContext
// depends on that.
class TrigTablesTest : public ::testing::Test {
protected:
    void SetUp() override { System::init(); }
    void TearDown() override { System::deinit(); }
};

TEST_F(TrigTablesTest, SineEntries)
{
    TrigTables t;
    struct Row { int i; int value; };
    // A full turn is 4096 entries, scaled by 65536. Entry 512 is 0.70710678 * 65536 = 46340.95,
    // cut to 46340. Entry 4095 is -100.53 and becomes -100, where rounding down would give -101.
    const Row rows[] = {{0, 0}, {512, 46340}, {1024, 65535}, {2048, 0}, {3072, -65535}, {1, 100}, {4095, -100}};
    for (const Row& r : rows)
        EXPECT_EQ(r.value, t.sine[r.i]) << "entry " << r.i;
    // Every entry follows the single-precision step, truncated toward zero.
    const double step = static_cast<double>(static_cast<float>(2 * M_PI / 4096));
    // The float step matters: with a double step, entry 1024 would be sin(pi/2) * 65536 = 65536
    // instead of 65535.
    for (int i = 0; i < TrigTables::SINE_STEPS; i++)
        ASSERT_EQ(static_cast<int>(std::sin(i * step) * 65536.0), t.sine[i]) << i;
}

TEST_F(TrigTablesTest, ArctangentEntries)
{
    TrigTables t;
    EXPECT_EQ(1023, t.arctan[0]);
    EXPECT_EQ(512, t.arctan[1021]);
    EXPECT_EQ(512, t.arctan[1022]);
    EXPECT_EQ(512, t.arctan[1023]);
    EXPECT_EQ(513, t.arctan[1020]);
    // Equal neighbours are allowed, since the last three entries are all 512.
    for (int i = 1; i < TrigTables::ARCTAN_ENTRIES; i++)
        ASSERT_LE(t.arctan[i], t.arctan[i - 1]) << i;
}

TEST_F(TrigTablesTest, Atan2)
{
    TrigTables t;
    struct Row { const char* name; int y, x, angle; };
    // Angles count 4096 to the turn, from the positive x axis towards positive y. The axes come
    // out as 1023, 2047 and 3073, not as exact multiples of 1024.
    const Row rows[] = {
        {"positive x axis", 0, 5, 0},
        {"positive y axis", 5, 0, 1023},
        {"negative x axis", 0, -5, 2047},
        {"negative y axis", -5, 0, 3073},
        {"short diagonal is coarse", 5, 5, 571},
        {"long diagonal", 1000, 1000, 512},
        {"shallow", 1, 100, 6},
        {"origin", 0, 0, 1023},
        {"second quadrant", 1000, -1000, 1535},
        {"third quadrant", -1000, -1000, 2561},
        {"fourth quadrant", -1000, 1000, 3584},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.angle, t.atan2(r.y, r.x)) << r.name;
}

TEST_F(TrigTablesTest, HugeCoordinatesStayInsideTheTable)
{
    TrigTables t;
    // INT32_MIN has no positive int32_t counterpart, so the extremes must still give the angles of
    // the short vectors in Atan2.
    EXPECT_EQ(512, t.atan2(INT32_MAX, INT32_MAX));
    EXPECT_EQ(2561, t.atan2(INT32_MIN, INT32_MIN));
    EXPECT_EQ(2047, t.atan2(0, INT32_MIN));
    EXPECT_EQ(1023, t.atan2(1 << 30, 0));
}

TEST_F(TrigTablesTest, BuiltOnceAndKeptByTheSystemContext)
{
    SystemContext* context = System::getSystemContext();
    EXPECT_EQ(nullptr, context->sineTable);
    TrigTables a;
    TrigTables b;
    EXPECT_EQ(a.sine, b.sine);
    EXPECT_EQ(a.arctan, b.arctan);
    EXPECT_EQ(context->sineTable, a.sine);
    EXPECT_EQ(context->arctanTable, a.arctan);
}

TEST_F(TrigTablesTest, ConcurrentFirstUsesShareOneBuild)
{
    constexpr int THREADS = 8;
    // Sized before the threads start, so each one writes its own element without a lock.
    std::vector<const int32_t*> seen(THREADS);
    std::vector<std::thread> threads;
    GlobalContext* global = GlobalContext::getInstance();
    for (int i = 0; i < THREADS; i++) {
        threads.emplace_back([&seen, i, global] {
            // New threads find the context through the pointer they were started with.
            GlobalContext::setInstance(global);
            TrigTables t;
            seen[i] = t.sine;
        });
    }
    // The joins make every write to seen visible here before the comparison.
    for (std::thread& th : threads)
        th.join();
    for (int i = 1; i < THREADS; i++)
        EXPECT_EQ(seen[0], seen[i]);
    EXPECT_EQ(System::getSystemContext()->sineTable, seen[0]);
}

} // namespace
