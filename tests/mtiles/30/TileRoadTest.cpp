// test-labels: threads
// The road of one tile, headless: the panel's view, its cover, the memory and file caches, one request per batch to
// the tile server, the arrivals, the next update and the tiles layer drawn by the canvas; checked on the screen at
// named places: each tile's colour in the middle of its rectangle, a missing tile's coarser parent, the map's
// lines over the tiles and its areas under them at level 6, everything under them at level 30, no tiles for a
// turned view, and the credit line beside the percentage box, wrapped at two thirds of the canvas width.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "TilesPanelFixture.h"
#include "mapengine/MapTransform.h"
#include "mapengine/VLKPMap.h"
#include "maplet/Maplet.h"
#include "mawt/Rectangle.h"
#include "mtiles/30/FileTileSource.h"
#include "mtiles/30/MemoryTileCache.h"
#include "mtiles/30/TileGrid.h"
#include "mtiles/30/TilesCreditItem.h"
#include "mtiles/30/TilesArea.h"
#include "platform/display/Display.h"
#include "support/PainterFixture.h"
#include "support/ScreenWindow.h"

namespace {

// The fixture tiles' colours (tests/data/mtiles/make_tiles.sh).
constexpr uint32_t RED = 0xC81E1E, GREEN = 0x1EA028, BLUE = 0x1428D2, YELLOW_BOX = 0xFFFF00;
// JPEG's error and the 16-bit screen's rounding together.
constexpr int TOLERANCE = 24;

bool near(uint32_t colour, uint32_t wanted, int tolerance = TOLERANCE)
{
    for (int shift = 0; shift <= 16; shift += 8) {
        const int a = colour >> shift & 0xFF, b = wanted >> shift & 0xFF;
        if (std::abs(a - b) > tolerance)
            return false;
    }
    return true;
}

const char16_t* const RED_CREDIT = u"Red Sky Imaging Company of Testland";
const char16_t* const GREEN_CREDIT = u"Green Fields Aerial Survey Partners";
const char16_t* const BLUE_CREDIT = u"Blue Ocean Satellite Pictures";

std::string utf8(const char16_t* s)
{
    std::string out;
    for (; *s; s++)
        out += static_cast<char>(*s);
    return out;
}

} // namespace

