// The guidance walkthrough: scripts/walkthrough-guidance.txt in the client on the demo GPS feeder's line. Pen strokes
// pan and zoom the map through the gesture library; an address on the drive's way is searched, "Take me there" routes
// from the receiver's position to it, navigation guides along the drive with the map turned with it, and the route's
// simulation plays its prompts.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Walkthrough.h"

namespace {

Walk* guidanceWalk = nullptr;

// The turn text over the tilted map (as the simulated drive shows it), its letters and their outline.
constexpr Area kTurnText = {18, 150, 300, 36};
constexpr uint32_t kTurnLetters = 0xD0E4E8;
// Below the position symbol in the guided view: the road the drive is on runs up the screen there once the map is
// turned with the direction of travel.
constexpr Area kRoadAhead = {200, 420, 80, 120};
constexpr uint32_t kAvenue = 0xF0A030;
constexpr Area kPositionSymbol = {210, 255, 60, 60};
// The result area's route tab, chosen while the route's steps show.
constexpr Area kRouteTab = {290, 292, 110, 30};
// A block of the town at the start, and how far the stroke across it moves the map.
constexpr int kTownBlockX = 140, kTownBlockY = 180, kTownBlockSize = 60, kStrokeShift = 160;
constexpr uint32_t kScaleFrame = 0x000000;

class WalkthroughGuidanceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        guidanceWalk = new Walk;
        guidanceWalk->run("walkthrough-guidance.txt");
    }
    static void TearDownTestSuite()
    {
        delete guidanceWalk;
        guidanceWalk = nullptr;
    }
    static void read(const std::string& name, ScreenPicture& picture)
    {
        ASSERT_TRUE(picture.read(guidanceWalk->shot(name))) << name << " was not saved:\n" << guidanceWalk->log();
        ASSERT_EQ(480, picture.width);
        ASSERT_EQ(640, picture.height);
    }
    static int pixels(const ScreenPicture& p, const Area& a, uint32_t colour, int tolerance = 0)
    {
        return p.count(a.x, a.y, a.w, a.h, colour, tolerance);
    }
};

// The script ran to its end; the client, the peers and the feeder are gone, its line closed; the log names nothing
// the data set lacks and no sound that could not be played.
TEST_F(WalkthroughGuidanceTest, TheWholeScriptIsPlayedAndNothingIsLeft)
{
    ASSERT_NO_FATAL_FAILURE(expectPlayedWithNothingLeft(*guidanceWalk));
    const std::string log = guidanceWalk->log();
    // The client and the four peers.
    EXPECT_GE(guidanceWalk->children.size(), 5u) << log;
    const std::string feeder = readFile(guidanceWalk->work.file("run/gps.log"));
    EXPECT_NE(std::string::npos, feeder.find("a receiver opened the line")) << feeder;
    EXPECT_NE(std::string::npos, feeder.find("the receiver closed the line")) << feeder;
    EXPECT_NE(std::string::npos, feeder.find("ending")) << feeder;
    checkLogNamesNothingMissing(*guidanceWalk);
    EXPECT_EQ(std::string::npos, log.find(" not played\n")) << log;
}

// A straight stroke pans the map with it and a loop drawn clockwise zooms in (the scale bar's 1 km grows), each
// recognised by the gesture library.
TEST_F(WalkthroughGuidanceTest, StrokesPanAndZoomTheMapThroughTheGestureLibrary)
{
    ScreenPicture start, panned, zoomed;
    ASSERT_NO_FATAL_FAILURE(read("strokes-start.png", start));
    ASSERT_NO_FATAL_FAILURE(read("stroke-pan.png", panned));
    ASSERT_NO_FATAL_FAILURE(read("stroke-zoom.png", zoomed));
    EXPECT_GT(matching(start, panned, kTownBlockX, kTownBlockY, kTownBlockSize, kStrokeShift, 0), 0.8)
        << "the town moved right with the stroke";
    EXPECT_LT(matching(start, panned, kTownBlockX, kTownBlockY, kTownBlockSize, 0, 0), 0.6);
    const Area& bar = kScaleFrameRow;
    EXPECT_GT(pixels(zoomed, bar, kScaleFrame, 8), pixels(panned, bar, kScaleFrame, 8) + 20) << "a longer scale bar";
    const std::string log = guidanceWalk->log();
    const size_t pan = log.find("\nMOVE\n"), zoom = log.find("\nIN\n");
    EXPECT_NE(std::string::npos, pan) << log;
    EXPECT_NE(std::string::npos, zoom) << log;
    EXPECT_LT(pan, zoom);
    // Each with its sound.
    const size_t moved = log.find("sound: \\Program Files\\Ostrel\\Sound\\move.wav played\n"),
                 zoomedIn = log.find("sound: \\Program Files\\Ostrel\\Sound\\zoomin.wav played\n");
    EXPECT_NE(std::string::npos, moved) << log;
    EXPECT_NE(std::string::npos, zoomedIn) << log;
    EXPECT_LT(moved, zoomedIn);
}

