// test-labels: threads
// The tiles component in a map panel: its settings' defaults, the refused start without a host, the three tiling
// modes switched by a stand-in of the application's command dispatcher, the firings of its trigger on the test
// clock, the image provider asked once through the scripted map service and the tile server reached through the
// URLs built from its answer, and a shutdown in the middle of a download.
#include <gtest/gtest.h>

#include <cstring>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TilesPanelFixture.h"
#include "mapengine/MapView.h"
#include "maplet/SessionHolder.h"
#include "mbase/Thread.h"
#include "mtiles/30/HttpTileSource.h"
#include "mtiles/30/MemoryTileCache.h"
#include "mtiles/30/Tile.h"
#include "mtiles/30/TileKey.h"
#include "mtiles/30/TileMemoryMonitor.h"
#include "mutil/Request.h"
#include "protocol/MGenericDescriptor.h"
#include "protocol/MSession.h"
#include "protocol/VLKNamedRecord.h"
#include "support/BlockedThread.h"

class TilesComponentTest : public TilesPanelFixture {
protected:
    // Sends the service's "ping" on the panel's session (its lock held) and answers the request; answers come in
    // order, so once it is processed every earlier call has been answered.
    Request* sendPing()
    {
        MGenericDescriptor* fields = new MGenericDescriptor();
        for (const char16_t* name :
             {u"CustomerID", u"ClientID", u"RequestID", u"AuthenticationKey", u"service", u"method"})
            fields->addField(name, MGenericDescriptor::STRING, nullptr);
        VLKNamedRecord* ping = new VLKNamedRecord(String(u"24"), fields, true);
        ping->setSTRING(4, String(u"PeloxTileService"));
        ping->setSTRING(5, String(u"ping"));
        Request* later = new Request();
        SessionHolder* holder = mapPanel->sessionHolder;
        holder->lock.lock();
        MCLIENT::MSession* client = holder->getClient();
        if (client)
            client->sendGenericRequest(ping, later, true);
        holder->lock.unlock();
        EXPECT_NE(nullptr, client);
        return later;
    }
    void scriptPing()
    {
        service.onCall("PeloxTileService", "ping", [](const mapservice::GenericCall&) {
            mapservice::Reply reply;
            reply.response = answerrecords::record(u"response", {});
            return reply;
        });
    }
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

TEST_F(TilesComponentTest, FileCacheOnlyWithASizeAndMemoryLimitOnlyWithIt)
{
    struct Row {
        const char* name;
        const char* fileSize;
        const char* memorySize;
        bool fileCache;
        int64_t memoryLimit;
    };
    const Row rows[] = {
        {"no file cache: the memory limit stays", "0", "600000", false, 4194304},
        {"no digits: the default, no file cache", "lots", "600000", false, 4194304},
        {"file cache: the memory limit is set", "1000000", "600000", true, 600000},
        {"file cache: a memory limit too small is refused", "1000000", "512000", true, 4194304},
        // Number settings are read the one way: blanks, a sign, the leading digits.
        {"blanks and a unit after the digits", " 2000000kB", " 600000 bytes", true, 600000},
        {"a sign", "+1000000", "+600000", true, 600000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        closePanel();
        parameter(u"filecachesize", row.fileSize);
        parameter(u"memcachesize", row.memorySize);
        openPanel();
        startTiles();
        ASSERT_EQ(1, tiles()->moduleCount());
        EXPECT_EQ(row.fileCache, tileService()->getFileSource() != nullptr);
        EXPECT_EQ(row.memoryLimit, tileService()->getMemoryCache()->getStore()->getSizeLimit());
        bool folder = false;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root.path()))
            folder = folder || entry.path().filename() == "TileCache";
        EXPECT_EQ(row.fileCache, folder);
    }
}

// A number setting without digits keeps its default, and the log says which setting and what it kept.
TEST_F(TilesComponentTest, AnUnreadableNumberSettingIsLoggedWithTheDefaultItKeeps)
{
    parameter(u"tileport", "eighty");
    parameter(u"memcachesize", "  ");
    openPanel();
    EXPECT_EQ(80, tiles()->getHosts().port);
    EXPECT_EQ(0, tiles()->getMemoryMonitor()->getLimit());
    EXPECT_NE(std::string::npos, logText().find("Setting tileport: cannot read \"eighty\", keeping 80"));
    EXPECT_NE(std::string::npos, logText().find("Setting memcachesize: cannot read \"  \", keeping 0"));
}

