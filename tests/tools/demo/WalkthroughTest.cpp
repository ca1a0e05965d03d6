// The walkthrough of the real programs: the run script starts the client of this build headless on the default data
// set against both demo peers, the client plays scripts/walkthrough.txt (stylus and keys through the platform's input
// path, waits until the screen settles, screenshots), and each screenshot is checked at named places. At the end the
// client has closed, and no process is left and no port bound. A second walk plays scripts/walkthrough-settings.txt:
// the settings' distance units and the scale bar following them, and the exit from the menu; others play the route,
// About and help, search nearby, navigation, terms, GPS and satellite scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>

#include "Walkthrough.h"
#include "support/OutboxFiles.h"

namespace {

Walk* walk = nullptr;

class WalkthroughTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        walk = new Walk;
        walk->run();
    }
    static void TearDownTestSuite()
    {
        delete walk;
        walk = nullptr;
    }

    // Reads a screenshot of the walk; fails the test when it is not there.
    static void read(const std::string& name, ScreenPicture& picture)
    {
        ASSERT_TRUE(picture.read(walk->shot(name))) << name << " was not saved:\n" << walk->log();
        ASSERT_EQ(480, picture.width);
        ASSERT_EQ(640, picture.height);
    }
};

TEST_F(WalkthroughTest, TheWholeScriptIsPlayedAndTheClientClosesByItself)
{
    ASSERT_TRUE(walk->ended) << walk->log();
    const std::string log = walk->log();
    EXPECT_EQ(0, walk->script->exitCode()) << log;
    // Its last step, closing the window, was reached (the client ends before the script can say it is done).
    EXPECT_NE(std::string::npos, log.find(": close\n")) << log;
    EXPECT_EQ(std::string::npos, log.find("still busy")) << log;
    EXPECT_EQ(std::string::npos, log.find("not seen within")) << log;
    EXPECT_EQ(std::string::npos, log.find("could not be saved")) << log;
}

TEST_F(WalkthroughTest, AtTheEndNoProcessIsLeftAndNoPortBound)
{
    ASSERT_TRUE(walk->ended) << walk->log();
    // The client and both peers.
    EXPECT_GE(walk->children.size(), 3u) << walk->log();
    for (pid_t child : walk->children)
        EXPECT_FALSE(running(child)) << child;
    ASSERT_GT(walk->servicePort, 0);
    ASSERT_GT(walk->tilesPort, 0);
    ASSERT_FALSE(walk->serviceSockets.empty());
    ASSERT_FALSE(walk->tilesSockets.empty());
    EXPECT_FALSE(ProgramProcess::stillListening(walk->servicePort, walk->serviceSockets));
    EXPECT_FALSE(ProgramProcess::stillListening(walk->tilesPort, walk->tilesSockets));
    EXPECT_EQ(0, std::system(("test -z \"$(ls -A '" + walk->work.file("home") + "')\"").c_str()))
        << "the run wrote into the home folder";
}

TEST_F(WalkthroughTest, TheMapAtStartShowsWaterARoadAndLand)
{
    ScreenPicture start;
    ASSERT_NO_FATAL_FAILURE(read("start.png", start));
    EXPECT_EQ(kWater, start.at(kLakeX, kLakeY));
    EXPECT_EQ(kRingRoad, start.at(kRingX, kRingY));
    EXPECT_EQ(kLand, start.at(kLandX, kLandY));
    // The town is drawn: roads, parks and places in many colours.
    EXPECT_GT(start.colours(kMap.x, kMap.y, kMap.w, kMap.h), 20);
    EXPECT_GT(start.count(kMap.x, kMap.y, kMap.w, kMap.h, kPark, 0), 500);
}

TEST_F(WalkthroughTest, ARightDragPansTheMapWithTheMouse)
{
    ScreenPicture start, panned;
    ASSERT_NO_FATAL_FAILURE(read("start.png", start));
    ASSERT_NO_FATAL_FAILURE(read("panned.png", panned));
    // The drag went 100 pixels left and up: what lay under its start lies 100 pixels left and up, give or take the
    // pixel an edge rounds to when the new centre falls between pixels. Roads only: the places' symbols and names
    // come and go as the view moves.
    const struct {
        const char* place;
        int x, y;
    } blocks[] = {{"the avenue north of the town's blocks", 212, 132},
                  {"the ring road's north-east side", 340, 100},
                  {"the ring road's west corner", 100, 308},
                  {"the ring road's stub to the motorway", 404, 260}};
    for (const auto& b : blocks) {
        double best = 0;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                best = std::max(best, matching(start, panned, b.x, b.y, 48, dx - 100, dy - 100));
        EXPECT_GT(best, 0.9) << b.place;
        EXPECT_LT(matching(start, panned, b.x, b.y, 48, 0, 0), 0.6) << b.place;
    }
}

TEST_F(WalkthroughTest, PlusZoomsInWithNamedRoadsAndMinusZoomsBackOut)
{
    ScreenPicture panned, zoomed, unzoomed;
    ASSERT_NO_FATAL_FAILURE(read("panned.png", panned));
    ASSERT_NO_FATAL_FAILURE(read("zoomed.png", zoomed));
    ASSERT_NO_FATAL_FAILURE(read("unzoomed.png", unzoomed));
    // The parks (drawn as vectors or on tiles) cover several times as much of the screen one step closer than
    // before and after.
    auto parks = [](const ScreenPicture& p) {
        return p.count(kMap.x, kMap.y, kMap.w, kMap.h, kPark, 0) + p.count(kMap.x, kMap.y, kMap.w, kMap.h, kTilePark, 0);
    };
    EXPECT_GT(parks(panned), 500);
    EXPECT_GT(parks(zoomed), 3 * parks(panned));
    EXPECT_GT(parks(zoomed), 3 * parks(unzoomed));
    // Closer, the avenue south of the town shows its name.
    const Area& a = kHarbourAvenueLabel;
    EXPECT_GT(zoomed.count(a.x, a.y, a.w, a.h, kLabelText, 0), 150);
    EXPECT_GT(zoomed.count(a.x, a.y, a.w, a.h, kStreet, 0), a.w * a.h / 2);
    EXPECT_LT(panned.count(a.x, a.y, a.w, a.h, kLabelText, 0), 20);
}

TEST_F(WalkthroughTest, TheTilesShowUnderTheVectors)
{
    ScreenPicture unzoomed;
    ASSERT_NO_FATAL_FAILURE(read("unzoomed.png", unzoomed));
    // Once the view has changed, the tile server's land and water fill the map, with the vector roads over them.
    const int area = kMap.w * kMap.h;
    EXPECT_GT(unzoomed.count(kMap.x, kMap.y, kMap.w, kMap.h, kTileLand, 0), area / 2);
    EXPECT_GT(unzoomed.count(kMap.x, kMap.y, kMap.w, kMap.h, kTileWater, 0), 1000);
    EXPECT_GT(unzoomed.count(kMap.x, kMap.y, kMap.w, kMap.h, kRingRoad, 0), 5000);
}

// An arrow key moves the map the way it points: what lay at a place before lies some way off in the other direction
// after. How far depends on how long the motion ran, so the best match along the key's axis is looked for.
TEST_F(WalkthroughTest, TheArrowKeysMoveTheMap)
{
    const struct {
        const char* key;
        const char* before;
        const char* after;
        // The way the map's content moves on the screen.
        int dx, dy;
    } rows[] = {{"right", "unzoomed.png", "arrow-right.png", -1, 0}, {"down", "arrow-right.png", "arrow-down.png", 0, -1}};
    // The junction's place before each key: where the keys before left it.
    Area b = kJunction;
    for (const auto& r : rows) {
        ScreenPicture before, after;
        ASSERT_NO_FATAL_FAILURE(read(r.before, before));
        ASSERT_NO_FATAL_FAILURE(read(r.after, after));
        int best = 0;
        double bestShare = matching(before, after, b.x, b.y, b.w, 0, 0);
        for (int s = 1; s <= kMostArrowShift; ++s) {
            const double share = matching(before, after, b.x, b.y, b.w, s * r.dx, s * r.dy);
            if (share > bestShare) {
                best = s;
                bestShare = share;
            }
        }
        EXPECT_GE(best, kLeastArrowShift) << r.key << ": the map did not move the way the key points";
        EXPECT_GT(bestShare, 0.9) << r.key << ": shifted by " << best;
        b.x += best * r.dx;
        b.y += best * r.dy;
    }
}

TEST_F(WalkthroughTest, TheMenuOpensAndClosesItsMarkMovesWithTheArrowsAndItsSoftKeyOpensTheSearchThatEscapeCloses)
{
    ScreenPicture menu, down, closed, search, searchClosed;
    ASSERT_NO_FATAL_FAILURE(read("menu.png", menu));
    ASSERT_NO_FATAL_FAILURE(read("menu-down.png", down));
    ASSERT_NO_FATAL_FAILURE(read("menu-closed.png", closed));
    ASSERT_NO_FATAL_FAILURE(read("search.png", search));
    ASSERT_NO_FATAL_FAILURE(read("search-closed.png", searchClosed));
    const Area& row = kFirstMenuRow;
    // The first row is marked in the open menu, gone with it.
    EXPECT_GT(menu.count(row.x, row.y, row.w, row.h, kChosenRow, 0), row.w * row.h / 2);
    EXPECT_EQ(0, closed.count(row.x, row.y, row.w, row.h, kChosenRow, 0));
    // The down arrow moved the mark to the second row.
    EXPECT_LT(down.count(row.x, row.y, row.w, row.h, kChosenRow, 0), row.w * row.h / 10);
    EXPECT_GT(down.count(row.x, row.y + kMenuRowStep, row.w, row.h, kChosenRow, 0), row.w * row.h / 2);
    // The left soft key chose it: the search dialog, its search button off while the fields are empty.
    EXPECT_EQ(kDialog, search.at(kMiddleX, 400));
    EXPECT_EQ(kButtonOff, search.at(kSearchButtonX, kDialogButtonY));
    EXPECT_EQ(kButton, search.at(kCancelButtonX, kDialogButtonY));
    // Escape closed it: the map as before it opened.
    EXPECT_GT(matching(closed, searchClosed, 40, 60, 400, 0, 0), 0.98);
}

