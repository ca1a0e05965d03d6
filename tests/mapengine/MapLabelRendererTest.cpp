// The label grid and the label renderer: cells, polyline distance, chains of pieces, reading direction, halo and
// the quick font.
#include "CanvasTestSupport.h"

#include <algorithm>
#include <random>
#include <tuple>

#include "bitmapgraphics/DibGraphics.h"
#include "bitmapgraphics/DibImage.h"
#include "mapengine/LabelGrid.h"
#include "mapengine/MapLabelRenderer.h"
#include "mapengine/PointBuffer.h"
#include "mapengine/VLKPMap.h"
#include "mapengine/VLKPLayer.h"
#include "mawt/Image.h"
#include "mbase/ChunkAllocator.h"

using namespace canvastest;

namespace {

// Records every character drawn along a direction: its colour, origin and direction.
class LabelGraphics : public DibGraphics {
public:
    LabelGraphics(int w, int h) : DibGraphics(0, 0, w, h) {}
    struct Char {
        uint32_t colour;
        int x, y, dx, dy;
        MCHAR c;
        // The code units drawn at once.
        int units;
    };
    void drawStringFixed(const String& s, int x, int y, int dx, int dy) override
    {
        chars.push_back({getColor().value & 0xFFFFFF, x, y, dx, dy, s.charAt(0), s.length()});
        DibGraphics::drawStringFixed(s, x, y, dx, dy);
    }
    std::vector<Char> chars;
};

class LabelTest : public CanvasRuntimeTest {
protected:
    void SetUp() override
    {
        CanvasRuntimeTest::SetUp();
        makeCanvas(&painter, false);
        // One map unit per pixel, so that screen ends are exact.
        view = canvas->getMapView();
        view->setCenter(2048, 2048);
        view->zoomToSize(W, H);
        image = static_cast<DibImage*>(Image::createImage(W, H, 24));
        g = new LabelGraphics(W, H);
        g->attachImage(image);
    }
    void TearDown() override
    {
        delete g;
        delete image;
        delete view;
        CanvasRuntimeTest::TearDown();
    }
    // The map point that projects exactly onto the screen point.
    std::pair<int, int> mapAt(int sx, int sy)
    {
        int mx, my;
        view->screenToMap(sx, sy, mx, my);
        for (int dy = -40; dy <= 40; dy++)
            for (int dx = -40; dx <= 40; dx++) {
                int px, py;
                view->mapToScreen(mx + dx, my + dy, 0, px, py);
                if (px == sx && py == sy)
                    return {mx + dx, my + dy};
            }
        ADD_FAILURE() << "no map point at " << sx << "," << sy;
        return {mx, my};
    }
    // A road between two screen points.
    void road(int id, int x0, int y0, int x1, int y1, const std::string& name)
    {
        addRoad(map, id, {mapAt(x0, y0), mapAt(x1, y1)}, name, 1000);
    }
    // Offers every road and draws the labels; answers the characters drawn in the text colour. byBytes offers
    // them as a painter that reads a name once for all pieces carrying the same bytes.
    std::vector<LabelGraphics::Char> draw(const Color& textColour, const Color& haloColour, bool byBytes = false)
    {
        ChunkAllocator pool(4096);
        grid.setSize(view);
        renderer.setStyle(&pool, &work, view, g, W, H, &grid);
        VLKObjectCursor* cursor = map->createCursor();
        cursor->init(map->layers[ROADS], nullptr, 0, 0);
        while (VLKObject* o = cursor->next()) {
            int n = 0;
            const unsigned char* bytes = map->stringFieldBytes(o, 0, o->layer->attributes, n);
            if (MapLabelRenderer::Text* known = byBytes ? renderer.textOf(bytes, n) : nullptr) {
                renderer.addLabel(known, o, &textColour, &haloColour);
                continue;
            }
            String name;
            o->getString(0, name);
            if (byBytes)
                renderer.addLabel(name, bytes, n, o, &textColour, &haloColour);
            else
                renderer.addLabel(name, o, &textColour, &haloColour);
        }
        delete cursor;
        g->chars.clear();
        renderer.drawLabels(1, 0);
        std::vector<LabelGraphics::Char> text;
        for (auto& c : g->chars)
            if (c.colour == (textColour.value & 0xFFFFFF))
                text.push_back(c);
        return text;
    }

