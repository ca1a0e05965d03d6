// The route painter on the live test map: the route line and the flags placed and put on the canvas, the line's
// width by the widest road's widths, the arrows along it, the flags drawn at their anchors and hit by the pen,
// the via flags, and the route points cleared while the line stays.
#include "peloxmc/RoutePainter.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mapengine/MapCanvas.h"
#include "mapengine/MapTransform.h"
#include "mapengine/MapView.h"
#include "mapengine/VLKPMap.h"
#include "maplet/Maplet.h"
#include "mawt/Graphics.h"
#include "mawt/Image.h"
#include "mawt/Rectangle.h"
#include "mbase/Vector.h"
#include "mwt/ClassFactory.h"
#include "pelox/NamedPosition.h"
#include "pelox/RoutePoints.h"
#include "peloxmc/MMCImageObject.h"
#include "peloxmc/MMCRouteLine.h"
#include "support/MapletPanelFixture.h"

namespace {

// Points given in map units.
class FixedPoints : public RoutePoints {
public:
    FixedPoints(std::vector<int> px, std::vector<int> py)
    {
        xs = std::move(px);
        ys = std::move(py);
    }
    void build(VLKPMap*) override { known = true; }
};

class PainterFactory : public ClassFactory {
public:
    Object* createInstance(const String& className) override
    {
        return className.equals(u"test.widgets.RoutePainter") ? new RoutePainter : nullptr;
    }
};

// Red route, yellow arrows, 2 pixels added, phase 5; the flags are cells of the panel's strip: start blue (cell 24),
// destination green (cell 0), via red-brown (cell 23).
const char* const PAINTER_SKIN =
    "C_ROUTE_PAINTER=test.widgets,RoutePainter,#none,0,0,1\nR_ROUTE_PAINTER=0,0,1,1\n"
    "R_ROUTE_PAINTER_RP_COL_ROUTING=0,255,0,0\nR_ROUTE_PAINTER_RP_COL_ARROW=0,255,255,0\n"
    "ROUTE_PAINTER_RP_ADDED_WIDTH=2\nROUTE_PAINTER_RP_DRAW_PHASE=5\nROUTE_PAINTER_RP_WIDEST_ROAD_ID=77\n"
    "R_ROUTE_PAINTER_RT_START_IMG=192,0,8,8\nR_ROUTE_PAINTER_RT_DEST_IMG=0,0,8,8\n"
    "R_ROUTE_PAINTER_RT_VIA_IMG=184,0,8,8\n";

constexpr int RED = 0xFF0000, YELLOW = 0xFFFF00, BLUE = 0x0000FF, WHITE = 0xFFFFFF;

class RoutePainterTest : public MapletPanelFixture {
protected:
    void SetUp() override
    {
        MapletPanelFixture::SetUp();
        extendSkin(PAINTER_SKIN + skinOverride);
        openApp();
        app->registerFactory(&factory, true);
        openPanel();
        showBlankMap();
        panel->lock();
        painter = dynamic_cast<RoutePainter*>(mapPanel->findCreatedChild(String(u"ROUTE_PAINTER"), true));
        panel->unlock();
        ASSERT_NE(nullptr, painter);
        view.reset(canvas()->getMapView());
        ASSERT_NE(nullptr, view);
    }
    void TearDown() override
    {
        view.reset();
        closePanel();
        if (app)
            app->registerFactory(&factory, false);
        MapletPanelFixture::TearDown();
    }
    // The map point under the canvas pixel (sx, sy).
    std::pair<int, int> mapPoint(int sx, int sy)
    {
        int x = 0, y = 0;
        view->screenToMap(sx, sy, x, y);
        return {x, y};
    }
    // A route through the canvas pixels.
    FixedPoints route(const std::vector<std::pair<int, int>>& pixels)
    {
        std::vector<int> px, py;
        for (const auto& p : pixels) {
            const auto m = mapPoint(p.first, p.second);
            px.push_back(m.first);
            py.push_back(m.second);
        }
        return FixedPoints(px, py);
    }
    // What the painter draws of objects on white, as the canvas would call it at level through a view (the
    // panel's unless told).
    std::unique_ptr<Image> draw(std::vector<VLKObject*> objects, MapTransform* through = nullptr, int level = 0)
    {
        std::unique_ptr<Image> image(Image::createImage(192, 152, 24));
        Graphics* g = image->getGraphics(nullptr);
        g->setColor(Color(255, 255, 255, 255));
        g->fillRect(0, 0, 192, 152);
        for (VLKObject* o : objects)
            painter->paint(o, level, through ? through : view.get(), g);
        delete g;
        return image;
    }
    // The panel's view tilted back.
    std::unique_ptr<MapView> tiltedView()
    {
        std::unique_ptr<MapView> tilted(new MapView(canvas()));
        tilted->setCenter(view->centerX, view->centerY);
        tilted->setZoomPercent(view->getZoomPercent());
        tilted->setRotationX(0.6, -2);
        return tilted;
    }
    // Entries on the canvas: (top objects, objects at levels).
    int onCanvas(CanvasObject* object)
    {
        int n = 0;
        canvas()->lock.lock();
        for (const auto& e : canvas()->objects.entries())
            n += e.object == object;
        canvas()->lock.unlock();
        return n;
    }
    int levelOf(CanvasObject* object)
    {
        int level = -1;
        canvas()->lock.lock();
        for (const auto& e : canvas()->objects.entries())
            if (e.object == object && e.level != 0)
                level = e.level;
        canvas()->lock.unlock();
        return level;
    }

