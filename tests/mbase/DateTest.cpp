// test-labels: threads
// Date fields and text forms, the runtime clock with its tick wrap, and the stopwatch.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "RuntimeTestSupport.h"
#include "mbase/Date.h"
#include "mbase/Stopwatch.h"
#include "mbase/String.h"
#include "platform/os/Clock.h"
#include "platform/text/Utf8.h"
#include "support/Within.h"

namespace {

std::string longForm(Date& date) {
    // The old content shows that toString replaces the text it is given and does not append to it.
    String out("junk");
    date.toString(out);
    return plat::toUtf8(out.c_str());
}

std::string shortForm(Date& date) {
    String out("junk");
    date.format(out);
    return plat::toUtf8(out.c_str());
}

}  // namespace

using DateTest = RuntimeTest;

TEST_F(DateTest, epochInBothForms) {
    Date date(static_cast<int64_t>(0));
    EXPECT_EQ("Thu Jan 01 00:00:00 1970", longForm(date));
    EXPECT_EQ("Jan 01 00:00:00:000", shortForm(date));
}

TEST_F(DateTest, fieldsFromCalendarValues) {
    // Months count from 1 here and in getMonth, while getDay counts from 0 for Sunday.
    Date date(2008, 1, 6, 9, 3, 7);
    EXPECT_EQ(0, date.getDay());
    EXPECT_EQ(1, date.getMonth());
    EXPECT_EQ(2008, date.getYear());
    EXPECT_EQ(6, date.getDate());
    EXPECT_EQ(9, date.getHours());
    EXPECT_EQ(3, date.getMinutes());
    EXPECT_EQ(7, date.getSeconds());
    EXPECT_EQ(0, date.getMilliseconds());
    EXPECT_EQ("Sun Jan 06 09:03:07 2008", longForm(date));
    // The fields are read without a zone offset: 13884 days after the epoch make 1199577600
    // seconds, 09:03:07 adds 32587, and the result is in milliseconds.
    EXPECT_EQ(1199610187000LL, date.getTime());
}

TEST_F(DateTest, millisecondPadding) {
    const struct {
        int64_t millis;
        const char* text;
    } rows[] = {{42, "Jan 01 00:00:00:042"}, {7, "Jan 01 00:00:00:007"}, {999, "Jan 01 00:00:00:999"},
                {100, "Jan 01 00:00:00:100"}};
    for (const auto& row : rows) {
        Date date(row.millis);
        EXPECT_EQ(row.text, shortForm(date));
        EXPECT_EQ(static_cast<int>(row.millis), date.getMilliseconds());
    }
    Date date(static_cast<int64_t>(42));
    // The returned string is a heap object that the caller has to delete.
    String* text = date.toShortString();
    EXPECT_EQ("Jan 01 00:00:00:042", plat::toUtf8(text->c_str()));
    delete text;
}

TEST_F(DateTest, packedDate) {
    // The year comes high byte first, 0x07D8 being 2008. The month byte counts from 0, unlike the
    // constructor with separate fields, so 0 comes out as January.
    const unsigned char packed[7] = {0x07, 0xD8, 0, 6, 9, 3, 7};
    Date date(packed);
    EXPECT_EQ("Sun Jan 06 09:03:07 2008", longForm(date));
}

TEST_F(DateTest, datesBeforeTheEpochAndLeapDays) {
    // One millisecond before the epoch has to round down to the previous second, with 999 as the
    // remainder. Division that rounds toward zero would give second 0 and millisecond -1.
    Date before(static_cast<int64_t>(-1));
    EXPECT_EQ("Wed Dec 31 23:59:59 1969", longForm(before));
    EXPECT_EQ(999, before.getMilliseconds());
    Date leap(2000, 2, 29, 12, 0, 0);
    EXPECT_EQ("Tue Feb 29 12:00:00 2000", longForm(leap));
}

TEST_F(DateTest, invalidFieldsCarryIntoTheNextUnit) {
    // A field outside its range moves the larger units instead of being refused. Day 0 of March is
    // the day before March 1, which is February 29 in 2008, and month 0 is December of the year
    // before.
    const struct {
        const char* name;
        int y, mo, d, h, mi, s;
        const char* text;
    } rows[] = {
        {"month 13", 2008, 13, 1, 0, 0, 0, "Thu Jan 01 00:00:00 2009"},
        {"month 0", 2008, 0, 1, 0, 0, 0, "Sat Dec 01 00:00:00 2007"},
        {"day 32", 2008, 1, 32, 0, 0, 0, "Fri Feb 01 00:00:00 2008"},
        {"day 0", 2008, 3, 0, 0, 0, 0, "Fri Feb 29 00:00:00 2008"},
        {"hour 24", 2008, 1, 6, 24, 0, 0, "Mon Jan 07 00:00:00 2008"},
        {"second -1", 2008, 1, 6, 0, 0, -1, "Sat Jan 05 23:59:59 2008"},
    };
    for (const auto& row : rows) {
        Date date(row.y, row.mo, row.d, row.h, row.mi, row.s);
        EXPECT_EQ(row.text, longForm(date)) << row.name;
    }
    Date date(static_cast<int64_t>(0));
    date.setFields(2008, 1, 6, 9, 3, 7, 42);
    EXPECT_EQ("Jan 06 09:03:07:042", shortForm(date));
}

