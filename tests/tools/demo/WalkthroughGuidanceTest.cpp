// The guidance walkthrough: scripts/walkthrough-guidance.txt in the client on the demo GPS feeder's line. Pen strokes
// pan and zoom the map through the gesture library; an address on the drive's way is searched, "Take me there" routes
// from the receiver's position to it, and navigation guides along the drive with sound, the map turned with it.
#include <gtest/gtest.h>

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
    static int occurrences(const std::string& text, const std::string& part)
    {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
            ++n;
        return n;
    }
};

// The script ran to its end; the client, the peers and the feeder are gone, its line closed; the log names nothing
// the data set lacks and no sound that could not be played.
TEST_F(WalkthroughGuidanceTest, TheWholeScriptIsPlayedAndNothingIsLeft)
{
    ASSERT_TRUE(guidanceWalk->ended) << guidanceWalk->log();
    const std::string log = guidanceWalk->log();
    EXPECT_EQ(0, guidanceWalk->script->exitCode()) << log;
    EXPECT_NE(std::string::npos, log.find(": close\n")) << log;
    EXPECT_EQ(std::string::npos, log.find("not seen within")) << log;
    EXPECT_EQ(std::string::npos, log.find("still busy")) << log;
    // The client and the four peers.
    EXPECT_GE(guidanceWalk->children.size(), 5u) << log;
    for (pid_t child : guidanceWalk->children)
        EXPECT_FALSE(running(child)) << child;
    ASSERT_GT(guidanceWalk->servicePort, 0);
    ASSERT_GT(guidanceWalk->tilesPort, 0);
    EXPECT_FALSE(ProgramProcess::stillListening(guidanceWalk->servicePort, guidanceWalk->serviceSockets));
    EXPECT_FALSE(ProgramProcess::stillListening(guidanceWalk->tilesPort, guidanceWalk->tilesSockets));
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
}

// "Take me there" asks for the route from the receiver's first position to the searched address: its steps show
// under the map, down Harbour Avenue and into Birch Street, as the drive goes.
TEST_F(WalkthroughGuidanceTest, TakeMeThereRoutesFromThePositionToTheSearchedAddress)
{
    ScreenPicture found, route;
    ASSERT_NO_FATAL_FAILURE(read("guidance-found.png", found));
    ASSERT_NO_FATAL_FAILURE(read("take-me-there.png", route));
    EXPECT_EQ(0, pixels(found, kRouteTab, kChosenTab, 16));
    EXPECT_GT(pixels(route, kRouteTab, kChosenTab, 16), kRouteTab.w * kRouteTab.h / 2) << "the route's steps";
    const std::string log = guidanceWalk->log();
    EXPECT_NE(std::string::npos, log.find("line 55: tap 300 470")) << log;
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
    const std::string log = guidanceWalk->log();
    EXPECT_EQ(1, occurrences(log, "sound: \\Program Files\\Ostrel\\Sound\\nav_started.wav played\n")) << log;
}

} // namespace