TEST_F(WalkthroughTest, TheRightSoftKeyClosesTheOpenMenu)
{
    ScreenPicture searchClosed, menuF2;
    ASSERT_NO_FATAL_FAILURE(read("search-closed.png", searchClosed));
    ASSERT_NO_FATAL_FAILURE(read("menu-f2.png", menuF2));
    const Area& row = kFirstMenuRow;
    EXPECT_EQ(0, menuF2.count(row.x, row.y, row.w, row.h, kChosenRow, 0));
    // Nothing was chosen: the map as before the menu opened.
    EXPECT_GT(matching(searchClosed, menuF2, 40, 60, 400, 0, 0), 0.98);
}

TEST_F(WalkthroughTest, AnAddressSearchCentresTheMapOnTheFoundStreet)
{
    ScreenPicture typed, results, found;
    ASSERT_NO_FATAL_FAILURE(read("search-typed.png", typed));
    ASSERT_NO_FATAL_FAILURE(read("results.png", results));
    ASSERT_NO_FATAL_FAILURE(read("found.png", found));
    // The typed text is in the field, and the search button is on.
    const Area& f = kStreetField;
    EXPECT_GT(typed.count(f.x, f.y, f.w, f.h, kText, 0), 100);
    EXPECT_EQ(kButton, typed.at(kSearchButtonX, kDialogButtonY));
    // The answer opened the result area below the map, which still shows the town.
    EXPECT_EQ(kDialog, results.at(kMiddleX, kResultAreaY));
    EXPECT_GT(results.count(0, 0, 480, kResultAreaTop, kRingRoad, 0), 200);
    // Enter showed the found address: Market Street runs down the middle of the map, named along it, and the ring
    // road is off the middle.
    for (int y : {200, 250, 420})
        EXPECT_GE(found.count(kMiddleX - 40, y, 80, 1, kStreet, 0), 5) << "row " << y;
    const Area& l = kFoundStreetLabel;
    EXPECT_GT(found.count(l.x, l.y, l.w, l.h, 0x000000, 72), 60);
    EXPECT_LT(found.count(kMiddleX - 60, 200, 120, 200, kRingRoad, 0), 10);
    // Close up, the houses along the street show with their symbols.
    EXPECT_GT(found.count(kMiddleX - 50, 0, 100, kResultAreaTop, kHouse, 0), 300) << "the houses along the street";
}

// Enter on the found address closes its list, and the result area with it: the map reaches down to the toolbar
// again, the found place in its middle, marked by a bubble with its name just below it.
constexpr Area kFoundPlaceBubble = {150, 350, 280, 40};

TEST_F(WalkthroughTest, EnterOnTheFoundAddressMarksItInTheMiddleOfTheWholeMap)
{
    ScreenPicture results, found;
    ASSERT_NO_FATAL_FAILURE(read("results.png", results));
    ASSERT_NO_FATAL_FAILURE(read("found.png", found));
    const Area below = {0, kResultAreaTop + 30, 480, 200};
    EXPECT_GT(results.count(below.x, below.y, below.w, below.h, kDialog, 0), below.w * below.h / 3);
    EXPECT_LT(found.count(below.x, below.y, below.w, below.h, kDialog, 0), 100) << "the result area stayed";
    const Area& b = kFoundPlaceBubble;
    EXPECT_GT(found.count(b.x, b.y, b.w, b.h, kStreet, 0), b.w * b.h / 2) << "the bubble's white box";
    EXPECT_GT(found.count(b.x, b.y, b.w, b.h, kText, 0x40), 200) << "the place's name in it";
}

// A disabled button keeps its label, greyed: pale letters on its grey surface. The search button while the fields
// are empty, and the result area's route tab while there is no route.
constexpr uint32_t kLabelOff = 0xE0E4E8;
constexpr Area kSearchButtonLabel = {50, 410, 80, 24};
constexpr Area kRouteTabLabel = {310, 298, 70, 24};

TEST_F(WalkthroughTest, ADisabledButtonDrawsItsLabelGreyed)
{
    ScreenPicture search, results;
    ASSERT_NO_FATAL_FAILURE(read("search.png", search));
    ASSERT_NO_FATAL_FAILURE(read("results.png", results));
    const struct {
        const char* button;
        const ScreenPicture& shot;
        Area label;
    } rows[] = {{"the search button", search, kSearchButtonLabel}, {"the route tab", results, kRouteTabLabel}};
    for (const auto& r : rows) {
        const Area& a = r.label;
        EXPECT_GT(r.shot.count(a.x, a.y, a.w, a.h, kButtonOff, 0), a.w * a.h / 3) << r.button << ": its grey surface";
        EXPECT_GT(r.shot.count(a.x, a.y, a.w, a.h, kLabelOff, 0), 60) << r.button << ": its pale label";
    }
}

TEST_F(WalkthroughTest, TheFoundAddressIsListedChosenWithTheRouteButtonsUnderIt)
{
    ScreenPicture results;
    ASSERT_NO_FATAL_FAILURE(read("results.png", results));
    // The first row is chosen, with the found street's name in dark letters on it.
    const Area& r = kFirstResultRow;
    EXPECT_GT(results.count(r.x, r.y, r.w, r.h, kChosenRow, 0), r.w * r.h / 2);
    // Its three columns: no icon for an address, its words, no distance.
    for (const Area* cell : {&kFirstIconCell, &kFirstDistanceCell})
        EXPECT_EQ(0, results.count(cell->x, cell->y, cell->w, cell->h, kText, 24));
    EXPECT_GT(results.count(kFirstTextCell.x, kFirstTextCell.y, kFirstTextCell.w, kFirstTextCell.h, kText, 24), 150);
    // Below it nothing more was found: the list's surface, and the buttons that take the place into a route.
    EXPECT_EQ(0, results.count(r.x, r.y + kResultRowStep + 8, r.w, r.h, kChosenRow, 0));
    for (int x : {kFromButtonX, kToButtonX})
        EXPECT_EQ(kButton, results.at(x, kRouteButtonY)) << "x " << x;
    // Above the list its tab is chosen, the others not.
    EXPECT_EQ(kChosenTab, results.at(kFoundTabX, kTabY));
    EXPECT_EQ(kButton, results.at(kMyPlacesTabX, kTabY));
}

// The found street has no city: its row shows its name alone, without the separator the answer leaves after it. The
// last letters of the words reach up as high as the words do; a comma would stand low at their end.
TEST_F(WalkthroughTest, AFoundPlaceWithoutACityShowsNoSeparatorAfterItsName)
{
    ScreenPicture results;
    ASSERT_NO_FATAL_FAILURE(read("results.png", results));
    const Area& t = kFirstTextCell;
    auto ink = [&](int x, int y) { return ScreenPicture::near(results.at(x, y), kText, 0x60); };
    int right = -1, top = t.y + t.h, bottom = t.y;
    for (int x = t.x; x < t.x + t.w; ++x)
        for (int y = t.y; y < t.y + t.h; ++y)
            if (ink(x, y)) {
                right = x;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GT(right, t.x) << "the words";
    int lastTop = t.y + t.h;
    for (int x = right - 3; x <= right; ++x)
        for (int y = t.y; y < t.y + t.h; ++y)
            if (ink(x, y))
                lastTop = std::min(lastTop, y);
    EXPECT_LE(lastTop, top + (bottom - top) / 2) << "the words end in a low mark at x " << right;
}

// Enter on the found place shows it in the middle of the whole map, its place object marked there.
TEST_F(WalkthroughTest, TheChosenPlaceIsMarkedOnTheMap)
{
    ScreenPicture found;
    ASSERT_NO_FATAL_FAILURE(read("found.png", found));
    EXPECT_GT(found.count(190, 240, 100, 100, kPlaceMark), 200) << "the mark in the middle";
}

// The route's start from a found address: scripts/walkthrough-route.txt, played as the whole walkthrough is.
constexpr uint32_t kStartFlag = 0x289C48;
// The map above the result area, and its middle, where the found place lies once it is shown.
constexpr Area kMapAboveResults = {0, 0, 480, kResultAreaTop};
constexpr Area kMapMiddle = {200, 90, 80, 80};
// The middle of the map once no result area covers its lower part.
constexpr Area kWholeMapMiddle = {200, 250, 80, 80};

Walk* routeWalk = nullptr;

class WalkthroughRouteTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        routeWalk = new Walk;
        routeWalk->run("walkthrough-route.txt");
    }
    static void TearDownTestSuite()
    {
        delete routeWalk;
        routeWalk = nullptr;
    }
    static void read(const std::string& name, ScreenPicture& picture)
    {
        ASSERT_TRUE(picture.read(routeWalk->shot(name))) << name << " was not saved:\n" << routeWalk->log();
        ASSERT_EQ(480, picture.width);
        ASSERT_EQ(640, picture.height);
    }
};

TEST_F(WalkthroughRouteTest, FromMakesTheFoundAddressTheRoutesStartWithItsFlagOnTheMap)
{
    ASSERT_TRUE(routeWalk->ended) << routeWalk->log();
    EXPECT_EQ(0, routeWalk->script->exitCode()) << routeWalk->log();
    ScreenPicture results, from, shown;
    ASSERT_NO_FATAL_FAILURE(read("results.png", results));
    ASSERT_NO_FATAL_FAILURE(read("from.png", from));
    ASSERT_NO_FATAL_FAILURE(read("start-found.png", shown));
    const Area& m = kMapAboveResults;
    // No flag before the choice; after it, the start's flag on the map while the list stays open.
    EXPECT_EQ(0, results.count(m.x, m.y, m.w, m.h, kStartFlag, 0));
    EXPECT_GT(from.count(m.x, m.y, m.w, m.h, kStartFlag, 0), 60);
    EXPECT_GT(from.count(kFirstResultRow.x, kFirstResultRow.y, kFirstResultRow.w, kFirstResultRow.h, kChosenRow, 0),
              kFirstResultRow.w * kFirstResultRow.h / 2);
    // Shown, the found place lies in the middle of the map, which its closed list leaves whole, with the flag on it.
    const Area& c = kWholeMapMiddle;
    EXPECT_GT(shown.count(c.x, c.y, c.w, c.h, kStartFlag, 0), 60);
    EXPECT_GE(shown.count(kMiddleX - 40, 200, 80, 1, kStreet, 0), 5);
    // Once the client has closed, its peers are gone too.
    for (pid_t child : routeWalk->children)
        EXPECT_FALSE(running(child)) << child;
}

