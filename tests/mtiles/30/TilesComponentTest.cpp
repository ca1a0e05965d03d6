// test-labels: threads
// The tiles component in a map panel: its settings' defaults, the refused start without a host, the three tiling
// modes switched by a stand-in of the application's command dispatcher, the firings of its trigger on the test
// clock, the image provider asked once through the scripted map service and the tile server reached through the
// URLs built from its answer, and a shutdown in the middle of a download.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mapengine/MapCanvas.h"
#include "mbase/GlobalContext.h"
#include "mbase/Hashtable.h"
#include "mbase/SystemContext.h"
#include "mbase/System.h"
#include "mtiles/30/HttpTileSource.h"
#include "mtiles/30/MemoryTileCache.h"
#include "mtiles/30/Tile.h"
#include "mtiles/30/TileKey.h"
#include "mtiles/30/TileMemoryMonitor.h"
#include "mtiles/30/TileService.h"
#include "mtiles/30/TilesComponent.h"
#include "mtiles/30/TilesLayer.h"
#include "mutil/Trigger.h"
#include "pelox/StatusPainter.h"
#include "platform/os/Clock.h"
#include "support/MapletPanelFixture.h"
#include "support/TileServerPeer.h"
#include "support/Within.h"

namespace {

// The panel's widgets: the status column and the tiles component.
const char* WIDGETS = "C_STATUS=test.widgets,StatusPainter,#none,0,0,1\nR_STATUS=8,8,100,20\n"
                      "C_TILES=test.widgets,TilesComponent,#none,0,0,1\nR_TILES=0,0,1,1\n"
                      "PRESHOW=TPIO,STATUS,TILES\n";

// Makes the tile widgets by the names the test skin gives them.
class TileWidgets : public ClassFactory {
public:
    Object* createInstance(const String& className) override
    {
        if (className.equals(u"test.widgets.TilesComponent"))
            return new TilesComponent;
        if (className.equals(u"test.widgets.StatusPainter"))
            return new StatusPainter;
        return nullptr;
    }
};

// Stands in for the application's main panel and its command dispatcher: the tiling commands switch the tiling
// mode, and the map painter's tiles-only flag follows the mode.
class TilingPanel {
public:
    explicit TilingPanel(TilesComponent* tiles) : tiles(tiles) {}
    void dispatch(const std::string& command)
    {
        const int mode = command == "TILES_ONLY" ? TilesComponent::MODE_TILES_ONLY
                         : command == "TILES_UNDER" ? TilesComponent::MODE_UNDER
                                                    : TilesComponent::MODE_OFF;
        const int before = tiles->getTilingMode();
        tiles->setTilingMode(mode);
        if (tiles->getTilingMode() != before)
            tilesOnlyPainting = tiles->getTilingMode() == TilesComponent::MODE_TILES_ONLY;
    }
    TilesComponent* tiles;
    bool tilesOnlyPainting = false;
};

int refusedPort()
{
    const std::string url = TileServerPeer::refusedBaseUrl();
    const size_t colon = url.find(':', 7);
    return std::atoi(url.c_str() + colon + 1);
}

} // namespace

