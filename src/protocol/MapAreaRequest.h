// The area of a map that a view shows and the detail it wants per layer, shared by reference count.
#pragma once

#include "mawt/Rectangle.h"
#include "mbase/RefCounted.h"

class VLKPMap;

class MapAreaRequest : public RefCounted {
public:
    // Per-layer arrays sized by map's layer count (none without a map); one reference, the creator's.
    explicit MapAreaRequest(VLKPMap* map);
    ~MapAreaRequest() override;

    int getLayerCount() const { return layerCount; }

    VLKPMap* map;
    // The visible area of the map, in map units.
    Rectangle rect;
    unsigned char* wanted = nullptr;
    int* levels = nullptr;
    int* options = nullptr;
    int metresPerPixel = -1;
    unsigned char hasScale = 0;

    MapAreaRequest(const MapAreaRequest&) = delete;
    MapAreaRequest& operator=(const MapAreaRequest&) = delete;

private:
    int layerCount = 0;
};
