// The tile module of the tiles component: it wires the memory cache, the optional file cache and the HTTP source
// together, and on every view update looks up the tiles covering the view, fills gaps with coarser tiles at hand
// and hands the set to its tiles layer.
#pragma once

#include <atomic>
#include <cstdint>

#include "mtiles/30/TileModule.h"

class AppContext;
class FileTileSource;
class HttpTileSource;
class MemoryTileCache;
class TileGrid;
class TileMemoryMonitor;
class TileSet;

// Threads: update and the trims run on the component's trigger thread under its update lock; arrivals come on the
// HTTP worker (and, from disk, on the trigger thread) and only set flags and the memory account.
class TileService : public TileModule {
public:
    // How far up the zoom levels a missing tile looks for an ancestor.
    static constexpr int ANCESTOR_LEVELS = 5;
    // Cap on a tile's length by default.
    static constexpr int DEFAULT_MAX_TILE_BYTES = 1 << 20;

    TileService(TilesComponent* owner, MWTComponent* parent);
    ~TileService() override;

    // Layer, memory cache and HTTP source; the file cache when "filecachesize" is above 0.
    void init() override;
    // Off also empties the layer and trims every tile not in use from memory.
    void setEnabled(bool on) override;
    bool isEnabled() override { return enabled.load(); }
    void trimMemory(double fraction) override;
    void setBaseUrls(String** urls) override;
    void update(double lonA, double latA, double lonB, double latB, int widthPx, int heightPx) override;

    void tilesArrived(TileSource* source, Tile** tiles) override;
    // Drops the tile's reference, puts it on the component's memory account and asks for an update.
    bool tileArrived(TileSource* source, Tile* tile) override;
    bool wantsTile(TileKey* key) override { return true; }

    MemoryTileCache* getMemoryCache() const { return memoryCache; }
    HttpTileSource* getHttpSource() const { return httpSource; }
    FileTileSource* getFileSource() const { return fileSource; }
    TileGrid* getGrid() const { return grid; }
    // The application's settings in place of the owner's (tests without a panel).
    void setApplication(AppContext* app) { application = app; }

private:
    int setting(const char16_t* key, int fallback);
    TileMemoryMonitor* monitor();
    // The closest ancestor at hand of each missing tile joins set.
    void addAncestors(TileSet* set);

    FileTileSource* fileSource = nullptr;
    MemoryTileCache* memoryCache = nullptr;
    HttpTileSource* httpSource = nullptr;
    TileGrid* grid;
    std::atomic<bool> refreshNeeded{true};
    std::atomic<bool> enabled{false};
    AppContext* application = nullptr;
    // The last cover: height, count, width, x0, y0, zoom; valid once computed.
    int last[6] = {0, 0, 0, 0, 0, 0};
    bool haveLast = false;
};
