// bench-libs: mapengine protocol mawt mutil mbase platform
// Area queries on 100k map objects: the map's cursor (objects decoded as painters get them) and the store's index
// alone beside Boost.Geometry's R-tree (bulk loaded, R* splits), and the cursor beside a brute-force scan of all
// boxes, on the same query boxes. Also the memory the store holds
// per object (pool chunks: blocks, nodes and id lists) against the packed records themselves, and how queries and
// memory grow from 10k to 1M objects.
#include <benchmark/benchmark.h>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "SideBySide.h"
#include "mapengine/MapObjectGCThread.h"
#include "mapengine/ObjectQuery.h"
#include "mapengine/ObjectStore.h"
#include "mapengine/VLKObject.h"
#include "mapengine/VLKObjectCursor.h"
#include "mapengine/VLKPLayer.h"
#include "mapengine/VLKPMap.h"
#include "mawt/Rectangle.h"
#include "mbase/MemoryManager.h"
#include "mbase/String.h"
#include "protocol/MGenericDescriptor.h"

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using BPoint = bg::model::point<int, 2, bg::cs::cartesian>;
using BBox = bg::model::box<BPoint>;
using Value = std::pair<BBox, int>;

constexpr int OBJECTS = 100000;
constexpr int SIDE = 1 << 20;
constexpr int QUERIES = 256;

struct Box {
    int x, y, w, h, id;
};

void put32(std::string& s, int v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        s += static_cast<char>(static_cast<uint32_t>(v) >> shift);
}

// A road of 8 points with 1-byte steps (format 9), an int class and a short name: 56 to 60 bytes, with its length.
std::string roadEntry(int id, int x, int y, std::mt19937& rng) {
    std::string r;
    put32(r, id);
    r += std::string(16, '\0');
    r += static_cast<char>(8 + 16);
    r += static_cast<char>(9);
    put32(r, x);
    put32(r, y);
    std::uniform_int_distribution<int> step(-100, 100);
    for (int i = 0; i < 7; ++i) {
        r += static_cast<char>(step(rng));
        r += static_cast<char>(step(rng));
    }
    put32(r, id % 17);
    std::string name = "Road " + std::to_string(id % 1000);
    r += static_cast<char>(name.size() + 16);
    r += name;
    std::string entry;
    put32(entry, static_cast<int>(r.size()));
    return entry + r;
}

enum Layout { UNIFORM, CLUSTERED };

// Roads (100k unless told), spread evenly or around 60 towns of differing sizes (as map data is).
struct Data {
    VLKPMap map;
    std::vector<Box> boxes;
    bgi::rtree<Value, bgi::rstar<16>> tree;
    int objects;
    Layout layout;
    std::vector<std::pair<int, int>> towns;
    int64_t recordBytes = 0;
    int64_t heldAfterLoad = 0, freeAfterLoad = 0;

    // references: the boxes and the R-tree beside the map (left out where only the store is measured).
    explicit Data(Layout layout, int objects = OBJECTS, bool references = true) : objects(objects), layout(layout) {
        std::mt19937 rng(layout == UNIFORM ? 1 : 2);
        map.rasterWidth = map.rasterHeight = SIDE;
        map.scaleX = map.scaleY = 1.0;
        map.layerCount = 1;
        map.layers = new VLKPLayer*[1];
        VLKPLayer* layer = new VLKPLayer;
        layer->map = &map;
        layer->type = 2;
        layer->objectCount = objects;
        layer->attributes = new MGenericDescriptor;
        layer->attributes->addField(u"class", MGenericDescriptor::INT, nullptr);
        layer->attributes->addField(u"name", MGenericDescriptor::STRING, nullptr);
        map.layers[0] = layer;
        map.visitedBytes = new int[1]();
        map.benchmarks = new double[1]();
        map.idsFixed = true;
        map.createStore();

        std::uniform_int_distribution<int> anywhere(1000, SIDE - 1000);
        for (int i = 0; i < 60; ++i)
            towns.push_back({anywhere(rng), anywhere(rng)});
        {
            std::vector<std::string> entries;
            for (int id = 0; id < objects; ++id) {
                entries.push_back(placedEntry(id, rng));
                recordBytes += static_cast<int64_t>(entries.back().size()) - 4;
            }
            std::vector<unsigned char*> list;
            for (std::string& e : entries)
                list.push_back(reinterpret_cast<unsigned char*>(&e[0]));
            list.push_back(nullptr);
            unsigned char* none = nullptr;
            unsigned char** lists[2] = {list.data(), &none};
            map.updateLayer(lists, 0);
        }
        heldAfterLoad = map.getPoolSize(&freeAfterLoad);
        // As after every update in the client: the trimming thread squeezes the holes out of the pool.
        map.startGC();
        map.gcThread->join(-1);
        if (!references)
            return;

        // The boxes the map computed, for the references.
        VLKObjectCursor* cursor = map.createCursor();
        cursor->init(layer, nullptr, 0, 0);
        std::vector<Value> values;
        while (VLKObject* o = cursor->next()) {
            boxes.push_back({o->x, o->y, o->width, o->height, o->id});
            values.push_back({BBox(BPoint(o->x, o->y), BPoint(o->x + o->width, o->y + o->height)), o->id});
        }
        delete cursor;
        tree = bgi::rtree<Value, bgi::rstar<16>>(values.begin(), values.end());
    }

