// The rotated and tilted map view: the projection beside a camera in doubles over a table of views, angle limits,
// distance bands and their layer queries, polylines in the plane, clones and comparisons.
#include "mapengine/MapView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <utility>

#include "mapengine/PerspectiveProjection.h"
#include "mapengine/PointBuffer.h"
#include "ViewTestSupport.h"

namespace {

class MapViewTest : public ViewTest {
protected:
    // Plane y (pixels from the focus point at the centre's scale) that the camera shows at screen row r, by
    // bisection on the camera itself.
    static double planeRowOf(double tilt, double e, double r)
    {
        double lo = -1e12, hi = e / std::sin(tilt) - 1e-9;
        for (int i = 0; i < 400; i++) {
            double m = (lo + hi) / 2;
            double depth = e - m * std::sin(tilt);
            double row = e * m * std::cos(tilt) / depth;
            (row < r ? lo : hi) = m;
        }
        return lo;
    }
};

constexpr double PI_F = 3.1415927410125732;

}  // namespace

TEST_F(MapViewTest, BothAnglesZeroProjectAsTheFlatView)
{
    MapTransform flat(&canvas);
    MapView view(&canvas);
    EXPECT_TRUE(view.instanceof(OID_MAPVIEW3D));
    EXPECT_TRUE(view.instanceof(OID_MAPTRANSFORM));
    for (double zoom : {0.0, 50.0, 90.0}) {
        flat.setCenter(70000, 30000);
        flat.setZoomPercent(zoom);
        view.setCenter(70000, 30000);
        view.setZoomPercent(zoom);
        ASSERT_EQ(view.fixedScaleX, flat.fixedScaleX);
        ASSERT_EQ(view.fixedShift, flat.fixedShift);
        for (int i = -20; i <= 20; i++) {
            int x = 70000 + i * 997, y = 30000 - i * i * 61;
            int ax, ay, bx, by;
            flat.mapToScreen(x, y, 0, ax, ay);
            view.mapToScreen(x, y, 0, bx, by);
            EXPECT_EQ(ax, bx);
            EXPECT_EQ(ay, by);
        }
        PointBuffer a, b, work;
        const int xs[] = {60000, 70000, 90000, 65000}, ys[] = {20000, 30000, 31000, 45000};
        bool fa = flat.projectPolyline(xs, ys, 4, 0, a, false, 1, 2, work);
        bool fb = view.projectPolyline(xs, ys, 4, 0, b, false, 1, 2, work);
        ASSERT_EQ(fa, fb);
        ASSERT_EQ(a.count, b.count);
        for (int i = 0; i < a.count; i++) {
            EXPECT_NEAR(a.x[i], b.x[i], 1);
            EXPECT_NEAR(a.y[i], b.y[i], 1);
        }
    }
}

TEST_F(MapViewTest, AnglesAreNormalisedAndLimited)
{
    MapView view(&canvas);
    view.setRotationX(-0.1, -1);
    EXPECT_EQ(view.getRotationX(), 0);
    view.setRotationX(2.0, -1);
    EXPECT_NEAR(view.getRotationX(), 80 * M_PI / 180, 1e-6);
    view.setRotationX(0.5, 100);
    EXPECT_EQ(view.getEyeDistance(), 100);
    view.setRotationX(0.5, -1);
    EXPECT_EQ(view.getEyeDistance(), 100);
    view.setRotationX(0.5, -2);
    EXPECT_EQ(view.getEyeDistance(), (W + H) / 4);
    view.setRotationZ(7.0);
    EXPECT_DOUBLE_EQ(view.getRotationZ(), 7.0 - 2 * PI_F);
    view.setRotationZ(-PI_F);
    EXPECT_DOUBLE_EQ(view.getRotationZ(), PI_F);
    view.setRotationZ(1e300);
    EXPECT_LE(std::abs(view.getRotationZ()), PI_F);
}

