// test-labels: threads
// The layered painter drawing the town map on a running canvas: areas, lines in their strokes, shields, line and
// area labels, symbols with labels and displacement, visibility by zoom, quick frames and hit tests. Frames are
// saved as PNG under the build folder and checked at named places.
#include "PainterTestSupport.h"

#include <climits>
#include <cstring>
#include <mutex>
#include <set>

#include "mapengine/LabelGrid.h"
#include "mapengine/MapTransform.h"
#include "mapengine/MapView.h"
#include "mapengine/ObjectStore.h"
#include "mapengine/VLKObject.h"
#include "mawt/Rectangle.h"
#include "mbase/Memory.h"
#include "mutil/Listener.h"
#include "protocol/MGenericDescriptor.h"

using namespace paintertest;

namespace {

constexpr uint32_t BACKGROUND = 0xC8C8D2;

// The map objects that a hit test reports (code 101), by id.
class HitList : public Listener {
public:
    int notification(ListenerSupport*, MWORD code, MWORD object, MWORD, MWORD, MWORD, MWORD) override
    {
        if (code == 101)
            ids.insert(reinterpret_cast<VLKObject*>(object)->id);
        return 0;
    }
    std::set<int> ids;
};

// A label grid in which every box that meets the blocked rectangle counts as taken.
class BlockingGrid : public LabelGrid {
public:
    bool test(int l, int t, int r, int b) override
    {
        if (l < blockRight && blockLeft < r && t < blockBottom && blockTop < b)
            return true;
        return LabelGrid::test(l, t, r, b);
    }
    int blockLeft = 0, blockTop = 0, blockRight = 0, blockBottom = 0;
};

class MultiPainterPaintTest : public PainterRuntimeTest {
protected:
    void SetUp() override
    {
        PainterRuntimeTest::SetUp();
        makePainter();
    }
    // The painter file as the fixture gives it, or with the line of one layer replaced.
    void makePainter(int replacedLayer = 0, const std::string& line = std::string())
    {
        if (replacedLayer) {
            std::string text = painterPropertyText();
            std::string key = std::to_string(replacedLayer) + "=";
            size_t at = text.find("\n" + key) + 1;
            text.replace(at + key.size(), text.find('\n', at) - at - key.size(), line);
            delete properties;
            properties = loadProperties(text);
        }
        makePainterCanvas();
        addArea(map, I_PARKS, 1, {{1200, 1200}, {2000, 1250}, {1900, 1900}, {1250, 1850}, {1200, 1200}}, "Rose Garden");
        addArea(map, I_WATER, 2, {{2300, 2300}, {3000, 2300}, {3000, 2900}, {2300, 2900}, {2300, 2300}}, "Lake");
        addLine(map, I_MAIN_ROADS, 10, {{300, 2048}, {3800, 2048}}, "Ring Road");
        addLine(map, I_MAIN_ROADS, 15, {{2200, 400}, {3900, 1000}}, "A1;Harbour Road");
        addLine(map, I_STREETS, 11, {{1024, 300}, {1024, 3800}}, "Mill Lane");
        addLine(map, I_ONE_WAY, 12, {{2600, 2950}, {3400, 3700}}, "Canal Street", 1);
        addLine(map, I_PATHS, 13, {{1500, 2500}, {2000, 2500}}, "Towpath");
        addLine(map, I_MOTORWAYS, 14, {{800, 3300}, {3200, 3500}}, "M6 Motorway");
        addSight(map, 20, 2600, 1500, "Castle");
        addShop(map, 21, 1500, 2800, "Baker", 12);
        addShop(map, 22, 1500, 2800, "Butcher", 14);
    }
    void remakePainter(int replacedLayer, const std::string& line)
    {
        dropPainterCanvas();
        makePainter(replacedLayer, line);
    }
    // Shows the map around (cx, cy), w x h map units fitted into the canvas; about 9.75 metres per pixel for the
    // town (3000 x 4000).
    int show(int cx = 2048, int cy = 2048, int w = 3000, int h = 4000)
    {
        return showView([&](MapTransform* v) {
            v->setCenter(cx, cy);
            v->zoomToSize(w, h);
        });
    }
    // Pixels of colour in the box (x0, y0)-(x1, y1), inclusive.
    int count(uint32_t colour, int x0, int y0, int x1, int y1)
    {
        int n = 0;
        for (int y = std::max(y0, 0); y <= std::min(y1, canvas->height - 1); y++)
            for (int x = std::max(x0, 0); x <= std::min(x1, canvas->width - 1); x++)
                n += px(x, y) == colour;
        return n;
    }
    // Pixels within tolerance of colour in every channel in the box: the cores of smoothed glyphs.
    int countLike(uint32_t colour, int tolerance, int x0, int y0, int x1, int y1)
    {
        int n = 0;
        for (int y = std::max(y0, 0); y <= std::min(y1, canvas->height - 1); y++)
            for (int x = std::max(x0, 0); x <= std::min(x1, canvas->width - 1); x++) {
                uint32_t p = px(x, y);
                bool like = true;
                for (int shift : {0, 8, 16})
                    like &= std::abs((int)(p >> shift & 255) - (int)(colour >> shift & 255)) <= tolerance;
                n += like;
            }
        return n;
    }
    // Text pixels of a dark text colour in the box.
    int textLike(uint32_t colour, int x0, int y0, int x1, int y1) { return countLike(colour, 72, x0, y0, x1, y1); }
    // Pixels of colour within r of the screen point of the map point (x, y).
    int countNear(uint32_t colour, int x, int y, int r)
    {
        auto s = screenOf(x, y);
        return count(colour, s.first - r, s.second - r, s.first + r, s.second + r);
    }
    // The run of colour from (x, y) on in steps of (dx, dy).
    int run(uint32_t colour, int x, int y, int dx, int dy)
    {
        int n = 0;
        while (x >= 0 && y >= 0 && x < canvas->width && y < canvas->height && px(x, y) == colour) {
            n++;
            x += dx;
            y += dy;
        }
        return n;
    }
    // Runs of colours from the centre (x, y) outwards in steps of (dx, dy), as (colour, length) pairs, up to the
    // background.
    std::vector<std::pair<uint32_t, int>> runsFrom(int x, int y, int dx, int dy)
    {
        std::vector<std::pair<uint32_t, int>> runs;
        for (int i = 0; i < 30; i++) {
            uint32_t p = px(x, y);
            if (p == BACKGROUND)
                break;
            int n = run(p, x, y, dx, dy);
            runs.push_back({p, n});
            x += n * dx;
            y += n * dy;
        }
        return runs;
    }
    std::set<int> hitsAt(int x, int y, int tolerancePixels = 1)
    {
        HitList hits;
        auto s = screenOf(x, y);
        canvas->findObjectsAt(s.first, s.second, canvas->lastView->screenToMapLength(tolerancePixels), &hits);
        return hits.ids;
    }
    int countNearLike(uint32_t colour, int x, int y, int r)
    {
        auto c = screenOf(x, y);
        return textLike(colour, c.first - r, c.second - r, c.first + r, c.second + r);
    }
    // Pixels in the box that are none of the colours given.
    int countOther(std::set<uint32_t> colours, int x0, int y0, int x1, int y1)
    {
        int n = 0;
        for (int y = std::max(y0, 0); y <= std::min(y1, canvas->height - 1); y++)
            for (int x = std::max(x0, 0); x <= std::min(x1, canvas->width - 1); x++)
                n += !colours.count(px(x, y));
        return n;
    }
    // Under the canvas's lock: the render thread may be drawing a repaint of the map's updates.
    void setAntiAliasing(int on)
    {
        canvas->lock.lock();
        painter->antiAliasing = on;
        canvas->lock.unlock();
    }
    // A line record whose steps take four bytes each way (format 36), for points far apart; zero box.
    static std::string wideLineRecord(int id, const Points& points, const std::string& attributes)
    {
        std::string record;
        maptest::put32(record, id);
        record += std::string(16, '\0');
        maptest::putCount(record, (int)points.size());
        record += static_cast<char>(36);
        maptest::put32(record, points[0].first);
        maptest::put32(record, points[0].second);
        for (size_t i = 1; i < points.size(); i++) {
            maptest::put32(record, points[i].first - points[i - 1].first);
            maptest::put32(record, points[i].second - points[i - 1].second);
        }
        return record + attributes;
    }
    // A park as the store file of a map kept on the device gives it back: its box as written there (anchor at the
    // ring's first point, the extent given), not worked out from its points.
    void storeArea(int id, const Points& ring, const std::string& name, int width, int height)
    {
        std::string record = wideLineRecord(id, ring, nameAttribute(name));
        std::string box;
        for (int v : {ring[0].first, ring[0].second, width, height})
            maptest::put32(box, v);
        record.replace(4, 16, box);
        unsigned char* copy = static_cast<unsigned char*>(mbaseMalloc(record.size()));
        memcpy(copy, record.data(), record.size());
        const int key = map->store->computeKey(ring[0].first, ring[0].second, width, height, I_PARKS);
        map->storeLock.lock();
        map->store->put(I_PARKS, copy, (int)record.size(), key);
        map->storeLock.unlock();
        map->mapLock.lock();
        map->storeLock.lock();
        map->store->commit();
        map->storeLock.unlock();
        map->mapLock.unlock();
    }
    LayerAttributes* attributes(int layerIndex) { return painter->attributesOf(map->layers[layerIndex]); }
    static uint32_t colour(int layer, int index) { return layerColour(layer, index); }
};

// At 9.75 metres per pixel the widths by hand: main roads from (50, 3) (20, 5) (10, 8) are below the last
// threshold, 8 x (2 - 9.75 / 10) = 8.2, so 8; streets from (60, 2) (20, 4): 4 x (2 - 9.75 / 20) = 6.05, so 6.
TEST_F(MultiPainterPaintTest, AFlatFrameDrawsEveryKindOfLayer)
{
    setAntiAliasing(0);
    ASSERT_EQ(show(), 0);
    savePng("town-flat.png");
    double m = canvas->lastView->getMetresPerPixel();
    ASSERT_NEAR(m, 9.75, 0.05);
    EXPECT_EQ(attributes(I_MAIN_ROADS)->width, 8);
    EXPECT_EQ(attributes(I_MAIN_ROADS)->stepWidth, 8);
    EXPECT_EQ(attributes(I_STREETS)->width, 6);
    EXPECT_EQ(attributes(I_STREETS)->stepWidth, 4);

    // Areas: the park filled with its outline, the lake's rectangle in one colour.
    auto park = screenOf(1400, 1400);
    EXPECT_EQ(px(park.first, park.second), colour(PARKS, 2));
    EXPECT_GT(countNear(colour(PARKS, 0), 1225, 1500, 2), 0) << "the park's west edge";
    auto lake = screenOf(2300, 2600);
    EXPECT_EQ(px(lake.first + 1, lake.second), colour(WATER, 2));
    EXPECT_EQ(px(lake.first - 2, lake.second), BACKGROUND);
    EXPECT_EQ(countNear(colour(WATER, 2), 2650, 2600, 5), 121);

    // The ring road across: casing, body and centre line from the middle outwards on both sides.
    auto ring = screenOf(1500, 2048);
    for (int dy : {-1, 1}) {
        auto runs = runsFrom(ring.first, ring.second, 0, dy);
        ASSERT_EQ(runs.size(), 3u) << dy;
        EXPECT_EQ(runs[0], std::make_pair(colour(MAIN_ROADS, 2), 1)) << "one centre line pixel";
        EXPECT_EQ(runs[1].first, colour(MAIN_ROADS, 1));
        EXPECT_GE(1 + 2 * runs[1].second, 8) << "the body is the width across";
        EXPECT_EQ(runs[2], std::make_pair(colour(MAIN_ROADS, 0), 1)) << "the casing one pixel beyond the body";
    }
    // Mill Lane: the same three strokes in its own colours, 6 wide.
    auto lane = screenOf(1024, 2500);
    for (int dx : {-1, 1}) {
        auto runs = runsFrom(lane.first, lane.second, dx, 0);
        ASSERT_EQ(runs.size(), 3u) << dx;
        EXPECT_EQ(runs[0], std::make_pair(colour(STREETS, 2), 1));
        EXPECT_EQ(runs[1].first, colour(STREETS, 1));
        EXPECT_GE(1 + 2 * runs[1].second, 6);
        EXPECT_EQ(runs[2], std::make_pair(colour(STREETS, 0), 1));
    }
    // The footpath is for 5 metres per pixel and less.
    EXPECT_EQ(countNear(colour(PATHS, 1), 1750, 2500, 4), 0);
    // The one-way street carries arrows in colour 7.
    EXPECT_GT(countNear(colour(ONE_WAY, 7), 3000, 3325, 30), 10);

    // Labels: the park's name inside it, the lane's name along it.
    auto parkTop = screenOf(1200, 1200), parkBottom = screenOf(2000, 1900);
    EXPECT_GT(textLike(colour(PARKS, 4), parkTop.first, parkTop.second, parkBottom.first, parkBottom.second), 20);
    auto laneTop = screenOf(1024, 300), laneBottom = screenOf(1024, 3800);
    EXPECT_GT(textLike(colour(STREETS, 6), laneTop.first - 6, laneTop.second, laneTop.first + 6, laneBottom.second), 20);

    // Shields: "A1" in a blue box at the start of the harbour road, "6" on the motorway's symbol 7.
    EXPECT_GT(countNear(colour(MAIN_ROADS, 5), 2200, 400, 15), 10);
    auto a1 = screenOf(2200, 400);
    EXPECT_GT(textLike(colour(MAIN_ROADS, 6), a1.first - 15, a1.second - 15, a1.first + 15, a1.second + 15), 5);
    auto motorway = screenOf(2000, 3400);
    int symbolPixels = count(symbolColour(0, 7), motorway.first - 8, motorway.second - 8, motorway.first + 8,
                             motorway.second + 8);
    EXPECT_GT(symbolPixels, 60);
    EXPECT_LT(symbolPixels, SYMBOL_SIZE * SYMBOL_SIZE) << "with text over it";

    // The castle's symbol 3 on its point and its name above right of it.
    auto castle = screenOf(2600, 1500);
    EXPECT_EQ(px(castle.first, castle.second), symbolColour(0, 3));
    EXPECT_GT(textLike(colour(SIGHTS, 1), castle.first, castle.second - 25, castle.first + 50, castle.second - 7), 10);
    EXPECT_EQ(textLike(colour(SIGHTS, 1), castle.first, castle.second + 7, castle.first + 50, castle.second + 25), 0);

    // Two shops on one point: the first in place, the second moved to the nearest free place.
    auto shop = screenOf(1500, 2800);
    EXPECT_EQ(px(shop.first, shop.second), symbolColour(1, 2));
    int dx = 0, dy = 0;
    EXPECT_FALSE(painter->getDisplacement(21, dx, dy));
    ASSERT_TRUE(painter->getDisplacement(22, dx, dy));
    EXPECT_TRUE(dx != 0 || dy != 0);
    EXPECT_EQ(px(shop.first + dx, shop.second + dy), symbolColour(1, 4));
    EXPECT_GE(canvas->lastView->pickMargin, SYMBOL_SIZE);
}

TEST_F(MultiPainterPaintTest, HitTestsFindPointsAreasAndLines)
{
    ASSERT_EQ(show(), 0);
    EXPECT_EQ(hitsAt(2600, 1500), std::set<int>({20})) << "the castle's symbol";
    EXPECT_EQ(hitsAt(1400, 1400), std::set<int>({1})) << "inside the park";
    EXPECT_EQ(hitsAt(2650, 2600), std::set<int>({2})) << "the lake";
    EXPECT_EQ(hitsAt(1024, 2500), std::set<int>({11})) << "Mill Lane";
    EXPECT_EQ(hitsAt(1024 + 30, 2500), std::set<int>({11})) << "within the line's width";
    EXPECT_EQ(hitsAt(1024 + 150, 2500), std::set<int>()) << "beside Mill Lane";
    EXPECT_EQ(hitsAt(1500, 2048), std::set<int>({10})) << "the ring road";
    EXPECT_EQ(hitsAt(600, 600), std::set<int>()) << "nothing there";
    EXPECT_EQ(hitsAt(1750, 2500), std::set<int>()) << "the hidden footpath";
    // The shop moved aside is found where it was drawn, the other one on its point.
    int dx = 0, dy = 0;
    ASSERT_TRUE(painter->getDisplacement(22, dx, dy));
    auto shop = screenOf(1500, 2800);
    HitList moved, staying;
    canvas->findObjectsAt(shop.first + dx, shop.second + dy, 1, &moved);
    canvas->findObjectsAt(shop.first, shop.second, 1, &staying);
    EXPECT_EQ(moved.ids, std::set<int>({22}));
    EXPECT_EQ(staying.ids, std::set<int>({21}));
}

TEST_F(MultiPainterPaintTest, ZoomShowsAndHidesLayersByMetresPerPixel)
{
    setAntiAliasing(0);
    // About 3 metres per pixel: the footpath appears.
    ASSERT_EQ(show(1750, 2500, 924, 1232), 0);
    ASSERT_LT(canvas->lastView->getMetresPerPixel(), 5);
    savePng("town-paths.png");
    EXPECT_GT(countNear(colour(PATHS, 1), 1750, 2500, 2), 0);
    // The castle shows down to half a metre per pixel, not below.
    ASSERT_EQ(show(2600, 1500, 160, 214), 0);
    ASSERT_GT(canvas->lastView->getMetresPerPixel(), 0.5);
    EXPECT_GT(countNear(symbolColour(0, 3), 2600, 1500, 3), 0);
    ASSERT_EQ(show(2600, 1500, 80, 107), 0);
    ASSERT_LT(canvas->lastView->getMetresPerPixel(), 0.5);
    EXPECT_EQ(countNear(symbolColour(0, 3), 2600, 1500, 20), 0);
}

TEST_F(MultiPainterPaintTest, QuickFramesLeaveOutCasingsCentreLinesAndLabels)
{
    setAntiAliasing(0);
    canvas->freeze(true, -1, 1);
    ASSERT_EQ(show(), 0);
    ASSERT_EQ(canvas->lastView->quickPaint, 1);
    savePng("town-quick.png");
    auto ring = screenOf(1500, 2048);
    for (int dy : {-1, 1}) {
        auto runs = runsFrom(ring.first, ring.second, 0, dy);
        ASSERT_EQ(runs.size(), 1u) << "body only";
        EXPECT_EQ(runs[0].first, colour(MAIN_ROADS, 1));
    }
    auto parkTop = screenOf(1200, 1200), parkBottom = screenOf(2000, 1900);
    EXPECT_EQ(textLike(colour(PARKS, 4), parkTop.first, parkTop.second, parkBottom.first, parkBottom.second), 0);
    auto laneTop = screenOf(1024, 300), laneBottom = screenOf(1024, 3800);
    EXPECT_EQ(textLike(colour(STREETS, 6), laneTop.first - 6, laneTop.second, laneTop.first + 6, laneBottom.second), 0);
    EXPECT_EQ(countNear(colour(ONE_WAY, 7), 3000, 3325, 30), 0) << "no arrows";
    // Shields and point labels stay.
    EXPECT_GT(countNear(colour(MAIN_ROADS, 5), 2200, 400, 15), 10);
    auto castle = screenOf(2600, 1500);
    EXPECT_GT(textLike(colour(SIGHTS, 1), castle.first, castle.second - 25, castle.first + 50, castle.second - 7), 10);
    canvas->freeze(false, -1, 0);
}

// A street one pixel wide: its body (colour 3, a thin line) in a final frame, nothing in a quick one.
TEST_F(MultiPainterPaintTest, QuickFramesDropLinesThinnerThanTwoPixels)
{
    const std::string colours = "|8|1118481|2236962|3355443|4473924|5592405|6710886|7829367|8947848|";
    remakePainter(STREETS, "Street|-1|0|0|0|0|-1" + colours + "4|1000|1|1|1|Helvetica|0|10");
    setAntiAliasing(0);
    ASSERT_EQ(show(), 0);
    ASSERT_EQ(attributes(I_STREETS)->width, 1);
    EXPECT_GT(countNear(0x444444u, 1024, 2500, 2), 0);
    canvas->freeze(true, -1, 1);
    ASSERT_EQ(show(), 0);
    ASSERT_EQ(canvas->lastView->quickPaint, 1);
    EXPECT_EQ(countNear(0x444444u, 1024, 2500, 2), 0);
    canvas->freeze(false, -1, 0);
}

// With least pixels 30 an area is drawn once its width or height reaches 29 pixels on the screen.
TEST_F(MultiPainterPaintTest, AreasBelowTheLeastSizeAreLeftOut)
{
    remakePainter(PARKS, "Park|-1|0|0|0|30|-1|8|2121760|9490576|9490576|16777215|96|0|0|0|0|Helvetica|0|10");
    // About 12.5 map units per pixel: 250 units are 20 pixels, 500 units 40; a strip 20 wide and 40 high counts.
    addArea(map, I_PARKS, 5, {{3100, 3000}, {3350, 3000}, {3350, 3250}, {3100, 3250}, {3100, 3000}}, "");
    addArea(map, I_PARKS, 6, {{3100, 3600}, {3350, 3600}, {3350, 4100}, {3100, 4100}, {3100, 3600}}, "");
    ASSERT_EQ(show(), 0);
    EXPECT_EQ(countNear(colour(PARKS, 2), 3225, 3125, 3), 0) << "20 x 20 pixels";
    EXPECT_EQ(countNear(colour(PARKS, 2), 3225, 3750, 3), 49) << "20 x 40 pixels";
    auto park = screenOf(1400, 1400);
    EXPECT_EQ(px(park.first, park.second), colour(PARKS, 2)) << "the big park";
}

// A line of width 5 with eight different colours: casing 7 wide in colour 0, body 5 in colour 1, centre line 1
// in colour 2. Of width 2: the body alone, in colour 3.
TEST_F(MultiPainterPaintTest, LineWidthsChooseTheStrokes)
{
    const std::string colours = "|8|1118481|2236962|3355443|4473924|5592405|6710886|7829367|8947848|";
    remakePainter(STREETS, "Street|-1|0|0|0|0|-1" + colours + "4|1000|5|1|5|Helvetica|0|10");
    setAntiAliasing(0);
    ASSERT_EQ(show(), 0);
    ASSERT_EQ(attributes(I_STREETS)->width, 5);
    auto lane = screenOf(1024, 2500);
    int across = 0;
    for (int dx : {-1, 1}) {
        auto runs = runsFrom(lane.first, lane.second, dx, 0);
        ASSERT_EQ(runs.size(), 3u) << dx;
        EXPECT_EQ(runs[0], std::make_pair(0x333333u, 1));
        EXPECT_EQ(runs[1].first, 0x222222u);
        EXPECT_EQ(runs[2], std::make_pair(0x111111u, 1));
        across += runs[1].second + runs[2].second;
    }
    EXPECT_GE(1 + across, 7) << "the casing is two pixels wider than the body";

    remakePainter(STREETS, "Street|-1|0|0|0|0|-1" + colours + "4|1000|2|1|2|Helvetica|0|10");
    setAntiAliasing(0);
    ASSERT_EQ(show(), 0);
    ASSERT_EQ(attributes(I_STREETS)->width, 2);
    lane = screenOf(1024, 2500);
    int body = 0;
    for (int x = lane.first - 4; x <= lane.first + 4; x++) {
        uint32_t p = px(x, lane.second);
        EXPECT_TRUE(p == BACKGROUND || p == 0x444444u) << x - lane.first << ": " << std::hex << p;
        body += p == 0x444444u;
    }
    EXPECT_GE(body, 2);
}

TEST_F(MultiPainterPaintTest, ATiltedFrameStrokesThroughThePerspective)
{
    canvas->lock.lock();
    MapView* tilted = new MapView(canvas);
    canvas->lock.unlock();
    tilted->setCenter(2048, 2600);
    tilted->zoomToSize(3000, 3000);
    tilted->setRotationX(0.9, -2);
    Request* r = new Request();
    canvas->setMapView(tilted, nullptr, r);
    ASSERT_TRUE(r->waitProcessed(20000));
    r->release();
    savePng("town-tilted.png");
    int body = count(colour(MAIN_ROADS, 1), 0, 0, W - 1, H - 1);
    int lake = count(colour(WATER, 2), 0, 0, W - 1, H - 1);
    int arrows = count(colour(ONE_WAY, 7), 0, 0, W - 1, H - 1);
    Color edge;
    Color seven;
    seven.setRGB(colour(ONE_WAY, 7));
    edge.setAverage(seven, Color::black());
    int edges = count(edge.value & 0xFFFFFF, 0, 0, W - 1, H - 1);
    EXPECT_GT(body, 100);
    EXPECT_GT(lake, 100);
    EXPECT_GT(arrows, 5);
    EXPECT_GT(edges, 0) << "the 3D edge under the arrows";
}

TEST_F(MultiPainterPaintTest, APointLabelWhoseUpperRightPlaceIsTakenGoesLowerRight)
{
    ASSERT_EQ(show(), 0);
    auto castle = screenOf(2600, 1500);
    BlockingGrid* grid = new BlockingGrid();
    grid->cellShift = painter->grid->cellShift;
    grid->blockLeft = castle.first + 2;
    grid->blockRight = castle.first + 40;
    grid->blockTop = castle.second - 22;
    grid->blockBottom = castle.second - 12;
    canvas->lock.lock();
    delete painter->grid;
    painter->grid = grid;
    canvas->lock.unlock();
    ASSERT_EQ(redraw(), 0);
    savePng("town-label-moved.png");
    EXPECT_EQ(textLike(colour(SIGHTS, 1), castle.first, castle.second - 25, castle.first + 50, castle.second - 7), 0);
    EXPECT_GT(textLike(colour(SIGHTS, 1), castle.first, castle.second + 1, castle.first + 50, castle.second + 25), 10);
}

TEST_F(MultiPainterPaintTest, AreaNamesTooWideOrRepeatedAreNotWritten)
{
    addArea(map, I_PARKS, 3, {{3200, 1200}, {3240, 1200}, {3240, 1600}, {3200, 1600}, {3200, 1200}},
            "The Very Long Name Of A Narrow Strip");
    addArea(map, I_PARKS, 4, {{1200, 3000}, {1800, 3000}, {1800, 3250}, {1200, 3250}, {1200, 3000}}, "Rose Garden");
    ASSERT_EQ(show(), 0);
    savePng("town-area-labels.png");
    auto a = screenOf(1200, 1200), b = screenOf(2000, 1900);
    EXPECT_GT(textLike(colour(PARKS, 4), a.first, a.second, b.first, b.second), 20) << "the first Rose Garden";
    a = screenOf(1200, 3000), b = screenOf(1800, 3250);
    EXPECT_EQ(textLike(colour(PARKS, 4), a.first, a.second, b.first, b.second), 0) << "the second is not written";
    a = screenOf(3180, 1150), b = screenOf(3260, 1650);
    EXPECT_EQ(textLike(colour(PARKS, 4), a.first, a.second, b.first, b.second), 0) << "wider than twice the strip";
}

// "A1;Harbour Road" gives "A1" in a box; "M6 Motorway" on a symbol gives "6" alone, inside the symbol.
TEST_F(MultiPainterPaintTest, ShieldTextsAreCutToTheirFirstPart)
{
    ASSERT_EQ(show(), 0);
    auto start = screenOf(2200, 400);
    int left = W, right = -1;
    for (int y = start.second - 15; y <= start.second + 15; y++)
        for (int x = start.first - 40; x <= start.first + 40; x++)
            if (x >= 0 && y >= 0 && x < W && y < H && px(x, y) == colour(MAIN_ROADS, 5)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(right, left);
    EXPECT_LT(right - left, 30) << "the box holds \"A1\" only";
    // The motorway's colours hold nothing that light: its text is the one light thing around the symbol.
    auto middle = screenOf(2000, 3400);
    int inside = countLike(0xFFFFFF, 0x1F, middle.first - 6, middle.second - 6, middle.first + 6, middle.second + 6);
    int around = countLike(0xFFFFFF, 0x1F, middle.first - 50, middle.second - 10, middle.first + 50,
                           middle.second + 10);
    EXPECT_GT(inside, 0);
    EXPECT_EQ(around, inside) << "no text beyond the symbol";
}

// Map data may name symbols outside the painter's sets: those objects are left out, the others drawn.
TEST_F(MultiPainterPaintTest, SymbolNumbersOutsideTheSetsAreSkipped)
{
    addShop(map, 30, 3300, 1800, "Far", 10000);
    addShop(map, 31, 3300, 1800, "Negative", -5);
    addShop(map, 32, 3300, 1800, "Huge", 2147483647);
    addShop(map, 33, 3300, 1800, "Unloaded", 25);
    addShop(map, 34, 3300, 1800, "Good", 16);
    ASSERT_EQ(show(), 0);
    auto shop = screenOf(3300, 1800);
    EXPECT_EQ(px(shop.first, shop.second), symbolColour(1, 6));
    int dx = 0, dy = 0;
    EXPECT_FALSE(painter->getDisplacement(34, dx, dy)) << "the only symbol drawn there";
    EXPECT_EQ(hitsAt(3300, 1800), std::set<int>({34}));
}

// Services may send a text as an object's second field: a point layer then shows its own symbol and a line layer
// no one-way arrows, as for layers with a single field, and no field is read as a number it does not hold.
TEST_F(MultiPainterPaintTest, ASecondFieldThatHoldsATextCarriesNoNumber)
{
    dropPainterCanvas();
    maptest::MapShape shape = painterMapShape();
    shape.layers[I_SIGHTS].attributes = {MGenericDescriptor::STRING, MGenericDescriptor::STRING};
    shape.layers[I_ONE_WAY].attributes = {MGenericDescriptor::STRING, MGenericDescriptor::STRING};
    map = canvastest::mapOf(shape);
    painter = new MultiPainter(nullptr, properties, String(u"symbols"), &points);
    painter->symbolSets[0] = strips[0];
    painter->symbolSets[1] = strips[1];
    attachCanvas(painter, W, H, true);
    addRecord(map, I_SIGHTS, maptest::pointRecord(20, 2600, 1500, nameAttribute("Castle") + nameAttribute("12")));
    addRecord(map, I_ONE_WAY,
              maptest::lineRecord(12, {{2600, 2950}, {3400, 3700}}, nameAttribute("Canal Street") + nameAttribute("1")));
    ASSERT_EQ(show(), 0);
    auto castle = screenOf(2600, 1500);
    EXPECT_EQ(px(castle.first, castle.second), symbolColour(0, 3)) << "the layer's own symbol";
    EXPECT_EQ(hitsAt(2600, 1500), std::set<int>({20}));
    EXPECT_EQ(std::string::npos, logText().find("IllegalArgumentException")) << logText();
}

// A width step far beyond any screen neither overflows the hit test's reach nor lets it reach across the town.
TEST_F(MultiPainterPaintTest, AHugeStepWidthReachesNoFartherThanTheWidthCap)
{
    remakePainter(STREETS, "Street|-1|0|0|2|0|-1|8|6316128|16777215|14737632|16777215|0|16777215|0|255|2|100000|"
                           "2000000000|Helvetica|0|10");
    addLine(map, I_STREETS, 10, {{300, 2048}, {3800, 2048}}, "Ring Road");
    ASSERT_EQ(show(), 0);
    EXPECT_EQ(hitsAt(1024, 2048).count(10), 1u);
    const int cap = canvas->lastView->screenToMapLength(LayerAttributes::MAX_WIDTH);
    EXPECT_EQ(hitsAt(1024, 2048 + 2 * cap).count(10), 0u) << "beyond " << cap << " map units";
}

// A least size in pixels at the bottom of the integers asks for no least size, like 0.
TEST_F(MultiPainterPaintTest, ALeastSizeAtTheIntegerLimitDrawsEveryObject)
{
    remakePainter(STREETS, "Street|400|0|0|2|-2147483648|-1|8|6316128|16777215|14737632|16777215|0|16777215|0|255|"
                           "4|60|2|20|4|Helvetica|0|10");
    setAntiAliasing(0);
    ASSERT_EQ(show(), 0);
    EXPECT_GT(countNear(0x606060, 1024, 2500, 5), 0) << "Mill Lane's casing";
}

TEST_F(MultiPainterPaintTest, ALineWithFewerThanEightColoursHidesItsLayer)
{
    remakePainter(STREETS, "Street|-1|0|0|2|0|-1|3|6316128|16777215|14737632|2|60|2|Helvetica|0|10");
    setAntiAliasing(0);
    ASSERT_EQ(show(), 0);
    EXPECT_NE(logText().find("LayerAttributes: layer 2200 hidden"), std::string::npos) << logText();
    EXPECT_EQ(countNear(0xFFFFFF, 1024, 2500, 5), 0);
    EXPECT_EQ(countNear(0x606060, 1024, 2500, 5), 0);
    EXPECT_EQ(hitsAt(1024, 2500), std::set<int>());
    auto ring = screenOf(1500, 2048);
    EXPECT_EQ(px(ring.first, ring.second), colour(MAIN_ROADS, 2)) << "the other layers are drawn";
}

// Without symbol strips (no maplet to load them) points are left out and everything else is drawn.
TEST_F(MultiPainterPaintTest, WithoutSymbolStripsPointsAreLeftOut)
{
    dropPainterCanvas();
    makePainterCanvas(false);
    addSight(map, 20, 2600, 1500, "Castle");
    addShop(map, 21, 1500, 2800, "Baker", 12);
    addLine(map, I_MAIN_ROADS, 10, {{300, 2048}, {3800, 2048}}, "Ring Road");
    ASSERT_EQ(show(), 0);
    EXPECT_EQ(countNear(symbolColour(0, 3), 2600, 1500, 10), 0);
    EXPECT_EQ(countNearLike(colour(SIGHTS, 1), 2600, 1500, 30), 0) << "nor their labels";
    EXPECT_EQ(countNear(symbolColour(1, 2), 1500, 2800, 10), 0);
    EXPECT_EQ(hitsAt(2600, 1500), std::set<int>());
    auto ring = screenOf(1500, 2048);
    EXPECT_EQ(px(ring.first, ring.second), colour(MAIN_ROADS, 2));
}

}  // namespace

// A street from a map answer whose points run far beyond the map on both axes: its box spans more than the int range
// across and down together. The label pass weighs it like any other long line.
TEST_F(MultiPainterPaintTest, ALineSpanningMoreThanTheIntRangeAcrossAndDownIsLabelled)
{
    addRecord(map, I_STREETS,
              wideLineRecord(16, {{-(1 << 30) + 1, 2600}, {(1 << 30) - 1, 2600}, {(1 << 30) - 1, 1 << 30}},
                             nameAndInt("Long Road", 0)));
    ASSERT_EQ(show(), 0);
    savePng("town-long-road.png");
    auto left = screenOf(600, 2600), right = screenOf(3500, 2600);
    EXPECT_GT(textLike(colour(STREETS, 6), left.first, left.second - 8, right.first, right.second + 8), 20);
    auto laneTop = screenOf(1024, 300), laneBottom = screenOf(1024, 3800);
    EXPECT_GT(textLike(colour(STREETS, 6), laneTop.first - 6, laneTop.second, laneTop.first + 6, laneBottom.second), 20)
        << "Mill Lane's name as before";
}

// A map kept on the device gives back its records from the store file as they were written there: the store checks
// their layout, not their boxes. A park whose box runs from its corner past the int range across is still found
// where it lies.
TEST_F(MultiPainterPaintTest, AStoredAreaWhoseBoxRunsPastTheIntRangeIsFoundWhereItLies)
{
    storeArea(30, {{400, 400}, {700, 400}, {700, 700}, {400, 700}, {400, 400}}, "Moor", INT_MAX - 1, 300);
    ASSERT_EQ(show(), 0);
    EXPECT_EQ(hitsAt(600, 600), std::set<int>({30}));
    EXPECT_EQ(hitsAt(1400, 1400), std::set<int>({1})) << "the park beside it as before";
}

// Such a park, half the int range across and down, seen on a map whose served extent spans the whole range and
// zoomed out to all of it: its name is written inside it.
TEST_F(MultiPainterPaintTest, AStoredAreaWhoseBoxRunsPastTheIntRangeIsNamedOnAMapZoomedOutToTheWholeRange)
{
    const int side = 1 << 30;
    storeArea(30, {{400, 400}, {side, 400}, {side, side}, {400, side}, {400, 400}}, "Moor", INT_MAX - 1, side);
    Rectangle whole(0, 0, INT_MAX, INT_MAX);
    canvas->accessMapBounds(true, &whole);
    ASSERT_EQ(show(INT_MAX / 2, INT_MAX / 2, INT_MAX, INT_MAX), 0);
    savePng("town-whole-range.png");
    auto a = screenOf(400, 400), b = screenOf(side, side);
    EXPECT_GT(textLike(colour(PARKS, 4), a.first, a.second, b.first, b.second), 20);
}