    // Skin lines after the painter's own, which they override.
    std::string skinOverride;
    PainterFactory factory;
    RoutePainter* painter = nullptr;
    std::unique_ptr<MapTransform> view;
};

struct WidthRow {
    const char* name;
    double metresPerPixel;
    int lineWidth;
};

class RouteLineWidthTest : public ::testing::TestWithParam<WidthRow> {};

// Widths (2000, 3), (500, 5), (100, 9) and 2 pixels added.
TEST_P(RouteLineWidthTest, TheWidestRoadsWidthAtTheScalePlusTheMargin)
{
    const std::vector<std::pair<double, int>> table{{2000, 3}, {500, 5}, {100, 9}};
    EXPECT_EQ(GetParam().lineWidth, RoutePainter::baseWidth(table, GetParam().metresPerPixel) + 2);
}

INSTANTIATE_TEST_SUITE_P(Scales, RouteLineWidthTest,
                         ::testing::Values(WidthRow{"Scale1000", 1000, 5}, WidthRow{"Scale50", 50, 11},
                                           WidthRow{"Scale3000", 3000, 3}, WidthRow{"AtALimit", 500, 5},
                                           WidthRow{"BelowEveryLimit", 10, 11}),
                         [](const ::testing::TestParamInfo<WidthRow>& info) { return info.param.name; });

TEST(RouteArrowSizesTest, OuterAndInnerSizesByTheBaseWidth)
{
    EXPECT_EQ(std::make_pair(9, 7), RoutePainter::arrowSizes(5));
    EXPECT_EQ(std::make_pair(12, 8), RoutePainter::arrowSizes(12));
    EXPECT_EQ(std::make_pair(9, 5), RoutePainter::arrowSizes(9));
}

TEST_F(RoutePainterTest, TheSkinGivesColoursWidthsPhaseAndFlags)
{
    EXPECT_EQ(2, painter->addedWidth);
    EXPECT_EQ(5, painter->drawPhase);
    EXPECT_EQ(77, painter->widestRoadId);
    ASSERT_NE(nullptr, painter->getStartFlag());
    EXPECT_NE(nullptr, painter->getStartFlag()->image);
    EXPECT_NE(nullptr, painter->getDestinationFlag()->image);
    EXPECT_FALSE(painter->getStartFlag()->isPlaced());
    EXPECT_EQ(nullptr, painter->getRouteBounds());
}

TEST_F(RoutePainterTest, ARouteMovesTheFlagsToItsEndsAndGoesOnTheCanvas)
{
    FixedPoints points = route({{20, 76}, {100, 40}, {170, 76}});
    panel->lock();
    painter->setRoute(&points);
    panel->unlock();

    MMCRouteLine* line = painter->getRouteLine();
    ASSERT_NE(nullptr, line);
    EXPECT_EQ(points.x(0), painter->getStartFlag()->x);
    EXPECT_EQ(points.y(0), painter->getStartFlag()->y);
    EXPECT_EQ(points.x(2), painter->getDestinationFlag()->x);
    EXPECT_EQ(1, onCanvas(painter->getStartFlag()));
    EXPECT_EQ(1, onCanvas(painter->getDestinationFlag()));
    EXPECT_EQ(1, onCanvas(line));
    EXPECT_EQ(5, levelOf(line)) << "the line at the drawing phase";
    ASSERT_NE(nullptr, painter->getRouteBounds());
    const Rectangle b = *painter->getRouteBounds();
    EXPECT_EQ(points.x(0), b.x);
    EXPECT_EQ(points.y(1), b.y) << "the highest point";
    EXPECT_EQ(points.x(2) - points.x(0), b.width);
    EXPECT_EQ(points.y(0) - points.y(1), b.height);

    // A route without points takes the line off the canvas and keeps it, and the flags where they were.
    FixedPoints none({}, {});
    panel->lock();
    painter->setRoute(&none);
    panel->unlock();
    EXPECT_EQ(line, painter->getRouteLine());
    EXPECT_EQ(0, onCanvas(line));
    EXPECT_NE(nullptr, painter->getRouteBounds());
    EXPECT_EQ(points.x(0), painter->getStartFlag()->x);

    panel->lock();
    painter->setRoute(nullptr);
    panel->unlock();
    EXPECT_EQ(nullptr, painter->getRouteBounds());
}

// The service's map coordinates are taken as they are: a route from one end of the int range to the other has
// bounds whose spans stop at the int limit, and the view is fitted to them.
TEST_F(RoutePainterTest, ARouteAcrossTheIntRangeHasBoundsThatStopAtTheLimit)
{
    FixedPoints points({INT_MIN, INT_MAX}, {INT_MAX, INT_MIN});
    panel->lock();
    painter->showRoute(&points);
    panel->unlock();
    ASSERT_NE(nullptr, painter->getRouteBounds());
    const Rectangle b = *painter->getRouteBounds();
    EXPECT_EQ(INT_MIN, b.x);
    EXPECT_EQ(INT_MIN, b.y);
    EXPECT_EQ(INT_MAX, b.width);
    EXPECT_EQ(INT_MAX, b.height);

    panel->lock();
    painter->setRoute(nullptr);
    panel->unlock();
}

TEST_F(RoutePainterTest, TheLineIsDrawnInTheRoutingColourWithArrowsOnTop)
{
    FixedPoints points = route({{20, 76}, {170, 76}});
    panel->lock();
    painter->setRoute(&points);
    panel->unlock();
    MMCRouteLine* line = painter->getRouteLine();
    ASSERT_NE(nullptr, line);

    std::unique_ptr<Image> lineOnly = draw({line});
    EXPECT_EQ(RED, lineOnly->getPixel(60, 76) & 0xFFFFFF) << "on the line";
    EXPECT_EQ(RED, lineOnly->getPixel(60, 77) & 0xFFFFFF) << "3 pixels wide: width 1 and 2 added";
    EXPECT_EQ(WHITE, lineOnly->getPixel(60, 80) & 0xFFFFFF) << "beside the line";

    // The arrow carrier draws the arrow at the middle of the segment, its inner part in the arrow colour.
    EXPECT_EQ(1, onCanvas(painter->getArrowCarrier()));
    EXPECT_EQ(-1, levelOf(painter->getArrowCarrier())) << "a top object";
    std::unique_ptr<Image> withArrows = draw({line, painter->getArrowCarrier()});
    EXPECT_EQ(YELLOW, withArrows->getPixel(94, 76) & 0xFFFFFF) << "the arrow's inner part";
    EXPECT_EQ(RED, withArrows->getPixel(60, 76) & 0xFFFFFF) << "the line away from the arrow";
    EXPECT_EQ(WHITE, withArrows->getPixel(94, 66) & 0xFFFFFF) << "beyond the arrow";
}

TEST_F(RoutePainterTest, ATiltedViewStrokesTheLineInPerspective)
{
    FixedPoints points = route({{20, 76}, {170, 76}});
    panel->lock();
    painter->setRoute(&points);
    panel->unlock();
    std::unique_ptr<MapView> tilted = tiltedView();
    ASSERT_NE(0.0, tilted->getRotationX());
    std::unique_ptr<Image> image = draw({painter->getRouteLine()}, tilted.get(), 5);
    // The line's middle, where the tilted view puts it: the routing colour within a pixel or two.
    int sx = 0, sy = 0;
    const auto middle = mapPoint(95, 76);
    tilted->mapToScreen(middle.first, middle.second, 0, sx, sy);
    int red = 0;
    for (int dx = -2; dx <= 2; ++dx)
        for (int dy = -2; dy <= 2; ++dy)
            red += (image->getPixel(sx + dx, sy + dy) & 0xFFFFFF) == RED;
    EXPECT_GT(red, 0) << "near (" << sx << ", " << sy << ")";
    EXPECT_EQ(WHITE, image->getPixel(sx, sy - 30) & 0xFFFFFF) << "well above the line";
}

// A skin's added width at either end of the int range, or none (a line one pixel wide): the line is still drawn along
// the route in the routing colour, flat and tilted, with a width the painter's arithmetic holds (the sanitizers see
// an overflow at the ends); a line too thin to be stroked in a tilted view is drawn thin, not in the colour last used.
class HostileRouteWidthTest : public RoutePainterTest, public ::testing::WithParamInterface<int> {
protected:
    HostileRouteWidthTest() { skinOverride = "ROUTE_PAINTER_RP_ADDED_WIDTH=" + std::to_string(GetParam()) + "\n"; }
};

TEST_P(HostileRouteWidthTest, TheLineIsDrawnFlatAndTilted)
{
    ASSERT_EQ(GetParam(), painter->addedWidth);
    FixedPoints points = route({{20, 76}, {170, 76}});
    panel->lock();
    painter->setRoute(&points);
    panel->unlock();
    std::unique_ptr<Image> flat = draw({painter->getRouteLine(), painter->getArrowCarrier()});
    EXPECT_EQ(RED, flat->getPixel(60, 76) & 0xFFFFFF) << "on the line";

    std::unique_ptr<MapView> tilted = tiltedView();
    std::unique_ptr<Image> image = draw({painter->getRouteLine()}, tilted.get(), 5);
    int sx = 0, sy = 0;
    const auto middle = mapPoint(95, 76);
    tilted->mapToScreen(middle.first, middle.second, 0, sx, sy);
    EXPECT_EQ(RED, image->getPixel(sx, sy) & 0xFFFFFF) << "at (" << sx << ", " << sy << ")";
}

// The int minimum itself reads as a missing number.
INSTANTIATE_TEST_SUITE_P(IntLimits, HostileRouteWidthTest, ::testing::Values(INT_MAX, INT_MIN + 1, 0),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param > 0    ? std::string("IntMaximum")
                                    : info.param < 0 ? std::string("LowestNumber")
                                                     : std::string("NoneAdded");
                         });

