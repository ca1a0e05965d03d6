// The flat map view: fitting, zoom levels, the integer projection beside doubles, clipping, thinning, layer queries
// and the guards of views without extent or scale.
#include "mapengine/MapTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "mapengine/PointBuffer.h"
#include "mapengine/VLKObject.h"
#include "MapTestData.h"
#include "ViewTestSupport.h"

namespace {

class MapTransformTest : public ViewTest {};

// Metres on the ground per map unit in y near the view's centre, from the map's own distance.
double metresPerUnitY(VLKPMap* map, int x, int y) { return map->getDistance(x, y, x, y + 1000) / 1000; }

}  // namespace

TEST_F(MapTransformTest, StartsCentredOnTheRasterWithTheWholeMapVisible)
{
    MapTransform view(&canvas);
    EXPECT_TRUE(view.instanceof(OID_MAPTRANSFORM));
    EXPECT_FALSE(view.instanceof(OID_MAPVIEW3D));
    EXPECT_EQ(view.centerX, RASTER_W / 2);
    EXPECT_EQ(view.centerY, RASTER_H / 2);
    EXPECT_EQ(view.getZoomPercent(), 0);
    EXPECT_EQ(view.getAspectMode(), -30.0);
    // The aspect factor of the fit is taken at the first candidate scale, so one side may overshoot slightly.
    Rectangle* r = view.getVisibleRect();
    EXPECT_GE(r->width, RASTER_W * 0.99);
    EXPECT_GE(r->height, RASTER_H * 0.99);
    EXPECT_LE(RASTER_W * view.scaleX, W * 1.01);
    EXPECT_LE(RASTER_H * view.scaleY, H * 1.01);
}

TEST_F(MapTransformTest, WithoutAMapEntryNothingIsProjected)
{
    canvas.stopped = true;
    MapTransform view(&canvas);
    EXPECT_EQ(view.map, nullptr);
    EXPECT_EQ(view.centerX, 1);
    EXPECT_EQ(view.centerY, 1);
    int sx = 77, sy = 78;
    view.mapToScreen(10, 10, 0, sx, sy);
    EXPECT_EQ(sx, 77);
    EXPECT_EQ(sy, 78);
    view.screenToMap(10, 10, sx, sy);
    EXPECT_EQ(sx, 77);
    EXPECT_EQ(view.screenToMapLength(100), -1);
    EXPECT_EQ(view.mapToScreenLength(100), -1);
    view.setCenter(500, 600);
    EXPECT_EQ(view.centerX, 500);
    EXPECT_EQ(view.centerY, 600);
    EXPECT_EQ(view.scaleY, 0);
}

// Mended: a view whose canvas allows no scale kept a fixed scale of 0, and its length conversion divided by it.
TEST_F(MapTransformTest, AViewWithoutScaleProjectsNothingInsteadOfDividingByZero)
{
    canvas.maxScale = 0;
    MapTransform view(&canvas);
    EXPECT_EQ(view.fixedScaleY, 0);
    EXPECT_EQ(view.screenToMapLength(10), -1);
    EXPECT_EQ(view.getDetailLevel(), 0);
    PointBuffer out, work;
    const int xs[] = {1, 2, 3}, ys[] = {1, 2, 3};
    EXPECT_FALSE(view.projectPolyline(xs, ys, 3, 0, out, false, 1, 1, work));
    EXPECT_EQ(out.count, 0);
    view.zoomBy(50);
    view.pan(3);
    EXPECT_EQ(view.fixedScaleY, 0);
}

// Mended: map bounds without extent divided by zero in zoomTo (an infinite scale and a NaN zoom level).
TEST_F(MapTransformTest, MapBoundsWithoutExtentLeaveTheViewUnscaled)
{
    Rectangle empty(500, 500, 500, 900);  // minimum x equals maximum x
    canvas.accessMapBounds(true, &empty);
    MapTransform view(&canvas);
    EXPECT_EQ(view.extentWidth, 0);
    EXPECT_EQ(view.scaleY, 0);
    EXPECT_FALSE(std::isnan(view.getZoomPercent()));
    view.zoomTo(0, 0, true);
    view.setZoomPercent(50);
    EXPECT_EQ(view.scaleY, 0);
    EXPECT_EQ(view.screenToMapLength(1), -1);
    int sx = -5, sy = -5;
    view.mapToScreen(500, 600, 0, sx, sy);
    EXPECT_EQ(sx, -5);
}