// A route and its description: scripts/walkthrough-route-description.txt, played as the whole walkthrough is. From
// the found address to a restaurant of the town found by its name, the route calculated by the demo service.
constexpr uint32_t kRouteLine = 0xD81888;
constexpr uint32_t kDestinationFlag = 0xD03030;
// The result area's tab of the route.
constexpr int kRouteTabX = 340, kRouteTabY = 310;
// The description below the map: the chosen step's distance label, then a row of three lines per step: the turn's
// arrow, the street to take, the distance and time travelled up to it.
constexpr Area kStepLabel = {8, 350, 320, 40};
constexpr Area kFirstStepText = {70, 400, 220, 76};
constexpr Area kSecondStepText = {70, 484, 220, 76};
constexpr Area kSecondStepArrow = {10, 484, 44, 60};
constexpr Area kSecondStepDistance = {308, 484, 160, 40};
// The middle of the map above the result area.
constexpr Area kMapCentre = {140, 60, 200, 160};

Walk* descriptionWalk = nullptr;

class WalkthroughRouteDescriptionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        descriptionWalk = new Walk;
        descriptionWalk->run("walkthrough-route-description.txt");
    }
    static void TearDownTestSuite()
    {
        delete descriptionWalk;
        descriptionWalk = nullptr;
    }
    static void read(const std::string& name, ScreenPicture& picture)
    {
        ASSERT_TRUE(picture.read(descriptionWalk->shot(name))) << name << " was not saved:\n"
                                                               << descriptionWalk->log();
        ASSERT_EQ(480, picture.width);
        ASSERT_EQ(640, picture.height);
    }
    static int pixels(const ScreenPicture& p, const Area& a, uint32_t colour, int tolerance = 0)
    {
        return p.count(a.x, a.y, a.w, a.h, colour, tolerance);
    }
};

TEST_F(WalkthroughRouteDescriptionTest, TheRouteToAFoundPlaceIsDrawnWithItsStepsListedBelowTheMap)
{
    ASSERT_TRUE(descriptionWalk->ended) << descriptionWalk->log();
    const std::string log = descriptionWalk->log();
    EXPECT_EQ(0, descriptionWalk->script->exitCode()) << log;
    EXPECT_EQ(std::string::npos, log.find("not seen within")) << log;
    ScreenPicture found, route;
    ASSERT_NO_FATAL_FAILURE(read("place-found.png", found));
    ASSERT_NO_FATAL_FAILURE(read("route.png", route));
    // The restaurant was found by its name, the start's flag on the map; no route yet.
    EXPECT_GT(pixels(found, kFirstResultRow, kChosenRow), kFirstResultRow.w * kFirstResultRow.h / 2);
    EXPECT_GT(pixels(found, kFirstTextCell, kText, 24), 150);
    EXPECT_GT(pixels(found, kMapAboveResults, kStartFlag), 60);
    EXPECT_EQ(0, pixels(found, kMapAboveResults, kRouteLine));

    // The route line over the roads, with the destination's flag.
    EXPECT_GT(pixels(route, kMapAboveResults, kRouteLine), 800);
    EXPECT_GT(pixels(route, kMapAboveResults, kDestinationFlag), 30);
    // Its description is the result area's list, its tab chosen.
    EXPECT_EQ(kChosenTab, route.at(kRouteTabX, kRouteTabY));
    // The whole route's distance over the table; the first step chosen with its street; the second with its turn's
    // arrow and the distance up to it.
    EXPECT_GT(pixels(route, kStepLabel, kText, 24), 150);
    EXPECT_GT(pixels(route, kFirstStepText, kChosenRow), kFirstStepText.w * kFirstStepText.h / 2);
    EXPECT_GT(pixels(route, kFirstStepText, kText, 24), 150);
    EXPECT_EQ(0, pixels(route, kSecondStepText, kChosenRow));
    EXPECT_GT(pixels(route, kSecondStepText, kText, 24), 150);
    EXPECT_GT(pixels(route, kSecondStepArrow, kButton), 60);
    EXPECT_GT(pixels(route, kSecondStepDistance, kText, 24), 100);
}

TEST_F(WalkthroughRouteDescriptionTest, ATapOnAStepChoosesItAndMovesTheMapToIt)
{
    ScreenPicture route, step;
    ASSERT_NO_FATAL_FAILURE(read("route.png", route));
    ASSERT_NO_FATAL_FAILURE(read("route-step.png", step));
    EXPECT_GT(pixels(step, kSecondStepText, kChosenRow), kSecondStepText.w * kSecondStepText.h / 2);
    EXPECT_EQ(0, pixels(step, kFirstStepText, kChosenRow));
    // The map shows another stretch, closer: the route line runs through its middle.
    for (int x : {40, 200, 330})
        EXPECT_LT(matching(route, step, x, 60, 100, 0, 0), 0.6) << "x " << x;
    EXPECT_GT(pixels(step, kMapCentre, kRouteLine), 300);
    // The chosen step's distance over the table.
    EXPECT_GT(pixels(step, kStepLabel, kText, 24), 150);
}

TEST_F(WalkthroughRouteDescriptionTest, CloseClosesTheDescriptionAndTheRouteStaysOnTheMap)
{
    ScreenPicture step, closed;
    ASSERT_NO_FATAL_FAILURE(read("route-step.png", step));
    ASSERT_NO_FATAL_FAILURE(read("route-closed.png", closed));
    // The result area closed with its list: the map reaches down to the toolbar again, the route still on it.
    for (const Area* a : {&kStepLabel, &kFirstStepText, &kSecondStepText, &kSecondStepDistance})
        EXPECT_EQ(0, pixels(closed, *a, kChosenRow));
    EXPECT_LT(pixels(closed, {0, kResultAreaTop + 30, 480, 200}, kDialog), 100) << "the result area stayed";
    EXPECT_GE(pixels(closed, kMap, kRouteLine), pixels(step, kMapAboveResults, kRouteLine));
    // Once the client has closed, its peers are gone too.
    for (pid_t child : descriptionWalk->children)
        EXPECT_FALSE(running(child)) << child;
}

// The menu's "Send route" with its submenu open beside it: its two entries' words; the route sent to the contact the
// chooser gives (the demo phone's first contact, scripts/demo-contacts.csv, has a mobile number and an e-mail
// address), by SMS and by e-mail: each one file in the device's outbox, addressed to the contact and holding the
// route's steps as the description lists them.
constexpr Area kSendBySmsWords = {200, 336, 260, 30};
constexpr Area kSendByEmailWords = {200, 376, 260, 30};

TEST_F(WalkthroughRouteDescriptionTest, TheRouteIsSentToAContactBySmsAndByEmailFromTheMenu)
{
    ASSERT_TRUE(descriptionWalk->ended) << descriptionWalk->log();
    ScreenPicture menu;
    ASSERT_NO_FATAL_FAILURE(read("send-menu.png", menu));
    EXPECT_GT(pixels(menu, kSendBySmsWords, kChosenRow), kSendBySmsWords.w * kSendBySmsWords.h / 3);
    for (const Area* words : {&kSendBySmsWords, &kSendByEmailWords})
        EXPECT_GT(pixels(menu, *words, kText, 24), 150);

    const std::string device = descriptionWalk->work.file("run/device");
    const std::vector<OutboxFile> sms = readOutbox(device, "sms");
    ASSERT_EQ(1u, sms.size()) << descriptionWalk->log();
    std::string number;
    for (char c : sms[0].value("To"))
        if (c != ' ')
            number += c;
    EXPECT_EQ("2025550143", number) << "Carla Diaz's mobile number, 202-555-0143";
    const std::vector<OutboxFile> mail = readOutbox(device, "mail");
    ASSERT_EQ(1u, mail.size()) << descriptionWalk->log();
    EXPECT_TRUE(mail[0].defects.empty());
    EXPECT_EQ(std::vector<std::string>{"carla.diaz@example.org"}, mail[0].values("To"));
    EXPECT_TRUE(mail[0].attachments.empty());
    // Both carry the route's first and last steps, numbered.
    for (const OutboxFile* message : {&sms[0], &mail[0]}) {
        EXPECT_NE(std::string::npos, message->body.find("1) Market Street\n")) << message->body;
        EXPECT_NE(std::string::npos, message->body.find(") Eighth Road\n")) << message->body;
        // The footer names the web address of the data set's settings.
        const std::string footer = "\nVisit us on www.ostrel.example";
        EXPECT_EQ(footer, message->body.substr(message->body.size() - std::min(message->body.size(), footer.size())));
    }
    // Sending leaves the route on the map as it was.
    ScreenPicture closed, sent;
    ASSERT_NO_FATAL_FAILURE(read("route-closed.png", closed));
    ASSERT_NO_FATAL_FAILURE(read("route-sent.png", sent));
    EXPECT_GT(pixels(sent, kMapAboveResults, kRouteLine), 200);
    EXPECT_EQ(pixels(closed, kMapAboveResults, kRouteLine), pixels(sent, kMapAboveResults, kRouteLine));
}

// The settings walk: the distance units switched to miles and back in the settings, then the client closed from its
// menu.
Walk* unitsWalk = nullptr;

class SettingsWalkthroughTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        unitsWalk = new Walk;
        unitsWalk->run("walkthrough-settings.txt");
    }
    static void TearDownTestSuite()
    {
        delete unitsWalk;
        unitsWalk = nullptr;
    }
    static void read(const std::string& name, ScreenPicture& picture)
    {
        ASSERT_TRUE(picture.read(unitsWalk->shot(name))) << name << " was not saved:\n" << unitsWalk->log();
        ASSERT_EQ(480, picture.width);
        ASSERT_EQ(640, picture.height);
    }
    // The scale bar's length on the screen: its black frame's pixels along the row below the blocks.
    static int barLength(const ScreenPicture& p)
    {
        const Area& r = kScaleFrameRow;
        return p.count(r.x, r.y, r.w, r.h, 0x000000, 0);
    }
    // The black pixels of the bar's written length (the letters are black inside a white halo).
    static int textPixels(const ScreenPicture& p)
    {
        const Area& t = kScaleText;
        return p.count(t.x, t.y, t.w, t.h, 0x000000, 0);
    }
};

