// A map's entry on the map canvas: the map, its painter, its data controller, a cursor and per-layer flags.
#include "mapengine/MapPainterBase.h"

#include <cstring>

#include "mapengine/MapObjectClassIds.h"
#include "mapengine/VLKObjectCursor.h"
#include "mapengine/VLKPMap.h"
#include "mbase/Memory.h"

// The map must not be null, since its cursor and layer count are read here. A map with no layers
// still gets one flag byte, so the allocation never has size zero.
MapPainterBase::MapPainterBase(VLKPMap* map, Object* painter, Object* controller)
    : map(map),
      painter(painter),
      controller(controller),
      cursor(map->createCursor()),
      layerFlags(static_cast<unsigned char*>(mbaseMalloc(map->layerCount > 0 ? map->layerCount : 1))),
      layerFlagCount(map->layerCount > 0 ? map->layerCount : 1) {}

MapPainterBase::~MapPainterBase() {
    delete cursor;
    delete controller;
    mbaseFree(layerFlags);
}

bool MapPainterBase::instanceof(int classId) const { return classId == OID_MAPPAINTERBASE; }

void MapPainterBase::fitLayerFlags(int count) {
    if (count <= layerFlagCount)
        return;
    // The old flags are copied before their block is freed. Growing from 4 to 6 layers copies four
    // bytes and zeroes the last two; pointers to the old array become stale.
    unsigned char* grown = static_cast<unsigned char*>(mbaseMalloc(count));
    std::memcpy(grown, layerFlags, static_cast<size_t>(layerFlagCount));
    std::memset(grown + layerFlagCount, 0, static_cast<size_t>(count - layerFlagCount));
    mbaseFree(layerFlags);
    layerFlags = grown;
    layerFlagCount = count;
}
