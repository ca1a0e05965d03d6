// A small synthetic vector map drawn by the canvas, flat and tilted, with stroked roads, labels along them and
// haloed point names; saved as PNG and checked for properties that do not depend on taste.
#include "CanvasTestSupport.h"

#include <png.h>

#include <cstdlib>
#include <set>

#include "bitmapgraphics/DibImage.h"
#include "mapengine/LabelGrid.h"
#include "mapengine/MapLabelRenderer.h"
#include "mapengine/MapPaintContext.h"
#include "mapengine/MapView.h"
#include "mapengine/PointBuffer.h"
#include "mawt/FontMetrics.h"
#include "mawt/Graphics.h"
#include "mawt/Image.h"

using namespace canvastest;

namespace {

// The checks find these colours by exact pixel value. TEXT must stay below 48 in all three
// channels for isText, and every other colour drawn on the map must have a channel of 48 or more.
const Color ROAD(240, 160, 40, 255), TEXT(0, 0, 0, 255), HALO(255, 255, 255, 255), POINT(200, 0, 0, 255);

// Remembers the boxes each label marks; a mark after a test starts a new label.
class RecordingGrid : public LabelGrid {
public:
    // The checks read right and bottom as exclusive, so boxes spanning 10 to 20 and 20 to 30 touch
    // without overlapping.
    struct Box {
        int label, left, top, right, bottom;
    };
    void mark(int l, int t, int r, int b) override
    {
        // Marks that follow one test belong to the same label: test, mark, mark, test, mark gives
        // labels 1, 1, 2. Several tests before a mark, as when positions are tried and refused,
        // still advance the number once.
        if (tested)
            label++;
        tested = false;
        boxes.push_back({label, l, t, r, b});
        // The base class must see the mark too, or its own test would no longer find the space
        // taken.
        LabelGrid::mark(l, t, r, b);
    }
    bool test(int l, int t, int r, int b) override
    {
        tested = true;
        return LabelGrid::test(l, t, r, b);
    }
    std::vector<Box> boxes;
    int label = 0;
    bool tested = true;
};

// Areas filled in their colour, roads stroked by their width, point names with a halo, then the road labels.
class SyntheticPainter : public MapEventListener {
public:
    void setMap(VLKPMap* m, MapCanvas* c) override
    {
        map = m;
        canvas = c;
    }
    // Reports every layer as visible. It reads map, so setMap has to come first, and flags needs
    // room for layerCount bytes.
    void getVisibleLayers(MapTransform*, unsigned char* flags) override
    {
        for (int i = 0; i < map->layerCount; i++)
            flags[i] = 1;
    }
    // Starts a fresh recording for each paint, so that after a redraw the boxes describe that
    // picture alone. Boxes left from an earlier paint would count as overlaps or as owners of text
    // that is gone. It also keeps the graphics and view that paintLayer draws with.
    void paintMap(Graphics* g, MapTransform* v) override
    {
        graphics = g;
        view = v;
        grid.boxes.clear();
        grid.label = 0;
        grid.tested = true;
        grid.setSize(v);
        labels.setStyle(canvas->drawPool, &canvas->workBuffer, v, g, canvas->width, canvas->height, &grid);
        labelsDrawn = false;
    }
    // The level picks the pass: 1 fills areas, 2 strokes roads and queues their names, 3 draws
    // points, 4 places the queued names. Level 4 has to come after level 2 in the same paint, or
    // there is nothing to place. It leaves the cursor unread and is the one level that returns
    // true.
    bool paintLayer(VLKObjectCursor* cursor, int level) override
    {
        if (level == 4) {
            // Level 4 may be asked for more than once in a paint; a second drawing would add boxes
            // for the same names to the recording.
            if (!labelsDrawn)
                labels.drawLabels(1, 0);
            labelsDrawn = true;
            return true;
        }
        MapPaintContext context(canvas, view);
        while (VLKObject* o = cursor->next()) {
            int layer = o->layer->index;
            if (level == 1 && layer == AREAS) {
                int n = view->fetchGeometry(o, 1, 10, points);
                // A polygon needs three points, and that is tested twice: on the fetched geometry,
                // and again after projection, because clipping and thinning can leave fewer.
                if (n > 2 && view->projectPolyline(points.x, points.y, n, 0, screen, true, 1, 0, canvas->workBuffer) &&
                    screen.count > 2) {
                    int c = o->getInt(0);
                    // Attribute 0 holds the fill as 0xRRGGBB; the park's 0x90D090 becomes 144,
                    // 208, 144. checkProperties lists the same values as map colours, so a new
                    // fill has to be added there as well.
                    graphics->setColor(Color(c >> 16 & 255, c >> 8 & 255, c & 255, 255));
                    graphics->fillPolygon(screen.x, screen.y, screen.count, false);
                }
            } else if (level == 2 && layer == ROADS) {
                int n = view->fetchGeometry(o, 1, 10, points);
                view->mapToScreenArray(points.x, points.y, n, screen, 1);
                graphics->setColor(ROAD);
                context.drawPolyline(graphics, screen.x, screen.y, screen.count, 0, o->getInt(1), true, false, &ROAD,
                                     nullptr, true);
                String name;
                o->getString(0, name);
                // The name is queued here and drawn at level 4, on top of roads and points. The
                // two colours go in by address, which is sound because they are constants of the
                // file and outlive the paint.
                labels.addLabel(name, o, &TEXT, &HALO);
            } else if (level == 3 && layer == POINTS) {
                int sx = 0, sy = 0;
                view->mapToScreen(o->x, o->y, 0, sx, sy);
                graphics->setColor(POINT);
                // The square is centred on the projected pixel: for sx = 100 it covers columns 98
                // to 102.
                graphics->fillRect(sx - 2, sy - 2, 5, 5);
            }
        }
        return false;
    }
    VLKPMap* map = nullptr;
    MapCanvas* canvas = nullptr;
    Graphics* graphics = nullptr;
    MapTransform* view = nullptr;
    RecordingGrid grid;
    MapLabelRenderer labels;
    PointBuffer points, screen;
    bool labelsDrawn = false;
};

class MapRenderTest : public CanvasRuntimeTest {
protected:
    void SetUp() override
    {
        CanvasRuntimeTest::SetUp();
        makeCanvas(&painter);
        // A park and a lake, three named streets (one of them in two pieces), a long avenue out of the screen.
        addArea(map, 1, {{1200, 1200}, {2000, 1200}, {2000, 1900}, {1200, 1900}, {1200, 1200}}, 0x90D090);
        addArea(map, 2, {{2300, 2300}, {2900, 2200}, {3000, 2900}, {2400, 3000}, {2300, 2300}}, 0x80A0F0);
        addRoad(map, 10, {{500, 2048}, {1500, 2000}, {2500, 2100}, {3600, 2048}}, "Long Avenue", 1800);
        addRoad(map, 11, {{1000, 1000}, {1800, 1500}, {2300, 2600}}, "Bending Road", 1200);
        addRoad(map, 12, {{2048, 200}, {2100, 1200}}, "Northern Street", 1000);
        addRoad(map, 13, {{2100, 1200}, {2048, 3900}}, "Northern Street", 1000);
        addRoad(map, 14, {{3000, 500}, {2600, 1500}, {3100, 3500}}, "Zigzag Lane", 900);
        addPoint(map, 20, 1600, 1550, "Park");
        addPoint(map, 21, 2650, 2600, "Lake");
    }

