// The map canvas as far as its views read it: size, focus point, map bounds, largest scale and map entries.
#include "mapengine/MapCanvas.h"

MapCanvas::MapCanvas() = default;

MapCanvas::~MapCanvas() = default;

void MapCanvas::accessMapBounds(bool set, Rectangle* rectangle)
{
    if (!rectangle) return;
    if (set)
        mapBounds.setBounds(*rectangle);
    else
        rectangle->setBounds(mapBounds);
}

MapPainterBase* MapCanvas::getMapEntry(int index)
{
    if (stopped || index < 0 || index >= mapEntries.size()) return nullptr;
    return mapEntries[index];
}
