// bench-libs: peloxmrc maplet mapengine protocol mwt mapplication bitmapgraphics mawt mnet mzip mutil mbase platform cairo pixman-1
// The map rendering component beside references: a frame of declared objects (a 1,000-point route, 200 polygons
// and 5,000 point objects whose icons come from their caches) drawn by its painter in the canvas's three draw
// phases, beside cairo drawing the same projected geometry and pixman blitting the same icons into a 16-bit
// surface, with the memory requests of our paint counted; and the command interpreter on a batch of 1,000
// "DeclarePeloxLocation" and one "SetMapView", beside building the same objects directly (the ceiling: each made,
// reading its declaration, placed, entered in a table and registered with the canvas at the four draw levels).
#include "../tests/mapengine/MapTestData.h"
#include "../tests/support/DeclarationRecord.h"
#include "SideBySide.h"
#include "mapengine/MapCanvas.h"
#include "mapengine/MapEventListener.h"
#include "mapengine/MapPainterBase.h"
#include "mapengine/MapTransform.h"
#include "mapengine/VLKPMap.h"
#include "mapengine/VorlinkREPackage.h"
#include "maplet/Maplet.h"
#include "mawt/Graphics.h"
#include "mawt/Image.h"
#include "mawt/Rectangle.h"
#include "mawt/Toolkit.h"
#include "mbase/Hashtable.h"
#include "mbase/HashtableEnumeration.h"
#include "mbase/System.h"
#include "mutil/UtilContext.h"
#include "peloxmrc/IconStyle.h"
#include "peloxmrc/MRC.h"
#include "peloxmrc/MRCLocation.h"
#include "peloxmrc/MRCPainter.h"
#include "peloxmrc/MRCPolygon.h"
#include "peloxmrc/MRCPolyline.h"
#include "platform/display/Display.h"
#include "protocol/VLKNamedRecord.h"

#include <benchmark/benchmark.h>
#include <cairo/cairo.h>
#include <pixman.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

// Memory requests while counting is on: every new and every request of the system's own allocator ends in malloc,
// which this binary wraps around the C library's.
static std::atomic<bool> counting{false};
// The benchmark sets this to zero before each of our paints and reads it after. Both atomics have
// constant initial values, so malloc calls made during program start-up already find them valid.
static std::atomic<long> requests{0};

extern "C" void* __libc_malloc(std::size_t n);
// Forwards to glibc's own entry point, since calling malloc here would recurse. Only malloc is
// replaced, so direct calloc and realloc calls are not counted. The switch is process-wide: a
// request from another thread counts too while it is on.
extern "C" void* malloc(std::size_t n)
{
    // Relaxed order is enough, because no other data is published through the flag or the counter.
    if (counting.load(std::memory_order_relaxed))
        requests.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}

namespace {

using R = DeclarationRecord;
constexpr int W = 480, H = 640, ROUTE = 1000, AREAS = 200, POINTS = 5000, BATCH = 1000;
// The anchor is half the icon's side, so an icon is centred on its point.
constexpr int ICON = 16, ICON_ANCHOR = 8;

// A painter that shows no layer: the map entry only gives the views their map.
class BlankPainter : public MapEventListener {
public:
    // Leaves the caller's layer array as it was handed in.
    void getVisibleLayers(MapTransform*, unsigned char*) override {}
};

// Runs its body once per process. The flag is a plain bool, so the first call must not race with
// another; here it is reached through Stage's constructor.
void startRuntime()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    plat::Display::reset(plat::DisplayConfig{W, H, 16, 192});
    System::init();
    UtilContext::create();
    Toolkit::init(0);
    VorlinkREPackage::init(0, String(u""), 1);
}

// The map (4096 x 4096 raster near 50 degrees north), its canvas (not started) and the component on them.
struct Stage {
    VLKPMap* map = new VLKPMap();
    BlankPainter blank;
    MapCanvas* canvas = nullptr;
    Rectangle bounds{0, 0, W, H};
    Maplet* maplet = nullptr;
    MRC* mrc = nullptr;

