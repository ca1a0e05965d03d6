// test-labels: threads
// Map markers over a map panel: speech bubbles added once per point and text, drawn with their tip on the point and
// kept inside the canvas, neither drawn nor hit out of sight, removed one by one, all at once (only this widget's),
// by a tap, and with the widget.
#include <gtest/gtest.h>

#include "MapWidgetTest.h"
#include "mapengine/MapObjectPainter.h"
#include "maplet/MapLayer.h"
#include "mawt/FontMetrics.h"
#include "mwt/SkinRP.h"
#include "mwtmaplet/MapWidgetClassIds.h"

namespace {

const char* SKIN = "C_MARKER=com.tarnwell.mwtmaplet,MapMarker,#none,0,0,1\nR_MARKER=0,0,1,1\n"
                   "F_MARKER=DejaVu Sans,0,12\nR_COL_BG=0,255,255,0\nR_COL_OL=0,0,0,255\nR_COL_FONT=0,255,0,0\n";

constexpr uint32_t YELLOW = 0xFFFF00, BLUE = 0x0000FF;

// A canvas object of another owner.
class OtherPainter : public MapObjectPainter {
public:
    void paint(VLKObject*, int, MapTransform*, Graphics*) override {}
    bool hitTest(VLKObject*, int, MapTransform*, int, int, int) override { return false; }
};

class MapMarkerTest : public MapWidgetTest {
protected:
    void SetUp() override
    {
        MapWidgetTest::SetUp();
        openPanel(SKIN);
        // Close enough that points can lie out of sight.
        MapTransform* v = canvas->getMapView();
        v->setZoomPercent(40);
        showView(v);
        marker = make<MapMarker>(u"MARKER");
        ASSERT_NE(nullptr, marker);
        show();
    }
    // The map point under a canvas pixel.
    void mapPoint(int sx, int sy, int& x, int& y)
    {
        MapTransform* v = canvas->getMapView();
        v->screenToMap(sx, sy, x, y);
        delete v;
    }
    // The canvas pixel of a map point.
    int screenXOf(int x, int y)
    {
        MapTransform* v = canvas->getMapView();
        int sx, sy;
        v->mapToScreen(x, y, 0, sx, sy);
        delete v;
        return sx;
    }
    int add(int x, int y, const char16_t* text)
    {
        String s(text);
        return marker->handleSkinEvent(MapMarker::ADD, marker, x, y, false, &s, nullptr);
    }
    MapLayer* markerAt(int i) { return static_cast<MapLayer*>(marker->markers.elementAt(i)); }
    // Puts a marker with text under canvas pixel (120, 150) and hands the maplet a pen event of kind id (a release
    // is one click) on its bubble: whether the maplet took it.
    bool penOnBubble(int id, const char16_t* text)
    {
        int x, y;
        mapPoint(120, 150, x, y);
        add(x, y, text);
        show();
        int px, py;
        mapPoint(120 + 3, 150 - 26, px, py);
        Event e(static_cast<Component*>(panel), System::currentTimeMillis(), id, 123, 124, 0, 0, 0);
        e.clickCount = id == Event::MOUSE_UP ? 1 : 0;
        return maplet->selectObjects(&e, px, py);
    }
    // The width the marker font gives text.
    int textWidth(const char16_t* text)
    {
        FontMetrics* m = panel->getFontMetrics(*marker->getSkinFont(u"MARKER"));
        int w = m->stringWidth(String(text));
        panel->releaseFontMetrics(m);
        return w;
    }

