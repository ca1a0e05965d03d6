// The walkthrough of the demo's web services: scripts/walkthrough-peers.txt in the client started as make run starts
// it, with the demo tracking service and account server staged. The first session's look-up and, with the GPS
// closed, "Where am I (cell tower)" draw the ring of the demo cell's reach around the town's middle; the menu's
// "Import" brings the made-up account's places into my places.
#include <gtest/gtest.h>

#include <string>

#include "Walkthrough.h"

namespace {

Walk* peersWalk = nullptr;

// The ring around the located cell, orange: the map is centred on the cell, and the ring's radius is the cell's
// reach (2 km) at the located view's scale. Boxes on the ring left, right, above and below the centre, and one around
// the centre, which the ring leaves free.
constexpr uint32_t kRing = 0xF87C00;
constexpr int kCellX = 240, kCellY = 294, kRingRadius = 233;
constexpr int kRingBox = 16;
constexpr Area kRingPoints[] = {{kCellX - kRingRadius - kRingBox / 2, kCellY - kRingBox / 2, kRingBox, kRingBox},
                                {kCellX + kRingRadius - kRingBox / 2, kCellY - kRingBox / 2, kRingBox, kRingBox},
                                {kCellX - kRingBox / 2, kCellY - kRingRadius - kRingBox / 2, kRingBox, kRingBox},
                                {kCellX - kRingBox / 2, kCellY + kRingRadius - kRingBox / 2, kRingBox, kRingBox}};
constexpr Area kCellMiddle = {kCellX - 60, kCellY - 60, 120, 120};
// The import's question and its outcome, each a box in the middle of the map.
constexpr Area kImportBox = {90, 250, 300, 140};
// My places after the import: the words of the row below the first, which shows in part; the account's symbol, a
// star of the chosen tab's orange, in the first row's icon cell.
constexpr Area kSecondRowWords = {60, 436, 280, 24};
constexpr uint32_t kAccountStar = 0xF08C28;

class WalkthroughPeersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        peersWalk = new Walk;
        peersWalk->cellTracking = true;
        peersWalk->run("walkthrough-peers.txt");
    }
    static void TearDownTestSuite()
    {
        delete peersWalk;
        peersWalk = nullptr;
    }
    static void read(const std::string& name, ScreenPicture& picture)
    {
        ASSERT_TRUE(picture.read(peersWalk->shot(name))) << name << " was not saved:\n" << peersWalk->log();
        ASSERT_EQ(480, picture.width);
        ASSERT_EQ(640, picture.height);
    }
    static int pixels(const ScreenPicture& p, const Area& a, uint32_t colour, int tolerance = 0)
    {
        return p.count(a.x, a.y, a.w, a.h, colour, tolerance);
    }
    // The ring's points that show on the picture.
    static int ringPoints(const ScreenPicture& p)
    {
        int shown = 0;
        for (const Area& a : kRingPoints)
            shown += pixels(p, a, kRing, 8) >= kRingBox;
        return shown;
    }
};

// The script ran to its end; the client and the five peers are gone, their ports closed; the log names nothing the
// data set lacks.
TEST_F(WalkthroughPeersTest, TheWholeScriptIsPlayedAndNothingIsLeft)
{
    ASSERT_NO_FATAL_FAILURE(expectPlayedWithNothingLeft(*peersWalk));
    const std::string log = peersWalk->log();
    // The client and the five peers.
    EXPECT_GE(peersWalk->children.size(), 6u) << log;
    const std::string web = readFile(peersWalk->work.file("run/web.log"));
    EXPECT_NE(std::string::npos, web.find("ending")) << web;
    EXPECT_FALSE(std::ifstream(peersWalk->work.file("run/web.port")).good());
    checkLogNamesNothingMissing(*peersWalk);
}

