// bench-libs: maplet mwt mapplication mapengine protocol bitmapgraphics mawt mnet mzip mutil mbase platform cairo
// Full frames of a city-sized synthetic map (about 20,000 blocks, streets and points) drawn by the map canvas at
// 480 x 640, flat and at 80 degrees of tilt, quick (no labels) and final (with labels), beside cairo drawing the
// same projected geometry; also the memory the canvas adds beyond the map data. Then the same city drawn by the
// layered painter from the test painter file (outlined blocks, streets in three strokes with labels, main streets
// with shields, symbols with names): no reference draws by layer attributes, so those report ms per frame.
#include "../tests/mapengine/MapTestData.h"
#include "../tests/support/PainterFixture.cpp"
#include "mapengine/LabelGrid.h"
#include "mapengine/MapCanvas.h"
#include "mapengine/MapEventListener.h"
#include "mapengine/MapLabelRenderer.h"
#include "mapengine/MapPaintContext.h"
#include "mapengine/MapPainterBase.h"
#include "mapengine/MapTransform.h"
#include "mapengine/MapView.h"
#include "mapengine/PointBuffer.h"
#include "mapengine/VLKObject.h"
#include "mapengine/VLKObjectCursor.h"
#include "mapengine/VLKPLayer.h"
#include "mapengine/VLKPMap.h"
#include "mapengine/VorlinkREPackage.h"
#include "maplet/MultiPainter.h"
#include "bitmapgraphics/DibImage.h"
#include "mawt/Graphics.h"
#include "mawt/Image.h"
#include "mawt/Toolkit.h"
#include "mbase/ChunkAllocator.h"
#include "mbase/Properties.h"
#include "mbase/System.h"
#include "mutil/MImageLib.h"
#include "mutil/Request.h"
#include "mutil/UtilContext.h"
#include "platform/display/Display.h"

#include "SideBySide.h"

#include <benchmark/benchmark.h>
#include <cairo/cairo.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int W = 480, H = 640, SIDE = 16384, BLOCK = 128;
const char* NAMES[] = {"Market Street", "Harbour Road", "Oak Avenue", "Mill Lane", "Station Road", "King Street",
                       "Bridge Street", "Church Lane"};

struct Geometry {
    std::vector<std::vector<std::pair<int, int>>> areas, roads;
    std::vector<int> widths;
    std::vector<std::pair<int, int>> points;
};

