// The base of the tiles component's modules: a tile listener with a layer that the component registers on the
// map canvas, switched on and off, trimmed, given the base URLs and told each view.
#pragma once

#include "mtiles/30/TileListener.h"

class MWTComponent;
class String;
class TilesComponent;
class TilesLayer;

class TileModule : public TileListener {
public:
    // owner and parent are not owned.
    TileModule(TilesComponent* owner, MWTComponent* parent) : owner(owner), parent(parent) {}
    virtual ~TileModule() = default;
    TileModule(const TileModule&) = delete;
    TileModule& operator=(const TileModule&) = delete;

    virtual void init() = 0;
    virtual void setEnabled(bool on) = 0;
    virtual bool isEnabled() = 0;
    virtual void trimMemory(double fraction) = 0;
    // A null-terminated list; the module keeps copies.
    virtual void setBaseUrls(String** urls) = 0;
    virtual TilesLayer* getLayer() { return layer; }
    // The view's corners in arc-minutes (any order) and its size in pixels.
    virtual void update(double lonA, double latA, double lonB, double latB, int widthPx, int heightPx) = 0;
    virtual void tick() {}

protected:
    TilesComponent* owner;
    TilesLayer* layer = nullptr;
    MWTComponent* parent;
};