class TilesComponentTest : public MapletPanelFixture {
protected:
    void SetUp() override
    {
        MapletPanelFixture::SetUp();
        extendSkin(WIDGETS);
        openApp();
        app->registerFactory(&widgets, true);
    }
    void TearDown() override
    {
        closePanel();
        if (app)
            app->registerFactory(&widgets, false);
        MapletPanelFixture::TearDown();
        plat::TestClock::clear();
    }
    void parameter(const char16_t* key, const std::string& value)
    {
        setParameter(key, String(std::u16string(value.begin(), value.end()).c_str()).c_str());
    }
    // The tile hosts point at the tile server on loopback, then the panel opens.
    void openWithServer()
    {
        parameter(u"tileport", std::to_string(tileServer.port()));
        parameter(u"tilesecondport", std::to_string(refusedPort()));
        openPanel();
    }
    TilesComponent* tiles() { return dynamic_cast<TilesComponent*>(mapPanel->findChild(String(u"TILES"))); }
    TileService* tileService() { return dynamic_cast<TileService*>(tiles()->moduleAt(0)); }
    TilesLayer* layer() { return tileService()->getLayer(); }
    void startTiles(const char16_t* host = u"127.0.0.1")
    {
        tiles()->setSessionData(String(u"MID1"), String(u"SID1"), String(host), String(u"24"));
        tiles()->initTileService();
    }
    // Entries of object on the canvas: at a level, and in the top list.
    int entriesAt(CanvasObject* object, int level)
    {
        MapCanvas* c = canvas();
        c->lock.lock();
        int n = 0;
        if (level == 0) {
            for (int i = 0; i < c->topObjects.size(); i++)
                n += c->topObjects[i] == object;
        } else {
            for (int i = 0; i < c->levelObjects.size(); i++)
                n += c->levelObjects[i].object == object && c->levelObjects[i].level == level;
        }
        c->lock.unlock();
        return n;
    }
    // The component's firings come only from the test from now on, on the test clock.
    void fireByHand()
    {
        plat::TestClock::set(5000000, 5000000);
        if (Trigger* t = tiles()->getTrigger())
            t->registerClient(tiles(), false);
    }
    void fireAt(int64_t tick)
    {
        plat::TestClock::set(tick, tick);
        tiles()->onTrigger();
    }
    // The provider's answer: the tile server's path, language and map code.
    void scriptProvider(const char16_t* path = u"tiles")
    {
        service.onCall("PeloxTileService", "getImageProvider", [path](const mapservice::GenericCall&) {
            mapservice::Reply reply;
            reply.response = answerrecords::record(u"response", {answerrecords::stringField(u"path", path),
                                                                 answerrecords::stringField(u"language", u"en"),
                                                                 answerrecords::stringField(u"mapcode", u"city")});
            return reply;
        });
    }
    static int threadCount()
    {
        GlobalContext* g = GlobalContext::getInstance();
        g->globalLock.lock();
        const int n = System::getSystemContext()->threadTable->size();
        g->globalLock.unlock();
        return n;
    }

    TileWidgets widgets;
    TileServerPeer tileServer;
};

TEST_F(TilesComponentTest, SettingsDefaultToTheAgentCustomerSessionAndNoMemory)
{
    openPanel();
    TilesComponent* t = tiles();
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(u"24", std::u16string(t->getAgent().c_str()));
    EXPECT_EQ(u"PELOXDEV", std::u16string(t->getMid().c_str()));
    EXPECT_EQ(u"sessionid", std::u16string(t->getSid().c_str()));
    EXPECT_EQ(0, t->getMemoryMonitor()->getLimit());
    EXPECT_EQ(0, t->getHosts().primary.length()) << "no built-in tile host";
    EXPECT_EQ(80, t->getHosts().port);
    EXPECT_EQ(8080, t->getHosts().secondPort);
    EXPECT_EQ(TilesComponent::MODE_OFF, t->getTilingMode());
    EXPECT_TRUE(t->isVectorMapShown());
}

TEST_F(TilesComponentTest, EmptyHostIsLoggedAndNoTileServiceIsMade)
{
    openPanel();
    startTiles(u"");
    EXPECT_NE(std::string::npos, logText().find("Host is not set at TilesComponent. Abort initTileService()"));
    EXPECT_EQ(std::string::npos, logText().find("MID is not set"));
    EXPECT_EQ(0, tiles()->moduleCount());
    tiles()->setTilingMode(TilesComponent::MODE_UNDER);
}

