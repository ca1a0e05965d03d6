// bench-libs: peloxmrc maplet mapengine protocol mwt mapplication bitmapgraphics mawt mnet mzip mutil mbase platform
// Declared map objects beside references: a 1,000-point outline turned and moved with the fixed-point rotation
// beside the same turn in doubles, and 10,000 corridor hit tests on a 1,000-point line beside Boost.Geometry's
// point-to-line distance; and 10,000 to 1,000,000 objects declared on the canvas at the map commands' four levels and
// removed again, beside the same in standard containers (time per declaration grows at most with the logarithm of
// the count).
#include <benchmark/benchmark.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/point_xy.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <list>
#include <map>
#include <memory>
#include <random>
#include <unordered_map>
#include <utility>
#include <vector>

#include "SideBySide.h"
#include "mapengine/CanvasObject.h"
#include "mapengine/MapCanvas.h"
#include "mapengine/MapTransform.h"
#include "mapengine/PointBuffer.h"
#include "mbase/String.h"
#include "peloxmrc/FixedRotation.h"
#include "peloxmrc/MRCObjectOwner.h"
#include "peloxmrc/MRCPolyline.h"

namespace {

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BLine = bg::model::linestring<BPoint>;

constexpr int OUTLINE = 1000, LINE = 1000, PROBES = 10000;

// An outline of 1,000 points in 16.16, turned with scale size / 65536 into pixels and moved to the marker's place.
void BM_TurnAndMoveOutline(benchmark::State& state)
{
    PointBuffer source, target;
    source.ensureCapacity(OUTLINE, false);
    for (int i = 0; i < OUTLINE; i++) {
        double a = i * 2 * 3.141592653589793 / OUTLINE;
        source.x[i] = int(65536 * (1 + 0.3 * std::cos(5 * a)) * std::cos(a));
        source.y[i] = int(65536 * (1 + 0.3 * std::cos(5 * a)) * std::sin(a));
    }
    source.count = OUTLINE;
    std::vector<int> xs(OUTLINE), ys(OUTLINE);
    double theta = 0.0;
    const double size = 24.0;
    timeSideBySide(
        state, "double/ours",
        [&] {
            theta += 0.01;
            FixedRotation turn(size / 65536, theta);
            FixedRotation::copy(target, source);
            turn.rotateAll(target);
            FixedRotation::translateAll(target, 240, 320);
            benchmark::DoNotOptimize(target.x[OUTLINE / 2]);
        },
        [&] {
            double c = std::cos(theta) * size / 65536, s = std::sin(theta) * size / 65536;
            for (int i = 0; i < OUTLINE; i++) {
                double x = source.x[i], y = source.y[i];
                xs[i] = int(std::lround(c * x - s * y)) + 240;
                ys[i] = int(std::lround(s * x + c * y)) + 320;
            }
            benchmark::DoNotOptimize(xs[OUTLINE / 2]);
        });
}
BENCHMARK(BM_TurnAndMoveOutline);

class Owner : public MRCObjectOwner {
public:
    bool loadIcon(IconStyle*, const MCHAR*, const MCHAR*, int, const String&, double, int, int) override { return false; }
    int getZoomLevel() override { return 3; }
    double getLineWidthFactor() override { return 1.0; }
    MRCLocation* findMapObject(const String&) override { return nullptr; }
    Object* findHandler(const String&) override { return nullptr; }
    Trigger* getTrigger() override { return nullptr; }
    void repaintAll() override {}
};

// Four pixels of 5 map units: a corridor of 20 units.
class View : public MapTransform {
public:
    View() : MapTransform(nullptr) {}
    int screenToMapLength(int pixels) override { return pixels * 5; }
};

// A 1,000-point wandering line and 10,000 points near it, each tested for a hit.
void BM_CorridorHitTests(benchmark::State& state)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> step(-400, 400);
    std::vector<int> xs(LINE), ys(LINE);
    xs[0] = ys[0] = 500000;
    BLine reference;
    for (int i = 0; i < LINE; i++) {
        if (i > 0) {
            xs[i] = xs[i - 1] + step(random);
            ys[i] = ys[i - 1] + step(random);
        }
        bg::append(reference, BPoint(xs[i], ys[i]));
    }
    std::vector<int> px(PROBES), py(PROBES);
    std::uniform_int_distribution<int> near(-30, 30);
    for (int k = 0; k < PROBES; k++) {
        int s = int(random() % LINE);
        px[k] = xs[s] + near(random);
        py[k] = ys[s] + near(random);
    }
    Owner owner;
    MRCPolyline line(&owner, nullptr, String(u"bench"));
    line.setPoints(xs.data(), ys.data(), LINE);
    line.placed = true;
    line.visible = true;
    View view;
    const double half = view.screenToMapLength(owner.getZoomLevel() + 1) / 2.0;
    int ourHits = 0, boostHits = 0;
    timeSideBySide(
        state, "boost/ours",
        [&] {
            ourHits = 0;
            for (int k = 0; k < PROBES; k++)
                ourHits += line.containsPoint(&view, px[k], py[k]);
            benchmark::DoNotOptimize(ourHits);
        },
        [&] {
            boostHits = 0;
            for (int k = 0; k < PROBES; k++)
                boostHits += bg::distance(BPoint(px[k], py[k]), reference) <= half;
            benchmark::DoNotOptimize(boostHits);
        });
    state.counters["ourHits"] = ourHits;
    state.counters["boostHits"] = boostHits;
}
BENCHMARK(BM_CorridorHitTests)->Unit(benchmark::kMillisecond);

