// test-labels: threads
// The tiles layer: the credit text with whole credits, the loaded share and the credit line's visibility, its
// wrapping at two thirds of the canvas width and its placement beside the percentage box, views it refuses, and
// tiles decoded by two threads at once, and tiles drawn into their screen rectangles, also ones wider than the
// int range.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "TileRuntime.h"
#include "mapengine/MapCanvas.h"
#include "mapengine/MapTransform.h"
#include "mapengine/MapView.h"
#include "mapengine/VLKPMap.h"
#include "mawt/Font.h"
#include "mawt/FontMetrics.h"
#include "mawt/Graphics.h"
#include "mawt/Image.h"
#include "mtiles/30/Tile.h"
#include "mtiles/30/TileMemoryMonitor.h"
#include "mtiles/30/TileSet.h"
#include "mtiles/30/TilesCreditItem.h"
#include "mtiles/30/TilesLayer.h"
#include "pelox/StatusPainter.h"
#include "support/TileServerPeer.h"

using tiletest::makeTile;

namespace {

// firstRedX compares pixels with exactly this value, so a blended or otherwise shaded pixel does
// not count as text.
const int RED_TEXT = 0xFF0000;

// The length is passed along, so the copy does not end at a zero character and compares directly
// with u"" literals.
std::u16string u16(const String& s) { return std::u16string(s.c_str(), s.length()); }

// Tiles made for a test and deleted with it.
struct TilePool {
    // The tiles die with the pool, so a set that refers to them has to go first: tests declare the
    // set after the pool, or take it off the layer before the pool leaves scope.
    ~TilePool()
    {
        for (Tile* t : tiles)
            delete t;
    }
    Tile* add(int x, int y, int z, const char16_t* credit = nullptr, const std::string& bytes = "bytes")
    {
        tiles.push_back(makeTile(x, y, z, bytes));
        // A null credit skips setCredit altogether; this is how the tests make a tile without a
        // credit.
        if (credit)
            tiles.back()->setCredit(new String(credit));
        return tiles.back();
    }
    std::vector<Tile*> tiles;
};

// Base of the tests here: it owns the layer and, where a credit line is wanted, the status painter
// whose column holds that line. Neither exists until makeLayer runs.
class TilesLayerTest : public TileRuntimeTest {
protected:
    void SetUp() override
    {
        TileRuntimeTest::SetUp();
        // The clock is set to a fixed time before the layer is made, so each test starts from the
        // same tick.
        plat::TestClock::set(1000000, 1000000);
    }
    void stopTiles() override
    {
        // The layer goes before the painter, because deleting it takes its credit line out of the
        // painter's column.
        layer.reset();
        status.reset();
    }
    // A status painter first, so that the layer makes its credit line.
    void makeLayer(bool withPainter = true)
    {
        // Without a painter, status stays null and the layer has no credit item.
        if (withPainter)
            status.reset(new StatusPainter);
        layer.reset(new TilesLayer);
    }