TEST_F(TilesComponentTest, ModesRegisterTheLayerOnceAtTheLevelTheyChoose)
{
    openPanel();
    startTiles();
    TilingPanel shell(tiles());
    shell.dispatch("TILES_UNDER");
    shell.dispatch("TILES_UNDER");
    EXPECT_EQ(TilesComponent::MODE_UNDER, tiles()->getTilingMode());
    EXPECT_EQ(6, layer()->getLevel());
    EXPECT_EQ(1, entriesAt(layer(), 0));
    EXPECT_EQ(1, entriesAt(layer(), 6));
    EXPECT_EQ(1, entriesAt(layer(), 30));
    EXPECT_TRUE(tileService()->isEnabled());
    EXPECT_NE(nullptr, tiles()->getTrigger());
    shell.dispatch("TILES_ONLY");
    EXPECT_EQ(30, layer()->getLevel());
    EXPECT_EQ(1, entriesAt(layer(), 6));
    EXPECT_EQ(1, entriesAt(layer(), 30));
    EXPECT_FALSE(tiles()->isVectorMapShown());
    EXPECT_TRUE(shell.tilesOnlyPainting);
    shell.dispatch("TILES_OFF");
    EXPECT_EQ(TilesComponent::MODE_OFF, tiles()->getTilingMode());
    EXPECT_FALSE(tileService()->isEnabled());
    EXPECT_FALSE(shell.tilesOnlyPainting);
    EXPECT_NE(nullptr, tiles()->getTrigger()) << "the trigger keeps running";
}

TEST_F(TilesComponentTest, LayerShownAgainKeepsTheLevelOverTheMap)
{
    openPanel();
    startTiles();
    tiles()->setTilingMode(TilesComponent::MODE_TILES_ONLY);
    panel->lock();
    tiles()->setVisible(false);
    panel->unlock();
    EXPECT_EQ(0, entriesAt(layer(), 30));
    panel->lock();
    tiles()->setVisible(true);
    panel->unlock();
    EXPECT_EQ(1, entriesAt(layer(), 30)) << "tiles-only painting survives hiding and showing";
    EXPECT_EQ(30, layer()->getLevel());
}

TEST_F(TilesComponentTest, RepaintsMoreThanASecondApartUpdatesTwoSecondsApart)
{
    openPanel();
    startTiles();
    tiles()->setTilingMode(TilesComponent::MODE_UNDER);
    fireByHand();
    const int64_t t0 = 5000000;
    tiles()->requestRepaint();
    fireAt(t0);
    EXPECT_FALSE(tiles()->isRepaintRequested());
    EXPECT_FALSE(tiles()->isViewChanged()) << "the first firing follows the view";
    tiles()->requestRepaint();
    tiles()->setViewChanged();
    fireAt(t0 + 1000);
    EXPECT_TRUE(tiles()->isRepaintRequested()) << "1000 ms is not more than 1000 ms";
    EXPECT_TRUE(tiles()->isViewChanged());
    fireAt(t0 + 1001);
    EXPECT_FALSE(tiles()->isRepaintRequested());
    fireAt(t0 + 1999);
    EXPECT_TRUE(tiles()->isViewChanged());
    fireAt(t0 + 2000);
    EXPECT_FALSE(tiles()->isViewChanged());
}

TEST_F(TilesComponentTest, OffAndOnAgainUpdatesAtTheNextFiring)
{
    openPanel();
    startTiles();
    tiles()->setTilingMode(TilesComponent::MODE_UNDER);
    fireByHand();
    fireAt(5000000);
    tiles()->setTilingMode(TilesComponent::MODE_OFF);
    tiles()->setTilingMode(TilesComponent::MODE_UNDER);
    EXPECT_TRUE(tiles()->isViewChanged());
    fireAt(5000001);
    EXPECT_FALSE(tiles()->isViewChanged());
}