    MapMarker* marker = nullptr;
};

TEST_F(MapMarkerTest, TheSameTextAtTheSamePointIsOneMarker)
{
    EXPECT_TRUE(marker->instanceof(OID_MAPMARKER));
    EXPECT_TRUE(marker->instanceof(OID_MAPLETCOMPONENT));
    int x, y;
    mapPoint(120, 150, x, y);
    EXPECT_EQ(1, add(x, y, u"Inn"));
    EXPECT_EQ(0, add(x, y, u"Inn"));
    EXPECT_EQ(1, add(x, y, u"Mill"));
    EXPECT_EQ(1, add(x + 1, y, u"Inn"));
    EXPECT_EQ(3, marker->markers.size());
    EXPECT_EQ(3, canvas->objects.count(0));
    EXPECT_TRUE(MapMarker::textOf(markerAt(1))->equals(u"Mill"));
}

TEST_F(MapMarkerTest, APlainMarkerTellsNoTextAboutAPointAndTakesNoKeys)
{
    int x, y;
    mapPoint(120, 150, x, y);
    add(x, y, u"Inn");
    String text(u"left over");
    marker->markerText(x, y, text);
    EXPECT_EQ(0, text.length());
    ObjectPainter* face = marker;
    EXPECT_EQ(0, face->handleKeyEvent(markerAt(0), 401, 1004, 0));
}

TEST_F(MapMarkerTest, TheBubbleStandsOnItsPoint)
{
    int x, y;
    mapPoint(120, 150, x, y);
    add(x, y, u"Old mill");
    show();
    MapLayer* m = markerAt(0);
    ASSERT_EQ(8, m->pointCount);
    int sx, sy;
    MapTransform* v = canvas->getMapView();
    v->mapToScreen(x, y, 0, sx, sy);
    delete v;
    const int tw = textWidth(u"Old mill"), bx = sx - tw / 5 - 2;
    // Tip, tail and the text box above it, 20 pixels over the point.
    EXPECT_EQ(sx, m->xs[0]);
    EXPECT_EQ(sy, m->ys[0]);
    EXPECT_EQ(sy - 20, m->ys[1]);
    EXPECT_EQ(bx, m->xs[2]);
    EXPECT_EQ(bx + tw + 4, m->xs[4]);
    EXPECT_EQ(sx + 10, m->xs[6]);
    EXPECT_EQ(sx, m->xs[7]);
    EXPECT_EQ(sy, m->ys[7]);
    // Filled in the skin's colour and outlined in its own.
    const int top = m->ys[3];
    EXPECT_EQ(YELLOW, colourAt(bx + 1, top + 1));
    EXPECT_EQ(BLUE, colourAt(bx, top + 4));
    EXPECT_EQ(BLUE, colourAt(bx + 4, top));
    EXPECT_EQ(YELLOW, colourAt(sx + 2, sy - 16));
    EXPECT_EQ(BLUE, colourAt(sx, sy - 10));
}

TEST_F(MapMarkerTest, BubblesStayInsideTheCanvasWhileTheirTipsStayOnThePoint)
{
    int x, y;
    mapPoint(W - 3, 150, x, y);
    add(x, y, u"Far to the east");
    const int eastTip = screenXOf(x, y);
    mapPoint(4, 200, x, y);
    add(x, y, u"West");
    const int westTip = screenXOf(x, y);
    show();
    const int right = textWidth(u"Far to the east");
    MapLayer* east = markerAt(0);
    MapLayer* west = markerAt(1);
    // Ends 5 pixels before the edge: its text box starts there.
    EXPECT_EQ(W - right - 5, east->xs[2]);
    EXPECT_EQ(eastTip, east->xs[0]);
    EXPECT_GT(eastTip, W - right - 5 + right / 5 + 2);
    EXPECT_EQ(0, west->xs[2]);
    EXPECT_EQ(westTip, west->xs[0]);
}

TEST_F(MapMarkerTest, AMarkerOutOfSightIsNeitherDrawnNorHit)
{
    int x, y;
    mapPoint(120, 150, x, y);
    add(x, y, u"Here");
    show();
    ASSERT_EQ(8, markerAt(0)->pointCount);
    canvastest::EventLog hits;
    EXPECT_EQ(1, canvas->findObjectsAt(120 + 2, 150 - 25, 1, &hits));
    // The view moves far away: the bubble is gone from the screen and from the hit test.
    MapTransform* v = canvas->getMapView();
    v->setCenter(x + 1500, y + 1500);
    showView(v);
    show();
    EXPECT_EQ(0, markerAt(0)->pointCount);
    EXPECT_EQ(0, canvas->findObjectsAt(120 + 2, 150 - 25, 1, &hits));
}

TEST_F(MapMarkerTest, RemovingAllTakesOnlyThisWidgetsObjects)
{
    OtherPainter other;
    MapLayer foreign;
    foreign.painter = &other;
    const int top = 0;
    canvas->addObject(&foreign, &top, 1);
    int x, y;
    mapPoint(120, 150, x, y);
    add(x, y, u"One");
    add(x, y, u"Two");
    EXPECT_EQ(3, canvas->objects.count(0));
    EXPECT_EQ(1, marker->handleSkinEvent(MapMarker::REMOVE_ALL, marker, 0, 0, false, nullptr, nullptr));
    EXPECT_EQ(0, marker->markers.size());
    ASSERT_EQ(1, canvas->objects.count(0));
    EXPECT_EQ(&foreign, canvas->objects.entries()[0].object);
    canvas->removeObjects(&foreign, false, nullptr);
}

TEST_F(MapMarkerTest, OneMarkerIsRemovedByItself)
{
    int x, y;
    mapPoint(120, 150, x, y);
    add(x, y, u"One");
    add(x, y, u"Two");
    MapLayer* first = markerAt(0);
    EXPECT_EQ(1, marker->handleSkinEvent(MapMarker::REMOVE, marker, 0, 0, false, first, nullptr));
    ASSERT_EQ(1, marker->markers.size());
    EXPECT_TRUE(MapMarker::textOf(markerAt(0))->equals(u"Two"));
    EXPECT_EQ(1, canvas->objects.count(0));
    // Without a marker, or with one already gone, nothing happens.
    EXPECT_EQ(1, marker->handleSkinEvent(MapMarker::REMOVE, marker, 0, 0, false, nullptr, nullptr));
    EXPECT_EQ(1, marker->markers.size());
}

TEST_F(MapMarkerTest, ATapOnABubbleRemovesItsMarker)
{
    int x, y;
    mapPoint(120, 150, x, y);
    add(x, y, u"Tap me");
    show();
    int px, py;
    mapPoint(120 + 3, 150 - 26, px, py);
    Event tap(static_cast<Component*>(panel), System::currentTimeMillis(), Event::MOUSE_UP, 123, 124, 0, 0, 0);
    tap.clickCount = 1;
    EXPECT_TRUE(maplet->selectObjects(&tap, px, py));
    // The removal waits until the canvas's hit test is over: it arrives as a posted event.
    EXPECT_EQ(1, marker->markers.size());
    pump();
    EXPECT_EQ(0, marker->markers.size());
    EXPECT_EQ(0, canvas->objects.count(0));
    // A tap beside it finds nothing.
    add(x, y, u"Tap me");
    show();
    mapPoint(20, 20, px, py);
    EXPECT_FALSE(maplet->selectObjects(&tap, px, py));
    pump();
    EXPECT_EQ(1, marker->markers.size());
}

// A tap removes its marker by a posted event; a widget that goes before that event arrives is not touched by it.
TEST_F(MapMarkerTest, AWidgetThatGoesBeforeItsTapArrivesIsLeftAlone)
{
    EXPECT_TRUE(penOnBubble(Event::MOUSE_UP, u"Tap me"));
    destroy(marker);
    marker = nullptr;
    EXPECT_EQ(0, canvas->objects.count(0));
    // Under ASan a posted removal handed to the gone widget is a use after free.
    pump();
    show();
    EXPECT_EQ(0, canvas->objects.count(0));
}

// The maplet tells the handler of the object last under the stylus when the stylus leaves it: a marker widget
// that has gone is no longer told.
TEST_F(MapMarkerTest, AWidgetThatGoesIsNoLongerToldTheStylusLeftItsBubble)
{
    EXPECT_TRUE(penOnBubble(Event::MOUSE_MOVE, u"Hover"));
    destroy(marker);
    marker = nullptr;
    show();
    // Under ASan a maplet that still tells the gone widget is a use after free.
    int px, py;
    mapPoint(20, 20, px, py);
    Event move(static_cast<Component*>(panel), System::currentTimeMillis(), Event::MOUSE_MOVE, 123, 124, 0, 0, 0);
    EXPECT_FALSE(maplet->selectObjects(&move, px, py));
    Event tap(static_cast<Component*>(panel), System::currentTimeMillis(), Event::MOUSE_UP, 123, 124, 0, 0, 0);
    tap.clickCount = 1;
    EXPECT_FALSE(maplet->selectObjects(&tap, px, py));
}

TEST_F(MapMarkerTest, AWidgetThatGoesTakesItsMarkersWithIt)
{
    int x, y;
    mapPoint(120, 150, x, y);
    add(x, y, u"One");
    add(x + 5, y, u"Two");
    destroy(marker);
    EXPECT_EQ(0, canvas->objects.count(0));
    // Under ASan a canvas still painting or hit-testing a gone marker is a use after free.
    show();
    canvastest::EventLog hits;
    EXPECT_EQ(0, canvas->findObjectsAt(120, 140, 3, &hits));
}

} // namespace