    // Wires the pieces by hand: the canvas gets the map through a MapPainterBase, the maplet gets
    // canvas and map, and the component reaches both through the maplet.
    Stage()
    {
        startRuntime();
        maptest::MapShape shape;
        shape.originX = 600;
        shape.originY = 3000;
        shape.scaleX = shape.scaleY = 0.001;
        maptest::readShape(map, shape);
        map->infoRead = true;
        canvas = new MapCanvas(nullptr);
        canvas->setSize(W, H, 0x7FFFFFFF, 0x7FFFFFFF);
        canvas->addMap(new MapPainterBase(map, &blank, nullptr));
        maplet = new Maplet(canvas, nullptr, &bounds, nullptr);
        maplet->map = map;
        mrc = new MRC();
        mrc->maplet = maplet;
    }
    // Makes a new transform on each call, which the caller keeps. 2048 is the middle of the 4096
    // raster, and the height asked for follows the screen's shape: 4096 * 640 / 480 gives 5461 in
    // whole numbers.
    MapTransform* view()
    {
        MapTransform* v = new MapTransform(canvas);
        v->setCenter(2048, 2048);
        v->zoomToSize(4096, 4096 * H / W);
        return v;
    }
};

// Built on first use and kept until the process ends. Both benchmarks share it, so whatever one
// leaves in the component or canvas is there for the other.
Stage& stage()
{
    static Stage* s = new Stage();
    return *s;
}

// The declared objects of the frame, placed, shown and with their icons in their caches.
struct Frame {
    // The order matters, as the constructor finds objects by index: 0 is the route, 1 to 200 are
    // the polygons, 201 to 5200 the points.
    std::vector<MRCLocation*> objects;
    MRCPainter* painter;
    Image* icon;
    Image* target;
    MapTransform* view;
    // The projected geometry and icon places for the references.
    std::vector<std::pair<double, double>> route;
    std::vector<std::vector<std::pair<double, double>>> areas;
    // Top left corners, with the anchor already taken off. All three lists are filled once, so the
    // references' timed work contains no projection.
    std::vector<std::pair<int, int>> places;