// A map whose widest road is as wide as an int holds: the arrows are drawn over the line no wider than the widest
// line (the sanitizers see an overflow in their size otherwise).
TEST_F(RoutePainterTest, ArrowsOverARoadAtTheIntMaximumStayWithinTheWidestLine)
{
    painter->widthTable = {{1e12, INT_MAX}};
    FixedPoints points = route({{20, 76}, {170, 76}});
    panel->lock();
    painter->setRoute(&points);
    panel->unlock();
    std::unique_ptr<Image> image = draw({painter->getRouteLine(), painter->getArrowCarrier()});
    EXPECT_EQ(YELLOW, image->getPixel(94, 76) & 0xFFFFFF) << "the arrow's inner part";
}

TEST_F(RoutePainterTest, ShortSegmentsGetNoArrow)
{
    // The end lies less than 50 pixels from the screen origin: no arrow.
    FixedPoints points = route({{10, 10}, {30, 30}});
    panel->lock();
    painter->setRoute(&points);
    panel->unlock();
    std::unique_ptr<Image> image = draw({painter->getRouteLine(), painter->getArrowCarrier()});
    for (int x = 10; x <= 30; ++x)
        EXPECT_NE(YELLOW, image->getPixel(x, x) & 0xFFFFFF) << x;
}

