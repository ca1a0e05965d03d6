// test-labels: threads
// The cell-tower locator over the scripted radio layer and the scripted tracking service on loopback: the serving
// cell looked up and its position delivered in minutes of arc on the radio thread, the same cell answered from the
// cache, a forced lookup, a cell the service does not know, a service that cannot be asked, and no radio.
#include "app/CellTowerLocator.h"

#include <mutex>
#include <thread>
#include <vector>

#include "mnet/NetTestSupport.h"
#include "platform/phone/Radio.h"
#include "support/TrackerPeer.h"
#include "support/Within.h"

namespace {

const char* const NS_HOST = "tracker.test";
const std::string NS = std::string("http://") + NS_HOST + "/Quorrel_WS";

// Records each position delivered and the thread it came on.
class Receiver : public CellPositionTarget {
public:
    struct Found {
        double latitude;
        double longitude;
        std::thread::id thread;
    };
    void cellPositionFound(double latitude, double longitude) override
    {
        std::lock_guard<std::mutex> held(lock);
        found.push_back({latitude, longitude, std::this_thread::get_id()});
    }
    void cellPositionUnavailable() override
    {
        std::lock_guard<std::mutex> held(lock);
        ++unavailable;
    }
    int toldUnavailable()
    {
        std::lock_guard<std::mutex> held(lock);
        return unavailable;
    }
    std::vector<Found> seen()
    {
        std::lock_guard<std::mutex> held(lock);
        return found;
    }
    std::mutex lock;
    std::vector<Found> found;
    int unavailable = 0;
};

class CellTowerLocatorTest : public NetTest {
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        plat::RadioScript::reset();
        plat::RadioScript::setServingCell(plat::CellTowerInfo{424, 2, 1234, 56789});
        const std::string key = "HKEY_LOCAL_MACHINE\\Software\\Ostrel\\Tracking\t";
        root.write("registry.txt", key + "ServiceHost\t1\t127.0.0.1:" + std::to_string(peer.port()) + "\n" + key +
                                       "NamespaceHost\t1\t" + NS_HOST + "\n");
    }
    void TearDown() override
    {
        locator.reset();
        plat::RadioScript::reset();
        NetTest::TearDown();
    }
    // Starts a lookup and waits for one more position; false when none came.
    bool locate()
    {
        const size_t before = receiver.seen().size();
        locator->start(&receiver, true);
        return within5s([&] { return receiver.seen().size() > before; });
    }
    // Starts a lookup that delivers nothing: a later one in another cell is answered first.
    void locateSilently()
    {
        locator->start(&receiver, true);
        const size_t calls = peer.calls().size();
        // The radio answers in order: once the service has been asked for the probe cell, the silent request is done.
        plat::RadioScript::setServingCell(plat::CellTowerInfo{1, 1, 1, 1});
        locator->start(&receiver, true);
        ASSERT_TRUE(within5s([&] { return peer.calls().size() > calls; }));
        ASSERT_TRUE(within5s([&] { return !locator->isRequestPending(); }));
    }

    TrackerPeer peer{NS};
    Receiver receiver;
    std::unique_ptr<CellTowerLocator> locator = std::make_unique<CellTowerLocator>();
};

// The serving cell goes to the service in its order; the position (degrees there) arrives in minutes of arc on the
// radio's thread, and the request is no longer pending.
TEST_F(CellTowerLocatorTest, TheServingCellsPositionArrivesInMinutesOnTheRadioThread)
{
    ASSERT_TRUE(locate()) << logText();
    const std::vector<Receiver::Found> seen = receiver.seen();
    ASSERT_EQ(1u, seen.size());
    EXPECT_NEAR(25.2048 * 60, seen[0].latitude, 1e-9);
    EXPECT_NEAR(55.2708 * 60, seen[0].longitude, 1e-9);
    EXPECT_NE(std::this_thread::get_id(), seen[0].thread);
    EXPECT_FALSE(locator->isRequestPending());
    const std::vector<TrackerPeer::Call> calls = peer.calls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_TRUE(calls[0].problems.empty());
    EXPECT_EQ(424, calls[0].mcc);
    EXPECT_EQ(2, calls[0].mnc);
    EXPECT_EQ(1234, calls[0].lac);
    EXPECT_EQ(56789, calls[0].cid);
}

// Asked again in the same cell the locator answers from its cache; after a start without enable it asks again.
TEST_F(CellTowerLocatorTest, TheSameCellIsAnsweredFromTheCacheUntilAFreshLookupIsAsked)
{
    ASSERT_TRUE(locate());
    TrackerPeer::Tower moved;
    moved.latitude = "48.1";
    moved.longitude = "11.5";
    peer.setTower(moved);
    ASSERT_TRUE(locate());
    EXPECT_EQ(1u, peer.calls().size()) << "the cache answered";
    EXPECT_NEAR(25.2048 * 60, receiver.seen().back().latitude, 1e-9);

    locator->start(&receiver, false);
    EXPECT_FALSE(locator->isRequestPending());
    ASSERT_TRUE(locate());
    EXPECT_EQ(2u, peer.calls().size());
    EXPECT_NEAR(48.1 * 60, receiver.seen().back().latitude, 1e-9);
}