    // The road of id at a place drawn as the layout spreads its roads.
    std::string placedEntry(int id, std::mt19937& rng) const {
        std::uniform_int_distribution<int> anywhere(1000, SIDE - 1000);
        int x, y;
        if (layout == UNIFORM) {
            x = anywhere(rng);
            y = anywhere(rng);
        } else {
            const auto& town = towns[static_cast<size_t>(id) % towns.size() * (id % 3 == 0 ? 0 : 1)];
            std::normal_distribution<double> spread(0.0, 2000.0 + 300.0 * static_cast<double>(id % 60));
            x = std::min(std::max(town.first + static_cast<int>(spread(rng)), 800), SIDE - 800);
            y = std::min(std::max(town.second + static_cast<int>(spread(rng)), 800), SIDE - 800);
        }
        return roadEntry(id, x, y, rng);
    }
};

// Uniform data of other sizes, one at a time (a million roads take a few hundred megabytes with their references).
Data& dataOfSize(int objects) {
    static Data* d = nullptr;
    if (!d || d->objects != objects) {
        delete d;
        d = nullptr;
        d = new Data(UNIFORM, objects);
    }
    return *d;
}

Data& data(Layout layout) {
    static Data* uniform = nullptr;
    static Data* clustered = nullptr;
    Data*& d = layout == UNIFORM ? uniform : clustered;
    if (!d)
        d = new Data(layout);
    return *d;
}

// Query boxes of one size, centred on objects (so that they land where the data is).
std::vector<Rectangle> queryBoxes(const Data& d, int size) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<size_t> pick(0, d.boxes.size() - 1);
    std::vector<Rectangle> out;
    for (int i = 0; i < QUERIES; ++i) {
        const Box& b = d.boxes[pick(rng)];
        out.push_back(Rectangle(b.x - size / 2, b.y - size / 2, size, size));
    }
    return out;
}

// What a run of queries hands out: the number of hits and the sum of their ids, so that each side reads the id of
// every hit (as a caller would) and the two sides' answers are compared by more than their number.
struct Answer {
    int64_t hits = 0, ids = 0;
    void add(int id) {
        ++hits;
        ids += id;
    }
    bool operator!=(const Answer& other) const { return hits != other.hits || ids != other.ids; }
};

Answer ours(Data& d, VLKObjectCursor* cursor, const std::vector<Rectangle>& queries) {
    Answer answer;
    for (const Rectangle& q : queries) {
        cursor->init(d.map.layers[0], &q, 1, 0);
        while (VLKObject* o = cursor->next())
            answer.add(o->id);
    }
    return answer;
}

int be32(const unsigned char* p) {
    return static_cast<int>((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]);
}

// The index alone: the store's rectangle query and the box test on the packed record, without decoding objects.
Answer oursIndex(Data& d, const std::vector<Rectangle>& queries) {
    Answer answer;
    ObjectQuery query;
    const unsigned char* block;
    int offset, length;
    for (const Rectangle& q : queries) {
        query.init(d.map.store, 0, &q, 1);
        while (query.next(block, offset, length)) {
            const unsigned char* r = block + offset;
            int64_t x = be32(r + 4), y = be32(r + 8);
            if (q.x <= x + be32(r + 12) && x <= int64_t(q.x) + q.width && q.y <= y + be32(r + 16) &&
                y <= int64_t(q.y) + q.height)
                answer.add(be32(r));
        }
    }
    return answer;
}

Answer rtree(Data& d, const std::vector<Rectangle>& queries) {
    Answer answer;
    for (const Rectangle& q : queries) {
        BBox box(BPoint(q.x, q.y), BPoint(q.x + q.width, q.y + q.height));
        for (auto it = d.tree.qbegin(bgi::intersects(box)); it != d.tree.qend(); ++it)
            answer.add(it->second);
    }
    return answer;
}