// Blocks between a street grid, every street in pieces of one block, and a point in every fourth block.
Geometry city()
{
    Geometry g;
    for (int by = 0; by < SIDE / BLOCK; by++)
        for (int bx = 0; bx < SIDE / BLOCK; bx++) {
            int x = bx * BLOCK, y = by * BLOCK;
            if (((bx * 7 + by * 3) % 4) == 0 && g.areas.size() < 6000)
                g.areas.push_back({{x + 12, y + 12}, {x + BLOCK - 12, y + 12}, {x + BLOCK - 12, y + BLOCK - 12},
                                   {x + 12, y + BLOCK - 12}, {x + 12, y + 12}});
            if ((bx + by) % 2 == 0 && g.roads.size() < 12000) {
                g.roads.push_back({{x, y}, {x + BLOCK, y + (bx % 3) * 4}});
                g.widths.push_back(by % 8 == 0 ? 2560 : 1280);
            }
            if ((bx + 2 * by) % 8 == 0 && g.points.size() < 2000)
                g.points.push_back({x + BLOCK / 2, y + BLOCK / 2});
        }
    return g;
}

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
        grid.cellShift = 1;
        grid.setSize(v);
        labels.setStyle(canvas->drawPool, &canvas->workBuffer, v, g, canvas->width, canvas->height, &grid);
        done = false;
    }
    bool paintLayer(VLKObjectCursor* cursor, int level) override
    {
        if (level == 4) {
            if (!done && !view->quickPaint)
                labels.drawLabels(2, 0);
            poolBytes = canvas->drawPool->getObtained();
            done = true;
            return true;
        }
        if (level > 3)
            return true;
        MapPaintContext context(canvas, view);
        const Color block(210, 220, 190, 255), road(250, 200, 90, 255), text(0, 0, 0, 255), halo(255, 255, 255, 255);
        while (VLKObject* o = cursor->next()) {
            int layer = o->layer->index;
            if (level == 1 && layer == 0) {
                int n = view->fetchGeometry(o, 1, 4, points);
                if (view->projectPolyline(points.x, points.y, n, 0, screen, true, 1, 0, canvas->workBuffer) &&
                    screen.count > 2) {
                    graphics->setColor(block);
                    graphics->fillPolygon(screen.x, screen.y, screen.count, false);
                }
            } else if (level == 2 && layer == 1) {
                int n = view->fetchGeometry(o, 1, 4, points);
                view->mapToScreenArray(points.x, points.y, n, screen, 1);
                context.drawPolyline(graphics, screen.x, screen.y, screen.count, 0, o->getInt(1), true, false, &road,
                                     nullptr, true);
                // As the layered painter does: no label for a line shorter on the screen than minLabelSize.
                if (!view->quickPaint && view->mapToScreenLength(o->width + o->height) >= labels.minLabelSize) {
                    o->getString(0, name);
                    labels.addLabel(name, o, &text, &halo);
                }
            } else if (level == 3 && layer == 2) {
                int sx = 0, sy = 0;
                view->mapToScreen(o->x, o->y, 0, sx, sy);
                graphics->setColor(text);
                graphics->fillRect(sx - 2, sy - 2, 4, 4);
            }
        }
        return false;
    }
    VLKPMap* map = nullptr;
    MapCanvas* canvas = nullptr;
    Graphics* graphics = nullptr;
    MapTransform* view = nullptr;
    LabelGrid grid;
    MapLabelRenderer labels;
    PointBuffer points, screen;
    String name;
    size_t poolBytes = 0;
    bool done = false;
};

// The whole city (about 15 km across, every object in the frame when flat) or a part of it (1 / zoom a side),
// flat or tilted to the limit.
MapTransform* cityView(MapCanvas* canvas, int zoom, bool tilted, int quick)
{
    canvas->lock.lock();
    MapTransform* v = tilted ? new MapView(canvas) : new MapTransform(canvas);
    canvas->lock.unlock();
    v->setCenter(SIDE / 2, SIDE / 2);
    v->zoomToSize(SIDE / zoom, SIDE / zoom * H / W);
    if (tilted)
        static_cast<MapView*>(v)->setRotationX(MapView::MAX_TILT, -2);
    v->quickPaint = quick;
    return v;
}

// Draws one frame of view and waits for it. Quick frames are drawn while frozen (detail 1); the state changes only
// between benchmarks.
void drawFrame(MapCanvas* canvas, bool& frozen, MapTransform* view, bool quick)
{
    if (quick != frozen) {
        canvas->freeze(quick, -1, 1);
        frozen = quick;
    }
    Request* r = new Request();
    canvas->setMapView(view, nullptr, r);
    r->waitProcessed(-1);
    r->release();
}

struct Scene {
    Geometry geometry = city();
    VLKPMap* map = new VLKPMap();
    CityPainter painter;
    MapPainterBase* entry = nullptr;
    MapCanvas* canvas = nullptr;
    bool frozen = false;
    int zoom = 1;

