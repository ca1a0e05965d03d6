// test-labels: threads
// The scale bar over a map panel: a round length true to the map's scale drawn as a framed bar of quarters, the
// switch between metric and imperial units by a press, the highlight, the placements, the large sizes, and a bar
// that goes leaving nothing on the canvas.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "MapWidgetTest.h"
#include "mapengine/LabelGrid.h"
#include "maplet/MapLayer.h"
#include "mapengine/MapObjectClassIds.h"
#include "mwtmaplet/MapWidgetClassIds.h"
#include "support/Text16.h"

namespace {

// The bar at (20, 250), 120 x 20 of the panel.
const char* SKIN = "C_SCALE=com.tarnwell.mwtmaplet,Scalebar,#none,0,0,2\nR_SCALE=20,250,120,20\n"
                   "F_SCALE_FONT=DejaVu Sans,0,10\n";

constexpr uint32_t BLACK = 0x000000, WHITE = 0xFFFFFF, ORANGE = 0xFF7020;

// The length a bar text names, in metres.
double metresOf(const std::u16string& text)
{
    std::string ascii(text.begin(), text.end());
    double value = std::stod(ascii);
    if (ascii.find(" km") != std::string::npos)
        return value * 1000;
    if (ascii.find(" mi") != std::string::npos)
        return value * 1609.344;
    if (ascii.find(" yd") != std::string::npos)
        return value * 0.9144;
    return value;
}

class ScalebarTest : public MapWidgetTest {
protected:
    // Records what the maplet tells its own listeners.
    canvastest::EventLog mapletEvents;
    // The ground metres per pixel along the row of the bar's top, over 100 pixels from its left.
    double metresPerPixelAt(int x, int y)
    {
        MapTransform* v = canvas->getMapView();
        int x1, y1, x2, y2;
        v->screenToMap(x, y, x1, y1);
        v->screenToMap(x + 100, y, x2, y2);
        delete v;
        return map->getDistance(x1, y1, x2, y2) / 100;
    }
};

TEST_F(ScalebarTest, TheBarShowsARoundLengthTrueToTheMapsScale)
{
    openPanel(SKIN);
    Scalebar* bar = make<Scalebar>(u"SCALE");
    ASSERT_NE(nullptr, bar);
    EXPECT_TRUE(bar->instanceof(OID_SCALEBAR));
    EXPECT_TRUE(bar->instanceof(OID_MAPOBJECTPAINTER));
    EXPECT_TRUE(bar->instanceof(OID_MAPLETCOMPONENT));
    for (double zoom : {10.0, 45.0, 60.0}) {
        SCOPED_TRACE(zoom);
        MapTransform* v = canvas->getMapView();
        v->setZoomPercent(zoom);
        showView(v);
        show();
        std::u16string text = chars16(bar->text);
        ASSERT_FALSE(text.empty());
        double mpp = metresPerPixelAt(20, 250);
        double metres = metresOf(text);
        // The bar is as long as its length on the map (the scale is measured on the map at two places), it fits,
        // and the next round length would not.
        EXPECT_NEAR(metres / mpp, bar->barLength, bar->barLength * 0.03 + 1);
        EXPECT_LE(bar->barLength, 120);
        std::string digits(text.begin(), text.end());
        double next = digits[0] == '2' ? 2.5 : 2.0;
        EXPECT_GT(metres * next / mpp, 120 * 0.97);
        EXPECT_EQ(text.find(u" m") != std::u16string::npos || text.find(u" km") != std::u16string::npos, true);
    }
}

TEST_F(ScalebarTest, WhenNotEvenTwoUnitsFitOneUnitIsDrawnAtItsOwnLength)
{
    openPanel(SKIN);
    Scalebar* bar = make<Scalebar>(u"SCALE");
    // Close enough that two metres take more than the 120 pixels, and one metre less than the 100 pixels that a
    // bar has before its first length.
    MapTransform* v = canvas->getMapView();
    v->setZoomPercent(74);
    showView(v);
    show();
    double mpp = metresPerPixelAt(20, 250);
    ASSERT_GT(mpp, 0.0);
    ASSERT_GT(2 / mpp, 120) << "two metres fit the bar";
    ASSERT_LT(1 / mpp, 99);
    EXPECT_EQ(u"1 m", chars16(bar->text));
    EXPECT_EQ((int)(1 / mpp), bar->barLength);
    // The frame runs the whole length, past the widget's width.
    EXPECT_EQ(BLACK, colourAt(20 + bar->barLength - 1, 250 + 20 + 1 - 1));
}

TEST_F(ScalebarTest, TheBarIsAFrameOfBlackAndWhiteQuarters)
{
    openPanel(SKIN);
    Scalebar* bar = make<Scalebar>(u"SCALE");
    show();
    const int length = bar->barLength;
    ASSERT_GT(length, 40);
    // Left-aligned at the widget's x; the frame's bottom row is one pixel below the widget's bottom.
    const int x0 = 20, bottom = 250 + 20 + 1;
    // Frame of 6 rows over length + 2 pixels; blocks 4 high from 5 above the bottom.
    EXPECT_EQ(BLACK, colourAt(x0 + 1, bottom - 1));
    EXPECT_EQ(BLACK, colourAt(x0 + length + 1, bottom - 3));
    EXPECT_EQ(BLACK, colourAt(x0 + length / 8, bottom - 3));
    EXPECT_EQ(WHITE, colourAt(x0 + length / 4 + length / 8, bottom - 3));
    EXPECT_EQ(BLACK, colourAt(x0 + length / 2 + length / 8, bottom - 3));
    EXPECT_EQ(WHITE, colourAt(x0 + 3 * length / 4 + length / 8, bottom - 3));
    EXPECT_EQ(BLACK, colourAt(x0 + length / 4 + length / 8, bottom - 6));
}

TEST_F(ScalebarTest, APressSwitchesTheUnitsForEveryone)
{
    openPanel(SKIN);
    Scalebar* bar = make<Scalebar>(u"SCALE");
    maplet->setListener(&mapletEvents, true);
    show();
    std::u16string metric = chars16(bar->text);
    EXPECT_TRUE(metric.find(u" m") != std::u16string::npos || metric.find(u" km") != std::u16string::npos);
    send(501, 30, 255);
    send(502, 30, 255);
    show();
    EXPECT_FALSE(maplet->isMetricDisplay());
    std::u16string imperial = chars16(bar->text);
    EXPECT_TRUE(imperial.find(u" yd") != std::u16string::npos || imperial.find(u" mi") != std::u16string::npos)
        << std::string(imperial.begin(), imperial.end());
    ASSERT_EQ(1u, mapletEvents.count(1));
    EXPECT_EQ(0u, mapletEvents.codes(1)[0][3]);
    double mpp = metresPerPixelAt(20, 250);
    EXPECT_NEAR(metresOf(imperial) / mpp, bar->barLength, bar->barLength * 0.03 + 1);
    send(501, 30, 255);
    send(502, 30, 255);
    show();
    EXPECT_TRUE(maplet->isMetricDisplay());
    EXPECT_EQ(metric, chars16(bar->text));
    maplet->setListener(&mapletEvents, false);
}

TEST_F(ScalebarTest, ARedrawOnModeChangeDrawsTheMapAgain)
{
    openPanel(std::string(SKIN) + "SCALE_REDRAW_ON_MODE_CHANGE=1\n");
    Scalebar* bar = make<Scalebar>(u"SCALE");
    EXPECT_TRUE(bar->redrawOnModeChange);
    int64_t before = canvas->getDrawCount();
    bar->handleSkinEvent(910, bar, 0, 0, false, nullptr, nullptr);
    EXPECT_EQ(0, bar->scaleKey);
    EXPECT_TRUE(waitDraws(before + 1));
    send(501, 30, 255);
    EXPECT_TRUE(waitDraws(before + 2));
}

TEST_F(ScalebarTest, TheStylusOverTheBarHighlightsItsWhiteQuarters)
{
    openPanel(SKIN);
    Scalebar* bar = make<Scalebar>(u"SCALE");
    show();
    const int length = bar->barLength, x = 20 + length / 4 + length / 8, y = 250 + 20 + 1 - 3;
    EXPECT_EQ(WHITE, colourAt(x, y));
    send(503, 30, 255);
    show();
    EXPECT_TRUE(bar->highlighted);
    EXPECT_EQ(ORANGE, colourAt(x, y));
    send(503, 200, 100);
    show();
    EXPECT_FALSE(bar->highlighted);
    EXPECT_EQ(WHITE, colourAt(x, y));
}

TEST_F(ScalebarTest, NoHighlightKeepsTheQuartersWhite)
{
    openPanel(std::string(SKIN) + "SCALE_NO_HL=1\nR_SCALEBAR_HLCOL=0,0,0,255\n");
    Scalebar* bar = make<Scalebar>(u"SCALE");
    EXPECT_FALSE(bar->highlight);
    show();
    send(503, 30, 255);
    show();
    EXPECT_TRUE(bar->highlighted);
    EXPECT_EQ(WHITE, colourAt(20 + bar->barLength / 4 + bar->barLength / 8, 250 + 20 + 1 - 3));
}

struct AlignmentRow {
    const char* what;
    const char* alignment;
    // The bar's left end from the widget's x, for the bar's length.
    int (*left)(int length);
};

class ScalebarAlignment : public ScalebarTest, public ::testing::WithParamInterface<AlignmentRow> {};

TEST_P(ScalebarAlignment, PlacesTheBar)
{
    const AlignmentRow& row = GetParam();
    openPanel(std::string("C_SCALE=com.tarnwell.mwtmaplet,Scalebar,#none,0,0,2\nR_SCALE=140,250,120,20\n"
                          "SCALE_ALIGNMENT=") +
              row.alignment + "\n");
    Scalebar* bar = make<Scalebar>(u"SCALE");
    show();
    EXPECT_EQ(std::stoi(row.alignment), bar->alignment);
    int left = 140 + row.left(bar->barLength), bottom = 250 + 20 + 1;
    EXPECT_EQ(BLACK, colourAt(left + 1, bottom - 1));
    EXPECT_NE(BLACK, colourAt(left - 2, bottom - 1));
}

const AlignmentRow alignments[] = {
    {"left", "0", [](int) { return 0; }},
    {"ending_two_pixels_before_the_widget", "2", [](int length) { return -length - 2; }},
    {"centred", "1", [](int length) { return (120 - length) / 2; }},
};

INSTANTIATE_TEST_SUITE_P(Rows, ScalebarAlignment, ::testing::ValuesIn(alignments),
                         [](const ::testing::TestParamInfo<AlignmentRow>& info) { return std::string(info.param.what); });

TEST_F(ScalebarTest, ATallFontTakesTheLargeBar)
{
    openPanel("C_SCALE=com.tarnwell.mwtmaplet,Scalebar,#none,0,0,2\nR_SCALE=20,240,120,30\n"
              "F_SCALE_FONT=DejaVu Sans,0,20\n");
    Scalebar* bar = make<Scalebar>(u"SCALE");
    show();
    ASSERT_GT(bar->textAscent, 12);
    const int length = bar->barLength, bottom = 240 + 30 + 1;
    // Frame of 12 rows; blocks 8 high from 10 above the bottom.
    EXPECT_EQ(BLACK, colourAt(20 + 1, bottom - 12));
    EXPECT_EQ(WHITE, colourAt(20 + length / 4 + length / 8, bottom - 3));
    EXPECT_EQ(WHITE, colourAt(20 + length / 4 + length / 8, bottom - 10));
    EXPECT_EQ(BLACK, colourAt(20 + length / 4 + length / 8, bottom - 11));
}

TEST_F(ScalebarTest, MapLabelsKeepAwayFromTheBar)
{
    openPanel(SKIN, true, true);
    Scalebar* bar = make<Scalebar>(u"SCALE");
    show();
    redraw();
    LabelGrid* grid = painter->grid;
    // The bar's place centred in the widget, over its whole height.
    const int left = 20 + (120 - bar->barLength) / 2;
    EXPECT_TRUE(grid->test(left + 2, 252, left + 4, 254));
    EXPECT_TRUE(grid->test(left + bar->barLength - 4, 266, left + bar->barLength - 2, 268));
    EXPECT_FALSE(grid->test(20, 100, 140, 120));
    // A hidden bar keeps no place.
    panel->lock();
    bar->setVisible(false);
    panel->unlock();
    show();
    redraw();
    EXPECT_FALSE(grid->test(left + 2, 252, left + 4, 254));
}

TEST_F(ScalebarTest, ABarThatGoesTakesItsObjectOffTheCanvas)
{
    openPanel(SKIN);
    Scalebar* bar = make<Scalebar>(u"SCALE");
    show();
    EXPECT_EQ(1, canvas->objects.count(0));
    EXPECT_EQ(2, canvas->objects.size());
    destroy(bar);
    EXPECT_EQ(0, canvas->objects.count(0));
    EXPECT_EQ(0, canvas->objects.size());
    // Under ASan a canvas still painting the gone bar is a use after free.
    redraw();
    show();
}

} // namespace
