// test-labels: threads
// The simulated GPS receiver on the test clock: the mode names, the sentences of each mode and their phases, the
// announcement period, the disconnecting mode falling silent, and closing from another thread and from inside the
// listener.
#include "app/GPSBthDummy.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/os/Clock.h"
#include "support/LoggedRuntimeTest.h"
#include "support/TestClockDriver.h"
#include "support/Within.h"

namespace {

// The tests tell the steps of the cycle apart by the time field, so a change to the simulated
// sentences must be carried over to these two and to the prefixes compared below.
const char* const FIRST = "$GPRMC,114601.000,A,5032.1280,N,00703.3710,E,27.65,224.09,140705,,*32";
const char* const SEVENTH = "$GPRMC,114608.000,A,5032.0860,N,00703.3130,E,29.23,221.13,140705,,*38";

// Keeps the low byte of each character, which is enough for the ASCII names and sentences compared
// here; other characters would be mangled.
std::string narrow(const String& s)
{
    std::string out;
    for (int i = 0; i < s.length(); ++i)
        out += static_cast<char>(s[i]);
    return out;
}

// Records the clock's tick at each announcement; may close the device from inside the call.
class Announcements : public MGPSListener {
public:
    void gpsCall(int event, int flag, int, int) override
    {
        // Runs on the device's thread while the test polls count(), so events and ticks grow
        // together under the lock. The lock is still held during the close() below: a close() that
        // announced again on this thread would lock the same mutex twice.
        std::lock_guard<std::mutex> held(lock);
        events.push_back(event);
        ticks.push_back(plat::tickMillis());
        if (closeInside && device)
            device->close();
    }
    size_t count()
    {
        std::lock_guard<std::mutex> held(lock);
        return events.size();
    }
    std::vector<uint64_t> allTicks()
    {
        std::lock_guard<std::mutex> held(lock);
        return ticks;
    }

    GpsDevice* device = nullptr;
    // Must be set before open(), because the first announcement comes without any movement of the
    // clock.
    std::atomic<bool> closeInside{false};
    std::mutex lock;
    std::vector<int> events;
    std::vector<uint64_t> ticks;
};

class Messages : public GpsMessageSink {
public:
    void message(const String& text, int level) override { seen.push_back(narrow(text) + "/" + std::to_string(level)); }
    std::vector<std::string> seen;
};

class GPSBthDummyTest : public LoggedRuntimeTest {
protected:
    void SetUp() override
    {
        LoggedRuntimeTest::SetUp();
        // The phases are counted from this tick: the first 10000 ms are an even phase, the next
        // 10000 an odd one, and so on. The clock then stands still until a test moves it.
        plat::TestClock::set(1700000000000LL, 5000000);
        device = new GPSBthDummy(&listener, &sink);
        listener.device = device;
    }
    void TearDown() override
    {
        // A test may leave the device open, so it is disposed of while the test clock, the
        // listener and the sink that its thread uses still exist.
        device->dispose();
        plat::TestClock::clear();
        LoggedRuntimeTest::TearDown();
    }
    // Not a plain getter: a call that yields a sentence also moves the device on to the next one,
    // so two calls in a row give different texts.
    std::string text()
    {
        String out;
        device->getSentenceText(out);
        return narrow(out);
    }

