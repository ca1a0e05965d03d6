// The part of a map a map-area request asks for: rectangle, scale and what is wanted of each layer.
#pragma once

#include "mbase/RefCounted.h"

class VLKPMap;

// Shared by the request message and the data controller that filled it.
class MapAreaRequest : public RefCounted {
public:
    // Per-layer arrays of the map's layer count (none without a map); all wanted flags clear.
    explicit MapAreaRequest(VLKPMap* map);
    ~MapAreaRequest() override;

    VLKPMap* map;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int layerCount;
    unsigned char* wanted;
    int* levels;
    int* options;
    int metresPerPixel = -1;
    bool hasScale = false;

    MapAreaRequest(const MapAreaRequest&) = delete;
    MapAreaRequest& operator=(const MapAreaRequest&) = delete;
};