    Scene()
    {
        plat::Display::reset(plat::DisplayConfig{480, 640, 24, 192});
        System::init();
        UtilContext::create();
        Toolkit::init(0);
        VorlinkREPackage::init(0, String(u""), 1);
        maptest::MapShape shape;
        shape.rasterWidth = shape.rasterHeight = SIDE;
        shape.originX = 600;
        shape.originY = 3000;
        shape.scaleX = shape.scaleY = 0.0005;
        shape.layers = {{"blocks", (int)geometry.areas.size(), 2, {MGenericDescriptor::INT}},
                        {"streets", (int)geometry.roads.size(), 2, {MGenericDescriptor::STRING, MGenericDescriptor::INT}},
                        {"points", (int)geometry.points.size(), 1, {}}};
        maptest::readShape(map, shape);
        int id = 1;
        std::vector<std::string> areas, roads, points;
        for (auto& a : geometry.areas) {
            std::string attr;
            maptest::put32(attr, 0);
            areas.push_back(maptest::lineRecord(id++, a, attr));
        }
        for (size_t i = 0; i < geometry.roads.size(); i++) {
            std::string attr;
            maptest::putString(attr, NAMES[(i / 3) % 8]);
            maptest::put32(attr, geometry.widths[i]);
            roads.push_back(maptest::lineRecord(id++, geometry.roads[i], attr));
        }
        for (auto& p : geometry.points)
            points.push_back(maptest::pointRecord(id++, p.first, p.second));
        maptest::Lists a(areas, {}), s(roads, {}), p(points, {});
        map->updateLayer(a.lists, 0);
        map->updateLayer(s.lists, 1);
        map->updateLayer(p.lists, 2);
        canvas = new MapCanvas(nullptr);
        canvas->setSize(W, H, 0x7FFFFFFF, 0x7FFFFFFF);
        entry = new MapPainterBase(map, &painter, nullptr);
        canvas->addMap(entry);
        canvas->start();
    }
    ~Scene()
    {
        delete canvas;
        delete entry;
        delete map;
        VorlinkREPackage::deinit();
        Toolkit::deinit();
        UtilContext::destroy();
        System::deinit();
    }
    MapTransform* makeView(bool tilted, int quick) { return cityView(canvas, zoom, tilted, quick); }
    void frame(bool tilted, bool quick) { drawFrame(canvas, frozen, makeView(tilted, quick), quick); }
};

Scene& scene()
{
    static Scene* s = new Scene();
    return *s;
}

// cairo fills the same blocks and strokes the same streets, projected through the same view.
struct CairoFrame {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, W, H);
    cairo_t* cr = cairo_create(surface);
    PointBuffer points, screen, work;
    ~CairoFrame()
    {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    void path(const PointBuffer& p)
    {
        cairo_move_to(cr, p.x[0] + 0.5, p.y[0] + 0.5);
        for (int i = 1; i < p.count; i++)
            cairo_line_to(cr, p.x[i] + 0.5, p.y[i] + 0.5);
    }
    void draw(Scene& s, MapTransform* v)
    {
        cairo_set_source_rgb(cr, 200 / 255.0, 200 / 255.0, 210 / 255.0);
        cairo_paint(cr);
        VLKObjectCursor* cursor = s.map->createCursor();
        Rectangle* visible = v->getVisibleRect();
        cursor->init(s.map->layers[0], visible, 1, 0);
        cairo_set_source_rgb(cr, 210 / 255.0, 220 / 255.0, 190 / 255.0);
        while (VLKObject* o = cursor->next()) {
            int n = v->fetchGeometry(o, 1, 4, points);
            if (v->projectPolyline(points.x, points.y, n, 0, screen, true, 1, 0, work) && screen.count > 2) {
                path(screen);
                cairo_fill(cr);
            }
        }
        cursor->init(s.map->layers[1], visible, 1, 0);
        cairo_set_source_rgb(cr, 250 / 255.0, 200 / 255.0, 90 / 255.0);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
        cairo_set_miter_limit(cr, 4.85);
        while (VLKObject* o = cursor->next()) {
            int n = v->fetchGeometry(o, 1, 4, points);
            if (v->projectPolyline(points.x, points.y, n, 0, screen, false, 1, 10, work) && screen.count > 1) {
                // The far side of a tilted view narrows the street as our stroker does.
                double scale = v->getPointScale(o->x, o->y, 0);
                cairo_set_line_width(cr, (o->getInt(1) - 256) / 256.0 * scale);
                path(screen);
                cairo_stroke(cr);
            }
        }
        cursor->init(s.map->layers[2], visible, 1, 0);
        cairo_set_source_rgb(cr, 0, 0, 0);
        while (VLKObject* o = cursor->next()) {
            int sx = 0, sy = 0;
            v->mapToScreen(o->x, o->y, 0, sx, sy);
            cairo_rectangle(cr, sx - 2, sy - 2, 4, 4);
        }
        cairo_fill(cr);
        cairo_surface_flush(surface);
        delete cursor;
    }
};