TEST_F(MapTransformTest, ZoomLimits)
{
    MapTransform view(&canvas);
    view.zoomTo(0, 0, true);
    EXPECT_EQ(view.scaleY, canvas.maxScale);
    EXPECT_EQ(view.getZoomPercent(), 100);
    view.zoomTo(RASTER_W * 4, RASTER_H * 4, true);
    EXPECT_EQ(view.getZoomPercent(), 0);
}

TEST_F(MapTransformTest, CentreIsClampedToTheBounds)
{
    MapTransform view(&canvas);
    view.setCenter(-100, RASTER_H + 5000);
    EXPECT_EQ(view.centerX, 0);
    EXPECT_EQ(view.centerY, RASTER_H);
    view.setCenter(RASTER_W, 10);
    EXPECT_EQ(view.centerX, RASTER_W);
    EXPECT_EQ(view.centerY, 10);
}

// A centre from outside the map (an object's position, say) may lie at the ends of the int range.
TEST_F(MapTransformTest, ACentreAtTheEndsOfTheIntRangeIsClampedToTheBoundsToo)
{
    MapTransform view(&canvas);
    double metres = view.getMetresPerPixel();
    view.setCenter(INT32_MAX, INT32_MIN);
    EXPECT_EQ(view.centerX, RASTER_W);
    EXPECT_EQ(view.centerY, 0);
    view.setCenter(INT32_MIN, INT32_MAX);
    EXPECT_EQ(view.centerX, 0);
    EXPECT_EQ(view.centerY, RASTER_H);
    // The scale is kept; the metres per pixel stay those of a place on the map.
    EXPECT_GT(view.getMetresPerPixel(), metres * 0.5);
    EXPECT_LT(view.getMetresPerPixel(), metres * 2);
}

// The fixed-point projection against the view's own scales in doubles, at zooms from the whole map to the largest
// scale, for points on the screen and around it; map to screen and back returns to the point.
TEST_F(MapTransformTest, ProjectionFollowsDoublesWithinAPixelAndReturns)
{
    MapTransform view(&canvas);
    double worst = 0;
    for (double zoom : {0.0, 20.0, 47.5, 80.0, 100.0}) {
        view.setCenter(40123, 51234);
        view.setZoomPercent(zoom);
        double unitsX = 2.0 * W / view.scaleX, unitsY = 2.0 * H / view.scaleY;
        for (int i = -40; i <= 40; i++) {
            for (int j = -40; j <= 40; j++) {
                int x = view.centerX + (int)(unitsX * i / 40), y = view.centerY + (int)(unitsY * j / 40);
                int sx, sy;
                view.mapToScreen(x, y, 0, sx, sy);
                double rx, ry;
                reference(&view, x, y, 0, rx, ry);
                worst = std::fmax(worst, std::fmax(std::abs(sx - rx), std::abs(sy - ry)));
                int bx, by;
                view.screenToMap(sx, sy, bx, by);
                ASSERT_LE(std::abs(bx - x), 1 + 1 / view.scaleX) << zoom;
                ASSERT_LE(std::abs(by - y), 1 + 1 / view.scaleY) << zoom;
            }
        }
    }
    // Products are cut down to the pixel, and the fixed-point scale is cut to its 15 bits.
    std::printf("flat view: largest deviation from doubles %.3f px\n", worst);
    EXPECT_LT(worst, 1.1);
}

