// The flight walkthrough: scripts/walkthrough-flight.txt in the client with the simulated GPS receiver. Over a route
// through the town the 3-D button tilts the map and the position submenu's flight entries fly it along the route in
// perspective with the flight's strip over it, hold it and stop it, the map lying flat with the whole route again.
#include <gtest/gtest.h>

#include <string>

#include "Walkthrough.h"

namespace {

Walk* flightWalk = nullptr;

constexpr uint32_t kRouteLine = 0xD81888;
constexpr uint32_t kTick = 0xF08C28;
// Below the flight's place, down to the scale bar: the land behind the route's start, outside the ring road, as
// the tilted map shows it from the flight's place; seen from above the town lies there.
constexpr Area kBehind = {0, 380, 480, 120};
// The route in perspective rising from the flight's place in the middle of the map: narrower further away.
constexpr Area kRouteAhead = {180, 100, 120, 200};
constexpr Area kRouteNear = {200, 220, 80, 40};
constexpr Area kRouteFar = {200, 150, 80, 40};
// The distance still to go, written below the flight's place.
constexpr Area kToGo = {150, 318, 180, 30};
// The toolbar's 3-D button.
constexpr Area k3DButton = {380, 588, 36, 44};
// The flight's strip along the top of the map.
constexpr Area kStrip = {20, 60, 440, 36};
// The flight submenu's rows (Start, Pause, Go on, Stop, Show the strip): the tick left of the words, the words.
constexpr int kFlightRows[] = {452, 492, 532, 572, 612};
constexpr int kStartRow = 0, kPauseRow = 1, kGoOnRow = 2, kStopRow = 3;
constexpr Area tickOf(int row) { return {190, kFlightRows[row] - 10, 26, 20}; }
constexpr Area wordsOf(int row) { return {222, kFlightRows[row] - 12, 200, 24}; }

class WalkthroughFlightTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        flightWalk = new Walk;
        flightWalk->run("walkthrough-flight.txt", {"simulategps=1"});
    }
    static void TearDownTestSuite()
    {
        delete flightWalk;
        flightWalk = nullptr;
    }
    static void read(const std::string& name, ScreenPicture& picture)
    {
        ASSERT_TRUE(picture.read(flightWalk->shot(name))) << name << " was not saved:\n" << flightWalk->log();
        ASSERT_EQ(480, picture.width);
        ASSERT_EQ(640, picture.height);
    }
    static int pixels(const ScreenPicture& p, const Area& a, uint32_t colour, int tolerance = 0)
    {
        return p.count(a.x, a.y, a.w, a.h, colour, tolerance);
    }
    static int area(const Area& a) { return a.w * a.h; }
    // An entry of the flight submenu as the shot shows it: greyed or not, ticked or not.
    static void expectEntry(const ScreenPicture& menu, int row, bool greyed, bool ticked)
    {
        SCOPED_TRACE("row " + std::to_string(row));
        const Area words = wordsOf(row);
        EXPECT_EQ(greyed, pixels(menu, words, kButtonOff, 16) > 100) << "greyed words";
        EXPECT_EQ(!greyed, pixels(menu, words, kText, 0x30) > 100) << "dark words";
        EXPECT_EQ(ticked, pixels(menu, tickOf(row), kTick, 24) > 20) << "the tick";
    }
};

// The script ran to its end; the client and the peers are gone; the log names nothing the data set lacks, and the
// flight was prepared from the route.
TEST_F(WalkthroughFlightTest, TheWholeScriptIsPlayedAndNothingIsLeft)
{
    ASSERT_NO_FATAL_FAILURE(expectPlayedWithNothingLeft(*flightWalk));
    const std::string log = flightWalk->log();
    checkLogNamesNothingMissing(*flightWalk);
    EXPECT_NE(std::string::npos, log.find("M3DRouteControl::generateRouteAnimation routeLength = ")) << log;
    EXPECT_EQ(std::string::npos, log.find("steps <= 1")) << log;
}

