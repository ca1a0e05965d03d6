// bench-libs: maplet mwt mapplication mapengine protocol bitmapgraphics mawt mnet mzip mutil mbase platform cairo
// Full frames of a synthetic city (blocks, streets crossing it under one name each, points) drawn by the map canvas
// on its thread, flat and at 80 degrees of tilt, quick (no labels) and final (street names placed), at 480 x 640,
// 1280 x 800 and 1920 x 1080 in 16 bits and with 1k to 100k objects; the same draw on the calling thread, so that
// the thread hand-off shows apart; and that geometry pass beside cairo drawing the same projected geometry with the
// same anti-aliasing (none beside our aliased pens, cairo's default beside our smooth ones). Also the memory the
// canvas adds beyond the map data. Then the city drawn by the layered painter from the test painter file (outlined
// blocks, streets in three strokes with labels, main streets with shields, symbols with names): no reference draws
// by layer attributes, so those report ms per frame.
#include "../tests/mapengine/BenchCity.h"
#include "../tests/mapengine/MapTestData.h"
#include "../tests/support/PainterFixture.cpp"
#include "mapengine/MapCanvas.h"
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
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

using benchcity::SIDE;

// The packages, once for every scene; the emulated screen is as large as the largest frame, in 16 bits.
void startRuntime()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    plat::Display::reset(plat::DisplayConfig{1920, 1080, 16, 192});
    System::init();
    UtilContext::create();
    Toolkit::init(0);
    VorlinkREPackage::init(0, String(u""), 1);
}

