// test-labels: threads
// Guidance fed positions on one thread while another loads, starts, resets and stops routes: the GPS thread and the
// navigation handlers meet only under the guidance's lock.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/VoiceGuidance.h"
#include "platform/os/Clock.h"
#include "platform/phone/PowerManager.h"
#include "platform/phone/WaveSound.h"
#include "support/Text16.h"

namespace {

constexpr int ROUNDS = 1000;

// A route north, then east, as the navigation handlers load it.
void loadRoute(VoiceGuidance& g)
{
    g.reset(text16(u"\\Ostrel\\"));
    g.addManeuver(3000, 600, 0, 0, 0, 0, text16(u"Start"), 0);
    g.addManeuver(3002, 600, 0, 0, 2, 0, text16(u"Turn"), 0);
    g.addManeuver(3002, 602, 0, 0, 0, 0, text16(u"Destination"), 0);
    for (double lat = 3000; lat <= 3002; lat += 0.25)
        g.addRoutePoint(lat, 600);
    for (double lon = 600.25; lon <= 602; lon += 0.25)
        g.addRoutePoint(3002, lon);
}

}  // namespace

TEST(VoiceGuidanceThreads, PositionsWhileRoutesAreLoadedResetAndStopped)
{
    plat::TestClock::set(1700000000000LL, 1000);
    plat::PowerScript::reset();
    plat::clearRecordedWavePlays();
    VoiceGuidance& g = VoiceGuidance::instance();
    loadRoute(g);
    g.start(true);

    std::atomic<bool> done{false};
    std::thread gps([&] {
        // Positions up the first leg and along the second, short of the destination, so arrival never pauses.
        for (int i = 0; i < ROUNDS; i++) {
            const double step = (i % 100) / 100.0;
            if (i % 2 == 0)
                g.update(3000 + 2 * step, 600, 0, 0);
            else
                g.update(3002, 600 + 1.9 * step, 0, 0);
            int turn = 0;
            double lat = 0, lon = 0;
            g.getNextManeuverInfo(turn, lat, lon);
            (void)g.isArrived();
        }
        done = true;
    });
    for (int i = 0; i < ROUNDS; i++) {
        loadRoute(g);
        g.start(i % 2 == 0);
        if (i % 3 == 0)
            g.reset(text16(u"\\Ostrel\\"));
        else
            g.stop(i % 2 == 0);
        (void)g.isRecalculationNeeded();
    }
    gps.join();
    EXPECT_TRUE(done);

    // The guidance is whole afterwards: a fresh route guides as ever.
    loadRoute(g);
    g.start(false);
    g.update(3001, 600, 0, 0);
    EXPECT_EQ(0, g.getCurrentManeuver());
    EXPECT_EQ(3, g.getManeuverCount());
    g.stop(false);
    plat::TestClock::clear();
    plat::PowerScript::reset();
    plat::clearRecordedWavePlays();
}
