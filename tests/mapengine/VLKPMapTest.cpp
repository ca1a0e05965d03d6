// Protocol maps: descriptions and headers, layer updates, objects and cursors, distances, benchmarks and polygons.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "mapengine/CanvasObject.h"
#include "mapengine/MapObjectClassIds.h"
#include "mapengine/MapPainterBase.h"
#include "mapengine/ObjectQuery.h"
#include "mapengine/ObjectStore.h"
#include "mapengine/PointBuffer.h"
#include "mapengine/VLKObject.h"
#include "mapengine/VLKObjectCursor.h"
#include "mapengine/VLKPLayer.h"
#include "mapengine/VLKPMap.h"
#include "mawt/Rectangle.h"
#include "mbase/ChunkAllocator.h"
#include "mutil/Listener.h"
#include "platform/os/Clock.h"
#include "support/LoggedRuntimeTest.h"
#include "MapTestData.h"

using namespace maptest;

namespace {

using Points = std::vector<std::pair<int, int>>;

std::string text(const String& s) {
    std::string out;
    for (int i = 0; i < s.length(); ++i)
        out += static_cast<char>(s.charAt(i));
    return out;
}

// Keeps the words of every notification.
class Recorder : public Listener {
public:
    int notification(ListenerSupport*, MWORD w1, MWORD w2, MWORD w3, MWORD w4, MWORD w5, MWORD w6) override {
        calls.push_back({w1, w2, w3, w4, w5, w6});
        return 0;
    }
    std::vector<std::vector<MWORD>> calls;
};

class MapTest : public LoggedRuntimeTest {
protected:
    void TearDown() override {
        delete map;
        LoggedRuntimeTest::TearDown();
    }
    // Reads a description into map; answers the error text, empty on success.
    std::string load(const MapShape& shape) {
        Reader r(mapInfo(shape));
        Exception* err = nullptr;
        map->readMapInfo(&r.io, err);
        std::string message = err ? text(err->getMessage()) : std::string();
        delete err;
        return message;
    }
    static MapShape standard() {
        MapShape m;
        m.layers = {{"pois", 300, 1, {MGenericDescriptor::STRING, MGenericDescriptor::INT}},
                    {"roads", 70000, 2,
                     {MGenericDescriptor::BYTE, MGenericDescriptor::UBYTE, MGenericDescriptor::SHORT,
                      MGenericDescriptor::INT, MGenericDescriptor::DOUBLE, MGenericDescriptor::STRING,
                      MGenericDescriptor::INT_ARR, MGenericDescriptor::SHORT}}};
        return m;
    }
    static std::string roadAttributes(int b, int ub, int s, int i, double d, const std::string& text, int last) {
        std::string a;
        a += static_cast<char>(b);
        a += static_cast<char>(ub);
        put16(a, s);
        put32(a, i);
        uint64_t bits;
        memcpy(&bits, &d, sizeof bits);
        put32(a, static_cast<int>(bits >> 32));
        put32(a, static_cast<int>(bits));
        putString(a, text);
        put16(a, last);
        return a;
    }
    // Puts point 1 into the standard map's first layer and road 2 into its second.
    void addPointAndRoad() {
        std::string attrs;
        putString(attrs, "p");
        put32(attrs, 1);
        Lists points({pointRecord(1, 10, 10, attrs)}, {});
        map->updateLayer(points.lists, 0);
        Lists roads({lineRecord(2, {{1, 1}, {5, 5}}, roadAttributes(0, 0, 0, 0, 0.0, "", 0))}, {});
        map->updateLayer(roads.lists, 1);
    }
    std::vector<int> ids(int layer, const std::vector<Rectangle>& rects, int excluded) {
        VLKObjectCursor* cursor = map->createCursor();
        cursor->init(map->layers[layer], rects.data(), static_cast<int>(rects.size()), excluded);
        std::vector<int> out;
        while (VLKObject* o = cursor->next())
            out.push_back(o->id);
        delete cursor;
        return out;
    }