// The whole city (every object in the frame when flat) or a part of it (1 / zoom a side), flat or tilted to the
// limit.
MapTransform* cityView(MapCanvas* canvas, int w, int h, int zoom, bool tilted, int quick)
{
    canvas->lock.lock();
    MapTransform* v = tilted ? new MapView(canvas) : new MapTransform(canvas);
    canvas->lock.unlock();
    v->setCenter(SIDE / 2, SIDE / 2);
    v->zoomToSize(SIDE / zoom, SIDE / zoom * h / w);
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

// A canvas that never starts, whose painter draws on the calling thread as the canvas's draw does it (background,
// then every level of the map through the painter), into an image of its own: the frame without the hand-off to
// the canvas's thread, whose scheduling is the rest of the machine's.
struct DirectCanvas {
    int w, h;
    VLKPMap* map;
    MapEventListener* painter;
    MapCanvas* standing;
    MapPainterBase* entry;
    Image* image;
    // The draws' pool, emptied after each draw and kept, as the canvas keeps its own.
    ChunkAllocator pool{4096};

    DirectCanvas(int w, int h, VLKPMap* map, MapEventListener* painter)
        : w(w), h(h), map(map), painter(painter), standing(new MapCanvas(nullptr)),
          entry(new MapPainterBase(map, painter, nullptr)), image(Image::createImage(w, h, 0))
    {
        standing->setSize(w, h, 0x7FFFFFFF, 0x7FFFFFFF);
        standing->addMap(entry);
    }
    void draw(MapTransform* v)
    {
        Graphics* g = image->getGraphics(nullptr);
        g->setDeferredFill(true);
        g->clipRect(0, 0, w, h);
        standing->drawPool = &pool;
        g->setColor(standing->background);
        g->fillRect(0, 0, w, h);
        int bands = v->selectBand(-1);
        for (int level = 0; level <= standing->levelCount; level++) {
            if (level == 0) {
                painter->paintMap(g, v);
                continue;
            }
            v->queryLayer(entry, -1, -1);
            bool done = false;
            for (int layer = 0; layer < map->layerCount && !done; layer++)
                for (int band = 0; band < bands && !done; band++) {
                    v->selectBand(band);
                    if (v->queryLayer(entry, layer, band))
                        done = painter->paintLayer(entry->cursor, level);
                }
        }
        v->selectBand(-1);
        g->flush();
        g->dispose();
        delete g;
        standing->drawPool = nullptr;
        pool.freeAll();
    }
};

// One city at one frame size: a canvas drawing on its thread, and the same frames drawn on the calling thread.
struct Scene {
    int w, h;
    benchcity::Geometry geometry;
    VLKPMap* map;
    benchcity::CityPainter painter, direct;
    MapPainterBase* entry = nullptr;
    MapCanvas* canvas = nullptr;
    DirectCanvas* directCanvas = nullptr;
    bool frozen = false;

    Scene(int w, int h, int objects) : w(w), h(h), geometry(benchcity::city(objects))
    {
        startRuntime();
        map = benchcity::cityMap(geometry);
        canvas = new MapCanvas(nullptr);
        canvas->setSize(w, h, 0x7FFFFFFF, 0x7FFFFFFF);
        entry = new MapPainterBase(map, &painter, nullptr);
        canvas->addMap(entry);
        canvas->start();
        directCanvas = new DirectCanvas(w, h, map, &direct);
    }
    MapTransform* makeView(MapCanvas* c, int zoom, bool tilted, int quick) { return cityView(c, w, h, zoom, tilted, quick); }
    MapTransform* directView(int zoom, bool tilted, int quick) { return makeView(directCanvas->standing, zoom, tilted, quick); }
    void frame(int zoom, bool tilted, bool quick) { drawFrame(canvas, frozen, makeView(canvas, zoom, tilted, quick), quick); }
    void drawDirect(MapTransform* v) { directCanvas->draw(v); }
};

Scene& scene(int w, int h, int objects)
{
    static std::map<std::tuple<int, int, int>, Scene*> scenes;
    Scene*& s = scenes[{w, h, objects}];
    if (!s)
        s = new Scene(w, h, objects);
    return *s;
}

// cairo fills the same blocks, strokes the same streets and marks the same points, projected through the same
// view into a 16-bit surface.
struct CairoFrame {
    cairo_surface_t* surface;
    cairo_t* cr;
    PointBuffer points, screen, work;
    CairoFrame(int w, int h, bool smooth)
        : surface(cairo_image_surface_create(CAIRO_FORMAT_RGB16_565, w, h)), cr(cairo_create(surface))
    {
        cairo_set_antialias(cr, smooth ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    }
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
            v->mapToScreenArray(points.x, points.y, n, screen, 1);
            if (screen.count > 1) {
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

constexpr int W = 480, H = 640, CITY = 20000;

// Frames through the canvas's thread (frame_ms), the same draw on the calling thread (draw_ms), and the difference:
// what the hand-off to the render thread and back costs (handoff_ms).
void frames(benchmark::State& state, bool tilted, bool quick, int zoom)
{
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    Scene& s = scene(w, h, static_cast<int>(state.range(2)));
    MapTransform* v = s.directView(zoom, tilted, quick);
    double frameMs = 0, drawMs = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        s.frame(zoom, tilted, quick);
        auto t1 = std::chrono::steady_clock::now();
        s.drawDirect(v);
        auto t2 = std::chrono::steady_clock::now();
        frameMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        drawMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    delete v;
    const double n = static_cast<double>(state.iterations());
    state.counters["frame_ms"] = frameMs / n;
    state.counters["draw_ms"] = drawMs / n;
    state.counters["handoff_ms"] = (frameMs - drawMs) / n;
    state.counters["objects"] = benchcity::objectCount(s.geometry);
    state.counters["placed_labels"] = s.painter.placedLabels;
    // What the canvas holds beside the map: back image, label grid, stroke buffers and the per-draw pool.
    DibImage* image = static_cast<DibImage*>(s.canvas->image);
    state.counters["image_bytes"] = image ? (double)image->stride * image->getHeight() : 0;
    state.counters["grid_bytes"] = (double)s.painter.grid.wordCount * 4;
    state.counters["buffer_bytes"] = (double)(s.canvas->strokeBuffer.capacity + s.canvas->workBuffer.capacity) * 8;
    state.counters["pool_bytes"] = (double)s.painter.poolBytes;
}

void BM_FlatFinal(benchmark::State& state) { frames(state, false, false, 1); }
void BM_FlatQuick(benchmark::State& state) { frames(state, false, true, 1); }
void BM_TiltedFinal(benchmark::State& state) { frames(state, true, false, 1); }
void BM_TiltedQuick(benchmark::State& state) { frames(state, true, true, 1); }
// A quarter of the city: longer pieces on the screen.
void BM_QuarterFlatFinal(benchmark::State& state) { frames(state, false, false, 4); }
void BM_QuarterTiltedFinal(benchmark::State& state) { frames(state, true, false, 4); }

// The geometry pass (a quick frame, no labels) on the calling thread beside cairo, both aliased or both smooth.
void BM_Geometry(benchmark::State& state)
{
    const bool tilted = state.range(0) != 0, smooth = state.range(1) != 0;
    Scene& s = scene(480, 640, CITY);
    s.direct.smooth = smooth;
    CairoFrame reference(s.w, s.h, smooth);
    MapTransform* v = s.directView(1, tilted, 1);
    timeSideBySide(state, "cairo/ours", [&] { s.drawDirect(v); }, [&] { reference.draw(s, v); });
    delete v;
    s.direct.smooth = false;
    state.SetLabel(std::string(tilted ? "tilted" : "flat") + (smooth ? " smooth" : " aliased"));
}

void frameArgs(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"w", "h", "objects"});
    b->Args({480, 640, CITY})->Args({1280, 800, CITY})->Args({1920, 1080, CITY});
    b->Args({480, 640, 1000})->Args({480, 640, 10000})->Args({480, 640, 100000});
}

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
    benchcity::CountingGrid* grid = new benchcity::CountingGrid;
    bool frozen = false;

    PaintedScene()
    {
        Scene& runtime = scene(W, H, CITY);
        const benchcity::Geometry& g = runtime.geometry;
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
            // One shield number per street, so that its pieces still join.
            const std::string shield = "A" + std::to_string(std::hash<std::string>()(g.names[i]) % 90);
            maptest::putString(attr, main ? shield + ";" + g.names[i] : g.names[i]);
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
        // The painter's own grid (cells of one pixel), counting the labels it places.
        delete painter->grid;
        painter->grid = grid;
        canvas = new MapCanvas(nullptr);
        canvas->setSize(W, H, 0x7FFFFFFF, 0x7FFFFFFF);
        entry = new MapPainterBase(map, painter, nullptr);
        canvas->addMap(entry);
        canvas->start();
    }
    void frame(int zoom, bool quick, bool tilted = false)
    {
        drawFrame(canvas, frozen, cityView(canvas, W, H, zoom, tilted, quick), quick);
    }
};

PaintedScene& paintedScene()
{
    static PaintedScene* s = new PaintedScene();
    return *s;
}

// No reference draws by layer attributes: the counter is our time per frame (goals: 8 ms flat, 10 ms tilted, on a
// quiet machine; `make bench` runs five repetitions and the table takes their median), and the labels the painter
// placed (streets, areas and points, as the painter file asks).
void paintedFrames(benchmark::State& state, int zoom, bool quick, bool tilted = false)
{
    PaintedScene& s = paintedScene();
    double ms = 0;
    int n = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        s.frame(zoom, quick, tilted);
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        n++;
    }
    state.counters["frame_ms"] = n ? ms / n : 0;
    state.counters["metres_per_pixel"] = s.canvas->lastView ? s.canvas->lastView->getMetresPerPixel() : 0;
    state.counters["symbols"] = s.symbols ? 1 : 0;
    state.counters["placed_labels"] = s.grid->placed;
}

