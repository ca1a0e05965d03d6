// A map's entry on the map canvas: the map, its painter, its data controller, a cursor and per-layer flags.
#pragma once

#include "mbase/Object.h"

class VLKObjectCursor;
class VLKPMap;

class MapPainterBase {
public:
    // Keeps the three (owns controller), creates the cursor and one flag byte per layer of map (left as they come).
    MapPainterBase(VLKPMap* map, Object* painter, Object* controller);
    // Deletes cursor and controller and frees the flags.
    virtual ~MapPainterBase();
    virtual bool instanceof(int classId) const;

    VLKPMap* map;
    // The painter that draws the map; not owned.
    Object* painter;
    // Receives the canvas's view events; owned.
    Object* controller;
    VLKObjectCursor* cursor;
    unsigned char* layerFlags;
    // The flags layerFlags has room for.
    int layerFlagCount;

    // Gives layerFlags room for count layers at least (a map read again may have gained layers); new flags are 0.
    void fitLayerFlags(int count);

    MapPainterBase(const MapPainterBase&) = delete;
    MapPainterBase& operator=(const MapPainterBase&) = delete;
};
