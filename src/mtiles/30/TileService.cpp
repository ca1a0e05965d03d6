// The tile service: cache wiring, view updates with coarser stand-ins, arrivals.
#include "mtiles/30/TileService.h"

#include "mbase/String.h"
#include "mbase/System.h"
#include "mtiles/30/FileTileSource.h"
#include "mtiles/30/HttpTileSource.h"
#include "mtiles/30/MemoryTileCache.h"
#include "mtiles/30/Tile.h"
#include "mtiles/30/TileGrid.h"
#include "mtiles/30/TileKey.h"
#include "mtiles/30/TileSet.h"
#include "mtiles/30/TilesComponent.h"
#include "mtiles/30/TilesLayer.h"
#include "mwt/AppContext.h"
#include "mwt/MWTComponent.h"

TileService::TileService(TilesComponent* owner, MWTComponent* parent)
    : TileModule(owner, parent), grid(new TileGrid), application(owner ? owner->application : nullptr) {}

TileService::~TileService()
{
    // The sources' workers deliver into the memory cache and this service: they end first.
    delete httpSource;
    delete fileSource;
    delete grid;
    delete layer;
    delete memoryCache;
}

int TileService::setting(const char16_t* key, int fallback)
{
    return application ? application->getIntParameter(String(key), fallback) : fallback;
}

TileMemoryMonitor* TileService::monitor() { return owner ? owner->getMemoryMonitor() : nullptr; }

void TileService::init()
{
    // The memory cache doubles as the mark that init has run: a second call changes nothing, and
    // the other methods test it before they touch the layer or the sources.
    if (memoryCache)
        return;
    layer = new TilesLayer;
    memoryCache = new MemoryTileCache(this);
    httpSource = new HttpTileSource(application ? application->getTrigger() : nullptr);
    httpSource->setTimeouts(setting(u"tileconnecttimeout", HttpTileSource::DEFAULT_CONNECT_TIMEOUT_MS),
                            setting(u"tilereadtimeout", HttpTileSource::DEFAULT_READ_TIMEOUT_MS),
                            setting(u"tileexchangetimeout", HttpTileSource::DEFAULT_EXCHANGE_TIMEOUT_MS));
    httpSource->setMaxTileBytes(setting(u"tilemaxbytes", DEFAULT_MAX_TILE_BYTES));
    if (parent)
        layer->setFont(parent->getSkinFont(String(u"FONT_COPYRIGHT")));
    memoryCache->addSource(httpSource);
    const int fileLimit = setting(u"filecachesize", 0);
    const int memoryLimit = setting(u"memcachesize", 0);
    if (fileLimit > 0) {
        fileSource = new FileTileSource;
        String folder;
        System::getUserDirectory(folder);
        fileSource->init(folder.append(u"TileCache"), fileLimit);
        memoryCache->addSource(fileSource);
        memoryCache->addListener(fileSource);
        memoryCache->setSizeLimit(memoryLimit);
    }
}

void TileService::setEnabled(bool on)
{
    enabled = on;
    if (!memoryCache)
        return;
    // The layer lets go of its set first: the set holds a reference on each of its tiles, and the
    // trim spares tiles in use.
    if (!on) {
        layer->setTiles(nullptr);
        memoryCache->trim(0);
    }
    httpSource->setEnabled(on);
    // Without this an unmoved view would count as already served, and the layer would stay as it
    // is after a switch.
    refreshNeeded = true;
}

void TileService::trimMemory(double fraction)
{
    if (memoryCache)
        memoryCache->trim(fraction);
}

void TileService::setBaseUrls(String** urls)
{
    if (httpSource)
        httpSource->setBaseUrls(urls);
}

void TileService::tilesArrived(TileSource* source, Tile** tiles)
{
    for (; tiles && *tiles; tiles++)
        tileArrived(source, *tiles);
}