TEST_F(RoutePainterTest, FlagsAreDrawnAtTheirAnchorsAndHitInsideTheirImages)
{
    const auto at = mapPoint(40, 60);
    panel->lock();
    painter->setRoutePoint(RoutePainter::POINT_START, at.first, at.second);
    panel->unlock();
    MMCImageObject* start = painter->getStartFlag();
    EXPECT_EQ(1, onCanvas(start));
    std::unique_ptr<Image> image = draw({start});
    // The 8 x 8 image stands 3 pixels left of the point and 2 below it.
    EXPECT_EQ(BLUE, image->getPixel(38, 58) & 0xFFFFFF);
    EXPECT_EQ(BLUE, image->getPixel(43, 55) & 0xFFFFFF);
    EXPECT_EQ(WHITE, image->getPixel(35, 58) & 0xFFFFFF);
    EXPECT_EQ(WHITE, image->getPixel(40, 63) & 0xFFFFFF);

    EXPECT_TRUE(painter->hitTest(start, 0, view.get(), 40, 58, 0));
    EXPECT_FALSE(painter->hitTest(start, 0, view.get(), 36, 58, 0)) << "left of the image";
    EXPECT_FALSE(painter->hitTest(start, 0, view.get(), 40, 64, 0));
    EXPECT_FALSE(painter->hitTest(painter->getDestinationFlag(), 0, view.get(), 40, 58, 0)) << "not placed";

    // A dragged flag is always hit; the pen's release ends the drag and is consumed.
    start->dragged = true;
    EXPECT_TRUE(painter->hitTest(start, 0, view.get(), 150, 150, 0));
    EXPECT_EQ(1, painter->handleObjectEvent(start, 506, 0, 0, false, 1, 0));
    EXPECT_EQ(1, painter->handleObjectEvent(start, 502, 0, 0, false, 1, 0));
    EXPECT_FALSE(start->dragged);
    EXPECT_EQ(0, painter->handleObjectEvent(start, 506, 0, 0, false, 1, 0));
    start->dragged = true;
    EXPECT_EQ(0, painter->handleObjectEvent(start, 501, 0, 0, false, 1, 0));
    EXPECT_FALSE(start->dragged);
}