// A cell the service knows no position for delivers zeros; the next cell is looked up as usual.
TEST_F(CellTowerLocatorTest, ACellWithoutAPositionDeliversZeros)
{
    TrackerPeer::Tower unknown;
    unknown.latitude = "0";
    unknown.longitude = "0";
    peer.setTower(unknown);
    ASSERT_TRUE(locate());
    EXPECT_EQ(0.0, receiver.seen().back().latitude);
    EXPECT_EQ(0.0, receiver.seen().back().longitude);
    peer.setTower(TrackerPeer::Tower());
    plat::RadioScript::setServingCell(plat::CellTowerInfo{424, 2, 1234, 56790});
    ASSERT_TRUE(locate());
    EXPECT_NEAR(25.2048 * 60, receiver.seen().back().latitude, 1e-9);
}

// A cell the service knows no position for is not answered from the cache of the cell asked before it: asked
// again there, the locator asks the service again and delivers its zeros, not the earlier cell's position.
TEST_F(CellTowerLocatorTest, ACellWithoutAPositionIsNeverAnsweredWithAnotherCellsPosition)
{
    ASSERT_TRUE(locate());
    EXPECT_NEAR(25.2048 * 60, receiver.seen().back().latitude, 1e-9);
    TrackerPeer::Tower unknown;
    unknown.latitude = "0";
    unknown.longitude = "0";
    peer.setTower(unknown);
    plat::RadioScript::setServingCell(plat::CellTowerInfo{424, 2, 1234, 56790});
    ASSERT_TRUE(locate());
    EXPECT_EQ(0.0, receiver.seen().back().latitude);

    ASSERT_TRUE(locate());
    EXPECT_EQ(0.0, receiver.seen().back().latitude);
    EXPECT_EQ(0.0, receiver.seen().back().longitude);
    EXPECT_EQ(3u, peer.calls().size()) << "the unknown cell asked again";
}

// A radio that reports the area code and cell id with all bits set (as an unknown cell can be reported) is asked
// about like any other cell after a fresh lookup was asked for: it never gets the position of the cell asked before.
TEST_F(CellTowerLocatorTest, AnAllOnesCellIsLookedUpRatherThanAnsweredFromAnotherCellsCache)
{
    ASSERT_TRUE(locate());
    EXPECT_NEAR(25.2048 * 60, receiver.seen().back().latitude, 1e-9);
    TrackerPeer::Tower other;
    other.latitude = "48.1";
    other.longitude = "11.5";
    peer.setTower(other);
    locator->start(&receiver, false);
    plat::RadioScript::setServingCell(plat::CellTowerInfo{424, 2, 0xFFFFFFFFu, 0xFFFFFFFFu});
    ASSERT_TRUE(locate());
    EXPECT_EQ(2u, peer.calls().size()) << "the new cell asked";
    EXPECT_NEAR(48.1 * 60, receiver.seen().back().latitude, 1e-9);
    EXPECT_NEAR(11.5 * 60, receiver.seen().back().longitude, 1e-9);
}

// When the service cannot be asked no position is delivered, the target is told that none comes and the request ends;
// the cell is asked again next time rather than answered from a cache that belongs to no cell.
TEST_F(CellTowerLocatorTest, AServiceThatCannotBeAskedDeliversNothingAndIsAskedAgain)
{
    peer.setScript(TrackerPeer::Script::NotFound);
    locator->start(&receiver, true);
    ASSERT_TRUE(within5s([&] { return receiver.toldUnavailable() == 1; }));
    EXPECT_EQ(1u, peer.calls().size());
    EXPECT_FALSE(locator->isRequestPending());
    peer.setScript(TrackerPeer::Script::Answer);
    ASSERT_TRUE(locate());
    const std::vector<Receiver::Found> seen = receiver.seen();
    ASSERT_EQ(1u, seen.size()) << "nothing from the failed lookup";
    EXPECT_EQ(2u, peer.calls().size()) << "the same cell asked again";
    EXPECT_NEAR(25.2048 * 60, seen[0].latitude, 1e-9);
}

// No radio, a serving cell that cannot be read, or no serving cell: no position is delivered and the service is not
// asked; without a radio or a cell read the target is told that none comes and the request ends (a target that waits
// for it would wait for ever); a forgotten target gets nothing.
TEST_F(CellTowerLocatorTest, WithoutRadioCellOrTargetNothingArrives)
{
    const struct {
        const char* row;
        void (*refuse)(bool);
    } refusals[] = {{"no radio", plat::RadioScript::refuseInitialize},
                    {"the cell cannot be read", plat::RadioScript::refuseCellInfo}};
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.row);
        const int told = receiver.toldUnavailable();
        r.refuse(true);
        locator->start(&receiver, true);
        r.refuse(false);
        EXPECT_FALSE(locator->isRequestPending()) << "nothing can come";
        EXPECT_EQ(told + 1, receiver.toldUnavailable());
        EXPECT_EQ(0u, receiver.seen().size());
        EXPECT_EQ(0u, peer.calls().size());
    }

    plat::RadioScript::loseServingCell();
    ASSERT_NO_FATAL_FAILURE(locateSilently());
    EXPECT_EQ(1u, peer.calls().size()) << "only the probe cell";
    EXPECT_EQ(1u, receiver.seen().size()) << "only the probe cell's position";

    // A delivery reaches the target until it is forgotten.
    locator->start(&receiver, false);
    locator->deliver(1.5, -2.0);
    ASSERT_EQ(2u, receiver.seen().size());
    EXPECT_EQ(90.0, receiver.seen().back().latitude);
    EXPECT_EQ(-120.0, receiver.seen().back().longitude);
    locator->forget(&receiver);
    locator->deliver(1.5, -2.0);
    EXPECT_EQ(2u, receiver.seen().size()) << "nothing for a forgotten target";
}

}  // namespace