    VLKPMap* map = VLKPMap::create();
};

TEST_F(MapTest, ReadsADescriptionWithItsHeader) {
    MapShape m = standard();
    m.originX = 600.0;
    m.originY = 3000.0;
    m.scaleX = 0.25;
    m.scaleY = 0.125;
    ASSERT_EQ(load(m), "");
    EXPECT_TRUE(map->infoRead);
    EXPECT_FALSE(map->noHeader);
    EXPECT_EQ(map->mapId, 5);
    EXPECT_EQ(map->infoValue, 77);
    EXPECT_EQ(map->headerStrings.size(), 1);
    EXPECT_EQ(map->headerValue, 2.5);
    ASSERT_EQ(map->layerCount, 2);
    EXPECT_EQ(map->layers[1]->firstObject, 300);
    EXPECT_EQ(map->layers[1]->attributes->size(), 8);
    EXPECT_EQ(map->layers[0]->type, 1);
    EXPECT_EQ(map->lastPointId, 1000);
    ASSERT_NE(map->store, nullptr);
    EXPECT_TRUE(map->store->isConfigured());
    EXPECT_EQ(map->store->getBits(), 12);
    // 300 points: spacing 4096 / 18.3 = 223, cells of 256 at level 2 are too wide, 64 at level 3 fit.
    EXPECT_EQ(map->store->getDepth(0), 3);
    EXPECT_TRUE(map->instanceof(OID_VLKPMAP));
    EXPECT_TRUE(map->instanceof(OID_LISTENER));
    EXPECT_TRUE(map->layers[0]->instanceof(OID_VLKPLAYER));

    // A description without a header keeps the map.
    Reader r(mapInfo(m, 0));
    Exception* err = nullptr;
    map->readMapInfo(&r.io, err);
    EXPECT_EQ(err, nullptr);
    EXPECT_TRUE(map->noHeader);
    EXPECT_EQ(map->layerCount, 2);
}

// Before the mend, these values sized arrays and the store as they came.
TEST_F(MapTest, HeaderValuesThatCannotBeAMapAreAnError) {
    struct Row {
        const char* name;
        void (*change)(MapShape&);
    } rows[] = {
        {"zero width", [](MapShape& m) { m.rasterWidth = 0; }},
        {"negative height", [](MapShape& m) { m.rasterHeight = -5; }},
        {"width over 2^30", [](MapShape& m) { m.rasterWidth = (1 << 30) + 1; }},
        {"zero scale", [](MapShape& m) { m.scaleX = 0.0; }},
        {"infinite scale", [](MapShape& m) { m.scaleY = std::numeric_limits<double>::infinity(); }},
        {"NaN scale", [](MapShape& m) { m.scaleX = std::nan(""); }},
        {"negative string count", [](MapShape& m) { m.stringCount = -1; }},
        {"negative object count", [](MapShape& m) { m.layers[1].objectCount = -1; }},
        {"object counts past the int range",
         [](MapShape& m) { m.layers[0].objectCount = m.layers[1].objectCount = INT_MAX; }},
    };
    for (const Row& row : rows) {
        MapShape m = standard();
        row.change(m);
        delete map;
        map = VLKPMap::create();
        std::string error = load(m);
        EXPECT_TRUE(error == "bad map header" || error == "bad object count") << row.name << ": " << error;
        EXPECT_FALSE(map->infoRead) << row.name;
        EXPECT_EQ(map->store, nullptr) << row.name;
    }
    // A negative layer count, which the short carries.
    MapShape m = standard();
    m.layers.clear();
    std::string bytes = mapInfo(m);
    // The layer count is the last short before the trailing record: descriptor (2 + 2 + 3) and record (4).
    size_t at = bytes.size() - 11 - 2;
    bytes[at] = static_cast<char>(0xFF);
    bytes[at + 1] = static_cast<char>(0xFF);
    Reader r(bytes);
    Exception* err = nullptr;
    map->readMapInfo(&r.io, err);
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(text(err->getMessage()), "bad map header");
    delete err;
}

TEST_F(MapTest, BiggestRasterAndObjectCountStillBuildAStore) {
    MapShape m;
    m.rasterWidth = m.rasterHeight = 1 << 30;
    m.layers = {{"dense", INT_MAX, 1, {}}};
    ASSERT_EQ(load(m), "");
    // Before the mend the density asked for depth 8, whose keys do not fit, and the store had no tree.
    ASSERT_TRUE(map->store->isConfigured());
    EXPECT_EQ(map->store->getDepth(0), ObjectStore::MAX_DEPTH);
    Lists lists({pointRecord(0, (1 << 30) - 1, 12345)}, {});
    map->updateLayer(lists.lists, 0);
    EXPECT_EQ(ids(0, {}, 0), std::vector<int>{1001});
}

TEST_F(MapTest, DepthsFollowDensityWithinTheKeyBits) {
    struct Row {
        int width, bits, count, depth;
    } rows[] = {
        {4096, 12, 0, 0},          // spacing 4096: the root covers it
        {4096, 12, 1, 1},          // spacing 2048: cells of 1024
        {4096, 12, 300, 3},        // spacing 223: cells of 64
        {4096, 12, 100000000, 6},  // cells of one unit
        {5, 3, 1000, 1},           // odd bits: cells of 2
        {1, 0, 50, 0},
        {1 << 30, 30, INT_MAX, 7},
    };
    for (const Row& r : rows)
        EXPECT_EQ(VLKPMap::layerDepth(r.width, r.bits, r.count), r.depth) << r.width << " " << r.count;
}

TEST_F(MapTest, WorldConversionsRoundTrip) {
    MapShape m = standard();
    m.originX = -600.5;
    m.originY = 2400.25;
    m.scaleX = 0.0625;
    m.scaleY = 0.125;
    ASSERT_EQ(load(m), "");
    for (int x : {0, 1, 17, 2048, 4095})
        EXPECT_EQ(map->worldToX(map->xToWorld(x)), x);
    for (int y : {0, 1, 17, 2048, 4095})
        EXPECT_EQ(map->worldToY(map->yToWorld(y)), y);
    EXPECT_EQ(map->yToWorld(4096), 2400.25);
    EXPECT_TRUE(map->contains(map->xToWorld(10), map->yToWorld(10)));
    EXPECT_FALSE(map->contains(map->xToWorld(-10), map->yToWorld(10)));
    EXPECT_FALSE(map->contains(map->xToWorld(10), map->yToWorld(4097)));
    // Far outside the int range the conversion saturates (a plain cast is undefined there).
    EXPECT_EQ(map->worldToX(1e300), INT_MAX);
    EXPECT_EQ(map->worldToX(-1e300), INT_MIN);
    EXPECT_EQ(map->worldToY(std::nan("")), INT_MIN);
    EXPECT_FALSE(map->contains(1e300, map->yToWorld(10)));
    EXPECT_FALSE(map->contains(std::nan(""), std::nan("")));
}

// The chord between two points of the ellipsoid, from the textbook form with semi-axes a and b = a (1 - f):
// radius of curvature a^2 / sqrt(a^2 cos^2 + b^2 sin^2), and z scaled by b^2 / a^2.
double referenceChord(double lon1, double lat1, double lon2, double lat2) {
    const double a = 6378137.0, f = 1 / 298.257223563, b = a * (1 - f);
    const double pi = static_cast<double>(static_cast<float>(M_PI));
    auto ecef = [&](double lonMinutes, double latMinutes, double out[3]) {
        double lon = lonMinutes / 60 * pi / 180, lat = latMinutes / 60 * pi / 180;
        double c = std::cos(lat), s = std::sin(lat);
        double n = a * a / std::sqrt(a * a * c * c + b * b * s * s);
        out[0] = n * c * std::cos(lon);
        out[1] = n * c * std::sin(lon);
        out[2] = n * (b * b) / (a * a) * s;
    };
    double p[3], q[3];
    ecef(lon1, lat1, p);
    ecef(lon2, lat2, q);
    return std::hypot(std::hypot(p[0] - q[0], p[1] - q[1]), p[2] - q[2]);
}

TEST_F(MapTest, DistanceIsTheChordThroughTheEllipsoid) {
    // One raster unit is one arc minute; the raster spans the whole globe with x = 0 at longitude -180.
    MapShape m = standard();
    m.rasterWidth = 21600;
    m.rasterHeight = 10800;
    m.originX = -10800;
    m.originY = -5400;
    ASSERT_EQ(load(m), "");
    auto raster = [&](double lonDeg, double latDeg, int& x, int& y) {
        x = map->worldToX(lonDeg * 60);
        y = map->worldToY(latDeg * 60);
    };
    struct Row {
        const char* name;
        double lon1, lat1, lon2, lat2;
    } rows[] = {
        {"same point", 10, 50, 10, 50},
        {"equator, one minute of latitude", 0, 0, 0, 1.0 / 60},
        {"equator, one minute of longitude", 0, 0, 1.0 / 60, 0},
        {"mid latitudes", 8.5, 47.25, 13.25, 52.5},
        {"north pole to 89", 0, 90, 120, 89},
        {"pole to pole", 0, 90, 0, -90},
        {"across the antimeridian", 179.5, -16, -179.5, -17},
        {"antimeridian both sides", -180, 0, 180, 0},
        {"antipodes on the equator", -90, 0, 90, 0},
        {"far south", -70, -85, 110, -85},
    };
    for (const Row& r : rows) {
        int x1, y1, x2, y2;
        raster(r.lon1, r.lat1, x1, y1);
        raster(r.lon2, r.lat2, x2, y2);
        double ours = map->getDistance(x1, y1, x2, y2);
        double ref = referenceChord(map->xToWorld(x1), map->yToWorld(y1), map->xToWorld(x2), map->yToWorld(y2));
        EXPECT_NEAR(ours, ref, 1e-6 * ref + 1e-6) << r.name;
    }
    int x, y;
    raster(0, 0, x, y);
    EXPECT_EQ(map->getDistance(x, y, x, y), 0.0);
    EXPECT_NEAR(map->getDistance(x, y, x, y - 1), 1842.90, 0.005);
    EXPECT_NEAR(map->getDistance(x, y, x + 1, y), 1855.32, 0.005);
}

TEST_F(MapTest, PointLayerIdsComeFromTheMap) {
    ASSERT_EQ(load(standard()), "");
    Recorder recorder;
    map->setListener(&recorder, true);
    std::string attrs;
    putString(attrs, "cafe");
    put32(attrs, 9);
    Lists lists({pointRecord(55, 100, 100, attrs), pointRecord(55, 200, 200, attrs), pointRecord(-3, 0, 0, attrs)},
                {pointRecord(7, 300, 300, attrs)});
    map->updateLayer(lists.lists, 0);
    std::vector<int> got = ids(0, {}, 0);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<int>{1001, 1002, 1003, 1004}));
    EXPECT_EQ(map->lastPointId, 1004);
    EXPECT_EQ(map->lastUpdatedLayer, 0);
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0], (std::vector<MWORD>{0, 0, 0, 0, 3, 1}));
    map->setListener(&recorder, false);

    // Past the int range the ids restart at the header's first point id.
    map->lastPointId = INT_MAX;
    Lists more({pointRecord(1, 5, 5, attrs)}, {});
    map->updateLayer(more.lists, 0);
    EXPECT_EQ(map->lastPointId, 1000);

    // With fixed ids the records keep theirs.
    map->idsFixed = true;
    Lists fixed({pointRecord(4242, 5, 5, attrs)}, {});
    map->updateLayer(fixed.lists, 0);
    VLKObject o;
    EXPECT_TRUE(map->loadObject(map->layers[0], &o, 4242));
}

