// bench-libs: mapengine
// The map views' integer projection beside the same work in doubles: points through mapToScreenArray, and a
// 100,000-point polyline projected, clipped and thinned per frame, flat and at 80 degrees of tilt.
#include "mapengine/MapCanvas.h"
#include "mapengine/MapPainterBase.h"
#include "mapengine/MapTransform.h"
#include "mapengine/MapView.h"
#include "mapengine/PerspectiveProjection.h"
#include "mapengine/PointBuffer.h"
#include "mapengine/VLKPMap.h"

#include "../tests/mapengine/StandingCanvas.h"
#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Times the map view's own projection calls against a double-precision reference fed the same
// points. A Scene sets up the map, canvas, view and road; a DoubleView then copies the view's
// parameters once, so the view must be fully set before that and left alone afterwards. The point
// runs set mapToScreenArray beside the plane step, and the polyline runs set projectPolyline
// beside doublePipeline. Output buffers live outside the timed lambdas, so repeated runs reuse
// their storage.
constexpr int W = 480, H = 640, RASTER = 1 << 20, POINTS = 100000;

// A canvas over one map and a view on it, flat or tilted to the limit with a heading.
struct Scene {
    MapCanvas canvas;
    VLKPMap* map;
    MapPainterBase* entry;
    MapView* view;
    std::vector<int> xs, ys;

    explicit Scene(bool tilted)
    {
        map = new VLKPMap();
        map->rasterWidth = map->rasterHeight = RASTER;
        map->originX = 600;
        map->originY = 3000;
        map->scaleX = map->scaleY = 0.0001;
        entry = new MapPainterBase(map, nullptr, nullptr);
        maptest::standCanvas(canvas, entry, W, H, RASTER, RASTER);
        view = new MapView(&canvas);
        view->setCenter(RASTER / 2, RASTER / 2);
        view->setZoomPercent(55);
        if (tilted) {
            view->setRotationZ(0.6);
            view->setRotationX(MapView::MAX_TILT, -2);
        }
        // A winding road of 100,000 points through the centre, reaching far beyond the screen on both sides.
        int reach = view->screenToMapLength(W) * 3;
        for (int i = 0; i < POINTS; i++) {
            // t runs from -0.5 to just under 0.5, so x covers the centre plus or minus reach, and
            // i = 50000 gives t = 0, exactly the centre.
            double t = (double)i / POINTS - 0.5;
            xs.push_back(RASTER / 2 + (int)(t * 2 * reach));
            // The sine's argument spans -20 to 20 radians, a little over six waves of height reach
            // / 6, on a line rising half as fast as x.
            ys.push_back(RASTER / 2 + (int)(std::sin(t * 40) * reach / 6 + t * reach));
        }
    }
    // Frees in reverse order of setup, because the view points at the canvas, which stands on
    // entry, which was built on map.
    ~Scene()
    {
        delete view;
        maptest::releaseCanvas(canvas);
        delete entry;
        delete map;
    }
};

struct DPoint {
    double x, y;
};

// The same view in doubles: scales about the centre, heading, and the camera of the tilted view.
struct DoubleView {
    // Plane coordinates are relative to the focus point, so farLimit and nearLimit are too: with
    // fy = 320 a flat view's rows run from -320 to 320.
    double cx, cy, sx, sy, c, s, tc, ts, e, fx, fy, farLimit, nearLimit;
    bool tilted;

    explicit DoubleView(MapView* v)
        : cx(v->centerX), cy(v->centerY), sx(v->scaleX), sy(v->scaleY), c(std::cos(v->rotationZ)),
          s(std::sin(v->rotationZ)), tc(std::cos(v->rotationX)), ts(std::sin(-v->rotationX)), e(v->eyeDistance),
          fx(v->canvas->focusX), fy(v->canvas->focusY), tilted(v->rotationX != 0)
    {
        farLimit = tilted ? v->projection->farLimit : -fy;
        nearLimit = tilted ? v->projection->nearLimit : H - fy;
    }
    DPoint plane(int x, int y) const
    {
        double dx = (x - cx) * sx, dy = (y - cy) * sy;
        return {dx * c - dy * s, dx * s + dy * c};
    }
    // The perspective scale: 1 on the row through the focus, 0.5 where ts * y equals e. It is
    // positive only while e + ts * y is.
    double depth(double y) const { return tilted ? e / (e + ts * y) : 1.0; }
    DPoint screen(DPoint p) const
    {
        double k = depth(p.y);
        return {fx + p.x * k, fy + p.y * tc * k};
    }
};

// One Sutherland-Hodgman pass of an open polyline against the half-plane where inside(p) >= 0.
template <typename F>
void clipPass(const std::vector<DPoint>& in, std::vector<DPoint>& out, F inside)
{
    out.clear();
    if (in.size() < 2) return;
    double prev = inside(in[0]);
    if (prev >= 0) out.push_back(in[0]);
    for (size_t i = 1; i < in.size(); i++) {
        double cur = inside(in[i]);
        if ((prev < 0) != (cur < 0)) {
            // The signs differ here, so the divisor is never zero. Values of -2 and 6 give t =
            // 0.25, a quarter of the way along the segment.
            double t = prev / (prev - cur);
            out.push_back({in[i - 1].x + (in[i].x - in[i - 1].x) * t, in[i - 1].y + (in[i].y - in[i - 1].y) * t});
        }
        if (cur >= 0) out.push_back(in[i]);
        prev = cur;
    }
}

