// The polyline and arrow strokers, the halo text and the bevelled frame; strokes compared with cairo's.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "bitmapgraphics/DibGraphics.h"
#include "bitmapgraphics/DibImage.h"
#include "mapengine/MapPaintContext.h"
#include "mapengine/PointBuffer.h"
#include "mawt/Color.h"
#include "mawt/Image.h"
#include "mawt/Toolkit.h"
#include "mbase/String.h"
#include "platform/display/Display.h"
#include "support/LoggedRuntimeTest.h"

namespace {

// Records the polygons, polylines and strings it is asked to draw, and draws them.
class RecordingGraphics : public DibGraphics {
public:
    RecordingGraphics(int w, int h) : DibGraphics(0, 0, w, h) {}
    // Each override notes its arguments first and then calls the base class, so a test can check
    // both the geometry that was asked for and the pixels that came out.
    void fillPolygon(const int* xs, const int* ys, int n, bool outline) override
    {
        polygons.push_back(points(xs, ys, n));
        DibGraphics::fillPolygon(xs, ys, n, outline);
    }
    void drawPolyline(const int* xs, const int* ys, int n) override
    {
        polylines.push_back(points(xs, ys, n));
        DibGraphics::drawPolyline(xs, ys, n);
    }
    // The position is the one passed in the call, without any translation set on the graphics. The
    // colour is read at that moment, so entry i of strings and entry i of colours describe the
    // same call.
    void drawString(const String& s, int x, int y) override
    {
        strings.push_back({x, y});
        colours.push_back(getColor().value);
        DibGraphics::drawString(s, x, y);
    }
    // Copies the vertices, because the fixture hands the same two point buffers to every stroke
    // and a kept pointer could show a later stroke's points.
    static std::vector<std::pair<int, int>> points(const int* xs, const int* ys, int n)
    {
        std::vector<std::pair<int, int>> p;
        for (int i = 0; i < n; i++)
            p.push_back({xs[i], ys[i]});
        return p;
    }
    // Nothing empties these lists, so counts run on through a test: a second stroke adds to what
    // the first one left.
    std::vector<std::vector<std::pair<int, int>>> polygons, polylines;
    std::vector<std::pair<int, int>> strings;
    std::vector<uint32_t> colours;
};

class MapPaintContextTest : public LoggedRuntimeTest {
protected:
    static constexpr int W = 200, H = 200;
    // stopPackages takes the image factory and the toolkit down again in the opposite order.
    void startPackages() override
    {
        plat::Display::reset(plat::DisplayConfig{480, 640, 24, 192});
        Toolkit::init(0);
        DibImage::installFactory(0);
    }
    void stopPackages() override
    {
        DibImage::installFactory(-1);
        Toolkit::deinit();
    }
    void SetUp() override
    {
        LoggedRuntimeTest::SetUp();
        // The cast is unchecked and relies on createImage handing out a DibImage.
        image = static_cast<DibImage*>(Image::createImage(W, H, 24));
        g = new RecordingGraphics(W, H);
        g->attachImage(image);
        // White ground and a black pen: ink() recognises a drawn pixel by its being black.
        g->setColor(Color(255, 255, 255, 255));
        g->fillRect(0, 0, W, H);
        g->setColor(Color(0, 0, 0, 255));
    }
    void TearDown() override
    {
        // The graphics goes before the image it is attached to, and both go before the base class
        // tears down.
        delete g;
        delete image;
        LoggedRuntimeTest::TearDown();
    }
    // Widths are in 1/256 pixel and one pixel is taken off for the outline: 2304 is 9 pixels and
    // gives a band of 8. The pairs are split into the two parallel arrays the stroker takes, and
    // the flush comes before any test reads pixels from the image.
    void stroke(const std::vector<std::pair<int, int>>& line, int width)
    {
        std::vector<int> xs, ys;
        for (auto& p : line) {
            xs.push_back(p.first);
            ys.push_back(p.second);
        }
        MapPaintContext::strokePolyline(g, xs.data(), ys.data(), (int)xs.size(), 0, width, true, false, nullptr,
                                        nullptr, nullptr, buffer, work);
        g->flush();
    }
    // The mask drops the top byte; only pure black counts, so a grey pixel is not ink.
    bool ink(int x, int y) { return (image->getPixel(x, y) & 0xFFFFFF) == 0; }