TEST_F(MapTest, LineRecordsGetTheirBoxAndChangesKeepStartAndAttributes) {
    ASSERT_EQ(load(standard()), "");
    Points road = {{100, 200}, {150, 180}, {130, 260}};
    Lists first({lineRecord(400, road, roadAttributes(-2, 200, -300, 70000, 2.75, "Main St", 12))}, {});
    map->updateLayer(first.lists, 1);
    VLKObject o;
    ASSERT_TRUE(map->loadObject(map->layers[1], &o, 400));
    EXPECT_EQ(o.x, 100);
    EXPECT_EQ(o.y, 180);
    EXPECT_EQ(o.width, 50);
    EXPECT_EQ(o.height, 80);
    EXPECT_EQ(o.pointCount, 3);
    EXPECT_EQ(o.getByte(0), -2);
    EXPECT_EQ(o.getUnsignedByte(1), 200);
    EXPECT_EQ(o.getShort(2), -300);
    EXPECT_EQ(o.getInt(3), 70000);
    EXPECT_EQ(o.getDouble(4), 2.75);
    String s;
    o.getString(5, s);
    EXPECT_EQ(text(s), "Main St");
    EXPECT_EQ(o.getShort(7), 12);
    // Types 1 to 4 are read by all four integer getters.
    EXPECT_EQ(o.getInt(0), -2);
    EXPECT_EQ(o.getByte(3), static_cast<signed char>(70000 & 0xFF));

    // The change moves every point after the start by new steps; start point and attributes stay.
    Points moved = {{100, 200}, {400, 600}, {90, 610}, {95, 100}};
    Lists change({}, {lineChange(400, moved), lineChange(999, moved)});
    map->updateLayer(change.lists, 1);
    EXPECT_NE(logText().find("VLKPLayer: Base object for update not found 999"), std::string::npos);
    ASSERT_TRUE(map->loadObject(map->layers[1], &o, 400));
    EXPECT_EQ(o.x, 90);
    EXPECT_EQ(o.y, 100);
    EXPECT_EQ(o.width, 310);
    EXPECT_EQ(o.height, 510);
    PointBuffer points;
    ASSERT_EQ(o.decodeGeometry(points), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(points.x[i], moved[size_t(i)].first);
        EXPECT_EQ(points.y[i], moved[size_t(i)].second);
    }
    // Thinned for a window: start and end stay (the thinning itself is the decoder's).
    ASSERT_GE(o.decodeGeometryClipped(0, 0, 200, 200, 1, points), 2);
    EXPECT_EQ(points.x[0], 100);
    EXPECT_EQ(points.y[points.count - 1], 100);
    o.getString(5, s);
    EXPECT_EQ(text(s), "Main St");
    EXPECT_EQ(o.getShort(7), 12);
    EXPECT_EQ(map->store->getObjectCount(1), 1);
}

