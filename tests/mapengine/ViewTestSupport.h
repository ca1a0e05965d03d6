// Shared set-up of the map view tests: a 480 x 640 canvas over one map near 50 degrees north, a cursor that
// records what it is started on, a painter that shows chosen layers, and a view computed in doubles.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "StandingCanvas.h"
#include "mapengine/MapCanvas.h"
#include "mapengine/MapEventListener.h"
#include "mapengine/MapPainterBase.h"
#include "mapengine/MapTransform.h"
#include "mapengine/MapView.h"
#include "mapengine/VLKObjectCursor.h"
#include "mapengine/VLKPLayer.h"
#include "mapengine/VLKPMap.h"
#include "mawt/Rectangle.h"

// Remembers the rectangles and exclusion count of its last start.
class RecordingCursor : public VLKObjectCursor {
public:
    explicit RecordingCursor(VLKPMap* map) : VLKObjectCursor(map) {}
    void init(VLKPLayer* l, const Rectangle* r, int count, int ex) override
    {
        layer = l;
        rects.assign(r, r + count);
        excluded = ex;
        starts++;
        VLKObjectCursor::init(l, r, count, ex);
    }
    VLKPLayer* layer = nullptr;
    std::vector<Rectangle> rects;
    int excluded = -1;
    int starts = 0;
};

// Shows the layers marked in visible; with farLayers, far bands (metres per pixel above the threshold) show
// only layer 0. Records the view's band selection at each call.
class ChoosingPainter : public MapEventListener {
public:
    void getVisibleLayers(MapTransform* view, unsigned char* flags) override
    {
        calls++;
        double mpp = view->getMetresPerPixel();
        seenMetresPerPixel.push_back(mpp);
        for (size_t i = 0; i < visible.size(); i++)
            flags[i] = visible[i] && (threshold <= 0 || i == 0 || mpp <= threshold);
    }
    std::vector<int> visible;
    double threshold = 0;
    int calls = 0;
    std::vector<double> seenMetresPerPixel;
};

class ViewTest : public ::testing::Test {
protected:
    static constexpr int W = 480, H = 640;
    static constexpr int RASTER_W = 120000, RASTER_H = 90000;

    void SetUp() override
    {
        map = new VLKPMap();
        map->rasterWidth = RASTER_W;
        map->rasterHeight = RASTER_H;
        // 10 degrees east, 50 degrees north at the bottom left; 0.0005 arc minutes (about 0.93 m) per unit.
        map->originX = 600;
        map->originY = 3000;
        map->scaleX = 0.0005;
        map->scaleY = 0.0005;
        map->layerCount = 3;
        map->layers = new VLKPLayer*[3];
        for (int i = 0; i < 3; i++) {
            map->layers[i] = new VLKPLayer();
            map->layers[i]->index = i;
            map->layers[i]->map = map;
        }
        // The per-layer counters a read header makes.
        map->benchmarks = new double[3]();
        map->visitedBytes = new int[3]();
        entry = new MapPainterBase(map, &painter, nullptr);
        delete entry->cursor;
        cursor = new RecordingCursor(map);
        entry->cursor = cursor;
        maptest::standCanvas(canvas, entry, W, H, RASTER_W, RASTER_H);
    }

    void TearDown() override
    {
        maptest::releaseCanvas(canvas);
        delete entry;
        delete map;
    }

    // Screen position of a map point in doubles: the view's scales about its centre, turned by the heading, then
    // a pinhole camera eyeDistance pixels from the focus point, tilted towards the viewer, built from vectors.
    static void reference(MapTransform* v, double x, double y, double h, double& sx, double& sy)
    {
        double rz = 0, t = 0, e = 1;
        if (v->instanceof(OID_MAPVIEW3D)) {
            MapView* m = static_cast<MapView*>(v);
            rz = m->rotationZ;
            t = m->rotationX;
            e = m->eyeDistance;
        }
        double dx = (x - v->centerX) * v->scaleX, dy = (y - v->centerY) * v->scaleY;
        double px = dx * std::cos(rz) - dy * std::sin(rz), py = dx * std::sin(rz) + dy * std::cos(rz);
        double ox = v->canvas->focusX, oy = v->canvas->focusY;
        if (t == 0) {
            sx = ox + px;
            sy = oy + py;
            return;
        }
        double cam[3] = {0, e * std::sin(t), e * std::cos(t)};
        double look[3] = {0, -std::sin(t), -std::cos(t)};
        double down[3] = {0, std::cos(t), -std::sin(t)};
        double w[3] = {px - cam[0], py - cam[1], h - cam[2]};
        double depth = w[0] * look[0] + w[1] * look[1] + w[2] * look[2];
        sx = ox + e * w[0] / depth;
        sy = oy + e * (w[0] * down[0] + w[1] * down[1] + w[2] * down[2]) / depth;
    }

    MapCanvas canvas;
    VLKPMap* map = nullptr;
    MapPainterBase* entry = nullptr;
    RecordingCursor* cursor = nullptr;
    ChoosingPainter painter;
};
