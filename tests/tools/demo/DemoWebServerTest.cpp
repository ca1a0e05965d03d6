// The demo's web services as the client meets them: the tracking client's call for the demo cell and for another
// cell, the account import of the made-up places, and the requests the server refuses.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "demo/DemoTown.h"
#include "demo/DemoWebServer.h"
#include "mnet/NetTestSupport.h"
#include "pelox/TrackerServiceProxy.h"
#include "peloxmc/AccountAnswer.h"
#include "peloxmc/BookmarkManager.h"
#include "peloxmc/MMCBookmarks.h"
#include "support/DemoMapLayers.h"
#include "support/LoopbackPeer.h"
#include "support/MapServiceScript.h"

namespace {

const int kCell[4] = {262, 1, 4711, 1002};

class DemoWebServerTest : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        mapservice::serveDemoTown(map, town);
        server = std::make_unique<DemoWebServer>(
            DemoWebServer::demoContent(town, map, kCell[0], kCell[1], kCell[2], kCell[3]),
            [](const std::string&) {});
        // The tracking settings as the run script stages them.
        root.write("registry.txt", "HKEY_LOCAL_MACHINE\\Software\\Ostrel\\Tracking\tServiceHost\t1\t127.0.0.1:" +
                                       std::to_string(server->port()) +
                                       "\nHKEY_LOCAL_MACHINE\\Software\\Ostrel\\Tracking\tNamespaceHost\t1\t" +
                                       DemoWebServer::NAMESPACE_HOST + "\n");
    }
    void TearDown() override {
        server.reset();
        NetTest::TearDown();
    }
    // Whether the minutes of arc lie within the town's square as the map service places it.
    bool inTown(double longitude, double latitude) const {
        const double size = demo::DemoTown::SIZE;
        return longitude > map.originX && longitude < map.originX + size * map.scaleX && latitude > map.originY &&
               latitude < map.originY + size * map.scaleY;
    }

    const demo::DemoTown town;
    mapservice::MapServiceScript map;
    std::unique_ptr<DemoWebServer> server;
};

} // namespace

// The client's own tracking call for the handset's cell: the answer places it at the town's middle (degrees).
TEST_F(DemoWebServerTest, TheTrackingServicePlacesTheDemoCellAtTheTownsMiddle) {
    TrackerServiceProxy proxy(nullptr);
    CellTower tower;
    ASSERT_EQ(TrackerServiceProxy::STATUS_OK, proxy.RetrieveCellTower(kCell[0], kCell[1], kCell[2], kCell[3], tower))
        << logText();
    EXPECT_EQ(kCell[0], tower.mcc);
    EXPECT_EQ(kCell[1], tower.mnc);
    EXPECT_EQ(kCell[2], tower.lac);
    EXPECT_EQ(kCell[3], tower.cid);
    EXPECT_TRUE(inTown(tower.longitude * 60, tower.latitude * 60)) << tower.longitude << " " << tower.latitude;
    const double middle = demo::DemoTown::SIZE / 2.0;
    EXPECT_NEAR(map.originX + middle * map.scaleX, tower.longitude * 60, 1e-5);
    EXPECT_NEAR(map.originY + middle * map.scaleY, tower.latitude * 60, 1e-5);
}

// Another cell is one the service knows no position for: both coordinates 0, which the client reports as such.
TEST_F(DemoWebServerTest, AnotherCellHasNoPosition) {
    TrackerServiceProxy proxy(nullptr);
    CellTower tower;
    ASSERT_EQ(TrackerServiceProxy::STATUS_OK, proxy.RetrieveCellTower(262, 1, 4711, 1003, tower)) << logText();
    EXPECT_EQ(1003, tower.cid);
    EXPECT_EQ(0.0, tower.longitude);
    EXPECT_EQ(0.0, tower.latitude);
}

// The account's answer, fetched as the import asks for it, becomes three places of the account kind in the town,
// each named with its made-up name and its street.
TEST_F(DemoWebServerTest, TheAccountsPlacesImportIntoMyPlacesWithinTheTown) {
    const std::string answer = LoopbackPeer::exchange(
        server->port(), "GET /?appid=MOBILE_CLIENT&auth=MTIzfHw%3D&action=getMyPeloxAdr&l=en-en HTTP/1.0\r\n\r\n",
        false);
    ASSERT_EQ(0u, answer.find("HTTP/1.0 200 OK\r\n")) << answer;
    const std::string body = answer.substr(answer.find("\r\n\r\n") + 4);
    String text;
    text.fromUTF8(reinterpret_cast<const unsigned char*>(body.data()), static_cast<int>(body.size()));
    BookmarkManager store;
    store.insertSorted(new MMCBookmarks(String(u"Home"), map.originX, map.originY, 0, 0, 0, 0));
    ASSERT_EQ(AccountAnswer::OK, AccountAnswer::importAddresses(&store, text)) << logText();
    ASSERT_EQ(4, store.size());
    int imported = 0;
    for (int i = 0; i < store.size(); ++i) {
        MMCBookmarks* b = store.elementAt(i);
        if (b->kind != MMCBookmarks::KIND_ACCOUNT)
            continue;
        ++imported;
        EXPECT_TRUE(inTown(b->x, b->y)) << b->x << " " << b->y;
        EXPECT_TRUE(b->name.indexOf(String(u"\nDemo Town, ")) > 0);
    }
    EXPECT_EQ(3, imported);
    EXPECT_NE(nullptr, store.findByName(String(u"Home")));
}

// What the server takes: the tracking path by POST, the account's action by GET of "/"; the rest is refused, and
// a head or body too long is refused unread.
TEST_F(DemoWebServerTest, RefusesWhatIsNeitherService) {
    const std::string longHead(DemoWebServer::MAX_HEAD_BYTES + 10, 'a');
    const struct {
        const char* row;
        std::string request;
        const char* status;
    } rows[] = {
        {"another path", "GET /index.html HTTP/1.0\r\n\r\n", "404"},
        {"another action", "GET /?action=deleteEverything HTTP/1.0\r\n\r\n", "404"},
        {"the account by POST", "POST /?action=getMyPeloxAdr HTTP/1.0\r\nContent-Length: 0\r\n\r\n", "404"},
        {"the tracking path by GET", "GET /ws/tracker.asmx HTTP/1.0\r\n\r\n", "404"},
        {"no envelope", "POST /ws/tracker.asmx HTTP/1.0\r\nContent-Length: 3\r\n\r\nabc", "500"},
        {"a body too long", "POST /ws/tracker.asmx HTTP/1.0\r\nContent-Length: 99999999\r\n\r\n", "413"},
        {"a head too long", "GET /" + longHead + " HTTP/1.0\r\n\r\n", "431"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        const std::string answer = LoopbackPeer::exchange(server->port(), r.request, false);
        EXPECT_EQ(0u, answer.find(std::string("HTTP/1.0 ") + r.status + " ")) << answer;
    }
}

TEST(DemoWebServerQuery, ReadsAValueDecoded) {
    EXPECT_EQ("getMyPeloxAdr", DemoWebServer::queryValue("/?appid=A&action=getMyPeloxAdr&l=de-de", "action"));
    EXPECT_EQ("a+b&c", DemoWebServer::queryValue("/?x=a+b%26c", "x"));
    EXPECT_EQ("\x01", DemoWebServer::queryValue("/?x=a%2", "x"));
    EXPECT_EQ("\x01", DemoWebServer::queryValue("/?xaction=1", "action"));
    EXPECT_EQ("\x01", DemoWebServer::queryValue("/path", "action"));
    EXPECT_EQ("", DemoWebServer::queryValue("/?action=", "action"));
}