TEST_F(MapTest, RecordsThatDoNotFitTheirLengthAreSkipped) {
    ASSERT_EQ(load(standard()), "");
    std::string good = lineRecord(1, {{1, 1}, {2, 2}}, roadAttributes(0, 0, 0, 0, 0.0, "x", 0));
    std::string shortString = good;
    shortString.resize(good.size() - 3);
    std::string noGeometry = good.substr(0, 22);
    std::string hugeCount = good;
    hugeCount[20] = 15;  // a four-byte count code of 16 M points
    std::string bigString = good;
    bigString[good.size() - 4] = static_cast<char>(0xE0);  // string length 208 in a 2-byte record tail
    for (std::string* r : {&shortString, &noGeometry, &hugeCount, &bigString})
        (*r).replace(0, 4, std::string("\0\0\0\2", 4));
    Lists lists({good, shortString, noGeometry, hugeCount, bigString}, {});
    map->updateLayer(lists.lists, 1);
    EXPECT_EQ(ids(1, {}, 0), std::vector<int>{1});
    EXPECT_NE(logText().find("bad record skipped"), std::string::npos);
}

TEST_F(MapTest, CursorEdgesExclusionAndPeek) {
    ASSERT_EQ(load(standard()), "");
    map->idsFixed = true;
    std::string attrs;
    putString(attrs, "p");
    put32(attrs, 1);
    Lists lists({pointRecord(1, 100, 100, attrs), pointRecord(2, 110, 100, attrs), pointRecord(3, 110, 110, attrs),
                 pointRecord(4, 111, 100, attrs)},
                {});
    map->updateLayer(lists.lists, 0);
    // Points on the right and bottom edges are inside.
    std::vector<int> got = ids(0, {Rectangle(100, 100, 10, 10)}, 0);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<int>{1, 2, 3}));
    // An exclusion rectangle wins over an inclusion rectangle.
    got = ids(0, {Rectangle(105, 95, 10, 10), Rectangle(0, 0, 200, 200)}, 1);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<int>{1, 3}));
    // Exclusion alone.
    got = ids(0, {Rectangle(100, 100, 0, 0)}, 1);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<int>{2, 3, 4}));

    VLKObjectCursor* cursor = map->createCursor();
    cursor->init(map->layers[0], nullptr, 0, 0);
    VLKObject* peeked = cursor->peek();
    ASSERT_NE(peeked, nullptr);
    int first = peeked->id;
    EXPECT_EQ(cursor->peek(), peeked);
    VLKObject* next = cursor->next();
    EXPECT_EQ(next->id, first);
    int handed = 1;
    while (VLKObject* o = cursor->next()) {
        EXPECT_NE(o->id, first);
        ++handed;
    }
    EXPECT_EQ(handed, 4);
    // Each accepted record counts its bytes (length word included) for the layer, up to the int range.
    EXPECT_GT(map->visitedBytes[0], 0);
    map->visitedBytes[0] = INT_MAX - 10;
    cursor->init(map->layers[0], nullptr, 0, 0);
    while (cursor->next()) {
    }
    EXPECT_EQ(map->visitedBytes[0], INT_MAX);
    delete cursor;
}

