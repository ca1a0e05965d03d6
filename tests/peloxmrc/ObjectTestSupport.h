// Shared set-up of the map-object tests: a component that records the icons asked of it, an open map near 50
// degrees north, a view of fixed resolution and pixel length, and a runtime with the log kept in memory.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mapengine/MapTransform.h"
#include "mapengine/VLKPMap.h"
#include "mbase/String.h"
#include "peloxmrc/IconStyle.h"
#include "peloxmrc/MRCLocation.h"
#include "peloxmrc/MRCObjectOwner.h"
#include "support/DeclarationRecord.h"
#include "support/LoggedRuntimeTest.h"

namespace mrctest {

inline std::string utf8(const String& s)
{
    std::string out;
    for (int i = 0; i < s.length(); i++)
        out += char(s.charAt(i));
    return out;
}

// One icon load the component was asked for.
struct IconAsk {
    int symbolId;
    std::string url;
    double scale;
    int transparency;
    int minSize;
};

// Answers icon loads with success (or not) and marks the icon with the symbol and a serial number in its
// anchor, so a test can tell a cached icon from a new load.
class RecordingOwner : public MRCObjectOwner {
public:
    bool loadIcon(IconStyle* icon, const MCHAR* symbolStem, const MCHAR* hotSpotStem, int symbolId,
                  const String& logoUrl, double scale, int transparency, int minSize) override
    {
        asks.push_back(IconAsk{symbolId, utf8(logoUrl), scale, transparency, minSize});
        icon->reset();
        icon->transparency = transparency;
        if (!loads)
            return false;
        icon->symbolId = symbolId;
        icon->anchor.x = int(asks.size());
        return true;
    }
    int getZoomLevel() override { return zoomLevel; }
    double getLineWidthFactor() override { return lineWidthFactor; }
    MRCLocation* findMapObject(const String& id) override
    {
        auto it = objects.find(utf8(id));
        return it == objects.end() ? nullptr : it->second;
    }
    Object* findHandler(const String& name) override
    {
        auto it = handlers.find(utf8(name));
        return it == handlers.end() ? nullptr : it->second;
    }
    Trigger* getTrigger() override { return trigger; }
    void repaintAll() override { repaints++; }

    bool loads = true;
    std::vector<IconAsk> asks;
    int zoomLevel = 0;
    double lineWidthFactor = 1.0;
    std::map<std::string, MRCLocation*> objects;
    std::map<std::string, Object*> handlers;
    Trigger* trigger = nullptr;
    std::atomic<int> repaints{0};
};

// A view of a chosen resolution, a chosen number of map units per pixel, and screen points offset from map points.
class FixedView : public MapTransform {
public:
    FixedView(double mpp, int unitsPerPixel = 1) : MapTransform(nullptr), unitsPerPixel(unitsPerPixel)
    {
        metresPerPixel = mpp;
    }
    int screenToMapLength(int pixels) override { return pixels * unitsPerPixel; }
    void mapToScreen(int x, int y, int height, int& sx, int& sy) override
    {
        sx = x - originX;
        sy = y - originY;
    }
    int unitsPerPixel;
    int originX = 0;
    int originY = 0;
};

// A ready map: 10 degrees east and 50 degrees north at the bottom left, 0.0005 arc minutes per unit.
inline VLKPMap* openMap()
{
    VLKPMap* map = new VLKPMap();
    map->rasterWidth = 2000000;
    map->rasterHeight = 1000000;
    map->originX = 600;
    map->originY = 3000;
    map->scaleX = 0.0005;
    map->scaleY = 0.0005;
    map->infoRead = true;
    return map;
}

class ObjectTest : public LoggedRuntimeTest {
protected:
    void TearDown() override
    {
        delete map;
        LoggedRuntimeTest::TearDown();
    }
    bool logged(const char* text) const { return logText().find(text) != std::string::npos; }
    size_t countLogged(const char* text) const
    {
        std::string all = logText();
        size_t n = 0;
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
            n++;
        return n;
    }

    RecordingOwner owner;
    VLKPMap* map = openMap();
};

}  // namespace mrctest