    Frame()
    {
        Stage& s = stage();
        painter = new MRCPainter(s.mrc);
        painter->setMap(nullptr, s.canvas);
        view = s.view();
        target = Image::createImage(W, H, 0);
        icon = Image::createImage(ICON, ICON, 0);
        Graphics* g = icon->getGraphics(nullptr);
        g->setColor(Color(200, 40, 40, 255));
        g->fillRect(0, 0, ICON, ICON);
        delete g;
        std::mt19937 random(7);
        // The margin keeps whole polygons on the raster: with a radius of 60 around a centre in
        // 100 to 3996, corners stay within 40 to 4056.
        std::uniform_int_distribution<int> anywhere(100, 3996);
        VLKPMap* map = s.map;
        // Declarations carry world coordinates, so raster positions are turned into them here and
        // turned back by computeMapCoordinates below.
        auto world = [&](int x, int y) { return std::make_pair(map->xToWorld(x), map->yToWorld(y)); };
        // The route: a meandering line across the raster.
        std::vector<double> lons, lats;
        for (int i = 0; i < ROUTE; i++) {
            // x runs from 100 to 3992 (i = 999 adds 3892), and y swings 1500 either side of 2048,
            // from about 548 to 3548. At 0.02 radians a step, one wave takes about 314 points, so
            // the route has a little over three.
            auto w = world(100 + i * 3896 / ROUTE, 2048 + static_cast<int>(1500 * std::sin(i * 0.02)));
            lons.push_back(w.first);
            lats.push_back(w.second);
        }
        MRCPolyline* line = new MRCPolyline(s.mrc, painter, String(u"route"));
        line->readDeclaration(R().str(u"MapObjectID", u"route").coordinates(lons, lats)
                                  .recs(u"StrokePaintRules", {R::lineRule(u"AREAS", 2000000000,
                                                                          {R::strokeDetail(0, 5, R::color(0, 0, 200, 255), 0)})})
                                  .build(),
                              false);
        objects.push_back(line);
        for (int a = 0; a < AREAS; a++) {
            int cx = anywhere(random), cy = anywhere(random);
            std::vector<double> alons, alats;
            for (int k = 0; k < 6; k++) {
                // 1.047 is close to a third of pi, so the six corners go once round a near-regular
                // hexagon.
                auto w = world(cx + static_cast<int>(60 * std::cos(k * 1.047)), cy + static_cast<int>(60 * std::sin(k * 1.047)));
                alons.push_back(w.first);
                alats.push_back(w.second);
            }
            MRCPolygon* area = new MRCPolygon(s.mrc, painter, String(u"area") + a);
            area->readDeclaration(R().str(u"MapObjectID", u"area").coordinates(alons, alats)
                                      .color(u"FillColor", 0, 160, 0, 255).color(u"StrokeColor", 0, 90, 0, 255)
                                      .build(),
                                  false);
            objects.push_back(area);
        }
        // A template on the stack: each point gets its own heap IconStyle made from it, and all of
        // them name the one icon image.
        IconStyle cached;
        cached.reset();
        cached.image = icon;
        cached.anchor = Point(ICON_ANCHOR, ICON_ANCHOR);
        for (int p = 0; p < POINTS; p++) {
            auto w = world(anywhere(random), anywhere(random));
            MRCLocation* point = new MRCLocation(s.mrc, painter, painter, painter, String(u"p") + p);
            point->readDeclaration(R().str(u"MapObjectID", u"p").coordinate(u"Coordinate", w.first, w.second)
                                       .i32(u"SymbolID", 3).build(),
                                   false);
            point->iconCache.setElementAt(new IconStyle(cached), 0);
            objects.push_back(point);
        }
        for (MRCLocation* o : objects) {
            // Must come before the projection below, which reads the raster coordinates xs, ys, x
            // and y.
            o->computeMapCoordinates(map);
            o->visible = true;
        }
        // The references' input: the same points through the same view.
        auto project = [&](int mx, int my) {
            int sx = 0, sy = 0;
            view->mapToScreen(mx, my, 0, sx, sy);
            return std::make_pair(sx + 0.5, sy + 0.5);
        };
        for (int i = 0; i < line->pointCount; i++)
            route.push_back(project(line->xs[i], line->ys[i]));
        // Starts at 1 because index 0 is the route.
        for (int a = 1; a <= AREAS; a++) {
            std::vector<std::pair<double, double>> outline;
            for (int i = 0; i < objects[a]->pointCount; i++)
                outline.push_back(project(objects[a]->xs[i], objects[a]->ys[i]));
            areas.push_back(outline);
        }
        for (int p = 0; p < POINTS; p++) {
            // Skips the route and the 200 polygons: p = 0 is index 201, the last point index 5200.
            MRCLocation* o = objects[1 + AREAS + p];
            int sx = 0, sy = 0;
            view->mapToScreen(o->x, o->y, 0, sx, sy);
            // With the anchor of 8, a point at 240, 320 has its icon's corner at 232, 312.
            places.push_back({sx - ICON_ANCHOR, sy - ICON_ANCHOR});
        }
    }
    // Our frame: the three draw phases of every object, as the canvas's draw calls the painter, into the graphics
    // that the canvas keeps from frame to frame.
    void paint()
    {
        // Made on the first paint only, so a paint before the measurement keeps this cost out of
        // it.
        if (!g) {
            g = target->getGraphics(nullptr);
            g->clipRect(0, 0, W, H);
        }
        g->setColor(Color(240, 240, 220, 255));
        g->fillRect(0, 0, W, H);
        // Phases are the outer loop: every object finishes phase 10 before any starts phase 20, so
        // a later phase of an early object draws after the earlier phases of all the others.
        for (int phase : {10, 20, 30})
            for (MRCLocation* o : objects)
                painter->paint(o, phase, view, g);
        // Inside the paint, so that work the graphics has put off until a flush is timed and
        // counted with the frame.
        g->flush();
    }
    Graphics* g = nullptr;
};

// The first call builds all 5,201 objects, so it has to happen before timing starts.
Frame& frame()
{
    static Frame* f = new Frame();
    return *f;
}