// At the walk's view the bar reads "1 km"; in miles it reads "1000 yd", 914.4 m, so it is that much shorter, with
// the longer text; back in kilometres it is the bar of the start again. The settings dialog shows over the map with
// its OK button between.
TEST_F(SettingsWalkthroughTest, TheScaleBarFollowsTheDistanceUnitsOfTheSettings)
{
    ScreenPicture start, settings, miles, kilometres;
    ASSERT_NO_FATAL_FAILURE(read("units-start.png", start));
    ASSERT_NO_FATAL_FAILURE(read("units-settings.png", settings));
    ASSERT_NO_FATAL_FAILURE(read("units-miles.png", miles));
    ASSERT_NO_FATAL_FAILURE(read("units-kilometres.png", kilometres));
    const int km = barLength(start);
    ASSERT_GT(km, 60) << "the scale bar is shown over the map";
    EXPECT_GT(textPixels(start), 100) << "its length is written above it";

    EXPECT_EQ(kDialog, settings.at(kMiddleX, 480)) << "the settings cover the map";
    EXPECT_EQ(kButton, settings.at(kSettingsOkX, kSettingsOkY));

    EXPECT_NEAR(0.9144, double(barLength(miles)) / km, 0.02);
    EXPECT_GT(textPixels(miles), textPixels(start) + 50) << "a longer text";

    EXPECT_EQ(km, barLength(kilometres));
    EXPECT_EQ(textPixels(start), textPixels(kilometres));
}

// Exit from the menu asks first; Yes, then the closing notice's OK, end the client and both peers by themselves.
TEST_F(SettingsWalkthroughTest, ExitFromTheMenuEndsTheClientAndItsPeers)
{
    ScreenPicture question;
    ASSERT_NO_FATAL_FAILURE(read("units-exit.png", question));
    EXPECT_EQ(kButton, question.at(kYesX, kYesY)) << "the question's Yes button";

    ASSERT_TRUE(unitsWalk->ended) << unitsWalk->log();
    const std::string log = unitsWalk->log();
    EXPECT_EQ(0, unitsWalk->script->exitCode()) << log;
    EXPECT_EQ(std::string::npos, log.find("not seen within")) << log;
    EXPECT_EQ(std::string::npos, log.find("could not be saved")) << log;
    EXPECT_GE(unitsWalk->children.size(), 3u) << log;
    for (pid_t child : unitsWalk->children)
        EXPECT_FALSE(running(child)) << child;
    ASSERT_GT(unitsWalk->servicePort, 0);
    ASSERT_FALSE(unitsWalk->serviceSockets.empty());
    EXPECT_FALSE(ProgramProcess::stillListening(unitsWalk->servicePort, unitsWalk->serviceSockets));
    EXPECT_FALSE(ProgramProcess::stillListening(unitsWalk->tilesPort, unitsWalk->tilesSockets));
}

// The About walk: the menu's About page shown and closed by a tap, then a place's bubble shown by a right click.
Walk* aboutWalk = nullptr;

// The About page over the map: its surface left of the centred lines, the version's line.
constexpr int kAboutSurfaceX = 30, kAboutSurfaceY = 300;
constexpr Area kAboutVersionRow = {120, 330, 240, 22};
constexpr Area kAboutRowMargin = {20, 330, 90, 22};
// The bubble of "Blue Anchor" above the place: its box inside the frame, the frame's top edge, the pointer down to
// the place.
constexpr Area kBubbleBox = {190, 176, 280, 34};
constexpr Area kBubbleFrameTop = {190, 171, 280, 2};
constexpr Area kBubblePointer = {297, 220, 1, 30};

// The help over the map: its surface beside the text, the text's lines, its OK button.
constexpr int kHelpSurfaceX = 440, kHelpSurfaceY = 420;
constexpr Area kHelpText = {24, 80, 400, 250};
constexpr Area kHelpOk = {30, 490, 110, 30};

class AboutWalkthroughTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        aboutWalk = new Walk;
        aboutWalk->run("walkthrough-about.txt");
    }
    static void TearDownTestSuite()
    {
        delete aboutWalk;
        aboutWalk = nullptr;
    }
    static void read(const std::string& name, ScreenPicture& picture)
    {
        ASSERT_TRUE(picture.read(aboutWalk->shot(name))) << name << " was not saved:\n" << aboutWalk->log();
        ASSERT_EQ(480, picture.width);
        ASSERT_EQ(640, picture.height);
    }
};

// About from the menu covers the map with the page, the version written on its own centred line; a tap on the page
// closes it and leaves the map as it was.
TEST_F(AboutWalkthroughTest, TheMenusAboutShowsTheVersionAndATapClosesIt)
{
    ScreenPicture start, page, closed;
    ASSERT_NO_FATAL_FAILURE(read("about-start.png", start));
    ASSERT_NO_FATAL_FAILURE(read("about-page.png", page));
    ASSERT_NO_FATAL_FAILURE(read("about-closed.png", closed));
    EXPECT_EQ(kDialog, page.at(kAboutSurfaceX, kAboutSurfaceY)) << "the page covers the map";
    EXPECT_NE(kDialog, start.at(kAboutSurfaceX, kAboutSurfaceY));
    const Area& v = kAboutVersionRow;
    EXPECT_GT(page.count(v.x, v.y, v.w, v.h, kText, 0x40), 300) << "the version's text";
    EXPECT_GT(page.count(v.x, v.y, v.w, v.h, kDialog, 0), v.w * v.h / 2) << "on the page's surface";
    const Area& m = kAboutRowMargin;
    EXPECT_EQ(m.w * m.h, page.count(m.x, m.y, m.w, m.h, kDialog, 0)) << "the line is centred, its margin empty";
    EXPECT_GT(matching(start, closed, 40, 60, 400, 0, 0), 0.98) << "closed, the map as before";
    ASSERT_TRUE(aboutWalk->ended) << aboutWalk->log();
    EXPECT_EQ(0, aboutWalk->script->exitCode()) << aboutWalk->log();
}

// Help from the menu covers the map with its text; a tap on the text closes it and leaves the map as it was.
TEST_F(AboutWalkthroughTest, TheMenusHelpShowsItsTextAndATapOnTheTextClosesIt)
{
    ScreenPicture start, page, closed;
    ASSERT_NO_FATAL_FAILURE(read("about-start.png", start));
    ASSERT_NO_FATAL_FAILURE(read("help-page.png", page));
    ASSERT_NO_FATAL_FAILURE(read("help-closed.png", closed));
    EXPECT_EQ(kDialog, page.at(kHelpSurfaceX, kHelpSurfaceY)) << "the help covers the map";
    EXPECT_NE(kDialog, start.at(kHelpSurfaceX, kHelpSurfaceY));
    const Area& t = kHelpText;
    EXPECT_GT(page.count(t.x, t.y, t.w, t.h, kText, 0x40), 1000) << "the help's lines";
    const Area& b = kHelpOk;
    EXPECT_GT(page.count(b.x, b.y, b.w, b.h, kButton, 0), b.w * b.h / 2) << "its OK button";
    EXPECT_GT(matching(start, closed, 40, 60, 400, 0, 0), 0.98) << "closed, the map as before";
}

// A tap on a place shows its bubble above it: a white box in a blue frame with the place's name, and the pointer
// down to the place; nothing of it before.
TEST_F(AboutWalkthroughTest, ATapOnAPlaceShowsItsNameInABubble)
{
    ScreenPicture start, bubble;
    ASSERT_NO_FATAL_FAILURE(read("about-start.png", start));
    ASSERT_NO_FATAL_FAILURE(read("about-bubble.png", bubble));
    const Area& b = kBubbleBox;
    EXPECT_GT(bubble.count(b.x, b.y, b.w, b.h, kStreet, 0), b.w * b.h / 2) << "the white box";
    EXPECT_GT(bubble.count(b.x, b.y, b.w, b.h, kText, 0x40), 300) << "the name in it";
    const Area& f = kBubbleFrameTop;
    EXPECT_EQ(f.w * f.h, bubble.count(f.x, f.y, f.w, f.h, kButton, 0)) << "the frame's top edge";
    EXPECT_EQ(0, start.count(f.x, f.y, f.w, f.h, kButton, 0));
    const Area& p = kBubblePointer;
    EXPECT_EQ(p.w * p.h, bubble.count(p.x, p.y, p.w, p.h, kStreet, 0)) << "the pointer down to the place";
}

// The search nearby: scripts/walkthrough-nearby.txt, played as the whole walkthrough is. The search's field of kinds
// of places; the list's rows below the map, each with its place's icon (restaurants are green) at its left.
constexpr Area kKindField = {30, 125, 200, 30};
constexpr int kFoundRows = 2;
constexpr int kFoundRowStep = kResultRowStep;
constexpr int kIconColumn = 44;
constexpr uint32_t kRestaurantIcon = 0x008000;

Walk* nearbyWalk = nullptr;

class NearbyWalkthroughTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        nearbyWalk = new Walk;
        nearbyWalk->run("walkthrough-nearby.txt");
    }
    static void TearDownTestSuite()
    {
        delete nearbyWalk;
        nearbyWalk = nullptr;
    }
    static void read(const std::string& name, ScreenPicture& picture)
    {
        ASSERT_TRUE(picture.read(nearbyWalk->shot(name))) << name << " was not saved:\n" << nearbyWalk->log();
        ASSERT_EQ(480, picture.width);
        ASSERT_EQ(640, picture.height);
    }
    static Area row(int i)
    {
        return {kFirstResultRow.x, kFirstResultRow.y + i * kFoundRowStep, kFirstResultRow.w, kFirstResultRow.h};
    }
    static int pixels(const ScreenPicture& p, const Area& a, uint32_t colour, int tolerance = 0)
    {
        return p.count(a.x, a.y, a.w, a.h, colour, tolerance);
    }
};