    // Declared before the layer, so that plain member destruction would also delete the layer
    // first.
    std::unique_ptr<StatusPainter> status;
    std::unique_ptr<TilesLayer> layer;
};

TEST_F(TilesLayerTest, CreditTextTakesEachWholeCreditOnce)
{
    struct Row {
        const char* name;
        std::vector<const char16_t*> credits;
        const char16_t* text;
    };
    // A credit counts as repeated only when the whole text matches: "Map" is still added after
    // "Map Data Ltd", while a second "Map" is not. The last two rows differ in the set: one with
    // tiles but no credits still gives the heading, an empty one gives no text.
    const Row rows[] = {
        {"repeated credit once", {u"A", nullptr, u"A", u"B"}, u"Imagery @ A, B"},
        {"no separator before the first one added", {nullptr, u"A"}, u"Imagery @ A"},
        {"a credit inside another is its own", {u"Map Data Ltd", u"Map"}, u"Imagery @ Map Data Ltd, Map"},
        {"a longer one after a shorter", {u"Map", u"Map Data Ltd", u"Map"}, u"Imagery @ Map, Map Data Ltd"},
        {"tiles without credits", {nullptr, nullptr}, u"Imagery @ "},
        {"no tiles", {}, u""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TilePool pool;
        TileSet set(16);
        // Each tile gets its own column, so no two tiles of a row share a place in the set.
        int x = 0;
        for (const char16_t* credit : row.credits)
            set.addTile(pool.add(x++, 0, 5, credit));
        EXPECT_EQ(std::u16string(row.text), u16(TilesLayer::creditText(&set)));
    }
}

TEST_F(TilesLayerTest, NewSetShowsTheCreditLineWithTheLoadedShare)
{
    makeLayer();
    TilesCreditItem* item = layer->getCreditItem();
    ASSERT_NE(nullptr, item);
    EXPECT_EQ(1, status->itemCount());
    EXPECT_EQ(TilesLayer::CREDIT_DISPLAY_MS, item->getDisplayTime());
    TilePool pool;
    // The set is handed over to the layer; the test drops it with setTiles(nullptr) and never
    // deletes it.
    TileSet* set = new TileSet(16);
    set->addTile(pool.add(1, 1, 7, u"Sky"));
    // A missing place counts in the share but brings no tile: one loaded of two gives 50 percent,
    // and the tile count stays 1.
    set->addMissing(2, 1, 7);
    layer->setTiles(set);
    EXPECT_TRUE(item->isEnabled());
    EXPECT_EQ(50, item->getPercentage());
    EXPECT_EQ(u"Imagery @ Sky", u16(item->getText()));
    EXPECT_EQ(1, layer->currentTileCount());
    EXPECT_EQ(2, pool.tiles[0]->refCount() + 1) << "the set holds one reference";
    layer->setTiles(nullptr);
    EXPECT_FALSE(item->isEnabled());
    // -1 stands for no set at all, as distinct from a set with 0 tiles.
    EXPECT_EQ(-1, layer->currentTileCount());
    // Dropping the set gave back its reference, so the pool can delete the tile afterwards.
    EXPECT_EQ(0, pool.tiles[0]->refCount());
}

TEST_F(TilesLayerTest, SetWithoutTilesShowsAnEmptyCreditAndItsShare)
{
    makeLayer();
    TilesCreditItem* item = layer->getCreditItem();
    struct Row {
        const char* name;
        bool missing;
        int percent;
    };
    // With no tile wanted, 0 of 0 counts as complete and gives 100; one missing tile makes it 0 of
    // 1, so 0. The credit line is enabled in both cases although its text is empty.
    for (const Row& row : {Row{"nothing missing", false, 100}, Row{"all missing", true, 0}}) {
        SCOPED_TRACE(row.name);
        TileSet* set = new TileSet(16);
        if (row.missing)
            set->addMissing(3, 3, 4);
        layer->setTiles(set);
        EXPECT_TRUE(item->isEnabled());
        EXPECT_EQ(row.percent, item->getPercentage());
        EXPECT_EQ(0, item->getText().length());
    }
}

TEST_F(TilesLayerTest, WithoutAStatusPainterThereIsNoCreditLine)
{
    makeLayer(false);
    EXPECT_EQ(nullptr, layer->getCreditItem());
    layer->setTiles(new TileSet(16));
    layer->setTiles(nullptr);
}

TEST_F(TilesLayerTest, DeletedLayerTakesItsCreditLineOutOfTheColumn)
{
    makeLayer();
    EXPECT_EQ(1, status->itemCount());
    // The painter is still alive here, so its column can be counted after the layer has gone.
    layer.reset();
    EXPECT_EQ(0, status->itemCount());
}

TEST_F(TilesLayerTest, LevelStepsThroughTheTable)
{
    makeLayer(false);
    EXPECT_EQ(30, layer->getLevel());
    std::vector<int> seen;
    // Four steps for three levels: from 30 the table wraps to 0, goes on to 6 and 30, and wraps to
    // 0 again.
    for (int i = 0; i < 4; i++) {
        layer->stepLevel();
        seen.push_back(layer->getLevel());
    }
    EXPECT_EQ((std::vector<int>{0, 6, 30, 0}), seen);
}

TEST_F(TilesLayerTest, RotatedOrTiltedViewsAreRefused)
{
    struct Row {
        const char* name;
        double rotation;
        double tilt;
        bool refused;
    };
    const Row rows[] = {{"flat north-up", 0, 0, false}, {"rotated", 30, 0, true}, {"tilted", 0, 20, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MapView view(nullptr);
        // One band, as a flat view of a canvas has.
        view.bandCount = 1;
        view.rotationZ = row.rotation;
        view.rotationX = row.tilt;
        EXPECT_EQ(row.refused, TilesLayer::isUnsupportedView(&view));
    }
    EXPECT_FALSE(TilesLayer::isUnsupportedView(nullptr)) << "no view at all";
    MapView banded(nullptr);
    banded.bandCount = 3;
    EXPECT_TRUE(TilesLayer::isUnsupportedView(&banded)) << "drawn in several bands";
    MapTransform flat(nullptr);
    EXPECT_FALSE(TilesLayer::isUnsupportedView(&flat));
}

// The credit line drawn into a canvas-sized image.
class CreditPaintTest : public TilesLayerTest {
protected:
    void SetUp() override
    {
        TilesLayerTest::SetUp();
        image.reset(Image::createImage(300, 200, 24));
        ASSERT_TRUE(image);
        g.reset(image->getGraphics(nullptr));
        g->clipRect(0, 0, 300, 200);
        metrics.reset(g->getFontMetrics(Font()));
    }
    void stopTiles() override
    {
        // Released in the reverse order of making: the metrics came from the graphics, and the
        // graphics from the image.
        metrics.reset();
        g.reset();
        image.reset();
        TilesLayerTest::stopTiles();
    }
    // The first x with red text in the rows from top to bottom, or -1.
    int firstRedX(int top, int bottom)
    {
        int best = -1;
        // The rows are clamped to the image, so a caller may ask for a range that reaches past its
        // top or bottom.
        for (int y = std::max(0, top); y < std::min(bottom, image->getHeight()); y++)
            for (int x = 0; x < image->getWidth(); x++)
                if (image->getPixel(x, y) == RED_TEXT && (best < 0 || x < best)) {
                    best = x;
                    // Later pixels of this row lie further right and cannot lower the result; the
                    // next row still can.
                    break;
                }
        return best;
    }
    // Words of a text, split at single spaces.
    static std::vector<std::u16string> words(const String& s)
    {
        std::vector<std::u16string> out;
        std::u16string all(s.c_str(), s.length()), word;
        for (char16_t c : all) {
            if (c == u' ') {
                out.push_back(word);
                word.clear();
            } else {
                word += c;
            }
        }
        // The last word has no space after it and is added here. Two spaces in a row, or one at
        // either end, yield an empty word, which the wrapping test uses to detect stray spaces.
        out.push_back(word);
        return out;
    }

    std::unique_ptr<Image> image;
    std::unique_ptr<Graphics> g;
    std::unique_ptr<FontMetrics> metrics;
};

TEST_F(CreditPaintTest, TextOfTwoAndAHalfLineWidthsMakesThreeLines)
{
    TilesCreditItem item;
    // 0.67 * 300 gives 201 pixels, so the loop below adds words until the text is at least 201 * 5
    // / 2 = 502 wide, which needs three lines.
    const int limit = static_cast<int>(0.67 * 300);
    // Words added until the text is 2.5 limits wide.
    String text(u"Imagery @");
    // The running number makes every word different, so a lost, doubled or swapped word shows in
    // the comparison below.
    for (int n = 0; metrics->stringWidth(text) < limit * 5 / 2; n++)
        text.append(String(u" Provider") + n);
    item.setText(text);
    item.wrapLines(300, metrics.get());
    std::vector<String> lines = item.getLines();
    ASSERT_EQ(3u, lines.size());
    std::vector<std::u16string> all;
    for (const String& line : lines) {
        EXPECT_LE(metrics->stringWidth(line), limit) << "within the limit";
        for (const std::u16string& w : words(line)) {
            EXPECT_FALSE(w.empty()) << "single spaces only";
            all.push_back(w);
        }
    }
    // Every word whole and in order: a word that crossed a line's limit begins the next line.
    std::vector<std::u16string> original = words(text);
    // Guards the loop below, which indexes the original words by the position of the wrapped ones.
    ASSERT_LE(all.size(), original.size());
    for (size_t i = 0; i < all.size(); i++)
        EXPECT_EQ(original[i], all[i]) << i;
    const std::u16string secondStart = words(lines[1]).front();
    // The word count of the first line is the index of the next word in the original: after a line
    // of 3 words, the second must begin with original[3].
    EXPECT_EQ(original[words(lines[0]).size()], secondStart);
}

TEST_F(CreditPaintTest, ShortTextIsOneLineAndEmptyTextNone)
{
    TilesCreditItem item;
    item.setText(String(u"Imagery @ Sky"));
    item.wrapLines(300, metrics.get());
    ASSERT_EQ(1u, item.getLines().size());
    EXPECT_EQ(u"Imagery @ Sky", u16(item.getLines()[0]));
    item.setText(String());
    item.wrapLines(300, metrics.get());
    EXPECT_TRUE(item.getLines().empty());
}

TEST_F(CreditPaintTest, WordWiderThanALineIsCutRatherThanLost)
{
    TilesCreditItem item;
    String word;
    // At 300 pixels or more the word exceeds the 201 pixel limit and has no space to break at, so
    // it must be split inside.
    while (metrics->stringWidth(word) < 300)
        word.append(u'W');
    item.setText(word);
    item.wrapLines(300, metrics.get());
    std::vector<String> lines = item.getLines();
    ASSERT_GE(lines.size(), 2u);
    String joined;
    for (const String& line : lines)
        joined.append(line);
    // The pieces joined without separators must give the word back, so the cut neither drops nor
    // inserts a character.
    EXPECT_EQ(u16(word), u16(joined));
}

TEST_F(CreditPaintTest, FirstLineStandsBesideTheBoxFollowingLinesUnderIt)
{
    TilesCreditItem item;
    String text(u"Imagery @");
    for (int n = 0; metrics->stringWidth(text) < 300; n++)
        text.append(String(u" Provider") + n);
    item.setText(text);
    item.setPercentage(75);
    // paint takes this by reference and widens it to the box's width; the first line's start is
    // measured from it.
    int16_t common = 0;
    const int x = 10, y = 30;
    item.paint(nullptr, g.get(), x, y, common);
    ASSERT_GT(common, 10) << "the box was drawn and widened the shared width";
    EXPECT_EQ(0xFFFF00, static_cast<int>(image->getPixel(x + 2, y + 2))) << "yellow box";
    ASSERT_GE(item.getLines().size(), 2u);
    const int lineHeight = metrics->getHeight();
    // Line 1 lies in the box's rows, line 2 one box height further down.
    const int first = firstRedX(y, y + lineHeight);
    const int second = firstRedX(y + lineHeight, y + 2 * lineHeight);
    // The text starts 5 pixels right of the box, with up to 3 more for blank space at the left of
    // the first letter. With a shared width of 40 the first red pixel lies from 55 to 58.
    EXPECT_GE(first, x + common + 5);
    EXPECT_LE(first, x + common + 5 + 3);
    // The second line starts at x itself, under the box, so its first red pixel lies from 10 to
    // 13.
    EXPECT_GE(second, x);
    EXPECT_LT(second, x + 4);
    EXPECT_GE(item.getHeight(), 2 * lineHeight) << "the column moves past both lines";
    EXPECT_LE(item.getHeight(), 2 * lineHeight + 3) << "a height below its place, not the place itself";
}

TEST_F(CreditPaintTest, PercentageOutsideTheRangeDrawsNoBox)
{
    TilesCreditItem item;
    item.setText(String(u"Imagery @ Sky"));
    item.setPercentage(-1);
    int16_t common = 0;
    item.paint(nullptr, g.get(), 10, 30, common);
    EXPECT_EQ(0, common);
    // The same spot, x + 2 and y + 2, is yellow when a box is drawn.
    EXPECT_NE(0xFFFF00, static_cast<int>(image->getPixel(12, 32)));
    const int first = firstRedX(20, 60);
    // With no box there is no offset either: the text begins at x, within 4 pixels.
    EXPECT_GE(first, 10);
    EXPECT_LT(first, 14);
}

// The world's north-west quarter (the tile 0, 0 at zoom 0) as the whole raster of a map side x side units, seen
// by a flat view of a 480 x 640 canvas at a fixed scale, the tile's image a red square.
class TilesPaintTest : public TilesLayerTest {
protected:
    static constexpr int W = 480, H = 640;

    void SetUp() override
    {
        TilesLayerTest::SetUp();
        image.reset(Image::createImage(W, H, 24));
        ASSERT_TRUE(image);
        g.reset(image->getGraphics(nullptr));
        g->clipRect(0, 0, W, H);
        canvas.width = W;
        canvas.height = H;
        // The focus is the middle of the canvas, (240, 320), where the view's centre unit is
        // drawn.
        canvas.focusX = W / 2;
        canvas.focusY = H / 2;
        canvas.stopped = true;
    }
    void stopTiles() override
    {
        g.reset();
        image.reset();
        TilesLayerTest::stopTiles();
    }
    // The raster spans the quarter's 5400 arc minutes on each side; its north edge is row 0.
    void quarterMap(int side)
    {
        map.originX = -10800;
        map.originY = -5400;
        // Arc minutes per raster unit: a side of 256 gives 5400 / 256 = 21.09375. The ground
        // covered stays the same whatever the side.
        map.scaleX = map.scaleY = 5400.0 / side;
        map.rasterWidth = map.rasterHeight = side;
    }
    // pixelsPerUnit in the view's fixed point with 13 fraction bits, centred on (centre, centre).
    void lookAt(int centre, int pixelsPerUnit)
    {
        view.canvas = &canvas;
        view.map = &map;
        view.centerX = view.centerY = centre;
        view.fixedShift = 13;
        // One pixel per unit is stored as 8192, three as 24576.
        view.fixedScaleX = view.fixedScaleY = pixelsPerUnit << 13;
    }
    // The fixture's red as the decoder gives it (some 200, 28, 24), not the white around it.
    bool red(int x, int y) const
    {
        const uint32_t c = image->getPixel(x, y);
        // White also has a high red part, so the low green and blue limits are what tell the tile
        // from the ground.
        return (c >> 16 & 0xFF) > 150 && (c >> 8 & 0xFF) < 80 && (c & 0xFF) < 80;
    }

    std::unique_ptr<Image> image;
    std::unique_ptr<Graphics> g;
    MapCanvas canvas;
    VLKPMap map;
    MapTransform view{nullptr};
};

TEST_F(TilesPaintTest, TileFillsItsScreenRectangleEvenBeyondTheIntRange)
{
    const std::string jpeg = TileServerPeer::fixture("red.jpg");
    ASSERT_FALSE(jpeg.empty());
    struct Spot {
        int x, y;
        bool red;
    };
    struct Row {
        const char* name;
        int side;
        int centre;
        int pixelsPerUnit;
        std::vector<Spot> spots;
    };
    // In the second row each edge lies 2^29 * 3 = 1610612736 pixels from the focus, which still
    // fits an int; the width between the edges, 3221225472, does not. The first row's spots stay a
    // pixel or two off the edges, leaving room for rounding.
    const Row rows[] = {
        // 256 units at one pixel each around the focus (240, 320): the square from (112, 192) to (368, 448).
        {"a square within the screen", 256, 128, 1,
         {{240, 320, true}, {113, 193, true}, {366, 446, true}, {110, 320, false}, {370, 320, false},
          {240, 190, false}, {240, 450, false}}},
        // 2^30 units at three pixels each: the square reaches some 1.6 billion pixels beyond every edge, more than
        // 3.2 billion pixels wide and high.
        {"a square wider than the int range", 1 << 30, 1 << 29, 3,
         {{0, 0, true}, {W - 1, 0, true}, {0, H - 1, true}, {W - 1, H - 1, true}, {240, 320, true}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        makeLayer(false);
        TilePool pool;
        TileSet* set = new TileSet(16);
        set->addTile(pool.add(0, 0, 0, nullptr, jpeg));
        layer->setTiles(set);
        quarterMap(row.side);
        lookAt(row.centre, row.pixelsPerUnit);
        // The image is shared by all rows, so white ground wipes out the red of the row before.
        g->setColor(Color(255, 255, 255, 255));
        g->fillRect(0, 0, W, H);
        layer->paint(nullptr, layer->getLevel(), &view, g.get());
        for (const Spot& s : row.spots)
            EXPECT_EQ(s.red, red(s.x, s.y)) << s.x << ", " << s.y;
        // The layer and its set must go before the pool deletes the tile at the end of this pass.
        layer.reset();
    }
}

TEST_F(TilesLayerTest, TileDecodedByTwoThreadsAtOnceKeepsOneImage)
{
    const std::string jpeg = TileServerPeer::fixture("red.jpg");
    ASSERT_FALSE(jpeg.empty());
    // Whether the two calls really overlap depends on scheduling, so the race is run 50 times,
    // each with a fresh tile and monitor.
    for (int round = 0; round < 50; round++) {
        // Declared before the tile, so it outlives the tile that reports to it.
        TileMemoryMonitor monitor;
        std::unique_ptr<Tile> tile(makeTile(round, 0, 9, jpeg));
        tile->setMonitor(&monitor);
        // Each thread writes its own slot, and both are read only after the join, so the test
        // itself adds no race.
        Image* seen[2] = {nullptr, nullptr};
        std::thread other([&] { seen[0] = tile->getImage(1); });
        seen[1] = tile->getImage(2);
        other.join();
        ASSERT_EQ(seen[0], seen[1]) << round;
        // The JPEG bytes plus one image of 16 * 16 pixels at 2 bytes, 512 in all; an image counted
        // twice would add 1024.
        EXPECT_EQ(static_cast<int64_t>(jpeg.size()) + 16 * 16 * 2, monitor.getAccounted()) << round;
        // Deleting the tile must give back both the bytes and the image, bringing the monitor to
        // 0.
        tile.reset();
        EXPECT_EQ(0, monitor.getAccounted());
    }
}

} // namespace
