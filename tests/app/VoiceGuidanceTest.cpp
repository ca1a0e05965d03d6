// Spoken guidance along a small route north, then east: the prompts each position plays, arrival, the heading
// check's reminders and recalculation, the backlight and power state, and the distance and bearing geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/VoiceGuidance.h"
#include "platform/os/Clock.h"
#include "platform/phone/PowerManager.h"
#include "platform/phone/WaveSound.h"
#include "support/TestClockDriver.h"
#include "support/Text16.h"

using namespace plat;

namespace {

// Metres in one minute of latitude on the guidance's sphere (69.09 statute miles a degree).
constexpr double METRES_PER_MINUTE = 1853.15;
const std::u16string SOUND = u"\\Ostrel\\Sound\\";

// Maneuvers: start at 50°00' N 10°00' E, right turn 2' further north, destination 2' east of it.
class VoiceGuidanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestClock::set(1700000000000LL, 1000);
        PowerScript::reset();
        clearRecordedWavePlays();
    }
    void TearDown() override {
        // The one guidance lets go of what it holds only when it stops a route of two maneuvers.
        VoiceGuidance& g = guidance();
        g.reset(text16(u"\\Ostrel\\"));
        g.addManeuver(3000, 600, 0, 0, 0, 0, String(), 0);
        g.addManeuver(3002, 600, 0, 0, 0, 0, String(), 0);
        g.stop(false);
        TestClock::clear();
        PowerScript::reset();
        clearRecordedWavePlays();
    }
    // The route; the turn is right unless told, and the destination may lie elsewhere than due east of it.
    void load(bool sound, int turn = 2, int turnRoadKind = 0, int startRoadKind = 0, double destinationLatitude = 3002,
              double destinationLongitude = 602) {
        VoiceGuidance& g = guidance();
        g.reset(text16(u"\\Ostrel\\"));
        g.addManeuver(3000, 600, 0, 0, 0, 0, text16(u"Start"), startRoadKind);
        g.addManeuver(3002, 600, 0, 0, turn, 0, text16(u"Turn"), turnRoadKind);
        g.addManeuver(destinationLatitude, destinationLongitude, 0, 0, 0, 0, text16(u"Destination"), 0);
        for (double lat = 3000; lat < 3002; lat += 0.5)
            g.addRoutePoint(lat, 600);
        for (int i = 0; i <= 4; i++)
            g.addRoutePoint(3002 + (destinationLatitude - 3002) * i / 4, 600 + (destinationLongitude - 600) * i / 4);
        g.start(sound);
        clearRecordedWavePlays();
    }
    static VoiceGuidance& guidance() { return VoiceGuidance::instance(); }
    // A position on the first leg, metres before the turn.
    static void beforeTurn(double metres) { guidance().update(3002 - metres / METRES_PER_MINUTE, 600, 0, 0); }
    // The file names played since the last look, folder cut.
    static std::vector<std::u16string> played() {
        std::vector<std::u16string> names;
        for (const WavePlay& p : recordedWavePlays())
            names.push_back(p.path.compare(0, SOUND.size(), SOUND) == 0 ? p.path.substr(SOUND.size()) : p.path);
        clearRecordedWavePlays();
        return names;
    }
};

using Names = std::vector<std::u16string>;

}  // namespace

TEST_F(VoiceGuidanceTest, ManeuversAreAssignedToTheirLegs) {
    load(false);
    const int expected[] = {0, 0, 0, 0, 1, 1, 1, 1, 2};
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(expected[i], guidance().getPointManeuver(i)) << "point " << i;
    EXPECT_EQ(-1, guidance().getPointManeuver(9));
}

TEST_F(VoiceGuidanceTest, ApproachingARightTurnAnnouncesEachBandOnce) {
    struct Row {
        double metres;
        const char16_t* prompt;  // nullptr: none
    };
    const Row rows[] = {
        {600, nullptr}, {520, nullptr}, {480, u"500_right.wav"}, {450, nullptr},
        {300, nullptr}, {210, nullptr}, {190, u"200_right.wav"}, {150, nullptr},
        {100, nullptr}, {80, nullptr},  {70, u"now_right.wav"},  {40, nullptr},
    };
    load(true);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.metres);
        beforeTurn(row.metres);
        EXPECT_EQ(row.prompt ? Names{row.prompt} : Names{}, played());
        EXPECT_EQ(0, guidance().getCurrentManeuver());
    }
}

