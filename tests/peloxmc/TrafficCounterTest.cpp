// The count behind the data counters: the figure for a byte total, and how readings of a session's counters change
// it across a new session.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "peloxmc/TrafficCounter.h"
#include "support/Text16.h"

namespace {

TEST(TrafficCounterFigure, TenPercentAllowanceInStepsOfTenKilobytes)
{
    struct Row {
        int64_t total;
        int figure;
    };
    // The figures fit total x 1.1 / 10000, rounded down, plus one step, times 10. So 9090 gives
    // 9999 and stays at 10, 9091 just passes 10000 and gives 20, and 1000000 lands exactly on
    // 1100000 and still moves on to 1110.
    const Row rows[] = {{1, 10}, {9090, 10}, {9091, 20}, {45000, 50}, {50000, 60}, {1000000, 1110}};
    for (const Row& row : rows)
        EXPECT_EQ(row.figure, TrafficCounter::figureFor(row.total)) << row.total;
}

// Two sessions' counters as a display reads them in turn.
TEST(TrafficCounterReadings, ChangesCarryAndFigures)
{
    // Only the two addresses matter, as they tell one session from another; the values are not
    // read here.
    const int first = 0, second = 0;
    struct Reading {
        const int* source;
        int64_t received;
        int64_t sent;
        // True when the counters moved, even if the figure stays in the same step.
        bool changed;
        int figure;
    };
    struct Row {
        const char* name;
        std::vector<Reading> readings;
    };
    // Carried bytes are added before the allowance: 45000 from the first session plus 60000 from
    // the second make 105000, with a tenth more 115500, hence 120. When only the sent counter
    // falls, both old counts are carried: 45000 + 30010 gives 90.
    const Row rows[] = {
        {"both counters still 0 change nothing", {{&first, 0, 0, false, 0}}},
        {"the first bytes show the first step", {{&first, 4000, 1000, true, 10}}},
        {"equal counters change nothing",
         {{&first, 30000, 15000, true, 50}, {&first, 30000, 15000, false, 50}}},
        {"either counter moving is a change",
         {{&first, 30000, 15000, true, 50}, {&first, 30000, 20000, true, 60}}},
        {"a counter falling back carries the old counts",
         {{&first, 30000, 15000, true, 50}, {&first, 10, 5, true, 50}, {&first, 9000, 1000, true, 70}}},
        {"a sent counter alone falling back carries them too",
         {{&first, 30000, 15000, true, 50}, {&first, 30000, 10, true, 90}}},
        {"another session passing the old counters still carries them",
         {{&first, 30000, 15000, true, 50}, {&second, 40000, 20000, true, 120}}},
        {"a new session back at 0 keeps the figure without a change",
         {{&first, 30000, 15000, true, 50}, {&second, 0, 0, false, 50}, {&second, 100, 0, true, 50}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new counter for each row, so that no carried bytes reach the next one.
        TrafficCounter counter;
        int step = 0;
        for (const Reading& r : row.readings) {
            EXPECT_EQ(r.changed, counter.count(r.source, r.received, r.sent)) << "reading " << step;
            EXPECT_EQ(r.figure, counter.getFigure()) << "reading " << step;
            ++step;
        }
    }
}

TEST(TrafficCounterReadings, NoSessionIsNoReading)
{
    TrafficCounter counter;
    // The figure stays 0 here, not the 10 that a single byte would give.
    EXPECT_FALSE(counter.count(nullptr));
    EXPECT_EQ(0, counter.getFigure());
}

TEST(TrafficCounterReadings, TextIsTheFigureInKilobytes)
{
    TrafficCounter counter;
    // The counter's own address serves as the source; 45000 bytes make 49500 with the allowance,
    // so 50.
    counter.count(&counter, 30000, 15000);
    EXPECT_EQ(u"50 kb", chars16(counter.getText()));
}

} // namespace