TEST_F(NearbyWalkthroughTest, TheSearchOffersKindsOfPlacesAndListsThePlacesFoundWithTheirIcons)
{
    ASSERT_TRUE(nearbyWalk->ended) << nearbyWalk->log();
    EXPECT_EQ(0, nearbyWalk->script->exitCode()) << nearbyWalk->log();
    ScreenPicture input, found;
    ASSERT_NO_FATAL_FAILURE(read("nearby-input.png", input));
    ASSERT_NO_FATAL_FAILURE(read("nearby-found.png", found));
    // A kind of place is chosen from the drop-down list: its name is written in the field.
    EXPECT_GT(pixels(input, kKindField, kText, 24), 100);
    // Every row of the list names a place right of its icon, no word over it; the first row is chosen.
    for (int i = 0; i < kFoundRows; ++i) {
        const Area r = row(i);
        EXPECT_GT(pixels(found, {r.x + kIconColumn, r.y, r.w - kIconColumn, r.h}, kText, 24), 100) << "row " << i;
        EXPECT_GT(pixels(found, {r.x, r.y, kIconColumn, r.h}, kRestaurantIcon), 100) << "row " << i;
        EXPECT_EQ(0, pixels(found, {r.x, r.y, kIconColumn, r.h}, kText, 24)) << "row " << i;
        const Area distance = {kFirstDistanceCell.x, r.y, kFirstDistanceCell.w, r.h};
        EXPECT_GT(pixels(found, distance, kText, 24), 30) << "row " << i << "'s distance";
    }
    EXPECT_GT(pixels(found, row(0), kChosenRow), row(0).w * row(0).h / 2);
    EXPECT_EQ(0, pixels(found, kMapAboveResults, kDestinationFlag));
}

// The down arrow chooses the second place and the up arrow the first again, while the list has just loaded its icons:
// the keys reach the list.
TEST_F(NearbyWalkthroughTest, TheArrowKeysMoveThroughTheListAfterItsIconsLoaded)
{
    ASSERT_TRUE(nearbyWalk->ended) << nearbyWalk->log();
    ScreenPicture down, up;
    ASSERT_NO_FATAL_FAILURE(read("nearby-down.png", down));
    ASSERT_NO_FATAL_FAILURE(read("nearby-up.png", up));
    EXPECT_GT(pixels(down, row(1), kChosenRow), row(1).w * row(1).h / 2) << "down: the second place chosen";
    EXPECT_LT(pixels(down, row(0), kChosenRow), row(0).w * row(0).h / 2);
    EXPECT_GT(pixels(up, row(0), kChosenRow), row(0).w * row(0).h / 2) << "up: the first place again";
    EXPECT_LT(pixels(up, row(1), kChosenRow), row(1).w * row(1).h / 2);
}

// The places on the map show the symbols of their kinds, the same the list shows: the restaurant's icon of the list's
// first row (a green badge with a white pictogram, not a plain square) turns up on the map above the list. The icon's
// badge is compared pixel for pixel, its surroundings (the row's colour, the map's ground) left out.
TEST_F(NearbyWalkthroughTest, ThePlacesOnTheMapShowTheSymbolOfTheirKindAsTheListDoes)
{
    ScreenPicture found;
    ASSERT_NO_FATAL_FAILURE(read("nearby-found.png", found));
    const Area column = {row(0).x, row(0).y, kIconColumn, row(0).h};
    int left = column.x + column.w, top = column.y + column.h, right = column.x, bottom = column.y;
    for (int y = column.y; y < column.y + column.h; ++y)
        for (int x = column.x; x < column.x + column.w; ++x)
            if (found.at(x, y) == kRestaurantIcon) {
                left = std::min(left, x), right = std::max(right, x + 1);
                top = std::min(top, y), bottom = std::max(bottom, y + 1);
            }
    ASSERT_LT(left, right) << "no icon in the first row";
    const Area icon = {left, top, right - left, bottom - top};
    std::vector<std::pair<int, int>> badge;
    int white = 0;
    for (int y = icon.y; y < icon.y + icon.h; ++y)
        for (int x = icon.x; x < icon.x + icon.w; ++x) {
            const bool pictogram = ScreenPicture::near(found.at(x, y), kStreet, 40);
            white += pictogram;
            if (pictogram || found.at(x, y) == kRestaurantIcon)
                badge.emplace_back(x, y);
        }
    EXPECT_GT(white, 30) << "the icon's pictogram";
    double best = 0;
    const Area& map = kMapAboveResults;
    for (int y = map.y; y + icon.h <= map.y + map.h; ++y)
        for (int x = map.x; x + icon.w <= map.x + map.w; ++x) {
            if (found.at(x + icon.w / 2, y + icon.h / 2) != found.at(icon.x + icon.w / 2, icon.y + icon.h / 2))
                continue;
            int same = 0;
            for (const auto& [bx, by] : badge)
                same += found.at(bx, by) == found.at(x + bx - icon.x, y + by - icon.y);
            best = std::max(best, double(same) / badge.size());
        }
    EXPECT_GT(best, 0.95) << "the same symbol on the map";
}

// While the list is open the toolbar stays, and its menu button opens the menu of the places found over the list: its
// five entries from the toolbar up, the first chosen, the map above the list untouched (the main menu would reach far
// up over it). A second tap closes it again and leaves the list and the map as they were.
constexpr Area kListMenuFirstRow = {20, 376, 280, 30};
constexpr int kListMenuRows = 5;
constexpr int kListMenuRowStep = 40;
constexpr Area kListMenuWords = {40, 374, 260, 34};
constexpr Area kMainMenuReach = {10, 200, 170, 60};

TEST_F(NearbyWalkthroughTest, TheMenuButtonOpensTheMenuOfThePlacesFoundOverTheList)
{
    ASSERT_TRUE(nearbyWalk->ended) << nearbyWalk->log();
    ScreenPicture found, menu, closed;
    ASSERT_NO_FATAL_FAILURE(read("nearby-found.png", found));
    ASSERT_NO_FATAL_FAILURE(read("nearby-menu.png", menu));
    ASSERT_NO_FATAL_FAILURE(read("nearby-menu-closed.png", closed));
    const Area strip = {0, 585, 480, 50};
    for (const ScreenPicture* shot : {&found, &menu, &closed})
        EXPECT_GT(pixels(*shot, strip, kStreet, 8), 200) << "the toolbar's white icons";
    EXPECT_GT(pixels(menu, kListMenuFirstRow, kChosenRow, 8), kListMenuFirstRow.w * kListMenuFirstRow.h / 2);
    for (int i = 0; i < kListMenuRows; ++i) {
        const Area w = {kListMenuWords.x, kListMenuWords.y + i * kListMenuRowStep, kListMenuWords.w, kListMenuWords.h};
        EXPECT_GT(pixels(menu, w, kText, 0x40), 100) << "entry " << i;
    }
    EXPECT_EQ(pixels(found, kMainMenuReach, kLand, 8), pixels(menu, kMainMenuReach, kLand, 8));
    EXPECT_EQ(pixels(found, kMainMenuReach, kDialog, 8), pixels(menu, kMainMenuReach, kDialog, 8));
    // Closed: the list's first row chosen as before, the map where it was.
    EXPECT_GT(pixels(closed, row(0), kChosenRow), row(0).w * row(0).h / 2);
    EXPECT_EQ(pixels(found, kMapAboveResults, kLand, 8), pixels(closed, kMapAboveResults, kLand, 8));
    EXPECT_EQ(pixels(found, kMapAboveResults, kRingRoad, 8), pixels(closed, kMapAboveResults, kRingRoad, 8));
}

TEST_F(NearbyWalkthroughTest, ToMakesTheChosenPlaceTheRoutesDestinationWithItsFlagOnTheMap)
{
    ASSERT_TRUE(nearbyWalk->ended) << nearbyWalk->log();
    ScreenPicture to;
    ASSERT_NO_FATAL_FAILURE(read("nearby-to.png", to));
    // The second row is chosen; the map shows its place in the middle, with the destination's flag on it.
    EXPECT_GT(pixels(to, row(1), kChosenRow), row(1).w * row(1).h / 2);
    EXPECT_LT(pixels(to, row(0), kChosenRow), row(0).w * row(0).h / 2);
    EXPECT_GT(pixels(to, kMapMiddle, kDestinationFlag), 60);
}

// The list menu's "Calculate route" with both places as the route's ends draws the route the map service found.
TEST_F(NearbyWalkthroughTest, CalculateRouteFromTheListsMenuDrawsTheRoute)
{
    ASSERT_TRUE(nearbyWalk->ended) << nearbyWalk->log();
    ScreenPicture to, route;
    ASSERT_NO_FATAL_FAILURE(read("nearby-to.png", to));
    ASSERT_NO_FATAL_FAILURE(read("nearby-route.png", route));
    EXPECT_LT(pixels(to, kMapAboveResults, kRouteLine, 16), 20) << "no route yet";
    EXPECT_GT(pixels(route, kMapAboveResults, kRouteLine, 16), 200);
}

TEST_F(NearbyWalkthroughTest, ClearRouteTakesTheDestinationAwayAndClosesTheResultArea)
{
    ASSERT_TRUE(nearbyWalk->ended) << nearbyWalk->log();
    ScreenPicture cleared;
    ASSERT_NO_FATAL_FAILURE(read("nearby-cleared.png", cleared));
    EXPECT_EQ(0, pixels(cleared, kMap, kDestinationFlag));
    // The map reaches down to the toolbar again.
    EXPECT_LT(pixels(cleared, {0, kResultAreaTop + 30, 480, 200}, kDialog), 100);
    EXPECT_GT(pixels(cleared, kMap, kLand, 8), kMap.w * kMap.h / 4);
    for (pid_t child : nearbyWalk->children)
        EXPECT_FALSE(running(child)) << child;
}

// The walk over every entry: every menu entry and every toolbar button of the default skin played once on a fresh
// device folder, in four walks run side by side (the toolbar; the main menu's dialogs; the menus of the found places
// and of my places with the route; the position and navigation submenu with the simulated GPS receiver). Each entry
// is a row: how the user reaches and plays it, and what it must leave: a visible change where it acts, or a box
// there that its closing lines take away again. A new button or entry is a new row.
struct Entry {
    // Names the entry and its screenshots ("NAME-before.png", "NAME-after.png", "NAME-closed.png").
    std::string name;
    // SETUP prepares the entries after it and is not checked; SHOWS changes the area; BOX shows a box over the area
    // that the closing lines take away, leaving the area as it was.
    enum Kind { SETUP, SHOWS, BOX } kind;
    // Script lines reaching and playing the entry, and for a box those that close it.
    std::string play;
    std::string close;
    Area area;
};


// Each walk: its start parameters and its rows.
struct EntryWalk {
    const char* name;
    std::vector<std::string> parameters;
    std::vector<Entry> entries;
};