TEST_F(TilesComponentTest, MemoryOverItsLimitIsTrimmedAtTheNextFiring)
{
    openPanel();
    startTiles();
    tiles()->setTilingMode(TilesComponent::MODE_UNDER);
    fireByHand();
    // Three tiles of 1.2 MB: within the memory cache's 4 MiB, above 0.7 of it. The account's limit is 0, so the
    // first tile already raises the flag.
    const std::vector<uint8_t> bytes(1200000, 7);
    for (int i = 0; i < 3; i++) {
        Tile* tile = new Tile(new TileKey(i, 4, 5));
        tile->appendData(bytes.data(), static_cast<int>(bytes.size()));
        tile->setLastUse(100 + i);
        tile->addRef(true);
        ASSERT_TRUE(tileService()->getMemoryCache()->tileArrived(nullptr, tile));
    }
    EXPECT_TRUE(tiles()->getMemoryMonitor()->isOverLimit());
    fireAt(5000000);
    EXPECT_EQ(2, tileService()->getMemoryCache()->tileCount()) << "the least recently used tile went";
    EXPECT_EQ(nullptr, tileService()->getMemoryCache()->getStore()->getTile(nullptr, 0, 4, 5));
}

TEST_F(TilesComponentTest, ImageProviderIsAskedOnceAndItsAnswerReachesTheTileServer)
{
    openWithServer();
    startTiles();
    scriptProvider();
    showBlankMap();
    ASSERT_TRUE(within5s([&] { return tiles()->isProviderAnswered(); }));
    EXPECT_TRUE(tileService()->getHttpSource()->isAvailable());
    std::vector<mapservice::GenericCall> asked;
    for (const mapservice::GenericCall& c : service.calls())
        if (c.method == "getImageProvider")
            asked.push_back(c);
    ASSERT_EQ(1u, asked.size());
    const mapservice::GenericCall& call = asked[0];
    EXPECT_EQ("24", call.name);
    ASSERT_EQ(6u, call.fields.size());
    const char* names[] = {"CustomerID", "ClientID", "RequestID", "AuthenticationKey", "service", "method"};
    const char* values[] = {"MID1", "SID1", "0", "", "PeloxTileService", "getImageProvider"};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(names[i], call.fields[i].name);
        EXPECT_EQ(values[i], call.fields[i].text);
    }
    tiles()->setTilingMode(TilesComponent::MODE_UNDER);
    tiles()->updateTiles(true);
    ASSERT_TRUE(within5s([&] { return !tileServer.requests().empty(); }));
    const TileServerPeer::Request first = tileServer.requests().front();
    EXPECT_EQ("/tiles", first.path);
    EXPECT_NE(std::string::npos, first.target.find("?m=city&s=SID1&l=en"));
    // More views and draws ask nothing more.
    canvas()->repaint(nullptr);
    settleCanvas();
    int providerCalls = 0;
    for (const mapservice::GenericCall& c : service.calls())
        providerCalls += c.method == "getImageProvider";
    EXPECT_EQ(1, providerCalls);
}

TEST_F(TilesComponentTest, ServerPathOutsideUrlPathCharactersIsRefused)
{
    openWithServer();
    startTiles();
    scriptProvider(u"tiles?x=1#y");
    showBlankMap();
    ASSERT_TRUE(within5s([&] { return tiles()->isProviderAnswered(); }));
    EXPECT_FALSE(tileService()->getHttpSource()->isAvailable());
    EXPECT_NE(std::string::npos, logText().find("TilesComponent: refused the tile server path"));
}

TEST_F(TilesComponentTest, DestroyedMidDownloadEndsTheWorkerAndTheFileCacheThreads)
{
    parameter(u"filecachesize", "1000000");
    openWithServer();
    startTiles();
    ASSERT_NE(nullptr, tileService()->getFileSource());
    scriptProvider();
    tileServer.setStall("/tiles", true);
    showBlankMap();
    ASSERT_TRUE(within5s([&] { return tiles()->isProviderAnswered(); }));
    const int before = threadCount();
    tiles()->setTilingMode(TilesComponent::MODE_UNDER);
    tiles()->updateTiles(true);
    ASSERT_TRUE(within5s([&] { return tileServer.stalling(); }));
    EXPECT_GT(threadCount(), before) << "the worker and the component's trigger run";
    closePanel();
    EXPECT_TRUE(within5s([&] { return threadCount() <= before; }));
}