class TileRoadTest : public TilesPanelFixture {
protected:
    void TearDown() override
    {
        TilesPanelFixture::TearDown();
        screenwindow::resetHeadless();
    }
    // The application frame, its root widget and the map panel fill the screen.
    void fillScreen()
    {
        app->frame->setBounds(0, 0, plat::Display::get().width(), plat::Display::get().height());
        pump();
        panel->lock();
        mapPanel->setBounds(0, 0, top->bounds.width, top->bounds.height);
        panel->unlock();
        show();
    }
    // The cover of the canvas's view, as the tile grid computes it.
    TilesArea viewCover()
    {
        MapTransform* view = canvas()->getMapView();
        const Rectangle r = *view->getVisibleRect();
        Maplet* maplet = mapPanel->maplet;
        maplet->lock.lock();
        VLKPMap* map = maplet->map;
        const double lonA = map->xToWorld(r.x), latA = map->yToWorld(r.y);
        const double lonB = map->xToWorld(r.x + r.width), latB = map->yToWorld(r.y + r.height);
        maplet->lock.unlock();
        TileGrid grid;
        TilesArea* a = grid.cover(lonA, latA, lonB, latB, view->mapToScreenLength(r.width),
                                  view->mapToScreenLength(r.height));
        delete view;
        return a ? *a : TilesArea();
    }
    // The panel point in the middle of a tile's screen rectangle.
    Point tileCentre(int x, int y, int z)
    {
        double west, south, east, north;
        TileGrid::tileBounds(x, y, z, west, south, east, north);
        Maplet* maplet = mapPanel->maplet;
        maplet->lock.lock();
        const int mx = (maplet->map->worldToX(west) + maplet->map->worldToX(east)) / 2;
        const int my = (maplet->map->worldToY(south) + maplet->map->worldToY(north)) / 2;
        maplet->lock.unlock();
        return panelPointOf(mx, my);
    }
    Point panelPointOf(int mx, int my)
    {
        MapTransform* view = canvas()->getMapView();
        int sx = 0, sy = 0;
        view->mapToScreen(mx, my, 0, sx, sy);
        delete view;
        return Point(sx + mapPanel->canvasRect.x, sy + mapPanel->canvasRect.y);
    }
    bool onCanvas(const Point& p)
    {
        const Rectangle& c = mapPanel->canvasRect;
        return p.x >= c.x && p.y >= c.y && p.x < c.x + c.width && p.y < c.y + c.height;
    }
    // One step of the road as the trigger takes it, then the canvas drawn and shown.
    void step()
    {
        tiles()->updateTiles(true);
        settleCanvas();
        show();
    }
    template <class Check>
    bool stepsUntil(Check check)
    {
        for (int i = 0; i < 100; ++i) {
            if (check())
                return true;
            step();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return check();
    }
    // The tiles' colours by position; the target tile is missing and its parent is blue.
    void serveTiles()
    {
        tileServer.setFallback([this](int z, int x, int y) {
            TileServerPeer::Answer a;
            if (z == targetZ - 1 && x == targetX / 2 && y == targetY / 2) {
                a.kind = TileServerPeer::Answer::Data;
                a.bytes = TileServerPeer::fixture("blue.gif");
                a.credit = utf8(BLUE_CREDIT);
                return a;
            }
            if (z != targetZ || (x == targetX && y == targetY))
                return a;
            const bool even = (x + y) % 2 == 0;
            a.kind = TileServerPeer::Answer::Data;
            a.bytes = TileServerPeer::fixture(even ? "red.jpg" : "green.jpg");
            a.credit = utf8(even ? RED_CREDIT : GREEN_CREDIT);
            return a;
        });
    }
    // The leftmost and rightmost x from `from` of the credit's red text in the rows [top, bottom) (-1 without
    // any): strong red, brighter than the red tiles.
    void textSpan(int top, int bottom, int from, int& left, int& right)
    {
        left = right = -1;
        for (int y = top; y < bottom; y++)
            for (int x = from; x < mapPanel->bounds.width; x++) {
                const uint32_t c = colourAt(x, y);
                if ((c >> 16 & 0xFF) < 0xE0 || (c >> 8 & 0xFF) > 0x60 || (c & 0xFF) > 0x60)
                    continue;
                if (left < 0 || x < left)
                    left = x;
                if (x > right)
                    right = x;
            }
    }
    bool colourNear(const Point& p, int radius, std::initializer_list<uint32_t> colours)
    {
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx)
                for (uint32_t wanted : colours)
                    if (colourAt(p.x + dx, p.y + dy) == wanted)
                        return true;
        return false;
    }

    std::atomic<int> targetX{-1}, targetY{-1}, targetZ{-1};
};

