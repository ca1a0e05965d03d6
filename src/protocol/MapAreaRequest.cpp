// Map areas asked of the service.
#include "protocol/MapAreaRequest.h"

#include "mapengine/VLKPMap.h"

MapAreaRequest::MapAreaRequest(VLKPMap* map)
    : map(map), layerCount(map ? map->layerCount : 0), wanted(new unsigned char[layerCount]()),
      levels(new int[layerCount]()), options(new int[layerCount]()) {}

MapAreaRequest::~MapAreaRequest() {
    delete[] wanted;
    delete[] levels;
    delete[] options;
}
