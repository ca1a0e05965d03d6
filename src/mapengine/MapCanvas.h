// The map canvas as far as its views read it: size, focus point, map bounds, largest scale and map entries.
#pragma once

#include "mawt/Rectangle.h"
#include "mbase/Mutex.h"
#include "pelox/stdvector"

class MapPainterBase;

class MapCanvas {
public:
    MapCanvas();
    virtual ~MapCanvas();

    // Reads mapBounds into rectangle, or sets it from rectangle when set is true (nothing for a null rectangle).
    // Without the lock: the views read it as it stands.
    void accessMapBounds(bool set, Rectangle* rectangle);
    // The entry, or null when the canvas is stopped or index is out of range.
    MapPainterBase* getMapEntry(int index);

    Mutex lock;
    int width = 5;
    int height = 5;
    int focusX = 0;
    int focusY = 0;
    // Screen pixels per map unit at the largest zoom that the views allow.
    double maxScale = 300.0;
    // Its four fields are the minimum x, minimum y, maximum x and maximum y in map units.
    Rectangle mapBounds;
    // Not owned: their creator deletes them.
    StdVector<MapPainterBase*> mapEntries;
    bool stopped = true;

    MapCanvas(const MapCanvas&) = delete;
    MapCanvas& operator=(const MapCanvas&) = delete;
};