    // Drops the top byte so that pixels compare directly with 0xRRGGBB values. There is no range
    // check here; callers keep x and y inside the image.
    uint32_t px(int x, int y) { return (uint32_t)canvas->image->getPixel(x, y) & 0xFFFFFF; }
    static uint32_t rgb(const Color& c) { return c.value & 0xFFFFFF; }

    void savePng(const std::string& name)
    {
        std::vector<uint8_t> rgbBytes;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                uint32_t p = px(x, y);
                rgbBytes.push_back(p >> 16 & 255);
                rgbBytes.push_back(p >> 8 & 255);
                rgbBytes.push_back(p & 255);
            }
        // An unset or empty variable puts the picture in the test's own directory; otherwise it
        // goes to the named one, which must already exist.
        const char* kept = getenv("OSTREL_MAP_PNG_DIR");
        std::string path = kept && *kept ? std::string(kept) + "/" + name : root.file(name);
        png_image image = {};
        image.version = PNG_IMAGE_VERSION;
        image.width = W;
        image.height = H;
        image.format = PNG_FORMAT_RGB;
        // The row stride of 0 tells libpng that rows are packed without padding, which is how the
        // loop above fills them: three bytes per pixel, top row first. A failed assertion leaves
        // savePng alone, and the calling test goes on.
        ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgbBytes.data(), 0, nullptr));
        png_image read = {};
        read.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&read, path.c_str()));
        EXPECT_EQ((int)read.width, W);
        // Just the header was read, so libpng still holds its read state, and this call releases
        // it.
        png_image_free(&read);
    }

    // Marks the image's margin outside the canvas, so that a draw that leaves its clip shows.
    void markMargin()
    {
        // Call this once the view is in place and before the redraw under test: the later check
        // expects exactly 0x010203 in every pixel right of W or below H.
        DibImage* dib = static_cast<DibImage*>(canvas->image);
        Graphics* g = dib->getGraphics(nullptr);
        g->setColor(Color(1, 2, 3, 255));
        g->fillRect(W, 0, dib->getWidth() - W, dib->getHeight());
        g->fillRect(0, H, dib->getWidth(), dib->getHeight() - H);
        g->flush();
        delete g;
    }

    // Glyph cores: the text colour at full cover (the glyph edges blend into the halo).
    bool isText(uint32_t p) { return (p >> 16 & 255) < 48 && (p >> 8 & 255) < 48 && (p & 255) < 48; }
    bool roadNear(int x, int y, int reach)
    {
        // Reads up to reach pixels beyond the point. checkProperties skips centres nearer than 2
        // pixels to the screen edge, so a reach above 2 needs a wider skip there.
        for (int dy = -reach; dy <= reach; dy++)
            for (int dx = -reach; dx <= reach; dx++)
                if (px(x + dx, y + dy) == rgb(ROAD))
                    return true;
        return false;
    }

    // reach: how far the stroke may lie from the single projected point (the tilted view projects points and
    // arrays through different integer paths).
    void checkProperties(const char* what, int reach)
    {
        SCOPED_TRACE(what);
        // Labels were placed, and no two of them share a pixel of their boxes.
        const auto& boxes = painter.grid.boxes;
        std::set<int> labelIds;
        for (const auto& b : boxes)
            labelIds.insert(b.label);
        EXPECT_GE(labelIds.size(), 3u);
        for (size_t i = 0; i < boxes.size(); i++)
            for (size_t j = i + 1; j < boxes.size(); j++) {
                const auto &a = boxes[i], &b = boxes[j];
                // One label may mark several boxes, and these may overlap each other.
                if (a.label == b.label)
                    continue;
                EXPECT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
                    << "labels " << a.label << " and " << b.label;
            }
        // From the pixels: every text pixel lies in the boxes (grown by the halo and a pixel of rounding) of exactly one label, and its
        // diagonal neighbours are halo or text, never the map beneath.
        const std::set<uint32_t> mapColours = {0xC8C8D2, rgb(ROAD), 0x90D090, 0x80A0F0, rgb(POINT)};
        int textPixels = 0;
        // The outermost rows and columns are left out so that the diagonal neighbours read below
        // stay on the screen.
        for (int y = 1; y < H - 1; y++)
            for (int x = 1; x < W - 1; x++) {
                if (!isText(px(x, y)))
                    continue;
                textPixels++;
                std::set<int> owners;
                for (const auto& b : boxes)
                    if (x >= b.left - 2 && x < b.right + 2 && y >= b.top - 2 && y < b.bottom + 2)
                        owners.insert(b.label);
                // No owner means text drawn where nothing was marked; two owners mean labels so
                // close that one's glyphs reach the other's grown box. With one box ending at 20
                // and the next starting at 22, a text pixel in column 20 has two owners.
                EXPECT_EQ(owners.size(), 1u) << "text pixel " << x << "," << y;
                for (int dy : {-1, 1})
                    for (int dx : {-1, 1}) {
                        uint32_t n = px(x + dx, y + dy);
                        // Exact map colours count as a missing halo; a blended edge shade passes.
                        EXPECT_TRUE(!mapColours.count(n)) << "halo missing at " << x + dx << "," << y + dy;
                    }
            }
        // Without this, a picture with no text at all would pass the loop above.
        EXPECT_GT(textPixels, 50);
        // The roads cover their centre lines wherever no label lies over them.
        for (const auto& road : roads) {
            for (size_t i = 1; i < road.size(); i++)
                for (int t = 1; t < 20; t++) {
                    // Takes 19 inner points per segment and leaves out its ends. On Long Avenue's
                    // first segment, t = 10 gives x = 1000 and y = 2048 - 48 * 10 / 20 = 2024.
                    int mx = road[i - 1].first + (road[i].first - road[i - 1].first) * t / 20;
                    int my = road[i - 1].second + (road[i].second - road[i - 1].second) * t / 20;
                    int sx = 0, sy = 0;
                    lastView()->mapToScreen(mx, my, 0, sx, sy);
                    if (sx < 2 || sy < 2 || sx >= W - 2 || sy >= H - 2)
                        continue;
                    bool underLabel = false;
                    for (const auto& b : boxes)
                        underLabel |= sx >= b.left - 3 && sx < b.right + 3 && sy >= b.top - 3 && sy < b.bottom + 3;
                    // Points at a scale of 0.8 or less, far back in a tilted view, are passed over
                    // because the stroke narrows with depth. A flat MapTransform answers 1.0 for
                    // its points, so there this condition excludes none.
                    if (!underLabel && lastView()->getPointScale(mx, my, 0) > 0.8) {
                        EXPECT_TRUE(roadNear(sx, sy, reach)) << "road centre at " << sx << "," << sy;
                    }
                }
        }
        // Nothing outside the clip.
        for (int y = 0; y < canvas->image->getHeight(); y++)
            for (int x = 0; x < canvas->image->getWidth(); x++)
                if (x >= W || y >= H) {
                    ASSERT_EQ(px(x, y), 0x010203u) << "drawn outside the clip at " << x << "," << y;
                }
    }
    MapTransform* lastView() { return canvas->lastView; }

    SyntheticPainter painter;
    // Repeats the road coordinates of SetUp and has to change with them. The two pieces of
    // Northern Street are joined here at 2100, 1200 into one path.
    std::vector<Points> roads = {{{500, 2048}, {1500, 2000}, {2500, 2100}, {3600, 2048}},
                                 {{1000, 1000}, {1800, 1500}, {2300, 2600}},
                                 {{2048, 200}, {2100, 1200}, {2048, 3900}},
                                 {{3000, 500}, {2600, 1500}, {3100, 3500}}};
};