    DibImage* image = nullptr;
    RecordingGraphics* g = nullptr;
    PointBuffer buffer, work;
};

TEST_F(MapPaintContextTest, WidthsBelow300AreThinLinesAndFrom300Outlines)
{
    stroke({{10, 10}, {100, 10}}, 299);
    EXPECT_EQ(g->polylines.size(), 1u);
    EXPECT_EQ(g->polygons.size(), 0u);
    stroke({{10, 20}, {100, 20}}, 300);
    // Still the one polyline of the first stroke: at 300 the line went to fillPolygon instead.
    EXPECT_EQ(g->polylines.size(), 1u);
    EXPECT_EQ(g->polygons.size(), 1u);
}

TEST_F(MapPaintContextTest, AStraightLineIsOffsetByHalfItsWidthLessOnePixelToEitherSide)
{
    // (2304 - 256) / 512 = 4 pixels to either side.
    stroke({{20, 50}, {120, 50}}, 2304);
    ASSERT_EQ(g->polygons.size(), 1u);
    // The corners are searched for rather than compared by index, so the outline may start at any
    // corner and run either way round.
    std::vector<std::pair<int, int>> expected = {{20, 54}, {120, 54}, {120, 46}, {20, 46}};
    auto got = g->polygons[0];
    ASSERT_EQ(got.size(), 4u);
    for (auto& p : expected)
        EXPECT_NE(std::find(got.begin(), got.end(), p), got.end()) << p.first << "," << p.second;
    // Rows 47 and 53 lie just inside the band from 46 to 54, rows 44 and 56 two pixels outside it.
    // The boundary rows themselves are left open.
    EXPECT_TRUE(ink(70, 47));
    EXPECT_TRUE(ink(70, 53));
    EXPECT_FALSE(ink(70, 44));
    EXPECT_FALSE(ink(70, 56));
}

TEST_F(MapPaintContextTest, ARightAngleGetsAMiterAndAReversalTwoOutlines)
{
    stroke({{20, 20}, {100, 20}, {100, 100}}, 2304);
    ASSERT_EQ(g->polygons.size(), 1u);
    auto corner = g->polygons[0];
    // The outer corner of the miter and the inner one.
    EXPECT_NE(std::find(corner.begin(), corner.end(), std::make_pair(104, 16)), corner.end());
    EXPECT_NE(std::find(corner.begin(), corner.end(), std::make_pair(96, 24)), corner.end());
    // Tells a miter from a flat join: a cut from (100, 16) to (104, 20) would leave (103, 17)
    // outside the outline.
    EXPECT_TRUE(ink(103, 17));
    // Forward and exactly back over the same point: two outlines, not one folded polygon.
    stroke({{20, 150}, {150, 150}, {20, 150}}, 1024);
    // One outline from the corner above plus two from the reversal.
    EXPECT_EQ(g->polygons.size(), 3u);
}

// Ends further apart than the int range reaches (far points of a slightly tilted view come out so): the outline
// still runs along the line, 4 pixels to either side.
TEST_F(MapPaintContextTest, ALineWhoseEndsLieFurtherApartThanTheIntRangeIsStillOffsetAlongIt)
{
    // Each end fits an int, but their distance of 4000000000 exceeds 2147483647, so a difference
    // taken in 32 bits would wrap and turn the direction round.
    const int far = 2000000000;
    stroke({{-far, 50}, {far, 50}}, 2304);
    ASSERT_EQ(g->polygons.size(), 1u);
    std::vector<std::pair<int, int>> expected = {{-far, 54}, {far, 54}, {far, 46}, {-far, 46}};
    auto got = g->polygons[0];
    ASSERT_EQ(got.size(), 4u);
    for (auto& p : expected)
        EXPECT_NE(std::find(got.begin(), got.end(), p), got.end()) << p.first << "," << p.second;
    // Down the screen the same way.
    stroke({{100, far}, {100, -far}}, 2304);
    ASSERT_EQ(g->polygons.size(), 2u);
    got = g->polygons[1];
    ASSERT_EQ(got.size(), 4u);
    for (auto& p : std::vector<std::pair<int, int>>{{104, far}, {104, -far}, {96, -far}, {96, far}})
        EXPECT_NE(std::find(got.begin(), got.end(), p), got.end()) << p.first << "," << p.second;
}

TEST_F(MapPaintContextTest, AnArrowBetweenPointsFurtherApartThanTheIntRangePointsFromTheFirstToTheSecond)
{
    // The middle is (100, 100); the head is half the width long.
    MapPaintContext::strokeArrow(g, -2000000000, 100, 2000000200, 100, 0, false, 20 * 256, nullptr, buffer, work);
    g->flush();
    ASSERT_EQ(g->polygons.size(), 1u);
    auto tri = g->polygons[0];
    // Unlike the outlines, the head is checked by index: the tip comes first, 10 pixels past the
    // middle, then the two base corners 10 pixels behind it and 10 to either side.
    EXPECT_EQ(tri[0], std::make_pair(110, 100));
    EXPECT_EQ(tri[1], std::make_pair(90, 110));
    EXPECT_EQ(tri[2], std::make_pair(90, 90));
}

// One polyline of the comparison with cairo: its width and the largest share of covered pixels that may differ.
struct CairoCase {
    const char* name;
    std::vector<std::pair<int, int>> line;
    int width;
    // Measured against the pixels cairo covers. A thin line is nearly all edge, so the 2 pixel
    // case is allowed 0.7 where the wider ones get 0.2.
    double maxShare;
};

// Every turn stays below a right angle: a sharper one splits the outline there (compared in the test above), where
// cairo draws one join.
std::vector<CairoCase> cairoCases()
{
    // Steps of 0.12 radians on a radius of 70 put the points about 8 pixels apart, less than the
    // 10 pixel half width of the stroke, so neighbouring joins crowd each other on the inner side.
    std::vector<std::pair<int, int>> arc;
    for (int i = 0; i <= 24; i++)
        arc.push_back({100 + (int)std::lround(70 * std::cos(i * 0.12)), 100 + (int)std::lround(70 * std::sin(i * 0.12))});
    // Each width is the named pixel size plus one, times 256: (9 + 1) * 256 = 2560.
    return {
        {"zigzag, 9 px", {{15, 30}, {80, 40}, {120, 20}, {180, 90}, {170, 170}, {110, 185}, {40, 150}}, 2560, 0.2},
        {"zigzag, 2 px", {{15, 30}, {80, 40}, {120, 20}, {180, 90}, {170, 170}, {110, 185}, {40, 150}}, 768, 0.7},
        {"right angle, 14 px", {{30, 30}, {160, 30}, {160, 170}}, 3840, 0.2},
        {"arc of 25 points, 20 px", arc, 5376, 0.2},
    };
}

TEST_F(MapPaintContextTest, StrokesMatchCairosWithinOnePixelOfTheEdge)
{
    for (const CairoCase& c : cairoCases()) {
        SCOPED_TRACE(c.name);
        // All cases share one image, so the previous stroke is wiped and the pen set back to
        // black.
        g->setColor(Color(255, 255, 255, 255));
        g->fillRect(0, 0, W, H);
        g->setColor(Color(0, 0, 0, 255));
        stroke(c.line, c.width);
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, W, H);
        cairo_t* cr = cairo_create(surface);
        // Twice the offset to one side, (width - 256) / 512, so both strokes are equally wide.
        cairo_set_line_width(cr, (c.width - 256) / 256.0);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
        // Our joins turn flat past a turn whose cosine is below -0.915: a miter ratio of about 4.85.
        cairo_set_miter_limit(cr, 4.85);
        // Our points are pixel centres.
        cairo_move_to(cr, c.line[0].first + 0.5, c.line[0].second + 0.5);
        for (size_t i = 1; i < c.line.size(); i++)
            cairo_line_to(cr, c.line[i].first + 0.5, c.line[i].second + 0.5);
        cairo_stroke(cr);
        cairo_surface_flush(surface);
        // The mask is the surface's own memory, one coverage byte per pixel, so the surface must
        // outlive the comparison. Rows are stride bytes apart, which may be more than W.
        const uint8_t* mask = cairo_image_surface_get_data(surface);
        int stride = cairo_image_surface_get_stride(surface);
        // A pixel counts as covered from about half coverage, which turns cairo's smoothed edge
        // into a yes or no like ink().
        auto theirs = [&](int x, int y) { return x >= 0 && y >= 0 && x < W && y < H && mask[y * stride + x] >= 128; };
        int differing = 0, inside = 0;
        // The outermost pixels are skipped so that the 3 by 3 neighbourhood below stays within the
        // image.
        for (int y = 1; y < H - 1; y++)
            for (int x = 1; x < W - 1; x++) {
                inside += theirs(x, y);
                if (ink(x, y) == theirs(x, y))
                    continue;
                differing++;
                // A difference is allowed only next to cairo's edge.
                bool edge = false;
                // Looks for a neighbour that cairo treats differently from this pixel. Deep inside
                // or far outside the stroke all nine agree, edge stays false and the difference
                // fails the test.
                for (int dy = -1; dy <= 1; dy++)
                    for (int dx = -1; dx <= 1; dx++)
                        edge |= theirs(x + dx, y + dy) != theirs(x, y);
                EXPECT_TRUE(edge) << "at " << x << "," << y;
            }
        // Makes sure there is a real stroke to compare with, since the limit below scales with
        // this count.
        EXPECT_GT(inside, 200);
        // The differences form at most a one-pixel seam along the outline.
        EXPECT_LT(differing, inside * c.maxShare);
        printf("stroke against cairo, %s: %d of %d pixels differ, all on cairo's edge\n", c.name, differing, inside);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
}

TEST_F(MapPaintContextTest, AnArrowheadPointsToTheSecondPointFromTheMiddle)
{
    // The head sits at the middle, (20 + 180) / 2 = 100. With the flag true a shaft is drawn too,
    // which adds no recorded polygon; it is probed at x = 75, left of the head's base at 90.
    MapPaintContext::strokeArrow(g, 20, 100, 180, 100, 0, true, 20 * 256, nullptr, buffer, work);
    g->flush();
    ASSERT_EQ(g->polygons.size(), 1u);
    auto tri = g->polygons[0];
    EXPECT_EQ(tri[0], std::make_pair(110, 100));
    // Both vectors are half the width long: 10 pixels.
    EXPECT_EQ(tri[1], std::make_pair(90, 110));
    EXPECT_EQ(tri[2], std::make_pair(90, 90));
    EXPECT_TRUE(ink(100, 100));
    EXPECT_TRUE(ink(75, 100)); // the shaft behind it
}

TEST_F(MapPaintContextTest, TheHaloIsEightTextsAroundTheTextUnlessTheColoursAreEqual)
{
    MapPaintContext::drawHaloString(g, String(u"Halo"), 50, 60, Color(255, 255, 255, 255), Color(0, 0, 0, 255),
                                    false, nullptr);
    ASSERT_EQ(g->strings.size(), 9u);
    // The text was asked for at (50, 60), yet the recorded positions are offsets around (0, 0):
    // the place itself is set through the translation, which must be back at zero afterwards.
    EXPECT_EQ(g->strings[0], std::make_pair(1, 1));
    EXPECT_EQ(g->strings[7], std::make_pair(0, 1));
    EXPECT_EQ(g->strings[8], std::make_pair(0, 0));
    EXPECT_EQ(g->colours[0] & 0xFFFFFF, 0xFFFFFFu);
    // The text proper comes last, in the second colour, so it lies on top of the eight halo copies
    // in the first.
    EXPECT_EQ(g->colours[8] & 0xFFFFFF, 0u);
    int x, y;
    g->getTranslation(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    MapPaintContext::drawHaloString(g, String(u"Same"), 50, 90, Color(9, 9, 9, 255), Color(9, 9, 9, 255), false,
                                    nullptr);
    // Equal colours add a single string to the nine before.
    EXPECT_EQ(g->strings.size(), 10u);
}

TEST_F(MapPaintContextTest, ABevelFrameHasItsFourShades)
{
    g->setColor(Color(1, 2, 3, 255));
    MapPaintContext::drawBevelRect(g, 10, 10, 20, 20, true);
    g->flush();
    // Sampled from outside to inside at the top (rows 10 and 11) and from inside to outside at the
    // right (columns 29 and 30). The right edge lies at 10 + 20 = 30, so the frame spans 21
    // pixels.
    EXPECT_EQ(image->getPixel(15, 10) & 0xFFFFFF, 0x000000);
    EXPECT_EQ(image->getPixel(15, 11) & 0xFFFFFF, 0xFFFFFF);
    EXPECT_EQ(image->getPixel(29, 15) & 0xFFFFFF, (int)(Color::darkGray().value & 0xFFFFFF));
    EXPECT_EQ(image->getPixel(30, 15) & 0xFFFFFF, 0x000000);
    // The caller's colour must survive the four shades.
    EXPECT_EQ(g->getColor().value & 0xFFFFFF, 0x010203u);
}

} // namespace