TEST_F(TilesComponentTest, ModesRegisterTheLayerOnceAtTheLevelTheyChoose)
{
    openPanel();
    startTiles();
    tilespanel::TilingPanel shell(tiles());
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
    std::vector<uint8_t> bytes(1200000, 7);
    std::memcpy(bytes.data(), "GIF89a", 6);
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
    // The answer is taken before its addresses reach the modules.
    ASSERT_TRUE(within5s([&] { return tiles()->isProviderAnswered(); }));
    EXPECT_TRUE(within5s([&] { return tileService()->getHttpSource()->isAvailable(); }));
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

TEST_F(TilesComponentTest, AProviderCallEndedByAnErrorIsAskedAgain)
{
    openWithServer();
    startTiles();
    scriptProvider(u"tiles", 1);
    showBlankMap();
    ASSERT_TRUE(within5s([&] {
        return logText().find("Vorlink: error message received: 100") != std::string::npos;
    }));
    // The next notifications of the canvas ask again, and that answer gives the tile server's address.
    EXPECT_TRUE(within5s([&] {
        canvas()->repaint(nullptr);
        settleCanvas();
        return tiles()->isProviderAnswered();
    }));
    int providerCalls = 0;
    for (const mapservice::GenericCall& c : service.calls())
        providerCalls += c.method == "getImageProvider";
    EXPECT_EQ(2, providerCalls);
}

TEST_F(TilesComponentTest, ProviderAnswerBeforeTheTileServiceIsKeptForIt)
{
    openWithServer();
    scriptProvider();
    showBlankMap();
    ASSERT_TRUE(within5s([&] { return tiles()->isProviderAnswered(); }));
    ASSERT_EQ(0, tiles()->moduleCount());
    startTiles();
    EXPECT_TRUE(within5s([&] { return tileService()->getHttpSource()->isAvailable(); }));
}

TEST_F(TilesComponentTest, ServerPathOutsideUrlPathCharactersIsRefused)
{
    openWithServer();
    startTiles();
    scriptProvider(u"tiles?x=1#y");
    showBlankMap();
    ASSERT_TRUE(within5s([&] {
        return logText().find("TilesComponent: refused the tile server path") != std::string::npos;
    }));
    EXPECT_TRUE(tiles()->isProviderAnswered());
    EXPECT_FALSE(tileService()->getHttpSource()->isAvailable());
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

// An image provider answer that is a record without fields is no answer: the component waits for another, and the
// record it did not take is freed all the same.
TEST_F(TilesComponentTest, AProviderAnswerWithoutFieldsIsFreed)
{
    openWithServer();
    startTiles();
    service.onCall("PeloxTileService", "getImageProvider", [](const mapservice::GenericCall&) {
        mapservice::Reply reply;
        reply.emptyEnvelope = true;
        return reply;
    });
    scriptPing();
    showBlankMap();
    ASSERT_TRUE(within5s([&] {
        for (const mapservice::GenericCall& c : service.calls())
            if (c.method == "getImageProvider")
                return true;
        return false;
    }));
    // Answers come in order: once a later call is answered, the provider's answer has been delivered.
    Request* later = sendPing();
    const bool answered = later->waitProcessed(5000);
    MCLIENT::MSession::freeLeftRecord(later);
    later->release();
    ASSERT_TRUE(answered);
    EXPECT_FALSE(tiles()->isProviderAnswered());
    // The session ends the provider call, which still waits for its answer, as the panel closes.
}

// The component goes (its panel closes) while the session stays and answers the image provider call: the component
// has stopped listening to the call and waits for the session holder's lock when the answer comes, so it no longer
// takes it. The answer record is freed all the same (the leak check sees it otherwise).
TEST_F(TilesComponentTest, AProviderAnswerThatComesWhileTheComponentGoesIsFreed)
{
    openWithServer();
    startTiles();
    // The provider is answered only once the test lets it go (or after 5 s at the latest).
    struct Gate {
        std::mutex lock;
        std::condition_variable opened;
        bool open = false;
    };
    // Shared with the script, which the service may still run after the test body.
    auto gate = std::make_shared<Gate>();
    auto asked = std::make_shared<std::atomic<bool>>(false);
    service.onCall("PeloxTileService", "getImageProvider", [gate, asked](const mapservice::GenericCall&) {
        *asked = true;
        std::unique_lock<std::mutex> held(gate->lock);
        gate->opened.wait_for(held, std::chrono::seconds(5), [&] { return gate->open; });
        mapservice::Reply reply;
        reply.response = answerrecords::record(u"response", {answerrecords::stringField(u"path", u"tiles"),
                                                             answerrecords::stringField(u"language", u"en"),
                                                             answerrecords::stringField(u"mapcode", u"city")});
        return reply;
    });
    scriptPing();
    showBlankMap();
    ASSERT_TRUE(within5s([&] { return asked->load(); }));
    Request* later = sendPing();
    SessionHolder* holder = mapPanel->sessionHolder;
    holder->lock.lock();
    std::atomic<uint32_t> tid{0};
    std::thread remover([&] {
        tid = Thread::currentThreadID();
        panel->lock();
        mapPanel->deleteChild(tiles());
        panel->unlock();
    });
    const bool waiting = within5s([&] { return tid.load() != 0 && blockedOnALock(tid.load()); });
    {
        std::lock_guard<std::mutex> held(gate->lock);
        gate->open = true;
    }
    gate->opened.notify_all();
    const bool answered = later->waitProcessed(5000);
    holder->lock.unlock();
    remover.join();
    MCLIENT::MSession::freeLeftRecord(later);
    later->release();
    EXPECT_TRUE(waiting);
    EXPECT_TRUE(answered);
    EXPECT_EQ(nullptr, tiles());
}

// Mended: a view at the map's far edge, with map bounds that reach the end of the int range, sees one unit past
// them, so the far edge of its visible rectangle lay past what an int holds (the sanitizer build halts on it).
TEST_F(TilesComponentTest, AViewAtTheFarEdgeOfTheIntRangeUpdatesTheTiles)
{
    struct Row {
        const char* name;
        int centreX, centreY;
    };
    const int middle = INT32_MAX / 2;
    const Row rows[] = {{"east edge", INT32_MAX, middle}, {"south edge", middle, INT32_MAX}};
    openWithServer();
    startTiles();
    showBlankMap();
    tiles()->setTilingMode(TilesComponent::MODE_UNDER);
    Rectangle bounds(0, 0, INT32_MAX, INT32_MAX);
    canvas()->accessMapBounds(true, &bounds);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MapView* view = new MapView(canvas());
        view->zoomToSize(1000, 1000);
        view->setCenter(row.centreX, row.centreY);
        const Rectangle visible = *view->getVisibleRect();
        ASSERT_GT(std::max(static_cast<int64_t>(visible.x) + visible.width,
                           static_cast<int64_t>(visible.y) + visible.height),
                  INT32_MAX);
        showView(view);
        tiles()->updateTiles(true);
        EXPECT_FALSE(tiles()->isViewChanged());
    }
}