void frames(benchmark::State& state, bool tilted, bool quick, int zoom)
{
    Scene& s = scene();
    s.zoom = zoom;
    CairoFrame reference;
    MapTransform* v = s.makeView(tilted, quick);
    double oursMs = 0;
    int n = 0;
    timeSideBySide(state, "cairo/ours",
                   [&] {
                       auto t0 = std::chrono::steady_clock::now();
                       s.frame(tilted, quick);
                       oursMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
                       n++;
                   },
                   [&] { reference.draw(s, v); });
    delete v;
    state.counters["frame_ms"] = n ? oursMs / n : 0;
    // What the canvas holds beside the map: back image, label grid, stroke buffers and the per-draw pool.
    DibImage* image = static_cast<DibImage*>(s.canvas->image);
    state.counters["image_bytes"] = image ? (double)image->stride * image->getHeight() : 0;
    state.counters["grid_bytes"] = (double)s.painter.grid.wordCount * 4;
    state.counters["buffer_bytes"] =
        (double)(s.canvas->strokeBuffer.capacity + s.canvas->workBuffer.capacity) * 8;
    state.counters["pool_bytes"] = (double)s.painter.poolBytes;
}

void BM_FlatFinal(benchmark::State& state) { frames(state, false, false, 1); }
void BM_FlatQuick(benchmark::State& state) { frames(state, false, true, 1); }
void BM_TiltedFinal(benchmark::State& state) { frames(state, true, false, 1); }
void BM_TiltedQuick(benchmark::State& state) { frames(state, true, true, 1); }
// A quarter of the city: pieces of 15 pixels, every street labelled.
void BM_QuarterFlatFinal(benchmark::State& state) { frames(state, false, false, 4); }
void BM_QuarterTiltedFinal(benchmark::State& state) { frames(state, true, false, 4); }

// The city again, its layers numbered as the test painter file's blocks (parks), streets and main streets, and
// sights, drawn by the layered painter with the file's symbol strip made by convert.
struct PaintedScene {
    VLKPMap* map = new VLKPMap();
    Properties* properties = paintertest::painterProperties();
    PointBuffer points;
    MultiPainter* painter = nullptr;
    MImageLib* symbols = nullptr;
    MapPainterBase* entry = nullptr;
    MapCanvas* canvas = nullptr;
    bool frozen = false;