// The integer view beside the camera for a table of headings, tilts up to the largest and zooms: the map point
// under every pixel of a grid is projected and compared with the camera's position of that map point (where it
// is on the screen). Flat and turned views stay within a pixel or two. Tilted, the far side (the upper half of
// the drawn rows) drifts where the far table's depth runs linearly between entries 2^i plane rows apart; the near
// side is exact in depth, but drawing cuts a map point down to whole plane pixels, which the bottom rows of the
// steepest view widen up to about seven times. Picking shares those tables and those cuts: a tap on a drawn point
// finds a map point drawn on it (where map units are finer than pixels).
TEST_F(MapViewTest, ProjectionFollowsTheCameraOverATableOfViews)
{
    const double headings[] = {0.0, 0.5, -2.0, PI_F};
    const double tilts[] = {0.0, 0.3, 0.8, MapView::MAX_TILT};
    const double zooms[] = {30.0, 60.0, 90.0};
    double worstFlat = 0, worstFar = 0, worstNear = 0, worstReturn = 0;
    MapView view(&canvas);
    for (double heading : headings) {
        for (double tilt : tilts) {
            for (double zoom : zooms) {
                view.setCenter(61000, 44000);
                view.setRotationZ(heading);
                view.setRotationX(tilt, -2);
                view.setZoomPercent(zoom);
                int first = view.getSkyRows();
                for (int sy = first + 2; sy <= H; sy += 23) {
                    for (int sx = 0; sx <= W; sx += 17) {
                        int x, y;
                        view.screenToMap(sx, sy, x, y);
                        int px, py;
                        view.mapToScreen(x, y, 0, px, py);
                        double rx, ry;
                        reference(&view, x, y, 0, rx, ry);
                        if (rx < 0 || rx > W || ry < first || ry > H) continue;
                        double camera = std::hypot(px - rx, py - ry);
                        if (tilt == 0)
                            worstFlat = std::fmax(worstFlat, std::fmax(std::abs(px - rx), std::abs(py - ry)));
                        else if (sy >= (first + H) / 2)
                            worstNear = std::fmax(worstNear, camera);
                        else
                            worstFar = std::fmax(worstFar, camera);
                        // A tap on the drawn point finds a map point drawn there too, where map units are finer
                        // than pixels.
                        int tx, ty, dx, dy, ux, uy, vx, vy;
                        view.screenToMap(px, py, tx, ty);
                        view.mapToScreen(tx, ty, 0, dx, dy);
                        view.mapToScreen(x + 1, y, 0, ux, uy);
                        view.mapToScreen(x, y + 1, 0, vx, vy);
                        bool fine = std::abs(ux - px) <= 1 && std::abs(uy - py) <= 1 && std::abs(vx - px) <= 1 &&
                                    std::abs(vy - py) <= 1;
                        if (tilt != 0 && fine) {
                            worstReturn = std::fmax(worstReturn, std::hypot(dx - px, dy - py));
                        }
                    }
                }
            }
        }
    }
    std::printf("against the camera: flat and turned %.2f px per axis; tilted %.2f px on the far side, %.2f px on "
                "the near side; a tap on a drawn point finds one drawn %.2f px from it\n",
                worstFlat, worstFar, worstNear, worstReturn);
    EXPECT_LE(worstFlat, 3.0);
    EXPECT_LT(worstFar, 24.0);
    EXPECT_LT(worstNear, 22.0);
    EXPECT_LE(worstReturn, 2.0);
}

TEST_F(MapViewTest, TurnedViewReturnsToTheMapPoint)
{
    MapView view(&canvas);
    view.setCenter(61000, 44000);
    view.setZoomPercent(70);
    view.setRotationZ(0.9);
    for (int i = -15; i <= 15; i++) {
        for (int j = -15; j <= 15; j++) {
            int x = 61000 + (int)(i * 10 / view.scaleX), y = 44000 + (int)(j * 10 / view.scaleY);
            int sx, sy, bx, by;
            view.mapToScreen(x, y, 0, sx, sy);
            ASSERT_TRUE(sx >= 0 && sx <= W && sy >= 0 && sy <= H);
            view.screenToMap(sx, sy, bx, by);
            EXPECT_LE(std::abs(bx - x), 1 + 2 / view.scaleX);
            EXPECT_LE(std::abs(by - y), 1 + 2 / view.scaleY);
        }
    }
}

