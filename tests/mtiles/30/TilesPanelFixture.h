// Test fixture of the tile tests in a map panel: the status column and the tiles component made by the panel's
// skin, the tile hosts pointed at a tile server on loopback, the image provider scripted in the map service, and a
// stand-in for the application's command dispatcher that switches the tiling mode.
#pragma once

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "mapengine/MapCanvas.h"
#include "mbase/GlobalContext.h"
#include "mbase/Hashtable.h"
#include "mbase/System.h"
#include "mbase/SystemContext.h"
#include "mtiles/30/TileService.h"
#include "mtiles/30/TilesComponent.h"
#include "mtiles/30/TilesLayer.h"
#include "mutil/Trigger.h"
#include "pelox/StatusPainter.h"
#include "platform/os/Clock.h"
#include "support/MapletPanelFixture.h"
#include "support/TileServerPeer.h"
#include "support/Within.h"

namespace tilespanel {

// The panel's widgets: the status column and the tiles component.
inline const char* const WIDGETS = "C_STATUS=test.widgets,StatusPainter,#none,0,0,1\nR_STATUS=8,8,100,20\n"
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

inline int refusedPort()
{
    const std::string url = TileServerPeer::refusedBaseUrl();
    const size_t colon = url.find(':', 7);
    return std::atoi(url.c_str() + colon + 1);
}

} // namespace tilespanel

class TilesPanelFixture : public MapletPanelFixture {
protected:
    void SetUp() override
    {
        MapletPanelFixture::SetUp();
        extendSkin(tilespanel::WIDGETS);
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
        parameter(u"tilesecondport", std::to_string(tilespanel::refusedPort()));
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
        for (const auto& e : c->objects.entries())
            n += e.object == object && e.level == level;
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
    // The provider's answer: the tile server's path, language and map code; the first failures calls end with the
    // service's error status instead.
    void scriptProvider(const char16_t* path = u"tiles", int failures = 0)
    {
        auto left = std::make_shared<std::atomic<int>>(failures);
        service.onCall("PeloxTileService", "getImageProvider", [path, left](const mapservice::GenericCall&) {
            mapservice::Reply reply;
            if (left->fetch_sub(1) > 0) {
                reply.kind = mapservice::Reply::STATUS;
                reply.code = 100;
                return reply;
            }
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

    tilespanel::TileWidgets widgets;
    TileServerPeer tileServer;
};
