// test-labels: threads
// The tile service on its own: coarser tiles stand in for missing ones while those are ordered, and switching the
// service off empties the layer and the memory cache.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "TileFakes.h"
#include "TileRuntime.h"
#include "mtiles/30/HttpTileSource.h"
#include "mtiles/30/MemoryTileCache.h"
#include "mtiles/30/TileGrid.h"
#include "mtiles/30/TileService.h"
#include "mtiles/30/TilesArea.h"
#include "mtiles/30/TilesLayer.h"
#include "support/TileServerPeer.h"
#include "support/Within.h"

using tiletest::makeTile;

namespace {

// A view of about a tenth of a degree around (13.4, 52.5), 240 x 320 pixels.
constexpr double LON_A = 13.35 * 60, LAT_A = 52.45 * 60, LON_B = 13.45 * 60, LAT_B = 52.55 * 60;
constexpr int WIDTH = 240, HEIGHT = 320;

class TileServiceTest : public TileRuntimeTest {
protected:
    void SetUp() override
    {
        TileRuntimeTest::SetUp();
        service.reset(new TileService(nullptr, nullptr));
        service->init();
        service->setEnabled(true);
        TileGrid grid;
        TilesArea* c = grid.cover(LON_A, LAT_A, LON_B, LAT_B, WIDTH, HEIGHT);
        ASSERT_NE(nullptr, c);
        cover = *c;
        ASSERT_GE(cover.getZoom(), 1);
    }
    void stopTiles() override { service.reset(); }
    // The service's base URL is the tile server's.
    void useServer()
    {
        String url(tileServer.baseUrl().c_str());
        String* list[] = {&url, nullptr};
        service->setBaseUrls(list);
    }
    // Waits for the server's first request; its tiles, or none.
    std::vector<std::pair<int, int>> firstRequestTiles(int& zoom)
    {
        zoom = -1;
        if (!within5s([&] { return !tileServer.requests().empty(); }))
            return {};
        TileServerPeer::Request r = tileServer.requests().front();
        zoom = r.zoom;
        return r.tiles;
    }
    // A tile stored in the memory cache as an arrival would store it.
    void store(int x, int y, int z)
    {
        Tile* tile = makeTile(x, y, z, TileServerPeer::fixture("green.jpg"));
        tile->addRef(true);
        ASSERT_TRUE(service->getMemoryCache()->tileArrived(nullptr, tile));
    }
    void update() { service->update(LON_A, LAT_A, LON_B, LAT_B, WIDTH, HEIGHT); }

    TileServerPeer tileServer;
    std::unique_ptr<TileService> service;
    TilesArea cover;
};

TEST_F(TileServiceTest, ParentsStandInForMissingTilesWhichStayOrdered)
{
    std::set<std::pair<int, int>> parents;
    for (int x = cover.getX0(); x <= cover.getX0() + cover.getWidth(); x++)
        for (int y = cover.getY0(); y <= cover.getY0() + cover.getHeight(); y++)
            parents.insert({x / 2, y / 2});
    for (const auto& p : parents)
        store(p.first, p.second, cover.getZoom() - 1);
    useServer();
    update();
    EXPECT_EQ(static_cast<int>(parents.size()), service->getLayer()->currentTileCount());
    int zoom = -1;
    const std::vector<std::pair<int, int>> asked = firstRequestTiles(zoom);
    EXPECT_EQ(cover.getZoom(), zoom) << "the missing tiles are ordered in one batch";
    EXPECT_EQ(static_cast<size_t>((cover.getWidth() + 1) * (cover.getHeight() + 1)), asked.size());
}

TEST_F(TileServiceTest, NothingAtHandLeavesTheLayerAloneAndOrdersTheArea)
{
    useServer();
    update();
    EXPECT_EQ(-1, service->getLayer()->currentTileCount());
    int zoom = -1;
    EXPECT_FALSE(firstRequestTiles(zoom).empty());
    EXPECT_EQ(cover.getZoom(), zoom);
}

// A source whose tile lands while the update that ordered it is still running, as the HTTP worker's may.
class PromptSource : public tiletest::FakeSource {
public:
    PromptSource() : FakeSource(true) {}
    void orderTiles(TileListener* orderer, TileKey** keys) override
    {
        FakeSource::orderTiles(orderer, keys);
        if (delivered || !keys || !*keys)
            return;
        delivered = true;
        Tile* tile = makeTile((*keys)->x, (*keys)->y, (*keys)->z, TileServerPeer::fixture("green.jpg"));
        tile->addRef(true);
        orderer->tileArrived(this, tile);
    }
    bool delivered = false;
};

TEST_F(TileServiceTest, ATileArrivingDuringAnUpdateIsShownByTheNextOne)
{
    ASSERT_GE(cover.getWidth() + cover.getHeight(), 1) << "at least two positions";
    PromptSource source;
    service->getMemoryCache()->addSource(&source);
    store(cover.getX0(), cover.getY0(), cover.getZoom());
    update();
    ASSERT_TRUE(source.delivered);
    EXPECT_EQ(1, service->getLayer()->currentTileCount()) << "the set was made before the tile came";
    // The same view again: the tile that came meanwhile is looked up.
    update();
    EXPECT_EQ(2, service->getLayer()->currentTileCount());
}

TEST_F(TileServiceTest, SwitchedOffTheLayerAndTheMemoryAreEmptied)
{
    store(cover.getX0(), cover.getY0(), cover.getZoom());
    update();
    EXPECT_EQ(1, service->getLayer()->currentTileCount());
    service->setEnabled(false);
    EXPECT_EQ(-1, service->getLayer()->currentTileCount());
    EXPECT_EQ(0, service->getMemoryCache()->tileCount());
    EXPECT_FALSE(service->getHttpSource()->isEnabled());
    service->setEnabled(true);
    update();
    EXPECT_EQ(-1, service->getLayer()->currentTileCount()) << "looked up again: nothing at hand";
}

TEST_F(TileServiceTest, DisabledServiceDoesNotUpdate)
{
    store(cover.getX0(), cover.getY0(), cover.getZoom());
    service->setEnabled(false);
    store(cover.getX0(), cover.getY0(), cover.getZoom());
    update();
    EXPECT_EQ(-1, service->getLayer()->currentTileCount());
    EXPECT_EQ(0, service->getHttpSource()->queuedCount());
}

} // namespace