TEST_F(DateTest, farOutFieldsStopAtTheEndsOfTheTimeRange) {
    // The time is held at the limit of int64_t when the year lies beyond it. getYear then answers
    // from the held time, so INT32_MAX goes in and 292278994 comes out.
    const struct {
        const char* name;
        int year;
        int64_t time;
        int fieldYear;
    } rows[] = {
        {"largest year", INT32_MAX, INT64_MAX, 292278994},
        {"smallest year", INT32_MIN, INT64_MIN, -292275055},
    };
    for (const auto& row : rows) {
        Date date(row.year, 1, 1, 0, 0, 0);
        EXPECT_EQ(row.time, date.getTime()) << row.name;
        EXPECT_EQ(row.fieldYear, date.getYear()) << row.name;
    }
    Date earliest(INT64_MIN);
    // INT64_MIN ends in 808, and rounding down to a whole second leaves 1000 - 808 = 192
    // milliseconds, not -808.
    EXPECT_EQ(192, earliest.getMilliseconds());
    EXPECT_EQ(-292275055, earliest.getYear());
}

// Another package's class that answers the same class id, with a time-like field where Date keeps its time.
class SameIdObject : public Object {
public:
    explicit SameIdObject(int64_t t) : t(t) {}
    bool instanceof(int classId) const override { return classId == OID_DATE || Object::instanceof(classId); }
    int64_t t;
    int padding[8] = {};
};

TEST_F(DateTest, equalsNeedsADateNotJustItsClassId) {
    Date date(static_cast<int64_t>(1000));
    SameIdObject other(1000);
    // Both hold 1000 and both answer OID_DATE, so an equals that trusted the class id and cast
    // could report a match. The real type has to decide.
    EXPECT_FALSE(date.equals(&other));
}

TEST_F(DateTest, comparisons) {
    Date a(static_cast<int64_t>(1000)), b(static_cast<int64_t>(1000)), c(static_cast<int64_t>(2000));
    EXPECT_EQ(0, a.compareTo(b));
    EXPECT_TRUE(a.equals(&b));
    // The result is the sign only, not the difference of 1000.
    EXPECT_EQ(-1, a.compareTo(c));
    EXPECT_EQ(1, c.compareTo(a));
    EXPECT_TRUE(a.before(c));
    EXPECT_TRUE(c.after(a));
    EXPECT_FALSE(a.before(b));
    String text("x");
    EXPECT_FALSE(a.equals(&text));
    EXPECT_TRUE(a.instanceof(OID_DATE));
    EXPECT_TRUE(a.instanceof(OID_OBJECT));
    EXPECT_FALSE(a.instanceof(OID_STRING));
}

TEST_F(DateTest, nowFollowsTheRuntimeClock) {
    plat::TestClock::set(1199610187042LL, 5000);
    // Ties the current tick to the current wall time. It has to follow TestClock::set, or later
    // readings would be counted from the previous test's base.
    System::setTimeBase();
    EXPECT_EQ(1199610187042LL, System::currentTimeMillis());
    plat::TestClock::advance(1000);
    Date now;
    EXPECT_EQ(1199610188042LL, now.getTime());
}

TEST_F(DateTest, tickWrapTakesTheTimeBaseAnew) {
    plat::TestClock::set(1000000000000LL, 0xFFFFFF00u);
    System::setTimeBase();
    plat::TestClock::advance(0x80);
    // The reading is the base time plus the ticks since the base: 0x80 is 128.
    EXPECT_EQ(1000000000128LL, System::currentTimeMillis());
    // The system clock is not read again before the wrap...
    plat::TestClock::set(2000000000000LL, 0xFFFFFFF0u);
    // The tick is now 0xF0 = 240 past the base, so the jump of the wall clock to 2000000000000
    // does not show yet.
    EXPECT_EQ(1000000000240LL, System::currentTimeMillis());
    // ...and at the wrap the runtime continues from it.
    plat::TestClock::advance(0x20);
    // The tick passes 2^32 and its low 32 bits fall to 0x10, below the base. The wall clock, also
    // moved on by 0x20, gives 2000000000032 as the new base.
    EXPECT_EQ(2000000000032LL, System::currentTimeMillis());
    plat::TestClock::advance(5);
    EXPECT_EQ(2000000000037LL, System::currentTimeMillis());
}