// The layered painter's final frame beside the simple painter's on the same city, frames alternating: a ratio that
// holds on a loaded machine (goal: the layered painter within 1.3 times the simple one).
void BM_PaintedBesideSimple(benchmark::State& state)
{
    const bool tilted = state.range(0) != 0;
    PaintedScene& painted = paintedScene();
    Scene& simple = scene(W, H, CITY);
    timeSideBySide(
        state, "simple/painted", [&] { painted.frame(1, false, tilted); }, [&] { simple.frame(1, tilted, false); });
    state.counters["placed_labels"] = painted.grid->placed;
    state.counters["simple_placed_labels"] = simple.painter.placedLabels;
    state.SetLabel(tilted ? "tilted" : "flat");
}

void BM_PaintedFlatFinal(benchmark::State& state) { paintedFrames(state, 1, false); }
void BM_PaintedTiltedFinal(benchmark::State& state) { paintedFrames(state, 1, false, true); }
void BM_PaintedFlatQuick(benchmark::State& state) { paintedFrames(state, 1, true); }
void BM_PaintedQuarterFinal(benchmark::State& state) { paintedFrames(state, 4, false); }
void BM_PaintedQuarterQuick(benchmark::State& state) { paintedFrames(state, 4, true); }

BENCHMARK(BM_FlatFinal)->Apply(frameArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatQuick)->Args({W, H, CITY})->ArgNames({"w", "h", "objects"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiltedFinal)->Apply(frameArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiltedQuick)->Args({W, H, CITY})->ArgNames({"w", "h", "objects"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuarterFlatFinal)->Args({W, H, CITY})->ArgNames({"w", "h", "objects"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuarterTiltedFinal)->Args({W, H, CITY})->ArgNames({"w", "h", "objects"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Geometry)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"tilted", "smooth"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintedFlatFinal)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_PaintedTiltedFinal)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_PaintedBesideSimple)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintedFlatQuick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintedQuarterFinal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintedQuarterQuick)->Unit(benchmark::kMillisecond);

} // namespace