// The first session asks the tracking service for the serving cell: the map shows the ring around the demo cell.
TEST_F(WalkthroughPeersTest, TheFirstSessionLocatesTheCell)
{
    ScreenPicture located;
    ASSERT_NO_FATAL_FAILURE(read("peers-located.png", located));
    EXPECT_EQ(4, ringPoints(located)) << "the ring";
    EXPECT_EQ(0, pixels(located, kCellMiddle, kRing, 8)) << "nothing of it in the middle";
}

// With the receiver closed, "Where am I (cell tower)" locates the demo cell again and draws the ring around it, the
// map centred on it; the receiver's drive showed none. The tracking service was asked once, at the session's start:
// the same cell's position comes from the client's cache.
TEST_F(WalkthroughPeersTest, WithTheGpsClosedCellPositioningShowsTheRingAroundTheDemoCell)
{
    ScreenPicture gps, closed, cell;
    ASSERT_NO_FATAL_FAILURE(read("peers-gps.png", gps));
    ASSERT_NO_FATAL_FAILURE(read("peers-gps-closed.png", closed));
    ASSERT_NO_FATAL_FAILURE(read("peers-cell.png", cell));
    EXPECT_EQ(0, ringPoints(gps)) << "no ring while the receiver tracks";
    EXPECT_EQ(0, ringPoints(closed)) << "no ring once it closed";
    EXPECT_EQ(4, ringPoints(cell)) << "the ring around the cell";
    EXPECT_EQ(0, pixels(cell, kCellMiddle, kRing, 8));
    const std::string feeder = readFile(peersWalk->work.file("run/gps.log"));
    EXPECT_NE(std::string::npos, feeder.find("the receiver closed the line")) << feeder;
    const std::string web = readFile(peersWalk->work.file("run/web.log"));
    EXPECT_EQ(1, occurrences(web, "RetrieveCellTower: the demo cell\n")) << web;
    EXPECT_EQ(0, occurrences(web, "RetrieveCellTower: a cell without a position\n")) << web;
}

// The import asks first, fetches the account's places from the demo account server and says so; its OK opens my
// places, which list the made-up places in name order, each with the account's symbol; all three are kept.
TEST_F(WalkthroughPeersTest, TheImportListsTheAccountsPlacesInMyPlaces)
{
    ScreenPicture ask, done, places;
    ASSERT_NO_FATAL_FAILURE(read("peers-import-ask.png", ask));
    ASSERT_NO_FATAL_FAILURE(read("peers-import-done.png", done));
    ASSERT_NO_FATAL_FAILURE(read("peers-imported.png", places));
    EXPECT_GT(pixels(ask, kImportBox, kDialog), 20000) << "the question";
    EXPECT_GT(pixels(done, kImportBox, kDialog), 20000) << "the outcome";
    EXPECT_EQ(kChosenTab, places.at(kMyPlacesTabX, kTabY)) << "my places' tab";
    EXPECT_GT(pixels(places, kFirstTextCell, kText), 100) << "the first place";
    EXPECT_GT(pixels(places, kFirstDistanceCell, kText), 40) << "its distance";
    EXPECT_GT(pixels(places, kSecondRowWords, kText), 100) << "the second place";
    EXPECT_GT(pixels(places, kFirstIconCell, kAccountStar, 16), 100) << "the account's symbol";
    const std::string web = readFile(peersWalk->work.file("run/web.log"));
    EXPECT_EQ(1, occurrences(web, "getMyPeloxAdr: ")) << web;
    // The kept places' file names each (its texts are UTF-16, high byte first).
    const std::string kept = readFile(peersWalk->work.file("run/device/Program Files/Ostrel/usrZov/Ostrel_bm.bm3"));
    for (const std::string name : {"Music School", "Rowing Club", "Tool Library"}) {
        std::string wide;
        for (char c : name)
            wide += std::string(1, '\0') + c;
        EXPECT_NE(std::string::npos, kept.find(wide)) << name;
    }
}

} // namespace