// "Take me there" asks for the route from the receiver's first position to the searched address: its steps show
// under the map, down Harbour Avenue and into Birch Street, as the drive goes.
TEST_F(WalkthroughGuidanceTest, TakeMeThereRoutesFromThePositionToTheSearchedAddress)
{
    ScreenPicture found, route;
    ASSERT_NO_FATAL_FAILURE(read("guidance-found.png", found));
    ASSERT_NO_FATAL_FAILURE(read("take-me-there.png", route));
    EXPECT_LT(pixels(found, kRouteTab, kChosenTab, 16), kRouteTab.w * kRouteTab.h / 10);
    EXPECT_GT(pixels(route, kRouteTab, kChosenTab, 16), kRouteTab.w * kRouteTab.h / 2) << "the route's steps";
    const std::string log = guidanceWalk->log();
    EXPECT_NE(std::string::npos, log.find(": tap 300 470\n")) << log;
    const std::string service = readFile(guidanceWalk->work.file("run/service.log"));
    EXPECT_NE(std::string::npos, service.find("PeloxRouting.calculateRoute")) << service;
}

// Navigation with sound plays its start sound once; the guided view turns the map with the drive, so that the
// avenue it drives on runs up the screen below the position, and the next turn's text shows over it.
TEST_F(WalkthroughGuidanceTest, NavigationTurnsTheMapWithTheDriveAndShowsTheNextTurn)
{
    ScreenPicture started, driving;
    ASSERT_NO_FATAL_FAILURE(read("guiding.png", started));
    ASSERT_NO_FATAL_FAILURE(read("guiding-on.png", driving));
    EXPECT_GT(pixels(driving, kRoadAhead, kAvenue, 16), kRoadAhead.w * kRoadAhead.h / 4) << "the avenue ahead";
    EXPECT_LT(pixels(started, kRoadAhead, kAvenue, 16), kRoadAhead.w * kRoadAhead.h / 8) << "not yet turned";
    EXPECT_GT(pixels(driving, kTurnText, kTurnLetters, 8), 100) << "the turn text";
    // The position symbol where the drive is, low in the middle of the guided view, which follows it.
    EXPECT_GT(pixels(driving, kPositionSymbol, kButton, 16), 60) << "the position symbol";
    const std::string log = guidanceWalk->log();
    const std::string navigation = log.substr(0, log.find(": tap 300 430\n"));
    EXPECT_EQ(1, occurrences(navigation, "nav_started.wav played\n")) << log;
}

// The route taken from the feeder's position, simulated after the receiver closed: the sound player's record lists
// the start sound, the prompts 500 m and 200 m before the right turn into Birch Street, the arrival at the address
// and the end sound, each once and in that order (the simulation steps along the route's crossings, 200 to 280 m
// apart, so that no step comes within 75 m before the turn).
TEST_F(WalkthroughGuidanceTest, TheRoutesSimulationPlaysItsPromptsInOrderEachOnce)
{
    const std::string log = guidanceWalk->log();
    const size_t from = log.find(": tap 300 430\n");
    ASSERT_NE(std::string::npos, from) << log;
    std::vector<std::string> played;
    std::istringstream in(log.substr(from));
    const std::string mark = "sound: \\Program Files\\Ostrel\\Sound\\";
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, mark.size(), mark) == 0)
            played.push_back(line.substr(mark.size()));
    EXPECT_EQ((std::vector<std::string>{"nav_started.wav played", "500_right.wav played", "200_right.wav played",
                                        "arrive_dest.wav played", "nav_ended.wav played"}),
              played)
        << log;
}

} // namespace