// Mended: a centre at the lowest int (map bounds that reach it, as a peer's extent saturated there gives) was
// negated for every projected point, which the int range cannot hold.
TEST_F(MapTransformTest, ACentreAtTheLowestIntProjectsLikeAnyOther)
{
    Rectangle wide(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    canvas.accessMapBounds(true, &wide);
    MapTransform view(&canvas);
    view.setCenter(INT32_MIN, INT32_MIN);
    ASSERT_EQ(view.centerX, INT32_MIN);
    const int xs[] = {INT32_MIN, INT32_MIN + 3000, INT32_MIN + 6000}, ys[] = {INT32_MIN + 2000, INT32_MIN, INT32_MIN};
    for (int i = 0; i < 3; i++) {
        int sx, sy;
        view.mapToScreen(xs[i], ys[i], 0, sx, sy);
        double rx, ry;
        reference(&view, xs[i], ys[i], 0, rx, ry);
        EXPECT_LT(std::abs(sx - rx), 1.1) << i;
        EXPECT_LT(std::abs(sy - ry), 1.1) << i;
    }
    PointBuffer out, work;
    ASSERT_TRUE(view.projectPolyline(xs, ys, 3, 0, out, false, 0, 1, work));
    ASSERT_GE(out.count, 2);
    EXPECT_EQ(out.x[0], W / 2);
}

TEST_F(MapTransformTest, ZoomPercentRoundTripsThroughTheVisibleSize)
{
    MapTransform view(&canvas);
    view.setCenter(60000, 45000);
    for (double p : {5.0, 25.0, 50.0, 75.0, 95.0}) {
        view.setZoomPercent(p);
        EXPECT_NEAR(view.getZoomPercent(), p, 0.5) << p;
    }
    view.setZoomPercent(50);
    int before = view.screenToMapLength(H);
    view.zoomBy(50);
    EXPECT_NEAR(view.screenToMapLength(H), before / 2, before / 100 + 2);
    view.zoomBy(200);
    EXPECT_NEAR(view.screenToMapLength(H), before, before / 100 + 2);
}

TEST_F(MapTransformTest, ZoomToDistanceShowsThatManyMetres)
{
    MapTransform view(&canvas);
    view.setCenter(60000, 45000);
    view.zoomToDistance(1000);
    // The smaller screen side covers 1000 m.
    double shownW = W / view.scaleX * map->getDistance(60000, 45000, 61000, 45000) / 1000;
    double shownH = H / view.scaleY * metresPerUnitY(map, 60000, 45000);
    EXPECT_NEAR(std::fmin(shownW, shownH), 1000, 2);
    // Metres per pixel: the ground diagonal of 1000 x 1000 units around the centre over 1414 units.
    double east = map->getDistance(59500, 44500, 60500, 44500), south = map->getDistance(59500, 44500, 59500, 45500);
    EXPECT_NEAR(view.getMetresPerPixel(), std::hypot(east, south) / 1414 / view.scaleY, 1e-3);
}

TEST_F(MapTransformTest, ZoomToDistanceOnAMapWhoseUnitsMeasureNoGroundKeepsTheView)
{
    // A description whose scales are finite and not 0, yet a thousand units of it are no distance on the ground.
    VLKPMap* fine = VLKPMap::create();
    maptest::MapShape shape;
    shape.originX = 600;
    shape.originY = 3000;
    shape.scaleX = shape.scaleY = 1e-300;
    ASSERT_TRUE(maptest::readShape(fine, shape));
    ASSERT_EQ(0.0, fine->getDistance(2000, 2000, 3000, 2000));
    MapPainterBase fineEntry(fine, &painter, nullptr);
    MapCanvas fineCanvas;
    maptest::standCanvas(fineCanvas, &fineEntry, W, H, shape.rasterWidth, shape.rasterHeight);
    {
        MapTransform view(&fineCanvas);
        view.setCenter(2000, 2000);
        view.setZoomPercent(50);
        const Rectangle before = *view.getVisibleRect();
        view.zoomToDistance(1000);
        EXPECT_EQ(before.width, view.getVisibleRect()->width);
        EXPECT_EQ(before.height, view.getVisibleRect()->height);
        EXPECT_EQ(2000, view.centerX);
    }
    maptest::releaseCanvas(fineCanvas);
    delete fine;
}

TEST_F(MapTransformTest, AspectFollowsTheLatitudeWhileZoomedIn)
{
    MapTransform view(&canvas);
    view.setCenter(60000, 45000);
    view.zoomToDistance(500);
    ASSERT_LE(view.getMetresPerPixel(), 30);
    // Latitude at the centre: 50 degrees plus 45000 units of 0.0005 minutes.
    double lat = (3000 + 45000 * 0.0005) / 60 * M_PI / 180;
    EXPECT_NEAR(view.getAspectFactor(), std::cos(lat) * 118 / 81, 1e-3);
    EXPECT_NEAR(view.getScaledAspectFactor(), std::cos(lat) * 118 / 81 * 118 / 81, 2e-3);
    view.setAspectMode(0);
    EXPECT_EQ(view.scaleX, view.scaleY);
    view.setAspectMode(1.0);
    EXPECT_NEAR(view.scaleX / view.scaleY, 81.0 / 118, 1e-12);
}

TEST_F(MapTransformTest, PanMovesAThirdOfTheScreen)
{
    MapTransform view(&canvas);
    view.setCenter(60000, 45000);
    view.setZoomPercent(60);
    int dx = view.screenToMapLength(W / 3), dy = view.screenToMapLength(H / 3);
    view.pan(4);
    EXPECT_EQ(view.centerX, 60000 - dx);
    EXPECT_EQ(view.centerY, 45000 - dy);
    view.pan(1);
    EXPECT_EQ(view.centerX, 60000 - dx);
    EXPECT_EQ(view.centerY, 45000);
    view.pan(8);
    EXPECT_EQ(view.centerX, 60000 - dx);
}

TEST_F(MapTransformTest, DetailLevelCountsHalvings)
{
    MapTransform view(&canvas);
    view.zoomTo(0, 0, true);
    EXPECT_EQ(view.getDetailLevel(), 0);
    for (double p : {0.0, 10.0, 30.0, 50.0, 70.0}) {
        view.setZoomPercent(p);
        int v = view.screenToMapLength(1);
        int expected = v < 4 ? 0 : (int)std::floor(std::log2((double)v)) - 1;
        EXPECT_EQ(view.getDetailLevel(), expected) << v;
    }
}

TEST_F(MapTransformTest, FitBoundsCentresTheRectangleAndAddsTheMargin)
{
    MapTransform view(&canvas);
    view.fitBounds(30000, 20000, 50000, 24000, 0);
    EXPECT_EQ(view.centerX, 40000);
    EXPECT_EQ(view.centerY, 22000);
    Rectangle* r = view.getVisibleRect();
    EXPECT_LE(r->x, 30000);
    EXPECT_GE(r->x + r->width, 50000 - 2);
    Rectangle plain(*r);
    view.fitBounds(30000, 20000, 50000, 24000, 40);
    EXPECT_GT(view.getVisibleRect()->width, plain.width);
}

TEST_F(MapTransformTest, ClippingKeepsPathOrder)
{
    MapTransform view(&canvas);
    PointBuffer out, work;
    // Focus-relative: a vertical segment through the whole screen, running upward.
    const int xs[] = {10, 10}, ys[] = {5000, -5000};
    ASSERT_TRUE(view.clipPolyline(xs, ys, 2, 0, out, false, 0, work));
    ASSERT_EQ(out.count, 2);
    // The screen grown by two pixels: rows -322 to 322 around the focus.
    EXPECT_EQ(out.y[0], 322);
    EXPECT_EQ(out.y[1], -322);
    const int ys2[] = {-5000, 5000};
    ASSERT_TRUE(view.clipPolyline(xs, ys2, 2, 0, out, false, 0, work));
    EXPECT_EQ(out.y[0], -322);
    EXPECT_EQ(out.y[1], 322);
    // A slanted segment: the crossing lies on the segment.
    const int sx[] = {-200, 200}, sy[] = {-700, 700};
    ASSERT_TRUE(view.clipPolyline(sx, sy, 2, 0, out, false, 3, work));
    ASSERT_EQ(out.count, 2);
    EXPECT_EQ(out.y[0], -325);
    EXPECT_EQ(out.x[0], -93);  // -200 + 400 * (375 / 1400), truncated
    EXPECT_EQ(out.y[1], 325);
    EXPECT_EQ(out.x[1], 92);
    // Wholly outside: nothing.
    const int fx[] = {-5000, -6000}, fy[] = {0, 10};
    EXPECT_FALSE(view.clipPolyline(fx, fy, 2, 0, out, false, 0, work));
    EXPECT_EQ(out.count, 0);
}

// Projected points wrap over the whole int range: a segment between its corners still meets the screen where its
// line x + y = -1 does, in path order.
TEST_F(MapTransformTest, ASegmentAcrossTheWholeIntRangeIsClippedOnItsLine)
{
    MapTransform view(&canvas);
    PointBuffer out, work;
    const int xs[] = {INT32_MAX, INT32_MIN}, ys[] = {INT32_MIN, INT32_MAX};
    ASSERT_TRUE(view.clipPolyline(xs, ys, 2, 0, out, false, 0, work));
    ASSERT_EQ(out.count, 2);
    EXPECT_LT(out.y[0], out.y[1]);
    for (int i = 0; i < out.count; i++) {
        EXPECT_LE(std::abs((int64_t)out.x[i] + out.y[i] + 1), 1) << i;
        EXPECT_GE(out.y[i], -322) << i;
        EXPECT_LE(out.y[i], 322) << i;
    }
}

TEST_F(MapTransformTest, ClippedPolygonsGrowTheirBuffers)
{
    MapTransform view(&canvas);
    PointBuffer out, work;
    // A zig-zag crossing the top edge 400 times.
    std::vector<int> xs, ys;
    for (int i = 0; i < 400; i++) {
        xs.push_back(-200 + i);
        ys.push_back(i % 2 ? -1000 : 0);
    }
    ASSERT_TRUE(view.clipPolyline(xs.data(), ys.data(), 400, 0, out, true, 0, work));
    EXPECT_GT(out.count, 400);
    for (int i = 0; i < out.count; i++) ASSERT_GE(out.y[i], -322);
}

TEST_F(MapTransformTest, CompactingDropsRepeatsAndTheLeadingMarker)
{
    MapTransform view(&canvas);
    int xs[] = {MapTransform::NO_POINT, 5, 5, 7}, ys[] = {MapTransform::NO_POINT, 6, 6, 8};
    ASSERT_EQ(view.compactPoints(xs, ys, 4, 0), 2);
    EXPECT_EQ(xs[0], 5 + W / 2);
    EXPECT_EQ(ys[0], 6 + H / 2);
    EXPECT_EQ(xs[1], 7 + W / 2);
    EXPECT_EQ(ys[1], 8 + H / 2);
}

TEST_F(MapTransformTest, PolylinesAreThinnedProjectedAndClipped)
{
    MapTransform view(&canvas);
    view.setCenter(60000, 45000);
    view.setZoomPercent(60);
    int step = view.screenToMapLength(3);
    // A line left to right across the screen and far beyond, with points every unit.
    std::vector<int> xs, ys;
    for (int i = -20000; i <= 20000; i++) {
        xs.push_back(60000 + i);
        ys.push_back(45000 + i / 4);
    }
    PointBuffer out, work;
    ASSERT_TRUE(view.projectPolyline(xs.data(), ys.data(), (int)xs.size(), 0, out, false, 3, 1, work));
    ASSERT_GT(out.count, 10);
    for (int i = 0; i < out.count; i++) {
        EXPECT_GE(out.x[i], -3);
        EXPECT_LE(out.x[i], W + 3);
        if (i > 0 && i < out.count - 1) {
            // Interior points lie on the line and at least the step apart.
            int x, y;
            view.screenToMap(out.x[i], out.y[i], x, y);
            EXPECT_NEAR(y - 45000, (x - 60000) / 4.0, view.screenToMapLength(1) + 2);
            EXPECT_GT(std::abs(out.x[i] - out.x[i - 1]) + 1, (step * view.scaleX) - 1);
        }
    }
}

TEST_F(MapTransformTest, LayerQueriesUseTheVisibleRectangle)
{
    MapTransform view(&canvas);
    painter.visible = {1, 0, 1};
    EXPECT_TRUE(view.queryLayer(entry, -1, -1));
    EXPECT_EQ(painter.calls, 1);
    EXPECT_FALSE(view.queryLayer(entry, 1, -1));
    EXPECT_EQ(cursor->starts, 0);
    EXPECT_TRUE(view.queryLayer(entry, 2, -1));
    ASSERT_EQ(cursor->rects.size(), 1u);
    EXPECT_TRUE(cursor->rects[0].equals(view.getVisibleRect()));
    EXPECT_EQ(cursor->excluded, 0);
    EXPECT_EQ(cursor->layer, map->layers[2]);
    EXPECT_FALSE(view.queryLayer(entry, 7, -1));
}

TEST_F(MapTransformTest, ClonesAndComparisons)
{
    MapTransform view(&canvas);
    view.setCenter(60000, 45000);
    view.setZoomPercent(50);
    painter.visible = {1, 1, 1};
    view.queryLayer(entry, -1, -1);
    MapTransform* copy = view.clone();
    EXPECT_TRUE(copy->instanceof(OID_MAPTRANSFORM));
    EXPECT_EQ(copy->layerFlags, nullptr);
    EXPECT_EQ(copy->centerX, 60000);
    EXPECT_EQ(copy->fixedScaleY, view.fixedScaleY);
    EXPECT_TRUE(copy->isSimilar(&view, 0, 0));
    int w = view.screenToMapLength(W);
    copy->setCenter(60000 + w / 50, 45000);
    EXPECT_TRUE(copy->isSimilar(&view, 2, 1));
    EXPECT_FALSE(copy->isSimilar(&view, 1, 1));
    copy->setCenter(60000, 45000);
    copy->zoomBy(103);
    EXPECT_FALSE(copy->isSimilar(&view, 0, 2));
    EXPECT_TRUE(copy->isSimilar(&view, 0, 4));

    MapTransform other(&canvas);
    other.copyViewFrom(copy);
    EXPECT_EQ(other.centerX, copy->centerX);
    EXPECT_NEAR(other.getZoomPercent(), copy->getZoomPercent(), 0.5);
    delete copy;
}

TEST_F(MapTransformTest, RectangleTests)
{
    MapTransform view(&canvas);
    view.setCenter(60000, 45000);
    view.setZoomPercent(50);
    Rectangle r = *view.getVisibleRect();
    EXPECT_TRUE(view.contains(r.x, r.y));
    EXPECT_FALSE(view.contains(r.x + r.width, r.y));
    // Touching on the low sides counts, on the high sides it does not.
    EXPECT_TRUE(view.intersectsRect(r.x - 10, r.y - 10, 10, 10));
    EXPECT_FALSE(view.intersectsRect(r.x + r.width, r.y, 10, 10));
    MapTransform* other = view.clone();
    EXPECT_TRUE(view.intersects(other));
    other->setCenter(60000 + r.width, 45000);
    other->visibleRect.setBounds(r.x + r.width, r.y, 10, 10);
    EXPECT_FALSE(view.intersects(other));
    EXPECT_EQ(view.selectBand(0), 1);
    EXPECT_EQ(view.getPointScale(1, 1, 0), 1.0);
    EXPECT_EQ(view.getRowScale(1, 0), 1.0);
    delete other;
}

namespace {

// Records the rectangle and step it is asked to decode within.
class RecordingObject : public VLKObject {
public:
    int decodeGeometryClipped(int l, int t, int r, int b, int tolerance, PointBuffer& buffer) const override
    {
        asked[0] = l;
        asked[1] = t;
        asked[2] = r;
        asked[3] = b;
        asked[4] = tolerance;
        return 17;
    }
    mutable int asked[5] = {};
};

}  // namespace

TEST_F(MapTransformTest, GeometryIsFetchedForTheVisibleRectangleWithAMargin)
{
    MapTransform view(&canvas);
    view.setCenter(60000, 45000);
    view.setZoomPercent(40);
    RecordingObject object;
    PointBuffer buffer;
    EXPECT_EQ(view.fetchGeometry(&object, 2, 10, buffer), 17);
    int g = view.screenToMapLength(10);
    Rectangle r = *view.getVisibleRect();
    EXPECT_EQ(object.asked[0], r.x - g);
    EXPECT_EQ(object.asked[1], r.y - g);
    EXPECT_EQ(object.asked[2], r.x + r.width + g);
    EXPECT_EQ(object.asked[3], r.y + r.height + g);
    EXPECT_EQ(object.asked[4], view.screenToMapLength(2));
}

// Mended: bounds wider than the int range (a peer's extent saturated at both ends) overflowed the extent, so the
// view never got a scale and drew nothing; the visible and the fetch rectangle overflowed at the low corner too.
TEST_F(MapTransformTest, BoundsWiderThanTheIntRangeStillGiveTheViewAScale)
{
    Rectangle wide(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    canvas.accessMapBounds(true, &wide);
    MapTransform view(&canvas);
    view.zoomTo(INT32_MAX, INT32_MAX, true);
    EXPECT_EQ(view.extentWidth, INT32_MAX);
    EXPECT_EQ(view.extentHeight, INT32_MAX);
    EXPECT_GT(view.scaleY, 0);
    Rectangle* r = view.getVisibleRect();
    EXPECT_TRUE(r->contains(view.centerX, view.centerY));
    // Centred in the middle the screen shows more than the int range across: the size stops at its end.
    view.setCenter(0, 0);
    EXPECT_EQ(r->width, INT32_MAX);
    EXPECT_EQ(r->height, INT32_MAX);

    view.setCenter(INT32_MIN, INT32_MIN);
    EXPECT_EQ(r->x, INT32_MIN);
    EXPECT_GT(r->width, 0);
    RecordingObject object;
    PointBuffer buffer;
    view.fetchGeometry(&object, 2, 10, buffer);
    EXPECT_EQ(object.asked[0], INT32_MIN);
    EXPECT_EQ(object.asked[1], INT32_MIN);
    EXPECT_EQ(object.asked[2], r->x + r->width + view.screenToMapLength(10));
    EXPECT_EQ(object.asked[3], r->y + r->height + view.screenToMapLength(10));
}