// A point ends at its anchor: the attribute bytes where a line keeps its extent neither draw a probe into the
// neighbouring cells nor widen the boxes of a crowded cell. Four crowded level-3 cells (64 units) in a square, a
// dozen points each; a probe on one point reads that point's record alone, a probe between points none.
TEST_F(MapTest, PointRecordsHaveNoExtentInTheStore) {
    struct Row {
        const char* name;
        std::vector<int> attributes;
    };
    const Row rows[] = {
        {"attributes that read as an extent right and down", {4000, 4000}},
        {"attributes that read as an extent left and up", {-4000, -4000}},
        {"attributes that read as a short extent", {70, 70}},
        {"no attributes", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MapShape shape;
        shape.layers = {{"pois", 300, 1, std::vector<int>(row.attributes.size(), MGenericDescriptor::INT)}};
        ASSERT_EQ(load(shape), "");
        map->idsFixed = true;
        std::string attributes;
        for (int a : row.attributes)
            put32(attributes, a);
        std::vector<std::string> points;
        int id = 1;
        for (int cellY = 640; cellY <= 704; cellY += 64)
            for (int cellX = 640; cellX <= 704; cellX += 64)
                for (int i = 0; i < 12; ++i)
                    points.push_back(pointRecord(id++, cellX + 4 + 5 * (i % 4), cellY + 4 + 5 * (i / 4), attributes));
        Lists lists(points, {});
        map->updateLayer(lists.lists, 0);
        struct Probe {
            int x, y, candidates;
        };
        // On the first point of the lower right cell, on the last of the upper left one, and between points.
        const Probe probes[] = {{708, 708, 1}, {659, 654, 1}, {711, 710, 0}};
        for (const Probe& p : probes) {
            SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
            Rectangle probe(p.x, p.y, 0, 0);
            ObjectQuery query;
            query.init(map->store, 0, &probe, 1);
            int read = 0;
            const unsigned char* block;
            int offset, length;
            while (query.next(block, offset, length))
                ++read;
            EXPECT_EQ(read, p.candidates);
            EXPECT_EQ(ids(0, {probe}, 0).size(), static_cast<size_t>(p.candidates));
        }
    }
}

// Boxes of lines against one rectangle and against the same rectangle among others: touching an edge or a
// corner is inside, one unit beyond it is outside.
TEST_F(MapTest, CursorTestsLineBoxesInclusively) {
    ASSERT_EQ(load(standard()), "");
    std::string attrs = roadAttributes(0, 0, 0, 0, 0.0, "r", 0);
    Lists lists({lineRecord(1, {{90, 90}, {100, 100}}, attrs), lineRecord(2, {{110, 110}, {120, 130}}, attrs),
                 lineRecord(3, {{111, 100}, {120, 105}}, attrs), lineRecord(4, {{50, 105}, {99, 106}}, attrs),
                 lineRecord(5, {{0, 105}, {200, 106}}, attrs), lineRecord(6, {{105, 111}, {106, 140}}, attrs)},
                {});
    map->updateLayer(lists.lists, 1);
    const Rectangle r(100, 100, 10, 10);
    const Rectangle far(5000, 5000, 1, 1);
    for (const std::vector<Rectangle>& rects : {std::vector<Rectangle>{r}, std::vector<Rectangle>{far, r}}) {
        std::vector<int> got = ids(1, rects, 0);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, (std::vector<int>{1, 2, 5})) << rects.size() << " rectangles";
    }
}