TEST_F(TileRoadTest, OneTileFromTheViewToTheScreen)
{
    parameter(u"filecachesize", "1000000");
    openWithServer();
    fillScreen();
    startTiles();
    scriptProvider();
    serveTiles();
    showServedMap(MapletPanel::MODE_LIVE);
    ASSERT_TRUE(service.waitAreas(1, 5000));
    fire(mapPanel);
    ASSERT_TRUE(within5s([&] { return tiles()->isProviderAnswered(); }));

    const TilesArea cover = viewCover();
    ASSERT_GE(cover.getZoom(), 1);
    targetX = cover.getX0() + cover.getWidth() / 2;
    targetY = cover.getY0() + cover.getHeight() / 2;
    targetZ = cover.getZoom();
    const int count = (cover.getWidth() + 1) * (cover.getHeight() + 1);
    ASSERT_GE(count, 2);

    tilespanel::TilingPanel shell(tiles());
    shell.dispatch("TILES_UNDER");
    // Every tile but the missing one, and its parent in its place.
    ASSERT_TRUE(stepsUntil([&] { return layer()->currentTileCount() == count; }));
    step();

    // One request for the whole batch at the view's zoom, then one for the missing tile's parent.
    const std::vector<TileServerPeer::Request> asked = tileServer.requests();
    ASSERT_GE(asked.size(), 2u);
    EXPECT_EQ(cover.getZoom(), asked[0].zoom);
    EXPECT_EQ(static_cast<size_t>(count), asked[0].tiles.size());
    EXPECT_GE(tileServer.sendsOf(targetZ, targetX, targetY), 1);
    EXPECT_EQ(1, tileServer.sendsOf(targetZ - 1, targetX / 2, targetY / 2));
    // Stored in memory and on disk.
    EXPECT_GE(tileService()->getMemoryCache()->tileCount(), count);
    EXPECT_TRUE(within5s([&] { return tileService()->getFileSource()->tileCount() >= count; }));

    // Each tile's colour in the middle of its rectangle; the missing one shows its parent.
    int checked = 0;
    for (int x = cover.getX0(); x <= cover.getX0() + cover.getWidth(); x++)
        for (int y = cover.getY0(); y <= cover.getY0() + cover.getHeight(); y++) {
            const Point c = tileCentre(x, y, cover.getZoom());
            if (!onCanvas(c) || c.y < 60)
                continue;
            const bool target = x == targetX && y == targetY;
            const uint32_t wanted = target ? BLUE : (x + y) % 2 == 0 ? RED : GREEN;
            const uint32_t seen = colourAt(c.x, c.y);
            EXPECT_TRUE(near(seen, wanted)) << "tile " << x << "," << y << " at " << c.x << "," << c.y << ": "
                                            << std::hex << seen;
            checked++;
        }
    EXPECT_GT(checked, 0);

    // The status column at the painter's place: the loaded share's box, the credit beside it and under it.
    const int boxX = 8, boxY = 8;
    EXPECT_EQ(YELLOW_BOX, colourAt(boxX + 2, boxY + 2)) << "the percentage box";
    // The box's size along its black outline.
    int boxHeight = 1;
    while (boxHeight < 40 && colourAt(boxX, boxY + boxHeight) == 0)
        boxHeight++;
    int boxWidth = 1;
    while (boxWidth < 100 && colourAt(boxX + boxWidth, boxY) == 0)
        boxWidth++;
    ASSERT_GT(boxWidth, 10);
    ASSERT_GT(boxHeight, 6);
    const std::vector<String> lines = layer()->getCreditItem()->getLines();
    ASSERT_EQ(2u, lines.size()) << "the credits wrapped";
    int left1 = -1, right1 = -1, left2 = -1, right2 = -1;
    textSpan(boxY, boxY + boxHeight, boxX + boxWidth, left1, right1);
    textSpan(boxY + boxHeight + 1, boxY + 2 * boxHeight + 1, 0, left2, right2);
    const int limit = static_cast<int>(0.67 * mapPanel->canvasRect.width);
    EXPECT_GE(left1, boxX + boxWidth + 4) << "the first line starts 5 pixels right of the box";
    EXPECT_LE(left1, boxX + boxWidth + 8);
    EXPECT_LE(right1 - left1, limit) << "wrapped at two thirds of the canvas width";
    EXPECT_GE(left2, boxX) << "the second line starts at the box's left edge";
    EXPECT_LE(left2, boxX + 3);
    EXPECT_LE(right2 - left2, limit);

    // At level 6 the map's lines lie over the tiles and its areas under them (areas are drawn before level 6).
    const uint32_t casing = paintertest::layerColour(paintertest::MAIN_ROADS, 0);
    const uint32_t body = paintertest::layerColour(paintertest::MAIN_ROADS, 1);
    const uint32_t water = paintertest::layerColour(paintertest::WATER, 0);
    const Point road = panelPointOf(2015, 1400);
    const Point lake = panelPointOf(700, 550);
    ASSERT_TRUE(onCanvas(road));
    ASSERT_TRUE(onCanvas(lake));
    EXPECT_TRUE(colourNear(road, 2, {casing, body})) << "a road over the tiles";
    EXPECT_NE(water, colourAt(lake.x, lake.y)) << "the lake under the tiles";
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_TILEROAD_PNG", root.file("tileroad.png")));

    // Tiles only: drawn at level 30, over the roads too.
    shell.dispatch("TILES_ONLY");
    step();
    EXPECT_FALSE(colourNear(road, 2, {casing, body})) << "the road under the tiles";

    // A turned view draws no tiles at all.
    mapPanel->maplet->switchTo3D(30, 45);
    settleCanvas();
    show();
    int tileColoured = 0;
    const Rectangle& c = mapPanel->canvasRect;
    for (int y = c.y + 60; y < c.y + c.height; y += 16)
        for (int x = c.x; x < c.x + c.width; x += 16) {
            const uint32_t seen = colourAt(x, y);
            tileColoured += near(seen, RED, 8) || near(seen, GREEN, 8) || near(seen, BLUE, 8);
        }
    EXPECT_EQ(0, tileColoured);
}