void BM_FrameBesideCairoAndPixman(benchmark::State& state)
{
    Frame& f = frame();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB16_565, W, H);
    cairo_t* cr = cairo_create(surface);
    // Edges are drawn hard, with no partly covered pixels to blend.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // Uses cairo's own pixel memory and stride, in the same 5-6-5 layout, so both libraries draw
    // into one picture without a copy.
    pixman_image_t* destination = pixman_image_create_bits(
        PIXMAN_r5g6b5, W, H, reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface)),
        cairo_image_surface_get_stride(surface));
    // 0xFFC82828 is opaque 200, 40, 40, the colour that filled our icon. pixman keeps using this
    // vector's memory, so it must outlive the image.
    std::vector<uint32_t> iconPixels(ICON * ICON, 0xFFC82828);
    pixman_image_t* icon = pixman_image_create_bits(PIXMAN_a8r8g8b8, ICON, ICON, iconPixels.data(), ICON * 4);
    // Creates the frame's graphics and lets first-use work happen before any paint is counted.
    f.paint();
    long counted = 0, paints = 0;
    timeSideBySide(
        state, "cairo/ours",
        [&] {
            // Counting is on for our paint alone, so requests by cairo, pixman and the harness
            // stay out of the figure.
            requests = 0;
            counting = true;
            f.paint();
            counting = false;
            counted += requests.load();
            paints++;
        },
        [&] {
            // The same background as our frame: 240, 240, 220 on cairo's scale of 0 to 1.
            cairo_set_source_rgb(cr, 240 / 255.0, 240 / 255.0, 220 / 255.0);
            cairo_paint(cr);
            for (const auto& outline : f.areas) {
                cairo_move_to(cr, outline[0].first, outline[0].second);
                for (size_t i = 1; i < outline.size(); i++)
                    cairo_line_to(cr, outline[i].first, outline[i].second);
                cairo_close_path(cr);
                cairo_set_source_rgb(cr, 0, 160 / 255.0, 0);
                // Keeps the path so that the outline can be stroked from it; the stroke then
                // clears it, and the next polygon starts with an empty path.
                cairo_fill_preserve(cr);
                cairo_set_source_rgb(cr, 0, 90 / 255.0, 0);
                cairo_set_line_width(cr, 1);
                cairo_stroke(cr);
            }
            cairo_move_to(cr, f.route[0].first, f.route[0].second);
            for (size_t i = 1; i < f.route.size(); i++)
                cairo_line_to(cr, f.route[i].first, f.route[i].second);
            cairo_set_source_rgb(cr, 0, 0, 200 / 255.0);
            // Width 5 and blue 200 match the stroke declared for our route.
            cairo_set_line_width(cr, 5);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_stroke(cr);
            // cairo must finish its pending drawing before pixman writes to the same pixels
            // directly.
            cairo_surface_flush(surface);
            for (const auto& p : f.places)
                pixman_image_composite32(PIXMAN_OP_OVER, icon, nullptr, destination, 0, 0, 0, 0, p.first, p.second,
                                         ICON, ICON);
            // Tells cairo that its pixels were changed behind its back, before the next round
            // draws on the surface again.
            cairo_surface_mark_dirty(surface);
        });
    // The mean over all our timed paints; the test avoids a division by zero when none ran.
    state.counters["allocations_per_paint"] = paints ? static_cast<double>(counted) / paints : 0;
    pixman_image_unref(icon);
    // Released before the surface, because this image points into the surface's memory.
    pixman_image_unref(destination);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_FrameBesideCairoAndPixman)->Unit(benchmark::kMillisecond);

// The interpreter's batch: 1,000 declarations and a SetMapView framing them, in one envelope.
MGeneric* batch(std::vector<R>& declarations)
{
    R r;
    r.i32(u"answerCode", 13).i32(u"empty", 0).str(u"componentName", u"MRC");
    for (R& d : declarations)
        r.rec(u"DeclarePeloxLocation", d);
    // Names the first and last of the batch, so "d999" has to change along with BATCH.
    r.rec(u"SetMapView", R().rec(u"ClippingWidth", R().i32(u"MinimumWidth", 0).dbl(u"ViewPercentage", 10.0))
                             .strings(u"MapObjectIDs", {u"d0", u"d999"}));
    VLKNamedRecord* record = new VLKNamedRecord(String(u"MLC"), r.descriptor(), true);
    // Layout and values both come from r, so it is complete before the record is made and filled.
    r.fill(record);
    return record;
}