// The client's scaled painter at 192 dots per inch beside the plain layered painter's frame of the same city at 96,
// in the same frame size: wider lines and labels twice the size (goal: multipainter/ours at least 0.9).
#include "../src/peloxmc/MMCMultiPainter.cpp"

namespace {

// Both painters draw on the calling thread (no hand-off to a canvas's thread, which costs both the same), each into
// a canvas of its own at the same size.
struct ScaledPaintedScene {
    MultiPainter* plainPainter = nullptr;
    MMCMultiPainter* painter = nullptr;
    DirectCanvas* plainCanvas = nullptr;
    DirectCanvas* scaledCanvas = nullptr;
    MapTransform* plainView = nullptr;
    MapTransform* scaledView = nullptr;

    explicit ScaledPaintedScene(PaintedScene& plain)
    {
        plainPainter = new MultiPainter(nullptr, plain.properties, String(u"symbols"), &plain.points);
        plainPainter->symbolSets[0] = plain.symbols;
        MMCMultiPainter::Factors f = MMCMultiPainter::factorsFor(192);
        painter = new MMCMultiPainter(nullptr, plain.properties, String(u"symbols"), &plain.points, f.range, f.first,
                                      f.second, f.font);
        painter->symbolSets[0] = plain.symbols;
        plainCanvas = new DirectCanvas(W, H, plain.map, plainPainter);
        scaledCanvas = new DirectCanvas(W, H, plain.map, painter);
        plainView = cityView(plainCanvas->standing, W, H, 1, false, false);
        scaledView = cityView(scaledCanvas->standing, W, H, 1, false, false);
    }
};

// Frames drawn by each painter before the timed ones: the first frames fill the glyph caches, the symbol strips
// and the pools, which the larger labels of the scaled painter make costlier, and no later frame repeats.
constexpr int WARM_FRAMES = 3;

void BM_ScaledPainterFlatFinal(benchmark::State& state)
{
    static ScaledPaintedScene* s = new ScaledPaintedScene(paintedScene());
    static bool warm = false;
    for (int i = 0; !warm && i < WARM_FRAMES; i++) {
        s->scaledCanvas->draw(s->scaledView);
        s->plainCanvas->draw(s->plainView);
    }
    warm = true;
    timeSideBySideQuartile(state, "multipainter/ours", [&] { s->scaledCanvas->draw(s->scaledView); },
                           [&] { s->plainCanvas->draw(s->plainView); });
    state.counters["scaled_spacing"] = s->painter->spacing[5];
}

// A frame takes up to twice its time whenever another process shares its core, so the ratio is of each painter's
// fastest quarter, over some hundred frames of each.
BENCHMARK(BM_ScaledPainterFlatFinal)->Unit(benchmark::kMillisecond)->MinTime(5.0);

} // namespace