    MapEventListener* noPainter = nullptr;
    struct : MapEventListener {
        void getVisibleLayers(MapTransform*, unsigned char*) override {}
    } painter;
    MapTransform* view = nullptr;
    DibImage* image = nullptr;
    LabelGraphics* g = nullptr;
    LabelGrid grid;
    MapLabelRenderer renderer;
    PointBuffer work;
    const Color black{0, 0, 0, 255}, white{255, 255, 255, 255};
};

TEST_F(LabelTest, TheGridMarksAndTestsCells)
{
    grid.setSize(view);
    EXPECT_FALSE(grid.test(0, 0, W, H));
    grid.mark(10, 10, 20, 20);
    EXPECT_TRUE(grid.test(15, 15, 25, 25));
    EXPECT_TRUE(grid.test(19, 19, 20, 20));
    EXPECT_FALSE(grid.test(22, 10, 30, 20)); // two cells away
    EXPECT_FALSE(grid.test(20, 5, 30, 9));
    EXPECT_FALSE(grid.test(15, 15, 10, 25)); // left beyond right
    // Cells of four pixels, aligned to the map centre (2048, a multiple of 4): two cells away is 8 pixels.
    grid.cellShift = 2;
    grid.setSize(view);
    grid.mark(8, 8, 12, 12);
    EXPECT_TRUE(grid.test(11, 11, 13, 13));
    EXPECT_FALSE(grid.test(20, 8, 24, 12));
    EXPECT_FALSE(grid.test(8, 0, 12, 4));
}

// Boxes that start, end or span the 32-cell words of a grid row mark exactly their own cells (read from the bits
// themselves), and a box test finds a mark exactly when one of its cells holds it.
TEST_F(LabelTest, TheGridMarksBoxesAcrossItsWordsCellByCell)
{
    struct Box {
        const char* name;
        int left, top, right, bottom;
    };
    const Box boxes[] = {{"one cell", 5, 5, 6, 6},          {"a word's last cell", 31, 2, 32, 4},
                         {"over a word edge", 30, 7, 34, 9}, {"a whole word", 64, 1, 96, 3},
                         {"three words", 20, 10, 90, 12},    {"past the right edge", W - 3, 20, W + 40, 22},
                         {"left of the grid", -40, 30, 2, 31}};
    const int stride = grid.width > 0 ? (((grid.width - 1) | 31) + 1) / 32 : 0;
    auto bitAt = [&](int x, int y) { return (grid.bits[y * stride + (x >> 5)] >> (x & 31) & 1) != 0; };
    for (const Box& b : boxes) {
        grid.setSize(view);
        grid.mark(b.left, b.top, b.right, b.bottom);
        int wrong = 0;
        for (int y = 0; y < 40; y++)
            for (int x = 0; x < stride * 32; x++)
                wrong += bitAt(x, y) != (x >= b.left && x < b.right && y >= b.top && y < b.bottom);
        EXPECT_EQ(wrong, 0) << b.name;
        // Probes one cell beside each side, and the box's own corners.
        EXPECT_FALSE(grid.test(b.right, b.top, b.right + 40, b.bottom)) << b.name;
        EXPECT_FALSE(grid.test(b.left - 40, b.top, b.left, b.bottom)) << b.name;
        EXPECT_FALSE(grid.test(b.left, b.bottom, b.right, b.bottom + 3)) << b.name;
        EXPECT_TRUE(grid.test(b.right - 1, b.bottom - 1, b.right + 40, b.bottom + 3) || b.right > W) << b.name;
        EXPECT_TRUE(grid.test(b.left - 40, b.top - 3, std::max(b.left, 0) + 1, b.top + 1)) << b.name;
    }
}

// Every answer of the one-pass neighbourhood test must equal the box-by-box test, also for boxes that reach past
// the grid's edges and for marks at the edges.
TEST_F(LabelTest, TheNeighbourhoodTestAnswersLikeBoxByBoxTests)
{
    grid.setSize(view);
    std::mt19937 random(7);
    for (int i = 0; i < 200; i++) {
        int x = (int)(random() % (W + 20)) - 10, y = (int)(random() % (H + 20)) - 10;
        grid.mark(x, y, x + 1 + (int)(random() % 6), y + 1 + (int)(random() % 6));
    }
    grid.mark(W - 1, 0, W, 1);
    grid.mark(0, H - 1, 1, H);
    struct Case {
        int x, y, reach, dx, dy;
    };
    const Case cases[] = {{W / 2, H / 2, 24, 8, 8}, {3, 4, 31, 1, 1},   {W - 2, H - 3, 31, 32, 32},
                          {-20, 10, 12, 5, 9},      {W / 3, H + 5, 7, 3, 2}, {W / 2, 40, 0, 4, 4},
                          {W / 2 + 1, H / 2, 31, 32, 20}};
    int marked = 0, free = 0;
    for (const Case& c : cases) {
        uint64_t taken[2 * LabelGrid::MAX_REACH + 1] = {};
        ASSERT_TRUE(grid.testAround(c.x, c.y, c.reach, c.dx, c.dy, taken));
        int mismatches = 0;
        for (int py = -c.reach; py <= c.reach; py++)
            for (int px = -c.reach; px <= c.reach; px++) {
                int x = c.x + px, y = c.y + py;
                bool expected = grid.test(x - c.dx, y - c.dy, x + c.dx, y + c.dy);
                bool got = (taken[py + c.reach] >> (px + c.reach) & 1) != 0;
                mismatches += expected != got;
                (expected ? marked : free)++;
            }
        EXPECT_EQ(mismatches, 0) << "centre " << c.x << "," << c.y << " reach " << c.reach;
    }
    EXPECT_GT(marked, 500) << free;
    EXPECT_GT(free, 500) << marked;
}

// Where one pass cannot answer, the caller is told to test box by box.
TEST_F(LabelTest, TheNeighbourhoodTestDeclinesWhatItCannotAnswer)
{
    grid.setSize(view);
    uint64_t taken[2 * LabelGrid::MAX_REACH + 1] = {};
    EXPECT_FALSE(grid.testAround(50, 50, LabelGrid::MAX_REACH + 1, 2, 2, taken));
    EXPECT_FALSE(grid.testAround(50, 50, 4, 33, 2, taken));
    EXPECT_FALSE(grid.testAround(50, 50, 4, 2, 33, taken));
    EXPECT_FALSE(grid.testAround(50, 50, 4, 0, 2, taken));
    grid.cellShift = 2;
    grid.setSize(view);
    EXPECT_FALSE(grid.testAround(50, 50, 4, 2, 2, taken));
}

TEST_F(LabelTest, NearAPolylineIsMeasuredToItsSegments)
{
    PointBuffer line;
    line.ensureCapacity(3, false);
    line.count = 1;
    line.x[0] = 10;
    line.y[0] = 10;
    EXPECT_TRUE(grid.nearPolyline(13, 14, line, 5));
    EXPECT_FALSE(grid.nearPolyline(14, 14, line, 5));
    line.count = 3;
    line.x[1] = 100;
    line.y[1] = 10;
    line.x[2] = 100;
    line.y[2] = 100;
    EXPECT_TRUE(grid.nearPolyline(50, 13, line, 4));
    EXPECT_FALSE(grid.nearPolyline(50, 16, line, 4));
    EXPECT_TRUE(grid.nearPolyline(103, 60, line, 4));
    EXPECT_FALSE(grid.nearPolyline(150, 60, line, 4));
    line.count = 0;
    EXPECT_FALSE(grid.nearPolyline(10, 10, line, 100));
}

// Mended: a point and a polyline at opposite ends of the int range (map points of bounds that reach both ends, as
// a peer's extent saturated there gives) overflowed the differences and products, and a far point came out near.
TEST_F(LabelTest, NearAPolylineHoldsAtTheEndsOfTheIntRange)
{
    PointBuffer line;
    line.ensureCapacity(2, false);
    line.count = 1;
    line.x[0] = INT32_MAX;
    line.y[0] = 0;
    EXPECT_FALSE(grid.nearPolyline(INT32_MIN, 0, line, 5));
    EXPECT_TRUE(grid.nearPolyline(INT32_MAX - 3, 4, line, 5));
    // One segment across the whole range, a point just beside it and one far from it.
    line.count = 2;
    line.x[0] = INT32_MIN;
    line.y[0] = INT32_MIN;
    line.x[1] = INT32_MAX;
    line.y[1] = INT32_MIN + 2;
    EXPECT_TRUE(grid.nearPolyline(0, INT32_MIN + 4, line, 4));
    EXPECT_FALSE(grid.nearPolyline(0, INT32_MAX, line, 4));
    EXPECT_FALSE(grid.nearPolyline(0, 0, line, 1 << 30));
}

TEST_F(LabelTest, PiecesThreePixelsApartFormOneChainAndFiveApartTwo)
{
    // Neither 55-pixel piece holds the text behind the 12-pixel offset on its own.
    road(1, 20, 100, 75, 100, "Main Street");
    road(2, 78, 100, 133, 100, "Main Street");
    auto joined = draw(black, white);
    EXPECT_EQ(joined.size(), 11u);
    road(3, 20, 200, 75, 200, "Side Street");
    road(4, 80, 200, 135, 200, "Side Street");
    auto apart = draw(black, white);
    // Only Main Street again.
    EXPECT_EQ(apart.size(), 11u);
    for (auto& c : apart)
        EXPECT_LT(c.y >> 16, 150);
}

// Many names in one draw, some of them differing only in their last characters: the pieces of each name still
// find each other, and no piece joins a piece of another name.
TEST_F(LabelTest, AmongManyNamesEachNameJoinsOnlyItsOwnPieces)
{
    road(1, 20, 100, 75, 100, "Main Street");
    // Pairs of pieces three pixels apart, as the joined ones above, each piece too short for a name on its own but
    // the pair long enough: the pieces of a pair bear different names.
    int id = 10;
    for (int i = 0; i < 45; i++) {
        int row = 130 + (i % 15) * 12, column = 10 + (i / 15) * 70;
        road(id++, column, row, column + 30, row, "Lane " + std::to_string(i));
        road(id++, column + 33, row, column + 63, row, "Lane " + std::to_string(i + 1));
    }
    // More names beyond the right edge.
    for (int i = 0; i < 60; i++)
        road(id++, W + 100, 10 + 4 * i, W + 160, 10 + 4 * i, "Far " + std::to_string(i));
    road(2, 78, 100, 133, 100, "Main Street");
    auto chars = draw(black, white);
    std::u16string seen;
    for (auto& c : chars) {
        EXPECT_LT(std::abs((c.y >> 16) - 100), 10) << (char)c.c;
        seen += c.c;
    }
    EXPECT_EQ(seen, u"Main Street");
}

// Names offered by the bytes they were read from draw what the same names offered as texts draw: pieces of one
// name join however many there are, names differing in their last byte or only in length stay apart, and a
// second draw (whose pool is new) finds nothing of the first.
TEST_F(LabelTest, NamesOfferedByTheirBytesDrawAsNamesOfferedAsTexts)
{
    int id = 1;
    for (int i = 0; i < 12; i++) {
        int row = 20 + i * 24;
        // Each street in pieces of 20 pixels, 3 apart: only joined are they long enough for their names.
        const std::string names[] = {"Lane " + std::to_string(i), "Lane " + std::to_string(i) + "0",
                                     "Ré " + std::to_string(i)};
        for (int k = 0; k < 3; k++)
            for (int piece = 0; piece < 5; piece++) {
                int column = 10 + k * 150 + piece * 23;
                road(id++, column, row + 6 * k, column + 20, row + 6 * k, names[k]);
            }
    }
    auto key = [](const std::vector<LabelGraphics::Char>& chars) {
        std::vector<std::tuple<int, int, int, int, int>> out;
        for (auto& c : chars)
            out.emplace_back(c.c, c.x, c.y, c.dx, c.dy);
        return out;
    };
    auto asTexts = key(draw(black, white));
    ASSERT_GT(asTexts.size(), 100u);
    EXPECT_EQ(key(draw(black, white, true)), asTexts);
    EXPECT_EQ(key(draw(black, white, true)), asTexts) << "a second draw";
}

TEST_F(LabelTest, APieceDrawnRightToLeftStillReadsLeftToRight)
{
    road(1, 200, 150, 20, 170, "Westward");
    auto chars = draw(black, white);
    ASSERT_EQ(chars.size(), 8u);
    for (size_t i = 1; i < chars.size(); i++)
        EXPECT_GT(chars[i].x, chars[i - 1].x);
    EXPECT_GT(chars[0].dx, 0);
}

TEST_F(LabelTest, LabelsDoNotCrossAndEqualColoursDrawNoHalo)
{
    road(1, 20, 100, 220, 100, "Crossing One");
    road(2, 120, 20, 120, 300, "Crossing Two");
    draw(black, white);
    // Each character of every label: four halo draws, then the text.
    size_t total = g->chars.size();
    EXPECT_EQ(total % 5, 0u);
    auto text = draw(black, black);
    EXPECT_EQ(g->chars.size(), text.size());
    // No two drawn characters of different labels share their box: the grid refused every overlap.
    for (size_t i = 0; i < text.size(); i++)
        for (size_t j = i + 1; j < text.size(); j++)
            if (text[i].dx != text[j].dx || text[i].dy != text[j].dy) {
                EXPECT_FALSE(std::abs((text[i].x - text[j].x) >> 16) < 4 && std::abs((text[i].y - text[j].y) >> 16) < 4);
            }
}

TEST_F(LabelTest, ACombiningMarkIsPlacedWithItsLetter)
{
    road(1, 20, 100, 220, 100, "Cafe\xCC\x81 Square");
    auto chars = draw(black, white);
    EXPECT_EQ(chars.size(), 12u);
}

// A character beyond the first 65536 (two code units, each half written in three bytes as the map's texts write
// them) is placed and drawn as one character, not as two halves.
TEST_F(LabelTest, ACharacterBeyondTheFirst65536IsPlacedAsOne)
{
    road(1, 20, 100, 300, 100, "Fork \xED\xA0\xBC\xED\xBD\xB4 Lane");
    auto chars = draw(black, white);
    ASSERT_EQ(chars.size(), 11u);
    int pairs = 0;
    for (auto& c : chars) {
        EXPECT_EQ(c.units, c.c >= 0xD800 && c.c < 0xDC00 ? 2 : 1);
        pairs += c.units == 2;
    }
    EXPECT_EQ(pairs, 1);
}

TEST_F(LabelTest, ARightToLeftNameIsShownInVisualOrder)
{
    // "Shalom" in Hebrew letters: its visual order, left to right, is the reverse of its logical order.
    road(1, 20, 100, 220, 110, "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D");
    auto chars = draw(black, white);
    ASSERT_EQ(chars.size(), 4u);
    std::sort(chars.begin(), chars.end(), [](const LabelGraphics::Char& a, const LabelGraphics::Char& b) {
        return a.x < b.x;
    });
    std::u16string seen;
    for (auto& c : chars)
        seen += c.c;
    EXPECT_EQ(seen, u"\u05DD\u05D5\u05DC\u05E9");
    for (auto& c : chars)
        EXPECT_GT(c.dx, 0);
}

TEST_F(LabelTest, AnEmptyNameDrawsNothing)
{
    road(1, 20, 100, 220, 100, "");
    EXPECT_TRUE(draw(black, white).empty());
}

TEST_F(LabelTest, AQuickViewUsesTheQuickFont)
{
    road(1, 20, 100, 220, 100, "Quick");
    view->quickPaint = 1;
    draw(black, white);
    EXPECT_TRUE(g->getFont().getName().equals(u"Helvetica:0"));
    view->quickPaint = 0;
    draw(black, white);
    EXPECT_TRUE(g->getFont().getName().equals(u"Helvetica"));
}

} // namespace