TEST_F(MapRenderTest, AFlatMapIsDrawnWithStrokedRoadsAndNonOverlappingLabels)
{
    ASSERT_EQ(showView([](MapTransform* v) {
                  v->setCenter(2048, 2048);
                  v->zoomToSize(3000, 3000);
              }),
              0);
    markMargin();
    ASSERT_EQ(redraw(), 0);
    savePng("map-flat.png");
    // With a reach of 0 the projected centre pixel itself must have the road colour.
    checkProperties("flat", 0);
}

TEST_F(MapRenderTest, ATiltedMapKeepsTheSameProperties)
{
    // The view is built from the canvas under its lock. Setting it up afterwards needs no lock,
    // since the canvas does not get the view until setMapView.
    canvas->lock.lock();
    MapView* tilted = new MapView(canvas);
    canvas->lock.unlock();
    tilted->setCenter(2048, 2048);
    tilted->zoomToSize(2500, 2500);
    tilted->setRotationZ(0.4);
    tilted->setRotationX(1.0, -2);
    Request* r = new Request();
    canvas->setMapView(tilted, nullptr, r);
    // The view change is finished once the request is processed; marking or reading the image
    // earlier could meet a half-done picture.
    ASSERT_TRUE(r->waitProcessed(20000));
    r->release();
    markMargin();
    ASSERT_EQ(redraw(), 0);
    savePng("map-tilted.png");
    checkProperties("tilted", 2);
}