// The reference: each level's objects in a list, and each object's list places in a hash table.
class StandardObjectList {
public:
    void add(int level, CanvasObject* object)
    {
        auto& list = levels[level];
        places[object].emplace_back(level, list.insert(list.end(), object));
    }
    void remove(CanvasObject* object)
    {
        auto found = places.find(object);
        if (found == places.end())
            return;
        for (auto& place : found->second)
            levels[place.first].erase(place.second);
        places.erase(found);
    }

private:
    std::map<int, std::list<CanvasObject*>> levels;
    std::unordered_map<CanvasObject*, std::vector<std::pair<int, std::list<CanvasObject*>::iterator>>> places;
};

// n objects declared at the levels the map commands use (the top one and three below it), then removed in the order
// declared (scrambled 0) or in a scrambled order, as the component's table of objects hands them back (scrambled 1):
// the first shows the work per declaration, the second adds what the memory costs once it outgrows the caches.
void BM_DeclareAndRemoveObjects(benchmark::State& state)
{
    const int n = int(state.range(0));
    const bool scrambled = state.range(1) != 0;
    static const int levels[4] = {0, 10, 20, 30};
    std::unique_ptr<CanvasObject[]> objects(new CanvasObject[size_t(n)]);
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; i++)
        order[size_t(i)] = i;
    if (scrambled)
        std::shuffle(order.begin(), order.end(), std::mt19937(11));
    MapCanvas canvas(nullptr);
    auto declareAndRemove = [&] {
        for (int i = 0; i < n; i++)
            canvas.addObject(&objects[size_t(i)], levels, 4);
        for (int i : order)
            canvas.removeObjects(&objects[size_t(i)], false, nullptr);
    };
    // The processor time of this thread: on a busy machine the wall clock counts the other processes too.
    double oursSeconds = 0;
    auto cpuSeconds = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    };
    timeSideBySide(
        state, "std/ours",
        [&] {
            const double start = cpuSeconds();
            declareAndRemove();
            oursSeconds += cpuSeconds() - start;
        },
        [&] {
            StandardObjectList reference;
            for (int i = 0; i < n; i++)
                for (int level : levels)
                    reference.add(level, &objects[size_t(i)]);
            for (int i : order)
                reference.remove(&objects[size_t(i)]);
        });
    state.counters["ns_per_declaration"] = oursSeconds * 1e9 / (double(n) * double(state.iterations()));
}
BENCHMARK(BM_DeclareAndRemoveObjects)
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1}})
    ->ArgNames({"objects", "scrambled"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);

}  // namespace