Answer scan(Data& d, const std::vector<Rectangle>& queries) {
    Answer answer;
    for (const Rectangle& q : queries)
        for (const Box& b : d.boxes)
            if (q.x <= b.x + b.w && b.x <= q.x + q.width && q.y <= b.y + b.h && b.y <= q.y + q.height)
                answer.add(b.id);
    return answer;
}

// Arguments: layout, query side in raster units.
void setUp(benchmark::State& state, Data*& d, std::vector<Rectangle>& queries) {
    d = &data(static_cast<Layout>(state.range(0)));
    queries = queryBoxes(*d, static_cast<int>(state.range(1)));
}

void BM_QueryBesideRtree(benchmark::State& state) {
    Data* d;
    std::vector<Rectangle> queries;
    setUp(state, d, queries);
    VLKObjectCursor* cursor = d->map.createCursor();
    Answer a = ours(*d, cursor, queries), b = rtree(*d, queries);
    if (a != b) {
        state.SkipWithError("different answers");
        delete cursor;
        return;
    }
    char label[64];
    snprintf(label, sizeof label, "%.4f%% of the objects per query", 100.0 * static_cast<double>(a.hits) / QUERIES / OBJECTS);
    state.SetLabel(label);
    timeSideBySide(
        state, "rtree/ours", [&] { benchmark::DoNotOptimize(ours(*d, cursor, queries)); },
        [&] { benchmark::DoNotOptimize(rtree(*d, queries)); });
    delete cursor;
}

void BM_IndexBesideRtree(benchmark::State& state) {
    Data* d;
    std::vector<Rectangle> queries;
    setUp(state, d, queries);
    if (oursIndex(*d, queries) != rtree(*d, queries)) {
        state.SkipWithError("different answers");
        return;
    }
    timeSideBySide(
        state, "rtree/ours", [&] { benchmark::DoNotOptimize(oursIndex(*d, queries)); },
        [&] { benchmark::DoNotOptimize(rtree(*d, queries)); });
}

// Arguments: objects, query side. The queries of BM_QueryBesideRtree over 10k, 100k and 1M evenly spread roads: time
// per query against hits per query and the tree's depth, and the bytes held per object.
void BM_QueryGrowth(benchmark::State& state) {
    Data& d = dataOfSize(static_cast<int>(state.range(0)));
    std::vector<Rectangle> queries = queryBoxes(d, static_cast<int>(state.range(1)));
    VLKObjectCursor* cursor = d.map.createCursor();
    Answer answer = ours(d, cursor, queries);
    if (answer != rtree(d, queries)) {
        state.SkipWithError("different answers");
        delete cursor;
        return;
    }
    double oursSeconds = 0;
    int64_t runs = 0;
    timeSideBySide(
        state, "rtree/ours",
        [&] {
            auto t0 = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(ours(d, cursor, queries));
            oursSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            ++runs;
        },
        [&] { benchmark::DoNotOptimize(rtree(d, queries)); });
    delete cursor;
    state.counters["hits_per_query"] = static_cast<double>(answer.hits) / QUERIES;
    state.counters["ours_us_per_query"] = runs ? 1e6 * oursSeconds / static_cast<double>(runs * QUERIES) : 0;
    state.counters["depth"] = d.map.store->getDepth(0);
    state.counters["held_bytes_per_object"] = static_cast<double>(d.map.getPoolSize(nullptr)) / d.objects;
    state.counters["record_bytes_per_object"] = static_cast<double>(d.recordBytes) / d.objects;
}

void BM_QueryBesideScan(benchmark::State& state) {
    Data* d;
    std::vector<Rectangle> queries;
    setUp(state, d, queries);
    queries.resize(16);
    VLKObjectCursor* cursor = d->map.createCursor();
    Answer a = ours(*d, cursor, queries), b = scan(*d, queries);
    if (a != b) {
        state.SkipWithError("different answers");
        delete cursor;
        return;
    }
    timeSideBySide(
        state, "scan/ours", [&] { benchmark::DoNotOptimize(ours(*d, cursor, queries)); },
        [&] { benchmark::DoNotOptimize(scan(*d, queries)); });
    delete cursor;
}