void BM_CommandsBesideDirectObjects(benchmark::State& state)
{
    Stage& s = stage();
    std::vector<R> declarations;
    std::mt19937 random(11);
    std::uniform_int_distribution<int> anywhere(100, 3996);
    for (int i = 0; i < BATCH; i++) {
        std::u16string id = u"d";
        for (char c : std::to_string(i))
            id += static_cast<char16_t>(c);
        // Both sides work from these same declarations. Symbol ids cycle through 0 to 39, each
        // used 25 times in the batch.
        declarations.push_back(R().str(u"MapObjectID", id.c_str())
                                   .coordinate(u"Coordinate", s.map->xToWorld(anywhere(random)),
                                               s.map->yToWorld(anywhere(random)))
                                   .i32(u"SymbolID", i % 40)
                                   .str(u"Description", u"a place"));
    }
    MGeneric* envelope = nullptr;
    std::vector<MGeneric*> records;
    Hashtable direct(50, 1.5);
    // 10, 20 and 30 are the phases that Frame::paint goes through; level 0 is added here.
    const int levels[4] = {0, 10, 20, 30};
    std::vector<std::u16string> ids;
    for (int i = 0; i < BATCH; i++) {
        std::u16string id = u"d";
        for (char c : std::to_string(i))
            id += static_cast<char16_t>(c);
        // Entry i equals the id in declaration i. The direct side names its objects from this
        // list, and clearOurs removes by it.
        ids.push_back(id);
    }
    auto clearOurs = [&] {
        std::vector<const MCHAR*> all;
        // These pointers lead into the strings of ids, which must stay unchanged until the removal
        // returns.
        for (const auto& id : ids)
            all.push_back(id.c_str());
        s.mrc->removeMapObjects(all.data(), BATCH);
    };
    // Collects the objects first, since the cleared table no longer leads to them. Each one leaves
    // the canvas before it is deleted, so that the canvas holds no pointer to a dead object.
    auto clearDirect = [&] {
        HashtableEnumeration e;
        direct.elements(e);
        std::vector<MRCLocation*> made;
        while (e.hasMoreElements())
            made.push_back(static_cast<MRCLocation*>(e.nextElement()));
        direct.clear(true, false);
        for (MRCLocation* o : made) {
            s.canvas->removeObjects(o, false, nullptr);
            delete o;
        }
    };
    timeSideBySidePrepared(
        state, "direct/ours",
        [&] {
            // Also runs before the first batch, when none of the ids has been declared yet.
            clearOurs();
            envelope = batch(declarations);
        },
        [&] { s.mrc->processCommand(envelope); },
        [&] {
            clearDirect();
            records.clear();
            // Records are built in the preparing step, as the envelope is for our side, so neither
            // working step includes making its input.
            for (R& d : declarations)
                records.push_back(d.build());
        },
        [&] {
            for (int i = 0; i < BATCH; i++) {
                MRCLocation* o = new MRCLocation(s.mrc, nullptr, nullptr, nullptr, String(ids[i].c_str()));
                o->readDeclaration(records[i], false);
                // Needs the coordinate just read from the declaration, and comes before the canvas
                // is given the object.
                o->computeMapCoordinates(s.map);
                direct.put(new String(o->objectId), o, true, false);
                s.canvas->addObject(o, levels, 4);
            }
        });
    // The stage outlives this benchmark, so both sides' objects are taken off the shared canvas
    // and component.
    clearOurs();
    clearDirect();
    // Read after the removal: it shows how many objects the component still holds, not the size of
    // the batch.
    state.counters["objects"] = s.mrc->getObjectCount();
}
BENCHMARK(BM_CommandsBesideDirectObjects)->Unit(benchmark::kMillisecond);

}  // namespace