    PaintedScene()
    {
        Scene& runtime = scene();
        const Geometry& g = runtime.geometry;
        maptest::MapShape shape;
        shape.rasterWidth = shape.rasterHeight = SIDE;
        shape.originX = 600;
        shape.originY = 3000;
        shape.scaleX = shape.scaleY = 0.0005;
        shape.layers = {{"blocks", (int)g.areas.size(), 4, {MGenericDescriptor::STRING}, paintertest::PARKS},
                        {"streets", (int)g.roads.size(), 2, {MGenericDescriptor::STRING, MGenericDescriptor::INT},
                         paintertest::STREETS},
                        {"main streets", (int)g.roads.size(), 2,
                         {MGenericDescriptor::STRING, MGenericDescriptor::INT}, paintertest::MAIN_ROADS},
                        {"sights", (int)g.points.size(), 1, {MGenericDescriptor::STRING}, paintertest::SIGHTS}};
        maptest::readShape(map, shape);
        int id = 1;
        std::vector<std::string> blocks, streets, mains, sights;
        for (size_t i = 0; i < g.areas.size(); i++) {
            std::string attr;
            maptest::putString(attr, i % 5 ? "" : "Park " + std::to_string(i));
            blocks.push_back(maptest::lineRecord(id++, g.areas[i], attr));
        }
        for (size_t i = 0; i < g.roads.size(); i++) {
            std::string attr;
            bool main = g.widths[i] > 1280;
            maptest::putString(attr, main ? "A" + std::to_string(i % 90) + ";" + NAMES[(i / 3) % 8] : NAMES[(i / 3) % 8]);
            maptest::put32(attr, 0);
            (main ? mains : streets).push_back(maptest::lineRecord(id++, g.roads[i], attr));
        }
        for (size_t i = 0; i < g.points.size(); i++) {
            std::string attr;
            maptest::putString(attr, "Sight " + std::to_string(i));
            sights.push_back(maptest::pointRecord(id++, g.points[i].first, g.points[i].second, attr));
        }
        maptest::Lists b(blocks, {}), s(streets, {}), m(mains, {}), p(sights, {});
        map->updateLayer(b.lists, 0);
        map->updateLayer(s.lists, 1);
        map->updateLayer(m.lists, 2);
        map->updateLayer(p.lists, 3);
        std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("ostrel-painter-bench-" + std::to_string(std::chrono::steady_clock::now()
                                                                                  .time_since_epoch()
                                                                                  .count()));
        std::filesystem::create_directories(dir);
        std::string strip = paintertest::makeSymbolStrip(dir.string(), 0);
        symbols = strip.empty() ? nullptr : paintertest::loadSymbolStrip(strip);
        std::filesystem::remove_all(dir);
        painter = new MultiPainter(nullptr, properties, String(u"symbols"), &points);
        painter->symbolSets[0] = symbols;
        canvas = new MapCanvas(nullptr);
        canvas->setSize(W, H, 0x7FFFFFFF, 0x7FFFFFFF);
        entry = new MapPainterBase(map, painter, nullptr);
        canvas->addMap(entry);
        canvas->start();
    }
    void frame(int zoom, bool quick) { drawFrame(canvas, frozen, cityView(canvas, zoom, false, quick), quick); }
};

PaintedScene& paintedScene()
{
    static PaintedScene* s = new PaintedScene();
    return *s;
}

// No reference draws by layer attributes: the counter is our time per frame (goal: below 16 ms flat).
void paintedFrames(benchmark::State& state, int zoom, bool quick)
{
    PaintedScene& s = paintedScene();
    double ms = 0;
    int n = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        s.frame(zoom, quick);
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        n++;
    }
    state.counters["frame_ms"] = n ? ms / n : 0;
    state.counters["metres_per_pixel"] = s.canvas->lastView ? s.canvas->lastView->getMetresPerPixel() : 0;
    state.counters["symbols"] = s.symbols ? 1 : 0;
}

void BM_PaintedFlatFinal(benchmark::State& state) { paintedFrames(state, 1, false); }
void BM_PaintedFlatQuick(benchmark::State& state) { paintedFrames(state, 1, true); }
void BM_PaintedQuarterFinal(benchmark::State& state) { paintedFrames(state, 4, false); }
void BM_PaintedQuarterQuick(benchmark::State& state) { paintedFrames(state, 4, true); }

BENCHMARK(BM_FlatFinal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatQuick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiltedFinal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiltedQuick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuarterFlatFinal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuarterTiltedFinal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintedFlatFinal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintedFlatQuick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintedQuarterFinal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintedQuarterQuick)->Unit(benchmark::kMillisecond);

} // namespace