// Argument: layout. Every object of the layer, through the cursor (no rectangle: the records in store order) beside
// the R-tree asked for the whole raster: the least a hit costs each side, what a query that hits many objects tends
// to. The cursor reads each object's whole record (some 60 bytes) where the tree reads its box and id (20).
void BM_EveryObjectBesideRtree(benchmark::State& state) {
    Data& d = data(static_cast<Layout>(state.range(0)));
    VLKObjectCursor* cursor = d.map.createCursor();
    const std::vector<Rectangle> whole = {Rectangle(0, 0, SIDE, SIDE)};
    auto everyObject = [&] {
        Answer answer;
        cursor->init(d.map.layers[0], nullptr, 0, 0);
        while (VLKObject* o = cursor->next())
            answer.add(o->id);
        return answer;
    };
    if (everyObject() != rtree(d, whole) || everyObject().hits != OBJECTS) {
        state.SkipWithError("different answers");
        delete cursor;
        return;
    }
    auto ours = [&] { benchmark::DoNotOptimize(everyObject()); };
    auto reference = [&] { benchmark::DoNotOptimize(rtree(d, whole)); };
    double oursSeconds = 0, referenceSeconds = 0;
    alternateSides(
        state, [&] { oursSeconds += secondsOf(ours); }, [&] { referenceSeconds += secondsOf(reference); });
    delete cursor;
    double objects = static_cast<double>(state.iterations()) * OBJECTS;
    state.counters["rtree/ours"] = oursSeconds > 0 ? referenceSeconds / oursSeconds : 0;
    state.counters["ours_ns_per_object"] = 1e9 * oursSeconds / objects;
    state.counters["rtree_ns_per_object"] = 1e9 * referenceSeconds / objects;
}

// Bytes the store holds per object, as a multiple of the packed records: as loaded (held in chunks, and used by
// live blocks), and after the trimming thread's compaction (at most one chunk's worth free).
void BM_StoreMemory(benchmark::State& state) {
    Data& d = data(static_cast<Layout>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(d.map.getPoolSize(nullptr));
    int64_t freeBytes = 0;
    int64_t held = d.map.getPoolSize(&freeBytes);
    double records = static_cast<double>(d.recordBytes);
    state.counters["record_bytes_per_object"] = records / OBJECTS;
    state.counters["loaded_held_over_records"] = static_cast<double>(d.heldAfterLoad) / records;
    state.counters["loaded_used_over_records"] = static_cast<double>(d.heldAfterLoad - d.freeAfterLoad) / records;
    state.counters["trimmed_held_over_records"] = static_cast<double>(held) / records;
    state.counters["nodes_per_object"] = static_cast<double>(d.map.store->getNodeCount()) / OBJECTS;
    state.counters["depth"] = d.map.store->getDepth(0);
}

// The C library's accounting counts only its main arena, and blocks in a thread's cache of freed blocks as in use:
// the bench runs with one arena for every thread and no such caches, set before main (the binary starts itself
// again with them). Every benchmark of the binary runs so, ours and the references alike.
constexpr const char* HEAP_TUNABLES = "glibc.malloc.arena_max=1:glibc.malloc.tcache_count=0";

bool heapAccounted() {
    const char* tunables = getenv("GLIBC_TUNABLES");
    if (tunables && strcmp(tunables, HEAP_TUNABLES) == 0)
        return true;
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> words;
    for (std::string word; std::getline(in, word, '\0');)
        words.push_back(word);
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);
    if (words.empty() || setenv("GLIBC_TUNABLES", HEAP_TUNABLES, 1) != 0)
        return false;
    execv("/proc/self/exe", argv.data());
    return false;
}

const bool HEAP_ACCOUNTED = heapAccounted();

// The bytes the C library has handed out and not had back, by its own accounting.
int64_t heapInUse() {
    struct mallinfo2 info = mallinfo2();
    return static_cast<int64_t>(info.uordblks + info.hblkhd);
}