TEST_F(MapRenderTest, AStrokeNarrowsWithDepthInATiltedView)
{
    canvas->lock.lock();
    MapView* tilted = new MapView(canvas);
    canvas->lock.unlock();
    tilted->setCenter(2048, 2048);
    tilted->zoomToSize(1200, 1200);
    tilted->setRotationX(1.0, -2);
    Request* r = new Request();
    canvas->setMapView(tilted, nullptr, r);
    ASSERT_TRUE(r->waitProcessed(20000));
    r->release();
    savePng("map-depth.png");
    // Northern Street runs from the far top to the near bottom; its run of road pixels across a row is its width.
    auto widthAt = [&](int row) {
        // The inner loop leaves x one past the run, so the distance to the middle column is
        // measured at the run's right end. A run from W/2 - 4 to W/2 + 5 ends with x at W/2 + 6
        // and counts as width 10. Runs ending 60 or more columns away belong to other roads and
        // are ignored.
        int best = 0;
        for (int x = 0; x < W; x++) {
            int run = 0;
            while (x < W && px(x, row) == rgb(ROAD)) {
                run++;
                x++;
            }
            if (run > best && std::abs(x - W / 2) < 60)
                best = run;
        }
        return best;
    };
    // The far end: a few rows below where the street starts, above its label.
    int top = 0;
    // Stops at half height if no road is found, and the check of farWidth then reports it.
    while (top < H / 2 && widthAt(top) == 0)
        top++;
    // Three rows further down, the stroke is past its very tip, where a row may cut just part of
    // the width.
    int farWidth = widthAt(top + 3), nearWidth = widthAt(H - 10);
    EXPECT_GT(farWidth, 0);
    EXPECT_GT(nearWidth, farWidth);
    printf("road width far %d, near %d pixels\n", farWidth, nearWidth);
}