const EntryWalk& toolbarWalk()
{
    static const EntryWalk w{"toolbar",
                             {},
                             {{"menu-button", Entry::BOX, kMenuButton, kMenuButton, kScreen},
                              {"zoom-in", Entry::SHOWS, tapAt(86, 610) + "wait 1000\n", "", kMap},
                              {"zoom-out", Entry::SHOWS, tapAt(138, 610) + "wait 1000\n", "", kMap},
                              {"back", Entry::SHOWS, tapAt(190, 610) + "wait 1000\n", "", kMap},
                              {"forward", Entry::SHOWS, tapAt(242, 610) + "wait 1000\n", "", kMap},
                              {"pan-mode", Entry::BOX, tapAt(294, 610), tapAt(294, 610), kToolbar},
                              {"my-places", Entry::BOX, tapAt(346, 610), tapAt(240, 343), kBoxArea},
                              {"3d-mode", Entry::BOX, tapAt(398, 610) + "wait 1000\n", tapAt(398, 610), kToolbar},
                              {"pan-away", Entry::SETUP, "rdrag 240 300 40 100\nidle 20000\nwait 500\n", "", {}},
                              {"second-toolbar", Entry::SHOWS, tapAt(450, 610), "", kToolbar},
                              {"home", Entry::SHOWS, tapAt(450, 610) + "wait 1000\n", "", kMap},
                              {"result-list", Entry::BOX, tapAt(138, 610), tapAt(240, 343), kScreen},
                              {"route-start", Entry::SHOWS, tapAt(190, 610), "", kMap},
                              {"move-the-map", Entry::SETUP, "rdrag 240 150 140 150\nidle 20000\nwait 500\n", "", {}},
                              {"route-destination", Entry::SHOWS, tapAt(242, 610), "", kMap},
                              {"calculate-route", Entry::SHOWS, tapAt(294, 610) + "wait 1000\n", "", kMap},
                              {"satellite-picture", Entry::SHOWS, tapAt(398, 610) + "wait 1000\n", "", kMap},
                              {"first-toolbar", Entry::SHOWS, tapAt(86, 610), "", kToolbar}}};
    return w;
}

const EntryWalk& mainMenuWalk()
{
    static const EntryWalk w{
        "menu",
        {},
        {{"search-address", Entry::BOX, mainEntry(kSearchAddressRow), tapAt(392, 421), kScreen},
         {"search-nearby", Entry::BOX, mainEntry(kSearchNearbyRow), tapAt(384, 222), kScreen},
         {"my-places", Entry::BOX, mainEntry(kMyPlacesRow), tapAt(240, 343), kBoxArea},
         {"import", Entry::BOX, mainEntry(kImportRow), tapAt(311, 369), kBoxArea},
         {"points-of-interest", Entry::BOX, mainEntry(kPoiRow), tapAt(392, 530), kScreen},
         {"settings", Entry::BOX, mainEntry(kSettingsRow), tapAt(384, 418), kScreen},
         {"help", Entry::BOX, mainEntry(kHelpAndAboutRow) + kHelpEntry, tapAt(200, 120), kScreen},
         {"about", Entry::BOX, mainEntry(kHelpAndAboutRow) + kAboutEntry, tapAt(240, 300), kScreen},
         {"exit", Entry::BOX, mainEntry(kExitRow), tapAt(311, 343), kBoxArea}}};
    return w;
}

// The found places' menu (the list shows after a search), the route's entries of the main menu and my places' menu:
// a route from one place to another, one of them kept as my place and removed again.
const EntryWalk& placesWalk()
{
    const std::string foundTab = tapAt(20, 296), placesTab = tapAt(150, 296);
    const std::string fromButton = tapAt(60, 542), toButton = tapAt(284, 542);
    static const EntryWalk w{
        "places",
        {},
        {{"search", Entry::SETUP, addressSearch("Market Street 12"), "", {}},
         {"route-from-here", Entry::SHOWS, listEntry(kRouteFromRow), "", kMapAboveResults},
         {"move-the-map", Entry::SETUP, "rdrag 240 150 140 150\nidle 20000\nwait 500\n", "", {}},
         {"route-to-here", Entry::SHOWS, listEntry(kRouteToRow), "", kMapAboveResults},
         {"keep-as-my-place", Entry::BOX, listEntry(kKeepRow), tapAt(88, 158), {0, 0, 480, 200}},
         {"back-to-the-found-places", Entry::SETUP, foundTab, "", {}},
         {"calculate-route", Entry::SHOWS, listEntry(kListCalculateRow) + "wait 1000\n", "", kMapAboveResults},
         {"the-found-places-again", Entry::SETUP, foundTab, "", {}},
         {"forget-the-places-found", Entry::SHOWS, listEntry(kForgetRow), "", kResultArea},
         {"route-description", Entry::SHOWS, mainEntry(kRouteDescriptionRow), "", kResultArea},
         {"clear-route", Entry::SHOWS, mainEntry(kClearRouteRow), "", kScreen},
         {"a-start-from-a-found-place", Entry::SETUP, addressSearch("Old Mill Kitchen") + fromButton, "", {}},
         {"the-destination-from-my-place", Entry::SETUP, placesTab + toButton, "", {}},
         {"my-places-calculate-route", Entry::SHOWS, listEntry(kPlacesCalculateRow) + "wait 1000\n", "",
          kMapAboveResults},
         {"my-places-over-the-route", Entry::SETUP, placesTab, "", {}},
         {"my-places-clear-route", Entry::SHOWS, listEntry(kPlacesClearRow), "", kScreen},
         {"my-places-again", Entry::SETUP, mainEntry(kMyPlacesRow), "", {}},
         {"remove-place", Entry::SHOWS, listEntry(kRemovePlaceRow), "", kResultArea}}};
    return w;
}

// The position and navigation submenu with the simulated GPS receiver, over a route from one found place to another.
const EntryWalk& positionWalk()
{
    const std::string route = addressSearch("Market Street 12") + tapAt(60, 542) + "key escape\nidle 20000\n" +
                              addressSearch("Old Mill Kitchen") + tapAt(284, 542) + tapAt(396, 542) +
                              "wait 1000\n" + tapAt(400, 370);
    const std::string connect = tapAt(100, 88) + tapAt(88, 370) + "wait 3000\n";
    static const EntryWalk w{
        "position",
        {"simulategps=1"},
        {{"route", Entry::SETUP, route, "", {}},
         {"where-am-i-gps", Entry::SHOWS, positionEntry(kGpsRow) + connect, "", kScreen},
         {"where-am-i-cell-tower", Entry::SHOWS, positionEntry(kCellRow) + "wait 2000\n", "", kScreen},
         {"follow-me", Entry::SHOWS, positionEntry(kFollowRow) + "wait 2000\n", "", kScreen},
         {"gps-off", Entry::SHOWS, positionEntry(kGpsOffRow) + "wait 2000\n", "", kScreen},
         {"follow-me-off", Entry::SETUP, positionEntry(kFollowRow) + "wait 1000\n", "", {}},
         // Navigation asks for the receiver on: following the position switches it on again.
         {"follow-me-again", Entry::SETUP, positionEntry(kFollowRow) + "wait 2000\n", "", {}},
         {"navigate-the-route", Entry::SHOWS, positionEntry(kNavigateRow) + "wait 3000\n", "", kScreen},
         {"navigation-off", Entry::SETUP, positionEntry(kNavigateRow) + "wait 1000\n", "", {}},
         {"second-toolbar", Entry::SETUP, tapAt(450, 610), "", {}},
         {"navigation-button", Entry::SHOWS, tapAt(346, 610) + "wait 3000\n", "", kScreen},
         {"navigation-button-off", Entry::SETUP, tapAt(346, 610) + "wait 1000\n", "", {}},
         {"first-toolbar", Entry::SETUP, tapAt(86, 610), "", {}},
         {"follow-me-off-again", Entry::SETUP, positionEntry(kFollowRow) + "wait 1000\n", "", {}},
         {"simulate-the-route", Entry::SHOWS, positionEntry(kSimulateRow) + "wait 4500\n", "", kScreen},
         {"simulation-off", Entry::SETUP, positionEntry(kSimulateRow) + "wait 1000\n", "", {}},
         {"take-me-there", Entry::SHOWS, positionEntry(kTakeMeThereRow) + "wait 2000\n", "", kScreen},
         {"take-me-there-off", Entry::SETUP, positionEntry(kTakeMeThereRow) + "wait 3000\n", "", {}},
         {"search-near-me", Entry::BOX, positionEntry(kSearchNearMeRow), tapAt(392, 343), kScreen}}};
    return w;
}

// The lines of a walk's script: the start, then per entry its shot before, its lines, its shot after and for a box
// its closing lines and the shot once closed; at the end the window is closed.
std::string entryScript(const EntryWalk& w)
{
    std::string s = "await 166 343 184C78 60000\ntap 166 343\nawait 90 488 80A0F0 60000\nidle 20000\nwait 1000\n"
                    "idle 20000\n";
    const std::string settle = "idle 20000\nwait 300\nidle 20000\n";
    for (const Entry& e : w.entries) {
        if (e.kind == Entry::SETUP) {
            s += e.play + settle;
            continue;
        }
        s += "shot " + e.name + "-before.png\n" + e.play + settle + "shot " + e.name + "-after.png\n";
        if (e.kind == Entry::BOX)
            s += e.close + settle + "shot " + e.name + "-closed.png\n";
    }
    return s + "wait 500\nclose\n";
}


// The least change an entry's effect makes, in pixels, and the most a closed box may leave behind, as a share of
// its area.
constexpr int kLeastChange = 300;
constexpr double kMostLeftOver = 0.05;

// A walk over entries, played once for its suite, with the checks of every walk.
class EntryWalkTest : public ::testing::Test {
protected:
    static Walk* played;

    static void playWalk(const EntryWalk& w)
    {
        played = new Walk;
        played->play(std::string("entries-") + w.name + ".txt", entryScript(w), w.parameters);
    }
    static void TearDownTestSuite()
    {
        delete played;
        played = nullptr;
    }
    static void read(const std::string& name, ScreenPicture& picture)
    {
        ASSERT_TRUE(picture.read(played->shot(name))) << name << " was not saved:\n" << played->log();
        ASSERT_EQ(480, picture.width);
        ASSERT_EQ(640, picture.height);
    }
    static void checkEntries(const EntryWalk& w)
    {
        ASSERT_TRUE(played->ended) << played->log();
        EXPECT_EQ(0, played->script->exitCode()) << played->log();
        EXPECT_EQ(std::string::npos, played->log().find("not seen within")) << played->log();
        for (const Entry& e : w.entries) {
            if (e.kind == Entry::SETUP)
                continue;
            SCOPED_TRACE(e.name);
            ScreenPicture before, after;
            ASSERT_NO_FATAL_FAILURE(read(e.name + "-before.png", before));
            ASSERT_NO_FATAL_FAILURE(read(e.name + "-after.png", after));
            EXPECT_GE(differing(before, after, e.area), kLeastChange) << "no visible effect";
            if (e.kind != Entry::BOX)
                continue;
            ScreenPicture closed;
            ASSERT_NO_FATAL_FAILURE(read(e.name + "-closed.png", closed));
            EXPECT_LE(differing(before, closed, e.area), kMostLeftOver * e.area.w * e.area.h) << "the box stayed";
        }
    }
};