// Arguments: layout, objects, phase (0: as loaded, 1: after a small update). Everything the store holds, counted by
// the C library (the map's pool with its free room, the staging arena, the staged changes' buckets and heaps, the
// commit's working arrays, the id lists and tables) over the packed records, once the update's input is freed and
// the trimming thread has squeezed the pool, as the client leaves it between updates.
void BM_StoreHeld(benchmark::State& state) {
    const Layout layout = static_cast<Layout>(state.range(0));
    const int objects = static_cast<int>(state.range(1));
    const bool updated = state.range(2) != 0;
    if (!HEAP_ACCOUNTED) {
        state.SkipWithError("the C library's accounting misses threads' arenas and caches");
        return;
    }
    int64_t base = heapInUse();
    int64_t held = 0, recordBytes = 0, pool = 0, poolFree = 0;
    {
        Data* d = nullptr;
        for (auto _ : state) {
            state.PauseTiming();
            delete d;
            base = heapInUse();
            state.ResumeTiming();
            d = new Data(layout, objects, false);
            recordBytes = d->recordBytes;
            if (updated) {
                // A small update: 100 roads placed anew and 20 new ones.
                std::mt19937 rng(5);
                std::uniform_int_distribution<int> pickId(0, objects - 1);
                std::vector<std::string> entries;
                for (int i = 0; i < 120; ++i) {
                    int id = i < 100 ? pickId(rng) : objects + i;
                    entries.push_back(d->placedEntry(id, rng));
                    if (i >= 100)
                        recordBytes += static_cast<int64_t>(entries.back().size()) - 4;
                }
                std::vector<unsigned char*> list;
                for (std::string& e : entries)
                    list.push_back(reinterpret_cast<unsigned char*>(&e[0]));
                list.push_back(nullptr);
                unsigned char** lists[2] = {list.data(), nullptr};
                d->map.updateLayer(lists, 0);
                d->map.startGC();
                d->map.gcThread->join(-1);
            }
            state.PauseTiming();
            held = heapInUse() - base;
            pool = d->map.getPoolSize(&poolFree);
            state.ResumeTiming();
        }
        delete d;
    }
    state.counters["store_held_over_records"] = static_cast<double>(held) / static_cast<double>(recordBytes);
    state.counters["store_held_bytes_per_object"] = static_cast<double>(held) / objects;
    // Of it, the map's pool (as BM_StoreMemory counts) and the room free in it.
    state.counters["pool_over_records"] = static_cast<double>(pool) / static_cast<double>(recordBytes);
    state.counters["pool_free_over_records"] = static_cast<double>(poolFree) / static_cast<double>(recordBytes);
    state.counters["record_bytes_per_object"] = static_cast<double>(recordBytes) / objects;
}

// Argument: layout. A burst of UPDATES updates of UPDATED randomly chosen roads each, every road placed anew as the
// layout spreads them, each update committed on its own, on a 100k store of its own (the other benchmarks' references
// stay true). The trimming thread squeezes the pool after each burst, outside the time.
constexpr int UPDATES = 20;
constexpr int UPDATED = 5000;

void BM_RandomUpdates(benchmark::State& state) {
    static Data* stores[2] = {nullptr, nullptr};
    Layout layout = static_cast<Layout>(state.range(0));
    Data*& d = stores[layout];
    if (!d)
        d = new Data(layout);
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> pickId(0, d->objects - 1);
    std::vector<std::string> entries(static_cast<size_t>(UPDATES) * UPDATED);
    std::vector<std::vector<unsigned char*>> lists(UPDATES);
    unsigned char* none = nullptr;
    for (auto _ : state) {
        for (int u = 0; u < UPDATES; ++u) {
            lists[u].clear();
            for (int i = 0; i < UPDATED; ++i) {
                std::string& e = entries[static_cast<size_t>(u) * UPDATED + i];
                e = d->placedEntry(pickId(rng), rng);
                lists[u].push_back(reinterpret_cast<unsigned char*>(&e[0]));
            }
            lists[u].push_back(nullptr);
        }
        auto t0 = std::chrono::steady_clock::now();
        for (int u = 0; u < UPDATES; ++u) {
            unsigned char** update[2] = {lists[u].data(), &none};
            d->map.updateLayer(update, 0);
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        d->map.startGC();
        d->map.gcThread->join(-1);
    }
    state.counters["objects"] = d->map.store->getObjectCount(0);
}

// Query sides: about 0.01%, 0.1% and 1% of the raster's area (uniform data), and a 1-unit probe.
BENCHMARK(BM_QueryBesideRtree)
    ->ArgsProduct({{UNIFORM, CLUSTERED}, {1, 10486, 33159, 104858}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IndexBesideRtree)
    ->ArgsProduct({{UNIFORM, CLUSTERED}, {1, 10486, 33159, 104858}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EveryObjectBesideRtree)->Arg(UNIFORM)->Arg(CLUSTERED)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QueryBesideScan)->ArgsProduct({{UNIFORM, CLUSTERED}, {10486, 104858}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreMemory)->Arg(UNIFORM)->Arg(CLUSTERED)->Iterations(1);
BENCHMARK(BM_StoreHeld)
    ->ArgsProduct({{UNIFORM, CLUSTERED}, {10000, 100000, 1000000}, {0, 1}})
    ->ArgNames({"layout", "objects", "updated"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomUpdates)->Arg(UNIFORM)->Arg(CLUSTERED)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryGrowth)
    ->ArgsProduct({{10000, 100000, 1000000}, {1, 10486, 104858}})
    ->ArgNames({"objects", "side"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