TEST_F(MapRenderTest, TheSteepestTiltInEveryDirectionStaysInsideTheClip)
{
    for (double heading : {0.0, 0.8, 1.6, 2.4, 3.1, -0.8, -1.6, -2.4}) {
        SCOPED_TRACE(heading);
        canvas->lock.lock();
        MapView* tilted = new MapView(canvas);
        canvas->lock.unlock();
        tilted->setCenter(2048, 2048);
        tilted->zoomToSize(1500, 1500);
        tilted->setRotationZ(heading);
        tilted->setRotationX(MapView::MAX_TILT, -2);
        Request* r = new Request();
        canvas->setMapView(tilted, nullptr, r);
        ASSERT_TRUE(r->waitProcessed(20000));
        r->release();
        // The canvas is reused for every heading, so the margin is painted anew for each one.
        markMargin();
        ASSERT_EQ(redraw(), 0);
        for (int y = 0; y < canvas->image->getHeight(); y++)
            for (int x = 0; x < canvas->image->getWidth(); x++)
                if (x >= W || y >= H) {
                    ASSERT_EQ(px(x, y), 0x010203u) << "drawn outside the clip at " << x << "," << y;
                }
        // The streets still reach the screen.
        int road = 0;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
                road += px(x, y) == rgb(ROAD);
        // A blank screen would pass the clip check above, so some road must be visible at each
        // heading.
        EXPECT_GT(road, 100);
    }
}

} // namespace