// Mended: tilted and zoomed in at the low end of the int range (map bounds that reach it), taking a screen point
// back to the map looked at neighbours beyond the range and overflowed.
TEST_F(MapViewTest, ATiltedViewAtTheLowestIntTakesScreenPointsBackToTheMap)
{
    Rectangle wide(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    canvas.accessMapBounds(true, &wide);
    MapView view(&canvas);
    view.setRotationX(1.0, -2);
    view.zoomToSize(W, H);
    ASSERT_GT(view.scaleY, 0.2);
    view.setCenter(INT32_MIN, INT32_MIN);
    for (int i = 0; i <= 10; i++) {
        const int x = INT32_MIN + (int)(i * 10 / view.scaleX), y = INT32_MIN + (int)(i * 10 / view.scaleY);
        int sx, sy, bx, by;
        view.mapToScreen(x, y, 0, sx, sy);
        view.screenToMap(sx, sy, bx, by);
        EXPECT_LE(std::abs((int64_t)bx - x), 1 + 2 / view.scaleX) << i;
        EXPECT_LE(std::abs((int64_t)by - y), 1 + 2 / view.scaleY) << i;
    }
}

// 80 degrees on a 480 x 640 canvas, eye distance 280: the horizon lies 49.37 rows above the focus point, so the
// first drawn row is 46 above it (274 sky rows), and the drawn 366 rows split into bands from rows 446, 354, 308,
// 285 and 274 down.
TEST_F(MapViewTest, FiveBandsAtEightyDegrees)
{
    MapView view(&canvas);
    view.setCenter(61000, 44000);
    view.setZoomPercent(60);
    view.setRotationX(MapView::MAX_TILT, -2);
    EXPECT_EQ(view.selectBand(-1), 5);
    EXPECT_EQ(view.getSkyRows(), 274);
    EXPECT_EQ(view.selectBand(0), 0);
    const int tops[] = {446, 354, 308, 285, 274};
    for (int b = 0; b < 5; b++) {
        // At heading 0 the band's top row is its far edge, the smallest map y of its rectangle: that map row is
        // drawn on the band's top row (the camera puts it up to the far tables' drift away).
        int sx = 0, sy = 0;
        view.mapToScreen(view.centerX, view.bandRects[b].y, 0, sx, sy);
        EXPECT_NEAR(sy, tops[b], 1) << b;
        double plane = planeRowOf(view.rotationX, view.eyeDistance, tops[b] - H / 2);
        EXPECT_NEAR(view.bandRects[b].y, view.centerY + plane / view.scaleY, 40) << b;
        if (b > 0) {
            EXPECT_NEAR(view.bandRects[b].y + view.bandRects[b].height, view.bandRects[b - 1].y, 2) << b;
            EXPECT_GE(view.bandScales[b], view.bandScales[b - 1]) << b;
        }
    }
    // A band selection answers for the band.
    view.selectBand(3);
    EXPECT_EQ(view.getMetresPerPixel(), view.bandScales[3]);
    EXPECT_EQ(view.getVisibleRect(), &view.bandRects[3]);
    view.selectBand(-1);
    EXPECT_EQ(view.getMetresPerPixel(), view.metresPerPixel);
    EXPECT_EQ(view.getVisibleRect(), &view.visibleRect);
}

TEST_F(MapViewTest, OneBandCoversTheFlatCanvas)
{
    MapView view(&canvas);
    view.setCenter(61000, 44000);
    view.setZoomPercent(60);
    EXPECT_EQ(view.selectBand(-1), 1);
    view.selectBand(0);
    int x0, y0, x1, y1;
    view.screenToMap(0, 0, x0, y0);
    view.screenToMap(W, H, x1, y1);
    EXPECT_EQ(view.bandRects[0].x, x0);
    EXPECT_EQ(view.bandRects[0].y, y0);
    EXPECT_EQ(view.bandRects[0].x + view.bandRects[0].width, x1);
    EXPECT_EQ(view.bandRects[0].y + view.bandRects[0].height, y1);
    // The view's own rectangle keeps a unit of margin.
    EXPECT_EQ(view.visibleRect.x, x0 - 1);
}

// Mended: bounds wider than the int range (a peer's extent saturated at both ends) overflowed the bands' rectangles,
// whose map boxes then span more than the int range, and the view's rectangle at the low corner.
TEST_F(MapViewTest, BoundsWiderThanTheIntRangeKeepEveryRectangleWhole)
{
    Rectangle wide(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    canvas.accessMapBounds(true, &wide);
    for (double tilt : {0.0, MapView::MAX_TILT}) {
        MapView view(&canvas);
        view.setRotationX(tilt, -2);
        view.zoomTo(INT32_MAX, INT32_MAX, true);
        view.setCenter(0, 0);
        EXPECT_GT(view.scaleY, 0) << tilt;
        const int bands = view.selectBand(-1);
        for (int b = 0; b < bands; b++) {
            view.selectBand(b);
            const Rectangle* r = view.getVisibleRect();
            EXPECT_GE(r->width, 0) << tilt << " band " << b;
            EXPECT_GE(r->height, 0) << tilt << " band " << b;
        }
        view.selectBand(-1);
        view.setCenter(INT32_MIN, INT32_MIN);
        EXPECT_EQ(view.visibleRect.x, INT32_MIN) << tilt;
        EXPECT_EQ(view.visibleRect.y, INT32_MIN) << tilt;
        EXPECT_TRUE(view.visibleRect.contains(view.centerX, view.centerY)) << tilt;
    }
    // Flat and zoomed out, the one band shows more than the int range across.
    MapView flat(&canvas);
    flat.zoomTo(INT32_MAX, INT32_MAX, true);
    flat.setCenter(0, 0);
    flat.selectBand(0);
    EXPECT_EQ(flat.getVisibleRect()->width, INT32_MAX);
    EXPECT_EQ(flat.getVisibleRect()->height, INT32_MAX);
}

TEST_F(MapViewTest, AboveTheHorizonIsTheFirstDrawnRowAndStaysNearTheCentre)
{
    MapView view(&canvas);
    view.setCenter(61000, 44000);
    view.setZoomPercent(60);
    view.setRotationX(1.2, -2);
    int sky = view.getSkyRows();
    ASSERT_GT(sky, 0);
    int ax, ay, bx, by;
    view.screenToMap(100, 0, ax, ay);
    view.screenToMap(100, sky, bx, by);
    EXPECT_EQ(ax, bx);
    EXPECT_EQ(ay, by);

    // A map of 2^30 units shown whole: the horizon's plane points lie further than 10^8 units away.
    Rectangle huge(0, 0, 1 << 30, 1 << 30);
    canvas.accessMapBounds(true, &huge);
    map->rasterWidth = map->rasterHeight = 1 << 30;
    map->scaleX = map->scaleY = 1e-9;
    MapView wide(&canvas);
    wide.setRotationX(MapView::MAX_TILT, -2);
    for (int sx : {0, W / 2, W}) {
        int x, y;
        wide.screenToMap(sx, 0, x, y);
        EXPECT_LE(std::abs((int64_t)x - wide.centerX), 100000000) << sx;
        EXPECT_LE(std::abs((int64_t)y - wide.centerY), 100000000) << sx;
    }
}

TEST_F(MapViewTest, PolylinesAreClippedToTheDrawnArea)
{
    MapView view(&canvas);
    view.setCenter(61000, 44000);
    view.setZoomPercent(70);
    view.setRotationZ(0.4);
    view.setRotationX(1.0, -2);
    // A long line through the centre, straight away from the viewer and far beyond every edge.
    std::vector<int> xs, ys;
    for (int i = -60000; i <= 40000; i += 3) {
        xs.push_back(61000 + i / 3);
        ys.push_back(44000 + i);
    }
    PointBuffer out, work;
    ASSERT_TRUE(view.projectPolyline(xs.data(), ys.data(), (int)xs.size(), 0, out, false, 2, 1, work));
    ASSERT_GT(out.count, 2);
    // The rows are clipped in the plane, nearLimit + m below the last row, so the bottom overshoots by its scale.
    const int m = 3;
    for (int i = 0; i < out.count; i++) {
        EXPECT_GE(out.x[i], -m - 2);
        EXPECT_LE(out.x[i], W + m + 2);
        EXPECT_GE(out.y[i], view.getSkyRows() - m - 2);
        EXPECT_LE(out.y[i], H + 8 * m);
    }
    // Between the two clipped ends every point is the projection of a map point of the line.
    std::set<std::pair<int, int>> projected;
    for (size_t i = 0; i < xs.size(); i++) {
        int sx, sy;
        view.mapToScreen(xs[i], ys[i], 0, sx, sy);
        projected.insert({sx, sy});
    }
    double length = 0;
    for (int i = 1; i < out.count - 1; i++) {
        EXPECT_EQ(projected.count({out.x[i], out.y[i]}), 1u) << i;
        length += std::hypot(out.x[i] - out.x[i - 1], out.y[i] - out.y[i - 1]);
    }
    // Thinned by about two pixels on the screen, far and near alike.
    EXPECT_LE(out.count, length + 3);
    EXPECT_LT(out.count, 400);
}

TEST_F(MapViewTest, EdgeClippingMeetsTheScreenSides)
{
    MapView view(&canvas);
    view.setCenter(61000, 44000);
    view.setZoomPercent(70);
    view.setRotationX(0.9, -2);
    // A horizontal line on the map, far wider than the screen, somewhat behind the centre.
    int row = 44000 - (int)(150 / view.scaleY);
    const int xs[] = {61000 - 400000, 61000 + 400000}, ys[] = {row, row};
    PointBuffer out, work;
    ASSERT_TRUE(view.projectPolyline(xs, ys, 2, 0, out, false, 0, 0, work));
    ASSERT_EQ(out.count, 2);
    // Left to right, ending two pixels beyond each side (within the far tables' deviation).
    EXPECT_NEAR(out.x[0], -2, 4);
    EXPECT_NEAR(out.x[1], W + 2, 4);
    const int back[] = {xs[1], xs[0]};
    ASSERT_TRUE(view.projectPolyline(back, ys, 2, 0, out, false, 0, 0, work));
    EXPECT_NEAR(out.x[0], W + 2, 4);
    EXPECT_NEAR(out.x[1], -2, 4);
}

TEST_F(MapViewTest, LayerQueriesExcludeNearerBands)
{
    MapView view(&canvas);
    view.setCenter(61000, 44000);
    view.setZoomPercent(60);
    view.setRotationX(MapView::MAX_TILT, -2);
    view.selectBand(0);
    ASSERT_LT(view.bandScales[1], view.bandScales[2]);
    painter.visible = {1, 1, 1};
    painter.threshold = (view.bandScales[1] + view.bandScales[2]) / 2;  // far bands show layer 0 only
    ASSERT_TRUE(view.queryLayer(entry, -1, -1));
    ASSERT_EQ(painter.calls, 5);
    for (int b = 0; b < 5; b++) EXPECT_EQ(painter.seenMetresPerPixel[b], view.bandScales[b]);
    EXPECT_EQ(view.selectedBand, 0);  // the selection is restored

    ASSERT_TRUE(view.queryLayer(entry, 0, 3));
    ASSERT_EQ(cursor->rects.size(), 4u);
    EXPECT_EQ(cursor->excluded, 3);
    for (int b = 0; b < 4; b++) EXPECT_TRUE(cursor->rects[b].equals(&view.bandRects[b]));
    EXPECT_FALSE(view.queryLayer(entry, 1, 2));
    ASSERT_TRUE(view.queryLayer(entry, 1, 1));
    EXPECT_EQ(cursor->rects.size(), 2u);
    EXPECT_EQ(cursor->excluded, 1);
    ASSERT_TRUE(view.queryLayer(entry, 1, -1));
    EXPECT_EQ(cursor->rects.size(), 2u);
    EXPECT_EQ(cursor->excluded, 0);
    EXPECT_EQ(cursor->layer, map->layers[1]);
    painter.visible = {0, 0, 0};
    view.queryLayer(entry, -1, -1);
    EXPECT_FALSE(view.queryLayer(entry, 2, -1));
}

TEST_F(MapViewTest, ClonesCopyTheProjectionButNotTheBands)
{
    MapView view(&canvas);
    view.setCenter(61000, 44000);
    view.setZoomPercent(60);
    view.setRotationZ(0.3);
    view.setRotationX(0.7, -2);
    view.selectBand(1);
    painter.visible = {1, 1, 1};
    view.queryLayer(entry, -1, -1);
    MapTransform* copy = view.clone();
    ASSERT_TRUE(copy->instanceof(OID_MAPVIEW3D));
    MapView* v = static_cast<MapView*>(copy);
    EXPECT_NE(v->projection, view.projection);
    EXPECT_EQ(v->projection->nearCount, view.projection->nearCount);
    EXPECT_EQ(v->bandRects, nullptr);
    EXPECT_EQ(v->layerFlags, nullptr);
    EXPECT_EQ(v->bandCount, view.bandCount);
    EXPECT_EQ(v->selectedBand, -1);
    int ax, ay, bx, by;
    view.mapToScreen(61300, 43000, 5, ax, ay);
    v->mapToScreen(61300, 43000, 5, bx, by);
    EXPECT_EQ(ax, bx);
    EXPECT_EQ(ay, by);
    EXPECT_TRUE(v->isSimilar(&view, 0, 0));
    v->setRotationZ(0.35);
    EXPECT_FALSE(v->isSimilar(&view, 0, 1));
    EXPECT_TRUE(v->isSimilar(&view, 0, 2));

    // A flat view differs from a turned one by the heading.
    MapTransform flat(&canvas);
    flat.copyViewFrom(&view);
    EXPECT_FALSE(flat.isSimilar(&view, 2, 2));
    MapView plain(&canvas);
    plain.copyViewFrom(&flat);
    EXPECT_EQ(plain.getRotationZ(), 0);
    EXPECT_EQ(plain.getRotationX(), 0);
    plain.copyViewFrom(v);
    EXPECT_DOUBLE_EQ(plain.getRotationZ(), 0.35);
    EXPECT_DOUBLE_EQ(plain.getRotationX(), 0.7);
    delete copy;
}

TEST_F(MapViewTest, FitBoundsTurnsTheSizeAndIgnoresTheMargin)
{
    MapView view(&canvas);
    view.setRotationZ(PI_F / 2);
    view.fitBounds(40000, 40000, 60000, 44000, 0);
    int shownH = view.screenToMapLength(H), shownW = view.screenToMapLength(W);
    // Turned a quarter: the 20000-unit side runs down the screen.
    EXPECT_GE(shownH, 20000 - 2);
    EXPECT_LT(shownW, 20000);
    int sx, sy;
    view.mapToScreen(50000, 42000, 0, sx, sy);
    EXPECT_NEAR(sx, W / 2, 1);
    EXPECT_NEAR(sy, H / 2, 1);
    double scale = view.scaleY;
    view.fitBounds(40000, 40000, 60000, 44000, 60);
    EXPECT_EQ(view.scaleY, scale);
}

// Mended: the turned extent of a square map at 45 degrees was |w cos - h sin| = 0, so every fit fell back to the
// largest scale. The turned bounds' box keeps the whole map reachable.
TEST_F(MapViewTest, ASquareMapTurnedByAnEighthStillFitsWhole)
{
    Rectangle square(0, 0, 90000, 90000);
    canvas.accessMapBounds(true, &square);
    MapView view(&canvas);
    view.setCenter(45000, 45000);
    view.setRotationZ(PI_F / 4);
    EXPECT_GT(view.extentWidth, 90000);
    view.zoomToSize(1 << 20, 1 << 20);
    EXPECT_EQ(view.getZoomPercent(), 0);
    EXPECT_LT(view.scaleY, 0.01);
}

TEST_F(MapViewTest, PointAndRowScalesShrinkWithDistance)
{
    MapView view(&canvas);
    view.setCenter(61000, 44000);
    view.setZoomPercent(60);
    EXPECT_EQ(view.getPointScale(61000, 40000, 0), 1.0);
    view.setRotationX(0.8, -2);
    EXPECT_NEAR(view.getPointScale(61000, 44000, 0), 1.0, 1e-9);
    EXPECT_LT(view.getPointScale(61000, 43000, 0), 1.0);
    EXPECT_GT(view.getPointScale(61000, 44100, 0), 1.0);
    EXPECT_GT(view.getPointScale(61000, 43000, 16), view.getPointScale(61000, 43000, 0));
    EXPECT_LT(view.getRowScale(-100, 0), view.getRowScale(100, 0));
}