    Announcements listener;
    Messages sink;
    GPSBthDummy* device = nullptr;
};

TEST_F(GPSBthDummyTest, OffersTheFiveModes)
{
    MCHAR** list = device->queryDevices(0);
    ASSERT_NE(list, nullptr);
    std::vector<std::string> names;
    // The list ends with a null entry. The names are copied out before the list is freed, and
    // freeing also sets the caller's pointer to null.
    for (int i = 0; list[i]; ++i)
        names.push_back(narrow(String(list[i])));
    device->freeDeviceList(list);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(names, (std::vector<std::string>{"dummy", "dummy_tunnel", "dummy_lowbattery", "dummy_badquality",
                                                "dummy_linear"}));
}

struct ModeRow {
    const char* name;
    const char16_t* device;
    int mode;
};

class GPSBthDummyModeTest : public GPSBthDummyTest, public ::testing::WithParamInterface<ModeRow> {};

TEST_P(GPSBthDummyModeTest, NameSelectsTheMode)
{
    EXPECT_FALSE(device->hasDevice());
    EXPECT_TRUE(device->selectDevice(GetParam().device));
    EXPECT_EQ(device->getMode(), GetParam().mode);
    EXPECT_TRUE(device->hasDevice());
    // A refused name, unknown or null, leaves the mode selected before in force.
    EXPECT_FALSE(device->selectDevice(u"dummy_unknown"));
    EXPECT_FALSE(device->selectDevice(nullptr));
    EXPECT_EQ(device->getMode(), GetParam().mode);
}

INSTANTIATE_TEST_SUITE_P(Rows, GPSBthDummyModeTest,
                         ::testing::Values(ModeRow{"Perfect", u"dummy", 1}, ModeRow{"Tunnel", u"dummy_tunnel", 2},
                                           ModeRow{"LowBattery", u"dummy_lowbattery", 3},
                                           ModeRow{"BadQuality", u"dummy_badquality", 4},
                                           ModeRow{"Linear", u"dummy_linear", 5}),
                         [](const ::testing::TestParamInfo<ModeRow>& info) { return std::string(info.param.name); });

TEST_F(GPSBthDummyTest, PerfectModeCyclesTheSevenSentences)
{
    ASSERT_TRUE(device->selectDevice(u"dummy"));
    std::vector<std::string> texts;
    // Eight calls for seven sentences: the last one shows the wrap back to the first.
    for (int i = 0; i < 8; ++i)
        texts.push_back(text());
    EXPECT_EQ(texts[0], FIRST);
    // The first 18 characters reach through the comma after the time, enough to tell which
    // sentence it is.
    EXPECT_EQ(texts[1].substr(0, 18), "$GPRMC,114602.000,");
    EXPECT_EQ(texts[6], SEVENTH);
    EXPECT_EQ(texts[7], FIRST);
}

TEST_F(GPSBthDummyTest, TunnelModeHasNoDataInOddPhases)
{
    ASSERT_TRUE(device->selectDevice(u"dummy_tunnel"));
    EXPECT_EQ(text(), FIRST);
    plat::TestClock::advance(10000);
    EXPECT_EQ(text(), "unsinn");
    // 10000 + 9999 = 19999 is the last millisecond of the odd phase; one more starts the even
    // phase at 20000.
    plat::TestClock::advance(9999);
    EXPECT_EQ(text(), "unsinn");
    plat::TestClock::advance(1);
    // The cycle did not move on while there was no data.
    EXPECT_EQ(text().substr(0, 18), "$GPRMC,114602.000,");
}

TEST_F(GPSBthDummyTest, BadQualityModeVoidsSentencesInOddPhases)
{
    ASSERT_TRUE(device->selectDevice(u"dummy_badquality"));
    String out;
    device->getSentenceText(out);
    // Index 18 is the status field: "$GPRMC," fills 0 to 6, the time 7 to 16 and a comma 17.
    EXPECT_EQ(out.charAt(18), u'A');
    // 15000 lies in the middle of the odd phase from 10000 to 19999; the 5000 added later reach
    // the next even phase.
    plat::TestClock::advance(15000);
    NmeaParser parser;
    device->getSentenceText(out);
    EXPECT_EQ(out.charAt(18), u'V');
    NmeaSentence* s = parser.parse(out);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getStatus(), 1);
    plat::TestClock::advance(5000);
    // This is the third sentence of the cycle, not the one voided before, so its A does not show a
    // voided sentence being restored.
    device->getSentenceText(out);
    EXPECT_EQ(out.charAt(18), u'A');
    EXPECT_EQ(parser.parse(out)->getStatus(), 2);
}

TEST_F(GPSBthDummyTest, BadQualityChangeStaysInTheSentences)
{
    ASSERT_TRUE(device->selectDevice(u"dummy_badquality"));
    plat::TestClock::advance(10000);
    // Seven calls in an odd phase void each sentence once and bring the cycle back to the first,
    // which then still carries its V in the perfect mode.
    for (int i = 0; i < 7; ++i)
        text();
    ASSERT_TRUE(device->selectDevice(u"dummy"));
    EXPECT_EQ(text().substr(0, 19), "$GPRMC,114601.000,V");
}

TEST_F(GPSBthDummyTest, LinearModeMovesEast)
{
    ASSERT_TRUE(device->selectDevice(u"dummy_linear"));
    // The clock stands still, so the movement comes from the calls: each adds 0.0200 to the
    // longitude field, from 872.1248 to 872.1448, while time and latitude stay.
    EXPECT_EQ(text(), "$GPRMC,114601.000,A,5004.7307,N,872.1248,E,29.23,221.13,140705,,*38");
    EXPECT_EQ(text(), "$GPRMC,114601.000,A,5004.7307,N,872.1448,E,29.23,221.13,140705,,*38");
}