// The wall clock stands still while the tick wraps, so every reading, before or after the new base, is the
// same time. A reading that took its tick before the wrap and another thread's new base after it would be
// 49 days ahead.
TEST_F(DateTest, readingsAcrossTheTickWrapOnOtherThreadsAgree) {
    constexpr int64_t WALL = 1000000000000LL;
    constexpr int READERS = 6;
    constexpr int ROUNDS = 400;
    // The gate for the readers: each waits until round reaches its own r, so none reads while the
    // main thread sets up the clock for the next round.
    std::atomic<int> round{0};
    std::atomic<int> finished{0};
    std::atomic<bool> wrapped{false};
    std::atomic<bool> abandon{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int k = 0; k < READERS; ++k) {
        readers.emplace_back([&] {
            for (int r = 1; r <= ROUNDS; ++r) {
                while (round.load() < r) {
                    if (abandon) return;
                    std::this_thread::yield();
                }
                // Readings go on until some have seen the wrapped tick.
                for (int after = 0; after < 3;) {
                    if (System::currentTimeMillis() != WALL) ++wrong;
                    // The flag is looked at after the reading, so the first reading counted may
                    // still date from before the wrap. The two that follow it are surely later.
                    if (wrapped) ++after;
                }
                ++finished;
            }
        });
    }
    for (int r = 1; r <= ROUNDS; ++r) {
        plat::TestClock::set(WALL, 0xFFFFFFF0u);
        System::setTimeBase();
        // Must be cleared before round is raised. Readers that still saw true from the last round
        // could count their three readings and finish without crossing the wrap.
        wrapped = false;
        round = r;
        std::this_thread::yield();
        // Only the tick moves, past 2^32 to a low part of 0x10. The readers are running by now and
        // may be in the middle of a reading.
        plat::TestClock::set(WALL, 0x100000010ull);
        wrapped = true;
        // finished is not reset between rounds, so round r is complete at r * 6.
        if (!within5s([&] { return finished.load() == r * READERS; })) {
            ADD_FAILURE() << "readers stopped in round " << r;
            break;
        }
    }
    // After a break some readers may still wait at the gate for a round that will not come, and
    // join would then hang.
    abandon = true;
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(0, wrong.load());
}

TEST_F(DateTest, stopwatch) {
    plat::TestClock::set(1000000, 1000);
    System::setTimeBase();
    Stopwatch watch;
    EXPECT_EQ(1000000, watch.getStartTime());
    plat::TestClock::advance(250);
    EXPECT_EQ(250, watch.elapsed());
    // The amount counts against the elapsed time, so a negative one lengthens it: 250 + 500 = 750.
    watch.add(-500);
    EXPECT_EQ(750, watch.elapsed());
    watch.reset();
    EXPECT_EQ(0, watch.elapsed());
    // start begins anew at the current time and returns it.
    EXPECT_EQ(1000250, watch.start());
    plat::TestClock::advance(10);
    EXPECT_EQ(10, watch.elapsed());
}

// A phone stays on for weeks: a watch started long ago reads as long ago, however far its low 32 bits have
// gone round, so a "more than so many ms" check still passes.
TEST_F(DateTest, stopwatchRunningForWeeksStaysLong) {
    struct Case {
        const char* name;
        int64_t run;
        int expected;
    };
    // From 0x80000000 on, the difference no longer fits an int and has to stay at 0x7FFFFFFF. Cut
    // to 32 bits, 35 days (3024000000 ms) would read as -1270967296 and the last row as -251.
    const Case cases[] = {
        {"just below the int range", 0x7FFFFFFFLL, 0x7FFFFFFF},
        {"just past the int range (24.9 days)", 0x80000000LL + 1000, 0x7FFFFFFF},
        {"35 days", 35LL * 24 * 3600 * 1000, 0x7FFFFFFF},
        {"the low 32 bits of the difference just short of zero", 0xFFFFFFFFLL - 250, 0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tick does not reach its own 32-bit wrap, so the time base stays.
        plat::TestClock::set(1700000000000LL, 100);
        System::setTimeBase();
        Stopwatch watch;
        plat::TestClock::advance(c.run);
        EXPECT_EQ(c.expected, watch.elapsed());
    }
}