// The point count's code takes 1, 2 or 4 bytes; the geometry and the attributes behind it are found for each.
TEST_F(MapTest, CursorObjectsFindGeometryAndAttributesBehindEveryCountSize) {
    ASSERT_EQ(load(standard()), "");
    struct Case {
        int points;
        std::string code;
    };
    const Case cases[] = {{3, std::string(1, char(3 + 16))},
                          {240, std::string{char(0), char(240)}},
                          {4000, std::string{char(15), char(0), char(0x0F), char(0xA0)}}};
    for (const Case& c : cases) {
        Points road;
        for (int i = 0; i < c.points; ++i)
            road.push_back({1000 + i, 2000 + (i % 7) * 3});
        std::string record = lineRecord(c.points, road, roadAttributes(-5, 7, 9, 11, 0.5, "Lane", 4321));
        record.replace(20, 1, c.code);
        Lists lists({record}, {});
        map->updateLayer(lists.lists, 1);
        const Rectangle box(1000, 2000, 0, 0);
        VLKObjectCursor* cursor = map->createCursor();
        cursor->init(map->layers[1], &box, 1, 0);
        VLKObject* o = cursor->next();
        ASSERT_NE(o, nullptr) << c.points;
        EXPECT_EQ(o->id, c.points);
        EXPECT_EQ(o->pointCount, c.points);
        PointBuffer buffer;
        ASSERT_EQ(o->decodeGeometry(buffer), c.points);
        EXPECT_EQ(buffer.x[c.points - 1], road.back().first);
        EXPECT_EQ(buffer.y[c.points - 1], road.back().second);
        String name;
        o->getString(5, name);
        EXPECT_EQ(text(name), "Lane");
        EXPECT_EQ(o->getShort(7), 4321);
        EXPECT_EQ(cursor->next(), nullptr);
        delete cursor;
        unsigned char flags[2] = {0, 1};
        map->clearLayers(flags, 2);
    }
}

// A line record of count points in format f (zero steps, so the map's box is the start point), with the count
// code of its size.
std::string recordOfFormat(int id, int f, int count, int x, int y, const std::string& attributes) {
    std::string s;
    put32(s, id);
    s += std::string(16, '\0');
    if (count < 240) {
        putCount(s, count);
    } else if (count < 3840) {
        s += static_cast<char>(count >> 8);
        s += static_cast<char>(count);
    } else {
        s += static_cast<char>(15);
        s += static_cast<char>(count >> 16);
        s += static_cast<char>(count >> 8);
        s += static_cast<char>(count);
    }
    s += static_cast<char>(f);
    put32(s, x);
    put32(s, y);
    // Step-byte formats: 0x88 is the zero step; the others: zero deltas of their widths (0 is one byte).
    int xBytes = (f >> 3) == 0 ? 1 : f >> 3, yBytes = (f & 7) == 0 ? 1 : f & 7;
    int step = f >= 64 ? 1 : xBytes + yBytes;
    s += std::string(static_cast<size_t>(step) * static_cast<size_t>(count - 1), f >= 64 ? char(0x88) : '\0');
    return s + attributes;
}