// The 3-D button tilts the map; a frame of the flight then shows the route from the flight's place in perspective,
// narrower further away, with the distance still to go below the place and the land behind it, and the flight moves
// on between two frames.
TEST_F(WalkthroughFlightTest, TheFlightFliesTheTiltedMapAlongTheRoute)
{
    ScreenPicture route, tilted, flight, later;
    ASSERT_NO_FATAL_FAILURE(read("flight-route.png", route));
    ASSERT_NO_FATAL_FAILURE(read("flight-tilted.png", tilted));
    ASSERT_NO_FATAL_FAILURE(read("flight.png", flight));
    ASSERT_NO_FATAL_FAILURE(read("flight-later.png", later));
    EXPECT_LT(pixels(route, k3DButton, kTick, 24), 20);
    EXPECT_GT(pixels(tilted, k3DButton, kTick, 24), area(k3DButton) / 3) << "the 3-D button down";
    EXPECT_LT(pixels(route, kBehind, kLand, 8), area(kBehind) * 3 / 4) << "the town";
    for (const ScreenPicture* frame : {&flight, &later}) {
        EXPECT_GT(pixels(*frame, kBehind, kLand, 8), area(kBehind) * 98 / 100) << "the land behind";
        EXPECT_GT(pixels(*frame, kRouteAhead, kRouteLine, 16), 300) << "the route ahead";
        EXPECT_GT(pixels(*frame, kToGo, kText, 0x30), 100) << "the distance to go";
    }
    EXPECT_GT(pixels(flight, kRouteNear, kRouteLine, 16), pixels(flight, kRouteFar, kRouteLine, 16) * 6 / 5)
        << "the route narrower further away";
    EXPECT_GT(differing(flight, later, {0, 100, 480, 300}), 2000) << "the flight moved on";
}

// The flight's entries follow the flight: before it only its start can be chosen and the stop is ticked; while it
// plays the start is ticked and its pause can be chosen; held, the pause is ticked.
TEST_F(WalkthroughFlightTest, TheFlightsEntriesGreyAndTickAsTheFlightGoes)
{
    ScreenPicture idle, playing, paused;
    ASSERT_NO_FATAL_FAILURE(read("flight-menu.png", idle));
    ASSERT_NO_FATAL_FAILURE(read("flight-menu-playing.png", playing));
    ASSERT_NO_FATAL_FAILURE(read("flight-menu-paused.png", paused));
    expectEntry(idle, kStartRow, false, false);
    expectEntry(idle, kPauseRow, true, false);
    expectEntry(idle, kGoOnRow, true, false);
    expectEntry(idle, kStopRow, false, true);
    // While the flight plays, the map's bottom rows are painted over the submenu's lower rows.
    expectEntry(playing, kStartRow, false, true);
    expectEntry(playing, kPauseRow, false, false);
    expectEntry(paused, kStartRow, false, false);
    expectEntry(paused, kPauseRow, false, true);
}

// The flight's strip along the top of the map: before any flight it says so; while the flight is flown it stays
// there, over the map.
TEST_F(WalkthroughFlightTest, TheFlightsStripShowsOverTheMap)
{
    ScreenPicture tilted, strip, flight;
    ASSERT_NO_FATAL_FAILURE(read("flight-tilted.png", tilted));
    ASSERT_NO_FATAL_FAILURE(read("flight-strip.png", strip));
    ASSERT_NO_FATAL_FAILURE(read("flight.png", flight));
    EXPECT_LT(pixels(tilted, kStrip, kDialog, 8), area(kStrip) / 2) << "hidden at first";
    EXPECT_GT(pixels(strip, kStrip, kDialog, 8), area(kStrip) * 3 / 4) << "the strip";
    EXPECT_GT(pixels(strip, kStrip, kText, 0x30), 300) << "its words";
    EXPECT_GT(pixels(flight, kStrip, kDialog, 8), area(kStrip) * 3 / 4) << "the strip";
}

// Paused, the flight holds its frame: the map does not move on, which changes thousands of pixels of that band in a
// second (TheFlightFliesTheTiltedMapAlongTheRoute); on the optimised build some 700 change while it is held.
TEST_F(WalkthroughFlightTest, ThePauseHoldsTheFrame)
{
    ScreenPicture paused, later;
    ASSERT_NO_FATAL_FAILURE(read("flight-paused.png", paused));
    ASSERT_NO_FATAL_FAILURE(read("flight-paused-later.png", later));
    EXPECT_GT(pixels(paused, kRouteAhead, kRouteLine, 16), 150) << "still flying the route";
    EXPECT_GT(pixels(paused, kToGo, kText, 0x30), 100) << "the distance to go";
    EXPECT_LT(differing(paused, later, {0, 100, 480, 300}), 1000) << "held";
}

// Stopped, the map lies flat and north up with the whole route on it.
TEST_F(WalkthroughFlightTest, StopLaysTheMapFlatWithTheWholeRoute)
{
    ScreenPicture route, stopped;
    ASSERT_NO_FATAL_FAILURE(read("flight-route.png", route));
    ASSERT_NO_FATAL_FAILURE(read("flight-stopped.png", stopped));
    EXPECT_LT(pixels(stopped, kBehind, kLand, 8), area(kBehind) * 3 / 4) << "the town from above";
    const Area map = {0, 100, 480, 475};
    EXPECT_GT(pixels(stopped, map, kRouteLine, 16), 800) << "the whole route";
    EXPECT_GT(pixels(stopped, map, kRouteLine, 16), pixels(route, map, kRouteLine, 16) / 2);
}

} // namespace
