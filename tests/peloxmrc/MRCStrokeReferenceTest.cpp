// The painter's strokes beside cairo's stroke of the same polyline and width, and its offset lines beside Clipper's
// offset of the same line: every differing pixel lies next to cairo's edge, and every offset point lies within one
// pixel of Clipper's outline.
#include <gtest/gtest.h>

#include <cairo.h>
#include <polyclipping/clipper.hpp>

#include <cmath>
#include <cstdio>
#include <vector>

#include "mapengine/MapCanvas.h"
#include "mapengine/MapTransform.h"
#include "mapengine/VLKPMap.h"
#include "mawt/Image.h"
#include "peloxmrc/MRCPainter.h"
#include "peloxmrc/MRCPolyline.h"
#include "MRCPanelFixture.h"

namespace {

using R = DeclarationRecord;
using Line = std::vector<std::pair<int, int>>;

// Every turn stays below 130 degrees, where the offset line drops a joint that Clipper keeps.
const Line ZIGZAG = {{15, 30}, {80, 40}, {120, 20}, {170, 90}, {160, 140}, {100, 145}, {40, 120}};

class MRCStrokeReferenceTest : public MRCPanelFixture {
protected:
    // Declares the line through the canvas points with one stroke rule of width pixels (black) and shows it on a
    // view zoomed into the raster; answers the line's points as the canvas projects them.
    Line showLine(const Line& points, int width)
    {
        openMrcPanel();
        showBlankMap();
        MapTransform* view = canvas()->getMapView();
        view->setCenter(2048, 2048);
        view->zoomToSize(1000, 800);
        showView(view);
        view = canvas()->getMapView();
        VLKPMap* map = mapPanel->maplet->map;
        std::vector<double> lons, lats;
        for (const auto& p : points) {
            int mx = 0, my = 0;
            view->screenToMap(p.first, p.second, mx, my);
            lons.push_back(map->xToWorld(mx));
            lats.push_back(map->yToWorld(my));
        }
        run(envelope({{u"DeclarePeloxPolyline",
                       R().str(u"MapObjectID", u"l").coordinates(lons, lats)
                           .recs(u"StrokePaintRules", {R::lineRule(u"AREAS", 2000000000,
                                                                   {R::strokeDetail(0, width, R::color(0, 0, 0, 255), 0)})})},
                      {u"ControlMapObject", R().str(u"command", u"SHOW").strings(u"MapObjectIDs", {u"l"})}}));
        EXPECT_TRUE(settleCanvas());
        MRCPolyline* line = static_cast<MRCPolyline*>(mrc()->findMapObject(String(u"l")));
        Line projected;
        line->mgLock.lock();
        for (int i = 0; i < line->pointCount; i++) {
            int sx = 0, sy = 0;
            view->mapToScreen(line->xs[i], line->ys[i], 0, sx, sy);
            projected.push_back({sx, sy});
        }
        line->mgLock.unlock();
        delete view;
        return projected;
    }
};

TEST_F(MRCStrokeReferenceTest, StrokesMatchCairosWithinOnePixelOfItsEdge)
{
    const int width = 9;
    const Line line = showLine(ZIGZAG, width);
    MapCanvas* c = canvas();
    const int w = c->width, h = c->height;
    std::vector<bool> ours(static_cast<size_t>(w * h));
    c->lock.lock();
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            ours[y * w + x] = (c->image->getPixel(x, y) & 0xFFFFFF) == 0;
    c->lock.unlock();

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // Our points are pixel centres.
    cairo_move_to(cr, line[0].first + 0.5, line[0].second + 0.5);
    for (size_t i = 1; i < line.size(); i++)
        cairo_line_to(cr, line[i].first + 0.5, line[i].second + 0.5);
    cairo_stroke(cr);
    cairo_surface_flush(surface);
    const uint8_t* mask = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    auto theirs = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && mask[y * stride + x] >= 128; };
    int differing = 0, inside = 0;
    for (int y = 1; y < h - 1; y++)
        for (int x = 1; x < w - 1; x++) {
            inside += theirs(x, y);
            if (ours[y * w + x] == theirs(x, y))
                continue;
            differing++;
            // The tolerance: a difference only next to cairo's edge.
            bool edge = false;
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++)
                    edge |= theirs(x + dx, y + dy) != theirs(x, y);
            EXPECT_TRUE(edge) << "at " << x << "," << y;
        }
    EXPECT_GT(inside, 1000);
    EXPECT_LT(differing, inside / 5);
    printf("stroke against cairo: %d of %d pixels differ, all next to cairo's edge\n", differing, inside);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

// The distance of (x, y) from the nearest edge of the polygons.
double distanceToOutline(const ClipperLib::Paths& paths, double x, double y)
{
    double best = 1e18;
    for (const ClipperLib::Path& path : paths)
        for (size_t i = 0; i < path.size(); i++) {
            const ClipperLib::IntPoint& a = path[i];
            const ClipperLib::IntPoint& b = path[(i + 1) % path.size()];
            double ex = static_cast<double>(b.X - a.X), ey = static_cast<double>(b.Y - a.Y);
            double t = ex == 0 && ey == 0 ? 0 : ((x - a.X) * ex + (y - a.Y) * ey) / (ex * ex + ey * ey);
            t = std::max(0.0, std::min(1.0, t));
            best = std::min(best, std::hypot(a.X + t * ex - x, a.Y + t * ey - y));
        }
    return best;
}

TEST(MRCOffsetReferenceTest, OffsetLinesLieOnClippersOffsetOutline)
{
    // Clipper works on integers: the points are scaled by 16, and so is the distance.
    const double scale = 16.0;
    for (double offset : {3.0, -3.0, 6.5, -10.0}) {
        SCOPED_TRACE(offset);
        std::vector<int> xs, ys;
        ClipperLib::Path path;
        for (const auto& p : ZIGZAG) {
            xs.push_back(p.first);
            ys.push_back(p.second);
            path.push_back(ClipperLib::IntPoint(static_cast<ClipperLib::cInt>(p.first * scale),
                                                static_cast<ClipperLib::cInt>(p.second * scale)));
        }
        PointBuffer out, work;
        MRCPainter::offsetPolyline(xs.data(), ys.data(), static_cast<int>(xs.size()), offset, out, nullptr, 0, work);
        ASSERT_EQ(static_cast<int>(xs.size()), out.count);
        ClipperLib::ClipperOffset clipper(4.0);
        clipper.AddPath(path, ClipperLib::jtMiter, ClipperLib::etOpenButt);
        ClipperLib::Paths outline;
        const double distance = std::fabs(offset) - 0.5;
        clipper.Execute(outline, distance * scale);
        ASSERT_FALSE(outline.empty());
        double worst = 0;
        for (int i = 0; i < out.count; i++)
            worst = std::max(worst, distanceToOutline(outline, out.x[i] * scale, out.y[i] * scale) / scale);
        // The tolerance: our points are rounded to whole pixels, Clipper's to 1/16 pixel.
        EXPECT_LE(worst, 1.0);
        printf("offset %.1f against Clipper: farthest point %.2f pixels from its outline\n", offset, worst);
    }
}

}  // namespace
