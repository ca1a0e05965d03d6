// test-labels: threads
// The scripted map service that later suites share, driven through the real session and protocol client.
#include <chrono>
#include <thread>

#include "mapengine/VLKObject.h"
#include "mapengine/VLKPLayer.h"
#include "mapengine/VLKPMap.h"
#include "mutil/Request.h"
#include "protocol/MSession.h"
#include "protocol/MapAreaRequest.h"
#include "protocol/Session.h"
#include "support/ByteStrings.h"
#include "support/MapServiceScript.h"
#include "support/MapSessionTest.h"
#include "support/VorlinkPeer.h"

using MCLIENT::MSession;
using mapservice::MapServiceScript;
using vorlinkpeer::Peer;
using vorlinkpeer::Transport;

namespace {

class MapServiceScriptTest : public MapSessionTest {
protected:
    void start(Peer& peer) { openSessionMap(peer.port(), "city"); }

    // Asks for the rectangle with every layer wanted; answers the request's status.
    int ask(int x, int y, int w, int h) {
        Request* r = requestArea(x, y, w, h, 12);
        EXPECT_TRUE(r->waitProcessed(5000));
        int status = r->status;
        r->release();
        return status;
    }

    // Objects of layer now in the map, by their numbers in the layer.
    int present(int layer, int candidates) {
        int n = 0;
        VLKObject probe;
        for (int i = 0; i < candidates; ++i)
            n += map->loadObject(map->layers[layer], &probe, map->layers[layer]->firstObject + i) ? 1 : 0;
        return n;
    }
};

TEST_F(MapServiceScriptTest, DescribesTheSmallMapWithItsVersionAndLayers) {
    MapServiceScript service;
    Peer peer(Transport::Compressed, service.script());
    start(peer);
    EXPECT_EQ(5, map->mapId);
    EXPECT_TRUE(map->infoRead);
    EXPECT_DOUBLE_EQ(3.7, map->headerValue);
    EXPECT_EQ(4096, map->rasterWidth);
    ASSERT_EQ(3, map->layerCount);
    EXPECT_EQ("water", narrow(map->layers[0]->name));
    EXPECT_EQ("roads", narrow(map->layers[1]->name));
    EXPECT_TRUE(map->layers[2]->isPointLayer());
    EXPECT_EQ(6, map->layers[1]->objectCount);
    // Raster (0, 4096) is the world origin; one raster unit is 0.001 arc minutes.
    EXPECT_DOUBLE_EQ(600.0, map->xToWorld(0));
    EXPECT_DOUBLE_EQ(3000.0, map->yToWorld(4096));
    EXPECT_DOUBLE_EQ(601.0, map->xToWorld(1000));
    EXPECT_EQ(1, service.openCount());
}

TEST_F(MapServiceScriptTest, AnswersAnAreaWithTheObjectsInsideAndRecordsIt) {
    MapServiceScript service;
    Peer peer(Transport::Compressed, service.script());
    start(peer);
    // The north-west quarter holds the lake, the east and the north road at 800 (those at 2000 begin just
    // outside) and the town at (1000, 1000).
    EXPECT_EQ(0, ask(0, 0, 1999, 1999));
    ASSERT_TRUE(service.waitAreas(1, 5000));
    mapservice::AskedArea a = service.areas()[0];
    EXPECT_EQ(5, a.mapId);
    EXPECT_EQ(0, a.left);
    EXPECT_EQ(1999, a.right);
    EXPECT_EQ(1999, a.bottom);
    EXPECT_EQ(12, a.metresPerPixel);
    EXPECT_TRUE(a.withScale);
    EXPECT_EQ(std::vector<int>({3, 3, 3}), a.levels);
    EXPECT_EQ(1, service.sentObjects(0));
    EXPECT_EQ(2, service.sentObjects(1));
    // Points travel without ids in a map whose ids are not fixed: count them through the store's bytes.
    EXPECT_EQ(1, service.sentObjects(2));
    EXPECT_EQ(1, present(0, 2));
    EXPECT_EQ(2, present(1, 6));
    EXPECT_GT(map->getStoredBytes(2), 0);

    // The same area again sends nothing new; the whole map sends the rest.
    int64_t before = map->getStoredBytes(-1);
    EXPECT_EQ(0, ask(0, 0, 1999, 1999));
    EXPECT_EQ(before, map->getStoredBytes(-1));
    EXPECT_EQ(0, ask(0, 0, 4096, 4096));
    EXPECT_EQ(2, present(0, 2));
    EXPECT_EQ(6, present(1, 6));
    EXPECT_EQ(4, service.sentObjects(2));
}

TEST_F(MapServiceScriptTest, ReleasesAreRecordedAndLetTheLayerBeSentAgain) {
    MapServiceScript service;
    Peer peer(Transport::Compressed, service.script());
    start(peer);
    EXPECT_EQ(0, ask(0, 0, 4096, 4096));
    unsigned char flags[3] = {0, 1, 0};
    Request* release = nullptr;
    client->releaseLayers(map, flags, 3, release);
    ASSERT_TRUE(release->waitProcessed(5000));
    release->release();
    ASSERT_TRUE(service.waitReleases(1, 5000));
    EXPECT_EQ(std::vector<int>({2}), service.releases()[0].layerBits);
    EXPECT_EQ(std::vector<int>({1}), service.releases()[0].layers);
    EXPECT_EQ(0, map->getStoredBytes(1));
    EXPECT_EQ(0, service.sentObjects(1));
    EXPECT_EQ(0, ask(0, 0, 4096, 4096));
    EXPECT_EQ(6, present(1, 6));

    Request* close = nullptr;
    client->closeMap(map, close);
    ASSERT_TRUE(close->waitProcessed(5000));
    close->release();
    EXPECT_EQ(1, service.closeCount());
}

TEST_F(MapServiceScriptTest, HeldAreasWaitUntilAnsweredAndCarryTheSetStatus) {
    MapServiceScript service;
    Peer peer(Transport::Compressed, service.script());
    start(peer);
    service.holdAreas(true);
    service.areaStatus = 110;
    MapAreaRequest* area = new MapAreaRequest(map);
    area->width = 10;
    area->height = 10;
    Request* r = nullptr;
    client->requestMapArea(area, r);
    area->release();
    ASSERT_TRUE(service.waitAreas(1, 5000));
    EXPECT_FALSE(r->waitProcessed(50));
    // A layer not wanted is sent as level -2.
    EXPECT_EQ(std::vector<int>({-2, -2, -2}), service.areas()[0].levels);
    service.answerHeldAreas();
    ASSERT_TRUE(r->waitProcessed(5000));
    EXPECT_EQ(110, r->status);
    r->release();
}

TEST_F(MapServiceScriptTest, AHeldDescriptionComesWhenReleased) {
    MapServiceScript service;
    service.holdDescriptions(true);
    Peer peer(Transport::Compressed, service.script());
    session = new Session(String("127.0.0.1"), peer.port(), false, nullptr);
    client = MSession::create(session);
    session->start();
    Request* open = nullptr;
    map = client->openMap(String("city"), open, nullptr, 0, nullptr, 0);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (service.openCount() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(1, service.openCount());
    EXPECT_FALSE(open->waitProcessed(50));
    EXPECT_FALSE(map->infoRead);
    service.answerHeldDescriptions();
    ASSERT_TRUE(open->waitProcessed(5000));
    EXPECT_EQ(0, open->status);
    EXPECT_TRUE(map->infoRead);
    open->release();
}

// Line geometry of every step width (byte, short, int) arrives as it was served.
TEST_F(MapServiceScriptTest, LinesOfEveryStepWidthArriveWithTheirPoints) {
    MapServiceScript service;
    mapservice::ServedLayer wide{u"wide", 0, {}};
    wide.objects.push_back({{{10, 10}, {20, 5}, {30, 12}}, 1, u"byte"});
    wide.objects.push_back({{{10, 10}, {1000, 2000}}, 2, u"short"});
    wide.objects.push_back({{{10, 10}, {100000, 4000}, {40, 50}}, 3, u"int"});
    service.layers = {wide};
    Peer peer(Transport::Compressed, service.script());
    start(peer);
    EXPECT_EQ(0, ask(0, 0, 4096, 4096));
    struct Row {
        int id;
        int x, y, width, height;
    } rows[] = {{0, 10, 5, 20, 7}, {1, 10, 10, 990, 1990}, {2, 10, 10, 99990, 3990}};
    for (const Row& row : rows) {
        VLKObject o;
        ASSERT_TRUE(map->loadObject(map->layers[0], &o, row.id)) << row.id;
        EXPECT_EQ(row.x, o.x) << row.id;
        EXPECT_EQ(row.y, o.y) << row.id;
        EXPECT_EQ(row.width, o.width) << row.id;
        EXPECT_EQ(row.height, o.height) << row.id;
    }
}

} // namespace
