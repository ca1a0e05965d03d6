// The tile store over one cache folder: tiles handed to it are written to files, lookups read them back.
#pragma once

#include <cstdint>

#include "mtiles/30/TileStore.h"

class FileCache;
class FileCacheDirectory;
class String;

class FileTileSource : public TileStore {
public:
    FileTileSource() = default;
    FileTileSource(const FileTileSource&) = delete;
    FileTileSource& operator=(const FileTileSource&) = delete;

    // Only for a limit above 0: registers the folder (making it), sets its limit and starts measuring it.
    void init(const String& path, int64_t limit);

    void tilesArrived(TileSource* source, Tile** tiles) override;
    // Writes the tile's file and drops the caller's reference; true when the file was written.
    bool tileArrived(TileSource* source, Tile* tile) override;
    // True while the tile has no file.
    bool wantsTile(TileKey* key) override;
    void setSizeLimit(int64_t bytes) override;
    // Starts a trim of the folder when it is over its limit; the fraction is not used.
    void trim(double fraction) override;

    // Tiles read from files are held by nobody else: a set answered without a listener holds them alone, and its
    // caller hands them to a store or deletes them.
    TileSet* getTiles(TileListener* listener, TileKey** keys) override;
    TileSet* getTilesInArea(TileListener* listener, int x0, int y0, int x1, int y1, int z) override;
    Tile* getTile(TileListener* listener, int x, int y, int z) override;
    bool isAvailable() override { return false; }
    void addSource(TileSource* source) override {}
    void addListener(TileListener* listener) override {}
    // The folder's file count.
    int tileCount() override;

    FileCacheDirectory* getDirectory() const { return directory; }

private:
    // A read tile handed to the listener (null answer) or answered with one reference.
    Tile* deliver(TileListener* listener, Tile* tile);

    FileCache* cache = nullptr;
    FileCacheDirectory* directory = nullptr;
};