TEST_F(RoutePainterTest, ViaFlagsComeAndGoWhileTheLineStays)
{
    FixedPoints points = route({{20, 76}, {170, 76}});
    const auto via = mapPoint(100, 100);
    panel->lock();
    painter->setRoute(&points);
    painter->setRoutePoint(RoutePainter::POINT_START, points.x(0), points.y(0));
    painter->setRoutePoint(RoutePainter::POINT_VIA, via.first, via.second);
    painter->setRoutePoint(13, via.first, via.second);
    panel->unlock();
    ASSERT_EQ(1, painter->getViaCount()) << "kind 13 does nothing";
    MMCImageObject* v = painter->getVia(0);
    EXPECT_EQ(1, onCanvas(v));
    EXPECT_EQ(1, onCanvas(painter->getStartFlag())) << "placed again, on the canvas once";
    std::unique_ptr<Image> image = draw({v});
    EXPECT_NE(WHITE, image->getPixel(103, 96) & 0xFFFFFF) << "drawn above and right of its point";

    panel->lock();
    painter->clearRoutePoints();
    panel->unlock();
    EXPECT_EQ(0, painter->getViaCount());
    EXPECT_FALSE(painter->getStartFlag()->isPlaced());
    EXPECT_EQ(0, onCanvas(painter->getStartFlag()));
    EXPECT_EQ(0, onCanvas(painter->getDestinationFlag()));
    EXPECT_EQ(1, onCanvas(painter->getRouteLine())) << "the line stays";

    // Via points given in degrees go where the map puts them.
    VLKPMap* map = mapPanel->maplet->map;
    Vector positions(2);
    NamedPosition* p = new NamedPosition(map->xToWorld(via.first) / 60.0, map->yToWorld(via.second) / 60.0);
    positions.addElement(p);
    panel->lock();
    painter->setViaPoints(positions);
    panel->unlock();
    ASSERT_EQ(1, painter->getViaCount());
    EXPECT_NEAR(via.first, painter->getVia(0)->x, 1);
    EXPECT_NEAR(via.second, painter->getVia(0)->y, 1);
    delete p;
}

} // namespace