// The cursor hands out what loading each object by its id gives, field by field (the start of the attributes as
// the attributes really lie), over every count size and geometry format, in both kinds of layer, and through clones.
TEST_F(MapTest, CursorObjectsMatchLoadedObjectsFieldByField) {
    ASSERT_EQ(load(standard()), "");
    const int formats[] = {0, 9, 18, 36, 12, 64, 70};
    const int counts[] = {1, 2, 7, 239, 240, 1000, 3840, 5000};
    std::vector<std::string> roads, pois;
    int id = 1;
    for (int f : formats)
        for (int count : counts) {
            std::string attributes = roadAttributes(id, 2 * id, 3 * id, 4 * id, id / 8.0, "R" + std::to_string(id), id);
            roads.push_back(recordOfFormat(id, f, count, 2 * id, id, attributes));
            ++id;
        }
    for (; id <= 2000; ++id)
        roads.push_back(recordOfFormat(id, formats[id % 7], 1 + id % 20, 2 * id, id,
                                       roadAttributes(id, 0, 0, 4 * id, 0.0, std::string(size_t(id % 30), 'x'), id)));
    for (int p = 0; p < 500; ++p) {
        std::string attrs;
        putString(attrs, std::string(size_t(p % 9), 'p'));
        put32(attrs, p);
        pois.push_back(pointRecord(p, 7 * p, 3 * p, attrs));
    }
    map->idsFixed = true;
    Lists roadLists(roads, {}), poiLists(pois, {});
    map->updateLayer(roadLists.lists, 1);
    map->updateLayer(poiLists.lists, 0);

    const Rectangle part(400, 200, 1200, 600);
    ChunkAllocator pool(4096);
    for (int layer : {1, 0})
        for (bool all : {true, false}) {
            SCOPED_TRACE(testing::Message() << "layer " << layer << (all ? " whole" : " part"));
            VLKObjectCursor* cursor = map->createCursor();
            cursor->init(map->layers[layer], all ? nullptr : &part, all ? 0 : 1, 0);
            int handed = 0;
            while (VLKObject* o = cursor->next()) {
                ++handed;
                VLKObject loaded;
                ASSERT_TRUE(map->loadObject(map->layers[layer], &loaded, o->id));
                VLKObject* copy = o->clone(&pool);
                for (const VLKObject* got : {o, copy}) {
                    EXPECT_EQ(got->id, loaded.id);
                    EXPECT_EQ(got->x, loaded.x);
                    EXPECT_EQ(got->y, loaded.y);
                    EXPECT_EQ(got->width, loaded.width);
                    EXPECT_EQ(got->height, loaded.height);
                    EXPECT_EQ(got->layer, loaded.layer);
                    EXPECT_EQ(got->data, loaded.data);
                    EXPECT_EQ(got->geometryOffset, loaded.geometryOffset);
                    EXPECT_EQ(got->pointCount, loaded.pointCount);
                    EXPECT_EQ(got->attributeOffset(), loaded.attributeOffset());
                }
                String a, b;
                o->getString(layer == 1 ? 5 : 0, a);
                loaded.getString(layer == 1 ? 5 : 0, b);
                EXPECT_EQ(text(a), text(b));
                EXPECT_EQ(o->getInt(layer == 1 ? 3 : 1), loaded.getInt(layer == 1 ? 3 : 1));
            }
            delete cursor;
            int stored = layer == 1 ? 2000 : 500;
            if (all)
                EXPECT_EQ(handed, stored);
            else
                EXPECT_GT(handed, 0);
        }
}

TEST_F(MapTest, ObjectsCompareByIdAndLayer) {
    ASSERT_EQ(load(standard()), "");
    VLKObject a, b, c;
    a.id = b.id = c.id = 17;
    a.layer = b.layer = map->layers[0];
    c.layer = map->layers[1];
    a.x = 5;
    b.x = 6;
    EXPECT_TRUE(a.equals(&b));
    EXPECT_FALSE(a.equals(&c));
    EXPECT_EQ(a.hashCode(), b.hashCode());
    EXPECT_EQ(text(a.toString()), "VLKObject #17");
    EXPECT_FALSE(a.equals(map));

    CanvasObject canvas;
    canvas.id = -4;
    canvas.extra = 9;
    canvas.layer = map->layers[1];
    ChunkAllocator arena(4096);
    VLKObject* clone = canvas.clone(&arena);
    EXPECT_EQ(typeid(*clone), typeid(VLKObject));
    EXPECT_EQ(clone->id, -4);
    EXPECT_TRUE(clone->equals(&canvas));
    clone->~VLKObject();
    VLKObject* heapClone = a.clone(nullptr);
    EXPECT_TRUE(heapClone->equals(&a));
    delete heapClone;
}

TEST_F(MapTest, WrongGetterForAFieldLogsAndGivesNeutralValues) {
    ASSERT_EQ(load(standard()), "");
    map->idsFixed = true;
    std::string attrs;
    putString(attrs, "name");
    put32(attrs, 31);
    Lists lists({pointRecord(8, 10, 10, attrs)}, {});
    map->updateLayer(lists.lists, 0);
    VLKObject o;
    ASSERT_TRUE(map->loadObject(map->layers[0], &o, 8));
    EXPECT_EQ(o.getInt(1), 31);
    EXPECT_EQ(o.getInt(0), 0);
    EXPECT_NE(logText().find("ERROR"), std::string::npos);
    EXPECT_NE(logText().find("IllegalArgumentException"), std::string::npos);
    String s("old");
    o.getString(1, s);
    EXPECT_EQ(s.length(), 0);
    EXPECT_EQ(o.getDouble(0), 0.0);
    EXPECT_EQ(o.getInt(9), 0);
    VLKObject* byNumber = map->getObject(8);
    ASSERT_NE(byNumber, nullptr);
    EXPECT_EQ(byNumber->x, 10);
    delete byNumber;
    EXPECT_EQ(map->getObject(9), nullptr);
}

TEST_F(MapTest, ClearLayersEmptiesFlaggedLayersAndNotifies) {
    ASSERT_EQ(load(standard()), "");
    map->idsFixed = true;
    addPointAndRoad();
    EXPECT_GT(map->getStoredBytes(-1), map->getStoredBytes(0));
    Recorder recorder;
    map->setListener(&recorder, true);
    unsigned char flags[2] = {1, 0};
    map->clearLayers(flags, 2);
    EXPECT_TRUE(ids(0, {}, 0).empty());
    EXPECT_EQ(ids(1, {}, 0), std::vector<int>{2});
    EXPECT_EQ(map->generation, 1);
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0][0], 1);
    EXPECT_EQ(recorder.calls[0][1], reinterpret_cast<MWORD>(flags));
    map->clearLayers(nullptr, 0);
    EXPECT_EQ(map->getStoredBytes(-1), 0);
    map->setListener(&recorder, false);
}