// Thin in the plane (the step grows with distance), clip rows and the two screen edges, project, round, compact.
int doublePipeline(const DoubleView& v, const std::vector<int>& xs, const std::vector<int>& ys, int minStep, int m,
                   std::vector<DPoint>& a, std::vector<DPoint>& b, std::vector<int>& outX, std::vector<int>& outY)
{
    a.clear();
    // Far enough away that the first point always passes the distance test.
    DPoint last{1e300, 1e300};
    double lastStep = 0;
    for (size_t i = 0; i < xs.size(); i++) {
        DPoint p = v.plane(xs[i], ys[i]);
        // A depth of 0.5 turns a minStep of 2 into 4 plane units. The smaller of the two points'
        // steps decides, so detail is kept where either is near; a negative depth gives a negative
        // tolerance, which keeps the point for the clip passes.
        double step = minStep / v.depth(p.y), tol = a.empty() ? 0 : std::fmin(step, lastStep);
        if (std::fabs(p.x - last.x) <= tol && std::fabs(p.y - last.y) <= tol) continue;
        a.push_back(p);
        last = p;
        lastStep = step;
    }
    clipPass(a, b, [&](DPoint p) { return p.y - (v.farLimit - m); });
    clipPass(b, a, [&](DPoint p) { return v.nearLimit + m - p.y; });
    // The screen edge is divided by depth instead of projecting the point. Since 1 / depth is
    // linear in y, the test is linear along a segment and clipPass's interpolation finds the true
    // crossing.
    clipPass(a, b, [&](DPoint p) { return p.x + (v.fx + m) / v.depth(p.y); });
    clipPass(b, a, [&](DPoint p) { return (W - v.fx + m) / v.depth(p.y) - p.x; });
    outX.clear();
    outY.clear();
    for (const DPoint& p : a) {
        DPoint q = v.screen(p);
        int x = (int)std::lround(q.x), y = (int)std::lround(q.y);
        // Drops neighbours that round to the same pixel, including the repeat clipPass emits when
        // a segment enters exactly at a boundary point.
        if (!outX.empty() && outX.back() == x && outY.back() == y) continue;
        outX.push_back(x);
        outY.push_back(y);
    }
    return (int)outX.size();
}

void pointsOurs(benchmark::State& state, bool tilted)
{
    Scene scene(tilted);
    PointBuffer out;
    for (auto _ : state) {
        scene.view->mapToScreenArray(scene.xs.data(), scene.ys.data(), POINTS, out, 0);
        benchmark::DoNotOptimize(out.x);
    }
    state.SetItemsProcessed(state.iterations() * POINTS);
}

void pointsSideBySide(benchmark::State& state, bool tilted)
{
    Scene scene(tilted);
    DoubleView ref(scene.view);
    PointBuffer out;
    // Sized for the case where no point is dropped, so the timed loop writes by index without
    // growing them.
    std::vector<int> rx(POINTS), ry(POINTS);
    timeSideBySide(
        state, "double/ours",
        [&] {
            scene.view->mapToScreenArray(scene.xs.data(), scene.ys.data(), POINTS, out, 0);
            benchmark::DoNotOptimize(out.x);
        },
        [&] {
            // The same thinning test against the last kept point (a step of 0 drops repeated points).
            double lastX = 1e300, lastY = 1e300;
            int k = 0;
            for (int i = 0; i < POINTS; i++) {
                DPoint p = ref.plane(scene.xs[i], scene.ys[i]);
                if (std::fabs(p.x - lastX) <= 0 && std::fabs(p.y - lastY) <= 0) continue;
                rx[k] = (int)p.x;
                ry[k] = (int)p.y;
                k++;
                lastX = p.x;
                lastY = p.y;
            }
            benchmark::DoNotOptimize(rx.data());
        });
}

void polylineSideBySide(benchmark::State& state, bool tilted)
{
    Scene scene(tilted);
    DoubleView ref(scene.view);
    PointBuffer out, work;
    std::vector<DPoint> a, b;
    std::vector<int> ox, oy;
    int ours = 0, theirs = 0;
    timeSideBySide(
        state, "double/ours",
        [&] {
            scene.view->projectPolyline(scene.xs.data(), scene.ys.data(), POINTS, 0, out, false, 2, 1, work);
            ours = out.count;
        },
        [&] { theirs = doublePipeline(ref, scene.xs, scene.ys, 2, 3, a, b, ox, oy); });
    // Both counts come from the last run of each side and are reported, not compared.
    state.counters["points drawn"] = ours;
    state.counters["reference points drawn"] = theirs;
}

}  // namespace

BENCHMARK_CAPTURE(pointsOurs, flat, false);
BENCHMARK_CAPTURE(pointsOurs, tilt80, true);
BENCHMARK_CAPTURE(pointsSideBySide, flat, false);
BENCHMARK_CAPTURE(pointsSideBySide, tilt80, true);
BENCHMARK_CAPTURE(polylineSideBySide, flat, false);
BENCHMARK_CAPTURE(polylineSideBySide, tilt80, true);