bool TileService::tileArrived(TileSource*, Tile* tile)
{
    if (!tile)
        return false;
    // The store that calls holds the tile: the reference handed over is not needed.
    tile->addRef(false);
    if (TileMemoryMonitor* m = monitor())
        tile->setMonitor(m);
    // The flag is set before the component is told. The other way round, an update could run in
    // between, find the same cover and no refresh wanted, and use up the view change without
    // showing this tile.
    refreshNeeded = true;
    if (owner)
        owner->setViewChanged();
    return true;
}

void TileService::update(double lonA, double latA, double lonB, double latB, int widthPx, int heightPx)
{
    if (!enabled || !memoryCache)
        return;
    TilesArea* cover = grid->cover(lonA, latA, lonB, latB, widthPx, heightPx);
    if (!cover)
        return;
    // The order of these six values is that of last, and the lookup below reads them by index: 0
    // height, 2 width, 3 x0, 4 y0, 5 zoom.
    const int now[6] = {cover->getHeight(), cover->getCount(), cover->getWidth(),
                        cover->getX0(),     cover->getY0(),    cover->getZoom()};
    bool same = haveLast;
    for (int i = 0; i < 6 && same; i++)
        same = last[i] == now[i];
    for (int i = 0; i < 6; i++)
        last[i] = now[i];
    haveLast = true;
    // Taken now: a tile that arrives while this update runs asks for the next one.
    const bool refresh = refreshNeeded.exchange(false);
    if (same && !refresh)
        return;
    // The range is half-open and ends one past x0 + width and y0 + height. With x0 = 10 and width
    // = 4 it runs from 10 up to but not including 15, so columns 10 to 14 are looked up, one more
    // than the width.
    TileSet* set = memoryCache->getTilesInArea(nullptr, now[3], now[4], now[3] + now[2] + 1, now[4] + now[0] + 1,
                                                now[5]);
    // Without a set the layer keeps what it shows, and the flag makes the next update look again
    // even if the view stands still.
    if (!set) {
        refreshNeeded = true;
        return;
    }
    addAncestors(set);
    // Read before the set is handed to the layer, and after the ancestors joined: a view filled
    // with coarser tiles alone does not count as empty.
    const bool empty = set->tileCount() == 0;
    layer->setTiles(set);
    if (owner)
        owner->requestRepaint();
    if (empty)
        refreshNeeded = true;
}

void TileService::addAncestors(TileSet* set)
{
    // The keys are copied first: the set grows while they are walked.
    const int missing = set->missingCount();
    // The extra element keeps the array from having length zero when nothing is missing.
    int* keys = new int[missing * 3 + 1];
    for (int i = 0; i < missing; i++) {
        TileKey* key = set->missing()[i];
        keys[3 * i] = key->x;
        keys[3 * i + 1] = key->y;
        keys[3 * i + 2] = key->z;
    }
    for (int i = 0; i < missing; i++) {
        const int x = keys[3 * i], y = keys[3 * i + 1], z = keys[3 * i + 2];
        // Each level up halves the position: for a missing (13, 6, 5) the tries are (6, 3, 4), (3,
        // 1, 3), (1, 0, 2) and so on, until one is found, zoom 0 is passed or the levels run out.
        // Neighbours often share an ancestor, which addTile enters once.
        for (int k = 1; k <= ANCESTOR_LEVELS && z - k >= 0; k++) {
            const int ax = x >> k, ay = y >> k, az = z - k;
            if (Tile* tile = memoryCache->getTile(nullptr, ax, ay, az)) {
                // The set takes its own reference before the one from the lookup is dropped, so
                // the count cannot reach zero in between.
                set->addTile(tile);
                tile->addRef(false);
                break;
            }
            if (!fileSource)
                continue;
            Tile* fromDisk = fileSource->getTile(nullptr, ax, ay, az);
            if (!fromDisk)
                continue;
            // Stored first: a tile the store refuses is gone with the reference it was handed.
            if (memoryCache->tileArrived(fileSource, fromDisk)) {
                // No reference is dropped here, unlike for a tile from memory: the one from the
                // disk lookup went to the store. If the store refuses the tile, the search goes on
                // one level coarser.
                set->addTile(fromDisk);
                break;
            }
        }
    }
    delete[] keys;
}