TEST_F(GPSBthDummyTest, MessagesGoToTheSink)
{
    EXPECT_TRUE(device->loadDeviceCfg(u"cfg", nullptr, 0));
    device->storeDeviceCfg(u"cfg", u"dummy");
    EXPECT_FALSE(device->requestPosition());
    EXPECT_FALSE(device->canAutoConnect(0));
    EXPECT_EQ(device->getPort(), nullptr);
    EXPECT_TRUE(device->instanceof(256));
    EXPECT_FALSE(device->instanceof(263));
    EXPECT_EQ(sink.seen, (std::vector<std::string>{"GPSBthDummy::loadDeviceCfg:NYI/2", "GPSBthDummy::storeDeviceCfg:NYI/2",
                                                    "GPSBthDummy::requestPosition:NYI/2"}));
}

struct PeriodRow {
    const char* name;
    unsigned int interval;
    uint64_t period;
};

class GPSBthDummyPeriodTest : public GPSBthDummyTest, public ::testing::WithParamInterface<PeriodRow> {};

TEST_P(GPSBthDummyPeriodTest, AnnouncesEveryPeriodOfTheClock)
{
    ASSERT_TRUE(device->selectDevice(u"dummy"));
    {
        // 10 ms of the clock per real millisecond: the thread's 10 ms polls see at most about 100 ms at once.
        TestClockDriver clock(10, 1);
        device->open(GetParam().interval);
        // Four announcements give at least three gaps to measure; more may arrive before close().
        ASSERT_TRUE(within5s([&] { return listener.count() >= 4; }));
        device->close();
    }
    const std::vector<uint64_t> ticks = listener.allTicks();
    for (size_t i = 1; i < ticks.size(); ++i) {
        // A gap is never shorter than the period, and may be longer by less than 500 ms because
        // the thread sees the clock in jumps. For interval 2 that allows 1000 to 1499, for
        // interval 0 500 to 999.
        EXPECT_GE(ticks[i] - ticks[i - 1], GetParam().period);
        EXPECT_LT(ticks[i] - ticks[i - 1], GetParam().period + 500);
    }
    // Read without the lock, since close() has already ended the announcing thread.
    for (int event : listener.events)
        EXPECT_EQ(event, MGPSListener::SENTENCE);
    EXPECT_NE(logText().find("run Perfect"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Rows, GPSBthDummyPeriodTest,
                         ::testing::Values(PeriodRow{"IntervalTwo", 2, 1000}, PeriodRow{"IntervalZero", 0, 500}),
                         [](const ::testing::TestParamInfo<PeriodRow>& info) { return std::string(info.param.name); });

TEST_F(GPSBthDummyTest, HeldClockAnnouncesOnceAndCloseEndsTheThread)
{
    ASSERT_TRUE(device->selectDevice(u"dummy"));
    device->open(2);
    ASSERT_TRUE(within5s([&] { return listener.count() == 1; }));
    // The clock does not move: the thread waits in its period until the device is closed.
    device->close();
    EXPECT_FALSE(device->isAlive());
    EXPECT_EQ(listener.count(), 1u);
}

TEST_F(GPSBthDummyTest, LowBatteryModeFallsSilentInTheFirstOddPhase)
{
    ASSERT_TRUE(device->selectDevice(u"dummy_lowbattery"));
    device->open(2);
    ASSERT_TRUE(within5s([&] { return listener.count() == 1; }));
    // Nine periods pass in one jump but bring a single announcement: missed ones are not made up
    // for.
    plat::TestClock::advance(9000);
    ASSERT_TRUE(within5s([&] { return listener.count() == 2; }));
    // Tick 10000 completes another period and also starts the odd phase; the phase wins, so the
    // thread ends without a third announcement.
    plat::TestClock::advance(1000);
    ASSERT_TRUE(within5s([&] { return !device->isAlive(); }));
    EXPECT_EQ(listener.count(), 2u);
    EXPECT_NE(logText().find("run Disconnecting"), std::string::npos);
}

TEST_F(GPSBthDummyTest, CloseInsideTheListenerEndsAfterThePass)
{
    ASSERT_TRUE(device->selectDevice(u"dummy_tunnel"));
    listener.closeInside = true;
    device->open(1);
    // The thread cannot wait for its own end inside close(), so the test waits for both the
    // announcement and the end of the thread.
    ASSERT_TRUE(within5s([&] { return listener.count() == 1 && !device->isAlive(); }));
    EXPECT_EQ(listener.count(), 1u);
}

TEST_F(GPSBthDummyTest, OpenedAgainAfterCloseAnnouncesAgain)
{
    ASSERT_TRUE(device->selectDevice(u"dummy"));
    device->open(1);
    ASSERT_TRUE(within5s([&] { return listener.count() == 1; }));
    device->close();
    device->open(1);
    // The listener's count runs on over both openings, so 2 means one announcement from each. The
    // clock has not moved, so the second opening does not wait out the first one's period.
    ASSERT_TRUE(within5s([&] { return listener.count() == 2; }));
}

}  // namespace
