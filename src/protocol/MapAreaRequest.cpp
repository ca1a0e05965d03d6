// The area of a map that a view shows and the detail it wants per layer, shared by reference count.
#include "protocol/MapAreaRequest.h"

#include "mapengine/VLKPMap.h"

MapAreaRequest::MapAreaRequest(VLKPMap* map) : map(map) {
    if (!map || map->layerCount <= 0)
        return;
    layerCount = map->layerCount;
    wanted = new unsigned char[layerCount]();
    levels = new int[layerCount]();
    options = new int[layerCount]();
}

MapAreaRequest::~MapAreaRequest() {
    delete[] wanted;
    delete[] levels;
    delete[] options;
}
