// Test helper: a map painter that asks for every layer of its map, each with the same smallest size and detail.
#pragma once

#include "mapengine/MapEventListener.h"
#include "mapengine/MapTransform.h"
#include "mapengine/VLKPMap.h"

class AllLayersPainter : public MapEventListener {
public:
    AllLayersPainter(int minPixels, int minDetail) : minPixels(minPixels), minDetail(minDetail) {}
    void getVisibleLayers(MapTransform*, unsigned char* flags) override
    {
        for (int i = 0; i < map->layerCount; ++i)
            flags[i] = 1;
    }
    bool getLayerRequest(MapTransform*, unsigned char* flags, int* pixels, int* detail) override
    {
        for (int i = 0; i < map->layerCount; ++i) {
            flags[i] = 1;
            pixels[i] = minPixels;
            detail[i] = minDetail;
        }
        return map->layerCount > 0;
    }
    VLKPMap* map = nullptr;

private:
    const int minPixels;
    const int minDetail;
};