Walk* EntryWalkTest::played = nullptr;

// The user's files once the walk has ended, against what the fresh device folder held: config.txt holds its lines
// and those the client adds at start (the defaults of the data set: language, units, region, country, no hidden
// layers), in any order; nothing asked for a shut-down, so there is no "LastView"; the bookmark file is missing or
// holds what is expected of the walk (the empty list is a single 0 byte).
void checkUserFiles(const Walk& w, const char* expectedBookmarks)
{
    const std::string user = w.work.file("run/device/Program Files/Ostrel/usrZov/");
    auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!line.empty())
                out.push_back(line);
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    std::vector<std::string> expected = lines(readFile(std::string(OSTREL_BINARY_DIR) + "/data/default/usrZov/config.txt"));
    ASSERT_FALSE(expected.empty());
    for (const char* added : {"lang=EN", "scaleunit=meters", "mapregion=demo", "country=ae", "hidelayers="})
        expected.push_back(added);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, lines(readFile(user + "config.txt"))) << "config.txt";
    struct stat st;
    EXPECT_NE(0, ::stat((user + "LastView").c_str(), &st)) << "a LastView was written";
    const bool kept = ::stat((user + "Ostrel_bm.bm3").c_str(), &st) == 0;
    if (!expectedBookmarks)
        EXPECT_FALSE(kept) << "a bookmark file was written";
    else
        EXPECT_EQ(std::string(expectedBookmarks, 1), readFile(user + "Ostrel_bm.bm3")) << "the bookmark file";
}


class ToolbarEntryWalkTest : public EntryWalkTest {
protected:
    static void SetUpTestSuite() { playWalk(toolbarWalk()); }
};

TEST_F(ToolbarEntryWalkTest, EachButtonLeavesAVisibleEffectOrABoxThatCloses) { checkEntries(toolbarWalk()); }

TEST_F(ToolbarEntryWalkTest, TheUserFilesHoldWhatTheyHeldAndTheLogNamesNothingMissing)
{
    ASSERT_TRUE(played->ended) << played->log();
    checkUserFiles(*played, nullptr);
    checkLogNamesNothingMissing(*played);
}

class MainMenuEntryWalkTest : public EntryWalkTest {
protected:
    static void SetUpTestSuite() { playWalk(mainMenuWalk()); }
};

TEST_F(MainMenuEntryWalkTest, EachEntryLeavesAVisibleEffectOrABoxThatCloses) { checkEntries(mainMenuWalk()); }

TEST_F(MainMenuEntryWalkTest, TheUserFilesHoldWhatTheyHeldAndTheLogNamesNothingMissing)
{
    ASSERT_TRUE(played->ended) << played->log();
    checkUserFiles(*played, nullptr);
    checkLogNamesNothingMissing(*played);
}

// The settings' route box shows the chosen kind of route; the points of interest page lists the demo town's six
// groups, each row with its tick, its name and the symbol of its places (restaurants first, their green badge).
constexpr Area kRouteKindBox = {196, 318, 240, 40};
constexpr int kFirstGroupRow = 68, kGroupRowStep = 40;
constexpr Area kGroupTick = {20, 0, 40, 40};
constexpr Area kGroupName = {70, 0, 220, 40};
constexpr Area kGroupSymbol = {300, 0, 130, 40};

TEST_F(MainMenuEntryWalkTest, TheSettingsOfferTheRouteKindsAndThePoiPageTheTownsGroups)
{
    ScreenPicture settings, groups;
    ASSERT_NO_FATAL_FAILURE(read("settings-after.png", settings));
    ASSERT_NO_FATAL_FAILURE(read("points-of-interest-after.png", groups));
    const Area& r = kRouteKindBox;
    EXPECT_GT(settings.count(r.x, r.y, r.w, r.h, kText, 0), 100) << "the route box's chosen kind";
    for (int i = 0; i < 6; ++i) {
        const int y = kFirstGroupRow + i * kGroupRowStep;
        EXPECT_GT(groups.count(kGroupTick.x, y, kGroupTick.w, kGroupTick.h, kChosenTab, 40), 20) << "row " << i;
        EXPECT_GT(groups.count(kGroupName.x, y, kGroupName.w, kGroupName.h, kText, 0x40), 100) << "row " << i;
        EXPECT_GT(groups.colours(kGroupSymbol.x, y, kGroupSymbol.w, kGroupSymbol.h), 4) << "row " << i;
    }
    EXPECT_GT(groups.count(kGroupSymbol.x, kFirstGroupRow, kGroupSymbol.w, kGroupSymbol.h, kRestaurantIcon, 0), 100);
}

class PlacesEntryWalkTest : public EntryWalkTest {
protected:
    static void SetUpTestSuite() { playWalk(placesWalk()); }
};

TEST_F(PlacesEntryWalkTest, EachEntryLeavesAVisibleEffectOrABoxThatCloses) { checkEntries(placesWalk()); }

TEST_F(PlacesEntryWalkTest, TheUserFilesHoldWhatTheyHeldAndTheLogNamesNothingMissing)
{
    ASSERT_TRUE(played->ended) << played->log();
    checkUserFiles(*played, "\0");
    checkLogNamesNothingMissing(*played);
}

class PositionEntryWalkTest : public EntryWalkTest {
protected:
    static void SetUpTestSuite() { playWalk(positionWalk()); }
};

TEST_F(PositionEntryWalkTest, EachEntryLeavesAVisibleEffectOrABoxThatCloses) { checkEntries(positionWalk()); }

TEST_F(PositionEntryWalkTest, TheUserFilesHoldWhatTheyHeldAndTheLogNamesNothingMissing)
{
    ASSERT_TRUE(played->ended) << played->log();
    checkUserFiles(*played, nullptr);
    checkLogNamesNothingMissing(*played);
}

// The navigation walk: the client with the simulated GPS receiver, a route calculated, then the menu's position and
// navigation submenu and its route simulation with the next turn shown over the map.
Walk* navigationWalk = nullptr;

// The submenu's rows: "Simulate the route" with the tick's place left of its words.
constexpr Area kSimulateTick = {170, 415, 30, 30};
constexpr Area kSimulateWords = {200, 415, 200, 30};
// The turn text over the tilted map: its baseline starts at (20, 180); light blue-grey letters with a grey outline.
constexpr Area kTurnText = {18, 150, 300, 36};
constexpr uint32_t kTurnLetters = 0xD0E4E8;
constexpr uint32_t kTurnOutline = 0x787878;

class WalkthroughNavigationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        navigationWalk = new Walk;
        navigationWalk->run("walkthrough-navigation.txt", {"simulategps=1"});
    }
    static void TearDownTestSuite()
    {
        delete navigationWalk;
        navigationWalk = nullptr;
    }
    static void read(const std::string& name, ScreenPicture& picture)
    {
        ASSERT_TRUE(picture.read(navigationWalk->shot(name))) << name << " was not saved:\n" << navigationWalk->log();
        ASSERT_EQ(480, picture.width);
        ASSERT_EQ(640, picture.height);
    }
    static int pixels(const ScreenPicture& p, const Area& a, uint32_t colour, int tolerance = 0)
    {
        return p.count(a.x, a.y, a.w, a.h, colour, tolerance);
    }
};

TEST_F(WalkthroughNavigationTest, TheSubmenuTicksTheSimulationWhileItRuns)
{
    ASSERT_TRUE(navigationWalk->ended) << navigationWalk->log();
    const std::string log = navigationWalk->log();
    EXPECT_EQ(0, navigationWalk->script->exitCode()) << log;
    EXPECT_EQ(std::string::npos, log.find("not seen within")) << log;
    ScreenPicture before, during;
    ASSERT_NO_FATAL_FAILURE(read("position-menu.png", before));
    ASSERT_NO_FATAL_FAILURE(read("position-menu-simulating.png", during));
    for (const ScreenPicture* p : {&before, &during})
        EXPECT_GT(pixels(*p, kSimulateWords, kText, 24), 150) << "the entry's words";
    EXPECT_EQ(0, pixels(before, kSimulateTick, kChosenTab, 16)) << "no tick before";
    EXPECT_GT(pixels(during, kSimulateTick, kChosenTab, 16), 20) << "the tick while simulating";
}

TEST_F(WalkthroughNavigationTest, TheSimulationShowsTheNextTurnOverTheMapUntilItEnds)
{
    ScreenPicture route, simulation, ended;
    ASSERT_NO_FATAL_FAILURE(read("route.png", route));
    ASSERT_NO_FATAL_FAILURE(read("simulation.png", simulation));
    ASSERT_NO_FATAL_FAILURE(read("simulation-ended.png", ended));
    EXPECT_GT(pixels(simulation, kTurnText, kTurnLetters, 8), 100) << "the letters";
    EXPECT_GT(pixels(simulation, kTurnText, kTurnOutline, 8), 100) << "their outline";
    for (const ScreenPicture* p : {&route, &ended})
        EXPECT_LT(pixels(*p, kTurnText, kTurnLetters, 8), 20) << "no turn text";
    // The map followed the route: tilted and turned, it no longer matches the route's flat view.
    EXPECT_LT(matching(route, simulation, 100, 60, 100, 0, 0), 0.6);
    for (pid_t child : navigationWalk->children)
        EXPECT_FALSE(running(child)) << child;
}

