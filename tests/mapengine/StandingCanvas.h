// A map canvas whose thread never starts, standing for a screen over one map entry: for views measured without
// drawing, in the view tests and the view benchmark.
#pragma once

#include "mapengine/MapCanvas.h"
#include "mapengine/MapPainterBase.h"
#include "mawt/Rectangle.h"

namespace maptest {

// Sizes canvas to w x h with the focus in the middle, bounds it by the raster and makes entry its one map.
inline void standCanvas(MapCanvas& canvas, MapPainterBase* entry, int w, int h, int rasterWidth, int rasterHeight)
{
    canvas.width = w;
    canvas.height = h;
    canvas.focusX = w / 2;
    canvas.focusY = h / 2;
    Rectangle bounds(0, 0, rasterWidth, rasterHeight);
    canvas.accessMapBounds(true, &bounds);
    canvas.mapEntries.resize(1, entry);
    canvas.stopped = false;
}

// Lets go of the entry before the canvas ends: the canvas outlives the map and must not detach from it.
inline void releaseCanvas(MapCanvas& canvas)
{
    canvas.stopped = true;
    canvas.mapEntries.clear();
}

} // namespace maptest
