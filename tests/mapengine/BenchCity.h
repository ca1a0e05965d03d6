// The synthetic city of the map-frame benchmark (blocks, named streets, points) and its painter; shared with the
// test that checks the city's street names are placed.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "MapTestData.h"
#include "mapengine/LabelGrid.h"
#include "mapengine/MapCanvas.h"
#include "mapengine/MapEventListener.h"
#include "mapengine/MapLabelRenderer.h"
#include "mapengine/MapPaintContext.h"
#include "mapengine/MapPainterBase.h"
#include "mapengine/MapTransform.h"
#include "mapengine/PointBuffer.h"
#include "mapengine/VLKObject.h"
#include "mapengine/VLKObjectCursor.h"
#include "mapengine/VLKPLayer.h"
#include "mapengine/VLKPMap.h"
#include "mawt/Color.h"
#include "mawt/Graphics.h"
#include "mbase/String.h"

namespace benchcity {

// The city's raster side, in map units.
constexpr int SIDE = 16384;

struct Geometry {
    std::vector<std::vector<std::pair<int, int>>> areas, roads;
    std::vector<int> widths;
    std::vector<std::string> names;
    std::vector<std::pair<int, int>> points;
};

// A square grid of blocks with about objects objects in all: every block an area, a street piece along its top
// and one along its left side, a point in every fourth block. The pieces of one row (or column) join end to end
// into a street that crosses the city under one name; every eighth street is a main street, twice as wide.
inline Geometry city(int objects)
{
    int blocks = 1;
    while ((blocks + 1) * (blocks + 1) * 13 / 4 <= objects)
        blocks++;
    const int block = SIDE / blocks;
    const char* kinds[] = {"Street", "Road", "Avenue", "Lane"};
    Geometry g;
    for (int by = 0; by < blocks; by++)
        for (int bx = 0; bx < blocks; bx++) {
            int x = bx * block, y = by * block;
            g.areas.push_back({{x + block / 10, y + block / 10},
                               {x + block - block / 10, y + block / 10},
                               {x + block - block / 10, y + block - block / 10},
                               {x + block / 10, y + block - block / 10},
                               {x + block / 10, y + block / 10}});
            g.roads.push_back({{x, y}, {x + block, y}});
            g.widths.push_back(by % 8 == 0 ? 2560 : 1280);
            g.names.push_back("North " + std::to_string(by + 1) + " " + kinds[by % 4]);
            g.roads.push_back({{x, y}, {x, y + block}});
            g.widths.push_back(bx % 8 == 0 ? 2560 : 1280);
            g.names.push_back("West " + std::to_string(bx + 1) + " " + kinds[bx % 4]);
            if ((bx + 2 * by) % 4 == 0)
                g.points.push_back({x + block / 2, y + block / 2});
        }
    return g;
}

inline int objectCount(const Geometry& g)
{
    return static_cast<int>(g.areas.size() + g.roads.size() + g.points.size());
}

// The city as a map of three layers: blocks (a colour), streets (name, width in 1/256 pixel) and points.
inline VLKPMap* cityMap(const Geometry& g)
{
    VLKPMap* map = new VLKPMap();
    maptest::MapShape shape;
    shape.rasterWidth = shape.rasterHeight = SIDE;
    shape.originX = 600;
    shape.originY = 3000;
    shape.scaleX = shape.scaleY = 0.0005;
    shape.layers = {{"blocks", (int)g.areas.size(), 2, {MGenericDescriptor::INT}},
                    {"streets", (int)g.roads.size(), 2, {MGenericDescriptor::STRING, MGenericDescriptor::INT}},
                    {"points", (int)g.points.size(), 1, {}}};
    maptest::readShape(map, shape);
    int id = 1;
    std::vector<std::string> areas, roads, points;
    for (auto& a : g.areas) {
        std::string attr;
        maptest::put32(attr, 0);
        areas.push_back(maptest::lineRecord(id++, a, attr));
    }
    for (size_t i = 0; i < g.roads.size(); i++) {
        std::string attr;
        maptest::putString(attr, g.names[i]);
        maptest::put32(attr, g.widths[i]);
        roads.push_back(maptest::lineRecord(id++, g.roads[i], attr));
    }
    for (auto& p : g.points)
        points.push_back(maptest::pointRecord(id++, p.first, p.second));
    maptest::Lists a(areas, {}), s(roads, {}), p(points, {});
    map->updateLayer(a.lists, 0);
    map->updateLayer(s.lists, 1);
    map->updateLayer(p.lists, 2);
    return map;
}

// The label grid of a draw, counting the labels placed: the renderer marks the characters of one label one after
// another once it has tested them all, so a run of marks with no test between them is one label.
class CountingGrid : public LabelGrid {
public:
    bool setSize(MapTransform* view) override
    {
        placed = 0;
        inRun = false;
        return LabelGrid::setSize(view);
    }
    void mark(int left, int top, int right, int bottom) override
    {
        if (!inRun)
            placed++;
        inRun = true;
        LabelGrid::mark(left, top, right, bottom);
    }
    bool test(int left, int top, int right, int bottom) override
    {
        inRun = false;
        return LabelGrid::test(left, top, right, bottom);
    }
    int placed = 0;
    bool inRun = false;
};

// Fills the blocks, strokes the streets (naming those long enough on the screen, as the layered painter does) and
// marks the points; smooth draws with the anti-aliased pens and fills.
class CityPainter : public MapEventListener {
public:
    void setMap(VLKPMap* m, MapCanvas* c) override
    {
        map = m;
        canvas = c;
    }
    void getVisibleLayers(MapTransform*, unsigned char* flags) override
    {
        for (int i = 0; i < map->layerCount; i++)
            flags[i] = 1;
    }
    void paintMap(Graphics* g, MapTransform* v) override
    {
        graphics = g;
        view = v;
        graphics->setAntiAliasing(smooth);
        // Cells of one pixel, as the client's painters keep them: the renderer tests the boxes around a point at once.
        grid.cellShift = 0;
        grid.setSize(v);
        labels.setStyle(canvas->drawPool, &canvas->workBuffer, v, g, canvas->width, canvas->height, &grid);
        done = false;
    }
    bool paintLayer(VLKObjectCursor* cursor, int level) override
    {
        if (level == 4) {
            if (!done && !view->quickPaint)
                labels.drawLabels(2, 0);
            placedLabels = grid.placed;
            poolBytes = canvas->drawPool->getObtained();
            done = true;
            return true;
        }
        if (level > 3)
            return true;
        MapPaintContext context(canvas, view);
        while (VLKObject* o = cursor->next()) {
            int layer = o->layer->index;
            if (level == 1 && layer == 0) {
                int n = view->fetchGeometry(o, 1, 4, points);
                if (view->projectPolyline(points.x, points.y, n, 0, screen, true, 1, 0, canvas->workBuffer) &&
                    screen.count > 2) {
                    graphics->setColor(blockColour);
                    graphics->fillPolygon(screen.x, screen.y, screen.count, false);
                }
            } else if (level == 2 && layer == 1) {
                int n = view->fetchGeometry(o, 1, 4, points);
                view->mapToScreenArray(points.x, points.y, n, screen, 1);
                context.drawPolyline(graphics, screen.x, screen.y, screen.count, 0, o->getInt(1), true, false,
                                     &roadColour, nullptr, true);
                if (!view->quickPaint && view->mapToScreenLength(o->width + o->height) >= labels.minLabelSize) {
                    o->getString(0, name);
                    // The renderer keeps the colours until drawLabels, and joins pieces holding the same ones.
                    labels.addLabel(name, o, &textColour, &haloColour);
                }
            } else if (level == 3 && layer == 2) {
                int sx = 0, sy = 0;
                view->mapToScreen(o->x, o->y, 0, sx, sy);
                graphics->setColor(textColour);
                graphics->fillRect(sx - 2, sy - 2, 4, 4);
            }
        }
        return false;
    }
    const Color blockColour{210, 220, 190, 255};
    const Color roadColour{250, 200, 90, 255};
    const Color textColour{0, 0, 0, 255};
    const Color haloColour{255, 255, 255, 255};
    bool smooth = false;
    VLKPMap* map = nullptr;
    MapCanvas* canvas = nullptr;
    Graphics* graphics = nullptr;
    MapTransform* view = nullptr;
    CountingGrid grid;
    MapLabelRenderer labels;
    PointBuffer points, screen;
    String name;
    int placedLabels = 0;
    size_t poolBytes = 0;
    bool done = false;
};

} // namespace benchcity