// Flags made for fewer layers than the map has (it was described again meanwhile) name only their own layers.
TEST_F(MapTest, ClearLayersReadsNoFlagBeyondTheGivenCount) {
    ASSERT_EQ(load(standard()), "");
    ASSERT_EQ(map->layerCount, 2);
    addPointAndRoad();
    std::unique_ptr<unsigned char[]> flags(new unsigned char[1]{1});
    map->clearLayers(flags.get(), 1);
    EXPECT_EQ(map->getStoredBytes(0), 0);
    EXPECT_GT(map->getStoredBytes(1), 0);
}

TEST_F(MapTest, BenchmarksDecayWithTime) {
    ASSERT_EQ(load(standard()), "");
    plat::TestClock::set(1000000, 1000000);
    map->updateBenchmarks();
    EXPECT_EQ(map->benchmarks[0], 1.0);  // an empty layer rates 1.0
    map->benchmarks[0] = 0.0;
    plat::TestClock::advance(500);
    map->updateBenchmarks();
    // Half a second keeps 0.5^0.5 of the old value.
    EXPECT_NEAR(map->benchmarks[0], 1 - std::pow(0.5, 0.5), 1e-12);
    map->benchmarks[0] = 0.25;
    plat::TestClock::advance(31000);
    map->updateBenchmarks();
    EXPECT_EQ(map->benchmarks[0], 1.0);
    map->benchmarks[0] = 0.0;
    plat::TestClock::advance(3600001);
    map->updateBenchmarks();
    EXPECT_NE(logText().find("Either client was inactive for about an hour"), std::string::npos);
    // Taken as 30 s: 0.5^30 of the old value stays.
    EXPECT_NEAR(map->benchmarks[0], 1 - std::pow(0.5, 30), 1e-15);
    // A clock that went back is also taken as 30 s.
    map->lastBenchmarkTime += 100000;
    map->benchmarks[0] = 0.0;
    map->updateBenchmarks();
    EXPECT_NE(logText().find("VLKPMap::updateBenchmarks(): currentTimeMillis overflowed."), std::string::npos);
    EXPECT_NEAR(map->benchmarks[0], 1 - std::pow(0.5, 30), 1e-15);
    plat::TestClock::clear();
}

TEST_F(MapTest, PainterBaseKeepsACursorAndLayerFlags) {
    ASSERT_EQ(load(standard()), "");
    MapPainterBase* base = new MapPainterBase(map, nullptr, new Object);
    EXPECT_TRUE(base->instanceof(OID_MAPPAINTERBASE));
    ASSERT_NE(base->cursor, nullptr);
    base->layerFlags[0] = base->layerFlags[1] = 1;
    delete base;
}

TEST(PointInPolygon, Cases) {
    const int sx[] = {0, 10, 10, 0}, sy[] = {0, 0, 10, 10};
    const int tx[] = {0, 20, 0}, ty[] = {0, 10, 20};
    struct Row {
        const char* name;
        const int *xs, *ys;
        int n, px, py;
        bool inside;
    } rows[] = {
        {"no vertex", sx, sy, 0, 5, 5, false},
        {"square centre", sx, sy, 4, 5, 5, true},
        {"right of square", sx, sy, 4, 15, 5, false},
        {"left of square", sx, sy, 4, -1, 5, false},
        {"triangle inside", tx, ty, 3, 5, 10, true},
        {"triangle outside", tx, ty, 3, 15, 15, false},
        {"one vertex", sx, sy, 1, 0, 0, false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(pointInPolygon(r.xs, r.ys, r.n, r.px, r.py), r.inside) << r.name;
    // Coordinates whose products leave the int range.
    const int bx[] = {-2000000000, 2000000000, 2000000000, -2000000000};
    const int by[] = {-2000000000, -2000000000, 2000000000, 2000000000};
    EXPECT_TRUE(pointInPolygon(bx, by, 4, 1999999999, 1999999999));
    EXPECT_FALSE(pointInPolygon(bx, by, 4, 2000000001, 0));
    // A slanted edge across the whole range: its width times the height above its start needs more than 64 bits.
    const int dx[] = {INT32_MIN, INT32_MAX, INT32_MIN};
    const int dy[] = {INT32_MIN, INT32_MAX, INT32_MAX};
    EXPECT_TRUE(pointInPolygon(dx, dy, 3, 0, INT32_MAX - 1));
    EXPECT_FALSE(pointInPolygon(dx, dy, 3, INT32_MAX - 1, INT32_MAX - 2));
}

}  // namespace