// The switch shows the second toolbar in the first one's place; with the receiver open its navigation button, pressed
// with a route, starts the guidance and shows itself chosen.
TEST_F(WalkthroughNavigationTest, TheSecondToolbarsNavigationButtonStartsTheGuidance)
{
    ScreenPicture first, second, navigating;
    ASSERT_NO_FATAL_FAILURE(read("simulation-ended.png", first));
    ASSERT_NO_FATAL_FAILURE(read("second-toolbar.png", second));
    ASSERT_NO_FATAL_FAILURE(read("navigation.png", navigating));
    // The sixth button's fill left of its icon: the first toolbar's "my places" chosen while the route's steps show,
    // then navigation, offered, then chosen; the second button's the same way: the switch, then the result lists
    // chosen while the route's steps show.
    constexpr Area kSixthButtonFill = {322, 590, 6, 40};
    constexpr Area kSecondButtonFill = {114, 590, 6, 40};
    EXPECT_GT(pixels(first, kSixthButtonFill, kChosenTab, 16), 200);
    EXPECT_GT(pixels(second, kSixthButtonFill, kButton, 16), 200);
    EXPECT_GT(pixels(navigating, kSixthButtonFill, kChosenTab, 16), 200);
    EXPECT_GT(pixels(first, kSecondButtonFill, kButton, 16), 200);
    EXPECT_GT(pixels(second, kSecondButtonFill, kChosenTab, 16), 200);
    EXPECT_EQ(0, pixels(navigating, kSixthButtonFill, kButtonOff, 16)) << "not greyed";
}

// The terms at a start before they were accepted: scripts/walkthrough-terms.txt. They show before the map with
// Accept and Cancel; a tap on their text leaves them open; Cancel ends the program at once, before the script's
// remaining steps.
constexpr Area kTermsText = {24, 80, 400, 150};
constexpr Area kAcceptButton = {30, 490, 110, 30};
constexpr Area kCancelButton = {340, 490, 110, 30};

Walk* termsWalk = nullptr;

class TermsWalkthroughTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        termsWalk = new Walk;
        termsWalk->termsNotAccepted = true;
        termsWalk->run("walkthrough-terms.txt");
    }
    static void TearDownTestSuite()
    {
        delete termsWalk;
        termsWalk = nullptr;
    }
    static void read(const std::string& name, ScreenPicture& picture)
    {
        ASSERT_TRUE(picture.read(termsWalk->shot(name))) << name << " was not saved:\n" << termsWalk->log();
        ASSERT_EQ(480, picture.width);
        ASSERT_EQ(640, picture.height);
    }
};

TEST_F(TermsWalkthroughTest, ATapOnTheTermsTextLeavesThemOpenAndCancelEndsTheProgram)
{
    ScreenPicture page, tapped;
    ASSERT_NO_FATAL_FAILURE(read("terms-page.png", page));
    ASSERT_NO_FATAL_FAILURE(read("terms-tapped.png", tapped));
    const Area& t = kTermsText;
    EXPECT_GT(page.count(t.x, t.y, t.w, t.h, kText, 0x40), 1000) << "the terms' lines";
    for (const Area& b : {kAcceptButton, kCancelButton})
        EXPECT_GT(page.count(b.x, b.y, b.w, b.h, kButton, 0), b.w * b.h / 2) << "Accept and Cancel";
    EXPECT_GT(matching(page, tapped, 0, 0, 480, 0, 0), 0.99) << "the tap on the text left the terms as they were";
    ASSERT_TRUE(termsWalk->ended) << termsWalk->log();
    const std::string log = termsWalk->log();
    EXPECT_EQ(0, termsWalk->script->exitCode()) << log;
    EXPECT_NE(std::string::npos, log.find("tap 392 506")) << log;
    EXPECT_EQ(std::string::npos, log.find("shot terms-left.png")) << "the program ended at Cancel:\n" << log;
    EXPECT_FALSE(std::ifstream(termsWalk->shot("terms-left.png")).good());
}

// The GPS walk: the client with its serial receiver on the demo GPS feeder's line, "Follow me" from the position
// submenu, the status line while the receiver acquires satellites and then tracks, the map following the drive.
Walk* gpsWalk = nullptr;

// The status line over the map, and the part of it right of "Tracking..." that only the longer words reach.
constexpr Area kStatusLine = {8, 8, 464, 36};
constexpr Area kStatusBeyondTracking = {165, 12, 125, 28};
constexpr uint32_t kStatusLetters = 0xF8FCF8;
// Around the map's middle, where the following map keeps the position symbol.
constexpr Area kAroundMiddle = {180, 240, 120, 120};
constexpr uint32_t kAvenue = 0xF0A030;

class WalkthroughGpsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        gpsWalk = new Walk;
        gpsWalk->run("walkthrough-gps.txt");
    }
    static void TearDownTestSuite()
    {
        delete gpsWalk;
        gpsWalk = nullptr;
    }
    static void read(const std::string& name, ScreenPicture& picture)
    {
        ASSERT_TRUE(picture.read(gpsWalk->shot(name))) << name << " was not saved:\n" << gpsWalk->log();
        ASSERT_EQ(480, picture.width);
        ASSERT_EQ(640, picture.height);
    }
    static int pixels(const ScreenPicture& p, const Area& a, uint32_t colour, int tolerance = 0)
    {
        return p.count(a.x, a.y, a.w, a.h, colour, tolerance);
    }
};

TEST_F(WalkthroughGpsTest, TheReceiverAcquiresSatellitesThenTracksThePositionInTheTown)
{
    ASSERT_TRUE(gpsWalk->ended) << gpsWalk->log();
    const std::string log = gpsWalk->log();
    EXPECT_EQ(0, gpsWalk->script->exitCode()) << log;
    EXPECT_EQ(std::string::npos, log.find("not seen within")) << log;
    ScreenPicture acquiring, tracking, moved;
    ASSERT_NO_FATAL_FAILURE(read("gps-acquiring.png", acquiring));
    ASSERT_NO_FATAL_FAILURE(read("gps-tracking.png", tracking));
    ASSERT_NO_FATAL_FAILURE(read("gps-moved.png", moved));
    for (const ScreenPicture* p : {&acquiring, &tracking, &moved})
        EXPECT_GT(pixels(*p, kStatusLine, kButton, 16), kStatusLine.w * kStatusLine.h / 2) << "the status line";
    // "Acquiring satellites..." reaches far right of where "Tracking..." ends.
    EXPECT_GT(pixels(acquiring, kStatusBeyondTracking, kStatusLetters, 24), 150);
    EXPECT_EQ(0, pixels(tracking, kStatusBeyondTracking, kStatusLetters, 24));
    EXPECT_EQ(0, pixels(moved, kStatusBeyondTracking, kStatusLetters, 24));
    // Following the fix, the map shows the position symbol on an avenue of the town in its middle, and the drive
    // moves on: three seconds later the picture there has changed.
    for (const ScreenPicture* p : {&tracking, &moved}) {
        EXPECT_GT(pixels(*p, kAroundMiddle, kButton, 16), 100) << "the position symbol";
        EXPECT_GT(pixels(*p, kAroundMiddle, kAvenue, 16), 1000) << "the avenue it drives on";
    }
    EXPECT_LT(matching(tracking, moved, kAroundMiddle.x, kAroundMiddle.y, kAroundMiddle.w, 0, 0), 0.98);
    const std::string feeder = readFile(gpsWalk->work.file("run/gps.log"));
    EXPECT_NE(std::string::npos, feeder.find("a receiver opened the line")) << feeder;
    EXPECT_NE(std::string::npos, feeder.find("ending")) << feeder;
    for (pid_t child : gpsWalk->children)
        EXPECT_FALSE(running(child)) << child;
}

// The satellite picture and the dynamic map: scripts/walkthrough-satellite.txt, the client started with the demo
// service's dynamic map of bus lines.
constexpr uint32_t kBusLine = 0xC000C0;
// The demo image server's ground seen from the air, as the 16-bit screen keeps it.
constexpr uint32_t kAerialLand = 0x687048;

Walk* satelliteWalk = nullptr;

class WalkthroughSatelliteTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        satelliteWalk = new Walk;
        satelliteWalk->run("walkthrough-satellite.txt", {"dmep=demo_buses"});
    }
    static void TearDownTestSuite()
    {
        delete satelliteWalk;
        satelliteWalk = nullptr;
    }
    static void read(const std::string& name, ScreenPicture& picture)
    {
        ASSERT_TRUE(picture.read(satelliteWalk->shot(name))) << name << " was not saved:\n" << satelliteWalk->log();
        ASSERT_EQ(480, picture.width);
        ASSERT_EQ(640, picture.height);
    }
};

// The bus lines of the dynamic map show over the map; the second toolbar's picture button lays the picture over the
// map (mostly the ground's colour seen from the air, the map's own land gone), under the bus lines.
TEST_F(WalkthroughSatelliteTest, ThePictureLiesOverTheMapUnderTheBusLines)
{
    ASSERT_TRUE(satelliteWalk->ended) << satelliteWalk->log();
    EXPECT_EQ(0, satelliteWalk->script->exitCode()) << satelliteWalk->log();
    ScreenPicture before, picture;
    ASSERT_NO_FATAL_FAILURE(read("satellite-before.png", before));
    ASSERT_NO_FATAL_FAILURE(read("satellite.png", picture));
    const int area = kMap.w * kMap.h;
    EXPECT_GT(before.count(kMap.x, kMap.y, kMap.w, kMap.h, kBusLine, 8), 200) << "the bus lines";
    EXPECT_EQ(0, before.count(kMap.x, kMap.y, kMap.w, kMap.h, kAerialLand, 4));
    EXPECT_GT(picture.count(kMap.x, kMap.y, kMap.w, kMap.h, kAerialLand, 4), area / 4) << "the picture's ground";
    EXPECT_LT(picture.count(kMap.x, kMap.y, kMap.w, kMap.h, kLand, 0), area / 20) << "the map's own land";
    EXPECT_EQ(kAerialLand, picture.at(kLandX, kLandY)) << "south of the town";
    EXPECT_GT(picture.count(kMap.x, kMap.y, kMap.w, kMap.h, kBusLine, 8), 200) << "the bus lines over it";
    // The image server was asked for the screen-wide picture, without the session's identifiers in its log.
    const std::string images = readFile(satelliteWalk->work.file("run/images.log"));
    EXPECT_NE(std::string::npos, images.find("renderMapImage 480 x ")) << images;
    EXPECT_EQ(std::string::npos, images.find("sid")) << images;
    for (pid_t child : satelliteWalk->children)
        EXPECT_FALSE(running(child)) << child;
}

} // namespace