TEST_F(VoiceGuidanceTest, TurnPromptsPlayWithoutWaitingAndAMissingFileStopsNothing) {
    load(true);
    beforeTurn(600);
    beforeTurn(480);
    std::vector<WavePlay> plays = recordedWavePlays();
    ASSERT_EQ(1u, plays.size());
    EXPECT_FALSE(plays[0].toTheEnd);
    EXPECT_FALSE(plays[0].played) << "no sound files in this device";
    beforeTurn(300);
    beforeTurn(190);
    EXPECT_EQ(2u, recordedWavePlays().size());
}

TEST_F(VoiceGuidanceTest, ACloseFirstPositionSkipsTheFartherBands) {
    load(true, 6);
    beforeTurn(150);
    EXPECT_EQ(Names{}, played());
    beforeTurn(100);
    EXPECT_EQ(Names{}, played());
    beforeTurn(74);
    EXPECT_EQ(Names{u"now_left.wav"}, played());
    beforeTurn(30);
    EXPECT_EQ(Names{}, played());
}

TEST_F(VoiceGuidanceTest, JoinAndLeavePromptsFollowTheRoadKinds) {
    struct Row {
        const char* name;
        int turn;
        int turnRoadKind;
        int startRoadKind;
        double destinationLatitude, destinationLongitude;
        Names prompts;  // along the positions below: at 990, 480, 190 and 70 m
    };
    const int JOIN = VoiceGuidance::ROAD_KIND_JOIN_OR_LEAVE;
    const Row rows[] = {
        // Heading north, the road after the turn runs north-east (about 33 degrees) or north-west: right or left,
        // whatever the turn code says.
        {"joining a road bearing right", 6, JOIN, 0, 3004, 602, {u"500_right.wav", u"200_right.wav", u"now_right.wav"}},
        {"leaving for a road bearing left", 2, 0, JOIN, 3004, 598,
         {u"leave_1k.wav", u"500_left.wav", u"200_left.wav", u"now_left.wav"}},
        // Heading north, a road due east is a right turn: the course along one latitude is east, not north.
        {"joining a road due east", 6, JOIN, 0, 3002, 602, {u"500_right.wav", u"200_right.wav", u"now_right.wav"}},
        {"leaving for a road due west", 2, 0, JOIN, 3002, 598,
         {u"leave_1k.wav", u"500_left.wav", u"200_left.wav", u"now_left.wav"}},
        // Straight on, the prompts name the joining or leaving rather than a side.
        {"joining a road straight on", 2, JOIN, 0, 3004, 600, {u"join_500.wav", u"join_200.wav", u"join_now.wav"}},
        {"leaving for a road straight on", 2, 0, JOIN, 3004, 600,
         {u"leave_1k.wav", u"leave_500.wav", u"leave_200.wav", u"leave_now.wav"}},
        {"straight on, plain roads", 0, 0, 0, 3004, 600, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        load(true, row.turn, row.turnRoadKind, row.startRoadKind, row.destinationLatitude, row.destinationLongitude);
        for (double metres : {1500.0, 1100.0, 990.0, 600.0, 480.0, 300.0, 190.0, 100.0, 70.0})
            beforeTurn(metres);
        EXPECT_EQ(row.prompts, played());
    }
}

TEST_F(VoiceGuidanceTest, ArrivalIsAnnouncedOnceAndEndsTheUpdates) {
    load(true);
    // 0.084' of longitude at 50°02' N is about 100 m, 0.05' about 60 m.
    guidance().update(3002, 601.916, 0, 0);
    EXPECT_FALSE(guidance().isArrived());
    played();
    {
        TestClockDriver clock(100, 1);
        guidance().update(3002, 601.95, 0, 0);
    }
    EXPECT_TRUE(guidance().isArrived());
    std::vector<WavePlay> plays = recordedWavePlays();
    ASSERT_EQ(1u, plays.size());
    EXPECT_EQ(SOUND + u"arrive_dest.wav", plays[0].path);
    EXPECT_TRUE(plays[0].toTheEnd);
    clearRecordedWavePlays();
    guidance().update(3002, 601.99, 0, 0);
    guidance().update(3002, 602, 0, 0);
    EXPECT_EQ(Names{}, played());
}

// Going straight on, the check compares the distance to the destination over two minutes: a driver heading away
// hears the U-turn reminder, one heading on the follow-the-road reminder.
TEST_F(VoiceGuidanceTest, HeadingRemindersAndRecalculationAfterTooManyUTurns) {
    load(true);
    // On the last leg, about 2260 and 2140 m before the destination.
    const double farther = 600.1, nearer = 600.2;
    guidance().update(3002, nearer, 0, 0);
    TestClock::advance(121000);
    guidance().update(3002, nearer + 0.05, 0, 0);
    EXPECT_EQ(Names{u"follow_road.wav"}, played());
    for (int i = 0; i < 101; i++) {
        guidance().update(3002, nearer, 0, 0);
        TestClock::advance(121000);
        guidance().update(3002, farther, 0, 0);
    }
    Names uTurns = played();
    EXPECT_EQ(Names(101, u"u_turn.wav"), uTurns);
    EXPECT_EQ(101, guidance().getUTurnCount());
    EXPECT_FALSE(guidance().isRecalculationNeeded());
    guidance().update(3002, nearer, 0, 0);
    EXPECT_TRUE(guidance().isRecalculationNeeded());
    EXPECT_EQ(0, guidance().getUTurnCount());
    std::vector<WavePlay> plays = recordedWavePlays();
    ASSERT_EQ(1u, plays.size());
    EXPECT_EQ(SOUND + u"route_recalc.wav", plays[0].path);
    EXPECT_TRUE(plays[0].toTheEnd);
}

TEST_F(VoiceGuidanceTest, WithoutSoundFlagsAdvanceButNothingPlaysOrCounts) {
    load(false);
    for (double metres : {600.0, 480.0, 190.0, 70.0})
        beforeTurn(metres);
    for (int i = 0; i < 110; i++) {
        guidance().update(3002, 600.2, 0, 0);
        TestClock::advance(121000);
        guidance().update(3002, 600.1, 0, 0);
    }
    EXPECT_EQ(Names{}, played());
    EXPECT_EQ(0, guidance().getUTurnCount());
    EXPECT_FALSE(guidance().isRecalculationNeeded());
}

TEST_F(VoiceGuidanceTest, FarOffTheRouteNeedsRecalculation) {
    struct Row {
        const char* name;
        double latitude, longitude;
        bool recalculate;
    };
    const Row rows[] = {
        // 0.84' of longitude at 50°01' N is about 1 km east of the first leg.
        {"a kilometre off", 3001, 600.84, false},
        // About 4.8 km from the first leg's line and 5.6 km from the second's.
        {"five kilometres off", 2999, 604, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        load(true);
        guidance().update(row.latitude, row.longitude, 0, 0);
        EXPECT_EQ(row.recalculate, guidance().isRecalculationNeeded());
        EXPECT_EQ(row.recalculate ? Names{u"route_recalc.wav"} : Names{}, played());
    }
}

// A route answer may carry a destination of any double: one past every integer, or not a number at all. It is then
// matched to no point and gives no direction, while the legs before it are guided as ever.
TEST_F(VoiceGuidanceTest, ADestinationBeyondEveryNumberStillGuidesTheLegsBeforeIt) {
    struct Row {
        const char* name;
        double latitude, longitude;
    };
    const Row rows[] = {
        {"far past the integers", 1e12, -1e12},
        {"not a number", std::nan(""), std::nan("")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        VoiceGuidance& g = guidance();
        g.reset(text16(u"\\Ostrel\\"));
        g.addManeuver(3000, 600, 0, 0, 0, 0, text16(u"Start"), 0);
        g.addManeuver(3002, 600, 0, 0, 2, 0, text16(u"Turn"), 0);
        g.addManeuver(row.latitude, row.longitude, 0, 0, 0, 0, text16(u"Destination"), 0);
        for (double lat = 3000; lat <= 3002; lat += 0.5)
            g.addRoutePoint(lat, 600);
        g.start(true);
        clearRecordedWavePlays();
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(0, g.getPointManeuver(i)) << "point " << i;
        beforeTurn(600);
        beforeTurn(480);
        EXPECT_EQ(Names{u"500_right.wav"}, played());
        EXPECT_EQ(0, g.getCurrentManeuver());
    }
}

TEST_F(VoiceGuidanceTest, NextManeuverFollowsTheCurrentLeg) {
    load(false);
    int turn = 0;
    double latitude = 1, longitude = 1;
    guidance().getNextManeuverInfo(turn, latitude, longitude);
    EXPECT_EQ(-1, turn);
    EXPECT_EQ(0.0, latitude);
    EXPECT_EQ(0.0, longitude);
    guidance().findNearestSegment(3000.7, 600);
    EXPECT_EQ(0, guidance().getCurrentManeuver());
    guidance().getNextManeuverInfo(turn, latitude, longitude);
    EXPECT_EQ(2, turn);
    EXPECT_EQ(3002.0, latitude);
    EXPECT_EQ(600.0, longitude);
    guidance().findNearestSegment(3002, 601.5);
    EXPECT_EQ(1, guidance().getCurrentManeuver());
    guidance().getNextManeuverInfo(turn, latitude, longitude);
    EXPECT_EQ(0, turn);
    EXPECT_EQ(602.0, longitude);
}

TEST_F(VoiceGuidanceTest, GuidingHoldsTheBacklightAndWakesThePhone) {
    PowerScript::setSystemState(u"backlightoff", 0x10000000);
    load(true);
    EXPECT_EQ(DEVICE_POWER_FULL, PowerScript::requiredState(u"BKL1:"));

    PowerScript::setSystemState(u"unattended", POWER_STATE_UNATTENDED);
    beforeTurn(1000);
    std::u16string name;
    uint32_t flags = 0;
    getSystemPowerState(name, flags);
    EXPECT_EQ(POWER_STATE_ON, flags);

    guidance().stop(true);
    EXPECT_EQ(-1, PowerScript::requiredState(u"BKL1:"));
    getSystemPowerState(name, flags);
    EXPECT_EQ(u"backlightoff", name) << "the state saved at the start is set again";
    std::vector<WavePlay> plays = recordedWavePlays();
    ASSERT_EQ(1u, plays.size());
    EXPECT_EQ(SOUND + u"nav_ended.wav", plays[0].path);
    EXPECT_TRUE(plays[0].toTheEnd);
    EXPECT_EQ(0, guidance().getManeuverCount());
}

TEST_F(VoiceGuidanceTest, StartSoundPlaysToTheEnd) {
    VoiceGuidance& g = guidance();
    g.reset(text16(u"\\Ostrel\\"));
    g.start(true);
    std::vector<WavePlay> plays = recordedWavePlays();
    ASSERT_EQ(1u, plays.size());
    EXPECT_EQ(SOUND + u"nav_started.wav", plays[0].path);
    EXPECT_TRUE(plays[0].toTheEnd);
}

TEST_F(VoiceGuidanceTest, StopWithOneManeuverKeepsRouteAndBacklight) {
    VoiceGuidance& g = guidance();
    g.reset(text16(u"\\Ostrel\\"));
    g.addManeuver(3000, 600, 0, 0, 0, 0, text16(u"Only"), 0);
    g.addRoutePoint(3000, 600);
    g.start(false);
    g.stop(true);
    EXPECT_EQ(1, g.getManeuverCount());
    EXPECT_EQ(DEVICE_POWER_FULL, PowerScript::requiredState(u"BKL1:"));
    EXPECT_EQ(Names{}, played());
}

TEST_F(VoiceGuidanceTest, ARefusedBacklightDoesNotStopGuidance) {
    PowerScript::refuseRequirements(0x57);
    load(true);
    EXPECT_EQ(-1, PowerScript::requiredState(u"BKL1:"));
    beforeTurn(600);
    beforeTurn(480);
    EXPECT_EQ(Names{u"500_right.wav"}, played());
    PowerScript::refuseRequirements(0);
    beforeTurn(450);
    EXPECT_EQ(DEVICE_POWER_FULL, PowerScript::requiredState(u"BKL1:")) << "taken at the next position";
}

TEST(VoiceGuidanceGeometry, GreatCircleDistances) {
    struct Row {
        const char* name;
        double lat1, lon1, lat2, lon2;
        char unit;
        double expected;
        double tolerance;
    };
    const Row rows[] = {
        // A degree of a great circle is 69.09 statute miles, 111.19 km, 60.0 nautical miles.
        {"one degree north, miles", 50, 10, 51, 10, 'M', 69.09, 0.01},
        {"one degree north, kilometres", 50, 10, 51, 10, 'K', 111.19, 0.01},
        {"one degree north, nautical miles", 50, 10, 51, 10, 'N', 60.0, 0.01},
        {"a quarter of the equator", 0, 0, 0, 90, 'M', 6218.1, 0.1},
        {"pole to pole", 90, 0, -90, 0, 'K', 20014.1, 0.5},
        {"the same point", 50, 10, 50, 10, 'K', 0.0, 1e-9},
        {"one degree of longitude at 60 degrees north: about half", 60, 10, 60, 11, 'K', 55.59, 0.02},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NEAR(row.expected, VoiceGuidance::greatCircleDistance(row.lat1, row.lon1, row.lat2, row.lon2, row.unit),
                    row.tolerance);
    }
}

TEST(VoiceGuidanceGeometry, Bearings) {
    struct Row {
        const char* name;
        double lon1, lat1, lon2, lat2;
        double expected;
        double tolerance;
    };
    // A great circle leaving a parallel eastwards heads a little towards the pole, by far less than a degree over a
    // minute of longitude.
    const Row rows[] = {
        {"north", 600, 3000, 600, 3060, 0.0, 0.01},
        {"south", 600, 3000, 600, 2940, 180.0, 0.01},
        {"north-east from the equator", 0, 0, 60, 60, 45.0, 0.01},
        {"north-west from the equator", 0, 0, -60, 60, 315.0, 0.01},
        {"east along the equator", 0, 0, 60, 0, 90.0, 0.01},
        {"west along the equator", 0, 0, -60, 0, 270.0, 0.01},
        {"east along 50 degrees north", 600, 3000, 601, 3000, 90.0, 0.1},
        {"west along 50 degrees north", 600, 3000, 599, 3000, 270.0, 0.1},
        {"east along 50 degrees south", 600, -3000, 601, -3000, 90.0, 0.1},
        {"one and the same position", 600, 3000, 600, 3000, 0.0, 0.01},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NEAR(row.expected, VoiceGuidance::bearing(row.lon1, row.lat1, row.lon2, row.lat2), row.tolerance);
    }
}

TEST(VoiceGuidanceGeometry, PlanarDistancesToPointsAndLines) {
    EXPECT_FLOAT_EQ(5.0f, VoiceGuidance::planarDistance(1, 2, 4, 6));
    double distance = 0, footX = 0, footY = 0;
    // The line, not the segment: the foot lies past B.
    ASSERT_TRUE(VoiceGuidance::distanceToLine(3, 4, 0, 0, 1, 0, distance, footX, footY));
    EXPECT_DOUBLE_EQ(4.0, distance);
    EXPECT_DOUBLE_EQ(3.0, footX);
    EXPECT_DOUBLE_EQ(0.0, footY);
    // 45 degrees: the point (2, 0) lies sqrt(2) from the diagonal.
    ASSERT_TRUE(VoiceGuidance::distanceToLine(2, 0, 0, 0, 1, 1, distance, footX, footY));
    EXPECT_NEAR(1.41421356, distance, 1e-8);
    EXPECT_FALSE(VoiceGuidance::distanceToLine(3, 4, 1, 1, 1, 1, distance, footX, footY));
    EXPECT_NEAR(3.14159265, VoiceGuidance::degToRad(180), 1e-8);
    EXPECT_NEAR(180.0, VoiceGuidance::radToDeg(3.14159265358979), 1e-8);
}
